// Files changed behind the program's back: the watch reports a real change of a
// file's bytes, also after the file was replaced by rename, and nothing else; the
// window reads a changed file again while nothing typed is at stake, and a save
// over a changed file asks and loses neither text, whatever the answer.
#include "fixture.h"

#include "gui/filewatch.h"
#include "platform/files.h"

#include <QSignalSpy>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

bool put(const char* path, const QByteArray& bytes) {
    return writeBytes(QString::fromUtf8(path), bytes);
}

// As synchronisation tools and editors write: a new file renamed over the old one.
bool replace(const char* path, const QByteArray& bytes) {
    const std::string temporary = std::string(path) + ".~sync";
    return put(temporary.c_str(), bytes) && std::rename(temporary.c_str(), path) == 0;
}

const char* const kMonth = "data/200004.cal";
const QByteArray kOurs = "#<@cal>03\r\nold\r\n#<@cal>05\r\nfive\r\n#<@cal>99\r\n";
const QByteArray kTheirs = "#<@cal>03\r\ntheirs\r\n#<@cal>05\r\nfive too\r\n#<@cal>99\r\n";

} // namespace

Q_DECLARE_METATYPE(ConflictAnswer)

class TestExternal : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    // The window on 2000/4/3 with kOurs as the month file; the spy sees every change the
    // window's watch reports.
    std::unique_ptr<QSignalSpy> openOnDay3(const QByteArray& todo = {}) {
        if (!QDir().mkdir(u"data"_s) || !put(kMonth, kOurs) || !put(kTodoFileName, todo))
            return nullptr;
        f.open();
        f.window->SelectDate(2000, 4, 3);
        f.grid().setFocus();
        return std::make_unique<QSignalSpy>(f.window->findChild<TFileWatch*>(),
                                            &TFileWatch::changedOnDisk);
    }

    void typeIntoDay(const QString& text) {
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        QVERIFY(f.window->cMemo->hasFocus());
        f.window->cMemo->selectAll();
        QTest::keyClicks(f.window->cMemo, text);
    }

