// Stored records of the drawing items, the page and the configurations:
// bytes as the file format lays them out, round trips, older layouts, and
// damaged data that must end in an archive error and never a crash.
#include "test_support.h"

#include "schematic/model/art_shapes.h"
#include "schematic/model/op_labels.h"

#include <gtest/gtest.h>

#include <functional>

namespace schematic::test {
namespace {

// Builds drawing items and pages, stores them as bytes for a chosen file version, reads them back
// with the same version and compares fields or whole byte strings. StoreObject and LoadObject
// carry single objects this way, while the clipboard test drives the archive itself through
// SerializeSelection. An item stored alone must have no layer, so placed items are copied and the
// copy is detached first. The two damage tests cut and alter valid data byte by byte and accept
// either a result or an archive or file error. H drops the blanks that group expected hex digits
// by field.
std::string H(const char* s)
{
    std::string out;
    for (; *s; ++s)
        if (*s != ' ')
            out += *s;
    return out;
}

TEST(Storage, WireRecordBytes)
{
    DrawingFixture f;
    CDravWire w(nullptr, 100, -200, 1000, 0);
    w.m_node = 5;
    w.m_endConnected[0] = w.m_endConnected[1] = 1;
    // Numbers are stored low byte first: 38FFFFFF is y = -200 and E8030000 is the length 1000. The
    // rectangle runs from x = 100 to 1100 (4C040000) and from y = 0 to -400, which is 200 units to
    // either side of the wire.
    EXPECT_EQ(Hex(StoreObject(*f.drawing, &w, 18)),
              H("FFFF 0000 0900 434472617657697265"
                "0000 64000000 38FFFFFF 00000000 64000000 00000000 4C040000 70FEFFFF 0000 FFFFFFFF 00000000"
                "0000 01000000 E8030000 00000000 00000000"
                "05000000 01000000 01000000"));
    // Files before version 3 carry no end flags; the clipboard carries no node.
    const std::string v2 = Hex(StoreObject(*f.drawing, &w, 2));
    // Eight hex digits are one four-byte word, so the record must end with node 5 and nothing
    // after it.
    EXPECT_EQ(v2.substr(v2.size() - 8), "05000000");
    const std::string clip = Hex(StoreObject(*f.drawing, &w, 18, true));
    // Sixteen hex digits are two words: the clipboard record still ends with both end flags.
    EXPECT_EQ(clip.substr(clip.size() - 16), "0100000001000000");
}

TEST(Storage, ItemRoundTripsKeepEveryField)
{
    DrawingFixture f;
    // Items are stored through their layers; a single record is stored here
    // without one.
    CDravPart placed(*f.PlacePart(2000, -3000, 6));
    CDravPart* part = &placed;
    part->m_layer = nullptr;
    // The two pins get different values so that a swap of the pins would be noticed.
    part->m_labelHidden = {0, 1};
    ItemChars own;
    own[ItemChars::wireColor] = 0x123456;
    part->SetCharacteristics(&own);
    const auto bytes = StoreObject(*f.drawing, part, 18);
    auto back = LoadObject<CDravPart>(*f.drawing, bytes, 18);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_x, 2000);
    EXPECT_EQ(back->m_y, -3000);
    EXPECT_EQ(back->m_orientation, 6);
    ASSERT_TRUE(back->m_symbol);
    EXPECT_TRUE(back->m_symbol->IsEqual(*f.two)) << "the symbol travels inline when the table is not written first";
    EXPECT_EQ(back->m_nodes, part->m_nodes);
    EXPECT_EQ(back->m_labelHidden, part->m_labelHidden);
    ASSERT_TRUE(back->OwnCharacteristics());
    EXPECT_EQ(*back->OwnCharacteristics(), own);
    // Storing the loaded part again also covers the fields not compared one by one above.
    EXPECT_EQ(Hex(StoreObject(*f.drawing, back.get(), 18)), Hex(bytes));
}

TEST(Storage, NodeNumbersBeyondTheTableAreDamagedRecords)
{
    DrawingFixture f;
    struct Case {
        const char* what;
        // Makes a detached item carrying the given node number; it is called twice per row, once
        // for each side of the limit.
        std::function<std::unique_ptr<platform::Object>(std::int32_t)> make;
    };
    // Clears the layer and hands the item back, so the node number can be set in the same
    // expression.
    auto detached = [](auto* item) {
        item->m_layer = nullptr;
        return item;
    };
    const Case cases[] = {
        {"wire",
         [&](std::int32_t n) {
             auto w = std::make_unique<CDravWire>(nullptr, 0, 0, 1000, 0);
             w->m_node = n;
             return std::unique_ptr<platform::Object>(std::move(w));
         }},
        {"part",
         [&](std::int32_t n) {
             auto p = std::make_unique<CDravPart>(*f.PlacePart(0, 0));
             detached(p.get())->m_nodes[1] = n;
             return std::unique_ptr<platform::Object>(std::move(p));
         }},
        {"test point",
         [&](std::int32_t n) {
             auto t = std::make_unique<CDravTestPoint>();
             t->ConstructOnLayer(&f.Layer(), f.cont, 5);
             detached(t.get())->m_node = n;
             return std::unique_ptr<platform::Object>(std::move(t));
         }},
        {"continuation",
         [&](std::int32_t n) {
             auto c = std::make_unique<CDravContinue>(*f.PlaceContinuation(0, 0, 1));
             detached(c.get())->m_node = n;
             // The copy took over the placed symbol's label pointer; without it the record holds
             // no label.
             c->m_nodeLabel = nullptr;
             return std::unique_ptr<platform::Object>(std::move(c));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two numbers bracket the limit: kMostNodes - 1 must load and kMostNodes must raise,
        // so a bound that is off by one in either direction fails. Loading through the base type
        // lets one line serve all four classes.
        auto highest = c.make(NodeTable::kMostNodes - 1);
        EXPECT_NO_THROW(LoadObject<CDravDrwgItem>(*f.drawing, StoreObject(*f.drawing, highest.get(), 18), 18));
        auto beyond = c.make(NodeTable::kMostNodes);
        EXPECT_THROW(LoadObject<CDravDrwgItem>(*f.drawing, StoreObject(*f.drawing, beyond.get(), 18), 18),
                     platform::ArchiveError);
    }
}

TEST(Storage, CharacteristicsFollowTheFileVersion)
{
    DrawingFixture f;
    CDravGround g;
    // With neither layer nor symbol, both references are two-byte nulls, which keeps the offset
    // computed below fixed.
    g.ConstructOnLayer(nullptr, nullptr);
    ItemChars own;
    own[ItemChars::showCurrentOps] = 1;
    g.SetCharacteristics(&own);
    struct Case {
        // The version to store for, whether the characteristics are written at all, and the three
        // switch words expected in the bytes. For version 16 the current switch is written into
        // the old word; from 17 it has its own.
        std::int32_t version;
        bool stored;
        std::uint32_t oldSwitch, current, power;
    } cases[] = {{6, false, 0, 0, 0}, {16, true, 1, 0, 0}, {17, true, 0, 1, 0}};
    for (const Case& c : cases) {
        const auto bytes = StoreObject(*f.drawing, &g, c.version);
        // Head: tag (2+2+2+11), layer 2, x y o 12, rect 16, symbol 2, part id 4, present 4.
        const std::size_t present = 17 + 2 + 12 + 16 + 2 + 4;
        ASSERT_GT(bytes.size(), present + 4);
        EXPECT_EQ(bytes[present], c.stored ? 1 : 0) << "version " << c.version;
        if (!c.stored)
            continue;
        // Word i starts at 57 + 4 * i. Joining the two low bytes is enough here because the
        // switches are 0 or 1.
        auto word = [&](std::size_t i) {
            const std::size_t o = present + 4 + 4 * i;
            return std::uint32_t(bytes[o]) | std::uint32_t(bytes[o + 1]) << 8;
        };
        EXPECT_EQ(word(ItemChars::showOtherOpsOld), c.oldSwitch);
        EXPECT_EQ(word(ItemChars::showCurrentOps), c.current);
        EXPECT_EQ(word(ItemChars::showPowerOps), c.power);
        auto back = LoadObject<CDravGround>(*f.drawing, bytes, c.version);
        ASSERT_TRUE(back && back->OwnCharacteristics());
        EXPECT_EQ((*back->OwnCharacteristics())[ItemChars::showCurrentOps], 1u);
        // In version 16 one switch covers both kinds of label, so power comes back as 1 although
        // it was not set before storing. Version 17 keeps the two apart and power stays 0.
        EXPECT_EQ((*back->OwnCharacteristics())[ItemChars::showPowerOps], c.version <= 16 ? 1u : 0u);
    }
}

TEST(Storage, ColourWordsOfOneMeanNeverSet)
{
    ItemChars c;
    c[ItemChars::currentOpColor] = 1;
    c[ItemChars::powerOpColor] = 1;
    // A stored 1 means that no colour was chosen. Each word gets its own colour in its place, so
    // the expected values differ.
    c.FixAfterRead(18);
    EXPECT_EQ(c[ItemChars::currentOpColor], 0x0000FFu);
    EXPECT_EQ(c[ItemChars::powerOpColor], 0x008000u);
}

TEST(Storage, OlderLayoutsRead)
{
    DrawingFixture f;
    // A wire of version 2: the end flags follow the node.
    CDravWire w(nullptr, 0, 0, 500, 2);
    w.m_node = 5;
    auto v2 = LoadObject<CDravWire>(*f.drawing, StoreObject(*f.drawing, &w, 2), 2);
    ASSERT_TRUE(v2);
    // A version 2 record has no end flags, so loading works them out from the node: node 5 gives
    // 1, and node -1 below gives 0.
    EXPECT_EQ(v2->m_endConnected[0], 1);
    EXPECT_EQ(v2->m_dy, 0) << "a loaded vector is straightened";
    w.m_node = -1;
    auto open = LoadObject<CDravWire>(*f.drawing, StoreObject(*f.drawing, &w, 2), 2);
    EXPECT_EQ(open->m_endConnected[1], 0);
    // A continuation of version 3 has no connected flag.
    CDravContinue c;
    c.m_node = 4;
    // Set to 1 so that the 0 after loading can only come from the reader. Unlike the wire's end
    // flags, this one is not worked out from the node number.
    c.m_connected = 1;
    auto v3 = LoadObject<CDravContinue>(*f.drawing, StoreObject(*f.drawing, &c, 3), 3);
    ASSERT_TRUE(v3);
    EXPECT_EQ(v3->m_node, 4);
    EXPECT_EQ(v3->m_connected, 0);
    // Straightening table.
    struct Vec {
        // The vector as stored and as expected after loading. A small component beside a long one
        // becomes 0, as (1, 500) gives (0, 500), while (3, 3) has no main direction and stays.
        std::int32_t dx, dy, ex, ey;
    } vectors[] = {{1, 500, 0, 500}, {500, 2, 500, 0}, {3, 3, 3, 3}};
    for (const Vec& v : vectors) {
        CDravWire x(nullptr, 0, 0, v.dx, v.dy);
        // Stored as version 18, because straightening is not limited to old files.
        auto back = LoadObject<CDravWire>(*f.drawing, StoreObject(*f.drawing, &x, 18), 18);
        EXPECT_EQ(back->m_dx, v.ex);
        EXPECT_EQ(back->m_dy, v.ey);
    }
}

TEST(Storage, PartTestPointsByVersion)
{
    DrawingFixture f;
    CDravPart placed(*f.PlacePart(0, 0));
    CDravPart* part = &placed;
    part->m_layer = nullptr;
    CDravCPTestPt power, current;
    // The power probe is attached first on purpose: the current probe must still come first in the
    // record, so the order cannot be that of attaching.
    power.ConstructOnLayer(nullptr, f.cont, 7, 4, part, -1);
    current.ConstructOnLayer(nullptr, f.cont, 8, 3, part, -1);
    ASSERT_EQ(part->TestPoints().size(), 2u);
    // Owns the probes that are read, while the part just points to them. It is declared before the
    // loaded part and so outlives it.
    std::vector<std::unique_ptr<platform::Object>> readTestPoints;
    auto back = LoadObject<CDravPart>(*f.drawing, StoreObject(*f.drawing, part, 12), 12, false, &readTestPoints);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->TestPoints().size(), 2u);
    ASSERT_EQ(readTestPoints.size(), 2u);
    EXPECT_EQ(back->TestPoints().front()->m_kind, 2) << "the current probe is written first";
    EXPECT_EQ(back->TestPoints().back()->m_kind, 1);
    // A subcircuit-pin probe does not go into files before version 13.
    CDravCPTestPt pinProbe;
    pinProbe.ConstructOnLayer(nullptr, f.cont, 9, 6, nullptr, 0);
    EXPECT_FALSE(pinProbe.StorableInVersion(12));
    EXPECT_TRUE(pinProbe.StorableInVersion(13));
    // Both probes are locals declared after the part and are destroyed before it, so they are
    // detached while they still exist.
    part->DetachTestPoint(&power);
    part->DetachTestPoint(&current);
    // The loaded part is destroyed before the probes it refers to; clearing their back pointers
    // keeps them from pointing at a part that is gone.
    for (CDravCPTestPt* tp : back->TestPoints())
        tp->m_part = nullptr;
}

TEST(Storage, OperatingPointLabelsStoreNameAndValue)
{
    DrawingFixture f;
    COPLabel l(nullptr, kOpUnknown);
    l.m_op.quantity = "v(3)";
    l.m_text.m_text = "2.50V";
    const auto bytes = StoreObject(*f.drawing, &l, 18);
    const std::string hex = Hex(bytes);
    // Name and value are stored as one text, "v(3)=2.50V", and loading splits it again at the
    // equals sign.
    EXPECT_NE(hex.find(Hex({'v', '(', '3', ')', '=', '2', '.', '5', '0', 'V'})), std::string::npos);
    EXPECT_EQ(l.m_text.m_text, "2.50V") << "the value text comes back after storing";
    auto back = LoadObject<COPLabel>(*f.drawing, bytes, 18);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_op.quantity, "v(3)");
    EXPECT_EQ(back->m_text.m_text, "2.50V");
    // The stored label was of unknown kind, so the voltage kind is worked out while loading.
    EXPECT_EQ(back->m_op.kind, kOpVoltage);
    // Without a quantity there is no name to join: the text is stored as it is, and the kind stays
    // unknown.
    COPLabel plain(nullptr, kOpUnknown);
    plain.m_text.m_text = "1.2mA";
    auto p = LoadObject<COPLabel>(*f.drawing, StoreObject(*f.drawing, &plain, 18), 18);
    EXPECT_EQ(p->m_text.m_text, "1.2mA");
    EXPECT_EQ(p->m_op.kind, kOpUnknown);
    CRelOPLabel attached;
    EXPECT_FALSE(attached.StorableInVersion(15));
    EXPECT_TRUE(attached.StorableInVersion(16));
}

TEST(Storage, ArtShapesAreNotWrittenIntoOldFiles)
{
    DrawingFixture f;
    f.Layer().AddItem(std::make_unique<CDravRect>(&f.Layer(), 0, 0, 1000, -500));
    f.PlacePart(0, 0);
    // Stores and reads the page for the same version and counts the items that survive.
    auto count = [&](std::int32_t version) {
        auto page = LoadObject<CDravPage>(*f.drawing, f.PageBytes(version), version);
        return page ? page->AllItems().size() : 0u;
    };
    // Version 14 keeps both the rectangle and the part; version 13 keeps the part alone.
    EXPECT_EQ(count(14), 2u);
    EXPECT_EQ(count(13), 1u);
}

TEST(Storage, PageRoundTripAndLayerOrderBySchema)
{
    DrawingFixture f;
    f.PlacePart(0, 0);
    f.DrawWire(1000, 0, 3000, 0);
    f.PlaceGround(3000, 0);
    // The page and its layer carry characteristics of their own.
    ItemChars own = ItemChars::Defaults();
    own[ItemChars::nodeColor] = 0x123456;
    f.Page().SetCharacteristics(&own);
    // The layer's set has one colour more than the page's, so a page set read into the layer by
    // mistake would not compare equal.
    own[ItemChars::partLineColor] = 0x654321;
    f.Layer().SetCharacteristics(&own);
    const auto bytes = f.PageBytes();
    auto page = LoadObject<CDravPage>(*f.drawing, bytes, 18);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->Layers().front()->GetCharacteristics());
    EXPECT_EQ(*page->Layers().front()->GetCharacteristics(), own);
    EXPECT_EQ(page->AllItems().size(), f.Page().AllItems().size());
    EXPECT_EQ(page->m_number, 1);
    // A loaded page must be ready for use: tied to the drawing it was read for, with its first
    // layer as the current one.
    EXPECT_EQ(page->GetDrawing(), f.drawing.get());
    EXPECT_EQ(page->CurrentLayer(), page->Layers().front().get());
    // Stored once more, the loaded page gives the same bytes.
    EXPECT_EQ(Hex(StoreObject(*f.drawing, page.get(), 18)), Hex(bytes));
}

