/*
 * Builds one window icon from four bundled PNG sizes and sets it for the whole application.
 */
#include "gui/programicon.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

void setProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 64, 128})
        icon.addFile(u":/icons/nimu-%1.png"_s.arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}
