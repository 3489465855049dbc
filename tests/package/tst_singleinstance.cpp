// The real program as a process. One per data folder: started twice, in the same folder and
// in another, with the first answering, stopped or killed. Ended from outside by a signal, it
// closes as by the user, saving what a close saves.
#include "gui/singleinstance.h"
#include "platform/localsocket.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

// Every entry under a folder with its bytes and modification time.
QMap<QString, QString> snapshot(const QString& folder) {
    // Builds a map from each path under the folder to its modification time with milliseconds,
    // followed by the hex of its bytes for regular files. Comparing two snapshots therefore
    // catches any entry that was created, removed, rewritten or only touched.
    QMap<QString, QString> entries;
    // Hidden and System entries are listed too, so dot files and special entries such as sockets
    // count. Subdirectories makes the walk reach data/ and everything inside it.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString state = info.lastModified().toString(Qt::ISODateWithMs);
        if (info.isFile()) {
            QFile file(info.filePath());
            // A file that cannot be opened is recorded by its time alone.
            if (file.open(QIODevice::ReadOnly))
                state += QString::fromLatin1(file.readAll().toHex());
        }
        entries.insert(info.filePath(), state);
    }
    return entries;
}

} // namespace

// Starts the real program from NIMU_EXE as child processes, each in its own temporary folder, and
// also drives SingleInstance inside this process. Programs and folders live until cleanup, which
// runs after every test function.
class TestSingleInstance : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_runtime;
    // Folders stay alive until cleanup. m_programs is declared after this field, so on destruction
    // the processes are destroyed before their folders.
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
    std::vector<std::unique_ptr<QProcess>> m_programs;

    // Returns the canonical path, with symlinks resolved, so the folder string matches the working
    // directory the started program obtains from the system. The socket and lock paths and the
    // expected message text are all derived from this string.
    QString newFolder() {
        m_folders.push_back(std::make_unique<QTemporaryDir>());
        return QFileInfo(m_folders.back()->path()).canonicalFilePath();
    }

    // QProcess::start returns at once without waiting. The caller waits with startedIn or
    // waitForFinished. The process object stays owned by m_programs.
    QProcess* start(const QString& folder) {
        m_programs.push_back(std::make_unique<QProcess>());
        QProcess* program = m_programs.back().get();
        program->setWorkingDirectory(folder);
        program->setProgram(QStringLiteral(NIMU_EXE));
        program->start();
        return program;
    }

    // Started means the window is built (it makes data/) and the socket listens.
    static bool startedIn(QProcess* program, const QString& folder) {
        const QString socket = SingleInstance::socketPath(folder);
        // Polls up to 400 times at 50 ms, about 20 seconds in all, and gives up at once if the
        // process has ended. qWait keeps the event loop running between polls.
        for (int i = 0; i < 400 && program->state() != QProcess::NotRunning; ++i) {
            if (QFileInfo(folder + u"/data"_s).isDir() && QFileInfo::exists(socket))
                return true;
            QTest::qWait(50);
        }
        // On failure, prints whatever the program wrote to stderr, to show why it did not come up.
        qWarning("not started in %s: %s", qUtf8Printable(folder),
                 program->readAllStandardError().constData());
        return false;
    }

