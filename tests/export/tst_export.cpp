// ExportExcel against the recording backend: the operations in their order,
// the cell map, the value texts, the template path and the three failures.
#include "core/export.h"
#include "platform/automation_office.h"
#include "platform/automation_recording.h"
#include "platform/codec.h"
#include "platform/executable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

std::string sjis(const QString& text) {
    return encodeCp932(text);
}

const QString kTemplate = u"/opt/nimu/print.xlt"_s;
const QString kWeekdays = u"日月火水木金土"_s;

// A month as the grid holds it: weekday names from the first day's weekday on.
ExportMonth month(int year, int monthNumber, int days, int firstWeekday) {
    ExportMonth m{.year = year, .month = monthNumber, .days = {}, .todo = {}};
    for (int d = 0; d < days; ++d)
        m.days.push_back({sjis(kWeekdays.at((firstWeekday + d) % 7)), {}});
    return m;
}

struct Run {
    std::shared_ptr<RecordingAutomation::Log> log = std::make_shared<RecordingAutomation::Log>();
    QStringList messages;

    explicit Run(const QString& failOn = {}) { log->failOn = failOn; }

    void exportMonth(const ExportMonth& m, const QString& templatePath = kTemplate) {
        RecordingAutomation automation(log);
        ExportExcel(m, templatePath, automation, [this](const QString& text) { messages << text; });
    }
};

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every operation in order, each cell fetched anew and the one before it
    // released, then everything released in reverse order of getting it.
    void februaryOfACommonYear() {
        ExportMonth feb = month(2001, 2, 28, 4);
        feb.days[0].text = sjis(u"朝会"_s);
        feb.todo = sjis(u"牛乳"_s);
        Run run;
        run.exportMonth(feb);

        QStringList expected = {
            u"create Excel.Application -> #1"_s, u"#1 put Visible \"True\""_s,
            u"#1 get Workbooks -> #2"_s,         u"#2 call Open \"/opt/nimu/print.xlt\" -> #3"_s,
            u"#3 get WorkSheets -> #4"_s,        u"#4 get Item \"Schedule\" -> #5"_s,
            u"#5 get Cells 1 1 -> #6"_s,         u"#6 put Value \"2001年 2月\""_s,
        };
        int id = 6;
        auto cell = [&](int row, int col, const QString& value) {
            expected << u"#5 get Cells %1 %2 -> #%3"_s.arg(row).arg(col).arg(id + 1)
                     << u"release #%1"_s.arg(id)
                     << u"#%1 put Value \"%2\""_s.arg(id + 1).arg(value);
            ++id;
        };
        for (int d = 1; d <= 28; ++d) {
            cell(3 + d, 2, kWeekdays.at((3 + d) % 7));
            cell(3 + d, 3, d == 1 ? u"朝会"_s : QString());
        }
        cell(35, 3, u"牛乳"_s);
        expected << u"#5 call Calculate"_s << u"release #%1"_s.arg(id) << u"release #5"_s
                 << u"release #4"_s << u"release #3"_s << u"release #2"_s << u"release #1"_s;

        QCOMPARE(run.log->lines, expected);
        QCOMPARE(run.messages, QStringList());
        QCOMPARE(run.log->live, 0);
    }

    // The cell map at its largest: rows 4 to 34 hold the days, row 35 the Todo note.
    void thirtyOneDays() {
        ExportMonth march = month(2001, 3, 31, 4);
        march.days[30].text = "end";
        march.todo = "todo";
        Run run;
        run.exportMonth(march);

        std::map<std::pair<int, int>, QString> expected{{{1, 1}, u"2001年 3月"_s}};
        for (int d = 1; d <= 31; ++d) {
            expected[{3 + d, 2}] = kWeekdays.at((3 + d) % 7);
            expected[{3 + d, 3}] = d == 31 ? u"end"_s : QString();
        }
        expected[{35, 3}] = u"todo"_s;
        QCOMPARE(run.log->cells, expected);
    }

    void title() {
        Run run;
        run.exportMonth(month(2000, 4, 30, 6));
        QCOMPARE(run.log->cells.at({1, 1}), u"2000年 4月"_s);
    }

    // What a day's text becomes in its cell, through the whole export.
    void cellTexts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("blanks and line breaks around two lines")
            << QByteArray(" \t\r\nfirst\r\nsecond\r\n \r\n") << u"first\nsecond"_s;
        QTest::newRow("lone CR kept") << QByteArray("a\rb") << u"a\rb"_s;
        QTest::newRow("lone LF kept") << QByteArray("a\nb") << u"a\nb"_s;
        QTest::newRow("CR CR LF is one LF") << QByteArray("a\r\r\nb") << u"a\nb"_s;
        QTest::newRow("CR LF LF keeps both breaks") << QByteArray("a\r\n\nb") << u"a\n\nb"_s;
        QTest::newRow("ideographic spaces kept")
            << QByteArray::fromStdString(sjis(u"　字下げ　"_s)) << u"　字下げ　"_s;
        QTest::newRow("control bytes trimmed") << QByteArray("\x01x\x1f ") << u"x"_s;
        QTest::newRow("only blanks") << QByteArray(" \r\n\t") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        // 0x5C and 0x40 as second bytes of double-byte characters stay whole.
        QTest::newRow("so-hyou") << QByteArray("\x83\x5C\x95\x5C") << u"ソ表"_s;
    }
    void cellTexts() {
        QFETCH(QByteArray, text);
        QFETCH(QString, cell);
        ExportMonth m = month(2000, 4, 30, 6);
        m.days[9].text = text.toStdString();
        m.todo = text.toStdString();
        Run run;
        run.exportMonth(m);
        QCOMPARE(run.log->cells.at({13, 3}), cell);
        QCOMPARE(run.log->cells.at({13, 2}), u"月"_s); // the weekday is written all the same
        QCOMPARE(run.log->cells.at({35, 3}), cell);
    }

    void templatePath_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("path");
        QTest::newRow("installed") << u"/usr/lib/nimu/nimu"_s << u"/usr/lib/nimu/print.xlt"_s;
        QTest::newRow("Japanese and spaces")
            << u"/home/利用者/My Apps/nimu"_s << u"/home/利用者/My Apps/print.xlt"_s;
        QTest::newRow("root") << u"/nimu"_s << u"/print.xlt"_s;
    }
    void templatePath() {
        QFETCH(QString, executable);
        QFETCH(QString, path);
        QCOMPARE(TemplatePath(executable), path);
    }

    // Started through a symbolic link, the program still looks beside the real file.
    void executableThroughALink() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.path() + u"/リンク 先/nimu"_s;
        QVERIFY(QDir().mkpath(dir.path() + u"/リンク 先"_s));
        QVERIFY(QFile::link(ExecutablePath(), link));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NIMU_TEST_PRINT_EXECUTABLE"_s, u"1"_s);
        child.setProcessEnvironment(env);
        child.start(link, {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), ExecutablePath());
        QVERIFY(ExecutablePath().endsWith(u"/tst_export"_s));
    }

    // The three failures the export reports itself: each shows its message, then
    // every reference is released and no other operation follows; the
    // application is never closed.
    void failures_data() {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("no application") << u"create Excel.Application"_s << CannotStartMessage()
                                        << QStringList{u"create Excel.Application !! failed"_s};
        QTest::newRow("template does not open")
            << u"#2 call Open"_s << u"/opt/nimu/print.xltが Excel で開けません"_s
            << QStringList{u"#2 call Open \"/opt/nimu/print.xlt\" !! failed"_s, u"release #2"_s,
                           u"release #1"_s};
        QTest::newRow("no sheet Schedule")
            << u"#4 get Item"_s << u"Schedule が見つかりません"_s
            << QStringList{u"#4 get Item \"Schedule\" !! failed"_s, u"release #4"_s,
                           u"release #3"_s, u"release #2"_s, u"release #1"_s};
    }
    void failures() {
        QFETCH(QString, failOn);
        QFETCH(QString, message);
        QFETCH(QStringList, tail);
        Run run(failOn);
        run.exportMonth(month(2000, 4, 30, 6));
        QCOMPARE(run.messages, QStringList{message});
        QCOMPARE(run.log->lines.mid(run.log->lines.size() - tail.size()), tail);
        QCOMPARE(run.log->live, 0);
        QVERIFY(run.log->cells.empty());
    }

    // Any other automation error leaves the export: the cells written so far
    // stay written, everything is released, no message of its own is shown.
    void otherErrorsLeaveTheExport() {
        Run run(u"#5 get Cells 10 3"_s);
        QVERIFY_THROWS_EXCEPTION(EAutomationError, run.exportMonth(month(2000, 4, 30, 6)));
        QCOMPARE(run.messages, QStringList());
        QCOMPARE(run.log->live, 0);
        QVERIFY(run.log->cells.count({10, 2}));
        QVERIFY(!run.log->cells.count({10, 3}));
        QVERIFY(!run.log->lines.join(u'\n').contains(u"Calculate"_s));
    }

    // Without the office plugin (or the office it needs) the click only says so.
    void withoutAnOffice() {
        auto office =
            officeAutomation({}, u"/nonexistent/"_s + QLatin1StringView(kOfficePluginName));
        QStringList messages;
        ExportExcel(month(2000, 4, 30, 6), kTemplate, *office,
                    [&](const QString& text) { messages << text; });
        QCOMPARE(messages, QStringList{u"Excelを起動することができません"_s});
    }
};

int main(int argc, char* argv[]) {
    // Child mode for executableThroughALink.
    if (qEnvironmentVariableIsSet("NIMU_TEST_PRINT_EXECUTABLE")) {
        std::puts(ExecutablePath().toUtf8().constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export.moc"
