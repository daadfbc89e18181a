// The commands the drawing handles itself (display switches, saving,
// revert, re-net, rubber-banding, auto-delete, preferences, subdrawings)
// and the drawing preferences kept in the editor's profile.
#include "platform/message_service.h"
#include "platform/registry.h"
#include "schematic/document/auto_delete.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/drawing_command_ids.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/page.h"

#include <cstring>

namespace schematic {

namespace {

// A display switch that flips one word of the drawing's default ItemChars. marksModified tells
// whether flipping it also counts as a change to the drawing.
struct Toggle {
    int command;
    ItemChars::Word word;
    bool marksModified;
};

// OnCommand and CommandChecked both search this table, so a row added here gets its action and its
// check mark together. ShowCurrentAndPowerOps is absent because it drives two words at once, and
// both methods treat it separately.
constexpr Toggle kToggles[] = {
    {drawcmd::ShowCurrentOps, ItemChars::showCurrentOps, false},
    {drawcmd::ShowPowerOps, ItemChars::showPowerOps, false},
    {drawcmd::ShowPartLabels, ItemChars::showPartLabels, true},
    {drawcmd::ShowNodeNumbers, ItemChars::showNodeNumbers, true},
    {drawcmd::ShowVoltageOps, ItemChars::showVoltageOps, true},
    {drawcmd::ShowObjects, ItemChars::showObjects, true},
    {drawcmd::ShowArt, ItemChars::showArt, true},
    {drawcmd::ShowPinNumbers, ItemChars::showPinNumbers, true},
};

// Fills out only when the stored entry has exactly the expected size; a missing entry or one of
// another length leaves it untouched. The bytes are copied raw, so T must be a plain data type.
template <class T>
bool ReadBlock(const char* entry, T& out, std::size_t size)
{
    auto bytes = platform::getProfileBinary(kEditorProfile, kPreferences, entry);
    if (!bytes || bytes->size() != size)
        return false;
    std::memcpy(&out, bytes->data(), size);
    return true;
}

} // namespace

bool CDravDrawing::OnCommand(int id)
{
    // Art commands are taken out first and never reach the table or the switch. A false answer at
    // the end means the drawing does not know the id.
    if (HandlesArtCommand(id))
        return OnArtCommand(id);
    for (const Toggle& t : kToggles)
        if (t.command == id) {
            ItemChars& c = *m_defaultChars;
            c.w[t.word] = c.w[t.word] ? 0 : 1;
            // The labels word copies the new state of the numbers word and is not flipped itself,
            // so the two agree afterwards even if they differed before.
            if (id == drawcmd::ShowNodeNumbers)
                c.w[ItemChars::showNodeLabels] = c.w[ItemChars::showNodeNumbers];
            for (CDravView* v : m_views)
                v->InvalidateAll();
            if (t.marksModified)
                SetModifiedFlag(true);
            return true;
        }
    switch (id) {
    case drawcmd::ShowCurrentAndPowerOps: {
        ItemChars& c = *m_defaultChars;
        // Turns both on only when both are off. With currents shown and powers hidden, the first
        // use hides both and the next shows both.
        const std::uint32_t both = (!c.w[ItemChars::showCurrentOps] && !c.w[ItemChars::showPowerOps]) ? 1 : 0;
        c.w[ItemChars::showCurrentOps] = both;
        c.w[ItemChars::showPowerOps] = both;
        for (CDravView* v : m_views)
            v->InvalidateAll();
        return true;
    }
    case drawcmd::ReNetAll: OnReNetAll(); return true;
    case drawcmd::FileSave: OnFileSave(); return true;
    case drawcmd::FileSaveAs: OnFileSaveAs(); return true;
    case drawcmd::FileSaveCopyAs: OnFileSaveCopyAs(); return true;
    case drawcmd::FileRevert: OnFileRevert(); return true;
    // Both ids run the same flip, so the setting changes whichever of the two arrives.
    case drawcmd::Rubberbanding:
    case drawcmd::NoRubberbanding: OnToggleRubberbanding(); return true;
    case drawcmd::AutoDelete: OnAutoDelete(); return true;
    case drawcmd::SavePreferences: OnSavePreferences(); return true;
    case drawcmd::RestoreDefaultPreferences: OnRestoreDefaultPreferences(); return true;
    case drawcmd::MinPrintLineWidth: OnMinPrintLineWidth(); return true;
    case drawcmd::MakeSubdrawing: OnMakeSubdrawing(); return true;
    case drawcmd::ReturnToParent: OnReturnToParent(); return true;
    case drawcmd::DrawingTree: m_browser.ShowTree(CurrentConfigNumber()); return true;
    case drawcmd::Export: m_browser.Export(); return true;
    case drawcmd::UpdateCache: m_browser.UpdateCache(); return true;
    case drawcmd::DrawingProperties: m_app.Shell().ShowDrawingProperties(*this); return true;
    case drawcmd::RefDesManual:
        // The views are updated on both sides of the switch, once with the window in its old state
        // and once in its new one.
        UpdatePageViews(0);
        m_app.Shell().ToggleRefDesWindow(*this);
        UpdatePageViews(0);
        return true;
    case drawcmd::RefDesAutomatic: m_app.Shell().RenumberRefDesByLocation(*this); return true;
    case drawcmd::PartsBinBarClose: return true;
    default: return false;
    }
}

bool CDravDrawing::CommandEnabled(int id)
{
    if (HandlesArtCommand(id))
        return ArtCommandEnabled(id);
    switch (id) {
    case drawcmd::ReturnToParent: return m_app.Shell().GetParentLink(this).parent != nullptr;
    case drawcmd::DrawingTree:
    // Whether a project is open is told from the text of its name, so this depends on the
    // browser's wording for the case without one.
    case drawcmd::Export: return !m_browser.GetProjectName().starts_with("No Project");
    // Ids the drawing does not handle are answered with true as well, so this cannot be used to
    // find out whether a command belongs here.
    default: return true;
    }
}

// Answers 1 for checked, 0 for unchecked and -1 for a command that has no check state at all.
int CDravDrawing::CommandChecked(int id) const
{
    const ItemChars& c = *m_defaultChars;
    for (const Toggle& t : kToggles)
        if (t.command == id)
            return c.w[t.word] ? 1 : 0;
    switch (id) {
    case drawcmd::ShowCurrentAndPowerOps:
        // Checked when either of the two is shown, the same condition under which OnCommand turns
        // both off.
        return (c.w[ItemChars::showCurrentOps] || c.w[ItemChars::showPowerOps]) ? 1 : 0;
    case drawcmd::Rubberbanding: return m_app.Preferences().rubberbanding ? 1 : 0;
    case drawcmd::NoRubberbanding: return m_app.Preferences().rubberbanding ? 0 : 1;
    case drawcmd::AutoDelete: return AutoDeleteChecked() ? 1 : 0;
    case drawcmd::RefDesManual:
    case drawcmd::RefDesAutomatic: return m_app.Shell().RefDesWindowOpen(*this) ? 1 : 0;
    default: return -1;
    }
}

// The printing minimum is a program setting: the items read it from the
// preferences when they print, and Save Preferences stores it.
void CDravDrawing::OnMinPrintLineWidth()
{
    // A reference into the preferences, so the assignment below changes the setting itself. The
    // choice is collected in a copy, which is dropped when the shell answers false.
    std::int32_t& minimum = m_app.Preferences().minPrintLine;
    std::int32_t chosen = minimum;
    if (m_app.Shell().ChooseMinPrintLineWidth(minimum, chosen))
        minimum = chosen;
}

void CDravDrawing::OnToggleRubberbanding()
{
    m_app.Preferences().rubberbanding = m_app.Preferences().rubberbanding ? 0 : 1;
}

void CDravDrawing::OnAutoDelete()
{
    CAutoDeleteDlg dialog(m_app, GetDrawingPathName(), true);
    dialog.Run();
}

bool CDravDrawing::AutoDeleteChecked() const
{
    // Read from the profile on each call and not from the preferences in memory. With no stored
    // entry the default of 1 makes it checked.
    return platform::getProfileInt(kEditorProfile, kPreferences, "AutoDelete", 1) > 0;
}

// ---- preferences ----

void DeleteStoredWindowPlacements()
{
    // Relies on the entries being numbered from Window0 without gaps, since the first missing
    // number ends the loop.
    for (int n = 0;; ++n) {
        const std::string entry = "Window" + std::to_string(n);
        if (!platform::getProfileBinary(kEditorProfile, kPreferences, entry))
            break;
        platform::deleteProfileEntry(kEditorProfile, kPreferences, entry);
    }
}

bool CDravDrawing::OnSavePreferences()
{
    const EditorPreferences& prefs = m_app.Preferences();
    // Every entry is tried; one that fails makes the answer false.
    bool written = true;
    auto writeInt = [&written](const char* entry, int value) {
        // The write stands to the left of && so that it still runs after an earlier entry has
        // failed.
        written = platform::writeProfileInt(kEditorProfile, kPreferences, entry, value) && written;
    };
    auto writeBytes = [&written](const char* entry, const void* data, std::size_t size) {
        written = platform::writeProfileBinary(kEditorProfile, kPreferences, entry, data, size) && written;
    };
    const std::int32_t pageSize[2] = {m_pageWidth, m_pageHeight};
    writeBytes("PageSize", pageSize, sizeof pageSize);
    std::uint8_t font[platform::LogFont::kSize];
    m_titleFont.encode(font);
    writeBytes("Font", font, sizeof font);
    std::uint8_t chars[ItemChars::kSize];
    // Each word is stored lowest byte first, whatever the machine's own order: 0x0102 becomes 02
    // 01 00 00. RestoreWindowState puts the words together in the same order, so the two loops
    // must change together.
    for (std::size_t i = 0; i < ItemChars::kWords; ++i)
        for (int b = 0; b < 4; ++b)
            chars[i * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(m_defaultChars->w[i] >> (8 * b));
    writeBytes("ItemChars", chars, sizeof chars);
    writeInt("TextStyle", prefs.textStyle);
    // The grid size is a fraction, 0.254 by default, while the profile entry is an integer, so it
    // is converted on the way out.
    writeInt("GridDivSize", StoredGridDivSize(prefs.gridDivSize));
    writeInt("SnapToGrid", prefs.snapToGrid ? 1 : 0);
    writeInt("Rubberbanding", prefs.rubberbanding);
    writeBytes("Border Information", m_border, sizeof m_border);
    writeInt("MinPrintLine", prefs.minPrintLine);
    return written;
}

bool CDravDrawing::OnRestoreDefaultPreferences()
{
    // Any answer other than Yes leaves both the profile and the running settings as they are.
    if (platform::messages().show("Are you sure you want to discard all previously saved preferences?", "",
                                  platform::mb::IconQuestion | platform::mb::YesNo) != platform::id::Yes)
        return false;
    // The list goes beyond what OnSavePreferences writes, with entries such as "Colors" and
    // "ShowGrid" among them.
    for (const char* entry :
         {"MainWindow",    "ScaleFactor", "PageSize",   "Font",        "ItemChars",     "Colors",
          "TextStyle",     "GridDivSize", "GridUnits",  "GridDivUnit", "ShowGrid",      "SnapToGrid",
          "ArtSnapToGrid", "ParamWarn",   "ShowRulers", "ShowToolBar", "Rubberbanding", "Border Information",
          "PenWidth",      "PenUnits",    "FillType",   "ArrowType",   "ArrowStyle"})
        platform::deleteProfileEntry(kEditorProfile, kPreferences, entry);
    DeleteStoredWindowPlacements();
    // Deleting entries only affects later reads of the profile, so the values in use are reset
    // here too, and the views are redrawn to show them.
    EditorPreferences& prefs = m_app.Preferences();
    prefs.textStyle = 1139;
    prefs.gridDivSize = 0.254;
    prefs.snapToGrid = true;
    prefs.rubberbanding = 0;
    m_pageWidth = 21590;
    m_pageHeight = 27940;
    m_titleFont = platform::LogFont{};
    m_titleFont.height = -400;
    m_titleFont.weight = 700;
    m_titleFont.setFace("Arial");
    *m_defaultChars = ItemChars::Defaults();
    m_border[0] = 35;
    m_border[1] = 1270;
    m_border[2] = 0;
    for (CDravView* v : m_views)
        v->InvalidateAll();
    return true;
}

void CDravDrawing::RestoreWindowState()
{
    // A drawing that came from a file, or is being opened through a hierarchy, keeps the settings
    // it has; the saved preferences are for the others.
    if (m_app.OpeningHierarchicalDrawing() || m_loadedFromFile)
        return;
    std::int32_t pageSize[2];
    // Each setting is restored independently, so an entry that is missing or has the wrong size
    // keeps its current value without holding up the rest.
    if (ReadBlock("PageSize", pageSize, sizeof pageSize)) {
        m_pageWidth = pageSize[0];
        m_pageHeight = pageSize[1];
    }
    if (auto font = platform::getProfileBinary(kEditorProfile, kPreferences, "Font");
        font && font->size() == platform::LogFont::kSize)
        m_titleFont = platform::LogFont::decode(font->data());
    if (auto chars = platform::getProfileBinary(kEditorProfile, kPreferences, "ItemChars");
        chars && chars->size() == ItemChars::kSize) {
        for (std::size_t i = 0; i < ItemChars::kWords; ++i) {
            std::uint32_t w = 0;
            for (int b = 0; b < 4; ++b)
                w |= std::uint32_t((*chars)[i * 4 + static_cast<std::size_t>(b)]) << (8 * b);
            // A stored value of 1 in these two colour words is passed over, and the colour already
            // in m_defaultChars stays.
            if ((i == ItemChars::currentOpColor || i == ItemChars::powerOpColor) && w == 1)
                continue;
            m_defaultChars->w[i] = w;
        }
    }
    std::int32_t border[4];
    // Accepts only an entry of four 32-bit values, 16 bytes, and m_border must have room for all
    // of them.
    if (ReadBlock("Border Information", border, sizeof border))
        std::memcpy(m_border, border, sizeof border);
}

bool CDravDrawing::RestorePreferredPartsMenu(PreferredPartsMenu* menu)
{
    // False tells the caller that no browser was there to fill the menu, and the menu has not been
    // touched.
    if (!m_browser.IsAttached())
        return false;
    m_browser.RestorePPLMenu(menu);
    return true;
}

} // namespace schematic
