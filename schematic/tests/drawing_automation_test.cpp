// The drawing's automation object: its table of members against the list
// of the interface, and what the members do on a drawing.
#include "test_support.h"

#include "common/ipc_billboard.h"
#include "common/ipc_mailbox.h"
#include "platform/automation_bus.h"
#include "platform/registry.h"
#include "schematic/document/auto_delete.h"
#include "schematic/document/drawing_dispatch.h"
#include "schematic/document/editor_shell.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <unistd.h>

namespace fs = std::filesystem;

namespace schematic::test {
namespace {

using platform::CallKind;
using platform::Variant;
using VT = platform::VarType;

// The interface as documented: id, name, parameter kinds, result kind
// (I int, B BOOL, S text, D dispatch object, R in-process reference).
struct Member {
    // Dispatch id, counted from 1. The table test finds the member's row at index id - 1, so id 54
    // sits at index 53.
    int id;
    const char* name;
    // One letter per parameter, in call order; an empty string means the member takes no
    // arguments.
    const char* params;
    char result; // 0 none
};

// The names are compared letter for letter and also looked up through idOfName, so their spelling
// is part of the interface: correcting one here makes the test fail.
constexpr Member kInterface[] = {
    {1, "GetProjName", "", 'S'},
    {2, "GetProjPathName", "", 'S'},
    {3, "GetCheckedSpiceSetupName", "", 'S'},
    {4, "SelectPart", "IB", 0},
    {5, "GetNextSelecedPart", "I", 'I'},
    {6, "GetConfig", "", 'I'},
    {7, "SetConfig", "I", 0},
    {8, "UdateNet", "I", 0},
    {9, "GetECnetList", "", 'S'},
    {10, "GetECNames", "", 'S'},
    {11, "SetECConfiguration", "S", 0},
    {12, "ActivateDoument", "", 0},
    {13, "FindSelect", "II", 0},
    {14, "SetECuserList", "S", 0},
    {15, "GetECuserList", "", 'S'},
    {16, "GetNetUserList", "", 'S'},
    {17, "InvalidatePart", "I", 0},
    {18, "DoQuit", "", 0},
    {19, "SetConfigByName", "S", 'I'},
    {20, "GetNextConfig", "I", 'I'},
    {21, "GetconfigName", "I", 'S'},
    {22, "GetECAnalList", "S", 'S'},
    {23, "GetECConfigNum", "S", 'I'},
    {24, "GetECConfigName", "I", 'S'},
    {25, "DoECdialog", "S", 0},
    {26, "SetDirty", "", 0},
    {27, "GetDirty", "", 'B'},
    {28, "DravDoFileSave", "", 'B'},
    {29, "UpdateTitle", "", 0},
    {30, "SetIpcPtr", "R", 0},
    {31, "SetMarriksDispatch", "D", 0},
    {32, "Activate", "", 0},
    {33, "OpenHierarcicalDrawing", "SSI", 0},
    {34, "SetInstanceNameMenu", "SB", 0},
    {35, "CompareSymbols", "IS", 'I'},
    {36, "ReplaceSymbol", "IS", 'I'},
    {37, "OpenSymbolEditor", "S", 'I'},
    {38, "LoadPPLmenu", "S", 0},
    {39, "ForwardMessage", "IIIIIII", 'I'},
    {40, "OnIdle", "I", 'B'},
    {41, "ExportEdifSchematic", "", 0},
    {42, "ExportBrowserAndEC", "", 0},
    {43, "ReorderPins", "IS", 0},
    {44, "ResetCurrentProject", "", 0},
    {45, "HasPart", "II", 'B'},
    {46, "GetDrawingZone", "I", 'S'},
    {47, "ExportWireWrapTable", "", 0},
    {48, "EditPartsBin", "SSSSIIII", 0},
    {49, "KillPartsBinEdit", "", 0},
    {50, "UpdateModifiedPart", "I", 0},
    {51, "InvokeSaveDataDialog", "I", 'I'},
    {52, "SetRadioSaveState", "I", 0},
    {53, "GetRadioSaveState", "", 'I'},
    {54, "GetNumPins", "I", 'I'},
};

// Turns one letter of the list into a variant kind. A result of 0 takes the default branch and
// becomes Empty, which is how a member without a result is expected to appear in the table. A
// mistyped letter also becomes Empty.
VT KindOf(char c)
{
    switch (c) {
    case 'I': return VT::Int32;
    case 'B': return VT::Bool;
    case 'S': return VT::String;
    case 'D': return VT::Object;
    case 'R': return VT::Reference;
    default: return VT::Empty;
    }
}

// Walks the documented list and compares name, id, kinds and handler with the drawing's own table,
// then tries two calls that must be refused.
TEST(DrawingAutomation, TheTableHasEveryMemberWithItsIdAndKinds)
{
    DrawingFixture f;
    // A plain reference holds no share in the object, so the fixture has to stay alive for as long
    // as d is used.
    platform::Dispatch& d = *f.drawing->DispatchObject();
    const platform::DispatchTable& table = d.dispatchTable();
    // Fatal on purpose: the loop indexes the table by id, and a shorter table would be read past
    // its end.
    ASSERT_EQ(table.size(), std::size(kInterface));
    for (const Member& m : kInterface) {
        const platform::DispatchMember& entry = table[static_cast<std::size_t>(m.id - 1)];
        EXPECT_STREQ(entry.name, m.name) << m.id;
        EXPECT_EQ(d.idOfName(m.name), m.id);
        EXPECT_EQ(entry.kind, platform::MemberKind::Method) << m.name;
        // Rebuilt from the letters so that count, order and kinds are compared in one step: "IB"
        // becomes Int32, Bool.
        std::vector<VT> params;
        for (const char* p = m.params; *p; ++p)
            params.push_back(KindOf(*p));
        EXPECT_EQ(entry.params, params) << m.name;
        EXPECT_EQ(entry.result, KindOf(m.result)) << m.name;
        EXPECT_NE(entry.handler, nullptr) << m.name;
    }
    // 55 is one past the last documented id, so it must be refused with an exception and not
    // answered with an empty value.
    EXPECT_THROW(d.invoke(55, CallKind::Method), platform::DispatchError);
    // Member 6 takes no parameters; one surplus argument is enough to have the call refused.
    EXPECT_THROW(d.invoke(6, CallKind::Method, {Variant::fromInt(1)}), platform::DispatchError) << "argument count";
}

// Follows the automation object from the drawing to its two receivers, uses it through the set-up
// object's pointer, then destroys the drawing and calls it once more.
TEST(DrawingAutomation, TheObjectReachesTheBrowserAndSetupAndOutlivesNoDrawing)
{
    // Held by pointer so that the drawing can be destroyed in the middle of the test while the
    // automation object is still referenced.
    auto fixture = std::make_unique<DrawingFixture>();
    DrawingFixture& f = *fixture;
    ASSERT_TRUE(f.browser->Last(49)) << "the browser object was given the drawing";
    ASSERT_TRUE(f.setup->drawing) << "and the set-up object";
    EXPECT_EQ(f.setup->drawing.get(), f.drawing->DispatchObject().get());
    // A second owner: after the reset the object itself still exists, and what is tested is how it
    // answers without its drawing.
    std::shared_ptr<platform::Dispatch> kept = f.setup->drawing;
    // Set after the object was handed over, so member 3 has to fetch the name from the set-up
    // object when called and not keep an earlier one.
    f.setup->configuration = "Fast";
    EXPECT_EQ(kept->invoke(3, CallKind::Method).toString(), "Fast");
    // Setting the radio save state must reach the browser too; the next line looks for the
    // resulting call 126.
    kept->invoke(52, CallKind::Method, {Variant::fromInt(3)});
    EXPECT_TRUE(f.browser->Last(126));
    fixture.reset();
    // Written as try and catch because the status inside the exception matters, not just that
    // something was thrown. ADD_FAILURE covers the case where the call returns normally.
    try {
        kept->invoke(6, CallKind::Method);
        ADD_FAILURE() << "a closed drawing answered";
    } catch (const platform::DispatchError& e) {
        EXPECT_EQ(e.status(), platform::DispatchStatus::ObjectNotRunning);
    }
}

TEST(DrawingAutomation, NamesPathsAndConfigurations)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    platform::Dispatch& x = *d.DispatchObject();
    // The _AS_ mark before the extension is dropped from the names handed out: amp_AS_.DWG is
    // reported as amp.DWG, both alone and with its folder.
    d.SetPathName("C:\\work\\amp_AS_.DWG", false);
    EXPECT_EQ(x.invoke(1, CallKind::Method).toString(), "amp.DWG");
    EXPECT_EQ(x.invoke(2, CallKind::Method).toString(), "C:\\work\\amp.DWG");
    EXPECT_EQ(f.app.Paths().Base(), "C:\\work\\");
    // Here nothing would be left in front of the extension, so the name is kept whole.
    d.SetPathName("C:\\work\\_AS_.DWG", false);
    EXPECT_EQ(d.GetProjName(), "_AS_.DWG");

