// Where the Add Waveform dialog's sources come from: the filter lists of
// the two profiles, the launcher's mailbox, the clients' dispatch ids, and
// the real listing filter created by its ProgID.
#include "real_filter_viewer.h"
#include "recording_filter.h"

#include "common/ipc_billboard.h"
#include "platform/registry.h"
#include "testsupport/install_root_scope.h"
#include "testsupport/temporary_hive.h"
#include "viewer/dialogs/add_trace_model.h"
#include "viewer/dialogs/filter_list.h"
#include "viewer/dialogs/launcher_view.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/graph/graph_plot.h"

#include "viewer/document/suite_link.h"
#include "viewer/document/viewer_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>

namespace addtrace_test {
namespace {

using viewerdlg::FilterEntry;
using viewerdlg::FilterList;
using viewerdlg::kFilterCommandBase;

// Keeps the list's own order and any repeats, so a single comparison in the tests below checks
// content, order and duplicates together.
std::vector<std::string> prog_ids(const FilterList& list)
{
    std::vector<std::string> out;
    for (const FilterEntry& e : list.Entries())
        out.push_back(e.prog_id);
    return out;
}

TEST(FilterList, TheMachineListAddsToTheUsersAndNeitherHidesTheOther)
{
    FilterList list;
    // Five entries go in and four come out. "Trova.PellmarkFilter" in the second list equals
    // "trova.pellmarkfilter" in the first apart from case, so it is dropped and the first spelling
    // stays. The "/ProjFile" suffix makes a different id, so that entry survives beside it.
    list.LoadFrom({{"Trova.DorrikFilter", "CSDF (.csd)"}, {"trova.pellmarkfilter", "Machine listing"}},
                  {{"Trova.MirrelFilter", "Active Simtrel Simulation"},
                   {"Trova.PellmarkFilter", "Spice Output Files (.OUT)"},
                   {"Trova.PellmarkFilter/ProjFile", "Active Project Output File"}});
    EXPECT_EQ(prog_ids(list), (std::vector<std::string>{"Trova.DorrikFilter", "trova.pellmarkfilter",
                                                        "Trova.MirrelFilter", "Trova.PellmarkFilter/ProjFile"}));
    // A command is the base plus the entry's index in the merged list, not in the list it came
    // from: "Trova.MirrelFilter" is first in its own list but third after merging, hence base + 2.
    EXPECT_EQ(list.active_simulation_command, kFilterCommandBase + 2);
    EXPECT_EQ(list.project_output_command, kFilterCommandBase + 3);
    EXPECT_EQ(list.output_file_command, 0) << "a name differing in case is no built-in entry";
    // Lookup ignores case, while recognising a built-in entry does not: the lower-case listing
    // filter above counts as present but left output_file_command at 0.
    EXPECT_TRUE(list.HasProgId("TROVA.DORRIKFILTER"));
}

TEST(FilterList, EntriesPastTheHundredthAreChosenByTheirCommand)
{
    // 120 entries give valid commands from base to base + 119. The indexes tried below are both
    // ends and the two sides of the hundredth entry.
    std::vector<FilterEntry> many;
    for (int i = 0; i < 120; ++i)
        many.push_back({"Trova.Filter" + std::to_string(i), "Filter " + std::to_string(i)});
    FilterList list;
    list.LoadFrom({}, many);
    for (int index : {0, 99, 100, 119}) {
        const FilterEntry* entry = list.EntryForCommand(kFilterCommandBase + index);
        // Stops the test here on a null entry, since the next line dereferences it.
        ASSERT_NE(entry, nullptr) << index;
        EXPECT_EQ(entry->prog_id, "Trova.Filter" + std::to_string(index));
    }
    // One past the last entry, one before the first, zero (the value a list keeps for a built-in
    // it lacks) and a negative number must all give null rather than index outside the list.
    for (int command : {kFilterCommandBase + 120, kFilterCommandBase - 1, 0, -5})
        EXPECT_EQ(list.EntryForCommand(command), nullptr) << command;
}

TEST(FilterList, ReadsBothProfilesAndWritesTheBuiltInEntriesToTheUsers)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    const std::string machine_file = std::filesystem::temp_directory_path() / "addtrace-machine.reg";
    // A file left by an interrupted run would add its own entries to the machine's list and upset
    // the exact comparison below.
    std::filesystem::remove(machine_file);
    // Must come before the key is created, so that the entry is written to this scratch file and
    // Load later reads it from there.
    platform::setHiveFile(platform::RegHive::LocalMachine, machine_file);
    platform::RegKey::root(platform::RegHive::LocalMachine)
        .create("software\\Korvalen\\Trova5\\InFilters")
        .setString("Trova.DorrikFilter", "CSDF Files (.csd)");
    FilterList::WriteBuiltInEntries();
    FilterList list;
    list.Load();
    // The list is already loaded, so the machine hive can be moved off the scratch file before
    // that file is deleted; the expectations below use only the list.
    platform::setHiveFile(platform::RegHive::LocalMachine, "");
    std::filesystem::remove(machine_file);
    // The machine's entry comes first and the built-in ones follow. "Trova.PellmarkFilter" is
    // therefore at index 3, which is the base + 3 expected of output_file_command.
    EXPECT_EQ(prog_ids(list), (std::vector<std::string>{"Trova.DorrikFilter", "Trova.MirrelFilter",
                                                        "Trova.PellmarkFilter/ProjFile", "Trova.PellmarkFilter"}));
    EXPECT_EQ(list.Entries()[0].text, "CSDF Files (.csd)");
    EXPECT_EQ(list.output_file_command, kFilterCommandBase + 3);
}

// ---- The mailbox, read through the program's suite link

class MailboxView : public ::testing::Test {
protected:
    struct Present : graphdoc::LauncherPresence {
        bool IsLauncherRunning() override { return true; }
    } presence;
    graphdoc::RecordingViewerShell shell;
    // The process id keeps test programs running at the same time from sharing one block.
    std::string block = "mailboxview-" + std::to_string(::getpid());
    // Declared after presence, shell and block because members are initialised in declaration
    // order and the link is built from all three.
    graphdoc::SuiteLink link{presence, shell, block};
    void SetUp() override { ASSERT_NE(link.OpenBillboard(block), graphdoc::BillboardOpen::Failed); }
    // Writes the whole field, padding with zeros, so a short text leaves nothing of a longer one
    // from the case before. Text as long as the field gets no terminating zero, and anything
    // longer is cut off.
    void fill(IpcBillboard::TextField field, const std::string& text)
    {
        for (std::size_t i = 0; i < field.size; ++i)
            link.Billboard().setByte(field.offset + i, i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
};

TEST_F(MailboxView, TheProjectFileStaysInsideTheProjectFolder)
{
    // An accepted path is the folder, the circuit name and ".out" joined as they stand, so the
    // folder must already end in a backslash. Refused are an empty name, a name with a separator
    // or "..", and a folder with a ".." step. The last two cases depend on the field sizes: the
    // folder is 3 + 238 + 1 = 242 characters, and a larger field would leave room for a zero and
    // turn it into an ordinary folder.
    const struct {
        std::string circuit;
        std::string folder;
        const char* path; // null: no project
    } cases[] = {
        {"rc", "C:\\work\\", "C:\\work\\rc.out"},
        {"rc", "\\home\\u\\", "\\home\\u\\rc.out"},
        {"..", "C:\\work\\", nullptr},
        {"..\\..\\etc\\x", "C:\\work\\", nullptr},
        {"a/b", "C:\\work\\", nullptr},
        {"rc", "C:\\work\\..\\", nullptr},
        {"rc", "C:\\work", nullptr},
        {"", "C:\\work\\", nullptr},
        {std::string(40, 'a'), "C:\\work\\", nullptr},          // no terminating zero in the field
        {"rc", "C:\\" + std::string(238, 'f') + "\\", nullptr}, // a folder filling its field has no zero
    };
    for (const auto& c : cases) {
        fill(IpcBillboard::kCircuitName, c.circuit.substr(0, IpcBillboard::kCircuitName.size));
        fill(IpcBillboard::kProjectFolder, c.folder.substr(0, IpcBillboard::kProjectFolder.size));
        const viewerdlg::LauncherView view = viewerdlg::ReadLauncherView(&link);
        const auto path = viewerdlg::ProjectFilePath(view);
        if (c.path) {
            // The path is dereferenced next, so a missing one has to end the test.
            ASSERT_TRUE(path.has_value()) << c.circuit << " in " << c.folder;
            EXPECT_EQ(*path, c.path);
        } else {
            EXPECT_FALSE(path.has_value()) << c.circuit << " in " << c.folder;
        }
    }
}

TEST_F(MailboxView, ClosedOrAbsentMailboxShowsNoLauncher)
{
    EXPECT_FALSE(viewerdlg::ReadLauncherView(nullptr).open);
    // This link has its own block name and is never opened, unlike the fixture's link, which SetUp
    // opens.
    graphdoc::SuiteLink closed{presence, shell, block + "-closed"};
    EXPECT_FALSE(viewerdlg::ReadLauncherView(&closed).open);
    // Checked before the byte is set, so the change to true can only come from that one byte.
    EXPECT_FALSE(viewerdlg::ReadLauncherView(&link).simulator_running);
    link.Billboard().setByte(IpcBillboard::kSimulatorRunning, 1);
    EXPECT_TRUE(viewerdlg::ReadLauncherView(&link).simulator_running);
}

// ---- The clients' dispatch ids

class RecordingObject : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable kNone;
        // The function returns a reference, so the empty table has to outlive the call.
        return kNone;
    }
    // Records what the client sent and answers with an empty variant, so every wrapper called
    // below must cope with an empty result.
    platform::Variant invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args) override
    {
        last_id = id;
        last_kind = kind;
        last_args = args.size();
        return {};
    }
    // No member in the table below uses -1, so it marks that no call has arrived.
    platform::DispId last_id = -1;
    platform::CallKind last_kind = platform::CallKind::Method;
    std::size_t last_args = 0;
};

