// The LibreOffice Calc backend of the automation interface, built as a plugin
// that the program loads only when an export runs. It offers the spreadsheet
// objects the export speaks to (application, workbooks, workbook, worksheets,
// worksheet, cell) on top of UNO, talking to an office of its own over a pipe.

#include "platform/automation_office.h"
#include "platform/office/process.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>

#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

using namespace Qt::StringLiterals;
namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

#ifndef NIMU_OFFICE_PROGRAM_DIR
#error "NIMU_OFFICE_PROGRAM_DIR names the office's program folder"
#endif

namespace {

// kConnectTimeout bounds how long start keeps retrying the connection while the office boots.
// kTerminateGrace is the time stop allows an office that accepted terminate to exit on its own.
// kMainThreadTimeout bounds each wait for work queued on the office's main thread.
constexpr auto kConnectTimeout = std::chrono::seconds(90);
constexpr auto kTerminateGrace = std::chrono::seconds(10);
constexpr auto kMainThreadTimeout = std::chrono::seconds(120);

OUString toOUString(const QString& s) {
    // Both string types hold UTF-16 code units, so the conversion copies the units unchanged. The
    // length is passed explicitly, so embedded NUL characters survive.
    return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()),
                    static_cast<sal_Int32>(s.size()));
}

QString toQString(const OUString& s) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getStr()), s.getLength());
}

// Runs a UNO step; any UNO exception becomes EAutomationError naming the step.
template <class F> auto unoStep(const QString& what, F&& f) -> decltype(f()) {
    // Catches only UNO exceptions. An EAutomationError thrown inside f, for example by stringArg,
    // passes through unchanged. The return type decltype(f()) lets void steps use the same
    // wrapper. When the exception carries no message, the error names its dynamic UNO type
    // instead.
    try {
        return f();
    } catch (const css::uno::Exception& e) {
        const css::uno::Any caught = cppu::getCaughtException();
        const QString message = toQString(e.Message).trimmed();
        throw EAutomationError(u"%1: %2"_s.arg(
            what, message.isEmpty() ? toQString(caught.getValueTypeName()) : message));
    }
}

// Our own URE, set up once from the office's program folder. The settings go
// into this process's bootstrap table, not into the environment, which the
// office would inherit.
Reference<css::uno::XComponentContext> localContext() {
    static std::once_flag once;
    static Reference<css::uno::XComponentContext> context;
    // If the bootstrap throws, std::call_once leaves the flag unset and the next call tries again.
    // If the bootstrap returns an empty context, the check below the call_once throws on every
    // call.
    std::call_once(once, [] {
        // The bootstrap variables take file URLs, so the folder is turned into one. The UNO_TYPES
        // entry lists its two type databases separated by a space.
        const OUString program =
            toOUString(QUrl::fromLocalFile(QStringLiteral(NIMU_OFFICE_PROGRAM_DIR)).toString());
        rtl::Bootstrap::set(OUString("URE_INTERNAL_LIB_DIR"), program);
        rtl::Bootstrap::set(OUString("UNO_TYPES"),
                            program + "/types.rdb " + program + "/types/offapi.rdb");
        rtl::Bootstrap::set(OUString("UNO_SERVICES"), program + "/services.rdb");
        context =
            unoStep(u"UNO"_s, [] { return cppu::defaultBootstrap_InitialComponentContext(); });
    });
    if (!context.is())
        throw EAutomationError(u"UNO: no component context"_s);
    return context;
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

void closeDocument(const Reference<css::lang::XComponent>& document) {
    Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
    // close(true) passes ownership to the document, so a listener that vetoes the close takes over
    // closing it later. A component without XCloseable is left as it is.
    if (closeable.is())
        closeable->close(true);
}

// A piece of work the office runs on its main thread. The office calls
// notify() from there; calls made back to the office from inside notify()
// belong to that same thread (the bridge keeps the thread's identity), so the
// office runs them on its main thread too. Loading and showing a document from
// any other thread can hang the office's GTK front end (seen with 7.4: a
// clipboard query while the new window's menu is set up never returns).
class MainThreadCall : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    explicit MainThreadCall(std::function<void()> work) : m_work(std::move(work)) {}

    void SAL_CALL notify(const css::uno::Any&) override {
        // Every exception is caught so that none crosses back into the office's callback dispatch.
        // The error is stored for the waiting thread to rethrow.
        std::exception_ptr error;
        try {
            m_work();
        } catch (...) {
            error = std::current_exception();
        }
        // m_done is set under the mutex before the notify, so a waiter between its check and its
        // wait cannot miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_done = true;
        m_doneChanged.notify_all();
    }

    // True when the work ran (its error, if any, is rethrown); false when it
    // did not run in time or the office ended first.
    template <class Alive> bool wait(Alive&& alive) {
        // Waits in 100 ms slices instead of one long wait, because the office process dying never
        // signals the condition variable; alive() must be polled. A false return does not cancel
        // the queued work, which may still run later.
        const auto deadline = std::chrono::steady_clock::now() + kMainThreadTimeout;
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            if (std::chrono::steady_clock::now() > deadline || !alive())
                return false;
            m_doneChanged.wait_for(lock, std::chrono::milliseconds(100));
        }
        if (m_error)
            std::rethrow_exception(m_error);
        return true;
    }

