// A wizard-mode sheet: pages shown one at a time with Back, Next or Finish
// and Cancel. The same control id may stand for different controls on
// different pages, so every page keeps its own controls.
#pragma once

#include "setup/ui/dialog_support.h"

#include <map>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace setup {

// Button ids of a wizard sheet and the result of a finished run.
inline constexpr int kWizardBack = 12323;
inline constexpr int kWizardNext = 12324;
inline constexpr int kWizardFinish = 12325;
// Page targets of the flow functions: stay on the page, or finish.
inline constexpr int kStayOnPage = -1;
inline constexpr int kFinishWizard = -2;

class WizardSheet : public IdDialog {
public:
    WizardSheet(const std::string& caption, QWidget* parent = nullptr);

    int CurrentPage() const noexcept { return current_; }
    int PageCount() const noexcept { return static_cast<int>(pages_.size()); }
    QWidget* PageControl(int page, int id) const;
    QLineEdit* PageEdit(int page, int id) const;
    QAbstractButton* PageButton(int page, int id) const;
    // The caption (question) of a page.
    std::string PageCaption(int page) const;

    // Shows the first page; RunModal does it itself.
    void InitDialog();
    // QDialog::Accepted when the run ended with Finish.
    int RunModal();

    void OnBack();
    void OnNext();
    void OnFinish();
    void reject() override;

protected:
    // Builds a page; the helpers below add its controls in rows.
    int AddPage(const char* caption);
    QLabel* AddText(int page, const char* text, int id = 0);
    QLineEdit* AddEdit(int page, int id, const char* label, const char* unit = nullptr);
    QAbstractButton* AddRadio(int page, int id, const char* text);
    QAbstractButton* AddCheckBox(int page, int id, const char* text);
    // A read-only text in a sunken frame.
    QLabel* AddDisplay(int page, int id, const char* label);

    // Shows a page: the sheet calls OnSetActive, then the page's buttons.
    void GoTo(int page);
    // Which buttons a page offers.
    void SetButtons(bool back, bool next, bool finish);

    // Page exchange: false when a field check refused (after its message).
    bool ExchangePage(int page, bool save);
    virtual void DoPageExchange(int page, platform::DataExchange& dx) = 0;
    virtual void OnSetActive(int page) = 0;
    // The page that Next or Back shows (kStayOnPage: none); Finish checks.
    virtual int NextPage(int page) = 0;
    virtual int BackPage(int page) = 0;
    virtual bool FinishPage(int page) = 0;

private:
    struct Page {
        QWidget* widget = nullptr;
        QVBoxLayout* layout = nullptr;
        std::string caption;
        std::map<int, QWidget*> controls;
    };
    void RegisterOnPage(int page, int id, QWidget* control);

    QStackedWidget* stack_ = nullptr;
    QLabel* title_ = nullptr;
    std::vector<Page> pages_;
    int current_ = 0;
};

} // namespace setup
