/*
 * Tests the platform layer: CP932 decoding and encoding against fixed rows and against glibc's
 * iconv, integer parsing, trimming, line splitting, key lookup, file reading, writing and
 * deletion, and dates. init gives each test function a fresh WorkDir and cleanup drops it, so the
 * relative paths used throughout land in a new empty temporary folder. Error cases compare the
 * exact message of the exception thrown. The permission tests run the operation in a forked child
 * as user 65534 and read its result from the exit code.
 */
#include "helpers.h"

#include "platform/codec.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/sysutils.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <grp.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

// Runs f in a child process as an unprivileged user (nobody, 65534), where file
// permissions apply as they do for a user; the child's exit code comes back. 77: the
// child could not drop its privileges. Also used when not root: then the child runs as
// the caller.
int runUnprivileged(const std::function<int()>& f) {
    // A fork failure also returns 77, so the caller skips instead of failing.
    const pid_t pid = fork();
    if (pid < 0)
        return 77;
    if (pid == 0) {
        // Privileges are dropped in this order: supplementary groups, then group, then user. Once
        // the user is nobody, the group can no longer be changed.
        if (geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0)
                _exit(77);
        }
        // _exit ends the child without running the exit handlers or stream flushes it shares with
        // the test process.
        _exit(f());
    }
    int status = 0;
    // A child that was killed by a signal, such as SIGXFSZ, returns -1, which matches no expected
    // result.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// 0 when the write succeeded, 1 when it threw the "cannot create" error, 2 otherwise.
int writeAndTell(const char* path, const std::string& bytes) {
    // Turns the outcome into a small number, because an exception cannot cross from the forked
    // child to the parent; only the exit code can.
    try {
        WriteFileSafely(path, bytes);
        return 0;
    } catch (const EFCreateError&) {
        return 1;
    } catch (...) {
        return 2;
    }
}

