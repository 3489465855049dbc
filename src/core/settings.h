#pragma once

#include <cstdint>
#include <string>

// 0x00BBGGRR for an RGB colour, 0x80000000 + n for system colour n.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clWindow = static_cast<TColor>(0x80000005);

// "ＭＳ ゴシック" in CP932.
inline const std::string kDefaultFontName = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

// The user's settings; the field names are the keys of the settings file.
// A default-constructed record holds the defaults.
struct TSettings {
    TColor colorFNormal = clBlack;
    TColor colorFSaturday = clBlue;
    TColor colorFSunday = clRed;
    TColor colorFHollyday = clRed;
    TColor colorFSPday = clLime;
    TColor colorFToday = clWhite;
    TColor colorFDoc = clBlack;
    TColor colorFEdit = clWhite;
    TColor colorFSubView = clBlack;
    TColor colorFTodo = clBlack;
    TColor colorBNormal = clBtnFace;
    TColor colorBSaturday = clBtnFace;
    TColor colorBSunday = clBtnFace;
    TColor colorBHollyday = clBtnFace;
    TColor colorBSPday = clBtnFace;
    TColor colorBToday = clTeal;
    TColor colorBDoc = clWindow;
    TColor colorBEdit = 0xC08080;
    TColor colorBSubView = clWindow;
    TColor colorBTodo = clWindow;
    std::string fontNameSchedule = kDefaultFontName; // CP932 bytes
    std::string fontNameEdit = kDefaultFontName;
    std::string fontNameSubView = kDefaultFontName;
    std::string fontNameDate = kDefaultFontName;
    int fontSizeSchedule = 9; // points
    int fontSizeEdit = 9;
    int fontSizeSubView = 9;
    int fontSizeDate = 9;
    bool optionViewUpDown = true; // edit pane below the grid, else at its right
    bool optionHideEdit = false;  // edit pane hidden outside edit mode
    int EditWidth = 0;            // pixels; 0 or less: not set
    int EditHeight = 0;
    // Japan's national holidays painted and named beside the user's own. On at a
    // first start; a settings file without the key (an older one) keeps it off.
    bool optionAutoHoliday = true;

    bool operator==(const TSettings&) const = default;
};
