// Configurations: subcircuit headers, the connectivity list with its node
// families, the analog/digital bridges put between families that do not
// fit, and the stored form; a mixed-signal circuit runs in ngspice like the
// same circuit written by hand.
#include "browser/parts/bridge.h"
#include "browser/parts/configuration.h"
#include "browser/parts/owned_objects.h"
#include "browser/parts/subckt.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "symbols/versioned_archive.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

using namespace browser;

namespace {

std::vector<std::string> NamesOf(const PartNodeLists& lists, std::size_t record)
{
    const auto names = lists.NodeNames(record);
    return {names.begin(), names.end()};
}

// Records the part id alone, without node names. The part must already be in the document, since
// the id is taken as its index there.
void Member(CConfig& config, const Part& p)
{
    config.partLists.Add(p.partId);
}

Part& AddMemberPart(BasicPartDocument& doc, CConfig& config, char letter, const std::string& number,
                    std::vector<std::string> nodes, const char* value)
{
    Part& p = doc.Add(CreatePartForLetter(letter, 0));
    p.SetRefDesText(number, 1);
    p.SetNodes(nodes, 0);
    if (value)
        p.SetProperty(1, value);
    Member(config, p);
    return p;
}

// The buffer's first node is a TTLin pin and its second a TTLout pin. subcktList is set before the
// load, which puts the subcircuit text into that list; the ngspice run takes it from there.
xSubckt& AddBuffer(BasicPartDocument& doc, CConfig& config, CSubCkt& list, const std::string& number,
                   std::vector<std::string> nodes)
{
    auto& x = static_cast<xSubckt&>(doc.Add(CreatePartForLetter('X', 0)));
    x.subcktList = &list;
    x.SetRefDesText(number, 1);
    x.name = "DBUF";
    x.modelName = "DBUF";
    x.libraryPath = std::string(KORVALEN_TEST_DATA) + "/digital.lib";
    x.LoadModelFromLibrary(0, 0);
    x.SetNodes(nodes, 0);
    Member(config, x);
    return x;
}

// The TTL bridge models of logic levels 0.8/2 V in and 0/5 V out.
BridgeModels TtlLevels()
{
    BridgeModels levels;
    // Below 0.8 V an input reads low and above 2 V high. The outputs give 0 V and 5 V, with 1.4 V
    // for an undefined state.
    levels.SetTtlInput("0.8", "2");
    levels.SetTtlOutput("0", "5", "1.4");
    return levels;
}

} // namespace

TEST(Configurations, SubcircuitHeader)
{
    CConfig c;
    c.subcktName = "AMP";
    c.subcktNodes = {"IN", "OUT", "VCC"};
    c.nodeFamilies = {"ANALOG", "ANALOG", "#ANALOG"};
    int n = 0;
    EXPECT_EQ(c.GetSubcktHeader(n), "AMP IN OUT VCC\r\n*FAMILY ANALOG ANALOG #ANALOG\r\n");
    EXPECT_EQ(n, 3);
    c.nodeFamilies.clear();
    c.subcktNodes.clear();
    // The first line holds twelve nodes, so the thirteenth moves to a continuation line, and the
    // parameters follow it in braces. With the families cleared there is no *FAMILY line.
    for (int i = 1; i <= 13; ++i)
        c.subcktNodes.push_back("N" + std::to_string(i));
    c.parameterNames = {"G"};
    c.parameterValues = {"2"};
    EXPECT_EQ(c.GetSubcktHeader(n), "AMP N1 N2 N3 N4 N5 N6 N7 N8 N9 N10 N11 N12\r\n+ N13 { G=2 }\r\n");
    EXPECT_EQ(n, 13);
}

