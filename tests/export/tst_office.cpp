// The export against a real LibreOffice, headless: fills the shipped template
// and reads the cells back, then a missing template, a template without
// "Schedule" and a file that is no spreadsheet. One office serves every case;
// at the end neither it nor its profile may be left.
#include "core/export.h"
#include "platform/automation_office.h"
#include "platform/codec.h"
#include "platform/executable.h"

#include "keeping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

std::string sjis(const QString& text) {
    return encodeCp932(text);
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString cellText(AutomationObject& sheet, int row, int col) {
    const auto value = asObject(sheet.get(u"Cells"_s, {row, col}), u"Cells"_s)->get(u"Value"_s);
    return std::get<QString>(value);
}

// Processes (not zombies) whose command line names this folder.
QStringList processesNaming(const QString& folder) {
    QStringList found;
    const QByteArray needle = folder.toUtf8();
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QByteArray cmdline = readBytes(u"/proc/"_s + pid + u"/cmdline"_s);
        if (cmdline.contains(needle) && !readBytes(u"/proc/"_s + pid + u"/stat"_s).contains(") Z "))
            found << pid + u' ' + QString::fromUtf8(cmdline.replace('\0', ' '));
    }
    return found;
}

} // namespace

class TestOffice : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QByteArray m_oldTmp;
    std::unique_ptr<AutomationFactory> m_office;
    std::unique_ptr<KeepingAutomation> m_keeper;
    QStringList m_messages;

    void run(const ExportMonth& month, const QString& templatePath) {
        m_messages.clear();
        ExportExcel(month, templatePath, *m_keeper,
                    [this](const QString& text) { m_messages << text; });
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        // The office's profile and temporary files go here, where the end checks them.
        m_oldTmp = qgetenv("TMPDIR");
        QVERIFY(QDir().mkpath(m_tmp.path() + u"/tmp"_s));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path() + u"/tmp"_s));
        // A profile left by an office that ended long ago goes at the next start.
        const QString stale = m_tmp.path() + u"/tmp/nimu-office-stale"_s;
        QVERIFY(QDir().mkpath(stale + u"/user"_s));
        const utimbuf old{0, 0};
        QCOMPARE(utime(QFile::encodeName(stale).constData(), &old), 0);

        m_office = officeAutomation({.headless = true, .keepOpen = false});
        m_keeper = std::make_unique<KeepingAutomation>(*m_office);
    }

    void fillsTheShippedTemplate() {
        // The shipped template, in a folder with Japanese characters and a space.
        const QString shipped = TemplatePath(ExecutablePath());
        const QByteArray shippedBytes = readBytes(shipped);
        QVERIFY(shippedBytes.size() > 1000);
        const QString folder = m_tmp.path() + u"/日本語の フォルダ"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/print.xlt"_s;
        QVERIFY(QFile::copy(shipped, path));

        // February 2001, a common year; 1 February was a Thursday.
        const QString names = u"日月火水木金土"_s;
        ExportMonth month{.year = 2001, .month = 2, .days = {}, .todo = sjis(u"牛乳\r\n本 "_s)};
        for (int d = 1; d <= 28; ++d)
            month.days.push_back({sjis(names.at((d + 3) % 7)), {}});
        month.days[0].text = sjis(u" \r\n朝会\r\n昼食\r\n\t"_s);
        month.days[1].text = "a\rb";
        month.days[2].text = "a\r\r\nb";
        month.days[3].text = sjis(u"　全角で始まる"_s);
        month.days[27].text = "last";

        run(month, path);
        QCOMPARE(m_messages, QStringList());
        QVERIFY(m_keeper->sheet);
        AutomationObject& sheet = *m_keeper->sheet;
        QCOMPARE(cellText(sheet, 1, 1), u"2001年 2月"_s);
        QCOMPARE(cellText(sheet, 3, 2), u"曜"_s); // the template's own heading stays
        QCOMPARE(cellText(sheet, 4, 2), u"木"_s);
        QCOMPARE(cellText(sheet, 4, 3), u"朝会\n昼食"_s);
        QCOMPARE(cellText(sheet, 5, 3), u"a\nb"_s); // the office breaks the line at a lone CR
        QCOMPARE(cellText(sheet, 6, 3), u"a\nb"_s);
        QCOMPARE(cellText(sheet, 7, 3), u"　全角で始まる"_s);
        QCOMPARE(cellText(sheet, 8, 3), QString());
        QCOMPARE(cellText(sheet, 31, 2), u"水"_s);
        QCOMPARE(cellText(sheet, 31, 3), u"last"_s);
        QCOMPARE(cellText(sheet, 32, 2), QString());
        QCOMPARE(cellText(sheet, 35, 3), u"牛乳\n本"_s);
        // The template's day numbers follow the weekdays written, once recalculated.
        QCOMPARE(cellText(sheet, 4, 1), u"1"_s);
        QCOMPARE(cellText(sheet, 31, 1), u"28"_s);
        QCOMPARE(cellText(sheet, 32, 1), QString());
        // An untitled copy: saving it can never overwrite the template.
        QCOMPARE(std::get<QString>(m_keeper->book->get(u"Path"_s)), QString());
        QCOMPARE(readBytes(path), shippedBytes);
    }

    void failures_data() {
        QTest::addColumn<QString>("templatePath");
        QTest::addColumn<QString>("message");
        const QString missing = m_tmp.path() + u"/ない/print.xlt"_s;
        QTest::newRow("missing template") << missing << CannotOpenMessage(missing);
        const QString notes = QStringLiteral(NIMU_TEST_DATA) + u"/export/notes.txt"_s;
        QTest::newRow("not a spreadsheet") << notes << CannotOpenMessage(notes);
        QTest::newRow("no sheet Schedule")
            << QStringLiteral(NIMU_TEST_DATA) + u"/export/other.fods"_s << NoScheduleMessage();
    }
    void failures() {
        QFETCH(QString, templatePath);
        QFETCH(QString, message);
        m_keeper->sheet.reset();
        run(ExportMonth{.year = 2001, .month = 2, .days = {{"x", "y"}}, .todo = {}}, templatePath);
        QCOMPARE(m_messages, QStringList{message});
        QVERIFY(!m_keeper->sheet);
    }

    void leavesNothingBehind() {
        const QString tmp = m_tmp.path() + u"/tmp"_s;
        QVERIFY(!processesNaming(tmp).isEmpty()); // the office still runs
        m_keeper.reset();                         // the last references: the office ends
        QCOMPARE(processesNaming(tmp), QStringList());
        QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void cleanupTestCase() {
        m_keeper.reset();
        m_office.reset();
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }
};

QTEST_GUILESS_MAIN(TestOffice)
#include "tst_office.moc"
