// The drawing's artwork commands (arrow heads, line width, fill, colours of
// shapes and labels, connection-dot size), its tools (back-annotation,
// selected artwork to one art item, mixed-signal properties, model import),
// help on an item and the joined parameter text of the pages. Dialogs open
// through the editor's shell; every attribute change is one undo group on
// the page.
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/art.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/labels.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "symbols/shape_line.h"
#include "symbols/symbol_services.h"

#include <algorithm>

namespace schematic {

namespace {

// Arrow heads, line width and fill type each have three ids (plain, Shape and Popup) that lead to
// one handler. A new id has to be added here, in kArtCommands and in the switch of OnArtCommand;
// without the last, the drawing claims the command but OnArtCommand answers false.
enum ArtCommand : int {
    kArrowHeads = 33143,
    kArrowHeadsShape = 33156,
    kArrowHeadsPopup = 33195,
    kLineWidth = 33142,
    kLineWidthShape = 33154,
    kLineWidthPopup = 33193,
    kFillType = 33144,
    kFillTypeShape = 33155,
    kFillTypePopup = 33196,
    kArtColors = 33153,
    kDotSize = 33184,
    kBackAnnotate = 33141,
    kArtToSymbol = 33148,
    kMixedSignal = 33106,
    kImportModel = 33107,
};

// ArtCommandEnabled falls back on this list for ids that have no rule of their own, so an id
// listed here counts as enabled until a case is written for it.
constexpr int kArtCommands[] = {kArrowHeads,     kArrowHeadsShape, kArrowHeadsPopup, kLineWidth,     kLineWidthShape,
                                kLineWidthPopup, kFillType,        kFillTypeShape,   kFillTypePopup, kArtColors,
                                kDotSize,        kBackAnnotate,    kArtToSymbol,     kMixedSignal,   kImportModel};

// The help topics: the class library's command-help range.
constexpr std::int32_t kCommandHelpBase = 0x10000;

// A relative label can also cast to CDravLabel, so it is ruled out explicitly before the kind is
// compared.
bool IsFreeTextLabel(const CDravDrwgItem& item)
{
    const auto* label = platform::objectCast<CDravLabel>(&item);
    return label && !platform::objectCast<CDravRelativeLabel>(&item) && label->m_kind == kLabelFree;
}

// Decides what OnArtToSymbol may combine. Labels other than free text are not artwork, even though
// the colour command handles them.
bool IsArtwork(const CDravDrwgItem& item)
{
    return platform::objectCast<CDravDrwgShape>(&item) || platform::objectCast<CDravArt>(&item) ||
           IsFreeTextLabel(item);
}

// The selected items of a class on every layer of the page.
std::vector<CDravDrwgItem*> SelectedOf(const CDravPage& page, const platform::RuntimeClass& cls)
{
    // The result is a snapshot of pointers, so callers can change the items without disturbing a
    // walk over the page's layers.
    std::vector<CDravDrwgItem*> out;
    for (CDravDrwgItem* i : page.AllItems(&cls))
        if (i->m_selected)
            out.push_back(i);
    return out;
}

// Changes items one by one inside one new undo group: each is recorded
// before its change and redrawn after it.
class AttributeEdit {
public:
    // Constructing an edit opens nothing. The undo group starts at the first Apply, so a command
    // that finds every item already as chosen leaves no empty group behind.
    AttributeEdit(CDravPage& page, CDravView* view) : m_page(page), m_view(view) {}
    template <class Change>
    void Apply(CDravDrwgItem& item, Change change)
    {
        if (!m_started) {
            m_page.StartGroup();
            m_started = true;
        }
        // The duplicate must be taken before the change runs, because it is what undo puts back.
        m_page.RecordAttributeUndo(&item, item.Duplicate(), 1);
        change(item);
        // A wider pen or added arrow heads can change the extent, so the rectangle is worked out
        // again before the item is redrawn.
        item.m_rect = item.CalcBoundingRect();
        if (m_view)
            m_view->InvalidateItemInAllPanes(item);
        m_changed = true;
    }
    // Turns true with the first Apply. The commands test it to decide whether the drawing is
    // marked as modified.
    bool Changed() const { return m_changed; }

private:
    CDravPage& m_page;
    CDravView* m_view;
    bool m_started = false;
    bool m_changed = false;
};

// A copy of a shape turned as an item of that orientation shows it:
// mirrored first, then turned.
std::unique_ptr<symbols::CDravShape> OrientedCopy(const symbols::CDravShape& shape, int orientation)
{
    // Works on a duplicate, so the shape inside the shared symbol keeps its own position and
    // direction.
    std::unique_ptr<symbols::CDravShape> copy = shape.Duplicate();
    if (!copy)
        return nullptr;
    // Counter-clockwise quarter turns per code (1 is clockwise: three).
    static constexpr int kTurns[] = {0, 3, 2, 1, 0, 0, 3, 2, 1};
    // Codes outside 0 to 8 count as 0, which keeps the index inside the nine entries of kTurns.
    const int code = (orientation >= 0 && orientation <= 8) ? orientation : 0;
    // Codes 5 to 8 are the mirrored ones. Code 6, for example, flips once and then makes three
    // counter-clockwise turns, while code 2 only turns twice. Turning by a quarter before the flip
    // would give a different picture.
    if (code >= 5)
        copy->FlipAboutOrigin();
    for (int t = 0; t < kTurns[code]; ++t)
        copy->RotateAboutOrigin();
    return copy;
}

// Shifts only the origin. It is used twice on the way to a new symbol: first to bring a shape to
// its place on the page, then to move it relative to the centre.
void MoveShape(symbols::CDravShape& shape, Point32 by)
{
    shape.m_origin.x += by.x;
    shape.m_origin.y += by.y;
}

// The shapes of the selected artwork at their places on the page.
std::vector<std::unique_ptr<symbols::CDravShape>> CollectArtShapes(const std::vector<CDravDrwgItem*>& items)
{
    std::vector<std::unique_ptr<symbols::CDravShape>> shapes;
    // Each shape handed in is a copy owned by the result, so the selected items stay as they are
    // until the caller erases them. A null copy is skipped.
    auto take = [&](std::unique_ptr<symbols::CDravShape> s, Point32 at) {
        if (!s)
            return;
        MoveShape(*s, at);
        shapes.push_back(std::move(s));
    };
    // An art item is taken apart into the shapes of its symbol, each turned by the item's
    // orientation, so combining it again gives one flat list of shapes and not a symbol within a
    // symbol.
    for (CDravDrwgItem* item : items) {
        if (auto* art = platform::objectCast<CDravArt>(item)) {
            if (art->m_symbol)
                for (const auto& s : art->m_symbol->m_shapes)
                    take(OrientedCopy(*s, art->m_orientation), {art->m_x, art->m_y});
        } else if (auto* label = platform::objectCast<CDravLabel>(item)) {
            // A text label's text comes along as a text shape.
            take(label->m_text.Duplicate(), label->TextOrigin());
        } else if (symbols::CDravShape* s = item->GetShape()) {
            take(s->Duplicate(), {item->m_x, item->m_y});
        }
    }
    return shapes;
}

} // namespace

// The answer is an index into ItemChars::w, or -1 for a label without a colour word; callers must
// test for a negative value before indexing. The value kind matters only for operating-point
// labels.
int LabelColorWord(std::int32_t labelKind, std::int32_t valueKind)
{
    switch (labelKind) {
    case kLabelDefault:
    case kLabelFree: return ItemChars::artTextColor;
    case kLabelComment:
    case kLabelPart: return ItemChars::partLabelColor;
    case kLabelPinNode:
    case kLabelPathNode:
    case kLabelContinuation: return ItemChars::nodeColor;
    case kLabelOperatingPoint:
        switch (valueKind) {
        case kOpVoltage: return ItemChars::voltageOpColor;
        case kOpCurrent: return ItemChars::currentOpColor;
        case kOpPower: return ItemChars::powerOpColor;
        default: return -1;
        }
    default: return -1;
    }
}

// The value kind is stored in two separate classes, COPLabel and CRelOPLabel, so both are tried.
// Items that are not labels give -1.
int LabelColorWord(const CDravDrwgItem& item)
{
    const auto* label = platform::objectCast<CDravLabel>(&item);
    if (!label)
        return -1;
    std::int32_t value = kOpUnknown;
    if (const auto* op = platform::objectCast<COPLabel>(&item))
        value = op->m_op.kind;
    else if (const auto* rel = platform::objectCast<CRelOPLabel>(&item))
        value = rel->m_op.kind;
    return LabelColorWord(label->m_kind, value);
}

bool CDravDrawing::HandlesArtCommand(int id)
{
    return std::find(std::begin(kArtCommands), std::end(kArtCommands), id) != std::end(kArtCommands);
}

// Gives the enabled state without changing anything. The handlers check their conditions again,
// since a command can arrive from a key or a tool button.
bool CDravDrawing::ArtCommandEnabled(int id) const
{
    switch (id) {
    case kDotSize: {
        // Connection dots matter only where there are nodes, so one node still in use is enough.
        for (std::int32_t n = 0; n < m_nodes.Size(); ++n)
            if (m_nodes[n].useCount > 0)
                return true;
        return false;
    }
    case kBackAnnotate:
    case kArtToSymbol: {
        const CDravView* view = ActiveView();
        const CDravPage* page = view ? view->GetPage() : nullptr;
        if (!page || !page->HasIncludedItems())
            return false;
        // Back-annotation works without a selection; only the page with included items is
        // required.
        if (id == kBackAnnotate)
            return true;
        // Something to combine, and nothing selected that cannot be.
        bool artworkSelected = false;
        for (const CDravDrwgItem* i : page->IncludedItems()) {
            if (!i->m_selected)
                continue;
            // A selected item that is neither artwork nor a label disables the command at once.
            // Labels that are not free text are passed over here: they do not disable it, but they
            // do not count as something to combine either.
            if (!IsArtwork(*i) && !platform::objectCast<CDravLabel>(i))
                return false;
            artworkSelected = artworkSelected || IsArtwork(*i);
        }
        return artworkSelected;
    }
    case kMixedSignal:
    case kImportModel: return m_browser.Object() != nullptr;
    default: return HandlesArtCommand(id);
    }
}

// The result says whether the id was recognised, not whether anything changed. A cancelled dialog
// or a refused combination still gives true.
bool CDravDrawing::OnArtCommand(int id)
{
    switch (id) {
    case kArrowHeads:
    case kArrowHeadsShape:
    case kArrowHeadsPopup: OnArrowHeads(); break;
    case kLineWidth:
    case kLineWidthShape:
    case kLineWidthPopup: OnLineWidth(); break;
    case kFillType:
    case kFillTypeShape:
    case kFillTypePopup: OnFillType(); break;
    case kArtColors: OnArtColors(); break;
    case kDotSize: OnDotSize(); break;
    case kBackAnnotate: OnBackAnnotate(); break;
    case kArtToSymbol: OnArtToSymbol(); break;
    case kMixedSignal: OnMixedSignalProperties(); break;
    case kImportModel: OnImportModel(); break;
    default: return false;
    }
    return true;
}

void CDravDrawing::OnArrowHeads()
{
    CDravView* view = FindViewOfPage(nullptr);
    CDravPage* page = view ? view->GetPage() : nullptr;
    if (!page)
        return;
    EditorPreferences& prefs = m_app.Preferences();
    // The dialog starts with the values of the line found on the page, or with the preferences
    // when there is none.
    auto* line = platform::objectCast<CDravLine>(page->FindItemOfClass(CDravLine::kClass));
    auto* shape = line ? platform::objectCast<symbols::CShapeLine>(line->GetShape()) : nullptr;
    int type = shape ? shape->m_arrowEnds : prefs.arrowType;
    int style = shape ? shape->m_arrowStyle : prefs.arrowStyle;
    if (!m_app.Shell().ChooseArrowHeads(type, style))
        return;
    // With no line to change, the choice becomes the default kept in the preferences, and neither
    // the undo list nor the modified flag is touched.
    if (!line) {
        prefs.arrowType = type;
        prefs.arrowStyle = style;
        return;
    }
    AttributeEdit edit(*page, view);
    for (CDravDrwgItem* item : SelectedOf(*page, CDravLine::kClass))
        if (auto* s = platform::objectCast<symbols::CShapeLine>(item->GetShape()))
            if (s->m_arrowEnds != type || s->m_arrowStyle != style)
                edit.Apply(*item, [&](CDravDrwgItem&) {
                    s->m_arrowEnds = type;
                    s->m_arrowStyle = style;
                });
    if (edit.Changed())
        SetModifiedFlag(true);
}

void CDravDrawing::OnLineWidth()
{
    CDravView* view = FindViewOfPage(nullptr);
    CDravPage* page = view ? view->GetPage() : nullptr;
    if (!page)
        return;
    EditorPreferences& prefs = m_app.Preferences();
    CDravDrwgItem* found = page->FindItemOfClass(CDravDrwgShape::kClass);
    symbols::CDravShape* shape = found ? found->GetShape() : nullptr;
    EditorShell::LineWidthChoice choice;
    choice.width = shape ? static_cast<std::int32_t>(shape->m_penWidth) : prefs.penWidth;
    choice.style = shape ? shape->m_penStyle : 0;
    choice.units = prefs.penUnits;
    if (!m_app.Shell().ChooseLineWidth(choice))
        return;
    // The units belong to the dialog and not to a shape, so they are remembered in either case;
    // the width goes to the preferences only when no shape was found.
    prefs.penUnits = choice.units;
    if (!shape) {
        prefs.penWidth = choice.width;
        return;
    }
    // The pen width is unsigned. A choice of -5 is raised to 0 first, as a direct cast would turn
    // it into 4294967291.
    const auto width = static_cast<std::uint32_t>(std::max(0, choice.width));
    AttributeEdit edit(*page, view);
    for (CDravDrwgItem* item : SelectedOf(*page, CDravDrwgShape::kClass))
        if (symbols::CDravShape* s = item->GetShape(); s && s->m_penWidth != width)
            edit.Apply(*item, [&](CDravDrwgItem&) { s->m_penWidth = width; });
    if (edit.Changed())
        SetModifiedFlag(true);
}

void CDravDrawing::OnFillType()
{
    CDravView* view = FindViewOfPage(nullptr);
    CDravPage* page = view ? view->GetPage() : nullptr;
    if (!page)
        return;
    EditorPreferences& prefs = m_app.Preferences();
    const std::vector<CDravDrwgItem*> selected = SelectedOf(*page, CDravDrwgShape::kClass);
    const auto closed = std::find_if(selected.begin(), selected.end(), [](CDravDrwgItem* i) {
        // The static cast relies on SelectedOf having filtered by CDravDrwgShape::kClass.
        return static_cast<CDravDrwgShape*>(i)->ClosedFigure() && i->GetShape();
    });
    const bool haveClosed = closed != selected.end();
    int fill = haveClosed ? (*closed)->GetShape()->m_fill : prefs.fillType;
    if (!m_app.Shell().ChooseFillType(fill))
        return;
    // Codes 0 and 1 are kept and any other answer is stored as 2, so a returned 5 becomes 2.
    const std::int32_t code = (fill == 0 || fill == 1) ? fill : 2;
    if (!haveClosed) {
        prefs.fillType = code;
        return;
    }
    AttributeEdit edit(*page, view);
    // A closed figure is needed only to leave the preferences path. After that the code goes to
    // each selected item that has a shape and a different fill.
    for (CDravDrwgItem* item : selected)
        if (symbols::CDravShape* s = item->GetShape(); s && s->m_fill != code)
            edit.Apply(*item, [&](CDravDrwgItem&) { s->m_fill = code; });
    if (edit.Changed())
        SetModifiedFlag(true);
}

void CDravDrawing::OnArtColors()
{
    CDravView* view = FindViewOfPage(nullptr);
    CDravPage* page = view ? view->GetPage() : nullptr;
    if (!page)
        return;
    CDravDrwgItem* subject = nullptr;
    // The first selected shape or label is the subject: it decides which family is edited and
    // which values the dialog shows. An art item is not a subject, but it does receive the colours
    // when the subject is a shape.
    for (CDravDrwgItem* i : page->AllItems())
        if (i->m_selected && (platform::objectCast<CDravDrwgShape>(i) || platform::objectCast<CDravLabel>(i))) {
            subject = i;
            break;
        }
    if (!subject || !subject->m_layer)
        return;
    const bool isLabel = platform::objectCast<CDravLabel>(subject) != nullptr;
    const int subjectWord = isLabel ? LabelColorWord(*subject) : -1;
    const ItemChars* layerChars = subject->m_layer->GetCharacteristics();
    // Inherited colours come from the layer, then from the drawing's defaults, then from the
    // built-in ones.
    const ItemChars parent = layerChars ? *layerChars : m_defaultChars ? *m_defaultChars : ItemChars::Defaults();
    const ItemChars* own = subject->GetCharacteristics();
    // GetCharacteristics can answer with the layer's record, so a pointer equal to the layer's
    // means that the item has no colours of its own.
    const bool hasOwn = own && own != layerChars;
    // The dialog edits a copy; when it is cancelled the item's record has not been touched.
    ItemChars working = hasOwn ? *own : parent;
    const std::string caption = isLabel ? "Label Characteristics" : "Art Characteristics";
    if (!m_app.Shell().EditItemColors(caption, subjectWord, parent, working, hasOwn))
        return;
    // The colours the dialog sets, copied into every selected item of the
    // same family (into each label's own colour word).
    std::vector<std::pair<int, std::uint32_t>> chosen;
    // A label offers one colour, the word for its kind. When it has no such word, nothing is put
    // in the list.
    if (isLabel) {
        if (subjectWord >= 0)
            chosen.emplace_back(subjectWord, working.w[static_cast<std::size_t>(subjectWord)]);
    } else {
        for (ItemChars::Word w : {ItemChars::artLineColor, ItemChars::artFillColor, ItemChars::artTextColor})
            chosen.emplace_back(w, working[w]);
    }
    AttributeEdit edit(*page, view);
    for (CDravDrwgItem* item : page->AllItems()) {
        const bool sameFamily = isLabel ? platform::objectCast<CDravLabel>(item) != nullptr
                                        : (platform::objectCast<CDravDrwgShape>(item) != nullptr ||
                                           platform::objectCast<CDravArt>(item) != nullptr);
        if (!item->m_selected || !sameFamily || !item->m_layer)
            continue;
        const ItemChars* itemLayer = item->m_layer->GetCharacteristics();
        const ItemChars itemParent = itemLayer ? *itemLayer : parent;
        const ItemChars* current = item->GetCharacteristics();
        ItemChars record = current ? *current : itemParent;
        // For shapes the 0 only gets past the test below; the words actually written are the ones
        // in the chosen list.
        const int word = isLabel ? LabelColorWord(*item) : 0;
        if (word < 0)
            continue;
        // A label takes the colour in its own word. If the subject is a voltage label and a part
        // label is selected too, the part label gets that colour as partLabelColor, not as
        // voltageOpColor.
        for (const auto& [w, colour] : chosen)
            record.w[static_cast<std::size_t>(isLabel ? word : w)] = colour;
        // A record equal to the inherited one is not stored. The item then goes back to having no
        // colours of its own and follows later changes of its layer.
        const bool keepOwn = !(record == itemParent);
        // Equal colours are not enough to skip an item: one that holds its own record identical to
        // its layer's still needs an edit that removes it.
        const bool unchanged = current && *current == record && (item->OwnCharacteristics() != nullptr) == keepOwn;
        if (unchanged)
            continue;
        edit.Apply(*item, [&](CDravDrwgItem& i) { i.SetCharacteristics(keepOwn ? &record : nullptr); });
    }
    if (edit.Changed())
        SetModifiedFlag(true);
}

void CDravDrawing::OnDotSize()
{
    // This is a reference into the preferences, so assigning to it below stores the new size. No
    // item changes, hence no undo group and no modified flag, but every view draws dots and is
    // repainted.
    double& factor = m_app.Preferences().dotSize;
    double chosen = factor;
    if (!m_app.Shell().ChooseDotSize(factor, chosen) || chosen == factor)
        return;
    factor = chosen;
    for (CDravView* v : m_views)
        v->InvalidateAll();
}

void CDravDrawing::OnBackAnnotate()
{
    m_browser.BackAnnotateFromDDB();
}

void CDravDrawing::OnMixedSignalProperties()
{
    if (m_browser.Object())
        m_browser.DoParameters();
}

void CDravDrawing::OnImportModel()
{
    if (m_browser.Object())
        m_browser.Import();
}

bool CDravDrawing::OnArtToSymbol()
{
    CDravView* view = ActiveView();
    CDravPage* page = view ? view->GetPage() : nullptr;
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    if (!layer)
        return false;
    std::vector<CDravDrwgItem*> items;
    // The whole selection is checked before the first change, so one unsuitable item stops the
    // command with the page untouched.
    for (CDravDrwgItem* i : page->IncludedItems()) {
        if (!i->m_selected)
            continue;
        if (!IsArtwork(*i)) {
            platform::messages().beep(platform::mb::IconError);
            platform::messages().show("The selected items are not all artwork.", "Dravmont Error",
                                      platform::mb::IconError);
            return false;
        }
        items.push_back(i);
    }
    if (items.empty()) {
        // Reached by a key or a tool button while the menu entry is greyed.
        platform::messages().show(kNoArtworkSelectedMessage, "Dravmont", platform::mb::IconInformation);
        return false;
    }
    const std::string question =
        "Do you want to combine the " + std::to_string(items.size()) + " selected items into a single symbol?";
    if (platform::messages().show(question, "Dravmont", platform::mb::YesNo | platform::mb::IconQuestion) !=
        platform::id::Yes)
        return false;
    std::vector<std::unique_ptr<symbols::CDravShape>> shapes = CollectArtShapes(items);
    if (shapes.empty())
        return false;
    Rect32 bounds{};
    for (const auto& s : shapes)
        symbols::UnionRectEx(bounds, bounds, s->GetBoundingRect());
    // Integer division may put the centre off by a half. Edges at 100 and 301 give 200, and the
    // symbol's bounds then run from -100 to 101, so the width of 201 is kept.
    const Point32 centre{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    auto symbol = std::make_unique<CDravSymbol>();
    for (auto& s : shapes) {
        // The symbol's origin becomes the centre of the artwork. With the centre at x 200, a shape
        // at 150 is stored at -50, and the art item placed at 200 shows it at 150 again.
        MoveShape(*s, {-centre.x, -centre.y});
        symbol->m_shapes.push_back(std::move(s));
    }
    symbol->m_bounds = {bounds.left - centre.x, bounds.top - centre.y, bounds.right - centre.x,
                        bounds.bottom - centre.y};
    // Ownership of the new symbol passes to InternSymbol; from here on only the returned pointer
    // may be used.
    CDravSymbol* held = InternSymbol(std::move(symbol));
    if (!held) {
        platform::messages().show("Failed to create new art object.", "Dravmont Error", platform::mb::IconError);
        return false;
    }
    auto art = std::make_unique<CDravArt>();
    art->CDravDrwgItem::ConstructOnLayer(layer, held, -1);
    art->m_x = centre.x;
    art->m_y = centre.y;
    art->m_rect = art->CalcBoundingRect();
    // The use is counted before the item goes onto the page and is taken back below if adding
    // fails, so the count matches the items placed.
    AddSymbolUse(held, 1);
    // The unique pointer is moved into the page below, so a plain pointer is kept for the redraw.
    CDravArt* placed = art.get();
    // Erasing the originals and adding the art item come after one StartGroup, so that they are
    // undone together. The entries in items must not be used once EraseSelected has run.
    page->StartGroup();
    page->EraseSelected(view);
    if (!page->AddItemWithUndo(std::move(art), 1, layer)) {
        AddSymbolUse(held, -1);
        return false;
    }
    placed->m_rect = placed->CalcBoundingRect();
    view->InvalidateItemInAllPanes(*placed);
    SetModifiedFlag(true);
    return true;
}

bool CDravDrawing::ShowItemHelp(const CDravDrwgItem* item)
{
    if (!item)
        return false;
    // Labels are kept out of this branch even when they carry a part id, because their help
    // depends on the label kind.
    if (item->m_partId >= 0 && !platform::objectCast<CDravLabel>(item)) {
        m_browser.DisplayPropertyHelp(item->m_partId, 0);
        return true;
    }
    if (const auto* label = platform::objectCast<CDravLabel>(item)) {
        switch (label->m_kind) {
        case kLabelFree: m_app.Shell().ShowHelpTopic(kCommandHelpBase + 32780); return true;
        case kLabelComment:
        case kLabelPart: {
            // A part's label leads to the help of the part that owns it; without an owner there is
            // nothing to show.
            const auto* rel = platform::objectCast<CDravRelativeLabel>(item);
            if (!rel || !rel->m_owner)
                return false;
            m_browser.DisplayPropertyHelp(rel->m_owner->m_partId, 0);
            return true;
        }
        case kLabelOperatingPoint: m_app.Shell().ShowHelpTopic(kCommandHelpBase + 33180); return true;
        default: return false;
        }
    }
    const std::pair<const platform::RuntimeClass*, std::int32_t> topics[] = {
        {&CDravLine::kClass, 33134},     {&CDravPolyLn::kClass, 33135}, {&CDravPolyGn::kClass, 33136},
        {&CDravBezier::kClass, 33137},   {&CDravOval::kClass, 33138},   {&CDravRect::kClass, 33139},
        {&CDravRoundRect::kClass, 33140}};
    for (const auto& [cls, topic] : topics)
        if (&item->runtimeClass() == cls) {
            m_app.Shell().ShowHelpTopic(kCommandHelpBase + topic);
            return true;
        }
    return false;
}

std::string CDravDrawing::GetParametersText() const
{
    std::string text;
    for (const auto& page : m_pages) {
        // A line break goes in only where the text so far does not end with one. Pages "A" and "B"
        // give A, a break and B, and so do "A" with its own break and "B".
        if (!text.empty() && text.back() != '\n')
            text += "\r\n";
        text += page->GetParameterText();
    }
    return text;
}

} // namespace schematic