TEST(Configurations, FamiliesAndBridges)
{
    // A TTL output fits TTLin and Din inputs but not CMOSin; analog fits analog but not TTLin. A
    // pair that does not fit is what calls for a bridge.
    EXPECT_EQ(FamiliesCompatible("TTLout", "TTLin"), 1);
    EXPECT_EQ(FamiliesCompatible("TTLout", "Din"), 1);
    EXPECT_EQ(FamiliesCompatible("TTLout", "CMOSin"), 0);
    EXPECT_EQ(FamiliesCompatible("ANALOG", "ANALOG"), 1);
    EXPECT_EQ(FamiliesCompatible("ANALOG", "TTLin"), 0);

    BridgeModels levels = TtlLevels();
    CConfig c;
    c.bridgeModels = &levels;
    c.bridgedNodes["5"] = 1;
    std::string node = "5";
    // BridgeNode returns the bridge element and renames node in place, so the caller writes the
    // digital side, 5_TTLin, on its own line while 5 stays the analog side.
    EXPECT_EQ(c.BridgeNode("A3", node, "TTLin"), "A3_TTLin_5 [ 5] [ 5_TTLin] A2D\r\n");
    EXPECT_EQ(node, "5_TTLin");
    node = "5";
    // The bridge is an A element, so its name has to begin with A: A3 can be used as it is, while
    // X4 gets A_ in front.
    EXPECT_EQ(c.BridgeNode("X4", node, "TTLin"), "A_X4_TTLin_5 [ 5] [ 5_TTLin] A2D\r\n");
    c.bridgedNodes["7"] = 1;
    node = "7";
    // An output pin is bridged the other way round: 7_TTLout comes first and 7 second. D2Ag is
    // called as a subcircuit, so the X of X2 can stay.
    EXPECT_EQ(c.BridgeNode("X2", node, "TTLout"), "X2_TTLout_7  7_TTLout  7 D2Ag\r\n");
    EXPECT_NE(c.bridgeModelText.find(".MODEL A2D adc_bridge( in_low=0.8 in_high=2 rise_delay=1N"), std::string::npos);
    EXPECT_EQ(c.bridgeModelText.find(".MODEL A2D"), c.bridgeModelText.rfind(".MODEL A2D")) << "each model once";
    node = "7";
    // An analog pin on a mixed node sits on the analog side already, so it gets no bridge and
    // keeps its node name.
    EXPECT_EQ(c.BridgeNode("X2", node, "ANALOG"), "");
    EXPECT_EQ(node, "7");

    // The CMOS output bridge has an inner model of its own.
    levels.SetCmosOutput("0", "3.3", "1.6");
    node = "7";
    c.BridgeNode("X5", node, "CMOSout");
    EXPECT_NE(c.bridgeModelText.find(".MODEL V2A dac_bridge"), std::string::npos);
    EXPECT_NE(c.bridgeModelText.find(".MODEL D2A dac_bridge"), std::string::npos);

    // Each document's levels are its own: a configuration of another
    // document with other levels writes its own model, and changing those
    // does not reach this one.
    BridgeModels otherLevels;
    otherLevels.SetTtlInput("1.5", "3.5");
    CConfig other;
    other.bridgeModels = &otherLevels;
    other.bridgedNodes["5"] = 1;
    node = "5";
    other.BridgeNode("A3", node, "TTLin");
    EXPECT_NE(other.bridgeModelText.find("in_low=1.5 in_high=3.5"), std::string::npos) << other.bridgeModelText;
    c.bridgeModelText.clear();
    node = "5";
    c.BridgeNode("A3", node, "TTLin");
    EXPECT_NE(c.bridgeModelText.find("in_low=0.8 in_high=2"), std::string::npos) << c.bridgeModelText;
}