private:
    std::function<void()> m_work;
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::exception_ptr m_error;
};

// One office of our own, shared by every object of one application.
struct Office {
    // options is copied from the factory. process is owned here and stopped in the destructor.
    // documents lists what Workbooks::Open loaded, so the destructor can close them. visible is
    // set by Application's Visible property.
    OfficeOptions options;
    std::unique_ptr<OfficeProcess> process;
    Reference<css::lang::XComponent> bridge;
    Reference<css::frame::XDesktop2> desktop;
    Reference<css::awt::XRequestCallback> mainThread;
    std::vector<Reference<css::lang::XComponent>> documents; // opened here
    bool visible = false;

    explicit Office(const OfficeOptions& o) : options(o) {}

    void start() {
        // The local UNO context is set up before the office is spawned, so a broken runtime fails
        // without leaving a process behind. Stale profiles are removed before the new office makes
        // its own.
        const auto local = localContext();
        removeStaleProfiles(officeProfileBase());
        process = OfficeProcess::start(QStringLiteral(NIMU_OFFICE_PROGRAM_DIR), options.headless);

        const auto connector =
            unoStep(u"Connector"_s, [&] { return css::connection::Connector::create(local); });
        const OUString description = toOUString(process->connectDescription());
        const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
        Reference<css::connection::XConnection> connection;
        // NoConnectException is expected until the office opens its pipe, so it is retried every
        // 20 ms. A process that has already ended fails at once instead of after 90 s. Any other
        // UNO exception ends the attempt immediately.
        while (!connection.is()) {
            try {
                connection = connector->connect(description);
            } catch (const css::connection::NoConnectException&) {
                if (!process->running())
                    throw EAutomationError(u"soffice ended while starting"_s);
                if (std::chrono::steady_clock::now() > deadline)
                    throw EAutomationError(u"soffice did not answer"_s);
                QThread::msleep(20);
            } catch (const css::uno::Exception& e) {
                throw EAutomationError(u"connect: "_s + toQString(e.Message));
            }
        }
        // Builds an unnamed urp bridge over the connection and fetches the office's component
        // context through it. The desktop and AsyncCallback are then created in that remote
        // context. addCallback on mainThread is what queues work onto the office's main thread.
        unoStep(u"connect"_s, [&] {
            const auto factory = css::bridge::BridgeFactory::create(local);
            const auto urp = factory->createBridge(OUString(), OUString("urp"), connection, {});
            bridge.set(urp, UNO_QUERY_THROW);
            Reference<css::uno::XComponentContext> remote(
                urp->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW);
            desktop = css::frame::Desktop::create(remote);
            mainThread = css::awt::AsyncCallback::create(remote);
        });
    }

