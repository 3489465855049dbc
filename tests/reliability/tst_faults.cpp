// Injected faults for every writer and reader of the program's files: each
// fails with its clear error, leaves the file on disk as it was and leaves no
// temporary file behind; damaged files are read or refused, never a crash.
#include "bigmonth.h"
#include "faults.h"
#include "syscallshim.h"

#include "core/fileio.h"
#include "core/find.h"
#include "core/hollyday.h"
#include "platform/stringlist.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Each Writer and Reader names one of the program's four files. pathOf and the ternaries in
// readerFaults and damagedFiles turn it into a path.
enum class Writer { Month, Todo, Settings, Holidays };
enum class Reader { Month, Todo, Settings, Holidays };
// The faults writerFaults sets up. ReadOnlyFolder, ReadOnlyFile and DiskFull run the save in a
// child through runInChild; the other four run in this process.
enum class Fault {
    FolderMissing,
    ReadOnlyFolder,
    ReadOnlyFile,
    TargetIsDirectory,
    DiskFull,
    FsyncFails,
    RenameFails
};

// The uid and gid that chownTree gives the target folder or file before the unprivileged child
// runs.
constexpr uid_t kNobody = 65534;

// The month is fixed to March 2024, the same month save writes, so targetState checks the file the
// save replaced. The return after the switch is reached only for a value outside the enum.
std::string pathOf(Writer writer) {
    switch (writer) {
    case Writer::Month:
        return ScheduleFileName(2024, 3);
    case Writer::Todo:
        return kTodoFileName;
    case Writer::Settings:
        return kIniFileName;
    case Writer::Holidays:
        return kHollydayFileName;
    }
    return {};
}

// Gives the folder in which temporary files are counted and modes are changed: "data/202403.cal"
// gives "data", and a name without a slash gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Writes about `size` bytes of new content through the writer's own save.
void save(Writer writer, std::size_t size) {
    // Every writer gets the same filler, so size alone decides whether the content fits, as
    // DiskFull needs.
    const std::string text(size, 'x');
    switch (writer) {
    case Writer::Month: {
        // Rows are indexed by day, so 32 leaves room for days 1 to 31; only row 5 gets text.
        std::vector<std::string> rows(32);
        rows[5] = text;
        SaveSchedule(2024, 3, rows);
        return;
    }
    case Writer::Todo:
        SaveTodo(text);
        return;
    case Writer::Settings: {
        TSettings settings;
        settings.fontNameSchedule = text;
        // Only the font name carries the filler; the geometry is a fixed value that no test reads
        // back.
        SaveIni(settings, WindowGeometry{10, 20, 470, 469, 71});
        return;
    }
    case Writer::Holidays:
        // A single line in the "month day name" form that the damagedFiles holiday rows use.
        WriteFileSafely(kHollydayFileName, "1 1 " + text + "\r\n");
        return;
    }
}

// What the target is now.
std::string targetState(const std::string& path, const std::string& oldBytes) {
    // Checked before FileExists, so a directory left at the path is reported as such rather than
    // read.
    if (DirectoryExists(path))
        return "a directory";
    if (!FileExists(path))
        return "no file";
    return ReadFile(path) == oldBytes ? "the old bytes" : "CHANGED BYTES";
}

// Tries a save of new content and tells what it left.
std::string failedSave(Writer writer, std::size_t size, const std::string& oldBytes) {
    // The result is one line, such as "ﾌｧｲﾙ data/202403.cal を作成できません; the old bytes", that
    // writerFaults compares as a whole.
    const std::string path = pathOf(writer);
    // errorOf yields the error's message, or "done" when nothing is thrown, as the holiday reader
    // case relies on.
    std::string out = errorOf([&] { save(writer, size); });
    out += "; " + targetState(path, oldBytes);
    // The count is appended only when nonzero, so any leftover temporary file makes the comparison
    // fail. With FolderMissing the folder is gone and the count must still be zero.
    if (const int left = temporaryFiles(folderOf(path)))
        out += "; " + std::to_string(left) + " temporary files";
    return out;
}