// The same for a removal.
int deleteAndTell(const char* path) {
    try {
        DeleteFileSafely(path);
        return 0;
    } catch (const EFCreateError&) {
        return 1;
    } catch (...) {
        return 2;
    }
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test function runs in a new empty working directory. Resetting the pointer in cleanup
    // returns to the previous directory and removes the temporary one.
    void init() { m_dir = std::make_unique<WorkDir>(); }
    void cleanup() { m_dir.reset(); }

    void decode_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << QByteArray("abc 123") << u"abc 123"_s;
        // 0x5C as the second byte of a double-byte character is no backslash.
        QTest::newRow("so-hyou") << QByteArray("\x83\x5C\x95\x5C\\") << u"ソ表\\"_s;
        QTest::newRow("half-width kana") << QByteArray("\xCC\xA7\xB2\xD9") << u"ﾌｧｲﾙ"_s;
        QTest::newRow("wave dash byte") << QByteArray("\x81\x60") << u"～"_s;
        // Each bad byte becomes one U+FFFD and decoding goes on.
        QTest::newRow("invalid lead byte") << QByteArray("a\xA0z") << u"a\uFFFDz"_s;
        QTest::newRow("cut-off pair") << QByteArray("a\x83") << u"a\uFFFD"_s;
        // A lead byte followed by a byte that cannot be a trail is replaced alone; the following
        // byte 0x20 still decodes as a space.
        QTest::newRow("bad trail") << QByteArray("\x83\x20x") << u"\uFFFD x"_s;
        // A month of megabytes is decoded in one piece: bad bytes deep inside and a pair cut
        // off at the very end still come out one replacement each, nothing else lost.
        const QByteArray chunk("\x93\xfa\x96\x7b\xcc\xa7"
                               "a\r\n"); // 日本ﾌｧa CR LF
        const QString decoded = u"日本ﾌｧa\r\n"_s;
        // Each chunk is 9 bytes, so each half is 150000 × 9 = 1,350,000 bytes. The whole input is
        // 2,700,002 bytes.
        QTest::newRow("megabytes")
            << chunk.repeated(150000) + "\xA0" + chunk.repeated(150000) + "\x83"
            << decoded.repeated(150000) + u"\uFFFD"_s + decoded.repeated(150000) + u"\uFFFD"_s;
    }
    void decode() {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(decodeCp932(sbytes(input)), expected);
    }

    void encode_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii and crlf") << u"a\r\nb"_s << QByteArray("a\r\nb");
        QTest::newRow("0x5C trail") << u"ソ表"_s << QByteArray("\x83\x5C\x95\x5C");
        // Look-alike characters share one byte pair: U+301C and U+FF5E both encode as 0x81 0x60.
        // Decoding gives U+FF5E, as the decode row shows.
        QTest::newRow("wave dash") << u"\u301C"_s << QByteArray("\x81\x60");
        QTest::newRow("fullwidth tilde") << u"\uFF5E"_s << QByteArray("\x81\x60");
        QTest::newRow("minus sign") << u"\u2212"_s << QByteArray("\x81\x7C");
        QTest::newRow("double vertical line") << u"\u2016"_s << QByteArray("\x81\x61");
        QTest::newRow("cent") << u"\u00A2"_s << QByteArray("\x81\x91");
        QTest::newRow("pound") << u"\u00A3"_s << QByteArray("\x81\x92");
        QTest::newRow("not") << u"\u00AC"_s << QByteArray("\x81\xCA");
        QTest::newRow("em dash") << u"\u2014"_s << QByteArray("\x81\x5C");
        QTest::newRow("ideographic space") << u"\u3000"_s << QByteArray("\x81\x40");
        // Runs of characters are encoded in one piece; look-alikes inside a run still map.
        QTest::newRow("megabytes") << u"日本ﾌｧa\r\n\u301C表ソ"_s.repeated(100000)
                                   << QByteArray("\x93\xfa\x96\x7b\xcc\xa7"
                                                 "a\r\n\x81\x60\x95\x5C\x83\x5C")
                                          .repeated(100000);
    }
    void encode() {
        QFETCH(QString, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(qbytes(encodeCp932(input)), expected);
    }

    // Every character of the BMP against glibc's CP932 converting the whole text in one run:
    // the same bytes, the same refusals, and decodesBack true exactly where the bytes decode
    // to the character again (not for the one-way mappings).
    void encodeEveryCharacterAsIconvDoes() {
        // These seven look-alikes are left out of the iconv comparison; their mapping is fixed by
        // the encode rows.
        const QString lookAlikes = u"\u301C\u2212\u2016\u00A2\u00A3\u00AC\u2014"_s;
        iconv_t cd = iconv_open("CP932", "UTF-16LE");
        QVERIFY(cd != reinterpret_cast<iconv_t>(-1));
        QString mappable;
        QString unmappable;
        // Converts each BMP character from U+0080 on by itself, skipping surrogates, and sorts it
        // by whether iconv accepts it.
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            const char16_t u = static_cast<char16_t>(c);
            if (QChar::isSurrogate(u) || lookAlikes.contains(QChar(u)))
                continue;
            char out[8];
            char* in = reinterpret_cast<char*>(const_cast<char16_t*>(&u));
            size_t inLeft = 2;
            char* outPtr = out;
            size_t outLeft = sizeof out;
            // Resets the conversion state, so no character's conversion depends on the one before.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
            (ok ? mappable : unmappable).append(QChar(u));
        }
        const QString text = (mappable + u"a\r\n"_s).repeated(2);
        // Two bytes per UTF-16 unit are enough, because every character here encodes to at most
        // two CP932 bytes. outLeft afterwards tells how much of the buffer was unused.
        QByteArray expected(text.size() * 2, '\0');
        char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
        size_t inLeft = static_cast<size_t>(text.size()) * 2;
        char* outPtr = expected.data();
        size_t outLeft = static_cast<size_t>(expected.size());
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        QVERIFY(iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1));
        expected.truncate(expected.size() - static_cast<qsizetype>(outLeft));
        iconv_close(cd);
        // More than 7000 mappable characters shows that iconv really had CP932 and did not refuse
        // nearly everything.
        QVERIFY(mappable.size() > 7000);

        bool decodesBack = true;
        QCOMPARE(qbytes(encodeCp932(text, &decodesBack)), expected);
        // For the whole text, decodesBack must be true exactly when decoding the expected bytes
        // gives the text again.
        QCOMPARE(decodesBack, decodeCp932(sbytes(expected)) == text);
        int oneWay = 0;
        for (QChar c : mappable) {
            const QString one(c);
            const std::string bytes = encodeCp932(one, &decodesBack);
            QCOMPARE(decodesBack, decodeCp932(bytes) == one);
            // Counts the characters whose bytes decode to some other character.
            oneWay += !decodesBack;
        }
        QVERIFY(oneWay > 0); // glibc maps a few characters one way, such as U+00A5 to 0x5C
        // Each refused character comes back, in the order given.
        QCOMPARE(unencodableCp932(unmappable), unmappable);
        // A single unmappable character at the end of otherwise valid text makes the whole
        // encoding throw.
        QVERIFY_THROWS_EXCEPTION(EEncodeError, encodeCp932(u"予定"_s + unmappable.back()));
    }

    void encodeRefusesWhatCp932CannotHold() {
        // U+FEFF (a zero-width space pasted from elsewhere) is named too, not taken for a BOM.
        const QString text = u"予定😀と\u00E9と😀\uFEFF"_s;
        // 😀 occurs twice in the text but is listed once, in the order of first appearance.
        QCOMPARE(unencodableCp932(text), u"😀\u00E9\uFEFF"_s);
        QCOMPARE(unencodableCp932(u"\uFEFF予定 😀"_s), u"\uFEFF😀"_s);
        try {
            encodeCp932(text);
            QFAIL("no error");
        } catch (const EEncodeError& e) {
            // The message names each refused character in 「」 with its code point. é is checked
            // only by its code point.
            QVERIFY2(e.message().contains(u"「😀」(U+1F600)"_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"(U+00E9)"_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"「\uFEFF」(U+FEFF)"_s), qPrintable(e.message()));
        }
    }

    void strToInt_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << QByteArray("100") << true << 100;
        QTest::newRow("leading blanks") << QByteArray("  100") << true << 100;
        QTest::newRow("plus") << QByteArray("+7") << true << 7;
        // Accepted: leading spaces, a sign, leading zeros, and the full int range. Hex is written
        // with $, x or 0x, in either case, and its 32 bits are taken as they are, so $FFFFFFFF
        // gives -1.
        QTest::newRow("minus") << QByteArray("-2147483633") << true << -2147483633;
        QTest::newRow("min") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
        QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
        QTest::newRow("dollar hex") << QByteArray("$FF") << true << 255;
        QTest::newRow("x hex") << QByteArray("xff") << true << 255;
        QTest::newRow("0x hex") << QByteArray("0X1f") << true << 31;
        QTest::newRow("hex all bits") << QByteArray("$FFFFFFFF") << true << -1;
        QTest::newRow("leading zeros") << QByteArray("007") << true << 7;
        QTest::newRow("empty") << QByteArray("") << false << 0;
        QTest::newRow("blanks only") << QByteArray("   ") << false << 0;
        // Refused: trailing or inner blanks, a tab, a lone sign or $, values outside the int
        // range, more than eight hex digits, a sign before hex, and full-width digits.
        QTest::newRow("trailing blank") << QByteArray("100 ") << false << 0;
        QTest::newRow("sign only") << QByteArray("-") << false << 0;
        QTest::newRow("over max") << QByteArray("2147483648") << false << 0;
        QTest::newRow("under min") << QByteArray("-2147483649") << false << 0;
        QTest::newRow("hex too long") << QByteArray("$100000000") << false << 0;
        QTest::newRow("dollar alone") << QByteArray("$") << false << 0;
        QTest::newRow("signed hex") << QByteArray("-$F") << false << 0;
        QTest::newRow("tab is no blank") << QByteArray("\t5") << false << 0;
        QTest::newRow("gap") << QByteArray("20 30") << false << 0;
        QTest::newRow("letters") << QByteArray("ab") << false << 0;
        QTest::newRow("fullwidth digits") << QByteArray("\x82\x50") << false << 0;
    }
    void strToInt() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        if (ok) {
            QCOMPARE(StrToInt(sbytes(text)), value);
            return;
        }
        try {
            StrToInt(sbytes(text));
            QFAIL("no error");
        } catch (const EConvertError& e) {
            // The message quotes the rejected text decoded from CP932, so a refused full-width
            // digit appears as itself.
            QCOMPARE(e.message(), u"'%1' は数値ではありません"_s.arg(decodeCp932(sbytes(text))));
        }
    }

    void trimAndIntToStr() {
        // Every byte up to 0x20 is stripped from both ends, control bytes and the embedded NUL
        // included, while the inner space stays.
        QCOMPARE(Trim(" \t\r\n\x01x y\x20\x00"s), "x y"s);
        // The full-width blank is a two-byte CP932 character above 0x20, so Trim leaves it in
        // place.
        QCOMPARE(Trim("\x81\x40x\x81\x40"), "\x81\x40x\x81\x40"s); // full-width blank stays
        QCOMPARE(Trim("  "), ""s);
        QCOMPARE(IntToStr(-2147483643), "-2147483643"s);
    }

    void splitLines_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray("") << QStringList{};
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("no last end") << QByteArray("a\r\nb") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("lone cr and lf")
            << QByteArray("a\rb\nc") << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // CR, LF and CRLF each end a line; LF followed by CR counts as two ends. A final line
        // without an end still counts, and a final end adds no empty line.
        QTest::newRow("lf cr is two") << QByteArray("a\n\rb") << QStringList{u"a"_s, u""_s, u"b"_s};
        QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << QStringList{u""_s, u""_s};
        // NUL ends the whole text: of "a\r\nb\0c\r\nd", 10 bytes, only a and b remain.
        QTest::newRow("nul ends") << QByteArray("a\r\nb\0c\r\nd", 10)
                                  << QStringList{u"a"_s, u"b"_s};
    }
    void splitLines() {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, lines);
        QStringList got;
        for (const auto& l : ::splitLines(sbytes(input)))
            got << QString::fromLatin1(l.data(), qsizetype(l.size()));
        QCOMPARE(got, lines);
    }

    void values_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("plain") << QByteArray("Top") << QByteArray("20");
        QTest::newRow("case ignored") << QByteArray("LEFT") << QByteArray(" 100");
        QTest::newRow("first wins") << QByteArray("Width") << QByteArray("1");
        QTest::newRow("rest after first =") << QByteArray("font") << QByteArray("a=b ");
        QTest::newRow("blank before = never matches") << QByteArray("Height") << QByteArray("");
        QTest::newRow("section never matches") << QByteArray("[Nimu]") << QByteArray("");
        QTest::newRow("missing") << QByteArray("none") << QByteArray("");
    }
    void values() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        TStringList list;
        // Width appears twice. Height has a blank before its =. The font value holds a second =
        // and a trailing blank.
        list.SetText("[Nimu]\r\nleft= 100\r\nTop=20\r\nWidth=1\r\nwidth=2\r\nfont=a=b \r\n"
                     "Height =5\r\n");
        // A key matches case-insensitively, the first match wins, and the value is everything
        // after the first =, blanks kept. A missing key gives an empty value.
        QCOMPARE(qbytes(list.Values(sbytes(key))), value);
    }

    void stringListFileRoundTrip() {
        QVERIFY(writeBytes(u"in.txt"_s, "x\ry\nz"));
        TStringList list;
        list.LoadFromFile("in.txt");
        QCOMPARE(list.Count(), 3);
        list.SaveToFile("out.txt");
        // The lone CR and lone LF are read as line ends, and saving ends every line, the last one
        // included, with CRLF.
        QCOMPARE(readBytes(u"out.txt"_s), QByteArray("x\r\ny\r\nz\r\n"));
    }

    void safeWriteReplacesWholeFile() {
        QVERIFY(writeBytes(u"f.txt"_s, "old old old"));
        ::chmod("f.txt", 0640);
        WriteFileSafely("f.txt", "new");
        QCOMPARE(readBytes(u"f.txt"_s), QByteArray("new"));
        struct stat st {};
        QCOMPARE(::stat("f.txt", &st), 0);
        // The replaced file keeps its 0640 mode.
        QCOMPARE(int(st.st_mode & 0777), 0640);
        // Listing hidden files too shows that no temporary file is left beside the target.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{u"f.txt"_s});
    }

    void safeWriteKeepsSymlink() {
        QVERIFY(QDir().mkdir(u"real"_s));
        QVERIFY(writeBytes(u"real/target.txt"_s, "old"));
        QVERIFY(QFile::link(u"real/target.txt"_s, u"link.txt"_s));
        WriteFileSafely("link.txt", "through the link");
        // The name is still a link after the write, and the new bytes went into the target.
        QVERIFY(QFileInfo(u"link.txt"_s).isSymLink());
        QCOMPARE(readBytes(u"real/target.txt"_s), QByteArray("through the link"));
    }

    // The version a write reports is the one a read of the file finds, also for a file large
    // enough to be hashed on a thread beside the write.
    void safeWriteReportsTheVersionWritten_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << 10;
        QTest::newRow("megabyte") << (1 << 20);
    }
    void safeWriteReportsTheVersionWritten() {
        QFETCH(int, size);
        std::string bytes(static_cast<std::size_t>(size), 'a');
        // The last byte differs, so a hash over content cut short would not match.
        bytes.back() = 'z';
        FileVersion written;
        WriteFileSafely("f.txt", bytes, &written);
        FileVersion read;
        QCOMPARE(ReadFile("f.txt", &read), bytes);
        QCOMPARE(written.hash, read.hash);
        // Both the reported hash and the hash after reading equal ContentHash of the bytes
        // written.
        QCOMPARE(written.hash, ContentHash(bytes));
        QVERIFY(written.stamp == read.stamp);
    }

    void safeWriteFailureLeavesOldFile_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing directory") << u"nodir/x.txt"_s;
        QTest::newRow("target is a directory") << u"adir"_s;
    }
    void safeWriteFailureLeavesOldFile() {
        QFETCH(QString, path);
        // adir is made in both rows. Its check afterwards shows that a failed write did not
        // replace the directory with a file.
        QVERIFY(QDir().mkdir(u"adir"_s));
        try {
            WriteFileSafely(path.toStdString(), "x");
            QFAIL("no error");
        } catch (const EFCreateError& e) {
            QCOMPARE(e.message(), u"ﾌｧｲﾙ %1 を作成できません"_s.arg(path));
        }
        QVERIFY(QFileInfo(u"adir"_s).isDir());
        // A failed write leaves no file behind, temporary or final.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A folder the user may not write to, holding a month file the user may write: the
    // file is saved in place, and a write that fails part-way puts the old bytes back.
    void safeWriteInAReadOnlyFolder_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("limited"); // the new text is over the size limit
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("saved in place") << true << false << 0 << QByteArray("new text, longer");
        QTest::newRow("no file to save into") << false << false << 1 << QByteArray("<missing>");
        QTest::newRow("failure part-way") << true << true << 1 << QByteArray("old text");
    }
    void safeWriteInAReadOnlyFolder() {
        QFETCH(bool, exists);
        QFETCH(bool, limited);
        QFETCH(int, result);
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkdir(u"data"_s));
        if (exists) {
            QVERIFY(writeBytes(u"data/202403.cal"_s, "old text"));
            // 0666 lets user 65534 write the file itself.
            QCOMPARE(::chmod("data/202403.cal", 0666), 0);
        }
        // The work directory is opened to others, so the unprivileged child can reach data/.
        QCOMPARE(::chmod(".", 0755), 0);
        // Without write permission on data/, no new file can be made there; the existing file has
        // to be written in place.
        QCOMPARE(::chmod("data", 0555), 0);
        const int code = runUnprivileged([limited] {
            if (limited) {
                // With SIGXFSZ ignored, going past the 10-byte file-size limit makes the write
                // fail instead of killing the child. The new text is 16 bytes.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{10, 10};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            return writeAndTell("data/202403.cal", "new text, longer");
        });
        // Permissions are restored before any check or skip, so the folder can be cleaned up.
        QCOMPARE(::chmod("data", 0755), 0);
        if (code == 77)
            QSKIP("cannot run as an unprivileged user (uid 65534) here");
        QCOMPARE(code, result);
        QCOMPARE(readBytes(u"data/202403.cal"_s), content);
        QCOMPARE(QDir(u"data"_s).entryList(QDir::Files | QDir::Hidden),
                 exists ? QStringList{u"202403.cal"_s} : QStringList{});
        if (exists) {
            struct stat st {};
            QCOMPARE(::stat("data/202403.cal", &st), 0);
            // Saving in place, or putting the old text back, keeps the file's 0666 mode.
            QCOMPARE(int(st.st_mode & 0777), 0666);
        }
    }

    // A month emptied of text loses its file, or, where that cannot be, says so.
    void safeDelete_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("content"); // of the file the name leads to
        QTest::addColumn<bool>("linkStays");
        QTest::newRow("removed") << u"file"_s << 0 << QByteArray("<missing>") << false;
        QTest::newRow("gone already") << u"none"_s << 0 << QByteArray("<missing>") << false;
        // The file the link points to goes; the link stays for the next save to write through.
        QTest::newRow("through a link") << u"link"_s << 0 << QByteArray("<missing>") << true;
        // A folder that refuses the removal: emptied in place, which reads as no text.
        QTest::newRow("folder refuses") << u"locked folder"_s << 0 << QByteArray("") << false;
        QTest::newRow("nothing allowed")
            << u"locked folder, locked file"_s << 1 << QByteArray("old text") << false;
    }
    void safeDelete() {
        QFETCH(QString, setup);
        QFETCH(int, result);
        QFETCH(QByteArray, content);
        QFETCH(bool, linkStays);
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(QDir().mkdir(u"sync"_s));
        if (setup == u"link"_s) {
            QVERIFY(writeBytes(u"sync/202403.cal"_s, "old text"));
            // The link is relative, so from data/ it leads to sync/202403.cal.
            QCOMPARE(::symlink("../sync/202403.cal", "data/202403.cal"), 0);
        } else if (setup != u"none"_s) {
            QVERIFY(writeBytes(u"data/202403.cal"_s, "old text"));
            // The locked file is read-only (0444), so it cannot be emptied in place either.
            QCOMPARE(::chmod("data/202403.cal", setup.endsWith(u"locked file"_s) ? 0444 : 0666), 0);
        }
        QCOMPARE(::chmod(".", 0755), 0);
        // A 0555 folder refuses removal, so the locked-folder rows test the fallbacks.
        QCOMPARE(::chmod("data", setup.startsWith(u"locked folder"_s) ? 0555 : 0777), 0);
        QCOMPARE(::chmod("sync", 0777), 0);
        const int code = runUnprivileged([] { return deleteAndTell("data/202403.cal"); });
        QCOMPARE(::chmod("data", 0755), 0);
        if (code == 77)
            QSKIP("cannot run as an unprivileged user (uid 65534) here");
        QCOMPARE(code, result);
        // For the link row, readBytes follows the link that was left behind. The target is gone,
        // so the result is <missing>.
        QCOMPARE(readBytes(u"data/202403.cal"_s), content);
        QCOMPARE(QFileInfo(u"data/202403.cal"_s).isSymLink(), linkStays);
        QCOMPARE(
            QDir(u"data"_s)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .size(),
            (content == "<missing>" && !linkStays) ? 0 : 1);
    }

    void readFileErrors() {
        QVERIFY(QDir().mkdir(u"adir"_s));
        // A directory and a missing file both throw EFOpenError, and the message names the path.
        for (const char* path : {"adir", "missing.txt"}) {
            try {
                ReadFile(path);
                QFAIL("no error");
            } catch (const EFOpenError& e) {
                QCOMPARE(e.message(), u"ﾌｧｲﾙ %1 は開けません"_s.arg(QString::fromUtf8(path)));
            }
        }
    }

    void fileServices() {
        QVERIFY(!FileExists("a.txt"));
        // Like FileExists and CreateDir, DeleteFile reports success as a bool.
        QVERIFY(!DeleteFile("a.txt")); // failure is reported, not thrown
        QVERIFY(writeBytes(u"a.txt"_s, ""));
        QVERIFY(FileExists("a.txt"));
        QVERIFY(DeleteFile("a.txt"));
        QVERIFY(CreateDir("data"));
        QVERIFY(DirectoryExists("data"));
        // Creating a folder that already exists reports false.
        QVERIFY(!CreateDir("data"));
    }

    void dates_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("weekday"); // 1 = Sunday
        QTest::newRow("2000-01-01 Saturday") << 2000 << 1 << 1 << 7;
        QTest::newRow("2000-02-01 Tuesday") << 2000 << 2 << 1 << 3;
        QTest::newRow("0001-01-01 Monday") << 1 << 1 << 1 << 2;
        QTest::newRow("2024-02-29 Thursday") << 2024 << 2 << 29 << 5;
        QTest::newRow("9999-12-31 Friday") << 9999 << 12 << 31 << 6;
        // 1899-12-30 is one of the rows that round-trip; the range runs from year 1 to 9999.
        QTest::newRow("1899-12-30 Saturday") << 1899 << 12 << 30 << 7;
    }
    void dates() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, weekday);
        // The date must round-trip through DecodeDate to the same year, month and day.
        TDate d = EncodeDate(year, month, day);
        QCOMPARE(DayOfWeek(d), weekday);
        int y = 0, m = 0, dd = 0;
        DecodeDate(d, y, m, dd);
        QCOMPARE(QList<int>({y, m, dd}), QList<int>({year, month, day}));
    }

    void datesRefused_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("year 0") << 0 << 1 << 1;
        QTest::newRow("year 10000") << 10000 << 1 << 1;
        QTest::newRow("month 13") << 2000 << 13 << 1;
        QTest::newRow("30 February") << 2000 << 2 << 30;
        // 1900 is divisible by 100 but not by 400, so it has no 29 February.
        QTest::newRow("29 February 1900") << 1900 << 2 << 29;
        QTest::newRow("day 0") << 2000 << 1 << 0;
    }
    void datesRefused() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        try {
            EncodeDate(year, month, day);
            QFAIL("no error");
        } catch (const EDateError& e) {
            // Every refused date gives the same message.
            QCOMPARE(e.message(), u"日付に変換できない値が渡されました"_s);
        }
    }

    // Today is the system clock's date unless one is fixed, as the tests fix it.
    void today() {
        SetCurrentDate(EncodeDate(2019, 6, 12));
        QCOMPARE(CurrentDate(), EncodeDate(2019, 6, 12));
        // nullopt drops the fixed date, so CurrentDate follows the system clock again.
        SetCurrentDate(std::nullopt);
        const QDate before = QDate::currentDate();
        int y = 0, m = 0, d = 0;
        DecodeDate(CurrentDate(), y, m, d);
        const QDate after = QDate::currentDate(); // midnight may pass in between
        // Either date read around the call is accepted.
        QVERIFY(QDate(y, m, d) == before || QDate(y, m, d) == after);
    }

private:
    // Held by pointer, so init and cleanup can create and destroy a WorkDir for each test
    // function.
    std::unique_ptr<WorkDir> m_dir;
};

// No GUI application object is needed, since only Qt Core and the platform layer are used.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
