// The rules of the item characteristics dialogs: the "Drawing Item Colors"
// sheet (one working record per target: drawing, page, layer, selected
// items) with what its OK does to the drawing, and the one-item dialogs
// ("Part", "Wire", "Bus", "Art" and "Label Characteristics") over an item's
// own record and its layer's. Everything edits working copies; only the
// apply step changes the drawing.
#pragma once

#include "schematic/model/item_chars.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravPage;
class CDravLayer;
class CDravDrwgItem;
class CDravView;

// The "Apply to:" buttons of the sheet.
enum CharsTarget : int {
    kCharsTargetDrawing = 1016,
    kCharsTargetLayer = 1017,
    kCharsTargetPage = 1018,
    kCharsTargetSelected = 1019,
};

// The record words the sheet's pages show and write back on OK.
const std::vector<ItemChars::Word>& SheetPageWords();

class ItemCharsSheet {
public:
    // Reads the drawing, the page, its current layer and the first selected
    // item (current layer first, then the other included layers).
    ItemCharsSheet(CDravDrawing& drawing, CDravPage& page);

    int Target() const { return m_target; }
    bool UseParent() const { return m_useParent; }
    bool HasSelection() const { return m_firstSelected != nullptr; }
    CDravDrwgItem* FirstSelected() const { return m_firstSelected; }

    // "Apply to:" a target: the pages show that target's working record;
    // colours picked for the previous target and not yet applied are dropped.
    void ChooseTarget(int target);
    // Box 1020: its text and whether it can be ticked.
    std::string UseParentText() const;
    bool UseParentEnabled() const { return m_target != kCharsTargetDrawing; }
    void SetUseParent(bool ticked);
    // "Default": the built-in record for the current target.
    void Default();

    // What the pages show.
    const ItemChars& Shown() const { return m_shown; }
    // A colour picked on a page: a different colour is kept and unticks box 1020.
    bool SetColor(ItemChars::Word word, std::uint32_t colour);
    // The "Display" boxes of "Other Labels" (27, 15, 20); box 1020 stays.
    void SetSwitch(ItemChars::Word word, bool on);
    bool SwitchEnabled(ItemChars::Word word) const;
    // The "Set Color..." button of a word.
    bool ColorButtonEnabled(ItemChars::Word word) const;

    // OK: the pages' fields go back into the target's working record.
    void Ok();
    // After OK.
    const ItemChars* GetTargetRecord() const;
    int GetApplyTarget() const { return m_target; }
    bool GetUseParent() const { return m_useParent; }

private:
    ItemChars& Working(int target);
    ItemChars InheritedSelected() const;
    ItemChars InheritedLayer() const;
    ItemChars PageOwnOrDrawing() const;

    CDravDrawing& m_drawing;
    CDravPage& m_page;
    CDravLayer* m_layer = nullptr;
    CDravDrwgItem* m_firstSelected = nullptr;
    ItemChars m_drawingRecord, m_pageRecord, m_layerRecord, m_selectedRecord;
    ItemChars m_shown;
    int m_target = kCharsTargetDrawing;
    bool m_useParent = false;
};

// What OK of "Drawing Item Colors" does to the drawing: asks before
// overriding own records below the target (caption "Drawing Item Colors"),
// then gives the target the record. Item changes form one undo group on the
// page. True when the drawing changed (it is then marked modified and
// `view` repainted whole).
bool ApplyItemChars(CDravDrawing& drawing, CDravPage& page, int target, const ItemChars& record, bool useParent,
                    CDravView* view);

// ---- one-item dialogs ----

enum class CharsDialogKind { Part, Wire, Bus, Art, Label };

struct CharsSwatch {
    std::string label;
    ItemChars::Word word;
};

// The dialog a caption names ("Part Characteristics" ...); Part when unknown.
CharsDialogKind CharsDialogKindOf(const std::string& caption);
std::string CharsDialogCaption(CharsDialogKind kind);
// The record word a label's colour lives in (LabelColorWord of drawing.h),
// none for -1.
std::optional<ItemChars::Word> LabelWordOf(int word);

class SingleItemChars {
public:
    // own: the item's own record or null; labelWord: the word a label's
    // colour lives in (Label only; none greys its button).
    SingleItemChars(CharsDialogKind kind, const ItemChars& parent, const ItemChars* own,
                    std::optional<ItemChars::Word> labelWord = std::nullopt);

    CharsDialogKind Kind() const { return m_kind; }
    std::string Caption() const { return CharsDialogCaption(m_kind); }
    std::vector<CharsSwatch> Swatches() const;
    const ItemChars& Working() const { return m_working; }
    const ItemChars& Parent() const { return m_parent; }
    bool UseParent() const { return m_useParent; }
    std::uint32_t Color(ItemChars::Word word) const { return m_working[word]; }
    bool ColorButtonEnabled(ItemChars::Word word) const;

    // "Set Color...": a different colour is stored and the box follows
    // whether the record equals the parent's.
    bool SetColor(ItemChars::Word word, std::uint32_t colour);
    // "Visible" of "Part Characteristics" (pin numbers, word 27).
    bool Visible() const { return m_working.on(ItemChars::showPinNumbers); }
    void SetVisible(bool on);
    // "Use Parent Characteristics": ticking takes the parent's record;
    // unticking keeps the colours.
    void SetUseParent(bool ticked);

private:
    CharsDialogKind m_kind;
    ItemChars m_parent;
    ItemChars m_working;
    std::optional<ItemChars::Word> m_labelWord;
    bool m_useParent = false;
};

// The record an item keeps after its dialog's OK: none when the result
// equals the parent's record.
std::optional<ItemChars> OwnRecordAfterEdit(const ItemChars& working, const ItemChars& parent);

} // namespace schematic
