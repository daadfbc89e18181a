// The browser's automation interface: every member with its dispatch id and
// argument kinds against the interface's published table, reserved ids, the
// result conventions, and the library loaded by ProgID from the install tree.
#include "fake_drawing.h"

#include "platform/automation.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace browser;
using namespace browsertest;

namespace {

// Kinds: L long, S string, B BOOL, D double, P in-process address (a typed
// reference), N the in/out part id of the clipboard, O IDispatch*; "-" none.
struct Row {
    int id;
    const char* name;
    const char* params;
    const char* result;
};

// Rows are sorted by id with gaps at 103 to 105, 116 and 117, the ids that the refusal test below
// expects to be rejected. That leaves 102 + 10 + 11 = 123 rows for 128 ids. Names are spelled as
// the interface publishes them, odd capitals included, because they are looked up literally.
const Row kInterface[] = {
    {1, "GetPart", "PS", "S"},
    {2, "GetSymbol", "", "S"},
    {3, "DoBrowse", "P", "L"},
    {4, "GetPartName", "L", "S"},
    {5, "GetPartSymbolVariant", "L", "L"},
    {6, "GetLibraryPathName", "L", "S"},
    {7, "RetirePart", "L", "-"},
    {8, "GetNewPartId", "SL", "L"},
    {9, "GetPartSymbol", "L", "S"},
    {10, "SetPartSymbolVariant", "LL", "B"},
    {11, "DoLabel", "LS", "L"},
    {12, "GetLabelComment", "L", "S"},
    {13, "GetLabel", "L", "S"},
    {14, "InitNet", "L", "-"},
    {15, "MAkeDravmont", "LPL", "B"},
    {16, "MakeSpiceModels", "L", "B"},
    {17, "SetConfigName", "LS", "-"},
    {18, "GetConfigName", "L", "S"},
    {19, "GetDravmont", "LL", "S"},
    {20, "GetNextPart", "LLL", "L"},
    {21, "SetPartMode", "LLLL", "B"},
    {22, "SetMontTol", "DD", "-"},
    {23, "InitUnused", "", "-"},
    {24, "SetUsed", "L", "B"},
    {25, "DeleteUnused", "", "-"},
    {26, "GetNextUnusedPart", "L", "L"},
    {27, "GetNextUnhappyPart", "L", "L"},
    {28, "GetNextConfig", "L", "L"},
    {29, "CanEditComment", "L", "B"},
    {30, "GetReturnCode", "", "L"},
    {31, "GetNextProperty", "LL", "L"},
    {32, "getPropertyName", "LL", "S"},
    {33, "GetPropertyValue", "LL", "S"},
    {34, "GetPropertyType", "LL", "L"},
    {35, "GetPropertyMode", "LL", "L"},
    {36, "SetPropertyValue", "LLS", "B"},
    {37, "RestorePPLMenu", "P", "-"},
    {38, "MakeSubcircuit", "PPLSS", "L"},
    {39, "SerializeBrowser", "P", "B"},
    {40, "SerializeClipboardBegin", "P", "-"},
    {41, "SerializeClipboardEnd", "P", "-"},
    {42, "SerializeClipboardPart", "PN", "-"},
    {43, "IsDirty", "", "B"},
    {44, "Simulate", "B", "-"},
    {45, "marriks", "", "L"},
    {46, "textedit", "", "-"},
    {47, "trova", "", "-"},
    {48, "netEdit", "", "-"},
    {49, "setDispatch", "O", "-"},
    {50, "DoIpc", "", "-"},
    {51, "SetLabel", "LS", "-"},
    {52, "Dravmont4Convert", "S", "-"},
    {53, "MakeNewPartId", "SSL", "L"},
    {54, "SetPartSymbol", "LS", "-"},
    {55, "GetPinout", "LL", "S"},
    {56, "MechanicalProperties", "L", "-"},
    {57, "BrowserVersion", "", "L"},
    {58, "GetProjectName", "", "S"},
    {59, "CancelQuit", "", "-"},
    {60, "ReconnectToMarriks", "", "B"},
    {61, "OkToAtachTestpoint", "LSLL", "B"},
    {62, "GetPartKey", "L", "L"},
    {63, "InitializeFromNetlist", "S", "B"},
    {64, "SetPropertyMode", "LLL", "B"},
    {65, "GetNewPartIdX", "SSS", "L"},
    {66, "GetBrowserDoc", "", "P"},
    {67, "SetChildDocument", "PL", "-"},
    {68, "getNodeTypes", "SSL", "S"},
    {69, "sendSubAssyNodes", "SL", "-"},
    {70, "GetAssyNodes", "L", "S"},
    {71, "sendHiddenSubAssyNodes", "SL", "-"},
    {72, "SetSubAssyName", "SL", "-"},
    {73, "GetSubAssyNodes", "L", "S"},
    {74, "GetSubAssyHiddenNodes", "L", "S"},
    {75, "Export", "", "-"},
    {76, "GetInstanceNames", "", "S"},
    {77, "SetInstanceName", "S", "B"},
    {78, "GetProbeNodeName", "SL", "S"},
    {79, "ShowTree", "L", "-"},
    {80, "CheckCancelState", "", "B"},
    {81, "UpdateCache", "", "-"},
    {82, "Busy", "", "B"},
    {83, "SymbolEditorActive", "B", "-"},
    {84, "SetLotTol", "LSSS", "L"},
    {85, "SetCaseTol", "LSSS", "L"},
    {86, "GetLotTol", "LSS", "S"},
    {87, "GetCaseTol", "LSS", "S"},
    {88, "DoParameters", "", "-"},
    {89, "Import", "", "-"},
    {90, "SetParameters", "SBB", "B"},
    {91, "SetPartComments", "LS", "-"},
    {92, "ShowStdDlg", "", "-"},
    {93, "ShowMonteDlg", "", "-"},
    {94, "ShowOptDlg", "", "-"},
    {95, "ShowSweepDlg", "", "-"},
    {96, "ShowParamDlg", "", "-"},
    {97, "ShowToleranceDlg", "", "-"},
    {98, "DoAlter", "L", "-"},
    {99, "SeparateFromMarriks", "", "B"},
    {100, "JoinMarriks", "", "B"},
    {101, "GetRefDes", "L", "S"},
    {102, "OkToQuitMarriks", "B", "-"},
    {106, "BackAnnotateFromDDB", "", "-"},
    {107, "BrowseFootprint", "L", "-"},
    {108, "IsDrwgInProject", "L", "B"},
    {109, "SimulateProject", "B", "-"},
    {110, "SetRefNum", "LLL", "-"},
    {111, "GetRefNum", "L", "L"},
    {112, "GetPkgSize", "L", "L"},
    {113, "GetPkgIndex", "L", "L"},
    {114, "RestorePart", "L", "-"},
    {115, "GetIpcPtr", "", "P"},
    {118, "GetCompListIndex", "L", "L"},
    {119, "DisplayPartHelp", "S", "B"},
    {120, "GetPartNumValStr", "L", "S"},
    {121, "DisplayPropertyHelp", "LL", "-"},
    {122, "GetIdFromRefDes", "S", "L"},
    {123, "ExportDSP", "", "-"},
    {124, "UpdateCoreInductorRef", "L", "-"},
    {125, "ClearOldRefDes", "", "-"},
    {126, "SetRadioSaveState", "L", "-"},
    {127, "GetRadioSaveState", "", "L"},
    {128, "ValidatePart", "LL", "L"},
};

// Turns a variant type into the letter used in the rows above. A type without a letter becomes
// '?', which occurs in no row, so a member that starts using a new type fails the comparison until
// both the switch and the table know it.
char Kind(platform::VarType t)
{
    switch (t) {
    case platform::VarType::Int32: return 'L';
    case platform::VarType::String: return 'S';
    case platform::VarType::Bool: return 'B';
    case platform::VarType::Double: return 'D';
    case platform::VarType::Reference: return 'P';
    case platform::VarType::Int32Ref: return 'N';
    case platform::VarType::Object: return 'O';
    case platform::VarType::Empty: return '-';
    default: return '?';
    }
}

} // namespace

