#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QStringList>

#include <string>

// Lets the Windows Japanese font names kept in the settings render in the
// Japanese faces installed here. The stored names stay as they are.
void installFontSubstitutions();
// Those Windows names, spelt as the settings hold them (Qt keeps them lower-cased).
QStringList substitutedFontNames();

// A font named by CP932 bytes (as stored in the settings) at a point size.
QFont makeFont(const std::string& cp932Name, int pointSize);

// The character height h in pixels the row arithmetic works with:
// round(points * dpi / 72), 12 for 9 points at 96 dpi. Not the face's metrics.
// A null device means the primary screen. At most kMaxCharacterHeight.
int characterHeight(const QFont& font, const QPaintDevice* device);
constexpr int kMaxCharacterHeight = 4096;
