#pragma once

// Qt's own texts (the colour picker, message box buttons, the text boxes'
// context menus) in Japanese like the rest of the program, whatever the
// user's locale. False when Qt's Japanese catalogue is not installed; the
// program then runs with Qt's English texts.
bool installJapaneseTranslations();

// The face of the windows Qt makes itself (message boxes, the colour picker,
// menus): the dialog font, so that their Japanese is set in a Japanese face and
// not in whatever face the fallback finds first. Windows with a font of their
// own keep it.
void setJapaneseUiFont();