TEST(BrowserInterface, EveryMemberHasItsIdAndArgumentKinds)
{
    CBrowserApp app;
    PartBrowser b(app);
    const auto& table = b.dispatchTable();
    // An assertion rather than an expectation, because the loop indexes the table with row.id - 1.
    // The size counts the reserved ids too, so they hold a place in the table without being
    // callable.
    ASSERT_EQ(table.size(), 128u);
    std::size_t listed = 0;
    for (const Row& row : kInterface) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(b.idOfName(row.name), row.id);
        // Ids start at 1 and the table at 0, so id 1 is entry 0 and id 128 is entry 127. An entry
        // that is left out instead of reserved would shift the ones behind it onto the wrong id.
        const auto& m = table[static_cast<std::size_t>(row.id - 1)];
        std::string params;
        // The letters are joined in argument order and compared as one string, so a wrong count, a
        // wrong kind and a swapped pair all show up. GetPart, for example, must give exactly "PS".
        for (auto t : m.params)
            params += Kind(t);
        EXPECT_EQ(params, row.params);
        EXPECT_EQ(std::string(1, Kind(m.result)), row.result);
        ++listed;
    }
    // Guards the table in this test rather than the interface: a row dropped by mistake would
    // otherwise only mean one member less checked.
    EXPECT_EQ(listed, 123u); // 128 ids less the 5 reserved
}

