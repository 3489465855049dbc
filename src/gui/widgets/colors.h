#pragma once

#include "core/settings.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

// A stored colour as the widgets paint it: 0x00BBGGRR is an RGB colour,
// 0x80000000 + n a system colour taken from the palette.
QColor toQColor(TColor c, const QPalette& palette = QApplication::palette());