// Changes owner and group of the one path given, not of its contents. ReadOnlyFile calls it for
// the folder and for the file in turn.
void chownTree(const QString& path, uid_t uid) {
    QVERIFY(::chown(path.toLocal8Bit().constData(), uid, uid) == 0);
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test function gets a fresh temporary directory as its working folder, because the
    // program's paths are relative. The data folder is created so that files inside it can be
    // written.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The unprivileged cases must reach it.
        QVERIFY(::chmod(m_dir->path().toLocal8Bit().constData(), 0755) == 0);
        QVERIFY(QDir::setCurrent(m_dir->path()));
        QVERIFY(CreateDir(kDataDirName));
    }
    // Moves out of the directory before deleting it. Resetting the pointer removes the directory
    // with everything the test left.
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void orphanedTemporariesGoAtTheNextSave() {
        // The two orphans have the form a leftover of the save takes. Each kept name differs in
        // one part (leading dot, suffix length or characters, month, the ".nimu-" marker) or, for
        // Live01, is held by a lock.
        const QStringList orphans{u".202403.cal.nimu-a1B2c3"_s, u".202403.cal.nimu-ZZZZZZ"_s};
        // A live writer's file (locked), names that only look like temporary files, and
        // another program's (rsync's) write in progress.
        const QStringList kept{u".202403.cal.nimu-Live01"_s, u".202403.cal.nimu-abc"_s,
                               u"202403.cal.nimu-a1B2c3"_s,  u".202403.cal.nimu-a1B2c3x"_s,
                               u".202404.cal.nimu-a1B2c3"_s, u".202403.cal.nimu-a-B2c3"_s,
                               u".202403.cal.a1B2c3"_s};
        // Everything is in the folder before the first save looks.
        for (const QString& name : orphans + kept)
            QVERIFY(writeBytes(u"data/"_s + name, "partial"));
        // The exclusive flock stands for a writer that is still running. The save must leave this
        // file alone, and the lock holds until close after the last save.
        const int live = ::open("data/.202403.cal.nimu-Live01", O_RDONLY | O_CLOEXEC);
        QVERIFY(live >= 0 && ::flock(live, LOCK_EX) == 0);

        // This first save removes the two unlocked orphans and writes 202403.cal itself.
        save(Writer::Month, 10);

        // QDir::Hidden is needed because all but one of the names start with a dot. Sorting by
        // name makes the listing independent of directory order.
        QStringList expected = kept;
        expected << u"202403.cal"_s;
        expected.sort();
        QCOMPARE(QDir(u"data"_s).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);

        // A save only looks again where the folder changed since its last one; an orphan
        // left by a save killed in between is such a change.
        save(Writer::Month, 11);
        // Past the file system clock's tick, as a killed save of another run would be: a
        // change within the tick of the save's own leaves the folder's stamp as it was.
        QTest::qSleep(50);
        // A new orphan, written after the sleep, so the folder's time stamp has moved since save
        // 11.
        QVERIFY(writeBytes(u"data/.202403.cal.nimu-q9W8e7"_s, "partial"));
        // Must notice the changed folder and remove the new orphan.
        save(Writer::Month, 12);
        ::close(live);
        // The same list as after the first save: the new orphan is gone and the locked file is
        // still there.
        QCOMPARE(QDir(u"data"_s).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    // Copies that synchronisation tools leave beside a month are never read as the month.
    void conflictCopiesAreNotMonths() {
        // The real month holds day 1 "real" and every copy holds day 1 "copy", so a copy read in
        // its place would change the result.
        QVERIFY(writeBytes(u"data/202403.cal"_s, "#<@cal>01\r\nreal\r\n#<@cal>99\r\n"));
        // Names that synchronisation tools and editors use for conflict copies, temporaries and
        // backups of 202403.cal.
        for (const QString& copy : {u"data/202403.sync-conflict-20240301-120000-ABCDEFG.cal"_s,
                                    u"data/202403 (conflicted copy).cal"_s,
                                    u"data/.syncthing.202403.cal.tmp"_s, u"data/202403.cal~"_s})
            QVERIFY(writeBytes(copy, "#<@cal>01\r\ncopy\r\n#<@cal>99\r\n"));
        // Only the real file's text comes back, with its CRLF kept.
        QCOMPARE(LoadSchedule(2024, 3), (ScheduleTexts{{1, "real\r\n"}}));
        // The folder listing must also find a single month. year * 100 + month packs the pair into
        // one number, 202403, for one comparison.
        const std::vector<MonthFile> months = listMonthFiles(kDataDirName);
        QCOMPARE(months.size(), std::size_t(1));
        QCOMPARE(months[0].year * 100 + months[0].month, 202403);
    }

    // Every writer is crossed with every fault, 4 × 7 = 28 rows, each named like "month file, disk
    // full".
    void writerFaults_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<Fault>("fault");
        const std::pair<Writer, const char*> writers[] = {{Writer::Month, "month file"},
                                                          {Writer::Todo, "Todo note"},
                                                          {Writer::Settings, "settings file"},
                                                          {Writer::Holidays, "holiday file"}};
        const std::pair<Fault, const char*> faults[] = {
            {Fault::FolderMissing, "folder missing"},
            {Fault::ReadOnlyFolder, "read-only folder"},
            {Fault::ReadOnlyFile, "read-only file"},
            {Fault::TargetIsDirectory, "target is a directory"},
            {Fault::DiskFull, "disk full"},
            {Fault::FsyncFails, "fsync fails"},
            {Fault::RenameFails, "rename fails"}};
        for (const auto& [writer, writerName] : writers) {
            for (const auto& [fault, faultName] : faults)
                QTest::addRow("%s, %s", writerName, faultName) << writer << fault;
        }
    }
    // Each row first writes "old text\r\n" at the target. The expected result defaults to the
    // cannot-create message followed by "the old bytes"; the cases that take the target away
    // override it.
    void writerFaults() {
        QFETCH(Writer, writer);
        QFETCH(Fault, fault);
        const std::string path = pathOf(writer);
        const std::string folder = folderOf(path);
        // The message names the path relative to the working folder, the same way pathOf returns
        // it.
        const std::string cannotCreate =
            u"ﾌｧｲﾙ %1 を作成できません"_s.arg(QString::fromStdString(path)).toStdString();
        const std::string oldBytes = "old text\r\n";
        QVERIFY(writeBytes(QString::fromStdString(path), QByteArray::fromStdString(oldBytes)));

        std::string outcome, expected = cannotCreate + "; the old bytes";
        std::string whyNot;
        // Set only by the cases that need another process. When runInChild cannot set one up, it
        // leaves the reason in whyNot instead.
        std::optional<ChildResult> child;
        switch (fault) {
        case Fault::FolderMissing:
            // The data folder, or the working folder itself, removed behind the program's back.
            QVERIFY(QDir(QString::fromStdString(folder)).removeRecursively());
            // No target can remain, so the expected result ends in "no file".
            outcome = failedSave(writer, 10, oldBytes);
            expected = cannotCreate + "; no file";
            break;
        case Fault::ReadOnlyFolder:
            // A new file in a folder the user may not write.
            QVERIFY(DeleteFile(path));
            chownTree(QString::fromStdString(folder), kNobody);
            QVERIFY(::chmod(folder.c_str(), 0555) == 0);
            // The save runs in a child set up with ChildSetup::Unprivileged. Its result text comes
            // back in ChildResult::text.
            child = runInChild(
                ChildSetup::Unprivileged, folder, [&] { return failedSave(writer, 10, oldBytes); },
                &whyNot);
            expected = cannotCreate + "; no file";
            break;
        case Fault::ReadOnlyFile:
            chownTree(QString::fromStdString(folder), kNobody);
            chownTree(QString::fromStdString(path), kNobody);
            QVERIFY(::chmod(path.c_str(), 0444) == 0);
            child = runInChild(
                ChildSetup::Unprivileged, folder, [&] { return failedSave(writer, 10, oldBytes); },
                &whyNot);
            // The file must keep its old bytes, so the default expectation stands.
            break;
        case Fault::TargetIsDirectory:
            // A directory in the file's place: the save must fail, and the directory must still be
            // there afterwards.
            QVERIFY(DeleteFile(path));
            QVERIFY(CreateDir(path));
            outcome = failedSave(writer, 10, oldBytes);
            expected = cannotCreate + "; a directory";
            break;
        case Fault::DiskFull:
            // The new text is larger than the whole file system; the old one fits.
            QVERIFY(CreateDir("disk"));
            child = runInChild(
                ChildSetup::SmallDisk, "disk",
                [&] {
                    // Inside the child the working folder moves onto the small file system, and
                    // the data folder is created again when the target lives in one.
                    if (chdir("disk") != 0 || (folder != "." && !CreateDir(kDataDirName)))
                        return std::string("cannot use the small disk");
                    // The old bytes are written on the small disk first, where they fit, so that
                    // targetState has them to compare against.
                    WriteFileSafely(path, oldBytes);
                    // 100 KiB of filler is larger than the file system, so this save must fail.
                    return failedSave(writer, 100 * 1024, oldBytes);
                },
                &whyNot);
            break;
        case Fault::FsyncFails: {
            // EIO is set only while the guard lives; its destructor resets it to 0 at the end of
            // this block, before the comparison.
            const InjectedFailure failure(g_failFsync, EIO);
            outcome = failedSave(writer, 10, oldBytes);
            break;
        }
        case Fault::RenameFails: {
            // EXDEV is the error rename gives across file systems. The guard ends at the closing
            // brace.
            const InjectedFailure failure(g_failRename, EXDEV);
            outcome = failedSave(writer, 10, oldBytes);
            break;
        }
        }
        // A child's note goes to the log and its text becomes the outcome. With no child but a
        // reason, the fault could not be set up, and the row is skipped instead of failed.
        if (child) {
            qInfo("%s", child->note.c_str());
            outcome = child->text;
        } else if (!whyNot.empty()) {
            QSKIP(qPrintable(u"cannot set up the fault here: "_s + QString::fromStdString(whyNot)));
        }
        QCOMPARE(QString::fromStdString(outcome), QString::fromStdString(expected));
    }

    // Two rows per reader: a file that cannot be read, and a directory in the file's place.
    void readerFaults_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<bool>("directory");
        const std::pair<Reader, const char*> readers[] = {{Reader::Month, "month file"},
                                                          {Reader::Todo, "Todo note"},
                                                          {Reader::Settings, "settings file"},
                                                          {Reader::Holidays, "holiday files"}};
        for (const auto& [reader, name] : readers) {
            QTest::addRow("%s unreadable", name) << reader << false;
            QTest::addRow("%s is a directory", name) << reader << true;
        }
    }
    void readerFaults() {
        QFETCH(Reader, reader);
        QFETCH(bool, directory);
        const std::string path = reader == Reader::Month      ? ScheduleFileName(2024, 3)
                                 : reader == Reader::Todo     ? kTodoFileName
                                 : reader == Reader::Settings ? kIniFileName
                                                              : kHollydayFileName;
        // The locals live inside the lambda, so the same callable can run here or in the child.
        // Each branch reduces the read to errorOf's text.
        const auto read = [reader]() -> std::string {
            TSettings settings;
            WindowGeometry geometry;
            THollyday table;
            switch (reader) {
            case Reader::Month:
                return errorOf([] { LoadSchedule(2024, 3); });
            case Reader::Todo:
                return errorOf([] { LoadTodo(); });
            case Reader::Settings:
                return errorOf([&] { LoadIni(settings, geometry); });
            case Reader::Holidays:
                // Like a missing file: an empty table and no message.
                return errorOf([&] { table.Load(); }) +
                       (table.GetName(1, 1).empty() ? "" : "; read");
            }
            return {};
        };
        // Holidays expect "done"; the other readers expect the cannot-open message with the path.
        const std::string expected =
            reader == Reader::Holidays
                ? "done"
                : u"ﾌｧｲﾙ %1 は開けません"_s.arg(QString::fromStdString(path)).toStdString();

        std::string outcome;
        // A directory stays unreadable even for this process, so this case needs no child. The
        // directory must survive the read.
        if (directory) {
            QVERIFY(CreateDir(path));
            outcome = read();
            QVERIFY(DirectoryExists(path));
        } else {
            // Content that every reader would accept: window keys for the settings reader and "1 1
            // x" for the holiday reader. A read that got through would therefore show.
            const QByteArray valid = "Left=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n1 1 x\r\n";
            QVERIFY(writeBytes(QString::fromStdString(path), valid));
            // Mode 0 denies reading, hence the unprivileged child. Afterwards the mode is restored
            // and the bytes must be unchanged.
            QVERIFY(::chmod(path.c_str(), 0) == 0);
            std::string whyNot;
            const auto child = runInChild(ChildSetup::Unprivileged, ".", read, &whyNot);
            if (!child)
                QSKIP(qPrintable(u"cannot set up the fault here: "_s +
                                 QString::fromStdString(whyNot)));
            outcome = child->text;
            QVERIFY(::chmod(path.c_str(), 0644) == 0);
            QCOMPARE(QByteArray::fromStdString(ReadFile(path)), valid);
        }
        QCOMPARE(QString::fromStdString(outcome), QString::fromStdString(expected));
    }

    // Damaged files through the real readers: each is read or refused with the
    // conversion error, never a crash, and reading never changes a byte.
    void damagedFiles_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // what was read, or the error

        // A fixed seed, so the noise, and with it any failure, is the same on every run.
        std::mt19937 random(20240301);
        // Uninitialized skips the fill, because the loop sets every byte.
        QByteArray noise(256 * 1024, Qt::Uninitialized);
        for (char& c : noise)
            c = static_cast<char>(random());
        // 4 × 1024 × 1024 = 4194304 bytes.
        const QByteArray hugeLine(4 * 1024 * 1024, 'y');
        const QByteArray badCp932 = "\x81\xFF\xA0\xFD\x82"; // invalid, and cut off at the end

        // "any" skips the comparison of the result; the row still requires no crash and unchanged
        // bytes.
        QTest::newRow("month: random bytes") << Reader::Month << noise << u"any"_s;
        // Text before any marker belongs to no day and yields nothing.
        QTest::newRow("month: a 4 MiB line, no marker") << Reader::Month << hugeLine << u""_s;
        // Day 4 holds the line plus its CRLF: 4194304 + 2 = 4194306.
        QTest::newRow("month: a 4 MiB text")
            << Reader::Month << "#<@cal>04\r\n" + hugeLine + "\r\n#<@cal>99\r\n"
            << u"4:4194306"_s;
        // The length of 26 is given explicitly because the literal holds a NUL. The empty result
        // means no day is returned.
        QTest::newRow("month: NUL bytes")
            << Reader::Month << QByteArray("#<@cal>01\r\na\0b\r\n#<@cal>99\r\n", 26) << u""_s;
        // Day 2 keeps the five bytes plus CRLF, 7 in all.
        QTest::newRow("month: invalid CP932")
            << Reader::Month << "#<@cal>02\r\n" + badCp932 + "\r\n#<@cal>99\r\n"
            << u"2:7"_s;
        // The text under the negative marker is dropped; day 3's "z\r\n" is 3 bytes.
        QTest::newRow("month: negative marker")
            << Reader::Month << QByteArray("#<@cal>-1\r\nx\r\n#<@cal>03\r\nz\r\n#<@cal>99\r\n")
            << u"3:3"_s;
        // A marker too large for an int yields no day and no error.
        QTest::newRow("month: huge marker")
            << Reader::Month << QByteArray("#<@cal>99999999999\r\nx\r\n#<@cal>99\r\n") << u""_s;
        // A marker with no number raises EConvertError, and its message becomes the outcome.
        QTest::newRow("month: marker without a number")
            << Reader::Month << QByteArray("#<@cal>01\r\nx\r\n#<@cal>-\r\n")
            << u"'-' は数値ではありません"_s;

        // mid(8) drops "Left=1\r\n" (8 bytes), so a row can put its own Left line first.
        const QByteArray window = "Left=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n";
        // Noise gives no number where one is needed, and the error quotes an empty value.
        QTest::newRow("settings: random bytes")
            << Reader::Settings << noise << u"'' は数値ではありません"_s;
        QTest::newRow("settings: huge number")
            << Reader::Settings << "Left=99999999999\r\n" + window.mid(8)
            << u"'99999999999' は数値ではありません"_s;
        // The int limits come back as written. With no fontNameEdit line, the name keeps its
        // default, which is 13 bytes long.
        QTest::newRow("settings: extreme numbers")
            << Reader::Settings
            << QByteArray("Left=-2147483648\r\nTop=2147483647\r\nWidth=-1\r\nHeight=0\r\n"
                          "fontSizeEdit=-2147483648\r\n")
            << u"-2147483648,2147483647,-1,0,-2147483648,13"_s;
        // The name's length is the whole 4 MiB line, and the font size keeps its default of 9.
        QTest::newRow("settings: a 4 MiB font name")
            << Reader::Settings << window + "fontNameEdit=" + hugeLine << u"1,2,3,4,9,4194304"_s;
        // 17 bytes: the NUL ends the read, so fontSizeEdit keeps 9 instead of the 12 after it.
        QTest::newRow("settings: NUL ends the file") << Reader::Settings
                                                     << window + QByteArray("fontSizeEdit=\0"
                                                                            "12\r\n",
                                                                            17)
                                                     << u"1,2,3,4,9,13"_s;
        // Each of the five undecodable bytes appears as one U+FFFD in the message.
        QTest::newRow("settings: invalid CP932 number")
            << Reader::Settings << "Left=" + badCp932 + "\r\n" + window.mid(8)
            << u"'\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD' は数値ではありません"_s;

        QTest::newRow("holidays: random bytes") << Reader::Holidays << noise << u"any"_s;
        // Lines whose numbers are out of range or too big for an int are dropped without an error.
        QTest::newRow("holidays: huge and negative numbers")
            << Reader::Holidays << QByteArray("99999999999 1 a\r\n-1 -1 b\r\n1 -2147483649 c\r\n")
            << u""_s;
        // Month 1, day 2, with a name of 4194304 bytes.
        QTest::newRow("holidays: a 4 MiB name")
            << Reader::Holidays << "1 2 " + hugeLine << u"1/2:4194304"_s;
        // The name's size is 5, the byte count of the damaged text.
        QTest::newRow("holidays: invalid CP932 name")
            << Reader::Holidays << "3 4 " + badCp932 << u"3/4:5"_s;
    }
    // Each branch reduces what was read to a short text. An EConvertError from any reader replaces
    // that text with its message, and in every row the file's bytes are checked afterwards.
    void damagedFiles() {
        QFETCH(Reader, reader);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const char* path = reader == Reader::Month      ? "data/202403.cal"
                           : reader == Reader::Settings ? kIniFileName
                                                        : kHollydayFileName;
        QVERIFY(writeBytes(QString::fromUtf8(path), content));

        QString outcome;
        try {
            if (reader == Reader::Month) {
                // row:length of every text read
                for (const auto& [row, text] : LoadSchedule(2024, 3))
                    outcome += u"%1:%2 "_s.arg(row).arg(text.size());
            } else if (reader == Reader::Settings) {
                TSettings settings;
                WindowGeometry g;
                LoadIni(settings, g);
                outcome = u"%1,%2,%3,%4,%5,%6"_s.arg(g.Left)
                              .arg(g.Top)
                              .arg(g.Width)
                              .arg(g.Height)
                              .arg(settings.fontSizeEdit)
                              .arg(settings.fontNameEdit.size());
            } else {
                THollyday table;
                // Probes every month and day up to 12/31 and lists each nonempty name as
                // month/day:length.
                for (int m = 1; m <= 12; ++m) {
                    for (int d = 1; d <= 31; ++d) {
                        if (!table.GetName(m, d).empty())
                            outcome += u"%1/%2:%3 "_s.arg(m).arg(d).arg(table.GetName(m, d).size());
                    }
                }
            }
        } catch (const EConvertError& e) {
            outcome = e.message();
        }
        if (expected != u"any"_s)
            QCOMPARE(outcome.trimmed(), expected);
        // Reading must leave the file byte for byte as it was, whatever the outcome.
        QCOMPARE(QByteArray::fromStdString(ReadFile(path)), content);
    }

private:
    // Plain QFile write used to set up fixtures; it returns true only when every byte was written.
    static bool writeBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Created again by init for each test function; cleanup resets it after leaving the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// No GUI is needed: the readers and writers run with a core application only.
QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
