// RulesGridPage: what the part sheet's grid pages over a rules object share
// (the Failure Modes and the Tolerance/Sweep/Optimize pages): the grid of
// values with the names list beside it, the net list preview below, the
// Next / Prev Part buttons, and storing the grid into the part when the
// page is left, another part is asked for, or the user agrees to apply it
// to the similar parts.
#pragma once

#include "browser/pages/ui/page_controls.h"
#include "browser/parts/part.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <string>
#include <utility>

namespace browser::pages {

template <class Rules>
class RulesGridPage : public CPropertyPageBase {
public:
    RulesGridPage(int templateId, Part& part) : CPropertyPageBase(templateId), part_(part), rules_(part) {}

    Rules& rules() { return rules_; }
    CEditListCtrl& grid() { return *grid_; }
    std::string previewText() const { return preview_->toPlainText().toStdString(); }

    // Leaving the page stores its grid into the part, so that an OK on
    // another page keeps what was edited here.
    bool ApplyToPart(bool leaving) override
    {
        if (leaving && initialized)
            rules_.StoreIntoPart();
        return true;
    }

protected:
    // The names list and the grid side by side, taking the page's spare room.
    void AddLists(QVBoxLayout& layout)
    {
        auto* lists = new QHBoxLayout;
        lists->setSpacing(0);
        lists->addWidget(namesList_);
        lists->addWidget(grid_, 1);
        layout.addLayout(lists, 1);
    }

    void AddPreview(QVBoxLayout& layout)
    {
        layout.addWidget(new QLabel("Net List Preview:", this));
        preview_ = PreviewBox(*this);
        layout.addWidget(preview_);
    }

    void AddPartButtons(QHBoxLayout& buttons)
    {
        const std::pair<int, const char*> partButtons[] = {{pageid::NextPart, "Next Part"},
                                                           {pageid::PrevPart, "Prev Part"}};
        for (const auto& [id, caption] : partButtons)
            buttons.addWidget(PageButton(*this, id, caption, [this, code = id] { OnNextOrPrev(code); }));
    }

    // The preview shows the part's text only while this is its current page.
    void ShowPreview()
    {
        const std::string text = part_.activePage == this ? rules_.PreviewText() : std::string();
        preview_->setPlainText(QString::fromStdString(text));
    }

    void OnNextOrPrev(int code)
    {
        CommitCellEdit();
        rules_.StoreIntoPart();
        EndSheet(code);
    }

    // No question: nothing to apply.
    void ApplyToSimilarPartsWhenAgreed(const char* question)
    {
        if (question && platform::messages().show(question, "", platform::mb::YesNo | platform::mb::IconQuestion) ==
                            platform::id::Yes)
            rules_.ApplyToSimilarParts();
    }

    Part& part_;
    Rules rules_;
    EditListRules list_;
    EditListRules names_;
    CEditListCtrl* grid_ = nullptr;
    CEditListCtrl* namesList_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
};

} // namespace browser::pages
