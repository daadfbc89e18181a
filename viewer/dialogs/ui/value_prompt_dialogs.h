// The prompt dialogs of the scripts (value grid 188, single value 187 with
// and without its check, 16-bit number 208, missing parameter 209) and the
// significant digits (134) and maximum y-axis scales (156) dialogs. Their
// rules are viewer/dialogs/value_prompts.h; these windows only show them.
// Messages and beeps go through platform::messages().
#pragma once

#include "viewer/dialogs/value_prompts.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace viewerdlg {

// Control ids of the dialogs, kept for the help contexts and the tests.
inline constexpr int kIdHelpButton = 57670;

// Dialog 188: rows of description, name and value over the items.
class CAskValuesDlg : public QDialog {
public:
    CAskValuesDlg(const std::vector<std::string>& descriptions, const std::vector<std::string>& names,
                  QWidget* parent = nullptr);

    // After Accepted: one text per item, none empty.
    const std::vector<std::string>& Values() const { return grid_.Values(); }
    const AskValuesGrid& Grid() const { return grid_; }
    QLineEdit* ValueEdit(int row) const { return values_[static_cast<std::size_t>(row)]; }
    QLineEdit* NameField(int row) const { return names_[static_cast<std::size_t>(row)]; }
    QScrollBar* ScrollBar() const { return scroll_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int RowOf(QObject* edit) const;
    void LoadRows();
    void ScrollTo(int first);
    void Commit(int row);
    void FocusRow(int row);

    AskValuesGrid grid_;
    std::array<QLineEdit*, AskValuesGrid::kRows> descriptions_{};
    std::array<QLineEdit*, AskValuesGrid::kRows> names_{};
    std::array<QLineEdit*, AskValuesGrid::kRows> values_{};
    QScrollBar* scroll_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool loading_ = false;
};

// One value under a prompt (187, 208) or for a missing parameter (209); the
// check decides whether OK closes it (none: any text).
class SingleValueDialog : public QDialog {
public:
    // A check answers an empty text for an accepted entry, else the message
    // to show ("": only the warning beep).
    using Check = std::function<std::optional<std::string>(const std::string&)>;

    std::string ValueText() const;
    QLineEdit* ValueEdit() const { return edit_; }
    void accept() override;

protected:
    SingleValueDialog(const std::string& caption, QWidget* parent);
    // Dialogs 187 and 208: the prompt above the edit.
    void BuildPrompt(const std::string& prompt);
    // Dialog 209: the reason, the request and the variable's name.
    void BuildParameter(const std::string& name, const std::string& reason);
    void SetCheck(Check check) { check_ = std::move(check); }

private:
    void AddButtons();
    QLineEdit* edit_ = nullptr;
    Check check_;
};

class CAskValueDlg : public SingleValueDialog {
public:
    explicit CAskValueDlg(const std::string& prompt, QWidget* parent = nullptr);
};

class CPromptValueDlg : public SingleValueDialog {
public:
    explicit CPromptValueDlg(const std::string& prompt, QWidget* parent = nullptr);
};

class CNumberValueDlg : public SingleValueDialog {
public:
    explicit CNumberValueDlg(const std::string& prompt, QWidget* parent = nullptr);
    // After Accepted.
    double Value() const;
};

class CParValueDlg : public SingleValueDialog {
public:
    CParValueDlg(const std::string& name, const std::string& reason, QWidget* parent = nullptr);
};

// An integer edit with its spin buttons, checked on OK.
class RangeField;

// Dialog 134.
class CDigitsDlg : public QDialog {
public:
    explicit CDigitsDlg(QWidget* parent = nullptr);
    int calcDigits = 3;
    int legendDigits = 3;
    // Pushes the members into the fields (before showing).
    void Load();
    QLineEdit* CalcEdit() const;
    QLineEdit* LegendEdit() const;
    void accept() override;
    // The Help button's action (none: it does nothing).
    std::function<void()> help;

private:
    RangeField* calc_ = nullptr;
    RangeField* legend_ = nullptr;
};

// Dialog 156.
class CMaxScalesDlg : public QDialog {
public:
    CMaxScalesDlg(QWidget* parent, int maxScales);
    int maxScales;
    QLineEdit* ScalesEdit() const;
    void accept() override;
    std::function<void()> help;

private:
    RangeField* scales_ = nullptr;
};

// Runs these dialogs for the program's shell: the same calls as the
// shell's prompts, each a modal dialog over the parent window.
class ScriptPromptRunner {
public:
    explicit ScriptPromptRunner(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool PromptParameterValue(const std::string& name, const std::string& reason, std::string& answer);
    bool PromptValue(const std::string& prompt, std::string& answer);
    bool PromptValues(const std::vector<std::string>& names, const std::vector<std::string>& prompts,
                      std::vector<std::string>& answers);
    bool AskSignificantDigits(int& calc_digits, int& legend_digits);
    bool AskMaxScales(int& max_scales);
    // Dialog 208 for the DSP operations: the number, false for Cancel.
    bool AskNumber(const std::string& prompt, double& value);

private:
    QWidget* parent_;
};

} // namespace viewerdlg