    // Configurations numbered 3, 1, 7 (by the counter), two named alike.
    d.ReplaceConfigs({});
    for (int n : {3, 1, 7}) {
        // The counter is set before each construction because the new configuration takes its
        // number from it. The numbers are out of order so that the walk below can show it goes by
        // number and not by insertion.
        d.ConfigCounter() = n;
        d.AddConfig(CDravConfig::ConstructNamed(&d, n == 1 ? "Other" : "Same"))->SetLayer(0, true);
    }
    std::vector<int> order;
    // -1 both starts the walk and ends it; any other argument asks for the next higher number.
    for (int n = d.GetNextConfig(-1); n != -1; n = d.GetNextConfig(n))
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 7}));
    // 3 and 7 are both called "Same", and 7 is selected. It is the higher number and also the one
    // added last, so this line does not tell which of the two decides.
    EXPECT_EQ(x.invoke(19, CallKind::Method, {Variant::fromString("Same")}).toInt(), 7);
    EXPECT_EQ(d.CurrentConfigNumber(), 7);
    // An unknown name gives -1, the same value that ends the walk over the configurations.
    EXPECT_EQ(d.SetConfigByName("none"), -1);
    EXPECT_EQ(x.invoke(21, CallKind::Method, {Variant::fromInt(1)}).toString(), "Other");
    EXPECT_EQ(x.invoke(21, CallKind::Method, {Variant::fromInt(99)}).toString(), "");
    x.invoke(26, CallKind::Method);
    EXPECT_TRUE(x.invoke(27, CallKind::Method).toBool());
    // Emptied first so that the count of beeps below belongs to the UdateNet call alone.
    f.messages.clear();
    x.invoke(8, CallKind::Method, {Variant::fromInt(42)});
    EXPECT_EQ(f.messages.beeps.size(), 1u) << "UdateNet of a missing configuration beeps";
}

