/*
 * Turns a stored colour into a QColor. A value whose high byte equals the system flag is looked up
 * in the given palette through a fixed index-to-role switch. Any other value is read as red, green
 * and blue bytes, from low to high.
 */
#include "gui/widgets/colors.h"

namespace {

constexpr std::uint32_t kSystemColorFlag = 0x80000000u;

// Indices without a case fall back to Window. So does any index with bits above the low byte set.
QPalette::ColorRole systemColorRole(std::uint32_t index) {
    switch (index) {
    case 4: // clMenu
        return QPalette::Window;
    case 5: // clWindow
        return QPalette::Base;
    case 7: // clMenuText
        return QPalette::WindowText;
    case 8: // clWindowText
        return QPalette::Text;
    case 13: // clHighlight
        return QPalette::Highlight;
    case 14: // clHighlightText
        return QPalette::HighlightedText;
    case 15: // clBtnFace
        return QPalette::Button;
    case 16: // clBtnShadow
        return QPalette::Dark;
    case 18: // clBtnText
        return QPalette::ButtonText;
    case 20: // clBtnHighlight
        return QPalette::Light;
    case 21: // cl3DDkShadow
        return QPalette::Shadow;
    case 22: // cl3DLight
        return QPalette::Midlight;
    case 23: // clInfoText
        return QPalette::ToolTipText;
    case 24: // clInfoBk
        return QPalette::ToolTipBase;
    default:
        return QPalette::Window;
    }
}

} // namespace

QColor toQColor(TColor c, const QPalette& palette) {
    const auto bits = static_cast<std::uint32_t>(c);
    // Only a high byte of exactly 0x80 marks a system colour. 0x80000005 gives the palette's Base,
    // while 0x81000005 is read as RGB red 5, green 0, blue 0.
    if ((bits & 0xFF000000u) == kSystemColorFlag)
        return palette.color(systemColorRole(bits & 0x00FFFFFFu));
    // Any other high byte is ignored: the low 24 bits are the colour.
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}
