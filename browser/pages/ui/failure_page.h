// d_failed: the "Failure Modes" page of a part's sheet, a thin window over
// FailedRules. While it is the part's current page the part takes the
// failure records of the mode being previewed from it.
#pragma once

#include "browser/pages/failed_rules.h"
#include "browser/pages/ui/rules_grid_page.h"

#include <functional>

class QPlainTextEdit;

namespace browser::pages {

class d_failed : public RulesGridPage<FailedRules> {
public:
    static constexpr int kTemplate = 133;
    explicit d_failed(Part& part);

    // The Failure Parameters dialog of a mode's header: false when
    // cancelled. The page runs the dialog unless this is replaced.
    std::function<bool(FailureParameters&)> editParameters;

    void InitializePage() override;
    void CommitCellEdit() override;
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
};

} // namespace browser::pages
