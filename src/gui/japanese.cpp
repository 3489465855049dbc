/*
 * Loads Qt's Japanese translation catalogue once for the run and sets the application-wide dialog
 * font.
 */
#include "gui/japanese.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

bool installJapaneseTranslations() {
    // One translator for the whole run; installing it twice changes nothing.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(loaded)) {
        // On failure the static pointer stays null, so a later call tries again.
        delete loaded;
        return false;
    }
    translator = loaded;
    return true;
}

void setJapaneseUiFont() {
    QApplication::setFont(QFont(u"ＭＳ Ｐゴシック"_s, 9));
}
