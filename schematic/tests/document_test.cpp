// The drawing document's core: the node table, layers and configurations,
// symbols, bus definitions and the browser client.
#include "test_support.h"

#include "platform/compound_file.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace schematic::test {
namespace {

TEST(NodeTable, NewNodeTakesTheFirstFreeRecordOrAppends)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    // ReplaceNodeRef takes the new node first and the old one second, and -1 stands for none. So
    // (n, -1) adds a use to n, and (-1, n) takes one away.
    for (int n = 1; n <= 9; ++n)
        d.ReplaceNodeRef(n, -1);
    // Records 1 to 9 are in use, so the table has to grow. Record 0 counts towards the size, which
    // makes 11 records for a highest number of 10.
    EXPECT_EQ(d.NewNode(), 10);
    EXPECT_EQ(d.Nodes().Size(), 11);
    d.ReplaceNodeRef(-1, 4);
    EXPECT_EQ(d.NewNode(), 4) << "a record without uses is taken again";
    // Number 0 belongs to ground, so it must not be given to an ordinary net.
    EXPECT_NE(d.NewNode(), 0);
}

TEST(NodeTable, NamesAndTheirFlags)
{
    struct Case {
        const char* name;
        bool displayable;
    } cases[] = {{"12", false}, {"1234", true}, {"R1", true}, {"N", true}, {"", false}};
    // A short plain number such as "12" is not worth showing on the drawing, a longer one such as
    // "1234" is, and a name with a letter counts at any length. Three digits are not covered here.
    for (const Case& c : cases)
        EXPECT_EQ(NodeTable::IsLongName(c.name), c.displayable) << c.name;
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    d.ReplaceNodeRef(5, -1);
    d.ReplaceNodeRef(7, -1);
    d.RenameNode(7, "OUT");
    // Names are compared without regard to case, so "out" collides with the "OUT" of node 7. The
    // newer rename wins and keeps its own spelling.
    d.RenameNode(5, "out");
    EXPECT_EQ(d.GetNodeName(5), "out");
    EXPECT_EQ(d.GetNodeName(7), "7") << "the node that had the name gets its number back";
    EXPECT_TRUE(d.NodeIsNamed(5));
    EXPECT_FALSE(d.NodeIsNamed(7));
    // This takes away the only use of node 5. The name must go with it, or a later net that reuses
    // the record would inherit "out".
    d.ReplaceNodeRef(-1, 5);
    EXPECT_EQ(d.GetNodeName(5), "5") << "a node that loses its last use is named after its number";
    // AssignNodeName gives the name without adding a use, so the search has to skip the record
    // until the line below adds one.
    d.AssignNodeName(8, "VIN");
    EXPECT_EQ(d.FindNodeByName("vin"), -1) << "a name without uses is not found";
    d.ReplaceNodeRef(8, -1);
    EXPECT_EQ(d.FindNodeByName("vin"), 8);
    // -1 is the number for no node, and asking for its name gives an empty string instead of
    // reading outside the table.
    EXPECT_EQ(d.GetNodeName(-1), "");
}

TEST(NodeTable, ResolveNodeNamesGivesDuplicatesFreshNames)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    d.ReplaceNodeRef(2, -1);
    d.ReplaceNodeRef(3, -1);
    d.ReplaceNodeRef(3, -1);
    // SetName writes straight into the table and does not take the name from its holder as
    // RenameNode does. That is how three records can carry "X" at once: node 2 with one use, node
    // 3 with two, node 6 with none.
    d.Nodes().SetName(2, "X");
    d.Nodes().SetName(3, "X");
    d.Nodes().SetName(6, "X");
    d.ResolveNodeNames();
    EXPECT_EQ(d.GetNodeName(6), "6") << "unused records carry their numbers";
    EXPECT_EQ(d.GetNodeName(3), "X") << "the node with more uses keeps the name";
    EXPECT_NE(d.GetNodeName(2), "X");
}