    // Runs work on the office's main thread and waits for it.
    void onMainThread(const QString& what, std::function<void()> work) {
        // The rtl::Reference holds the callback object through the bridge call and the wait. The
        // alive check ends the wait within about 100 ms of the office process ending, instead of
        // after the full timeout.
        const rtl::Reference<MainThreadCall> call(new MainThreadCall(std::move(work)));
        unoStep(what, [&] { mainThread->addCallback(call.get(), css::uno::Any()); });
        if (!call->wait([this] { return process->running(); }))
            throw EAutomationError(u"%1: soffice did not answer"_s.arg(what));
    }

    // A headless office never shows windows, even after Visible is set to true.
    bool showsWindows() const { return visible && !options.headless; }

    void show(const Reference<css::lang::XComponent>& document) {
        unoStep(u"Visible"_s, [&] {
            Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
            // Throws, and unoStep reports it, when the document has no controller or frame.
            // toFront runs only when the container window is also a top window.
            const auto window = model->getCurrentController()->getFrame()->getContainerWindow();
            window->setVisible(true);
            Reference<css::awt::XTopWindow> top(window, UNO_QUERY);
            if (top.is())
                top->toFront();
        });
    }

    // An office without a document of ours has no window to leave open, and a
    // headless one nobody could see: those end with their last object.
    ~Office() {
        // The office is left running only when keepOpen is set, windows are shown, and a document
        // of ours is open. Otherwise the office closes our documents on its main thread and asks
        // to terminate. A false from terminate means something vetoed it, and the process is then
        // stopped without grace. Errors are swallowed because this is a destructor.
        const bool leaveOpen = options.keepOpen && showsWindows() && !documents.empty();
        bool asked = false;
        try {
            if (!leaveOpen && desktop.is())
                onMainThread(u"terminate"_s, [&] {
                    for (const auto& document : documents)
                        closeDocument(document);
                    asked = desktop->terminate();
                });
        } catch (const css::uno::Exception&) {
            // The office may already be gone; the process is ended below in any case.
        } catch (const std::exception&) {
        }
        // The remote references are dropped before the bridge is disposed, while the bridge can
        // still carry their release calls.
        documents.clear();
        desktop.clear();
        try {
            if (bridge.is())
                bridge->dispose();
        } catch (const css::uno::Exception&) {
        }
        if (!leaveOpen && process)
            process->stop(asked ? std::chrono::milliseconds(kTerminateGrace)
                                : std::chrono::milliseconds(0));
    }
};

// Every name is answered with an "unknown" error by default, so subclasses handle only their own
// names and defer the rest here. Each object shares the Office, so the office ends only when the
// last application, workbook, sheet or cell object is released.
class OfficeObject : public AutomationObject {
public:
    explicit OfficeObject(std::shared_ptr<Office> office) : m_office(std::move(office)) {}

    AutomationValue get(const QString& name, const AutomationArgs&) override {
        throw unknown(name);
    }
    void put(const QString& name, const AutomationValue&) override { throw unknown(name); }
    AutomationValue call(const QString& name, const AutomationArgs&) override {
        throw unknown(name);
    }

protected:
    static EAutomationError unknown(const QString& name) {
        return EAutomationError(u"%1 はありません"_s.arg(name));
    }
    // i counts from 0, while the message counts from 1. A missing argument and one of the wrong
    // type give the same error; for example, a string row passed to Cells reports argument 1.
    static QString stringArg(const QString& name, const AutomationArgs& args, size_t i) {
        const QString* s = i < args.size() ? std::get_if<QString>(&args[i]) : nullptr;
        if (!s)
            throw EAutomationError(u"%1: 引数 %2 は文字列ではありません"_s.arg(name).arg(i + 1));
        return *s;
    }
    static std::int32_t intArg(const QString& name, const AutomationArgs& args, size_t i) {
        const std::int32_t* n = i < args.size() ? std::get_if<std::int32_t>(&args[i]) : nullptr;
        if (!n)
            throw EAutomationError(u"%1: 引数 %2 は整数ではありません"_s.arg(name).arg(i + 1));
        return *n;
    }

    std::shared_ptr<Office> m_office;
};

