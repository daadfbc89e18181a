/*
 * Maps menu command ids to the document's handlers through two constant tables: kRanges, whose
 * handlers receive the id, and kSingles, with one row for each id. The membership test, the
 * running and the state query share the lookups find_range and find_single, so an id that can be
 * run also has a state. Ranges are searched before single ids. The cursor texts come from a table
 * of their own and need no document.
 */
#include "viewer/app/document_commands.h"

#include <algorithm>
#include <array>

namespace trova {

namespace {

using graphdoc::CTrovaDoc;

// Commands that act on the document's command id; each range runs one
// handler with the id and asks one update with it.
struct RangeCommand {
    // Both ends belong to the range, and run and state receive the id itself, so one row serves
    // neighbouring items.
    int first, last;
    void (*run)(CTrovaDoc&, int);
    CommandState (*state)(const CTrovaDoc&, int);
};

// Commands of one id.
struct SingleCommand {
    int id;
    void (*run)(CTrovaDoc&);
    CommandState (*state)(const CTrovaDoc&);
};

// State for a command that never shows a check mark: only the enabled half varies.
CommandState enabled(bool on)
{
    return {on, false};
}

// The first matching row wins, so keep the ranges disjoint and out of the ids in kSingles. The
// array size must grow with each new row: too many rows do not compile, but too few leave a zeroed
// row that would match id 0 with null handlers.
const std::array<RangeCommand, 7> kRanges{{
    {doccmd::ScaleLinear, doccmd::ScaleSmith + 1, [](CTrovaDoc& d, int id) { d.OnScaleType(id); },
     [](const CTrovaDoc& d, int id) { return d.OnUpdateScaleType(id); }},
    {doccmd::FirstAutoscale, doccmd::LastAutoscale, [](CTrovaDoc& d, int id) { d.OnAutoscaleCommand(id); },
     [](const CTrovaDoc& d, int id) { return d.OnUpdateAutoscaleCommand(id); }},
    {doccmd::RescaleNone, doccmd::RescaleTiled, [](CTrovaDoc& d, int id) { d.OnRescaleMode(id); },
     [](const CTrovaDoc& d, int id) { return d.OnUpdateRescaleMode(id); }},
    {doccmd::FirstCursor, doccmd::LastCursor, [](CTrovaDoc& d, int id) { d.OnCursorMenuCommand(id); },
     [](const CTrovaDoc& d, int id) { return d.OnUpdateCursorMenu(id); }},
    {doccmd::FirstLabel, doccmd::LastLabel,
     [](CTrovaDoc& d, int id) {
         // The label handler reports whether a refresh is due; on false the views are left as they
         // are.
         if (d.OnLabelCommand(id))
             d.RefreshViewsAndScaling();
     },
     [](const CTrovaDoc& d, int id) { return d.OnUpdateLabelCommand(id); }},
    {CTrovaDoc::kCmdAutoLabelCursor0, CTrovaDoc::kCmdAutoLabelCursor1, [](CTrovaDoc& d, int id) { d.OnAutoLabel(id); },
     [](const CTrovaDoc& d, int) { return enabled(d.IsAutoLabelEnabled()); }},
    {doccmd::TextLabel, doccmd::TextLabelAtPoint, [](CTrovaDoc& d, int) { d.OnTextLabel(); },
     [](const CTrovaDoc& d, int) { return enabled(d.OnUpdateNeedsPlots()); }},
}};

// Undo and redo may change the plots' x vectors: the x-axis link is
// checked again afterwards.
const std::array<SingleCommand, 21> kSingles{{
    {doccmd::Undo,
     [](CTrovaDoc& d) {
         d.OnEditUndo();
         d.RecheckXLink();
     },
     [](const CTrovaDoc& d) { return enabled(d.OnUpdateEditUndo()); }},
    {doccmd::Redo,
     [](CTrovaDoc& d) {
         d.OnEditRedo();
         d.RecheckXLink();
     },
     [](const CTrovaDoc& d) { return enabled(d.OnUpdateEditRedo()); }},
    {doccmd::Clear, [](CTrovaDoc& d) { d.OnEditClear(); },
     [](const CTrovaDoc& d) { return enabled(d.OnUpdateEditClear()); }},
    {doccmd::SelectAll, [](CTrovaDoc& d) { d.OnEditSelectAll(); },
     [](const CTrovaDoc& d) { return enabled(d.OnUpdateEditClear()); }},
    {CTrovaDoc::kCmdLinkXAxes, [](CTrovaDoc& d) { d.OnLinkXAxes(); },
     [](const CTrovaDoc& d) { return d.OnUpdateLinkXAxes(); }},
    {doccmd::FileProperties, [](CTrovaDoc& d) { d.OnFileProperties(); },
     [](const CTrovaDoc&) { return enabled(true); }},
    {doccmd::TraceProperties, [](CTrovaDoc& d) { d.OnTraceProperties(); },
     [](const CTrovaDoc& d) { return d.OnUpdateTraceProperties(); }},
    {doccmd::TracePropertiesAtPoint, [](CTrovaDoc& d) { d.OnTracePropertiesAtPoint(); },
     [](const CTrovaDoc& d) { return enabled(d.OnUpdateNeedsPlots()); }},
    {doccmd::RenameAxes, [](CTrovaDoc& d) { d.OnRenameAxes(); },
     [](const CTrovaDoc& d) { return d.OnUpdateRenameAxes(); }},
    {doccmd::HideSelected, [](CTrovaDoc& d) { d.OnHideSelectedTraces(); },
     [](const CTrovaDoc& d) { return d.OnUpdateHideSelectedTraces(); }},
    {doccmd::ShowAll, [](CTrovaDoc& d) { d.OnShowAllTraces(); },
     [](const CTrovaDoc& d) { return d.OnUpdateShowAllTraces(); }},
    {CTrovaDoc::kCmdLegendFont, [](CTrovaDoc& d) { d.OnLegendFont(); }, [](const CTrovaDoc&) { return enabled(true); }},
    {CTrovaDoc::kCmdLabelFont, [](CTrovaDoc& d) { d.OnLabelFont(); }, [](const CTrovaDoc&) { return enabled(true); }},
    {CTrovaDoc::kCmdUseRichTextLabels, [](CTrovaDoc& d) { d.OnUseRichTextLabels(); },
     [](const CTrovaDoc& d) {
         // The item is always enabled; only its check mark follows the document.
         return CommandState{true, d.IsRichTextLabelsChecked()};
     }},
    {CTrovaDoc::kCmdMargins, [](CTrovaDoc& d) { d.OnMargins(); },
     [](const CTrovaDoc& d) { return enabled(d.IsMarginsEnabled()); }},
    {CTrovaDoc::kCmdDoCommandScript, [](CTrovaDoc& d) { d.OnDoCommandScript(); },
     [](const CTrovaDoc& d) { return enabled(d.IsDoCommandScriptEnabled()); }},
    {CTrovaDoc::kCmdAbortCommandScript, [](CTrovaDoc& d) { d.OnAbortCommandScript(); },
     [](const CTrovaDoc& d) { return enabled(d.IsAbortCommandScriptEnabled()); }},
    {CTrovaDoc::kCmdRenamePlot, [](CTrovaDoc& d) { d.OnRenamePlot(); },
     [](const CTrovaDoc& d) { return enabled(d.IsRenamePlotEnabled()); }},
    {CTrovaDoc::kCmdLinkMasterTrace, [](CTrovaDoc& d) { d.OnLinkMasterTrace(); },
     [](const CTrovaDoc& d) {
         // Enabled and checked are asked separately, so the item can be greyed and still show its
         // check mark.
         return CommandState{d.IsLinkMasterTraceEnabled(), d.IsLinkMasterTraceChecked()};
     }},
    {CTrovaDoc::kCmdExportWaveforms, [](CTrovaDoc& d) { d.OnExportWaveforms(); },
     [](const CTrovaDoc& d) { return enabled(d.IsExportWaveformsEnabled()); }},
    {doccmd::HideAtPoint, [](CTrovaDoc& d) { d.OnHideSelectedTraces(); },
     [](const CTrovaDoc& d) { return d.OnUpdateHideSelectedTraces(); }},
}};

// Gives the row whose range holds the id, both ends included, or null. Id 32840 lies between 32839
// and 32855 and finds the cursor row. The pointer leads into the constant table, so it stays valid
// and is not owned by the caller.
const RangeCommand* find_range(int id)
{
    const auto it = std::find_if(kRanges.begin(), kRanges.end(),
                                 [id](const RangeCommand& r) { return id >= r.first && id <= r.last; });
    return it == kRanges.end() ? nullptr : &*it;
}

// Looks for an exact id and gives null when there is none. Ids served by kRanges are not found
// here, so callers need both lookups.
const SingleCommand* find_single(int id)
{
    const auto it = std::find_if(kSingles.begin(), kSingles.end(), [id](const SingleCommand& s) { return s.id == id; });
    return it == kSingles.end() ? nullptr : &*it;
}

// The Cursors items that name a cursor: the text with the number left open,
// whether the high cursor is meant, and the key.
struct CursorItemText {
    int id;
    const char* before;
    const char* after;
    // Chooses which number of the controlled pair goes between before and after.
    bool high;
    const char* key;
};

// Rows come in low and high pairs with the same wording. The cursor range also covers ids without
// a row, such as 32847; CursorMenuText gives an empty string for those.
constexpr CursorItemText kCursorTexts[] = {
    {32843, "Get X at Cursor ", "", false, "F7"},         {32844, "Get X at Cursor ", "", true, "F8"},
    {32845, "Get Y at Cursor ", "", false, "F5"},         {32846, "Get Y at Cursor ", "", true, "F6"},
    {32850, "Move Cursor ", " to X", false, "F3"},        {32851, "Move Cursor ", " to X", true, "F4"},
    {32852, "Move Cursor ", " <- to a(y)", false, "F11"}, {32853, "Move Cursor ", " <- to a(y)", true, "<--"},
    {32854, "Move Cursor ", " -> to a(y)", false, "F12"}, {32855, "Move Cursor ", " -> to a(y)", true, "-->"},
};

} // namespace

// Joins the wording, the cursor's number and, after a tab, the key. With low 0 and high 1, id
// 32850 gives "Move Cursor 0 to X", a tab and "F3", while 32851 takes the high number and gives
// "Move Cursor 1 to X", a tab and "F4".
std::string CursorMenuText(int id, int low, int high)
{
    for (const CursorItemText& t : kCursorTexts)
        if (t.id == id)
            return t.before + std::to_string(t.high ? high : low) + t.after + "\t" + t.key;
    return {};
}

bool IsDocumentMenuCommand(int id)
{
    return find_range(id) || find_single(id);
}

// Does not consult the item's state: a caller that must respect a disabled item asks
// DocumentMenuState first. True means the id was known and its handler was called, not that the
// document changed.
bool RunDocumentMenuCommand(graphdoc::CTrovaDoc& document, int id)
{
    if (const RangeCommand* r = find_range(id)) {
        r->run(document, id);
        return true;
    }
    if (const SingleCommand* s = find_single(id)) {
        s->run(document);
        return true;
    }
    return false;
}

std::optional<CommandState> DocumentMenuState(const graphdoc::CTrovaDoc* document, int id)
{
    const RangeCommand* r = find_range(id);
    // A range hit makes the second lookup needless, so at most one of r and s is set.
    const SingleCommand* s = r ? nullptr : find_single(id);
    // The id is tested before the document, so an unknown id gives nullopt even when no document
    // is open, and a known one gives a default state. The caller can thus tell a foreign command
    // from one that has nothing to act on.
    if (!r && !s)
        return std::nullopt;
    if (!document)
        return CommandState{};
    // The tests above leave exactly one of the two rows set, and a document to ask.
    return r ? r->state(*document, id) : s->state(*document);
}

} // namespace trova