// A shell that keeps what the symbol editor was asked to open.
class SymbolEditorRequests : public EditorShell {
public:
    using EditorShell::EditorShell;
    // Records the request and opens nothing. The bar shows where the path was split, so an empty
    // symbol is visible as a trailing bar.
    void OpenSymbolEditor(const std::string& library, const std::string& symbol, CDravDrawing&) override
    {
        requests.push_back(library + "|" + symbol);
    }
    std::vector<std::string> requests;
};

// Sends three paths through member 37 and reads back how the drawing split them into library and
// symbol.
TEST(DrawingAutomation, OpenSymbolEditorKeepsTheLibraryPathsCase)
{
    DrawingFixture f;
    SymbolEditorRequests shell(f.app);
    f.app.SetShell(&shell);
    platform::Dispatch& x = *f.drawing->DispatchObject();
    // A library with a symbol behind a backslash, a library alone, and a path that names no
    // library. The extension is recognised in capitals and in small letters.
    for (const char* path : {"/home/Ann/Libs/My.SYM\\R.2", "/home/Ann/Libs/My.sym", "/home/Ann/no-library"})
        x.invoke(37, CallKind::Method, {Variant::fromString(path)});
    // The shell is declared after the fixture and so is destroyed before it; taking it out here
    // keeps the program context from holding a pointer to a dead object.
    f.app.SetShell(nullptr);
    // Two requests from three paths: the one without a library is dropped. The symbol R.2 arrives
    // as r.2, while the library path keeps its capitals, which matter on a case-sensitive file
    // system.
    EXPECT_EQ(shell.requests, (std::vector<std::string>{"/home/Ann/Libs/My.SYM|r.2", "/home/Ann/Libs/My.sym|"}));
}

