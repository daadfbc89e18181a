// The layout database commands over the real bridge library: the transfer's
// parts, pins and attributes as the database holds them, back-annotation
// from a layout built by hand (layout, part list and markers) changing the
// drawing's names, values and pin orders, and every way the bridge can
// refuse or fail being reported as a failure.
#include "board_fixture.h"
#include "fake_drawing.h"

#include "browser/exports/layout_database.h"
#include "pcbbridge/cordwin_bridge.h"
#include "pcbbridge/ddb_element.h"
#include "pcbbridge/tests/layout_elements.h"
#include "platform/library_entry.h"
#include "platform/message_service.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>

using namespace browser;
using namespace browsertest;

namespace {

std::string LayoutScratch(const std::string& name)
{
    const std::string folder = testing::TempDir() + "layout_database/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + name;
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".jnl");
    return path;
}

std::string BridgePath()
{
    return std::string(KORVALEN_ROOT_DIR) + "/lib/libcordwin.so";
}

// The bridge loaded for an operation, asserted to load.
std::unique_ptr<LayoutBridgeLibrary> LoadBridge(LayoutOperation operation)
{
    std::string error;
    auto bridge = LayoutBridgeLibrary::Load(BridgePath(), operation, error);
    EXPECT_NE(bridge, nullptr) << error;
    EXPECT_TRUE(error.empty()) << error;
    return bridge;
}

// Reads what the database holds through the bridge's single calls.
class DatabaseReader {
public:
    DatabaseReader()
    {
        std::string error;
        library_ = platform::LoadedLibrary::Open(BridgePath(), error);
        EXPECT_NE(library_, nullptr) << error;
        get_ = reinterpret_cast<GetAttribute>(library_->Entry("con_getddbpattrib"));
        scan_ = reinterpret_cast<ScanClass>(library_->Entry("con_scanddbclass"));
    }
    // The value, or "<answer>" when the attribute is not there.
    std::string Attribute(const std::string& path, int part, const char* pin, const char* name) const
    {
        char value[41] = "";
        const int found = get_(path.c_str(), std::to_string(part).c_str(), pin, name, value);
        return found == 1 ? std::string(value) : "<" + std::to_string(found) + ">";
    }
    std::vector<std::string> Elements(const std::string& path, int classCode) const
    {
        std::vector<std::string> names;
        char name[41] = "";
        while (scan_(path.c_str(), name, classCode) == 0)
            names.emplace_back(name);
        return names;
    }

private:
    using GetAttribute = int (*)(const char*, const char*, const char*, const char*, char*);
    using ScanClass = int (*)(const char*, char*, int);
    std::unique_ptr<platform::LoadedLibrary> library_;
    GetAttribute get_ = nullptr;
    ScanClass scan_ = nullptr;
};

// A part of a layout: its name on the board, its package and its pins, each
// the physical pin name and the part-list pin it stands for.
struct LayoutPin {
    std::string physical;
    int partListEntry = 0;
    int partListPin = 0;
};
struct LayoutPart {
    std::string name;
    std::string package;
    std::vector<LayoutPin> pins;
};

// A routed layout of a transferred design as the layout system stores it:
// the part list (class 201) naming the part elements and their pins, the
// layout (class 200) with the parts as placed and their attributes, and the
// marker (class 202) that asks for back-annotation.
struct HandBuiltLayout {
    std::vector<std::pair<int, std::vector<std::string>>> partList; // part id, transferred pin names
    std::vector<LayoutPart> parts;
    // (layout part, attribute, value) of the layout, routed back to the
    // part element's attribute of the same name.
    std::vector<std::tuple<std::string, int, std::string, std::string>> attributes;