TEST(Drawing, NewDrawingAndLayers)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    ASSERT_EQ(d.Configs().size(), 1u);
    EXPECT_EQ(d.CurrentConfig()->m_name, "Config 1");
    EXPECT_EQ(d.LayerNames(), std::vector<std::string>{"Layer 1"});
    EXPECT_TRUE(d.CurrentConfig()->IncludesLayer(0));
    const std::int32_t b = d.AddLayer("B");
    auto other = d.AddConfig(CDravConfig::ConstructNamed(&d, "Other"));
    other->SetLayer(b, true);
    // The two are "Other", where the layer was set by hand, and the current configuration, which
    // AddLayer switched on by itself.
    EXPECT_EQ(d.CountConfigsWithLayer(b), 2);
    // "Other" holds b but not layer 0, so only the current configuration has both.
    EXPECT_EQ(d.FindConfigWithLayers(0, b), d.CurrentConfig());
    // Deleting the layer clears it in both configurations. "Other" had no second layer and is
    // removed with it, so the variable other is not used after this point.
    d.DeleteLayer(b);
    EXPECT_EQ(d.Configs().size(), 1u) << "a configuration left without layers goes";
    // Layers are referred to by number. The number of a deleted one is handed out again, so it
    // must be cleared everywhere before the slot is reused.
    EXPECT_EQ(d.AddLayer("C"), b) << "the free slot is taken again";
    EXPECT_TRUE(d.CurrentConfig()->IncludesLayer(b));
    EXPECT_EQ(f.Page().Layers().size(), 2u);
}

TEST(Drawing, BusDefinitionsCountUsesAndNameTheirNodes)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    auto def = std::make_unique<CBusData>();
    def->m_name = "DATA";
    auto member = std::make_unique<CBusData>();
    member->m_name = "DATA.3";
    member->m_node = 3;
    member->m_memberId = 0;
    // m_back is a plain pointer to the owner. It stays good when def is moved below, because
    // moving a unique_ptr does not move the object it owns.
    member->m_back = def.get();
    def->m_child = std::move(member);
    CBusData* data = d.TakeBusData(std::move(def));
    // The first use of a definition names its member nodes and gives each one use. Further uses
    // raise only the definition's own count.
    d.AddBusDataRef(data);
    EXPECT_EQ(d.GetBusDataUseCount(data), 1);
    EXPECT_EQ(d.GetNodeName(3), "DATA.3");
    EXPECT_EQ(d.Nodes()[3].useCount, 1);
    d.AddBusDataRef(data);
    d.ReleaseBusDataRef(data);
    // The definition went from one use to two and back to one, while the node stayed at 1
    // throughout. Only the release of the last use takes it to 0.
    EXPECT_EQ(d.Nodes()[3].useCount, 1);
    d.ReleaseBusDataRef(data);
    EXPECT_EQ(d.Nodes()[3].useCount, 0);
    // A null definition is answered with -1, which keeps it apart from a real definition that has
    // no uses.
    EXPECT_EQ(d.GetBusDataUseCount(nullptr), -1);
    EXPECT_EQ(d.GetNewBusName(), "Bus1");
}

TEST(Drawing, CopiedConfigurationsShareTheirSubdrawingSafely)
{
    auto symbol = MakeTwoPinSymbol();
    auto original = std::make_unique<CDravConfig>();
    original->SetSubdrawing("SUB", std::move(symbol));
    auto copy = std::make_unique<CDravConfig>(*original);
    EXPECT_EQ(copy->GetSubdrawingSymbol(), original->GetSubdrawingSymbol());
    // Equal pointers would also be seen if the copy were left with a dead symbol. The original is
    // therefore destroyed first, and the pins are then read through the copy.
    original.reset();
    ASSERT_TRUE(copy->GetSubdrawingSymbol());
    EXPECT_EQ(copy->GetSubdrawingSymbol()->m_pins.size(), 2u) << "the copy still holds a live symbol";
}