TEST(DrawingAutomation, PartsSelectionZonesAndPins)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    // The last argument is the part number, by which the calls below find the part again.
    CDravPart* a = f.PlacePart(0, 0, 0, 5);
    CDravPart* b = f.PlacePart(0, -3000, 0, 6);
    platform::Dispatch& x = *d.DispatchObject();
    // The flag tells whether the earlier selection stays: part 6 is selected with true and joins
    // part 5.
    x.invoke(4, CallKind::Method, {Variant::fromInt(5), Variant::fromBool(false)});
    x.invoke(4, CallKind::Method, {Variant::fromInt(6), Variant::fromBool(true)});
    EXPECT_TRUE(a->m_selected && b->m_selected);
    // The same walk as over configurations: -1 starts it, and -1 comes back after the last
    // selected part.
    EXPECT_EQ(d.GetNextSelecedPart(-1), 5);
    EXPECT_EQ(d.GetNextSelecedPart(5), 6);
    EXPECT_EQ(d.GetNextSelecedPart(6), -1);
    // No part has the number -1; given with false it clears the whole selection.
    d.SelectPart(-1, false);
    EXPECT_FALSE(a->m_selected || b->m_selected);
    EXPECT_EQ(x.invoke(54, CallKind::Method, {Variant::fromInt(5)}).toInt(), 2);
    // A missing part counts as one without pins; it is not an error.
    EXPECT_EQ(d.GetNumPins(99), 0);
    EXPECT_TRUE(d.HasPart(6, -1));
    EXPECT_FALSE(d.HasPart(99, -1));

    // Zones: column and row from the part's centre, in inches from the
    // page corner inside the border; nothing while the border is hidden.
    EXPECT_EQ(d.GetDrawingZone(5), "");
    // With these two entries set the border counts as shown, and the same call that gave an empty
    // text above now gives a zone.
    d.m_border[2] = d.m_border[3] = 1;
    d.m_border[0] = 35;
    // The inner corner is at 25435, -25435 and a zone is 2540 wide and high, with y falling down
    // the page. The centre is 35795, -30715, which is 10360 to the right and 5280 down. That makes
    // column 4 and row 2; columns count from 0 and rows from A, hence 4C.
    a->m_rect = {25400 + 35 + 4 * 2540 + 100, -25400 - 35 - 2 * 2540 - 100, 25400 + 35 + 4 * 2540 + 300,
                 -25400 - 35 - 2 * 2540 - 300};
    EXPECT_EQ(d.GetDrawingZone(5), "4C");
    // Row 26 is the first past Z, and its expected letters are AB. Left and right are untouched,
    // so the column stays 4.
    a->m_rect.top = a->m_rect.bottom = -25400 - 35 - 26 * 2540 - 10;
    EXPECT_EQ(d.GetDrawingZone(5), "4AB");
    // Now 2550 above the inner corner, a little more than one row. A row above the corner gets a
    // minus sign before its letter.
    a->m_rect.top = a->m_rect.bottom = -25400 - 35 + 2540 + 10;
    EXPECT_EQ(d.GetDrawingZone(5), "4-C");
}

TEST(DrawingAutomation, PreferredPartsMenuAndInstanceNames)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    // Items are separated by commas and a lone dash makes a separator. The list fills entries 1 to
    // 3, behind an entry 0 that does not come from it.
    d.LoadPPLmenu("R1,-,C1,");
    const auto& menu = d.PPLMenu();
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[1].text, "R1");
    EXPECT_EQ(menu[1].command, 40000);
    EXPECT_EQ(menu[2].command, 0) << "a separator";
    EXPECT_EQ(menu[3].text, "C1");
    // The separator uses up no command number, so C1 follows R1 directly, 40001 after 40000.
    EXPECT_EQ(menu[3].command, 40001);

    // Names are separated by line breaks. With no listed name in use yet, the first one becomes
    // the instance name.
    d.SetInstanceNameMenu("X1\nX2\n", false);
    EXPECT_EQ(d.Work().instanceName, "X1");
    d.SetInstanceNameMenu("X3\nX2\n", false);
    EXPECT_EQ(d.Work().instanceName, "X3") << "a name no longer listed gives way to the first";
    // X3 is now second in the list but still present, so it stays; the first name is taken when
    // the current one is gone.
    d.SetInstanceNameMenu("X4\nX3\n", false);
    EXPECT_EQ(d.Work().instanceName, "X3");
}

TEST(RelativePaths, MadeRelativeAndBackAgain)
{
    RelativePaths paths;
    // The base is given as a drawing's full path; the results are relative to its folder.
    paths.SetBase("C:\\work\\prj\\amp.DWG");
    struct Case {
        const char* path;
        const char* relative;
        const char* absolute; // of the relative form
    } cases[] = {
        {"C:\\work\\lib\\a.sym", "..\\lib\\a.sym", "C:\\work\\lib\\a.sym"},
        {"C:\\work\\prj\\b.DWG", "b.DWG", "C:\\work\\prj\\b.DWG"},
        {"c:\\WORK\\prj\\sub\\c.DWG", "sub\\c.DWG", "C:\\work\\prj\\sub\\c.DWG"},
        {"D:\\other\\a.sym", "D:\\other\\a.sym", "D:\\other\\a.sym"},
    };
    // Each relative form is also fed back in. The third row shows that folders are compared
    // without regard to case and that the way back uses the base's own spelling: c:\WORK returns
    // as C:\work. A path on another drive is left as it is in both directions.
    for (const Case& c : cases) {
        EXPECT_EQ(paths.MakeRelative(c.path), c.relative) << c.path;
        EXPECT_EQ(paths.MakeAbsolute(c.relative), c.absolute) << c.relative;
    }
    EXPECT_EQ(paths.MakeAbsolute("D:\\x.sym"), "D:\\x.sym");
    // Leading blanks are dropped, and a path that starts with a backslash counts as complete, so
    // the base is not put in front.
    EXPECT_EQ(paths.MakeAbsolute("  \\root\\x.sym"), "\\root\\x.sym");
    EXPECT_EQ(paths.MakeAbsolute(""), "");
    // A base with forward slashes works too, but the absolute form comes back with backslashes.
    paths.SetBase("/tmp/k/top.DWG");
    EXPECT_EQ(paths.MakeRelative("/tmp/k/sub.DWG"), "sub.DWG");
    EXPECT_EQ(paths.MakeAbsolute("sub.DWG"), "\\tmp\\k\\sub.DWG");
}

