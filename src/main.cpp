#include "gui/endrequest.h"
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

    // Asked from outside to end: closed as by the user (gui/endrequest.h). Taken from the
    // start; the event loop delivers the requests.
    TerminationRequests termination;
    EndRequests ending;
    QObject::connect(&termination, &TerminationRequests::requested, &ending, &EndRequests::request);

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
