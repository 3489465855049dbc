#pragma once

// A fresh main window in a fresh working directory, with the message boxes
// recorded instead of shown.

#include "../helpers.h"

#include "core/calendar.h"
#include "core/hollyday.h"
#include "gui/exportrun.h"
#include "gui/filewatch.h"
#include "gui/untMain.h"
#include "gui/widgets/edit.h"
#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"
#include "gui/widgets/showmessage.h"
#include "gui/widgets/stringgrid.h"
#include "gui/widgets/updown.h"
#include "gui/widgets/yearbox.h"
#include "platform/automation_recording.h"
#include "platform/codec.h"
#include "platform/dates.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

class MainWindowFixture {
public:
    // The date the program takes as today in every test (a Wednesday): no test depends on
    // the day it runs, or on midnight passing during the run.
    const QDate today{2019, 6, 12};

    QStringList errors;     // every error report shown
    QStringList questions;  // every question asked
    QStringList messages;   // every plain message shown
    bool answerYes = false; // the answer to questions
    // Every question a save asks about a file changed on disk, and its answer.
    QStringList conflicts;
    ConflictAnswer conflictAnswer = ConflictAnswer::Cancel;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TfrmMain> window;

    // Makes a fresh folder the working directory; files put there before open()
    // are what the program finds at start-up.
    void prepare() {
        window.reset();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir::setCurrent(dir->path()));
        errors.clear();
        questions.clear();
        answerYes = false;
        SetCurrentDate(EncodeDate(today.year(), today.month(), today.day()));
        setErrorReportHook([this](const QString& text) { errors << text; });
        setAskYesNoHook([this](const QString& text) {
            questions << text;
            return answerYes;
        });
        // "Excel" exports into a recording backend, never into a real office.
        messages.clear();
        setShowMessageHook([this](const QString& text) { messages << text; });
        setExportAutomationHook([] { return std::make_unique<RecordingAutomation>(); });
        conflicts.clear();
        conflictAnswer = ConflictAnswer::Cancel;
        setAskConflictHook([this](const QString& text) {
            conflicts << text;
            return conflictAnswer;
        });
    }

    // Static start-up reads the holiday files, then the window is built and shown.
    void open(bool show = true) {
        Calendar = TCalendar{};
        Hollyday.Load();
        window = std::make_unique<TfrmMain>();
        frmMain = window.get();
        if (show) {
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QCoreApplication::processEvents();
        }
    }

    // Closes as the close box does; true when the window accepted.
    bool close() {
        const bool closed = window->close();
        QCoreApplication::processEvents();
        return closed;
    }

    void finish() {
        if (window) {
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window.reset();
        }
        frmMain = nullptr;
        setErrorReportHook({});
        setAskYesNoHook({});
        setShowMessageHook({});
        setExportAutomationHook({});
        setAskConflictHook({});
        SetCurrentDate(std::nullopt);
        QDir::setCurrent(QDir::tempPath());
        dir.reset();
    }

    TStringGrid& grid() { return *window->grdCal; }
    std::string cell(int row) { return window->grdCal->Cell(2, row); }
};

// Everything that names the shown date, in one line so a mismatch shows all of it.
inline QString shownState(TfrmMain& w) {
    using namespace Qt::StringLiterals;
    const TStringGrid& grid = *w.grdCal;
    const bool paneInLine = w.cMemo->Text() == grid.Cell(2, Calendar.Day) && !w.cMemo->Modified();
    return u"%1/%2/%3 row %4 of %5, caption [%6], controls %7/%8/%9, holiday [%10], pane %11"_s
        .arg(Calendar.Year)
        .arg(Calendar.Month)
        .arg(Calendar.Day)
        .arg(grid.Row())
        .arg(grid.RowCount())
        .arg(w.windowTitle(), w.cYear->text(), w.cMonth->currentText())
        .arg(w.udMonth->Position() + 1)
        .arg(w.edtHollyday->text(), paneInLine ? u"in line"_s : u"stale"_s);
}

inline QString expectedState(int year, int month, int day, const QString& holiday = {}) {
    using namespace Qt::StringLiterals;
    return u"%1/%2/%3 row %3 of %4, caption [Nimu - %1/%2/%3], controls %1/%2/%2, holiday [%5], "
           u"pane in line"_s.arg(year)
               .arg(month)
               .arg(day)
               .arg(QDate(year, month, 1).daysInMonth() + 1)
               .arg(holiday);
}