TEST(BrowserInterface, ReservedAndUnknownIdsAreRefused)
{
    CBrowserApp app;
    PartBrowser b(app);
    // The ids cover both edges and the gaps: 0 lies just below the first member, 129 just above
    // the last, and the five between them are reserved.
    for (int id : {0, 103, 104, 105, 116, 117, 129}) {
        try {
            // The call must leave by exception, so the line after it records a failure if it
            // returns. An exception of another type is not caught here and fails the test as well.
            b.invoke(id, platform::CallKind::Method, {});
            ADD_FAILURE() << id;
        } catch (const platform::DispatchError& e) {
            EXPECT_EQ(e.status(), platform::DispatchStatus::MemberNotFound) << id;
        }
    }
    try {
        // Id 4 is GetPartName, which takes one long. Calling it with no arguments shows that a
        // known member with a wrong argument count is told apart from an unknown id by its status.
        b.invoke(4, platform::CallKind::Method, {});
        ADD_FAILURE();
    } catch (const platform::DispatchError& e) {
        EXPECT_EQ(e.status(), platform::DispatchStatus::BadParamCount);
    }
    EXPECT_THROW(b.idOfName(""), platform::DispatchError);
}

TEST(BrowserInterface, ResultConventions)
{
    Drawing d;
    // Goes through the by-name automation call instead of the C++ method, so name lookup and
    // argument and result conversion are part of what is tested. The argument list is moved on
    // because the lambda owns it.
    auto call = [&](const char* name, platform::DispatchArgs args = {}) { return d.doc->call(name, std::move(args)); };
    EXPECT_EQ(call("BrowserVersion").toInt(), 3);
    EXPECT_EQ(call("BrowserVersion").toInt(), 3);
    EXPECT_EQ(call("GetReturnCode").toInt(), 0);
    // Ids outside the table give neutral results and no errors.
    for (int id : {-1, 0, 7}) {
        // The drawing has no parts yet, so 7 is as much outside the table as -1 and 0. The neutral
        // value differs by member: an empty string for the name, -1 for the variant, 1 for the
        // package size and 0 for the key and the reference number.
        EXPECT_EQ(call("GetPartName", {Variant::fromInt(id)}).toString(), "");
        EXPECT_EQ(call("GetPartSymbolVariant", {Variant::fromInt(id)}).toInt(), -1);
        EXPECT_EQ(call("GetPartKey", {Variant::fromInt(id)}).toInt(), 0);
        EXPECT_EQ(call("GetPkgSize", {Variant::fromInt(id)}).toInt(), 1);
        EXPECT_EQ(call("GetRefNum", {Variant::fromInt(id)}).toInt(), 0);
    }
    // A non-zero mark is planted first. Without it the two DoLabel cases would look the same, as
    // both return 0: the negative id leaves the code at 5, the id past the table overwrites it
    // with 0.
    d.doc->lastResult = 5;
    EXPECT_EQ(call("DoLabel", {Variant::fromInt(-1), Variant::fromString("x")}).toInt(), 0);
    EXPECT_EQ(call("GetReturnCode").toInt(), 5); // negative id: unchanged
    EXPECT_EQ(call("DoLabel", {Variant::fromInt(3), Variant::fromString("x")}).toInt(), 0);
    EXPECT_EQ(call("GetReturnCode").toInt(), 0); // beyond the table: 0
    // The two kinds of bad id differ here: a negative one is refused, while 9, which is past the
    // end of the empty table, is answered with true.
    EXPECT_FALSE(call("CanEditComment", {Variant::fromInt(-1)}).toBool());
    EXPECT_TRUE(call("CanEditComment", {Variant::fromInt(9)}).toBool());
    call("SetRadioSaveState", {Variant::fromInt(42)});
    EXPECT_EQ(call("GetRadioSaveState").toInt(), 42);
    // One address per object, another for another drawing.
    Drawing other;
    EXPECT_EQ(call("GetBrowserDoc").toRef<PartBrowser>(), d.doc.get());
    EXPECT_EQ(call("GetBrowserDoc").toRef<PartBrowser>(), d.doc.get());
    EXPECT_EQ(other.doc->call("GetBrowserDoc").toRef<PartBrowser>(), other.doc.get());
}