    void Store(const std::string& path, const std::string& name) const
    {
        using ddbtest::LayoutItems;
        LayoutItems list;
        for (std::size_t k = 0; k < partList.size(); ++k) {
            const auto& [partId, pins] = partList[k];
            list.I(1).S(std::to_string(partId)).S("").I(static_cast<int>(pins.size()));
            for (std::size_t j = 0; j < pins.size(); ++j)
                list.S(pins[j]).S("").I(static_cast<int>(k)).I(static_cast<int>(j));
        }
        for (const auto& [layoutPart, partId, attribute, value] : attributes)
            list.I(3).S(layoutPart).S(attribute).S(std::to_string(partId)).S(attribute);
        list.I(0);
        LayoutItems layout;
        layout.I(3);
        for (const auto& [layoutPart, partId, attribute, value] : attributes)
            layout.I(1).S(layoutPart).I(0).I(4).S(attribute).S(value).I(0);
        for (const LayoutPart& part : parts) {
            layout.I(2).S(part.name).S(part.package).I(static_cast<int>(part.pins.size())).I(0);
            for (const LayoutPin& pin : part.pins)
                layout.S(pin.physical).I(0).I(3).I(pin.partListEntry).I(pin.partListPin).I(0);
        }
        layout.I(0);
        ddb::DdbAccess access;
        const int handle = access.OpenDatabase(path, ddb::DdbOpenMode::Update);
        ASSERT_GE(handle, 0);
        ddbtest::StoreLayoutElement(access, handle, 201, name, list);
        ddbtest::StoreLayoutElement(access, handle, 200, name, layout);
        ddbtest::StoreLayoutElement(access, handle, 202, name, LayoutItems().I(0));
        ASSERT_EQ(access.CloseDatabase(handle), 0);
    }
};

// The amplifier with a regulator whose five node rows exceed its package's
// three pins.
struct LayoutFixture : BoardFixture {
    int reg = -1;
    explicit LayoutFixture(CBrowserApp& app = LibraryApp()) : BoardFixture(app)
    {
        reg = AddOpAmp("REG5", "regulator.lib", {"V+", "ADJ", "OUT", "SENSE", ""});
        d.doc->SelectConfig(0);
    }

    // The pin names the transfer stores for a part, in row order.
    std::vector<std::string> PinNames(int partId)
    {
        std::vector<std::string> names;
        for (const BoardPart& part : Collect().parts)
            if (part.partId == partId)
                for (const BoardNodeRow& row : part.nodeRows)
                    names.push_back(row.pinName);
        return names;
    }

    std::string Transfer(const std::string& name)
    {
        const std::string path = LayoutScratch(name);
        auto bridge = LoadBridge(LayoutOperation::Transfer);
        const LayoutResult result = TransferToLayoutDatabase(*d.doc, bridge->Calls(), path);
        EXPECT_EQ(result.outcome, LayoutOutcome::Done) << result.error;
        return path;
    }

    // The board: R1 placed as R5 with the value 4k7; both op-amp sections
    // in one package X7, the first with its inputs swapped.
    HandBuiltLayout Routed()
    {
        HandBuiltLayout layout;
        for (int id : {r1, xa, xb})
            layout.partList.emplace_back(id, PinNames(id));
        layout.parts.push_back({"R5", "R0805", {{"1", 0, 0}, {"2", 0, 1}}});
        layout.parts.push_back(
            {"X7", "DIP8", {{"2", 1, 0}, {"3", 1, 1}, {"1", 1, 2}, {"5", 2, 0}, {"6", 2, 1}, {"7", 2, 2}}});
        layout.attributes.emplace_back("R5", r1, "$val", "4k7");
        return layout;
    }
};

std::string ValueOf(Part& part)
{
    for (int row = 0; row < part.instanceRowCount; ++row)
        if (const char* n = part.InstanceRow(row).name; n && std::string(n) == kRowValue)
            return part.GetProperty(row);
    return "<none>";
}

} // namespace

TEST(LayoutDatabase, PartNamesLoseALetterAfterADigit)
{
    const std::pair<const char*, const char*> cases[] = {
        {"U1A", "U1"}, {"R10", "R10"}, {"Q2b", "Q2"}, {"XAB", "XAB"}, {"", ""}, {"A", "A"}, {"U12AB", "U12AB"},
    };
    for (const auto& [designator, name] : cases)
        EXPECT_EQ(LayoutPartName(designator), name) << designator;
}