TEST(Drawing, ConfigurationRecordsByVersion)
{
    DrawingFixture f;
    CDravConfig& c = *f.drawing->CurrentConfig();
    c.m_subdrawingName = "BLOCK";
    CDravPart* part = f.PlacePart(0, 0);
    f.PlacePart(1000, 0);
    // The map must hold something before it is written, otherwise a map that was skipped could not
    // be told from one that was read back empty.
    ASSERT_GT(c.m_map.Size(), 0u);
    (void)part;
    // The name is present from version 10 at the latest and the map from version 11. An older
    // record has to load with these members empty and everything else intact.
    struct Case {
        std::int32_t version;
        bool map, name;
    } cases[] = {{5, false, false}, {10, false, true}, {11, true, true}};
    for (const Case& k : cases) {
        // The items of a map are written with their pages, before the
        // configurations that refer to them.
        platform::MemoryStream ms;
        {
            symbols::CVersionedArchive ar(ms, platform::Archive::Store);
            ar.version = k.version;
            // The drawing is mapped first when storing and again first when loading. References to
            // it then lead to the live drawing, and the numbering of the objects agrees on both
            // sides.
            ar.mapObject(f.drawing.get());
            ar.writeObject(&f.Page());
            ar.writeObject(&c);
            // The storing archive is closed and its block left before the stream is rewound, so
            // that all of its data is in the stream when loading begins.
            ar.close();
        }
        ms.seek(0);
        symbols::CVersionedArchive ar(ms, platform::Archive::Load);
        ar.version = k.version;
        ActiveDrawingScope scope(f.drawing.get());
        ar.mapObject(f.drawing.get());
        // Reading follows the order of writing. Since page is declared before back, it also
        // outlives it, and the map in back never refers to items that are gone.
        auto page = ar.readOwnedObject<CDravPage>();
        auto back = ar.readOwnedObject<CDravConfig>();
        ASSERT_TRUE(back) << k.version;
        EXPECT_EQ(back->m_name, "Config 1");
        EXPECT_EQ(back->m_subdrawingName, k.name ? "BLOCK" : "");
        EXPECT_EQ(back->m_map.Size() > 0, k.map) << k.version;
        EXPECT_EQ(back->m_layers, c.m_layers);
    }
}

TEST(Drawing, SubdrawingStreams)
{
    const std::string path = (std::filesystem::temp_directory_path() / "schematic_subdrawing_test.dwg").string();
    // A run that was broken off may have left the file behind.
    std::filesystem::remove(path);
    std::unique_ptr<platform::CompoundFile> file;
    ASSERT_EQ(platform::CompoundFile::create(path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE, file),
              platform::stg::S_OK);
    DrawingFixture f;
    CDravConfig c;
    c.m_drawing = f.drawing.get();
    // Without a subdrawing name there is nothing to store, and saving counts as a success.
    // Deleting in the same state reports false, because no stream was removed.
    EXPECT_TRUE(c.SaveSubdrawing(*file)) << "no name: only a commit";
    EXPECT_FALSE(c.DeleteSubdrawingStreams(*file));
    c.SetSubdrawing("AMP", MakeTwoPinSymbol());
    c.m_number = 3;
    ASSERT_TRUE(c.SaveSubdrawing(*file));
    // The stream is called after the subdrawing, with .SUBDWG added, so a rename has to change the
    // file as well as the member.
    EXPECT_TRUE(file->contains("AMP.SUBDWG"));
    // Renaming to the present name succeeds and must not lose the stream, which the next rename
    // still needs.
    EXPECT_TRUE(c.RenameSubdrawing(*file, "AMP"));
    ASSERT_TRUE(c.RenameSubdrawing(*file, "AMP2"));
    EXPECT_TRUE(file->contains("AMP2.SUBDWG"));
    // A second configuration that knows only the name. It has no symbol in memory, so the pins it
    // finds can only have come from the file.
    CDravConfig reader;
    reader.m_drawing = f.drawing.get();
    reader.m_subdrawingName = "AMP2";
    symbols::CDravSymbol* s = reader.LoadSubdrawing(*file);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->m_pins.size(), 2u);
    EXPECT_TRUE(c.DeleteSubdrawingStreams(*file));
    // A successful delete also clears the name. A failed one leaves it alone, as the "NONE" case
    // below shows.
    EXPECT_EQ(c.m_subdrawingName, "");
    CDravConfig missing;
    missing.m_subdrawingName = "NONE";
    EXPECT_EQ(missing.LoadSubdrawing(*file), nullptr);
    EXPECT_FALSE(missing.DeleteSubdrawingStreams(*file));
    EXPECT_EQ(missing.m_subdrawingName, "NONE");
    // The file was opened for exclusive use, so it is closed before it is removed from the disk.
    file.reset();
    std::filesystem::remove(path);
}