// A document opened here. While any object of it lives its views are locked,
// so they do not follow every single cell; they show the result when the
// export lets go.
struct Document {
    // Destruction order matters here: the destructor body unlocks while office is still held. The
    // shared_ptr keeps the Office, and so the bridge, alive until the unlock has been sent.
    std::shared_ptr<Office> office; // outlives the lock it has to undo
    Reference<css::sheet::XSpreadsheetDocument> spreadsheet;
    Reference<css::frame::XModel> model;

    // Throws when the document is not an XModel. Workbooks::Open builds this inside unoStep, so
    // such a throw becomes an EAutomationError. Each Document locks the controllers once and
    // unlocks them once.
    Document(std::shared_ptr<Office> o, Reference<css::sheet::XSpreadsheetDocument> s)
        : office(std::move(o)), spreadsheet(std::move(s)), model(spreadsheet, UNO_QUERY_THROW) {
        model->lockControllers();
    }
    ~Document() {
        try {
            model->unlockControllers();
        } catch (const css::uno::Exception&) {
            // The office is gone; so is the lock.
        }
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
};
using DocumentRef = std::shared_ptr<Document>;

class Cell : public OfficeObject {
public:
    // Rows and columns arrive 1-based and are converted only when the cell is fetched. For
    // example, Cells(2, 3) becomes getCellByPosition(2, 1), which is column C, row 2. Holding the
    // DocumentRef keeps the view lock while the cell exists.
    Cell(DocumentRef document, Reference<css::sheet::XSpreadsheet> sheet, int row, int col)
        : OfficeObject(document->office), m_document(std::move(document)),
          m_sheet(std::move(sheet)), m_row(row), m_col(col) {}

    // The text the cell shows.
    AutomationValue get(const QString& name, const AutomationArgs& args) override {
        if (name != u"Value"_s)
            return OfficeObject::get(name, args);
        return unoStep(name, [&] {
            const auto cell = m_sheet->getCellByPosition(m_col - 1, m_row - 1);
            // Reads through XText, so a numeric or formula cell comes back as its formatted
            // string, never as an integer value.
            return toQString(Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString());
        });
    }

    void put(const QString& name, const AutomationValue& value) override {
        if (name != u"Value"_s)
            throw unknown(name);
        unoStep(name, [&] {
            const auto cell = m_sheet->getCellByPosition(m_col - 1, m_row - 1);
            // Integers are stored as numbers so formulas can compute with them. Any other value
            // must be a string; wrapping it as a one-element argument list lets stringArg report
            // it as argument 1.
            if (const auto* n = std::get_if<std::int32_t>(&value)) {
                cell->setValue(*n);
                return;
            }
            const QString text = stringArg(name, {value}, 0);
            Reference<css::text::XText>(cell, UNO_QUERY_THROW)->setString(toOUString(text));
            // An LF (and for the office a lone CR too) breaks the line inside the
            // cell; the row grows to show every line.
            if (text.contains(u'\n') || text.contains(u'\r')) {
                // The rows collection counts from 0, so m_row - 1 picks the cell's own row.
                // OptimalHeight makes the office fit the row to its tallest cell.
                Reference<css::table::XColumnRowRange> range(m_sheet, UNO_QUERY_THROW);
                Reference<css::beans::XPropertySet> row(range->getRows()->getByIndex(m_row - 1),
                                                        UNO_QUERY_THROW);
                row->setPropertyValue(OUString("OptimalHeight"), css::uno::Any(true));
            }
        });
    }

private:
    DocumentRef m_document;
    Reference<css::sheet::XSpreadsheet> m_sheet;
    int m_row;
    int m_col;
};

class Worksheet : public OfficeObject {
public:
    Worksheet(DocumentRef document, Reference<css::sheet::XSpreadsheet> sheet)
        : OfficeObject(document->office), m_document(std::move(document)),
          m_sheet(std::move(sheet)) {}

    AutomationValue get(const QString& name, const AutomationArgs& args) override {
        if (name != u"Cells"_s)
            throw unknown(name);
        const int row = intArg(name, args, 0);
        const int col = intArg(name, args, 1);
        // Only the lower bound is checked here. A row or column past the sheet's end throws inside
        // getCellByPosition when the cell is first read or written, and unoStep reports it then.
        if (row < 1 || col < 1)
            throw EAutomationError(u"Cells: (%1, %2)"_s.arg(row).arg(col));
        return std::make_shared<Cell>(m_document, m_sheet, row, col);
    }