TEST(DrawingCommands, DisplaySwitchesAndRubberbanding)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    struct Case {
        int command;
        ItemChars::Word word;
        // Whether switching also marks the drawing as modified; the current display is the one
        // switch here that does not.
        bool modifies;
    } cases[] = {{33088, ItemChars::showCurrentOps, false},
                 {33090, ItemChars::showPartLabels, true},
                 {33091, ItemChars::showNodeNumbers, true},
                 {33096, ItemChars::showPinNumbers, true}};
    for (const Case& c : cases) {
        // Cleared for each row, or the flag left by an earlier command would hide a switch that
        // fails to set it.
        d.SetModifiedFlag(false);
        const std::uint32_t before = d.Characteristics().w[c.word];
        EXPECT_TRUE(d.OnCommand(c.command));
        EXPECT_NE(d.Characteristics().w[c.word], before) << c.command;
        // The menu mark is 0 or 1 whatever nonzero value the word holds.
        EXPECT_EQ(d.CommandChecked(c.command), d.Characteristics().w[c.word] ? 1 : 0);
        EXPECT_EQ(d.IsModified(), c.modifies) << c.command;
    }
    // The table names the node numbers only; the word for node labels must have ended up with the
    // same value.
    EXPECT_EQ(d.Characteristics().w[ItemChars::showNodeLabels], d.Characteristics().w[ItemChars::showNodeNumbers]);
    // Two menu items show one setting from opposite sides, so their marks differ. Running both
    // commands brings the setting back to where it began.
    const int on = d.CommandChecked(33100);
    EXPECT_NE(on, d.CommandChecked(33101));
    d.OnCommand(33100);
    d.OnCommand(33101);
    EXPECT_EQ(d.CommandChecked(33100), on);
    // Both words start at 0, so the 1 found afterwards comes from the command and not from a
    // default.
    d.Characteristics().w[ItemChars::showCurrentOps] = 0;
    d.Characteristics().w[ItemChars::showPowerOps] = 0;
    d.OnCommand(33093);
    EXPECT_EQ(d.CommandChecked(33093), 1);
    EXPECT_EQ(d.Characteristics().w[ItemChars::showPowerOps], 1u);
}

// Two editors' drawings, each in a program context of its own: what one
// context holds (preferences, the installed dialogs, the base of relative
// paths, the autosave interval) is not seen from the other.
TEST(ProgramContext, SettingsOfOneContextAreNotSeenFromAnother)
{
    DrawingFixture first;
    DrawingFixture second;
    CDravDrawing& a = *first.drawing;
    CDravDrawing& b = *second.drawing;

    const int rubberbanding = b.CommandChecked(33100);
    // Both must start alike, or a difference after the toggle would prove nothing.
    ASSERT_EQ(a.CommandChecked(33100), rubberbanding);
    a.OnToggleRubberbanding();
    EXPECT_NE(a.CommandChecked(33100), rubberbanding);
    EXPECT_EQ(b.CommandChecked(33100), rubberbanding);

    // Constructing it installs it as the dialogs of the context it is given, and of that one
    // alone.
    const ScriptedBusDialog scripted(first.app);
    EXPECT_EQ(&first.app.Dialogs(), &scripted);
    EXPECT_NE(&second.app.Dialogs(), &scripted);

    a.SetPathName("C:\\one\\amp.DWG", false);
    b.SetPathName("C:\\two\\amp.DWG", false);
    // The returned texts are not needed. Both drawings ask before either base is read, so a base
    // shared between contexts would show the second folder twice.
    a.GetProjPathName();
    b.GetProjPathName();
    EXPECT_EQ(first.app.Paths().Base(), "C:\\one\\");
    EXPECT_EQ(second.app.Paths().Base(), "C:\\two\\");

    // A timer already running would make the last check pass without the modified flag having
    // started anything.
    for (CDravApp* app : {&first.app, &second.app})
        app->Shell().KillAutosaveTimer();
    // An interval of -1 switches autosave off, so setting the modified flag starts a timer in the
    // second context only.
    first.app.AutosaveInterval() = -1;
    a.SetModifiedFlag(true);
    b.SetModifiedFlag(true);
    EXPECT_FALSE(first.app.Shell().AutosaveTimerRunning()) << "autosave is off in the first";
    EXPECT_TRUE(second.app.Shell().AutosaveTimerRunning()) << "and still on in the second";
}

