#pragma once

#include "core/settings.h"
#include "gui/untCustomControls.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class TMemoPane;
class TfrmMain;

// The settings dialog: the holiday files, the main window's colours, fonts and
// view options, and the about page. Created once and kept; nothing takes
// effect before OK.
class TfrmCustom : public QDialog {
    Q_OBJECT

public:
    static constexpr int kColorRows = 10;
    static constexpr int kFontRows = 4;

    explicit TfrmCustom(TfrmMain& main);
    ~TfrmCustom() override;

    // The colour pairs being edited, by row of lstColor.
    std::array<TColor, kColorRows> workColorF{};
    std::array<TColor, kColorRows> workColorB{};

    // Controls, named as in the dialog's design; each has its name as object name.
    QTabWidget* cPageControl;
    QWidget* TabSheet1; // "祝祭日"
    QWidget* TabSheet2; // "表示"
    QWidget* TabSheet3; // "バージョン情報"
    TMemoPane* memoHollyday;
    TMemoPane* memoSPday;
    QFrame* pnlHint;
    QComboBox* cmbFont1;
    QComboBox* cmbFont2;
    QComboBox* cmbFont3;
    QComboBox* cmbFont4;
    QComboBox* cmbSize1;
    QComboBox* cmbSize2;
    QComboBox* cmbSize3;
    QComboBox* cmbSize4;
    QListWidget* lstColor;
    TShape* shpColorF;
    TShape* shpColorB;
    QLabel* pnlSample;
    TRadioGroup* rgView;
    QCheckBox* chkHideEdit;
    QCheckBox* chkAutoHoliday; // beyond the designed dialog: Japan's national holidays
    QPushButton* btnOK;
    QPushButton* btnCancel;
    TColorDialog cColorDialog;

    // The font rows, top to bottom.
    std::array<QComboBox*, kFontRows> fontNameBoxes() const;
    std::array<QComboBox*, kFontRows> fontSizeBoxes() const;
    // The selected row of lstColor; -1 when none is.
    int selectedColorRow() const;

    // Loads the dialog from the files and the settings and shows it, modal for
    // the whole application, centred over the main window. Returns at once:
    // nothing waits for the dialog's result. Throws when a holiday file exists
    // but cannot be read; the dialog then stays closed.
    void ShowModal();

    // Handlers
    void FormCreate();
    void FormShow();
    void btnOKClick();
    void btnCancelClick();
    void lstColorClick();
    void shpColorMouseDown(TShape* sender);
    void TabSheet1Show();
    void TabSheet1Hide();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Everything OK writes or copies, converted and checked before anything is changed.
    struct Values;
    Values checkedValues();
    void selectControl(QWidget* control);

    void buildControls();
    void buildHolidayPage();
    void buildViewPage();
    void buildAboutPage();
    QRect scaled(int x, int y, int w, int h) const; // a rectangle of the 120-dpi design
    int scaled(int length) const;
    void redrawSample();
    void centreOverMainWindow();

    TfrmMain& m_main;
    double m_scale = 0.8; // screen dpi / 120
    // The font names as the settings hold them: an unedited name is kept byte for byte.
    std::array<std::string, kFontRows> m_fontNameBytes;
};

extern TfrmCustom* frmCustom;
