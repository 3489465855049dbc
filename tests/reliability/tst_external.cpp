// Files changed behind the program's back: the watch reports a real change of
// a file's bytes, also after the file was replaced by rename, and nothing else.
#include "gui/filewatch.h"

#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool put(const char* path, const QByteArray& bytes) {
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// As synchronisation tools and editors write: a new file renamed over the old one.
bool replace(const char* path, const QByteArray& bytes) {
    const std::string temporary = std::string(path) + ".~sync";
    return put(temporary.c_str(), bytes) && std::rename(temporary.c_str(), path) == 0;
}

} // namespace

class TestExternal : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
        QVERIFY(CreateDir("data"));
    }
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    // What the watch reports, and what it keeps quiet about.
    void watchReportsRealChanges() {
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
        WriteFileSafely(month, own);
        watch.rememberWritten(month, own);
        expectQuiet("the program's own save");
        QVERIFY(replace(month.c_str(), QByteArray::fromStdString(own)));
        expectQuiet("the same bytes written again");
        QVERIFY(put("data/202403.sync-conflict-20240301-120000-ABCDEFG.cal", "other"));
        QVERIFY(put("data/202404.cal", "another month"));
        expectQuiet("other files of the folder");

        QVERIFY(QFile::remove(QString::fromStdString(month)));
        expectReport("deleted");
        QVERIFY(put(month.c_str(), "back"));
        expectReport("created again");

        watch.unwatch(month);
        QVERIFY(put(month.c_str(), "unwatched"));
        expectQuiet("no longer watched");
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