TEST(DispatchClients, EachMemberCallsItsIdWithItsArguments)
{
    auto object = std::make_shared<RecordingObject>();
    platform::CImportFilterDriver filter;
    platform::CSimSessionDriver session;
    platform::CMarriksAppDriver launcher;
    // All three clients share one recorder, which holds only the latest call; each case must be
    // checked before the next one runs.
    for (platform::DispatchClient* c : std::initializer_list<platform::DispatchClient*>{&filter, &session, &launcher})
        c->AttachDispatch(object);
    std::string text;
    platform::DataObjectSlot slot;
    using K = platform::CallKind;
    // Ids are per interface: 9, 10 and 11 occur for both the filter and the session, and 9 and 10
    // differ in call kind too. Id 20 serves both reading and writing one property, so there only
    // the kind and the argument count tell the calls apart.
    const struct {
        std::function<void()> call;
        platform::DispId id;
        K kind;
        std::size_t args;
    } cases[] = {
        {[&] { filter.Load("a"); }, 1, K::Method, 1},
        {[&] { filter.Plots(text); }, 2, K::Method, 1},
        {[&] { filter.Vectors("p", text); }, 3, K::Method, 2},
        {[&] { filter.UsableFilters(); }, 5, K::Method, 0},
        {[&] { filter.RecommendedFilters(); }, 6, K::Method, 0},
        {[&] { filter.SetFilters("x"); }, 7, K::Method, 1},
        {[&] { filter.GetSource(); }, 8, K::Method, 0},
        {[&] { filter.SetBasePath("/"); }, 9, K::Method, 1},
        {[&] { filter.UsableModifiers("p"); }, 10, K::Method, 1},
        {[&] { filter.SetModifier(1, "Mag"); }, 11, K::Method, 2},
        {[&] { filter.GetVectorLength("p"); }, 12, K::Method, 1},
        {[&] { filter.GetVectorData("p", "*", "y", "", 0, 5, slot); }, 13, K::Method, 7},
        {[&] { filter.WriteDspValue("v", 1.0); }, 14, K::Method, 2},
        {[&] { filter.FindDspNode("v"); }, 15, K::Method, 1},
        {[&] { filter.GetDspValue("v"); }, 16, K::Method, 1},
        {[&] { filter.GetMapSymbol(3); }, 17, K::Method, 1},
        {[&] { filter.ResetDspComm(); }, 18, K::Method, 0},
        {[&] { session.GetOutputText(); }, 9, K::PropertyGet, 0},
        {[&] { session.GetErrorText(); }, 10, K::PropertyGet, 0},
        {[&] { session.SendCommand(text); }, 11, K::Method, 1},
        {[&] { session.GetStringProperty20(); }, 20, K::PropertyGet, 0},
        {[&] { session.SetStringProperty20(text); }, 20, K::PropertyPut, 1},
        {[&] { launcher.GetSpiceAdvise(); }, 30, K::PropertyGet, 0},
    };
    for (const auto& c : cases) {
        // Without the reset, a call that never reached the object could pass on the id of the
        // previous case, as with the two neighbouring cases for id 20.
        object->last_id = -1;
        c.call();
        EXPECT_EQ(object->last_id, c.id);
        EXPECT_EQ(object->last_kind, c.kind) << c.id;
        EXPECT_EQ(object->last_args, c.args) << c.id;
    }
    // A client with no object attached must throw, not return an empty result that looks like an
    // answer.
    platform::CImportFilterDriver detached;
    EXPECT_THROW(detached.GetSource(), platform::DispatchError);
}

