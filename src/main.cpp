#include "gui/untMain.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nimu"));
    installFontSubstitutions();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/nimu.svg")));

    // An error while the window is built is reported, then the program ends without it.
    std::unique_ptr<TfrmMain> window;
    if (!guarded([&] { window = std::make_unique<TfrmMain>(); }))
        return 0;
    frmMain = window.get();
    window->show();
    QApplication::exec();
    return 0;
}
