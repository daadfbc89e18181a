// What the set-up server's dialog windows share: the modal statement dialog
// over a statement object, the exchange of radio groups and check boxes, the
// help of a dialog and the question whether a user interface is there at all.
#pragma once

#include "setup/control_statement.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace platform {
class DataExchange;
}

namespace setup {

// Control ids of the buttons that every dialog has.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelp = 57670;
// The class library's help context of a dialog: 0x20000 plus its resource.
inline constexpr int kDialogHelpBase = 0x20000;
// The tool-tip switch of the library: tips are shown while it is non-zero.
inline constexpr int kToolTipSwitch = 1;

// True when the process runs a Qt widget application, so that dialogs can be
// shown; without one every dialog of the server answers Cancel.
bool UserInterfaceAvailable();

// Help for a help context, kept in the library's context. The default opens
// the server's help page "Help/Vantro.html" of the install tree at the
// anchor of the context in the desktop's browser; tests install a recorder.
// Returns the previous handler (empty for the default).
using HelpHandler = std::function<void(int context)>;
HelpHandler SetHelpHandler(HelpHandler handler);
void ShowDialogHelp(int resource);

// Radio group exchange: the index of the checked button among ids (in this
// order), -1 when none is checked; writing checks the button of the index
// and clears all of them for an index out of range.
void DDX_Radio(platform::DataExchange& dx, std::initializer_list<int> ids, std::int32_t& value);
// The same for a group that always has a choice: none checked reads as the
// first button.
void DDX_RadioFirstIfNone(platform::DataExchange& dx, std::initializer_list<int> ids, std::int32_t& value);
// Check box exchange: 1 when checked, 0 otherwise.
void DDX_Check(platform::DataExchange& dx, int id, std::int32_t& value);
// Plain text exchange: the text as typed, no check.
void DDX_Text(platform::DataExchange& dx, int id, std::string& text);

// The controls of a frequency sweep in a statement dialog.
struct FrequencySweepControls {
    int points, decade, octave, linear, start, end;
};
// How a dialog shows the start and end of a sweep: the caption of their
// group, the labels, and both in one column or side by side.
struct FrequencyRangeLook {
    const char* title;
    const char* startLabel;
    const char* endLabel;
    bool sideBySide = false;
};

// A dialog window whose controls are known by their numeric ids, as the
// dialogs of the server are described; the helpers lay the controls out in
// rows.
class IdDialog : public QDialog {
public:
    explicit IdDialog(const std::string& caption, QWidget* parent = nullptr);

    // The control with an id, nullptr when there is none.
    QWidget* Control(int id) const;
    QLineEdit* Edit(int id) const;
    QAbstractButton* Button(int id) const;
    const std::map<int, QWidget*>& Controls() const noexcept { return controls_; }

protected:
    void Register(int id, QWidget* control);
    // Fills a data exchange with every registered control.
    void AddControlsTo(platform::DataExchange& dx) const;

    // Layout helpers: a labelled edit in the next row of grid (label left,
    // unit text right), a check box, a group of radio buttons.
    QLineEdit* AddEdit(QGridLayout* grid, int id, const char* label, const char* unit = nullptr,
                       const char* tip = nullptr);
    QCheckBox* AddCheck(QBoxLayout* box, int id, const char* text, const char* tip = nullptr);
    QGroupBox* AddRadioGroup(const char* title, std::initializer_list<int> ids,
                             std::initializer_list<const char*> texts, std::initializer_list<const char*> tips = {});
    QPushButton* AddButton(QBoxLayout* box, int id, const char* text);
    // The row of OK, Cancel (and Help when help is set) under the dialog.
    QBoxLayout* AddButtonRow(QVBoxLayout* main, bool help = true, bool okDefault = true);
    // The two groups of a frequency sweep added to box: "Interval" (the
    // number of points and the Decade, Octave and Linear buttons), then the
    // start and end frequencies in Hz.
    void AddFrequencySweep(QBoxLayout* box, const FrequencySweepControls& ids, const FrequencyRangeLook& look);
    static void SetTip(QWidget* control, const char* tip);

private:
    std::map<int, QWidget*> controls_;
};

// The modal dialog of one statement (the statement object is both the
// statement's data and the rules of its dialog): opening keeps the backups
// and writes the fields into the controls; OK reads and checks them and
// asks the statement; Cancel, Escape and the close box restore the backups.
class StatementDialog : public IdDialog {
public:
    StatementDialog(CControlStatement& statement, const std::string& caption, QWidget* parent = nullptr);

    CControlStatement& Statement() noexcept { return statement_; }

    // Takes the backups and fills the controls; RunModal does it itself.
    void InitDialog();
    // InitDialog, then the modal loop; QDialog::Accepted after an accepted OK.
    int RunModal();

    void OnOK();
    void OnCancel();
    void reject() override;

protected:
    // Moves the fields between the statement and the controls.
    virtual void DoDataExchange(platform::DataExchange& dx) = 0;
    // After the fields went into the controls at opening.
    virtual void AfterInit() {}

private:
    CControlStatement& statement_;
};

} // namespace setup