TEST(BrowserDriver, WrappersCallTheirDispatchIdsWithTypedArguments)
{
    auto fake = std::make_shared<FakeBrowser>();
    CPartBrowserDriver driver(fake);
    std::vector<std::string> names{"1", "OUT"};
    EXPECT_TRUE(driver.MAkeDravmont(4, &names, 2));
    ASSERT_TRUE(fake->Last(15));
    EXPECT_EQ(fake->Last(15)->names, names);
    // The fake writes each argument as text: numbers in decimal, and the array passed by reference
    // as "ref", with its elements kept in names.
    EXPECT_EQ(fake->Last(15)->text, (std::vector<std::string>{"4", "ref", "2"}));
    fake->labels[4] = "R4 1k";
    EXPECT_EQ(driver.GetLabel(4), "R4 1k");
    EXPECT_TRUE(driver.OkToAtachTestpoint(4, "i", 9, -1));
    EXPECT_EQ(fake->Last(61)->text, (std::vector<std::string>{"4", "i", "9", "-1"}));
    struct Call {
        platform::DispId id;
        std::function<void()> run;
    } calls[] = {
        {7, [&] { driver.RetirePart(1); }},        {114, [&] { driver.RestorePart(1); }},
        {11, [&] { driver.DoLabel(1, ""); }},      {54, [&] { driver.SetPartSymbol(1, "lib\\R"); }},
        {51, [&] { driver.SetLabel(1, "R9"); }},   {91, [&] { driver.SetPartComments(1, "c"); }},
        {110, [&] { driver.SetRefNum(1, 2, 3); }}, {124, [&] { driver.UpdateCoreInductorRef(1); }},
        {125, [&] { driver.ClearOldRefDes(); }},   {55, [&] { driver.GetPinout(1, 0); }},
    };
    for (const Call& c : calls) {
        // The count is compared with the one just before the call, so a row proves that its
        // wrapper makes exactly one call under its own id, whatever ran earlier.
        const int before = fake->Count(c.id);
        c.run();
        EXPECT_EQ(fake->Count(c.id), before + 1) << "dispid " << c.id;
    }
    // A driver without an object has to answer with an empty text or false, so callers need no
    // check of their own.
    CPartBrowserDriver none;
    EXPECT_EQ(none.GetLabel(3), "");
    EXPECT_FALSE(none.MAkeDravmont(3, &names, 0));
}

TEST(BrowserDriver, NetlistFeedSendsPinNodeNamesInPinOrder)
{
    DrawingFixture f;
    CDravPart* r = f.PlacePart(0, 0, 0, 12);
    // The wire runs from the second pin to the ground symbol, so that pin's node is "0". The first
    // pin is left open and sent as an empty name. It still takes its place in the list, because
    // the receiver matches names to pins by position.
    f.DrawWire(1000, 0, 1000, -1000);
    f.PlaceGround(1000, -1000);
    f.drawing->UdateNet(f.drawing->CurrentConfigNumber());
    const auto* call = f.browser->Last(15);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->text[0], "12");
    EXPECT_EQ(call->names, (std::vector<std::string>{"", "0"}));
    EXPECT_EQ(f.browser->Count(14), 1) << "InitNet first";
    (void)r;
}

// An install root of its own whose class registry names no library, so that
// no object is created by ProgID; the root found at start-up comes back after.
struct RootWithoutRegistrations {
    std::string folder = testing::TempDir() + "schematic_root_without_registrations";
    RootWithoutRegistrations()
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/etc");
        std::filesystem::create_directories(folder + "/lib");
        platform::setInstallRoot(folder);
    }
    ~RootWithoutRegistrations()
    {
        // The root is switched away before its folder is deleted, so it never points to a folder
        // that is gone.
        platform::setInstallRoot("");
        std::filesystem::remove_all(folder);
    }
    // A copy would reset the root and delete the folder when it was destroyed, while the first
    // object still relied on both.
    RootWithoutRegistrations(const RootWithoutRegistrations&) = delete;
    RootWithoutRegistrations& operator=(const RootWithoutRegistrations&) = delete;
};

TEST(BrowserDriver, ADrawingWithoutItsBrowserLibraryIsNotMade)
{
    RootWithoutRegistrations root;
    // Checks the precondition: if the object could be created here, the exception expected below
    // would show nothing about a missing library.
    ASSERT_THROW(platform::createObject(CPartBrowserDriver::kProgId), platform::DispatchError);
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    // The user gets a message box and the caller an exception. The constructor does not finish, so
    // there is no half-made drawing to deal with.
    EXPECT_THROW(CDravDrawing d(app), std::runtime_error);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to locate 'lib/libbrowser.so'.");
    EXPECT_EQ(messages.shown[0].caption, "Dravmont Error");
}

} // namespace
} // namespace schematic::test