    AutomationValue call(const QString& name, const AutomationArgs& args) override {
        if (name != u"Calculate"_s)
            return OfficeObject::call(name, args);
        // calculateAll recalculates the whole document, not only this sheet.
        unoStep(name, [&] {
            Reference<css::sheet::XCalculatable>(m_document->spreadsheet, UNO_QUERY_THROW)
                ->calculateAll();
        });
        return {};
    }

private:
    DocumentRef m_document;
    Reference<css::sheet::XSpreadsheet> m_sheet;
};

class Worksheets : public OfficeObject {
public:
    explicit Worksheets(DocumentRef document)
        : OfficeObject(document->office), m_document(std::move(document)) {}

    // "Item" by name, or by 1-based position.
    AutomationValue get(const QString& name, const AutomationArgs& args) override {
        if (name != u"Item"_s)
            throw unknown(name);
        Reference<css::sheet::XSpreadsheet> sheet = unoStep(name, [&] {
            const auto sheets = m_document->spreadsheet->getSheets();
            // An integer selects by position: Item(1) fetches index 0, and an out-of-range index
            // throws and is reported through unoStep. A missing name returns an empty reference
            // instead of throwing, so the "no such sheet" error is raised outside unoStep with the
            // name itself.
            if (!args.empty() && std::holds_alternative<std::int32_t>(args[0])) {
                Reference<css::container::XIndexAccess> byIndex(sheets, UNO_QUERY_THROW);
                return Reference<css::sheet::XSpreadsheet>(
                    byIndex->getByIndex(intArg(name, args, 0) - 1), UNO_QUERY_THROW);
            }
            const OUString sheetName = toOUString(stringArg(name, args, 0));
            if (!sheets->hasByName(sheetName))
                return Reference<css::sheet::XSpreadsheet>();
            return Reference<css::sheet::XSpreadsheet>(sheets->getByName(sheetName),
                                                       UNO_QUERY_THROW);
        });
        if (!sheet.is())
            throw EAutomationError(u"Item: %1 はありません"_s.arg(stringArg(name, args, 0)));
        return std::make_shared<Worksheet>(m_document, sheet);
    }

private:
    DocumentRef m_document;
};

class Workbook : public OfficeObject {
public:
    explicit Workbook(DocumentRef document)
        : OfficeObject(document->office), m_document(std::move(document)) {}

    // "Path" is the folder the workbook was saved in: empty while it is untitled.
    AutomationValue get(const QString& name, const AutomationArgs& args) override {
        if (name == u"Path"_s)
            return unoStep(name, [&] {
                const QString url = toQString(m_document->model->getURL());
                return url.isEmpty()
                           ? QString()
                           : QUrl(url)
                                 .adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash)
                                 .toLocalFile();
            });
        // Both spellings are accepted. Each access makes a new Worksheets object over the same
        // document.
        if (name != u"WorkSheets"_s && name != u"Worksheets"_s)
            return OfficeObject::get(name, args);
        return std::make_shared<Worksheets>(m_document);
    }

private:
    DocumentRef m_document;
};

class Workbooks : public OfficeObject {
public:
    using OfficeObject::OfficeObject;

