#include "gui/japanese.h"
#include "gui/programicon.h"
#include "gui/singleinstance.h"
#include "gui/untMain.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"
#include "platform/termination.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Nimu"_s);
    QGuiApplication::setDesktopFileName(u"io.github.nimu.Nimu"_s);

    // Asked from outside to end (the session ending, say): the window is closed as by the
    // user, so the pending edit, the settings and the Todo note are saved, and a save that
    // fails is reported with the window kept open. A request before the window is there, or
    // after it is gone, ends the event loop. Taken from the start: the event loop delivers it.
    TerminationRequests termination;
    QObject::connect(&termination, &TerminationRequests::requested, &app, [] {
        if (frmMain && frmMain->isVisible())
            frmMain->close();
        else
            QCoreApplication::exit();
    });

    installFontSubstitutions();
    installJapaneseTranslations(); // without the catalogue Qt's own texts stay English
    setJapaneseUiFont();

    // A second start in the same folder brings the running window forward and ends here, its
    // message (if any) already in the Japanese face.
    SingleInstance instance;
    if (!instance.claim())
        return 0;
    setProgramIcon();

    // An error while the window is built is reported, then the program ends without it.
    std::unique_ptr<TfrmMain> window;
    if (!guarded([&] { window = std::make_unique<TfrmMain>(); }))
        return 0;
    frmMain = window.get();
    instance.setWindow(window.get());
    window->show();
    QApplication::exec();
    return 0;
}