// Takes the place of the user: it presses the listed buttons in order until one closes the dialog.
struct ScriptedAutoDelete : AutoDeleteRunner {
    std::vector<CAutoDeleteDlg::Button> presses;
    int shown = 0;
    // Press returns true when the button closes the dialog. Cancel gives 2, any other closing
    // button 1, and a script that runs out without closing counts as cancelled, so the test cannot
    // hang.
    int RunModal(CAutoDeleteDlg& dialog) override
    {
        ++shown;
        for (auto b : presses)
            if (dialog.Press(b))
                return b == CAutoDeleteDlg::Cancel ? 2 : 1;
        return 2;
    }
};

TEST(AutoDelete, PolicyFromTheProfile)
{
    const std::string folder = testing::TempDir() + "auto_delete/";
    // Files left by an earlier run would falsify the checks on what was deleted.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* ext : {".OUT", ".CIR", ".CKT", ".PAR", ".TMP"})
        std::ofstream(folder + "amp" + ext) << "x";
    // Stored preferences outlive the fixture, so they are removed before the test and again at its
    // end.
    platform::deleteProfileSection(kEditorProfile, kPreferences);
    // Declared before the fixture, so it is destroyed after the program context that holds its
    // address.
    ScriptedAutoDelete runner;
    DrawingFixture f;
    f.app.SetAutoDeleteRunner(&runner);

    // Nothing stored: the command shows a check mark, closing does nothing,
    // and the dialog opens with the defaults.
    EXPECT_TRUE(f.drawing->AutoDeleteChecked());
    RunAutoDeleteOnClose(f.app, folder + "amp.DWG");
    EXPECT_EQ(runner.shown, 0);
    EXPECT_TRUE(fs::exists(folder + "amp.CKT"));
    CAutoDeleteDlg fresh(f.app, folder + "amp.DWG", true);
    fresh.Initialize();
    EXPECT_EQ(fresh.mode, 0);
    // The first two ticks are off by default, which is why amp.OUT and amp.CIR survive the
    // deletion below.
    EXPECT_EQ(fresh.flags, (std::array<int, 8>{0, 0, 1, 1, 1, 1, 1, 1}));

    // Mode 2: closing deletes the ticked files that exist, silently.
    fresh.mode = 2;
    // Saving is what passes the choice on: RunAutoDeleteOnClose gets no dialog, just the context
    // and the path, and reads mode and ticks from the profile.
    fresh.Press(CAutoDeleteDlg::SaveSelections);
    RunAutoDeleteOnClose(f.app, folder + "amp.DWG");
    EXPECT_EQ(runner.shown, 0);
    EXPECT_TRUE(fs::exists(folder + "amp.OUT"));
    EXPECT_TRUE(fs::exists(folder + "amp.CIR"));
    EXPECT_FALSE(fs::exists(folder + "amp.CKT"));
    EXPECT_FALSE(fs::exists(folder + "amp.PAR"));
    EXPECT_FALSE(fs::exists(folder + "amp.TMP"));
    EXPECT_TRUE(f.messages.shown.empty());

    // Mode 1: the dialog shows; Save Selections keeps it open; Cancel closes.
    CAutoDeleteDlg one(f.app, folder + "amp.DWG", true);
    one.Initialize();
    one.mode = 1;
    one.Press(CAutoDeleteDlg::SaveSelections);
    // The mode 2 run deleted this file; it has to exist again for the check after Cancel to mean
    // anything.
    std::ofstream(folder + "amp.CKT") << "x";
    runner.presses = {CAutoDeleteDlg::SaveSelections, CAutoDeleteDlg::Cancel};
    RunAutoDeleteOnClose(f.app, folder + "amp.DWG");
    EXPECT_EQ(runner.shown, 1);
    EXPECT_TRUE(fs::exists(folder + "amp.CKT"));

    // A path without a '.' deletes nothing.
    CAutoDeleteDlg none(f.app, folder + "amp", true);
    // Called directly, past mode and profile. The file amp.CKT lies right beside this path and
    // must still be left alone.
    none.DeleteFiles();
    EXPECT_TRUE(fs::exists(folder + "amp.CKT"));
    platform::deleteProfileSection(kEditorProfile, kPreferences);
}