    // "Open" makes a new, untitled document from the file, as from a template,
    // so that saving it never overwrites the file. Macros stay off.
    AutomationValue call(const QString& name, const AutomationArgs& args) override {
        if (name != u"Open"_s)
            return OfficeObject::call(name, args);
        // A file URL needs an absolute path, so a relative one is resolved against this process's
        // current folder.
        const QString path = QFileInfo(stringArg(name, args, 0)).absoluteFilePath();
        Office& office = *m_office;
        DocumentRef opened;
        bool spreadsheet = true;
        // The loading runs on the office's main thread, as MainThreadCall requires. Results leave
        // the lambda through opened and spreadsheet, and exceptions raised inside it are rethrown
        // by the wait.
        office.onMainThread(name, [&] {
            const auto document = unoStep(name, [&] {
                const css::beans::PropertyValue list[] = {
                    property("AsTemplate", css::uno::Any(true)),
                    property("MacroExecutionMode",
                             css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
                    property("UpdateDocMode",
                             css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
                    property("Hidden", css::uno::Any(!office.showsWindows())),
                };
                const css::uno::Sequence<css::beans::PropertyValue> properties(list,
                                                                               std::size(list));
                const OUString url =
                    toOUString(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
                // "_blank" opens the document in a new frame. It is hidden unless windows are
                // being shown.
                return office.desktop->loadComponentFromURL(url, OUString("_blank"), 0, properties);
            });
            // A null result leaves opened empty, which leads to the generic Open error below.
            if (!document.is())
                return;
            Reference<css::sheet::XSpreadsheetDocument> sheets(document, UNO_QUERY);
            if (!sheets.is()) {
                // Some other kind of document: not ours to keep.
                spreadsheet = false;
                try {
                    closeDocument(document);
                } catch (const css::uno::Exception&) {
                }
                return;
            }
            // The document is recorded before its Document wrapper is built, so the office still
            // closes it at terminate even if the wrapper's construction throws.
            office.documents.push_back(document);
            opened = unoStep(name, [&] { return std::make_shared<Document>(m_office, sheets); });
            if (office.showsWindows())
                office.show(document);
        });
        if (!spreadsheet)
            throw EAutomationError(u"Open: %1 は表計算の文書ではありません"_s.arg(path));
        if (!opened)
            throw EAutomationError(u"Open: %1"_s.arg(path));
        return std::make_shared<Workbook>(opened);
    }
};

class Application : public OfficeObject {
public:
    using OfficeObject::OfficeObject;

    AutomationValue get(const QString& name, const AutomationArgs& args) override {
        if (name != u"Workbooks"_s)
            return OfficeObject::get(name, args);
        return std::make_shared<Workbooks>(m_office);
    }

    // "True" or a non-zero number shows every document opened here, now and later.
    void put(const QString& name, const AutomationValue& value) override {
        if (name != u"Visible"_s)
            return OfficeObject::put(name, value);
        // Accepts an integer, where non-zero means true, or the strings True and False in any
        // case. Anything else, such as "yes", is an error. Setting false hides no window already
        // shown; it only hides later opens and affects whether the office is left open.
        bool visible = false;
        if (const auto* n = std::get_if<std::int32_t>(&value))
            visible = *n != 0;
        else if (const auto* s = std::get_if<QString>(&value);
                 s && (s->compare(u"True"_s, Qt::CaseInsensitive) == 0 ||
                       s->compare(u"False"_s, Qt::CaseInsensitive) == 0))
            visible = s->compare(u"True"_s, Qt::CaseInsensitive) == 0;
        else
            throw EAutomationError(u"Visible: %1"_s.arg(describe(value)));
        m_office->visible = visible;
        // Documents already open are shown on the office's main thread; new ones are shown as Open
        // loads them.
        if (m_office->showsWindows() && !m_office->documents.empty())
            m_office->onMainThread(name, [&] {
                for (const auto& document : m_office->documents)
                    m_office->show(document);
            });
    }
};

class Factory : public AutomationFactory {
public:
    explicit Factory(const OfficeOptions& options) : m_options(options) {}

    AutomationRef create(const QString& progId) override {
        // Only one program identifier is offered. Each create starts a separate office process and
        // blocks until it is connected, which can take up to kConnectTimeout.
        if (progId != u"Excel.Application"_s)
            throw EAutomationError(u"%1 はありません"_s.arg(progId));
        auto office = std::make_shared<Office>(m_options);
        office->start();
        return std::make_shared<Application>(office);
    }

private:
    OfficeOptions m_options;
};

} // namespace

// The program looks up this C entry point by name when the plugin loads. The options are copied,
// so the pointer need not outlive the call. The caller takes ownership of the returned factory.
extern "C" Q_DECL_EXPORT AutomationFactory* nimuOfficeAutomation(const OfficeOptions* options) {
    return new Factory(*options);
}