TEST(Configurations, ConnectivityMarksMixedNodes)
{
    platform::ScopedRecordingMessages messages;
    const BridgeModels levels = TtlLevels();
    BasicPartDocument doc;
    CConfig config;
    config.bridgeModels = &levels;
    // Parts reach the bridges through the document's configuration, so this pointer decides which
    // node list GetNetlistText goes by.
    doc.config = &config;
    CSubCkt list;
    AddMemberPart(doc, config, 'R', "1", {"in", "0"}, "1k");
    xSubckt& b1 = AddBuffer(doc, config, list, "1", {"in", "mid"});
    xSubckt& b2 = AddBuffer(doc, config, list, "2", {"mid", "out"});
    AddMemberPart(doc, config, 'R', "2", {"out", "0"}, "1k");
    config.BuildNodeList(doc);
    EXPECT_EQ(config.NeedsBridge("in"), 1) << "an analog and a TTLin pin";
    EXPECT_EQ(config.NeedsBridge(" out"), 1);
    EXPECT_EQ(config.NeedsBridge("mid"), 0) << "TTLout drives TTLin without a bridge";
    EXPECT_EQ(config.GetNodeFamily("in", ""), "");
    // Given one family of the node, the answer is its other one, with a blank in front; a name
    // that is not in the list gives "_".
    EXPECT_EQ(config.GetNodeFamily("in", " ANALOG"), " TTLin");
    EXPECT_EQ(config.GetNodeFamily("nowhere", ""), "_");

    std::string line;
    b1.GetNetlistText(line, 0);
    // X1 touches one mixed node: in is renamed to in_TTLin and gets a bridge line, while mid keeps
    // its name because TTLout and TTLin fit.
    EXPECT_EQ(line, "X1 in_TTLin mid DBUF {  }\r\nA_X1_TTLin_in [ in] [ in_TTLin] A2D\r\n");
    b2.GetNetlistText(line, 0);
    EXPECT_EQ(line, "X2 mid out_TTLout DBUF {  }\r\nX2_TTLout_out  out_TTLout  out D2Ag\r\n");

    // All families fit: no bridges, lines unchanged.
    CConfig plain;
    // R1 was added first, so it becomes the sole member here and in has an analog pin alone. X1 is
    // not a member, but its line follows the new list through doc.config.
    Member(plain, doc.parts[0] ? *doc.parts[0] : b1);
    plain.BuildNodeList(doc);
    doc.config = &plain;
    b1.GetNetlistText(line, 0);
    EXPECT_EQ(line, "X1 in mid DBUF {  }\r\n");
}

namespace {

// A value copy of a connectivity record. The defaulted comparison covers name, family, shared mark
// and pins, so a difference in the order of records or pins counts as well.
struct NodeRecord {
    std::string name, family;
    int shared = 0;
    std::vector<std::pair<int, int>> pins;
    bool operator==(const NodeRecord&) const = default;
};

std::vector<NodeRecord> Records(const CConfig& config)
{
    std::vector<NodeRecord> out;
    for (const auto& rec : config.nodeRecords) {
        NodeRecord r{rec->name, rec->family, rec->sharedName, {}};
        for (const auto& pin : rec->pins)
            r.pins.emplace_back(pin->part, pin->row);
        out.push_back(std::move(r));
    }
    return out;
}

// The connectivity list made one connection at a time by the plain search.
void PlainNodeList(const CConfig& config, BasicPartDocument& doc, CConfig& plain)
{
    // Ground is entered first, as an analog connection of part -1, so its record exists and leads
    // the list even if no part uses it.
    plain.AddNodeConnection(0, "ANALOG", "0", -1);
    // Flags indexed by part id make a part that is listed twice count once, and the walk below
    // goes in document order, not in member order.
    std::vector<char> members(static_cast<std::size_t>(doc.partCount()), 0);
    for (const auto& list : config.partLists.records())
        members[static_cast<std::size_t>(list.partId)] = 1;
    for (int i = 0; i < doc.partCount(); ++i) {
        Part* p = doc.partAt(i);
        if (!members[static_cast<std::size_t>(i)] || p->deletedState != 0)
            continue;
        std::string family, node;
        // GetNextNode looks behind the given row and returns a negative number at the end, so -1
        // begins before the first row. Pins that still hold a placeholder name connect nothing.
        for (int row = p->GetNextNode(family, node, -1); row >= 0; row = p->GetNextNode(family, node, row))
            if (node != kUnknown && node != kRequired)
                plain.AddNodeConnection(row, family, node, i);
    }
}

} // namespace