TEST(Preferences, NewDrawingsTakeTheSavedOnesAndFilesKeepTheirOwn)
{
    platform::deleteProfileSection(kEditorProfile, kPreferences);
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    // Changed in one drawing and written to the profile by OnSavePreferences; the fixtures below
    // can learn the values from there.
    d.m_pageWidth = 30000;
    d.m_border[0] = 50;
    d.Characteristics().w[ItemChars::currentOpColor] = 1;
    d.OnSavePreferences();

    DrawingFixture fresh;
    fresh.drawing->RestoreWindowState();
    EXPECT_EQ(fresh.drawing->m_pageWidth, 30000);
    EXPECT_EQ(fresh.drawing->m_border[0], 50);
    EXPECT_EQ(fresh.drawing->Characteristics().w[ItemChars::currentOpColor], 255u)
        << "a stored word 21 of 1 is not taken";

    DrawingFixture loaded;
    // Marks the drawing as read from a file, so its own page width of 21590 stays and the stored
    // 30000 is ignored.
    loaded.drawing->m_loadedFromFile = 1;
    loaded.drawing->RestoreWindowState();
    EXPECT_EQ(loaded.drawing->m_pageWidth, 21590);

    // The answer is laid ready first because the command asks for confirmation while it runs.
    loaded.messages.answer(platform::id::Yes);
    loaded.drawing->OnRestoreDefaultPreferences();
    EXPECT_FALSE(platform::getProfileBinary(kEditorProfile, kPreferences, "PageSize"));
    platform::deleteProfileSection(kEditorProfile, kPreferences);
}

// An object that records how it is called and answers every call with a
// value of the kind asked.
class RecordingObject : public platform::Dispatch {
public:
    struct Call {
        platform::DispId id;
        CallKind kind;
        // The number of arguments is enough for the checks; their values are not kept.
        std::size_t args;
    };
    // Left empty: invoke is overridden below and answers without looking anything up in a table.
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table;
        return table;
    }
    // Notes the call, then adds an exclamation mark to each string passed by reference. The change
    // lets the caller see whether its own string was really handed over.
    Variant invoke(platform::DispId id, CallKind kind, platform::DispatchArgs args) override
    {
        calls.push_back({id, kind, args.size()});
        for (Variant& a : args)
            if (a.type() == VT::StringRef)
                *a.stringRef() += "!";
        return answer;
    }
    std::vector<Call> calls;
    // Returned for any member. A test replaces it when the wrapper it calls expects a number or an
    // object.
    Variant answer = Variant::fromString("answer");
};

// Attaches five wrappers to one recording object and checks, call by call, which id, kind and
// number of arguments arrive.
TEST(AutomationClients, WrappersCallTheirMembersByIdAndKind)
{
    auto object = std::make_shared<RecordingObject>();
    struct Case {
        std::function<void()> run;
        platform::DispId id;
        CallKind kind;
        std::size_t args;
    };
    CEditControlsDriver setup;
    CTrovaProbeDriver probe;
    CSimSessionDriver session;
    CLexmoDocDriver editor;
    CMarriksAppDriver launcher;
    for (DispatchClient* c : std::initializer_list<DispatchClient*>{&setup, &probe, &session, &editor, &launcher})
        c->AttachDispatch(object);
    // Kept outside the table because several wrappers write to it; the lambdas capture it by
    // reference, and the changes add up.
    std::string text = "v(1)";
    const Case cases[] = {
        {[&] { setup.GetConfiguration(); }, 2, CallKind::PropertyGet, 0},
        {[&] { setup.SetConfiguration("Fast"); }, 2, CallKind::PropertyPut, 1},
        {[&] { setup.GetEditControlsText("Tran"); }, 3, CallKind::Method, 1},
        {[&] { setup.GetNames(); }, 6, CallKind::Method, 0},
        {[&] { setup.SetEditControlsText("User", ".op"); }, 7, CallKind::Method, 2},
        {[&] { setup.SetDispatch(nullptr); }, 12, CallKind::Method, 1},
        {[&] { probe.SetAnalysisType(2); }, 1, CallKind::Method, 1},
        {[&] { probe.Plot(text, 1, 0); }, 2, CallKind::Method, 3},
        {[&] { probe.PlotVB("plot v(1)"); }, 3, CallKind::Method, 1},
        {[&] { probe.SetAnalysisKind(4); }, 9, CallKind::PropertyPut, 1},
        {[&] { probe.PlotVector(text, 0, 0); }, 10, CallKind::Method, 3},
        {[&] { session.SendCommand(text); }, 11, CallKind::Method, 1},
        {[&] { session.GetErrorText(); }, 10, CallKind::PropertyGet, 0},
        {[&] { session.GetOutputText(); }, 9, CallKind::PropertyGet, 0},
        {[&] { session.GetCurrentPlotName(); }, 17, CallKind::PropertyGet, 0},
        {[&] { session.SetCurrentPlotName(text); }, 17, CallKind::PropertyPut, 1},
        {[&] { session.GetPlotNames(); }, 18, CallKind::PropertyGet, 0},
    };
    for (const Case& c : cases) {
        c.run();
        // Fatal, since back() on an empty list is undefined.
        ASSERT_FALSE(object->calls.empty());
        EXPECT_EQ(object->calls.back().id, c.id);
        EXPECT_EQ(object->calls.back().kind, c.kind) << c.id;
        EXPECT_EQ(object->calls.back().args, c.args) << c.id;
    }
    // Four wrappers receive text: Plot, PlotVector, SendCommand and SetCurrentPlotName. Each adds
    // one mark, so four marks show that none of them worked on a copy.
    EXPECT_EQ(text, "v(1)!!!!") << "strings by reference come back changed";
    object->answer = Variant::fromInt(0);
    EXPECT_EQ(editor.openLib("dv/Catalux.log", "Index"), 0);
    EXPECT_EQ(object->calls.back().id, 1);
    // These two wrappers return an object, so the answer has to be one; the same pointer must come
    // back.
    object->answer = Variant::fromObject(object);
    EXPECT_EQ(launcher.GetSpiceAdvise(), object);
    EXPECT_EQ(object->calls.back().id, 30);
    EXPECT_EQ(launcher.GetTrovaAdvise(), object);
    EXPECT_EQ(object->calls.back().id, 28);
    setup.ReleaseDispatch();
    EXPECT_THROW(setup.GetNames(), platform::DispatchError) << "a client without its object says so";
}

