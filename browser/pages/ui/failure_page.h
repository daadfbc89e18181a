// d_failed: the "Failure Modes" page of a part's sheet, a thin window over
// FailedRules. While it is the part's current page the part takes the
// failure records of the mode being previewed from it.
#pragma once

#include "browser/pages/failed_rules.h"
#include "browser/sheet/edit_list_rules.h"
#include "browser/sheet/ui/edit_list_ctrl.h"
#include "browser/sheet/ui/property_sheet.h"

#include <functional>

class QPlainTextEdit;

namespace browser::pages {

class d_failed : public CPropertyPageBase {
public:
    static constexpr int kTemplate = 133;
    explicit d_failed(Part& part);

    FailedRules& rules() { return rules_; }
    CEditListCtrl& grid() { return *grid_; }
    std::string previewText() const;

    // The Failure Parameters dialog of a mode's header: false when
    // cancelled. The page runs the dialog unless this is replaced.
    std::function<bool(FailureParameters&)> editParameters;

    void InitializePage() override;
    void CommitCellEdit() override;
    // Leaving the page stores its grid into the part, so that an OK on
    // another page keeps what was edited here.
    bool ApplyToPart(bool leaving) override;
    bool EditsFailureModes() const override { return true; }

    // PartPreviewPage
    Kind kind() const override { return Kind::Failure; }
    void RewriteValue(int key, std::string& value) override { rules_.SetCellValue(value, key); }
    bool FailureItemKind(int key, int n, std::string& name) const override
    {
        return rules_.FailureItemKind(key, n, name);
    }
    bool HasCurrentMode() const override { return rules_.HasCurrentMode(); }
    bool FillFailure(int n, Failure& failure) const override { return rules_.FillFailure(n, failure); }

private:
    void FillGrid();
    void RefreshPreview();
    // An editor's text into its cell; false when the text is refused.
    bool CommitEditor(const std::string& text);
    void OnHeaderClicked(int column);
    void OnAdd();
    void Afterwards(void (FailedRules::*step)());
    void OnOk();
    void OnNextOrPrev(int code);
    void OnApplyToAll();

    Part& part_;
    FailedRules rules_;
    EditListRules list_;
    EditListRules names_;
    CEditListCtrl* grid_;
    CEditListCtrl* namesList_;
    QPlainTextEdit* preview_;
};

} // namespace browser::pages