TEST(Configurations, ConnectivityListMatchesPlainSearchThroughRebuilds)
{
    // Random drawings of analog parts and TTL buffers on a few shared nets,
    // rebuilt after their nodes and members change (the rebuild refills the
    // records of the last one): the same records, pins and bridge answers
    // as connections made one at a time.
    platform::ScopedRecordingMessages messages;
    const BridgeModels levels = TtlLevels();
    // The fixed seed repeats the same drawings, so a failing drawing and build number can be run
    // again.
    std::mt19937 random(7);
    const std::vector<std::string> nets = {"0", "a", "b", "c", "d", "e", "f", kUnknown};
    auto net = [&] { return nets[random() % nets.size()]; };
    for (int drawing = 0; drawing < 4; ++drawing) {
        BasicPartDocument doc;
        CConfig config;
        config.bridgeModels = &levels;
        doc.config = &config;
        CSubCkt list;
        for (int i = 0; i < 40; ++i) {
            if (random() % 3 == 0)
                AddBuffer(doc, config, list, std::to_string(i), {net(), net()});
            else
                AddMemberPart(doc, config, random() % 2 ? 'R' : 'C', std::to_string(i), {net(), net()}, "1");
        }
        for (int build = 0; build < 6; ++build) {
            for (int change = 0; change < 10; ++change) {
                Part& p = *doc.parts[random() % doc.parts.size()];
                // About one change in four drops a member record, one in four adds a part that may
                // be listed already, and the rest rewire a part whether it is a member or not.
                switch (random() % 4) {
                case 0: config.partLists.Erase(random() % config.partLists.size()); break;
                case 1: Member(config, p); break;
                default: p.SetNodes({net(), net()}, 0);
                }
            }
            config.BuildNodeList(doc);
            CConfig plain;
            PlainNodeList(config, doc, plain);
            ASSERT_EQ(Records(config), Records(plain)) << "drawing " << drawing << " build " << build;
            for (const std::string& name : nets) {
                // The plain list's last record of a name says whether it is shared.
                int shared = 0;
                for (const auto& rec : plain.nodeRecords)
                    if (rec->name == name)
                        shared = rec->sharedName;
                EXPECT_EQ(config.NeedsBridge(name), shared) << name;
            }
        }
    }
}

namespace {

// Lets two ways of storing be compared byte by byte. The callback writes through an archive of
// version 10 on an empty stream.
template <class Store>
std::string StoredBytes(Store&& store)
{
    platform::MemoryStream ms;
    symbols::CVersionedArchive ar(ms, platform::Archive::Store);
    ar.version = 10;
    store(ar);
    // Closed before the stream is read, so that bytes the archive may still hold reach it.
    ar.close();
    return std::string(ms.data().begin(), ms.data().end());
}

std::unique_ptr<CPartList> StoredList(std::int32_t partId, std::vector<std::string> names)
{
    auto list = std::make_unique<CPartList>();
    list->partId = partId;
    list->nodeNames = std::move(names);
    return list;
}

} // namespace

