// d_monte: the "Tolerance/Sweep/Optimize" page of a part's sheet, a thin
// window over MonteRules. While it is the part's current page the part asks
// it for the tolerance, sweep or optimiser text of each row.
#pragma once

#include "browser/pages/monte_rules.h"
#include "browser/pages/ui/rules_grid_page.h"

#include <functional>

class QCheckBox;
class QPlainTextEdit;

namespace browser::pages {

class d_monte : public RulesGridPage<MonteRules> {
public:
    static constexpr int kTemplate = 132;
    explicit d_monte(Part& part);

    // The Tolerance Definitions dialog of the part's drawing; none: the
    // "Tolerance" button does nothing.
    std::function<void(Part&)> runToleranceDefinitions;
    // "Help": opens a help topic, the page's template id above the dialog
    // base; none: the button does nothing.
    std::function<void(int topic)> pageHelp;

    void InitializePage() override;
    void CommitCellEdit() override;
    bool NeedsPrivateModel() const override { return rules_.PreviewMode() != 0; }

    // PartPreviewPage
    Kind kind() const override { return Kind::Tolerance; }
    void RewriteValue(int key, std::string& value) override { rules_.SetCellValue(value, key); }
    int RunKind() const override { return rules_.PreviewMode(); }
    std::string ToleranceLines() const override { return rules_.ToleranceLines(); }

private:
    // The sheet's Label page when it is initialized.
    CPropertyPageBase* LabelPage() const;
    void FillGrid();
    void RefreshPreview();
    // The text editor's text into its cell; false (editor reopened) when
    // the text is refused.
    bool CommitText();
    void OnCellClicked(int row, int column);
    void OnHeaderClicked(int column);
    void OnOk();

    QCheckBox* checks_[3];
};

} // namespace browser::pages
