// Injected faults on the real window: a save of the month file, the Todo note or
// the settings file that fails reports its error, keeps every character the
// user typed in the pane, leaves the file on disk as it was, and saves once the
// fault is gone. Settings files with extreme numbers open the window all the same.
#include "faults.h"
#include "fixture.h"
#include "syscallshim.h"

#include <QTemporaryDir>

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>

using namespace Qt::StringLiterals;

namespace {

enum class Fault { FolderMissing, ReadOnlyFileSystem, DiskFull, FsyncFails, RenameFails };

const QString kMonthFile = u"data/200004.cal"_s;
const QByteArray kMonthBytes = "#<@cal>03\r\nold\r\n#<@cal>05\r\nfive\r\n#<@cal>99\r\n";

// A small tmpfs mounted over a folder, in the test's own mount namespace.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder)
        : m_folder(QFileInfo(folder).absoluteFilePath().toLocal8Bit()) {
        m_mounted = mount("nimu-test", m_folder.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    bool remount(const char* options, unsigned long flags = 0) {
        return mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | flags, options) == 0;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

QByteArray cp932(const QString& text) {
    return QByteArray::fromStdString(encodeCp932(text));
}

QString cannotCreate(const QString& file) {
    return u"ﾌｧｲﾙ %1 を作成できません."_s.arg(file);
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestWindowFaults : public QObject {
    Q_OBJECT
    MainWindowFixture f;
    bool m_ownMounts = false;
    std::unique_ptr<SmallDisk> m_disk;
    std::unique_ptr<InjectedFailure> m_failure;

public:
    explicit TestWindowFaults(bool ownMounts) : m_ownMounts(ownMounts) {}

private:
    static void addFaults() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("folder missing") << Fault::FolderMissing;
        QTest::newRow("read-only file system") << Fault::ReadOnlyFileSystem;
        QTest::newRow("disk full") << Fault::DiskFull;
        QTest::newRow("fsync fails") << Fault::FsyncFails;
        QTest::newRow("rename fails") << Fault::RenameFails;
    }

    // Mounts the small disk over folder where the fault needs it; false to skip.
    bool prepareDisk(Fault fault, const QString& folder) {
        if (fault != Fault::ReadOnlyFileSystem && fault != Fault::DiskFull)
            return true;
        if (!m_ownMounts)
            return false;
        m_disk = std::make_unique<SmallDisk>(folder);
        return m_disk->mounted();
    }

    // The fault strikes; folder is what goes missing.
    void inject(Fault fault, const QString& folder) {
        switch (fault) {
        case Fault::FolderMissing:
            QVERIFY(QDir(folder).removeRecursively());
            break;
        case Fault::ReadOnlyFileSystem:
            QVERIFY(m_disk->remount(nullptr, MS_RDONLY));
            break;
        case Fault::DiskFull:
            break; // the text is larger than the disk
        case Fault::FsyncFails:
            m_failure = std::make_unique<InjectedFailure>(g_failFsync, EIO);
            break;
        case Fault::RenameFails:
            m_failure = std::make_unique<InjectedFailure>(g_failRename, EIO);
            break;
        }
    }

    void lift(Fault fault, const QString& folder) {
        m_failure.reset();
        if (fault == Fault::FolderMissing)
            QVERIFY(QDir().mkpath(folder));
        else if (fault == Fault::ReadOnlyFileSystem)
            QVERIFY(m_disk->remount(nullptr));
        else if (fault == Fault::DiskFull)
            QVERIFY(m_disk->remount("size=4m"));
    }

    static QString typedText(Fault fault) {
        // Larger than the whole small disk where the disk is to be full.
        return fault == Fault::DiskFull ? u"新しい予定 "_s.repeated(10000) : u"新しい予定"_s;
    }

private Q_SLOTS:
    void initTestCase() { installFontSubstitutions(); }
    void init() { f.prepare(); }
    void cleanup() {
        m_failure.reset();
        QDir::setCurrent(QDir::tempPath()); // out of the small disk, which goes first
        m_disk.reset();
        f.finish();
    }

    void commitFails_data() { addFaults(); }
    void commitFails() {
        QFETCH(Fault, fault);
        QVERIFY(QDir().mkdir(u"data"_s));
        if (!prepareDisk(fault, u"data"_s))
            QSKIP("no mount namespace of our own here (not root?): no small disk");
        QVERIFY(writeBytes(kMonthFile, kMonthBytes));
        f.open();
        f.window->SelectDate(2000, 4, 3);
        f.grid().setFocus();
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        QTRY_VERIFY(f.window->cMemo->hasFocus());
        const QString typed = typedText(fault);
        f.window->cMemo->selectAll();
        f.window->cMemo->insertPlainText(typed); // as a paste does
        inject(fault, u"data"_s);

        QTest::keyClick(f.window->cMemo, Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.window->cMemo->hasFocus()); // back in the pane to save again
        QCOMPARE(f.errors, QStringList{cannotCreate(kMonthFile)});
        QCOMPARE(f.window->cMemo->toPlainText(), typed);
        QVERIFY(f.window->cMemo->Modified());
        QCOMPARE(f.cell(3), std::string("old\r\n")); // the grid holds what the file holds
        if (fault == Fault::FolderMissing)
            QVERIFY(!QFileInfo::exists(kMonthFile));
        else
            QCOMPARE(readBytes(kMonthFile), kMonthBytes);
        QCOMPARE(temporaryFiles("data"), 0);

        // Once the fault is gone the same text, still in the pane, is saved.
        lift(fault, u"data"_s);
        QTest::keyClick(f.window->cMemo, Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        QCOMPARE(f.errors.size(), 1);
        const QByteArray expected =
            "#<@cal>03\r\n" + cp932(typed.trimmed()) + "\r\n#<@cal>05\r\nfive\r\n#<@cal>99\r\n";
        QCOMPARE(readBytes(kMonthFile), expected);
    }

    // The Todo note and the settings file, written at close.
    void closeFails_data() { addFaults(); }
    void closeFails() {
        QFETCH(Fault, fault);
        const QString work = QDir::currentPath();
        if (!prepareDisk(fault, work))
            QSKIP("no mount namespace of our own here (not root?): no small disk");
        QVERIFY(QDir::setCurrent(work)); // into the small disk where one is mounted
        QVERIFY(QDir().mkdir(u"data"_s));
        const QByteArray oldIni = "[Nimu]\r\nLeft=10\r\nTop=20\r\nWidth=470\r\nHeight=469\r\n";
        const QByteArray oldTodo = sjisBytes("古いメモ");
        QVERIFY(writeBytes(u"nimu.ini"_s, oldIni));
        QVERIFY(writeBytes(u"data/todo.txt"_s, oldTodo));
        f.open();
        const QString typed = typedText(fault);
        f.window->memoTodo->setFocus();
        f.window->memoTodo->selectAll();
        f.window->memoTodo->insertPlainText(typed);
        inject(fault, fault == Fault::FolderMissing ? u"data"_s : work);

        QVERIFY(!f.close());
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.questions.size(), 1);
        QVERIFY(!f.errors.isEmpty());
        // The settings file fails first where both fail; the Todo note alone where only
        // its folder or the room for its text is gone.
        const bool iniFails = fault != Fault::FolderMissing && fault != Fault::DiskFull;
        QCOMPARE(f.errors.first(),
                 iniFails ? cannotCreate(u"nimu.ini"_s) : cannotCreate(u"data/todo.txt"_s));
        for (const QString& error : f.errors) {
            QVERIFY2(error == cannotCreate(u"nimu.ini"_s) ||
                         error == cannotCreate(u"data/todo.txt"_s),
                     qPrintable(error));
        }
        QCOMPARE(f.window->memoTodo->toPlainText(), typed);
        if (iniFails)
            QCOMPARE(readBytes(u"nimu.ini"_s), oldIni);
        if (fault == Fault::FolderMissing)
            QVERIFY(!QFileInfo::exists(u"data/todo.txt"_s));
        else
            QCOMPARE(readBytes(u"data/todo.txt"_s), oldTodo);
        QCOMPARE(temporaryFiles("."), 0);
        QCOMPARE(temporaryFiles("data"), 0);

        lift(fault, fault == Fault::FolderMissing ? u"data"_s : work);
        QVERIFY(f.close());
        QCOMPARE(readBytes(u"data/todo.txt"_s), cp932(typed));
        QVERIFY(readBytes(u"nimu.ini"_s).startsWith("[Nimu]\r\nLeft="));
        QVERIFY(readBytes(u"nimu.ini"_s) != oldIni);
    }

    // Numbers a settings file may hold that no window can take: the window opens,
    // shows the month and closes, writing numbers it can read again.
    void extremeSettings_data() {
        QTest::addColumn<QByteArray>("ini");
        const QByteArray geometry = "Left=0\r\nTop=0\r\nWidth=470\r\nHeight=469\r\n";
        QTest::newRow("huge panes")
            << geometry +
                   "TodoHeight=2147483647\r\nEditWidth=2147483647\r\nEditHeight=2147483647\r\n";
        QTest::newRow("negative panes")
            << geometry + "TodoHeight=-2147483648\r\nEditWidth=-9\r\nEditHeight=-2147483648\r\n";
        QTest::newRow("side by side, huge pane")
            << geometry + "optionViewUpDown=false\r\nEditWidth=2147483647\r\n";
        QTest::newRow("huge fonts")
            << geometry + "fontSizeSchedule=2147483647\r\nfontSizeEdit=2147483647\r\n"
                          "fontSizeSubView=2147483647\r\nfontSizeDate=2147483647\r\n";
        QTest::newRow("zero and negative fonts")
            << geometry + "fontSizeSchedule=0\r\nfontSizeEdit=-1\r\n"
                          "fontSizeSubView=-2147483648\r\nfontSizeDate=0\r\n";
        QTest::newRow("odd colours")
            << geometry + "colorFNormal=-1\r\ncolorBNormal=-2147483648\r\ncolorBDoc=2147483647\r\n";
    }
    void extremeSettings() {
        QFETCH(QByteArray, ini);
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(u"data/200004.cal"_s, kMonthBytes));
        QVERIFY(writeBytes(u"nimu.ini"_s, "[Nimu]\r\n" + ini));
        f.open();
        f.window->SelectDate(2000, 4, 3);
        QCOMPARE(f.cell(5), std::string("five\r\n"));
        f.grid().setFocus();
        QTest::keyClick(&f.grid(), Qt::Key_Down);
        QCOMPARE(f.grid().Row(), 4);
        QVERIFY(f.close());
        QVERIFY(f.errors.isEmpty());
        // What it wrote starts it again.
        f.open();
        QVERIFY(f.errors.isEmpty());
        QVERIFY(f.close());
    }
};

int main(int argc, char** argv) {
    // Mounts of the tests' own (small and read-only disks), before any thread starts.
    const bool ownMounts = unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowFaults test(ownMounts);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_faults.moc"