private Q_SLOTS:
    // Runs once, before any program is started. The started processes inherit this environment, so
    // all of them, and the SingleInstance objects made here, share one private runtime directory.
    // The offscreen platform lets the window be built without a display.
    void initTestCase() {
        // The lock and the socket go into a runtime directory of the test's own.
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        // QFile::encodeName gives the path in the file-system encoding the environment variable
        // needs.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    void cleanup() {
        for (auto& program : m_programs) {
            ::kill(static_cast<pid_t>(program->processId()), SIGCONT);
            // Each program is killed and waited for. The list is then cleared before the folders,
            // so no process is still running in a folder when its QTemporaryDir removes it.
            program->kill();
            program->waitForFinished();
        }
        m_programs.clear();
        m_folders.clear();
        // Removes the hook, so a lambda that captured the locals of a finished test is not called
        // later.
        setSingleInstanceMessageHook({});
    }

    void secondStartInTheSameFolderEndsAndTouchesNothing() {
        const QString folder = newFolder();
        QProcess* first = start(folder);
        QVERIFY(startedIn(first, folder));
        // Taken only after the first program is fully started, so files it writes at start are
        // part of the baseline.
        const auto before = snapshot(folder);

        QProcess* second = start(folder);
        // Allows up to 20 seconds. The second program must end on its own, with a normal exit and
        // code 0, having found the first one.
        QVERIFY2(second->waitForFinished(20000), "the second program did not end");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // Equal snapshots mean the second program created, changed and touched nothing, timestamps
        // included.
        QCOMPARE(snapshot(folder), before);
        QCOMPARE(first->state(), QProcess::Running);
    }

    // Anything else that reaches the socket (another word, a line too long, a caller that
    // says nothing) is let go without an answer and keeps the next start from nothing.
    void strangersOnTheSocketAreLetGo() {
        const QString folder = newFolder();
        QProcess* first = start(folder);
        QVERIFY(startedIn(first, folder));
        const std::string path =
            QFile::encodeName(SingleInstance::socketPath(folder)).toStdString();
        // One deadline of 10 seconds covers every write and read below together.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // This connection is opened and never written to. It stays open through the loop and
        // through the second start, so an idle caller must not stall the program's listener.
        const LocalSocket silent = LocalSocket::connect(path);
        QVERIFY(silent.valid());
        // Two payloads: a full line with an unknown word, and 200 bytes with no line end.
        for (const std::string& said : {"hello\n"s, std::string(200, 'x')}) {
            const LocalSocket stranger = LocalSocket::connect(path);
            QVERIFY(stranger.valid());
            QVERIFY(stranger.writeAll(said, deadline));
            std::string reply;
            // Reads until the program closes the connection or the deadline passes. An empty reply
            // means the program let the caller go without answering.
            while (stranger.waitReadable(deadline) && stranger.readSome(reply, 64)) {
            }
            QCOMPARE(reply, ""s);
        }
        // After the strangers, a normal second start must still get its answer and end with code
        // 0.
        QProcess* second = start(folder);
        QVERIFY2(second->waitForFinished(20000), "the second program did not end");
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
    }

    void aRunningProgramThatDoesNotAnswerGivesTheMessage() {
        const QString folder = newFolder();
        QProcess* first = start(folder);
        QVERIFY(startedIn(first, folder));
        const auto before = snapshot(folder);
        ::kill(static_cast<pid_t>(first->processId()), SIGSTOP);

        QStringList messages;
        setSingleInstanceMessageHook([&](const QString& text) { messages << text; });
        // SingleInstance works on the current directory, so this process moves into the folder
        // before claiming.
        QVERIFY(QDir::setCurrent(folder));
        SingleInstance second;
        // The claim must fail and report exactly one message, which names the folder at its end,
        // without touching the folder.
        QVERIFY(!second.claim(300));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].startsWith(u"このフォルダーでは Nimu がすでに起動しています"_s));
        QVERIFY(messages[0].endsWith(folder));
        QCOMPARE(snapshot(folder), before);
        // Leaves the folder, so it can be removed at cleanup.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }

    void anotherFolderStartsNormally() {
        const QString one = newFolder();
        const QString two = newFolder();
        QProcess* first = start(one);
        QVERIFY(startedIn(first, one));
        QProcess* second = start(two);
        QVERIFY(startedIn(second, two));
        // Gives either program time to end, in case it wrongly took the other as already running.
        QTest::qWait(300);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(second->state(), QProcess::Running);
        // Each folder must have its own lock, so the two instances never meet.
        QVERIFY(SingleInstance::lockPath(one) != SingleInstance::lockPath(two));
    }

    void endedBySignalSavesAsACloseDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM, the session ending") << int(SIGTERM);
        QTest::newRow("SIGHUP, the terminal gone") << int(SIGHUP);
        QTest::newRow("SIGINT, Ctrl+C") << int(SIGINT);
    }
    void endedBySignalSavesAsACloseDoes() {
        QFETCH(int, signal);
        const QString folder = newFolder();
        // The note is written with CRLF before the start. It is checked byte for byte after the
        // signal, so the close must not rewrite it differently.
        QVERIFY(QDir(folder).mkdir(u"data"_s));
        QFile todo(folder + u"/data/todo.txt"_s);
        QVERIFY(todo.open(QIODevice::WriteOnly) && todo.write("note\r\n") == 6);
        todo.close();
        QProcess* program = start(folder);
        QVERIFY(startedIn(program, folder));
        // nimu.ini must not exist yet. Its presence after the signal then proves the close wrote
        // it.
        QVERIFY(!QFileInfo::exists(folder + u"/nimu.ini"_s));

        ::kill(static_cast<pid_t>(program->processId()), signal);
        QVERIFY2(program->waitForFinished(20000), "the program did not end");
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        // The settings are written at every close, the note as it was.
        QFile ini(folder + u"/nimu.ini"_s);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Only the start of the file is checked: a [Nimu] section with CRLF, then the Left key.
        QVERIFY(ini.readAll().startsWith("[Nimu]\r\nLeft="));
        QVERIFY(todo.open(QIODevice::ReadOnly));
        QCOMPARE(todo.readAll(), QByteArray("note\r\n"));
        // The program removes its socket on a clean end, unlike after a kill.
        QVERIFY(!QFileInfo::exists(SingleInstance::socketPath(folder)));
    }

    // Started ignoring SIGHUP (nohup), it goes on ignoring it: a closed terminal ends nothing.
    void aSignalIgnoredAtStartStaysIgnored() {
        const QString folder = newFolder();
        struct sigaction ignore {};
        struct sigaction before {};
        ignore.sa_handler = SIG_IGN;
        // Dispositions set to SIG_IGN survive fork and exec, so the child starts with SIGHUP
        // ignored. The test's own disposition is restored right after start.
        QCOMPARE(::sigaction(SIGHUP, &ignore, &before), 0);
        QProcess* program = start(folder); // forks here, with SIGHUP ignored
        QCOMPARE(::sigaction(SIGHUP, &before, nullptr), 0);
        QVERIFY(startedIn(program, folder));
        ::kill(static_cast<pid_t>(program->processId()), SIGHUP);
        // The wait must time out after one second; the program keeps running.
        QVERIFY(!program->waitForFinished(1000));
        QCOMPARE(program->state(), QProcess::Running);
    }

    // A crash leaves the lock file and the socket behind; the next start takes both over.
    void aKilledProgramDoesNotBlockTheFolder() {
        const QString folder = newFolder();
        QProcess* first = start(folder);
        QVERIFY(startedIn(first, folder));
        first->kill();
        first->waitForFinished();
        // A killed program leaves its lock file behind.
        QVERIFY(QFileInfo::exists(SingleInstance::lockPath(folder)));

        // Removes the folder together with data/, so startedIn can only succeed once the next
        // program has built a new data/.
        QVERIFY(QDir(folder).removeRecursively() && QDir().mkpath(folder));
        QProcess* next = start(folder);
        QVERIFY(startedIn(next, folder));
        QProcess* third = start(folder);
        // The third program must find the next one through the socket it took over, and end with
        // code 0 while the next one keeps running.
        QVERIFY(third->waitForFinished(20000));
        QCOMPARE(third->exitCode(), 0);
        QCOMPARE(next->state(), QProcess::Running);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