TEST(Configurations, PartNodeListsKeepEachPartsNamesApartAndStoreAsRecordObjects)
{
    // Names replaced by a longer list, by a shorter one and by themselves:
    // each record keeps its own names, and the store writes the bytes of the
    // record objects the configuration stores, a null entry included.
    platform::ObjectArray<CPartList> objects;
    objects.push_back(StoredList(3, {"a", "b"}));
    objects.push_back(nullptr);
    objects.push_back(StoredList(5, {"c"}));
    objects.push_back(StoredList(7, {"d", "e"}));
    const std::string loadedBytes = StoredBytes([&](platform::Archive& ar) { SerializeOwnedArray(ar, objects); });
    PartNodeLists lists;
    lists.Add(99, std::vector<std::string>{"gone"}); // a load replaces what was there
    {
        platform::MemoryStream in(std::vector<std::uint8_t>(loadedBytes.begin(), loadedBytes.end()));
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        ar.version = 10;
        lists.Serialize(ar);
    }
    ASSERT_EQ(lists.size(), 4u);
    // The null object comes back as a record with stored false, id -1 and no names, which keeps
    // the later indexes in place and lets the store write a null again.
    EXPECT_FALSE(lists.records()[1].stored);
    EXPECT_EQ(StoredBytes([&](platform::Archive& ar) { lists.Serialize(ar); }), loadedBytes);

    // Two names become three, then two become one, then record 2 is given the names it already
    // holds, so source and target are the same. A record that grows must not write over the names
    // of the next.
    lists.SetNodeNames(0, std::vector<std::string>{"x", "y", "z"});
    lists.SetNodeNames(3, std::vector<std::string>{"f"});
    lists.SetNodeNames(2, lists.NodeNames(2));
    lists.Add(8, std::vector<std::string>{"g", "h"});
    objects[0]->nodeNames = {"x", "y", "z"};
    objects[3]->nodeNames = {"f"};
    objects.push_back(StoredList(8, {"g", "h"}));
    const std::vector<std::pair<std::int32_t, std::vector<std::string>>> expected = {
        {3, {"x", "y", "z"}}, {-1, {}}, {5, {"c"}}, {7, {"f"}}, {8, {"g", "h"}}};
    ASSERT_EQ(lists.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lists.records()[i].partId, expected[i].first) << i;
        EXPECT_EQ(NamesOf(lists, i), expected[i].second) << i;
    }
    EXPECT_EQ(StoredBytes([&](platform::Archive& ar) { lists.Serialize(ar); }),
              StoredBytes([&](platform::Archive& ar) { SerializeOwnedArray(ar, objects); }));

    // After erasing and clearing, the new record must start with its own name and nothing left
    // from the old ones.
    lists.Erase(1);
    lists.Clear();
    lists.Add(4, std::vector<std::string>{"k"});
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(NamesOf(lists, 0), std::vector<std::string>{"k"});
}

TEST(Configurations, StoredForm)
{
    CConfig c;
    c.name = "Main";
    c.number = 2;
    c.subcktName = "AMP";
    c.subcktNodes = {"IN", "OUT"};
    c.parameterNames = {"G"};
    c.parameterValues = {"2"};
    c.nodeFamilies = {"ANALOG", "#ANALOG"};
    c.partLists.Add(4, std::vector<std::string>{"1", "2"});
    // Both levels carry the name, the number and the part lists; the subcircuit fields come back
    // at level 3 only. At level 2 the reader ends up with the name untitledSubcircuit and no
    // nodes.
    for (int level : {3, 2}) {
        // The browser data version that the level writes.
        const BrowserStreamPass pass(level >= 3 ? 18 : 16, level, false);
        platform::MemoryStream ms;
        {
            symbols::CVersionedArchive ar(ms, platform::Archive::Store);
            ar.version = 10;
            // The pass has to be on the archive before serialize runs, and the loading side needs
            // the same one to read the fields in step.
            platform::ArchivePassScope passScope(ar, pass);
            c.serialize(ar);
            ar.close();
        }
        platform::MemoryStream in(ms.data());
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        platform::ArchivePassScope passScope(ar, pass);
        CConfig r;
        r.serialize(ar);
        EXPECT_EQ(r.name, "Main");
        EXPECT_EQ(r.number, 2);
        ASSERT_EQ(r.partLists.size(), 1u);
        EXPECT_EQ(r.partLists.records()[0].partId, 4);
        EXPECT_EQ(NamesOf(r.partLists, 0), (std::vector<std::string>{"1", "2"}));
        if (level >= 3) {
            EXPECT_EQ(r.subcktName, "AMP");
            EXPECT_EQ(r.nodeFamilies, c.nodeFamilies);
        } else {
            EXPECT_EQ(r.subcktName, "untitledSubcircuit");
            EXPECT_TRUE(r.subcktNodes.empty());
        }
    }
}

