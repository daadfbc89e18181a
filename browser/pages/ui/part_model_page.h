// D_PartModel: the "Part / Model" page of a part's sheet, a thin window over
// PartModelRules: the sub types and parts of the part's category, the
// search, and "Replace".
#pragma once

#include "browser/pages/part_model_rules.h"
#include "browser/sheet/ui/property_sheet.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QListWidget;
class QPlainTextEdit;

namespace browser::pages {

class SymbolPreviewButton;

class D_PartModel : public CPropertyPageBase {
public:
    static constexpr int kTemplate = 300;
    // The catalogue must outlive the page.
    D_PartModel(Part& part, PartCatalog& catalog);

    PartModelRules& rules() { return rules_; }

    // The drawing replaces the part by a new part of the chosen subcircuit
    // or code model kind; true when it did (the sheet then ends with 1).
    using NewPartReplacer = std::function<bool(Part&, const PartModelRules::ReplaceChoice&)>;
    NewPartReplacer replaceByNewPart;
    // "Help": opens a help topic, the page's template id above the dialog
    // base; none: the button does nothing.
    std::function<void(int topic)> pageHelp;

    // Whether the "Symbol" button shows a loaded symbol.
    bool SymbolShown() const;

    void InitializePage() override;
    void Replace();
    void Search(PartModelRules::SearchKind kind);

    // PartPreviewPage
    Kind kind() const override { return Kind::PartModel; }

private:
    void ShowSubTypes();
    void ShowParts();
    void ShowChoice();

    Part& part_;
    PartModelRules rules_;
    QListWidget* subTypes_;
    QListWidget* parts_;
    QLineEdit* currentNumber_;
    QLabel* warning_;
    SymbolPreviewButton* symbol_;
    QLineEdit* find_;
    QPlainTextEdit* libraries_;
    bool filling_ = false;
};

} // namespace browser::pages
