// The export against its floor, in one run: the floor is what no export can
// avoid (starting the office with a fresh profile and loading the template),
// the export is the whole of ExportExcel on a full month. Rounds alternate so
// that both see the same machine. Under a display the office shows its
// windows, as for a user; without one it runs headless.
//   bench_export [rounds]
#include "../tests/export/keeping.h"
#include "core/export.h"
#include "platform/automation_office.h"
#include "platform/codec.h"
#include "platform/executable.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

ExportMonth fullMonth() {
    const QString names = u"日月火水木金土"_s;
    ExportMonth month{.year = 2026, .month = 12, .days = {}, .todo = {}};
    for (int d = 1; d <= 31; ++d) {
        QString text = u"会議 10:00 資料を表にまとめる"_s;
        if (d % 3 == 0)
            text += u"\r\n帰りに買い物"_s;
        month.days.push_back({encodeCp932(names.at((d + 1) % 7)), encodeCp932(text)});
    }
    month.todo = encodeCp932(u"・牛乳を買う\r\n・本を返す\r\n・年賀状を書く"_s);
    return month;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const bool display = qEnvironmentVariableIsSet("DISPLAY");
    const QString templatePath = TemplatePath(ExecutablePath());
    const auto office = officeAutomation({.headless = !display, .keepOpen = false});
    const ExportMonth month = fullMonth();
    std::vector<double> floors, exports, fills;

    std::printf("%s office, %d rounds\n", display ? "visible" : "headless", rounds);
    for (int round = 0; round < rounds; ++round) {
        {
            KeepingAutomation keeper(*office, false);
            const auto start = Clock::now();
            AutomationRef application = keeper.create(u"Excel.Application"_s);
            application->put(u"Visible"_s, u"True"_s);
            asObject(asObject(application->get(u"Workbooks"_s), u"Workbooks"_s)
                         ->call(u"Open"_s, {templatePath}),
                     u"Open"_s);
            floors.push_back(seconds(Clock::now() - start));
        } // the office ends here, untimed
        {
            // The document is let go at the end, as after a click.
            KeepingAutomation keeper(*office, false);
            bool failed = false;
            const auto start = Clock::now();
            ExportExcel(month, templatePath, keeper, [&](const QString& text) {
                std::fprintf(stderr, "%s\n", text.toUtf8().constData());
                failed = true;
            });
            const auto end = Clock::now();
            exports.push_back(seconds(end - start));
            fills.push_back(seconds(end - keeper.opened));
            if (failed)
                return 1;
        }
        std::printf("round %d: floor %.2f s, export %.2f s (of it %.2f s after Open)\n", round + 1,
                    floors.back(), exports.back(), fills.back());
    }
    const double floor = median(floors), whole = median(exports);
    std::printf("median: floor %.2f s, export %.2f s, ratio %.2f\n", floor, whole, whole / floor);
    return 0;
}