TEST(BrowserInterface, LibraryIsCreatedByBothProgIdsAndUnloadsWhenNoObjectLives)
{
    // Each object dies at the end of its pass, so none is alive when the unload check further down
    // expects a count of zero.
    for (const char* progId : {kBrowserProgId, kBrowserEditorProgId}) {
        SCOPED_TRACE(progId);
        std::shared_ptr<platform::Dispatch> object;
        ASSERT_NO_THROW(object = platform::createObject(progId));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->call("BrowserVersion").toInt(), 3);
    }
    // RTLD_NOLOAD hands back a handle only if the library is already in the process, so a non-null
    // result proves that createObject loaded this very file. The handle still counts as a
    // reference and is given back by the dlclose at the end.
    void* lib = ::dlopen((std::string(KORVALEN_ROOT_DIR) + "/lib/libbrowser.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto canUnload = reinterpret_cast<int (*)()>(::dlsym(lib, "DllCanUnloadNow"));
    auto create = reinterpret_cast<platform::LibraryObjectFactory>(::dlsym(lib, "KorvalenCreateObject"));
    ASSERT_TRUE(canUnload && create);
    // This entry point answers 0 when the library may go and 1 while an object lives. The same
    // call is made before, during and after the life of one object.
    EXPECT_EQ(canUnload(), 0);
    EXPECT_EQ(create("{00000000-0000-0000-0000-000000000000}"), nullptr);
    // The factory returns a raw pointer that the caller owns. The object has to be destroyed
    // before dlclose, since its destructor's code lies in the library.
    std::unique_ptr<platform::Dispatch> object(create(kBrowserClsid));
    ASSERT_TRUE(object);
    EXPECT_EQ(canUnload(), 1);
    object.reset();
    EXPECT_EQ(canUnload(), 0);
    ::dlclose(lib);
}

TEST(BrowserLibrary, DocumentsBeginWithTheClassKeyLists)
{
    CBrowserApp app;
    PartBrowser b(app);
    // Every profile query gets an empty string, so the test does not read the settings of the
    // machine it runs on.
    b.SetProfileReader([](const std::string&) { return std::string(); });
    auto keys = [&b](char letter, int variant) {
        Part* part = b.CreatePart(letter, variant);
        auto* list = part ? part->GetClassKeys() : nullptr;
        // A missing part or a missing list is reported as {99}, which equals none of the expected
        // lists. It therefore fails as a mismatch instead of passing for an empty list or
        // dereferencing null.
        return list ? *list : std::vector<std::uint32_t>{99};
    };
    // The list depends on the variant as well as the letter: Y has one key for variants 0, 3 and 4
    // but two for variant 6.
    const struct {
        char letter;
        int variant;
        std::vector<std::uint32_t> keys;
    } cases[] = {{'R', 0, {0, 1}}, {'X', 0, {0, 1}}, {'E', 2, {0, 1}}, {'V', 0, {0}},    {'I', 0, {0}},
                 {'Y', 0, {0}},    {'Y', 3, {0}},    {'Y', 4, {0}},    {'Y', 6, {0, 1}}, {'A', 0, {0, 1}}};
    for (const auto& c : cases)
        EXPECT_EQ(keys(c.letter, c.variant), c.keys) << c.letter << c.variant;
}
