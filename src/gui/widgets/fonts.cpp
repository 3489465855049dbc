/*
 * Lets Windows Japanese font names stored in the settings render in locally installed faces,
 * through Qt's substitution table. It also builds fonts from CP932-encoded names and turns a
 * font's size into the pixel height the rows use. The table is built once, on first use, from
 * UTF-8 literals. installFontSubstitutions registers each name with its faces, and
 * substitutedFontNames lists the same names in table order.
 */
#include "gui/widgets/fonts.h"

#include "platform/codec.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The Windows names the settings may hold, with the faces that show them here.
const std::vector<std::pair<QString, QStringList>>& substitutionTable() {
    // A function-local static built by an immediately invoked lambda: it is made on the first
    // call, and every later call returns the same vector.
    static const std::vector<std::pair<QString, QStringList>> table = [] {
        const QStringList gothic = {u"IPAGothic"_s, u"Noto Sans Mono CJK JP"_s,
                                    u"Noto Sans CJK JP"_s};
        const QStringList pGothic = {u"IPAPGothic"_s, u"Noto Sans CJK JP"_s};
        const QStringList mincho = {u"IPAMincho"_s, u"Noto Serif CJK JP"_s};
        const QStringList pMincho = {u"IPAPMincho"_s, u"Noto Serif CJK JP"_s};
        const QStringList serif = {u"DejaVu Serif"_s, u"Noto Serif CJK JP"_s};
        // Each entry refers to one of the lists above by reference; they live until the loop below
        // has copied them into the result.
        const struct {
            const char* name; // UTF-8
            const QStringList& faces;
        } entries[] = {
            {"ＭＳ ゴシック", gothic},    {"MS Gothic", gothic},
            {"ＭＳ 明朝", mincho},        {"MS Mincho", mincho},
            {"ＭＳ Ｐゴシック", pGothic}, {"MS PGothic", pGothic},
            {"ＭＳ Ｐ明朝", pMincho},     {"MS PMincho", pMincho},
            {"MS UI Gothic", pGothic},    {"ＭＳ ＵＩ ゴシック", pGothic},
            {"メイリオ", pGothic},        {"Meiryo", pGothic},
            {"Century", serif},
        };
        std::vector<std::pair<QString, QStringList>> result;
        // Full-width and ASCII spellings of a name are separate entries, so either spelling found
        // in the settings gets the faces.
        for (const auto& entry : entries)
            result.emplace_back(QString::fromUtf8(entry.name), entry.faces);
        return result;
    }();
    return table;
}

} // namespace

void installFontSubstitutions() {
    for (const auto& [name, faces] : substitutionTable())
        QFont::insertSubstitutions(name, faces);
}

QStringList substitutedFontNames() {
    QStringList names;
    for (const auto& entry : substitutionTable())
        names << entry.first;
    return names;
}

QFont makeFont(const std::string& cp932Name, int pointSize) {
    QFont font(decodeCp932(cp932Name));
    // A size of zero or less keeps QFont's default size.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

int characterHeight(const QFont& font, const QPaintDevice* device) {
    // 96 is used only when there is neither a device nor a primary screen.
    qreal dpi = 96;
    if (device)
        dpi = device->logicalDpiY();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    // A font sized in pixels reports a point size of -1, so its pixel size is taken as it is. 9
    // points at 96 dpi give 9 * 96 / 72 = 12.
    const double pixels = font.pointSizeF() > 0 ? font.pointSizeF() * dpi / 72.0 : font.pixelSize();
    // A size from a hand-edited settings file may be absurd; the row arithmetic stays in range.
    return static_cast<int>(std::lround(std::clamp(pixels, 0.0, double(kMaxCharacterHeight))));
}