// The transfer writes the netlist element and the attributes of each part;
// the regulator's rows beyond its package's pins become attributes named
// after their pins, except the row without a net.
TEST(LayoutDatabase, TransferStoresPartsPinsAndAttributes)
{
    LayoutFixture f;
    const std::string path = f.Transfer("transfer.ddb");
    DatabaseReader db;
    EXPECT_EQ(db.Elements(path, 901), std::vector<std::string>{"main"});
    const std::vector<std::string> regulatorPins = f.PinNames(f.reg);
    ASSERT_EQ(regulatorPins.size(), 5u);
    const std::string beyond4 = "$" + regulatorPins[3], beyond5 = "$" + regulatorPins[4];
    const std::string within = "$" + regulatorPins[0];
    const struct {
        int part;
        std::string attribute;
        std::string value;
    } cases[] = {
        {f.r1, "$spname", "R1"},   {f.r1, "$val", "10k"},     {f.r1, "$rlext", "0805"}, {f.c1, "$spname", "C1"},
        {f.c1, "$val", "1u"},      {f.xa, "$spname", "X1"},   {f.xb, "$spname", "X1"},  {f.xa, "$rlext", "DIP8"},
        {f.reg, "$rlext", "SOT3"}, {f.reg, beyond4, "SENSE"}, {f.reg, beyond5, "<0>"},  {f.reg, within, "<0>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.Attribute(path, c.part, "", c.attribute.c_str()), c.value) << c.part << " " << c.attribute;
}

// Transfer, layout, back-annotation: the bridge folds the layout into the
// "$" attributes, and the drawing takes the names, the value and the pin
// order the board gave its parts.
TEST(LayoutDatabase, BackAnnotationRenamesRevaluesAndReordersTheDrawingsParts)
{
    LayoutFixture f;
    const std::string path = f.Transfer("backanno.ddb");
    f.Routed().Store(path, "board");
    auto bridge = LoadBridge(LayoutOperation::BackAnnotation);
    f.d.fake->pinOrders.clear();
    const int marksBefore = f.d.fake->dirtyMarks;
    const LayoutResult result = BackAnnotateFromLayoutDatabase(*f.d.doc, bridge->Calls(), path, nullptr);
    ASSERT_EQ(result.outcome, LayoutOutcome::Done) << result.error;

    DatabaseReader db;
    const std::vector<std::string> amp = f.PinNames(f.xa);
    ASSERT_EQ(amp.size(), 3u);
    const struct {
        int part;
        std::string pin;
        const char* attribute;
        const char* value;
    } attributes[] = {
        {f.r1, "", "$", "R5"},    {f.r1, "", "$val", "4k7"}, {f.xa, "", "$", "X7"},         {f.xb, "", "$", "X7"},
        {f.xa, amp[0], "$", "2"}, {f.xa, amp[1], "$", "3"},  {f.xa, amp[2], "$", "1"},      {f.xb, amp[0], "$", "5"},
        {f.c1, "", "$", "<0>"},   {f.r2, "", "$", "<0>"},    {f.xa, "", "$ulname", "DIP8"},
    };
    for (const auto& c : attributes)
        EXPECT_EQ(db.Attribute(path, c.part, c.pin.c_str(), c.attribute), c.value) << c.part << " " << c.pin;
    EXPECT_TRUE(db.Elements(path, 202).empty()) << "the markers are gone";

    const struct {
        int part;
        const char* refDes;
        const char* value;
    } drawing[] = {
        {f.r1, "R5", "4k7"}, {f.r2, "R2", "100k"}, {f.c1, "C1", "1u"}, {f.xa, "X7A", nullptr}, {f.xb, "X7B", nullptr},
    };
    for (const auto& c : drawing) {
        Part& part = *f.d.doc->partAt(c.part);
        EXPECT_EQ(part.refDes, c.refDes) << c.part;
        if (c.value) {
            EXPECT_EQ(ValueOf(part), c.value) << c.part;
        }
        // What the drawing shows: the label it asks for (the fixture's
        // untouched parts keep the label of their creation).
        const std::string label = f.d.doc->GetLabel(c.part);
        EXPECT_EQ(label.rfind(c.refDes, 0), 0u) << label;
        if (c.part == f.r1) {
            EXPECT_EQ(label, "R5\r\n4k7\r\n");
        }
    }
    // Section A's inputs are swapped on the board: physical 2, 3, 1 stand at
    // places 1, 0, 2 of its pins "3 2 1"; section B is in order.
    const std::vector<std::pair<int, std::string>> orders = {{f.xa, "1\t0\t2\t"}};
    EXPECT_EQ(f.d.fake->pinOrders, orders);
    EXPECT_EQ(result.changedValues, 1);
    EXPECT_EQ(result.reorderedParts, 1);
    EXPECT_EQ(result.renamedParts, 2) << "R1, and X1A with its package";
    EXPECT_GT(f.d.fake->dirtyMarks, marksBefore);
    for (int id : {f.r1, f.xa})
        EXPECT_NE(std::find(f.d.fake->invalidated.begin(), f.d.fake->invalidated.end(), id),
                  f.d.fake->invalidated.end())
            << id;

    // Once more: no markers now, the parts are read as they are and nothing
    // changes.
    const LayoutResult again = BackAnnotateFromLayoutDatabase(*f.d.doc, bridge->Calls(), path, nullptr);
    ASSERT_EQ(again.outcome, LayoutOutcome::Done) << again.error;
    EXPECT_EQ(again.renamedParts, 0);
    EXPECT_EQ(again.changedValues, 0);
    EXPECT_EQ(f.d.doc->partAt(f.r1)->refDes, "R5");
}

// Layouts whose names hold "_log" are no layouts to back-annotate; one left
// needs no choice, several ask the user, whose Cancel changes nothing.
TEST(LayoutDatabase, TheLayoutToBackAnnotateIsChosenOnlyAmongSeveral)
{
    const struct {
        std::vector<std::string> layouts;
        std::optional<std::string> answer;
        int asked;
        LayoutOutcome outcome;
        const char* r1;
    } cases[] = {
        {{"board", "board_log"}, std::nullopt, 0, LayoutOutcome::Done, "R5"},
        {{"board", "spare"}, std::string("board"), 1, LayoutOutcome::Done, "R5"},
        {{"board", "spare"}, std::nullopt, 1, LayoutOutcome::Cancelled, "R1"},
        {{"a_log"}, std::nullopt, 0, LayoutOutcome::Failed, "R1"},
    };
    for (const auto& c : cases) {
        LayoutFixture f;
        const std::string path = f.Transfer("choice.ddb");
        for (const std::string& name : c.layouts)
            f.Routed().Store(path, name);
        auto bridge = LoadBridge(LayoutOperation::BackAnnotation);
        int asked = 0;
        std::vector<std::string> offered;
        const LayoutResult result =
            BackAnnotateFromLayoutDatabase(*f.d.doc, bridge->Calls(), path, [&](const std::vector<std::string>& l) {
                ++asked;
                offered = l;
                return c.answer;
            });
        EXPECT_EQ(result.outcome, c.outcome) << c.layouts.front() << ": " << result.error;
        EXPECT_EQ(asked, c.asked) << c.layouts.front();
        if (asked) {
            EXPECT_EQ(offered, c.layouts);
        }
        EXPECT_EQ(f.d.doc->partAt(f.r1)->refDes, c.r1) << c.layouts.front();
    }
}

namespace {

// Bridge calls that fail, put in place of the real ones one at a time.
int FailingClear()
{
    return -1;
}
int FailingStorePart(const char*, const char*)
{
    return -3;
}
int FailingStorePin(const char*, const char*, const char*)
{
    return -5;
}
int FailingWrite(const char*, const char*)
{
    return -3;
}
int FailingSetBatch(const char*, int, const char* const*, const char* const*, const char* const*, const char* const*,
                    int*)
{
    return -1;
}
// The call works but refuses its last entry.
int RefusingSetBatch(const char*, int count, const char* const*, const char* const*, const char* const*,
                     const char* const*, int* results)
{
    for (int i = 0; i < count; ++i)
        results[i] = i + 1 == count ? -1 : 0;
    return 0;
}
int FailingScan(const char*, char*, int)
{
    return -1;
}
int FailingBackAnnotate(const char*, const char*)
{
    return -1;
}
int FailingGetBatch(const char*, int count, const char* const*, const char* const*, const char* const*, char*,
                    int* results)
{
    for (int i = 0; i < count; ++i)
        results[i] = -2;
    return 0;
}

// A bridge of another build that hands out a value with a line break: each
// "$val" read comes back as that value.
int HostileValueGetBatch(const char*, int count, const char* const*, const char* const*, const char* const* attributes,
                         char* values, int* results)
{
    constexpr char kHostile[] = "1k\"\n/../x";
    for (int i = 0; i < count; ++i) {
        const bool value = std::string_view(attributes[i]) == "$val";
        if (value)
            std::memcpy(values + static_cast<std::size_t>(i) * ddb::kNameBufferSize, kHostile, sizeof kHostile);
        results[i] = value ? 1 : 0;
    }
    return 0;
}

} // namespace

// Every bridge call's answer counts: a refused or failed call ends the
// operation as failed, says what failed, and leaves the drawing as it was.
TEST(LayoutDatabase, EveryFailedBridgeCallFailsTheOperation)
{
    const struct {
        const char* what;
        LayoutOperation operation;
        std::function<void(LayoutBridgeCalls&)> spoil;
        const char* error; // the start of the message
    } cases[] = {
        {"clear", LayoutOperation::Transfer, [](LayoutBridgeCalls& c) { c.clear = FailingClear; },
         "The layout bridge could not be cleared"},
        {"store part", LayoutOperation::Transfer, [](LayoutBridgeCalls& c) { c.storePart = FailingStorePart; },
         "The part R1 could not be stored (answer -3"},
        {"store pin", LayoutOperation::Transfer, [](LayoutBridgeCalls& c) { c.storePin = FailingStorePin; },
         "The pin "},
        {"write", LayoutOperation::Transfer, [](LayoutBridgeCalls& c) { c.write = FailingWrite; },
         "The parts could not be written to "},
        {"set batch", LayoutOperation::Transfer, [](LayoutBridgeCalls& c) { c.setAttributes = FailingSetBatch; },
         "The part attributes could not be stored (answer -1"},
        {"one attribute", LayoutOperation::Transfer, [](LayoutBridgeCalls& c) { c.setAttributes = RefusingSetBatch; },
         "The attribute $"},
        {"scan", LayoutOperation::BackAnnotation, [](LayoutBridgeCalls& c) { c.scanClass = FailingScan; },
         "The database "},
        {"back-annotate", LayoutOperation::BackAnnotation,
         [](LayoutBridgeCalls& c) { c.backAnnotate = FailingBackAnnotate; },
         "The layout board could not be back-annotated (answer -1"},
        {"get batch", LayoutOperation::BackAnnotation, [](LayoutBridgeCalls& c) { c.getAttributes = FailingGetBatch; },
         "The pin "},
    };
    for (const auto& c : cases) {
        LayoutFixture f;
        const std::string path =
            c.operation == LayoutOperation::Transfer ? LayoutScratch("failed.ddb") : f.Transfer("failed.ddb");
        if (c.operation == LayoutOperation::BackAnnotation)
            f.Routed().Store(path, "board");
        auto bridge = LoadBridge(c.operation);
        LayoutBridgeCalls calls = bridge->Calls();
        c.spoil(calls);
        const LayoutResult result = c.operation == LayoutOperation::Transfer
                                        ? TransferToLayoutDatabase(*f.d.doc, calls, path)
                                        : BackAnnotateFromLayoutDatabase(*f.d.doc, calls, path, nullptr);
        EXPECT_EQ(result.outcome, LayoutOutcome::Failed) << c.what;
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.what << ": " << result.error;
        EXPECT_NE(result.error.find("error "), std::string::npos) << c.what << ": the bridge's error is told";
        EXPECT_EQ(f.d.doc->partAt(f.r1)->refDes, "R1") << c.what;
        EXPECT_EQ(ValueOf(*f.d.doc->partAt(f.r1)), "10k") << c.what;
    }
}

// A name or value with a control character never travels between the
// drawing and the database: the transfer refuses it before the database is
// touched, naming the part and the character; a value with a line break in
// the layout is not handed out by the bridge, nor taken by the drawing when
// a bridge hands it out, and the drawing stays as it was.
TEST(LayoutDatabase, ValuesWithControlCharactersNeverReachTheDatabaseOrTheDrawing)
{
    {
        LayoutFixture f;
        Part& r1 = *f.d.doc->partAt(f.r1);
        for (int row = 0; row < r1.instanceRowCount; ++row)
            if (const char* n = r1.InstanceRow(row).name; n && std::string(n) == kRowValue)
                r1.SetProperty(row, "1k\"\n/../x");
        const std::string path = LayoutScratch("hostile_transfer.ddb");
        auto bridge = LoadBridge(LayoutOperation::Transfer);
        const LayoutResult result = TransferToLayoutDatabase(*f.d.doc, bridge->Calls(), path);
        EXPECT_EQ(result.outcome, LayoutOutcome::Failed);
        EXPECT_EQ(result.error, "The part R1 cannot be written to the layout database: its value "
                                "\"1k\"\\x0a/../x\" holds a line feed, which the format has no way to write.");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    const struct {
        const char* what;
        bool fakeBridge;
        const char* error; // the start of the message
    } cases[] = {
        {"the bridge", false, "The attribute $val of part "},
        {"a bridge that hands it out", true,
         "The layout database gives part R1 the value \"1k\"\\x0a/../x\", which "
         "holds a line feed; the drawing is left as it was."},
    };
    for (const auto& c : cases) {
        LayoutFixture f;
        const std::string path = f.Transfer("hostile_backanno.ddb");
        HandBuiltLayout layout = f.Routed();
        layout.attributes = {{"R5", f.r1, "$val", "1k\"\n/../x"}};
        layout.Store(path, "board");
        auto bridge = LoadBridge(LayoutOperation::BackAnnotation);
        LayoutBridgeCalls calls = bridge->Calls();
        if (c.fakeBridge)
            calls.getAttributes = HostileValueGetBatch;
        const LayoutResult result = BackAnnotateFromLayoutDatabase(*f.d.doc, calls, path, nullptr);
        EXPECT_EQ(result.outcome, LayoutOutcome::Failed) << c.what;
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.what << ": " << result.error;
        EXPECT_EQ(ValueOf(*f.d.doc->partAt(f.r1)), "10k") << c.what;
        EXPECT_EQ(f.d.doc->partAt(f.r1)->refDes, "R1") << c.what;
    }
}

// Real failures of the bridge: a database that cannot be written, one that
// is no database, and a part element the layout names that was never
// transferred.
TEST(LayoutDatabase, TheBridgesOwnFailuresAreReported)
{
    LayoutFixture f;
    auto transfer = LoadBridge(LayoutOperation::Transfer);
    const LayoutResult unwritable =
        TransferToLayoutDatabase(*f.d.doc, transfer->Calls(), LayoutScratch("no/such/folder/x.ddb"));
    EXPECT_EQ(unwritable.outcome, LayoutOutcome::Failed);
    EXPECT_EQ(unwritable.error.rfind("The parts could not be written to ", 0), 0u) << unwritable.error;

    const std::string junk = LayoutScratch("junk.ddb");
    std::ofstream(junk) << "not a design database";
    auto back = LoadBridge(LayoutOperation::BackAnnotation);
    const LayoutResult unreadable = BackAnnotateFromLayoutDatabase(*f.d.doc, back->Calls(), junk, nullptr);
    EXPECT_EQ(unreadable.outcome, LayoutOutcome::Failed);
    EXPECT_EQ(unreadable.error.rfind("The database " + junk + " cannot be read", 0), 0u) << unreadable.error;

    const std::string path = f.Transfer("stranger.ddb");
    HandBuiltLayout layout = f.Routed();
    layout.partList.emplace_back(99, std::vector<std::string>{"1"});
    layout.Store(path, "board");
    const LayoutResult stranger = BackAnnotateFromLayoutDatabase(*f.d.doc, back->Calls(), path, nullptr);
    EXPECT_EQ(stranger.outcome, LayoutOutcome::Failed);
    EXPECT_EQ(f.d.doc->partAt(f.r1)->refDes, "R1");
}

// The bridge is refused before any call when it cannot be loaded or lacks
// an entry point the operation calls.
TEST(LayoutDatabase, ABridgeWithoutItsEntryPointsIsRefused)
{
    const std::string platformBase = std::string(KORVALEN_ROOT_DIR) + "/lib/libplatform_base.so";
    const struct {
        std::string path;
        LayoutOperation operation;
        std::string error;
    } cases[] = {
        {"/nonexistent/libcordwin.so", LayoutOperation::Transfer, "Unable to load '/nonexistent/libcordwin.so'"},
        {platformBase, LayoutOperation::Transfer,
         "The layout bridge '" + platformBase + "' has no entry point 'con_clear'"},
        {platformBase, LayoutOperation::BackAnnotation,
         "The layout bridge '" + platformBase + "' has no entry point 'con_clear'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(LayoutBridgeLibrary::Load(c.path, c.operation, error), nullptr) << c.path;
        EXPECT_EQ(error, c.error);
    }
    for (LayoutOperation operation : {LayoutOperation::Transfer, LayoutOperation::BackAnnotation}) {
        auto bridge = LoadBridge(operation);
        ASSERT_NE(bridge, nullptr);
        const LayoutBridgeCalls& calls = bridge->Calls();
        EXPECT_TRUE(calls.clear && calls.getError);
        const bool transfer = operation == LayoutOperation::Transfer;
        EXPECT_EQ(calls.storePart != nullptr && calls.storePin && calls.write && calls.setAttributes, transfer);
        EXPECT_EQ(calls.scanClass != nullptr && calls.backAnnotate && calls.getAttributes, !transfer);
    }
}

namespace {

// The user's answers to the database and layout questions.
struct LayoutAnswers : BrowserUi {
    std::optional<std::string> database;
    std::vector<std::string> offered;
    std::optional<std::string> ChooseLayoutDatabase(const std::string& defaultPath) override
    {
        offered.push_back(defaultPath);
        return database;
    }
};

} // namespace

// The editor's command (dispid 106) loads the bridge of the install root,
// offers the database beside the drawing and back-annotates the one the
// user picks; Cancel changes nothing, a bridge that cannot be loaded is
// told.
TEST(LayoutDatabase, TheEditorsCommandAsksForTheDatabaseAndBackAnnotates)
{
    constexpr platform::DispId kBackAnnotateFromDdb = 106;
    const struct {
        const char* what;
        bool bridgeInRoot;
        bool answer;
        std::size_t asked;
        const char* r1;
        std::size_t messages;
    } cases[] = {
        {"picked", true, true, 1, "R5", 0},
        {"cancelled", true, false, 1, "R1", 0},
        {"no bridge", false, true, 0, "R1", 1},
    };
    for (const auto& c : cases) {
        LayoutAnswers ui;
        CBrowserApp app;
        app.SetUi(&ui);
        LayoutFixture f(app);
        const std::string path = f.Transfer("command.ddb");
        f.Routed().Store(path, "board");
        if (c.answer)
            ui.database = path;
        const std::string emptyRoot = testing::TempDir() + "layout_database/root";
        std::filesystem::create_directories(emptyRoot + "/etc");
        testsupport::InstallRootScope root(c.bridgeInRoot ? std::string(KORVALEN_ROOT_DIR) : emptyRoot);
        platform::ScopedRecordingMessages messages;
        f.d.doc->invoke(kBackAnnotateFromDdb, platform::CallKind::Method, {});
        EXPECT_EQ(ui.offered.size(), c.asked) << c.what;
        if (!ui.offered.empty()) {
            EXPECT_EQ(ui.offered.front(), "/work/amp.DDB") << c.what;
        }
        EXPECT_EQ(f.d.doc->partAt(f.r1)->refDes, c.r1) << c.what;
        ASSERT_EQ(messages.shown.size(), c.messages) << c.what;
        if (c.messages) {
            EXPECT_EQ(messages.shown[0].text, "Unable to load '" + emptyRoot + "/lib/libcordwin.so'");
        }
    }
}
