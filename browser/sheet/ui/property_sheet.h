// CPropShhetDlog: the modal sheet of a part's property pages (also the host
// of the waveform and simulation-control sheets, which use only its
// placement, start page and end code). CPropertyPageBase: the page base, a
// widget over PropertyPageRules. The pages carry their own OK and Cancel;
// the sheet shows only the tabs, and its close box ends it with 2.
#pragma once

#include "browser/sheet/property_page_rules.h"

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

class QKeyEvent;
class QPushButton;
class QTabWidget;

namespace browser {

class CPropShhetDlog;

class CPropertyPageBase : public QWidget, public PropertyPageRules {
public:
    // templateId: the page's dialog template number (its identity).
    explicit CPropertyPageBase(int templateId, QWidget* parent = nullptr);

    int templateId() const { return templateId_; }
    CPropShhetDlog* sheet() const { return sheet_; }
    // The page's initialization, run when the page is first shown: the base
    // takes the sheet's part. A page sets `initialized` as its last step.
    virtual void InitializePage();
    // Exchanges the controls with the members (save: controls to members);
    // false when a value is refused.
    virtual bool ExchangeData(bool /*save*/) { return true; }
    // Runs after each activation of the page (the part may have changed on
    // another page).
    virtual void OnActivated() {}
    // Ends the sheet with a code.
    void EndSheet(int code);
    // The button Return presses while this page shows (its OK). Every page
    // has its own, so the sheet makes the shown page's the dialog's default
    // each time a page is entered.
    void SetDefaultButton(QPushButton* button);
    // The page's "Help": F1 anywhere in the sheet presses the shown page's.
    void SetHelpButton(QPushButton* button) { helpButton_ = button; }

private:
    friend class CPropShhetDlog;
    void TakeDefaultButton();
    int templateId_;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    CPropShhetDlog* sheet_ = nullptr;
};

class CPropShhetDlog : public QDialog {
public:
    CPropShhetDlog(const std::string& caption, QWidget* parent, int firstPage, SheetPlacement* placement);
    // Gives the pages back to their creator: a sheet never deletes them.
    ~CPropShhetDlog() override;

    // Adds a page (not owned: the creator owns its pages), in display order.
    void AddPage(CPropertyPageBase& page, const std::string& title);
    // Runs the sheet for a part (may be null); returns its end code.
    int DoModalForPart(Part* part);

    // Ends the run at once with a code; no page's OK or cancel runs.
    void EndSheet(int code);
    // The close box: every initialized page's cancel handler, then 2.
    void reject() override;

    PropertySheetRules& rules() { return rules_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPageBase* page(int index) const;
    int activeIndex() const { return active_; }
    // Shows page `index` as a click on its tab would.
    bool SetActivePage(int index);
    // F1: presses the shown page's Help button; false when it has none (or
    // it is disabled).
    bool ShowActivePageHelp();

protected:
    // F1 reaches the sheet from whichever control has the focus: the
    // in-place editors and lists leave the key to their window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTabChanged(int index);
    bool EnterPage(int index);
    void RestorePlacement();
    void SavePlacement();
    // Takes the pages out of the tabs (and out of this window's children).
    void DetachPages();

    PropertySheetRules rules_;
    QTabWidget* tabs_;
    std::vector<CPropertyPageBase*> pages_;
    int active_ = -1;
    bool switching_ = false;
};

} // namespace browser