// ---- The real listing filter

TEST(ListingFilterEndToEnd, AddsAListedVectorThroughTheRealFilter)
{
    ASSERT_TRUE(std::filesystem::exists(PellmarkTestRoot() + "/etc/classes.reg")) << "build pellmark_filter_testroot";
    RealFilterViewer viewer(PellmarkTestRoot(), kListingFilterOnly);
    viewerdlg::CAddTraceModel& model = viewer.model;
    graphdoc::CTrovaDoc& doc = viewer.doc;

    ASSERT_EQ(model.OpenOutputFile(std::string(KORVALEN_TEST_DATA) + "/classic.out"), 1);
    EXPECT_EQ(model.GetCurrentAnalysis(), "TRAN");
    EXPECT_EQ(model.GetPointCount(), 3);
    // Points into the model's tree, so nothing that rebuilds the tree may come between this search
    // and SelectYItem.
    const viewerdlg::VectorItem* v2 = nullptr;
    for (const auto& item : model.YTree())
        if (item.text == "V(2)")
            v2 = &item;
    ASSERT_NE(v2, nullptr);
    // Add takes no argument and works from the model's current selection, so selecting has to come
    // first.
    model.SelectYItem(v2);
    model.Add();
    ASSERT_NE(doc.CurrentPlot(), nullptr);
    const graph::CGraphTrace* trace = doc.CurrentPlot()->FindTraceByName("V(2)");
    ASSERT_NE(trace, nullptr);
    // Ends the test on a short trace, because index 2 is read next.
    ASSERT_EQ(trace->GetLength(1), 3);
    // The first argument picks the series: 1 gives the vector's values, here the third and last
    // point, and 0 gives the x values, here the second point at 1e-3. Checking both shows that the
    // values and their positions each came through the filter.
    EXPECT_DOUBLE_EQ(trace->GetValue(1, 2, false), 2.2);
    EXPECT_DOUBLE_EQ(trace->GetValue(0, 1, false), 1e-3);
}

} // namespace
} // namespace addtrace_test