// 3 V at in is above the 2 V threshold, so the buffer goes high and the bridge drives 5 V. Its 15
// ohm resistor and the 1k load leave 5 * 1000 / 1015, about 4.926 V, at out.
TEST(Configurations, MixedSignalBridgeRunsInNgspice)
{
    const char* ngspice = "/usr/bin/ngspice";
    ASSERT_TRUE(std::filesystem::exists(ngspice)) << "ngspice is not installed; tools/install-deps.sh installs it";
    platform::ScopedRecordingMessages messages;
    const BridgeModels levels = TtlLevels();
    BasicPartDocument doc;
    CConfig config;
    config.bridgeModels = &levels;
    doc.config = &config;
    CSubCkt list;
    AddMemberPart(doc, config, 'V', "1", {"in", "0"}, "3");
    AddMemberPart(doc, config, 'R', "1", {"in", "0"}, "1k");
    AddBuffer(doc, config, list, "1", {"in", "out"});
    AddMemberPart(doc, config, 'R', "2", {"out", "0"}, "1k");
    config.BuildNodeList(doc);
    // ngspice reads " {  }" behind a subcircuit name as one more node: the
    // run is written with the parameter-evaluation option off.
    doc.parameterEvaluation = false;
    std::string netlist = "mixed signal\r\n";
    // Writing the lines also fills bridgeModelText, so that text is appended after the loop and
    // not before.
    for (auto& p : doc.parts) {
        std::string line;
        p->GetNetlistText(line, 0);
        netlist += line;
    }
    doc.parameterEvaluation = true;
    // The stored text begins behind the subcircuit name, so the .SUBCKT DBUF head is put in front
    // of it.
    netlist += config.bridgeModelText + ".SUBCKT DBUF " + list.at(0)->text;
    const std::string control = ".control\r\nop\r\nlet vout = v(out)\r\nprint vout\r\n.endc\r\n.end\r\n";
    const std::string hand =
        "mixed signal by hand\r\nV1 in 0 3\r\nR1 in 0 1k\r\nX1 in_d out_d DBUF\r\nR2 out 0 1k\r\n"
        "A1 [in] [in_d] A2D\r\n.MODEL A2D adc_bridge(in_low=0.8 in_high=2 rise_delay=1N fall_delay=1N)\r\n"
        "X2 out_d out D2Ag\r\n.SUBCKT D2Ag in out\r\nA1 [in] [1] D2A\r\nR1 1 out 15\r\n.ENDS\r\n"
        ".MODEL D2A dac_bridge(out_low=0 out_high=5 out_undef=1.4 t_rise=1N t_fall=1N input_load=1P)\r\n"
        ".SUBCKT DBUF a y\r\nA1 a y BUF\r\n.MODEL BUF d_buffer(rise_delay=1n fall_delay=1n)\r\n.ENDS\r\n";
    auto run = [&](const std::string& name, const std::string& text) {
        const std::string dir = ::testing::TempDir();
        const std::string cir = dir + name + ".cir", log = dir + name + ".log";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // ngspice starts. Binary mode keeps the line ends as written.
        std::ofstream(cir, std::ios::binary | std::ios::trunc) << text;
        // A log left from an earlier run must not pass for the result of this one.
        std::filesystem::remove(log);
        platform::StartOptions options;
        options.nullInput = true;
        options.workingFolder = dir;
        std::string error;
        platform::Process p = platform::Process::start(ngspice, {"-b", "-o", log, cir}, options, &error);
        EXPECT_TRUE(p.waitForExit(korvalen::test::kEventCeilingMs)) << error;
        auto bytes = platform::readWholeFile(log);
        std::string out(bytes.begin(), bytes.end());
        std::smatch m;
        std::regex value(R"(vout\s*=\s*([-+0-9.eE]+))");
        EXPECT_TRUE(std::regex_search(out, m, value)) << out << "\n" << text;
        // Without a match the result is -1, since m[1] holds no number then; the search check
        // above has already failed the test.
        return m.empty() ? -1.0 : std::stod(m[1].str());
    };
    const double fromParts = run("mixed", netlist + control);
    const double byHand = run("mixed_hand", hand + control);
    EXPECT_NEAR(fromParts, byHand, std::fabs(byHand) * 5e-3);
    // The voltage is also checked against the computed one, because two runs that fail alike would
    // agree with each other.
    EXPECT_NEAR(byHand, 5.0 * 1000 / 1015, 1e-3);
}