private Q_SLOTS:
    void initTestCase() { installFontSubstitutions(); }
    void init() { f.prepare(); }
    void cleanup() { f.finish(); }

    // What the watch reports, and what it keeps quiet about.
    void watchReportsRealChanges() {
        QVERIFY(CreateDir("data"));
        const std::string month = "data/202403.cal";
        QVERIFY(put(month.c_str(), "#<@cal>01\r\nA\r\n#<@cal>99\r\n"));
        TFileWatch watch;
        QSignalSpy reported(&watch, &TFileWatch::changedOnDisk);
        watch.watch(month);
        QVERIFY(!watch.changedSince(month));

        auto expectReport = [&](const char* what) {
            QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 5000);
            QCOMPARE(reported.takeFirst().at(0).toString().toStdString(), month);
            QVERIFY2(watch.changedSince(month), what);
            watch.remember(month);
        };
        auto expectQuiet = [&](const char* what) {
            QTest::qWait(400);
            QVERIFY2(reported.isEmpty(), what);
            QVERIFY2(!watch.changedSince(month), what);
        };

        QVERIFY(replace(month.c_str(), "#<@cal>01\r\nB\r\n#<@cal>99\r\n"));
        expectReport("replaced by rename");
        QVERIFY(replace(month.c_str(), "#<@cal>01\r\nC\r\n#<@cal>99\r\n"));
        expectReport("replaced again: the watch survived the first replacement");
        QVERIFY(put(month.c_str(), "#<@cal>01\r\nD\r\n#<@cal>99\r\n"));
        expectReport("written in place");

        // The program's own save, remembered as it writes.
        const std::string own = "#<@cal>01\r\nE\r\n#<@cal>99\r\n";
        FileVersion written;
        WriteFileSafely(month, own, &written);
        watch.remember(month, written);
        expectQuiet("the program's own save");
        QVERIFY(replace(month.c_str(), QByteArray::fromStdString(own)));
        expectQuiet("the same bytes written again");
        QVERIFY(put("data/202403.sync-conflict-20240301-120000-ABCDEFG.cal", "other"));
        QVERIFY(put("data/202404.cal", "another month"));
        expectQuiet("other files of the folder");
        QCOMPARE(utimensat(AT_FDCWD, month.c_str(), nullptr, 0), 0);
        expectQuiet("touched: a new time alone");

        // A writer that keeps the size and sets the old time back: the change time, which
        // no writer sets, still tells.
        struct stat before {};
        QCOMPARE(stat(month.c_str(), &before), 0);
        QVERIFY(put(month.c_str(), "#<@cal>01\r\nF\r\n#<@cal>99\r\n"));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(utimensat(AT_FDCWD, month.c_str(), times, 0), 0);
        expectReport("same size, the old time set back");

        QVERIFY(QFile::remove(QString::fromStdString(month)));
        expectReport("deleted");
        QVERIFY(put(month.c_str(), "back"));
        expectReport("created again");

        watch.unwatch(month);
        QVERIFY(put(month.c_str(), "unwatched"));
        expectQuiet("no longer watched");
    }

    // While nothing is being edited a change on disk is shown at once, the selected day
    // kept; the watch follows the file through a replacement by rename, and a conflict
    // copy beside it changes nothing.
    void browsingReloads() {
        const auto reported = openOnDay3("milk");
        QVERIFY(reported);
        f.grid().setTopRow(12); // scrolled away from the selected day
        QVERIFY(replace(kMonth, kTheirs));
        QTRY_COMPARE(f.cell(3), "theirs\r\n"s);
        QCOMPARE(f.cell(5), "five too\r\n"s);
        QCOMPARE(f.grid().TopRow(), 12);
        QCOMPARE(f.grid().Row(), 3);
        QCOMPARE(Calendar.Day, 3);
        QCOMPARE(f.window->cMemo->toPlainText(), u"theirs\n"_s);
        QVERIFY(f.grid().hasFocus());

        QVERIFY(put("data/200004.sync-conflict-20000403-101010-ABCDEFG.cal",
                    "#<@cal>03\r\ncopy\r\n#<@cal>99\r\n"));
        QVERIFY(replace(kMonth, "#<@cal>03\r\nagain\r\n#<@cal>99\r\n"));
        QTRY_COMPARE(f.cell(3), "again\r\n"s);
        QCOMPARE(f.cell(5), ""s);
        QVERIFY(!reported->wait(300)); // the copy was not reported on its own
        QCOMPARE(reported->size(), 2);

        // The Todo note, written in place: the pane shows it, the cursor where it was.
        f.window->memoTodo->moveCursor(QTextCursor::End);
        QVERIFY(put(kTodoFileName, "milk\r\nbread"));
        QTRY_COMPARE(f.window->memoTodo->toPlainText(), u"milk\nbread"_s);
        QVERIFY(!f.window->memoTodo->Modified());
        QCOMPARE(f.window->memoTodo->textCursor().position(), 4);
        QVERIFY(f.errors.isEmpty());
        QVERIFY(f.conflicts.isEmpty());
        QVERIFY(f.close());
        QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray("milk\r\nbread"));
    }

    // A change on disk during an edit leaves the edit alone; its commit asks, and neither the
    // typed text nor the other program's is lost.
    void commitOverAChange_data() {
        QTest::addColumn<ConflictAnswer>("answer");
        QTest::newRow("上書き") << ConflictAnswer::Overwrite;
        QTest::newRow("読み直す") << ConflictAnswer::Reload;
        QTest::newRow("キャンセル") << ConflictAnswer::Cancel;
    }
    void commitOverAChange() {
        QFETCH(ConflictAnswer, answer);
        const auto reported = openOnDay3();
        QVERIFY(reported);
        typeIntoDay(u"mine"_s);
        QVERIFY(replace(kMonth, kTheirs));
        QVERIFY(reported->wait(5000));
        QCOMPARE(f.window->cMemo->toPlainText(), u"mine"_s); // the edit goes on untouched
        QCOMPARE(f.cell(3), "old\r\n"s);

        f.conflictAnswer = answer;
        QTest::keyClick(f.window->cMemo, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(f.conflicts.size(), 1);
        QVERIFY2(f.conflicts[0].startsWith(u"data/200004.cal は、読み込んだ後に"_s),
                 qPrintable(f.conflicts[0]));
        const QByteArray mineOverOurs = "#<@cal>03\r\nmine\r\n#<@cal>05\r\nfive\r\n#<@cal>99\r\n";
        if (answer == ConflictAnswer::Overwrite) {
            QTRY_VERIFY(f.grid().hasFocus());
            QCOMPARE(readBytes(QString::fromUtf8(kMonth)), mineOverOurs);
            QCOMPARE(f.cell(3), "mine"s);
            QVERIFY(f.errors.isEmpty());
            return;
        }
        // Not saved: the typed text stays in the pane, in edit mode, to commit or cancel.
        QTRY_VERIFY(f.window->cMemo->hasFocus());
        QCOMPARE(f.window->cMemo->toPlainText(), u"mine"_s);
        QVERIFY(f.window->cMemo->Modified());
        QCOMPARE(f.window->windowTitle(), u"Nimu - 2000/4/3 （更新）"_s);
        QCOMPARE(readBytes(QString::fromUtf8(kMonth)), kTheirs);
        QVERIFY(f.errors.isEmpty());
        if (answer == ConflictAnswer::Reload) {
            // The grid shows the file; committing again writes over what is now seen.
            QCOMPARE(f.cell(3), "theirs\r\n"s);
            QCOMPARE(f.cell(5), "five too\r\n"s);
            QTest::keyClick(f.window->cMemo, Qt::Key_Return, Qt::ShiftModifier);
            QTRY_VERIFY(f.grid().hasFocus());
            QCOMPARE(f.conflicts.size(), 1);
            QCOMPARE(readBytes(QString::fromUtf8(kMonth)),
                     QByteArray("#<@cal>03\r\nmine\r\n#<@cal>05\r\nfive too\r\n#<@cal>99\r\n"));
        } else {
            // Cancelling the edit shows the file as it is now.
            QCOMPARE(f.cell(3), "old\r\n"s);
            QTest::keyClick(f.window->cMemo, Qt::Key_Escape);
            QTRY_COMPARE(f.cell(3), "theirs\r\n"s);
            QCOMPARE(f.window->cMemo->toPlainText(), u"theirs\n"_s);
            QCOMPARE(readBytes(QString::fromUtf8(kMonth)), kTheirs);
        }
    }

    // The Todo pane has no edit mode: what is typed there is never replaced by a change on
    // disk; the close asks before writing over it, and 読み直す keeps the lines of both.
    void todoTypedOverAChange_data() { commitOverAChange_data(); }
    void todoTypedOverAChange() {
        QFETCH(ConflictAnswer, answer);
        const auto reported = openOnDay3("milk");
        QVERIFY(reported);
        f.window->memoTodo->setFocus();
        f.window->memoTodo->moveCursor(QTextCursor::End);
        QTest::keyClick(f.window->memoTodo, Qt::Key_Return);
        QTest::keyClicks(f.window->memoTodo, u"eggs"_s);
        QVERIFY(replace(kTodoFileName, "milk\r\nbread"));
        QVERIFY(reported->wait(5000));
        QCOMPARE(f.window->memoTodo->toPlainText(), u"milk\neggs"_s);

        f.conflictAnswer = answer;
        QCOMPARE(f.close(), answer == ConflictAnswer::Overwrite);
        QCOMPARE(f.conflicts.size(), 1);
        QVERIFY(f.conflicts[0].startsWith(u"data/todo.txt は"_s));
        QVERIFY(f.questions.isEmpty()); // no "end without saving?" after the answer
        QVERIFY(f.errors.isEmpty());
        if (answer == ConflictAnswer::Overwrite) {
            QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray("milk\r\neggs"));
            return;
        }
        QVERIFY(f.window->isVisible());
        QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray("milk\r\nbread"));
        QCOMPARE(f.window->memoTodo->toPlainText(),
                 answer == ConflictAnswer::Reload ? u"milk\nbread\neggs"_s : u"milk\neggs"_s);
        if (answer == ConflictAnswer::Reload) {
            QVERIFY(f.close());
            QCOMPARE(f.conflicts.size(), 1);
            QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray("milk\r\nbread\r\neggs"));
        }
    }

    void keepBothNotes_data() {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("a line added on each side")
            << QByteArray("a\r\nb") << QByteArray("a\r\nc") << QByteArray("a\r\nb\r\nc");
        QTest::newRow("typed the same")
            << QByteArray("a\r\nb") << QByteArray("b\r\na") << QByteArray("a\r\nb");
        QTest::newRow("a line twice")
            << QByteArray("a") << QByteArray("a\r\na") << QByteArray("a\r\na");
        QTest::newRow("blank typed lines add nothing")
            << QByteArray("a\r\n") << QByteArray("\r\n \r\nz") << QByteArray("a\r\nz");
        QTest::newRow("file emptied")
            << QByteArray() << QByteArray("x\r\ny") << QByteArray("x\r\ny");
        QTest::newRow("nothing typed") << QByteArray("a") << QByteArray() << QByteArray("a");
    }
    void keepBothNotes() {
        QFETCH(QByteArray, onDisk);
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, kept);
        QCOMPARE(qbytes(::keepBothNotes(sbytes(onDisk), sbytes(typed))), kept);
    }

    void question() {
        QString asked;
        setAskConflictHook([&](const QString& text) {
            asked = text;
            return ConflictAnswer::Reload;
        });
        const QDateTime when(QDate(2024, 3, 5), QTime(10, 22, 7));
        QCOMPARE(askConflict("data/202403.cal", when), ConflictAnswer::Reload);
        setAskConflictHook({});
        QVERIFY2(asked.startsWith(u"data/202403.cal は、読み込んだ後に他のプログラムで変更されて"
                                  u"います（2024/03/05 10:22:07）。"_s),
                 qPrintable(asked));
        for (const QString& button : {u"上書き"_s, u"読み直す"_s, u"キャンセル"_s})
            QVERIFY(asked.contains(button));
    }
};

QTEST_MAIN(TestExternal)
#include "tst_external.moc"