TEST(Storage, WaveformLayersStayOutUnlessAllLayersAreAsked)
{
    DrawingFixture f;
    f.drawing->AddLayer("WF:0");
    EXPECT_EQ(f.Page().Layers().size(), 2u);
    auto page = LoadObject<CDravPage>(*f.drawing, f.PageBytes(), 18);
    EXPECT_EQ(page->Layers().size(), 1u);
    f.drawing->m_allLayers = 1;
    // The page is stored afresh because the bytes of the first round were made before the flag was
    // set.
    page = LoadObject<CDravPage>(*f.drawing, f.PageBytes(), 18);
    EXPECT_EQ(page->Layers().size(), 2u);
}

TEST(Storage, DamagedPagesLoadOrRaiseAnArchiveError)
{
    DrawingFixture f;
    // The page holds many kinds of item, so that the damage below reaches many different record
    // readers.
    CDravPart* r = f.PlacePart(0, 0, 0, 3);
    f.DrawWire(1000, 0, 2000, 0);
    f.PlaceGround(2000, 0);
    f.PlaceContinuation(0, -2000, 4);
    f.drawing->AssignNodeName(1, "OUT");
    f.Page().RecalcAllItems(0);
    f.Layer().AddItem(std::make_unique<CDravOval>(&f.Layer(), 0, 0, 500, -500));
    auto bus = std::make_unique<CDravBus>(&f.Layer(), 0, -5000, 3000, 0);
    // The drawing takes over the bus data, and the bus keeps what TakeBusData returns.
    bus->m_data = f.drawing->TakeBusData(std::make_unique<CBusData>());
    f.Layer().AddItem(std::move(bus));
    (void)r;
    const auto good = f.PageBytes();
    // The undamaged bytes must load first; otherwise the refusals counted below would prove
    // nothing.
    ASSERT_TRUE(LoadObject<CDravPage>(*f.drawing, good, 18));
    int loaded = 0, refused = 0;
    // Only archive and file errors count as a refusal. Any other exception leaves the lambda and
    // fails the test.
    auto attempt = [&](const std::vector<std::uint8_t>& bytes) {
        try {
            auto page = LoadObject<CDravPage>(*f.drawing, bytes, 18);
            if (page) {
                // A loaded page must be usable.
                page->GetItemsExtent(false);
                for (CDravDrwgItem* i : page->AllItems())
                    i->CalcBoundingRect();
            }
            // A null page that comes without an exception is counted here too.
            ++loaded;
        } catch (const platform::ArchiveError&) {
            ++refused;
        } catch (const platform::FileError&) {
            ++refused;
        }
    };
    // Tries each shorter length, from no bytes at all to one byte less than the whole.
    for (std::size_t n = 0; n < good.size(); ++n)
        attempt(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    for (std::size_t i = 0; i < good.size(); ++i)
        for (std::uint8_t v :
             {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(good[i] ^ 0x01), std::uint8_t(0x80)}) {
            // A value equal to the original byte would be no damage and is left out: a byte 0xFF
            // is tried with 0x00, 0xFE and 0x80.
            if (v == good[i])
                continue;
            auto bad = good;
            bad[i] = v;
            attempt(bad);
        }
    // Both outcomes must occur, or the loops would not have reached both the refusing and the
    // loading paths.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

TEST(Storage, DamagedClipboardDataPastesWholeOrNotAtAll)
{
    DrawingFixture f;
    CDravPart* r = f.PlacePart(0, 0);
    CDravWire* w = f.DrawWire(1000, 0, 3000, 0);
    CDravGround* g = f.PlaceGround(3000, 0);
    CDravContinue* c = f.PlaceContinuation(0, -2000, 4);
    f.drawing->AssignNodeName(4, "CLK");
    auto label = std::make_unique<CDravLabel>(&f.Layer(), 0, -4000, kLabelFree);
    label->SetText("note", 0);
    CDravLabel* l = label.get();
    f.Layer().AddItem(std::move(label));
    ScriptedBusDialog scriptedBus(f.app);
    auto newBus = std::make_unique<CDravBus>(&f.Layer(), -508, -6508, 3000, 0);
    CDravBus* bus = newBus.get();
    f.Page().AddItemWithUndo(std::move(newBus), 0);
    f.Page().SetBusData(bus, f.drawing->TakeBusData(MakeBusDefinition()), 1);
    // The scripted answer must be in place before EditBusMembers runs; the edit then leaves the
    // one breakout that the selection needs.
    scriptedBus.result = {1307, false, {-1, -1}, {2, 0}};
    f.Page().EditBusMembers(bus, &f.view, bus->m_x + 1000, bus->m_y, nullptr);
    const auto breakouts = f.Page().AllItems(&CDravBreakout::kClass);
    ASSERT_EQ(breakouts.size(), 1u);
    f.Select({r, w, g, c, l, bus, breakouts.front()});
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        // Transfer mode and version are set on the archive by hand, so each archive that reads
        // these bytes below must be given the same two values.
        ar.transfer = 1;
        ar.version = 18;
        ASSERT_TRUE(f.Page().SerializeSelection(ar, f.view));
        ar.close();
    }
    const auto good = ms.data();
    f.view.SetPastePoint({0, -10000});
    // Emptied so that an Undo after a paste takes back that paste and not the building of the
    // page.
    f.Page().DeleteUndoChains();
    const std::string before = Hex(f.PageBytes());
    int pasted = 0, refused = 0;
    // Tries one paste and puts the page back. A false return and a caught error both count as
    // refused, and neither may leave a trace on the page.
    auto attempt = [&](const std::vector<std::uint8_t>& bytes) {
        bool ok = false;
        try {
            platform::MemoryStream in(bytes);
            symbols::CVersionedArchive ar(in, platform::Archive::Load);
            ar.transfer = 1;
            ar.version = 18;
            ok = f.Page().SerializeSelection(ar, f.view);
        } catch (const platform::ArchiveError&) {
        } catch (const platform::FileError&) {
        }
        if (ok) {
            ++pasted;
            f.Page().GetItemsExtent(false);
            f.Page().Undo(nullptr);
        } else {
            ++refused;
        }
        // Done after a refusal too, so that the next attempt starts with no steps to undo.
        f.Page().DeleteUndoChains();
        ASSERT_EQ(Hex(f.PageBytes()), before) << "the page is as before the paste (or after its undo)";
    };
    {
        // The undamaged data pastes every item, the breakout onto the pasted bus.
        const std::size_t items = f.Page().AllItems().size();
        platform::MemoryStream in(good);
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        ar.transfer = 1;
        ar.version = 18;
        ASSERT_TRUE(f.Page().SerializeSelection(ar, f.view));
        // Seven items were selected, so seven must be added; the breakout count goes from one to
        // two.
        EXPECT_EQ(f.Page().AllItems().size(), items + 7);
        EXPECT_EQ(f.Page().AllItems(&CDravBreakout::kClass).size(), 2u);
        f.Page().Undo(nullptr);
        f.Page().DeleteUndoChains();
        ASSERT_EQ(Hex(f.PageBytes()), before);
    }
    for (std::size_t n = 0; n < good.size(); ++n)
        attempt(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    for (std::size_t i = 0; i < good.size(); ++i)
        for (std::uint8_t v : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(good[i] ^ 0x01)}) {
            if (v == good[i])
                continue;
            auto bad = good;
            bad[i] = v;
            attempt(bad);
            // A failed ASSERT inside the lambda ends just the lambda, so the loop has to ask for
            // itself in order to stop at the first page that was changed.
            if (testing::Test::HasFatalFailure())
                return;
        }
    EXPECT_GT(pasted, 0);
    EXPECT_GT(refused, 0);
    // The pastes share one drawing, so nodes added by damaged numbers could pile up in its table
    // over the whole run.
    EXPECT_LT(f.drawing->Nodes().Size(), NodeTable::kMostNodes) << "damaged node numbers do not grow the table";
}

} // namespace
} // namespace schematic::test