// Removes the conditions for a connection one at a time, then grants them together, and at last
// takes away the launcher object.
TEST(AutomationClients, LauncherConnectionNeedsTheMailboxAndTheLauncherObject)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    // The billboard is a view of these bytes and the mailbox refers to the billboard, so writing
    // to the block below changes what the drawing sees.
    std::array<std::uint8_t, IpcBillboard::kSize> block{};
    IpcBillboard billboard{std::span<std::uint8_t, IpcBillboard::kSize>(block)};
    IpcMailbox mailbox{&billboard};
    EXPECT_FALSE(d.ConnectToLauncher());
    f.app.Mailbox() = &mailbox;
    auto launcher = std::make_shared<RecordingObject>();
    d.SetMarriksDispatch(launcher);
    struct Case {
        unsigned char present, running, busy;
        bool connects;
    } cases[] = {{0, 1, 0, false}, {1, 0, 0, false}, {1, 1, 1, false}, {1, 1, 0, true}};
    // The first three rows each break one condition: not present, not running, busy. The fourth
    // meets them together and connects.
    for (const Case& c : cases) {
        block[24] = c.present;
        block[48] = c.running;
        block[50] = c.busy;
        EXPECT_EQ(d.ConnectToLauncher(), c.connects);
    }
    ASSERT_TRUE(d.LauncherClient());
    EXPECT_EQ(d.LauncherClient()->Object(), launcher.get());
    // Releasing detaches the client but does not delete it, so it can still be asked whether it is
    // attached.
    d.ReleaseLauncherDispatch();
    EXPECT_FALSE(d.LauncherClient()->IsAttached());
    // The block still holds the values that connected before, so the refusal comes from the
    // missing object alone.
    d.SetMarriksDispatch(nullptr);
    EXPECT_FALSE(d.ConnectToLauncher()) << "no launcher object stored";
}

// Publishes an object on the session bus, reaches it by name through a wrapper, then withdraws it
// and tries the name again.
TEST(AutomationClients, AnObjectPublishedByARunningProgramIsReached)
{
    ASSERT_TRUE(platform::sessionBusAvailable())
        << "no session bus; run the test under dbus-run-session, as ctest does";
    // A program that publishes objects has an event loop.
    static int argc = 1;
    static char name[] = "drawing_automation_test";
    static char* argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, which must live as long as it does;
    // hence the static variables, and a writable array for the name.
    static QCoreApplication app(argc, argv);
    // The process id keeps test runs going on side by side on one bus from claiming the same name.
    const std::string progId = "Korvalen.TestProbe" + std::to_string(::getpid());
    auto object = std::make_shared<RecordingObject>();
    std::string error;
    ASSERT_TRUE(platform::registerActiveObject(progId, object, &error)) << error;
    CTrovaProbeDriver probe;
    ASSERT_TRUE(probe.CreateDispatch(progId.c_str()));
    probe.SetAnalysisType(3);
    // The call made through the bus name must arrive at the very object registered above.
    EXPECT_EQ(object->calls.back().id, 1);
    platform::revokeActiveObject(progId);
    // A new client is used because the first one already has its connection; this one has to look
    // up the withdrawn name and fail.
    CTrovaProbeDriver none;
    EXPECT_FALSE(none.CreateDispatch(progId.c_str()));
}

} // namespace
} // namespace schematic::test
