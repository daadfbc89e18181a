// The browser document: part iteration over configurations, reference
// numbers, slot reuse, labels, part-list groups, problem detection, the
// netlist feed and sub-assembly ports, run lines, hierarchy cycles, the
// failure netlist's folder, extraction from netlist text, optimizer ranges,
// packages and the part methods of the automation interface.
#include "fake_drawing.h"

#include "browser/netlist/bom_list.h"
#include "browser/parts/mosfet.h"
#include "browser/parts/subckt.h"
#include "browser/parts/test_point.h"
#include "platform/byte_stream.h"
#include "symbols/versioned_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace browser;
using namespace browsertest;

namespace {

// The returned number is the part's id, which the tests use as its index in partAt. In a fresh
// drawing ids count up from 0 in the order of the calls.
int Add(Drawing& d, const char* kind, const char* value, std::vector<std::string> nodes, int config = 0)
{
    return AddPart(d, kind, value, std::move(nodes), config);
}

// Copies the bytes as they are, so the tests can compare "\r\n" line ends exactly.
std::string ReadFile(const std::string& path)
{
    auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(Document, PartIterationFollowsTheConfiguration)
{
    Drawing d;
    // With no part at all the walk answers -1. This is the one case where the start value comes
    // back as "nothing found".
    EXPECT_EQ(d.doc->NextPartInConfig(-1, 0), -1);
    for (int i = 0; i < 6; ++i)
        Add(d, "R", "1k", {"a", "b"});
    // States 1 and 2 both take a part out of the walk. Parts 0, 1, 2 and 4 get 1 and part 3 gets
    // 2, which leaves only part 5.
    for (int i : {0, 1, 2, 4})
        d.doc->partAt(i)->deletedState = 1;
    d.doc->partAt(3)->deletedState = 2;
    EXPECT_EQ(d.doc->NextPartInConfig(-1, 0), 5);
    // Past the last part the same id comes back, not -1. A loop over NextPartInConfig must
    // therefore stop when the id no longer changes; waiting for a negative value would never end.
    EXPECT_EQ(d.doc->NextPartInConfig(5, 0), 5);
    EXPECT_EQ(d.doc->PrevPartInConfig(-1, 0), 5);
    d.doc->partAt(3)->deletedState = 0;
    // With part 3 live again the walk from -1 gives 3, then 5, then 5 again. The automation member
    // follows the same end rule as the C++ method.
    EXPECT_EQ(d.doc->call("GetNextPart", {Variant::fromInt(-1), Variant::fromInt(0), Variant::fromInt(-1)}).toInt(), 3);
    EXPECT_EQ(d.doc->call("GetNextPart", {Variant::fromInt(3), Variant::fromInt(0), Variant::fromInt(-1)}).toInt(), 5);
    EXPECT_EQ(d.doc->call("GetNextPart", {Variant::fromInt(5), Variant::fromInt(0), Variant::fromInt(-1)}).toInt(), 5);

    // A known configuration holds only its fed parts; one the drawing no
    // longer lists is absent, and every part belongs to it.
    d.fake->configs[0].parts = {{5, {"a", "b"}, -1}};
    // Selecting the configuration brings in the drawing's list, which now feeds only part 5. Part
    // 3 is live but not fed, so it drops out.
    d.doc->SelectConfig(0);
    EXPECT_FALSE(d.doc->ConfigHasPart(3, 0));
    EXPECT_TRUE(d.doc->ConfigHasPart(5, 0));
    d.fake->configs.erase(0);
    d.fake->configs[1] = {"Other", {}};
    EXPECT_EQ(d.doc->FindConfig(0), nullptr);
    EXPECT_TRUE(d.doc->ConfigHasPart(3, 0));
}

TEST(Document, AWalkOverAConfigurationLooksItUpOnceAndSeesChangesAhead)
{
    Drawing d;
    for (int i = 0; i < 8; ++i)
        Add(d, "R", "1k", {"a", "b"});
    // Part 1 is deleted yet still listed by the drawing below, so the walk has to check both the
    // list and the part's own state.
    d.doc->partAt(1)->deletedState = 1;
    d.fake->configs[0].parts = {
        {0, {"a", "b"}, -1}, {1, {"a", "b"}, -1}, {3, {"a", "b"}, -1}, {5, {"a", "b"}, -1}, {6, {"a", "b"}, -1}};
    d.doc->SelectConfig(0);

    // The counter is read just before the walk, so queries made while setting up do not count
    // against the limit checked afterwards.
    const int queriesBefore = d.fake->configQueries;
    std::vector<int> walked;
    for (int i : d.doc->PartsInConfig(0)) {
        walked.push_back(i);
        if (i == 3)
            d.doc->partAt(5)->deletedState = 1; // a part ahead leaves during the walk
    }
    // Of the fed parts 0, 1, 3, 5 and 6, part 1 was deleted before the walk and part 5 during it,
    // at part 3. The state is thus read when a part is reached and not collected in advance.
    EXPECT_EQ(walked, (std::vector<int>{0, 3, 6}));
    // One lookup may serve the whole walk. A query per part would make each pass cost as many
    // calls into the drawing as there are parts.
    EXPECT_LE(d.fake->configQueries - queriesBefore, 1);

    // A configuration the drawing does not list holds every live part.
    d.fake->configs.erase(0);
    d.fake->configs[1] = {"Other", {}};
    walked.clear();
    for (int i : d.doc->PartsInConfig(0))
        walked.push_back(i);
    // All eight parts except 1 and 5, which stay deleted from above. Parts 2, 4 and 7 appear now
    // although the earlier list did not feed them.
    EXPECT_EQ(walked, (std::vector<int>{0, 2, 3, 4, 6, 7}));
}

TEST(Document, ReferenceNumbersAndSlots)
{
    struct {
        std::vector<int> live;
        // The lowest unused number counted from 1: {1, 2, 4} leaves 3 free, {2, 3} leaves 1, and
        // with no part of the letter the count starts at 1.
        int next;
    } const cases[] = {{{1, 2, 4}, 3}, {{2, 3}, 1}, {{}, 1}};
    for (const auto& c : cases) {
        Drawing d;
        for (int n : c.live) {
            Part* p = d.doc->CreatePart('R', 0);
            p->deletedState = 0;
            p->refNumber = n;
        }
        // A capacitor holding number 3 must not block R3. Numbers are counted per letter, so the
        // first case still expects 3.
        Part* cap = d.doc->CreatePart('C', 0);
        cap->deletedState = 0;
        cap->refNumber = 3;
        EXPECT_EQ(d.doc->NextRefNumber('R'), c.next);
    }
    Drawing d;
    for (int i = 0; i < 4; ++i)
        d.doc->CreatePart('R', 0)->deletedState = 0;
    // Slots are freed in the order 2, 1, so reusing the most recently or the first freed one
    // cannot be told from chance only by luck: the next part must take 1 because it is the lowest.
    d.doc->partAt(2)->deletedState = 1;
    d.doc->partAt(1)->deletedState = 1;
    EXPECT_EQ(d.doc->CreatePart('C', 0)->partId, 1); // the lowest free slot
    EXPECT_EQ(d.doc->CreatePart('x', 0), nullptr);   // no such letter
    EXPECT_EQ(d.doc->CreatePart('N', 0), nullptr);
    // Number 7 now belongs to a live resistor, so asking to keep 7 falls back to the next free
    // number. Nobody holds 9, so that one is kept as asked.
    d.doc->partAt(0)->refNumber = 7;
    EXPECT_EQ(d.doc->KeepRefNumber('R', 7), d.doc->NextRefNumber('R'));
    EXPECT_EQ(d.doc->KeepRefNumber('R', 9), 9);
}

TEST(Document, TestPointLabelsFollowAnEditedLabel)
{
    Drawing d;
    for (const char* label : {"out", "OUT", "outx", "in"}) {
        Part* p = d.doc->CreatePart('Y', 0);
        p->deletedState = 0;
        p->refDes = label;
    }
    Part& edited = *d.doc->partAt(3);
    edited.refDes = "Out";
    // Designators are compared without regard to case, so "Out" collides with both "out" and
    // "OUT". Each rename can cause a new collision, so the search goes on until the labels differ
    // from one another.
    d.doc->PropagateTestPointLabel(edited, edited);
    std::vector<std::string> labels;
    for (int i = 0; i < 3; ++i)
        labels.push_back(d.doc->partAt(i)->refDes);
    // "out" and "OUT" take an "x"; "outx" was then taken, so it moves on too.
    // "out" takes an "x", which "outx" had: that one moves on; then "OUT"
    // takes an "x" and pushes "outx" and "outxx" on again.
    EXPECT_EQ(labels, (std::vector<std::string>{"outxx", "OUTx", "outxxx"}));
}

TEST(BomGroups, GroupsDesignatorsAndKeys)
{
    BomList list;
    // Letter, value and package decide the group, so the three 1k resistors share one although
    // their package keys differ. R10 is added before R2 and R1 to test the sorting.
    list.AddPart('R', "1k", "RC0805", "R10", "0805");
    list.AddPart('R', "1k", "RC0805", "R2", "0805");
    list.AddPart('R', "1k", "RC0805", "R1", "");
    list.AddPart('C', "1u", "", "C1", "");
    list.AddPart('R', "2k", "RC0805", "R3", "0603");
    ASSERT_EQ(list.groups().size(), 3u);
    auto it = list.groups().begin();
    EXPECT_EQ(it->letter, 'C'); // a new letter goes before the first group whose designator sorts after it
    ++it;
    // Numbers in designators sort by value: a plain string sort would put R10 between R1 and R2.
    EXPECT_EQ(std::vector<std::string>(it->refDes.begin(), it->refDes.end()),
              (std::vector<std::string>{"R1", "R2", "R10"}));
    // The key "0805" came in twice and is kept once. The empty key of R1 is not stored as a key
    // but counted in noKeyCount.
    EXPECT_EQ(std::vector<std::string>(it->packageKeys.begin(), it->packageKeys.end()),
              (std::vector<std::string>{"0805"}));
    EXPECT_EQ(it->noKeyCount, 1);
    ++it;
    EXPECT_EQ(it->value, "2k"); // the letter's run stays together, by first designator
}

TEST(NetlistText, Problems)
{
    struct {
        const char* text;
        bool problem;
    } const cases[] = {
        {"R1 a b 1k\r\n", false},
        {"R1 a unknown 1k\r\n", true},
        {"R1 a ??? 1k\r\n", true},
        {"???", true},
        {"\r\n.SUBCKT X a b R=???\r\n", false},
        {"\r\n.subckt X a b\r\nR1 a b ???\r\n", true},
        {"\r\n.SUBCKT X a b\r\n+ R=???\r\n", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpiceDoc::NetlistTextHasProblem(c.text), c.problem) << c.text;
}

TEST(NetlistFeed, PartRecordsAndSubAssemblyPorts)
{
    Drawing d;
    const int r = Add(d, "R", "1k", {"a", "b"});
    d.doc->SelectConfig(0);
    // The node list travels by address inside the variant, so the vector must outlive the call.
    std::vector<std::string> nodes{"c", "d"};
    EXPECT_TRUE(
        d.doc->call("MAkeDravmont", {Variant::fromInt(r), Variant::fromRef(&nodes), Variant::fromInt(0)}).toBool());
    EXPECT_EQ(d.doc->call("GetReturnCode").toInt(), 1);
    // The part has a single record, and it holds the nodes just fed, c and d, not the a and b it
    // was added with.
    ASSERT_EQ(d.doc->FindConfig(0)->partLists.size(), 1u);
    const auto fed = d.doc->FindConfig(0)->partLists.NodeNames(0);
    EXPECT_EQ(std::vector<std::string>(fed.begin(), fed.end()), nodes);
    // No part has id 9, so the feed is refused with false.
    EXPECT_FALSE(
        d.doc->call("MAkeDravmont", {Variant::fromInt(9), Variant::fromRef(&nodes), Variant::fromInt(0)}).toBool());

    d.doc->call("sendSubAssyNodes", {Variant::fromString("IN OUT_TTL"), Variant::fromInt(0)});
    // A port is sent as name and type joined by an underscore. "OUT_TTL" is listed here as OUT,
    // comes back whole from GetAssyNodes below, and gives " TTL" when its type is asked.
    EXPECT_EQ(d.doc->call("GetSubAssyNodes", {Variant::fromInt(0)}).toString(), "IN\nOUT\n");
    d.doc->call("sendHiddenSubAssyNodes", {Variant::fromString("VCC"), Variant::fromInt(0)});
    EXPECT_EQ(d.doc->call("GetSubAssyHiddenNodes", {Variant::fromInt(0)}).toString(), "VCC\n");
    // Visible and hidden ports are separate lists: sending VCC as hidden leaves the visible one as
    // it was.
    EXPECT_EQ(d.doc->call("GetSubAssyNodes", {Variant::fromInt(0)}).toString(), "IN\nOUT\n");
    EXPECT_EQ(d.fake->dirtyMarks, 2);
    // Empties the ports of the last netlist, so the answer below has to come from the lists sent
    // above. A hidden port appears there with "_#ANALOG" behind its name.
    d.doc->FindConfig(0)->netlistedPorts.clear();
    EXPECT_EQ(d.doc->call("GetAssyNodes", {Variant::fromInt(0)}).toString(), "IN\nOUT_TTL\nVCC_#ANALOG\n");
    EXPECT_EQ(d.doc->call("getNodeTypes", {Variant::fromString("OUT"), Variant::fromString(""), Variant::fromInt(0)})
                  .toString(),
              " TTL");
    // A bare underscore stands for "no type known". It is the answer for a port that does not
    // exist and, below, for a configuration that does not exist, even though IN is a real port of
    // configuration 0.
    EXPECT_EQ(d.doc->call("getNodeTypes", {Variant::fromString("X"), Variant::fromString(""), Variant::fromInt(0)})
                  .toString(),
              "_");
    EXPECT_EQ(d.doc->call("getNodeTypes", {Variant::fromString("IN"), Variant::fromString(""), Variant::fromInt(7)})
                  .toString(),
              "_");
    d.doc->call("SetConfigName", {Variant::fromInt(0), Variant::fromString("Main")});
    EXPECT_EQ(d.doc->call("GetConfigName", {Variant::fromInt(0)}).toString(), "Main");
    EXPECT_EQ(d.doc->call("GetConfigName", {Variant::fromInt(3)}).toString(), "");
    // The only configuration is also the last, so its own id comes back, the same end rule as for
    // parts.
    EXPECT_EQ(d.doc->call("GetNextConfig", {Variant::fromInt(0)}).toInt(), 0);

    // A configuration the drawing does not have only beeps.
    platform::ScopedRecordingMessages messages;
    d.doc->SelectConfig(4);
    EXPECT_EQ(messages.beeps.size(), 1u);
    // The refused selection must leave the data of configuration 0 alone, so its one part record
    // is still there.
    EXPECT_EQ(d.doc->FindConfig(0)->partLists.size(), 1u);
}

TEST(NetlistBuilder, RunLinesAndSetUp)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    d.fake->analyses["TRAN"] = ".TRAN 1u 1m";
    Add(d, "R", "1k", {"a", "0"});
    // The list is flat: from, to, step and name for each variable, except that the last one, GAIN,
    // has no step. A sweep uses the first two groups, an optimizer run the third and the last.
    d.doc->runVars = {"1", "2", "0.5", "VB", "10", "20", "1", "VA", "1k", "2k", "100", "RX", "1", "2", "GAIN"};
    d.doc->controlLines = {"let a = 1"};
    d.doc->SelectConfig(0);
    // The third argument is the kind of run. Kind 0 writes no variable lines, no .Monte line and
    // no control lines, although all of them are set up in the document.
    const std::string plain = d.doc->BuildNetlist(0, {}, 0, nullptr, false);
    EXPECT_EQ(plain.find("*OPT"), std::string::npos);
    EXPECT_EQ(plain.find(".Monte"), std::string::npos);
    EXPECT_EQ(plain.find("let a"), std::string::npos);
    // An empty name switches a variable off while its range stays in the list. Only VA is left for
    // the sweep, which the check for "*OPT VB" confirms.
    d.doc->runVars[3].clear();
    const std::string sweep = d.doc->BuildNetlist(0, {}, 34, nullptr, false);
    // Without a control block the control line is kept as a comment: its first character is
    // replaced by an asterisk, so "let a = 1" becomes "*et a = 1".
    EXPECT_NE(sweep.find("*OPT VA = 10 TO 20 STEP = 1\r\n.Monte Lot=1 Case=1\r\n*et a = 1\r\n"), std::string::npos)
        << sweep;
    EXPECT_EQ(sweep.find("*OPT VB"), std::string::npos);
    const std::string opt = d.doc->BuildNetlist(0, {}, 35, nullptr, false);
    // RX has a step and GAIN has none, so GAIN's line ends after the range.
    EXPECT_NE(opt.find("*OPT RX = 1k TO 2k STEP = 100\r\n*OPT GAIN = 1 TO 2\r\n"), std::string::npos) << opt;
    // With the control block switched on, the same control line is written in full and the text
    // gains a .control and .endc pair.
    d.doc->useControlBlock = 1;
    const std::string script = d.doc->BuildNetlist(0, {}, 33, nullptr, false);
    EXPECT_NE(script.find("let a = 1\r\n.control\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find(".endc\r\n"), std::string::npos);
    d.doc->useControlBlock = 0;

    // Set-up lines naming model and subcircuit files become includes.
    d.fake->setupNetlist = "*model QX c:\\lib\\q.lib\r\n*subckt OPAMP op.lib\r\n*model BAD\r\n.OPTIONS ITL1=100\r\n";
    // The file name is the third word of a "*model" or "*subckt" line and goes into the .INCLUDE
    // line unchanged. Other set-up lines, here .OPTIONS, pass through in their place.
    const std::string inc = d.doc->BuildNetlist(0, {}, 0, nullptr, false);
    EXPECT_NE(inc.find(".INCLUDE c:\\lib\\q.lib\r\n.INCLUDE op.lib\r\n.OPTIONS ITL1=100\r\n"), std::string::npos)
        << inc;
    // "*model BAD" names no file, so there is nothing to include and the line vanishes altogether.
    EXPECT_EQ(inc.find("BAD"), std::string::npos);

    // Template mode with two analyses: built, but refused after a message.
    d.fake->analyses["AC"] = ".AC DEC 10 1 1meg";
    d.doc->runMode = 4;
    d.doc->BuildNetlist(0, {}, 0, nullptr, true);
    EXPECT_EQ(d.doc->netlistRefused, 1);
    // One message in total also shows that the builds above, which passed false as the last
    // argument, put nothing in front of the user.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "One and only one analysis must be selected \nin the Simulation Setup dialog when "
              "using Simulation Templates");
    // No analysis: the question, answered No, refuses the netlist.
    d.doc->runMode = 0;
    d.fake->analyses.clear();
    d.fake->setupNetlist.clear();
    // The answer is queued before the build, because the question is asked and answered inside
    // BuildNetlist.
    messages.answer(platform::id::No);
    d.doc->BuildNetlist(0, {}, 0, nullptr, true);
    EXPECT_EQ(d.doc->netlistRefused, 1);

    // A measured run of one analysis without measurements asks; "No"
    // refuses, "Yes" lets it go and is not asked again.
    d.fake->analyses["TRAN"] = ".TRAN 1u 1m";
    d.doc->runMode = 2;
    // Clears the earlier messages, so the count at the end covers the measurement question alone.
    messages.clear();
    messages.answer(platform::id::No);
    d.doc->BuildNetlist(0, {}, 0, nullptr, true);
    EXPECT_EQ(d.doc->netlistRefused, 1);
    messages.answer(platform::id::Yes);
    d.doc->BuildNetlist(0, {}, 0, nullptr, true);
    // The refusal flag is decided anew by each build: the "No" before left it at 1, and this
    // accepted build sets it back to 0.
    EXPECT_EQ(d.doc->netlistRefused, 0);
    // No answer is queued for this third build. The total of two messages below proves that the
    // "Yes" was remembered.
    d.doc->BuildNetlist(0, {}, 0, nullptr, true);
    EXPECT_EQ(d.doc->netlistRefused, 0);
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const auto& shown : messages.shown)
        EXPECT_EQ(shown.text, "There are no scripted measurements \nDo you wish to continue?");
}

TEST(Hierarchy, ASubDrawingCycleIsReportedNotFollowed)
{
    platform::ScopedRecordingMessages messages;
    const std::string folder = testing::TempDir() + "browser_cycle/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "a.drw") << "a";
    std::ofstream(folder + "b.drw") << "b";
    Drawing a, b;
    a.fake->path = folder + "a.drw";
    b.fake->path = folder + "b.drw";
    // Each drawing is the sub-assembly "BLOCK" of the other.
    for (Drawing* d : {&a, &b}) {
        // Both drawings get the same content, a resistor from port P to ground, the port list and
        // the name BLOCK, so each can serve as the other's sub-assembly.
        Add(*d, "R", "1k", {"P", "0"});
        d->doc->SelectConfig(0);
        d->doc->sendSubAssyNodes("P", 0, false);
        d->doc->SetSubAssyName("BLOCK", 0);
    }
    auto link = [](Drawing& parent, Drawing& child, const char* file) {
        // Stands in for the editor opening a file: when the parent asks for its sub-drawing, the
        // child's document is attached to that part at once. The callback holds references, which
        // works because both drawings live until the end of the test.
        parent.fake->openSubDrawing = [&parent, &child](const std::string&, int id) {
            parent.doc->SetChildDocument(child.doc.get(), id);
        };
        const int id = parent.doc->GetNewPartIdX("BLOCK", file, "");
        // In a lambda a failed assertion leaves only the lambda, so the test would go on and fail
        // again further down.
        ASSERT_GE(id, 0);
        parent.fake->Place(0, id, {"P"});
    };
    link(a, b, "b.drw");
    link(b, a, "a.drw");
    // The X1 part was placed in b after its configuration had first been selected. Selecting it
    // again brings b's part list up to date before a's netlist descends into it.
    b.doc->SelectConfig(0);
    const std::string text = a.doc->GetDravmont(0);
    // One level is expanded as X1_BLOCK. Following b's own X1 would lead back into a and create
    // X1_X1_BLOCK, which must not appear.
    EXPECT_NE(text.find(".SUBCKT X1_BLOCK P"), std::string::npos) << text;
    EXPECT_EQ(text.find(".SUBCKT X1_X1_BLOCK"), std::string::npos) << text;
    // The message is searched for among all that were shown, so other messages of the build do not
    // disturb the test.
    bool reported = false;
    for (const auto& m : messages.shown)
        reported = reported || m.text == "Error part X1: A circuit may not contain itself as a subassembly.";
    EXPECT_TRUE(reported);
}

TEST(FailureNetlist, IsWrittenOnlyInTheDrawingsFolder)
{
    const std::string folder = testing::TempDir() + "browser_failure/";
    std::filesystem::create_directories(folder);
    Drawing d;
    d.fake->path = folder + "f.drw";
    // The failure netlist takes its file name from the comment of this source: the first line of
    // the comment is ">>" and the path.
    const int v = Add(d, "V", "1", {"a", "0"});
    const int r = Add(d, "R", "1k", {"a", "0"});
    d.doc->SelectConfig(0);
    struct {
        std::string comment;
        // A name given here replaces the file name from the comment but stays in its folder:
        // "other.cir" lands beside fail.cir. The remaining cases point outside the drawing's
        // folder or lack the line end after the path.
        std::string name;
        std::string written; // empty: nothing may be written
    } const cases[] = {
        {">>" + folder + "fail.cir\r\n* failure run\r\n", "", folder + "fail.cir"},
        {">>" + folder + "fail.cir\r\n", "other.cir", folder + "other.cir"},
        {">>" + folder + "../escape.cir\r\n", "", ""},
        {">>/etc/korvalen_failure.cir\r\n", "", ""},
        {">>" + folder + "fail.cir\r\n", "../../escape2.cir", ""},
        {">>" + folder + "nolineend.cir", "", ""},
    };
    for (const auto& c : cases) {
        d.doc->partAt(v)->labelComment = c.comment;
        // Part r is written with the text passed here instead of its own line; the other parts are
        // written as usual.
        d.doc->WriteFailureNetlist(r, "R1 a 0 1meg\r\n", c.name);
        if (c.written.empty())
            continue;
        const std::string text = ReadFile(c.written);
        // The file begins with the whole comment, ">>" line included.
        EXPECT_EQ(text.rfind(c.comment, 0), 0u);
        // V1 keeps its own line, while R1 appears with the 1meg passed in and not with its 1k.
        EXPECT_NE(text.find("V1 a 0 DC=1\r\nR1 a 0 1meg\r\n.END \r\n"), std::string::npos) << text;
    }
    // The folder plus "../escape.cir" is the temporary directory's own escape.cir, so that is
    // where the file would have turned up.
    EXPECT_FALSE(std::filesystem::exists(testing::TempDir() + "escape.cir"));
    EXPECT_FALSE(std::filesystem::exists("/etc/korvalen_failure.cir"));
}

TEST(Extraction, ModelsAndSubcircuitsLeaveTheText)
{
    Drawing d;
    std::string text = "R1 a b 1k\r\n.model QN NPN BF=100\r\n.model QL npn\r\n.model DX D IS=1e-14\r\nC1 a 0 1u\r\n";
    d.doc->ExtractModels(text);
    // The .model lines go together with their line ends, so the element lines on both sides close
    // up without a blank line.
    EXPECT_EQ(text, "R1 a b 1k\r\nC1 a 0 1u\r\n");
    EXPECT_EQ(d.doc->models.at(d.doc->models.FindModel("QN", 'Q', -1))->letter, 'Q');
    EXPECT_GE(d.doc->models.FindModel("QL", 'A', -1), 0); // lower-case types are code models
    EXPECT_GE(d.doc->models.FindModel("DX", 'D', -1), 0);
    // A MOSFET model needs its LEVEL read by a MOSFET part. As the document has none, the
    // extraction creates one for the purpose, which the loop below looks for.
    std::string mos = ".model NM NMOS LEVEL=3 VTO=0.7\r\n";
    d.doc->ExtractModels(mos);
    EXPECT_EQ(mos, "");
    Part* placeholder = nullptr;
    for (int i = 0; i < d.doc->partCount(); ++i)
        if (d.doc->partAt(i)->letter == 'M')
            placeholder = d.doc->partAt(i);
    ASSERT_NE(placeholder, nullptr);
    // The cast is to a reference, so a part of the wrong class throws and ends the test instead of
    // giving a null pointer. LEVEL=3 from the text must have arrived in the part.
    EXPECT_EQ(dynamic_cast<MosFet&>(*placeholder).modelLevel, 3);
    EXPECT_EQ(placeholder->deletedState, 1); // a parsing aid, reused by the next part

    // INNER is nested in OUTER, so the block has to end at the second .ends and not the first. A
    // second OUTER follows to show what happens to a repeated name.
    std::string subs = "X1 a b OUTER\r\n.subckt OUTER a b\r\n.subckt INNER c\r\nR1 c 0 1\r\n.ends\r\nX2 a b INNER\r\n"
                       ".ends OUTER\r\n.subckt OUTER q\r\n.ends\r\nR9 a 0 1\r\n";
    d.doc->ExtractSubckts(subs);
    // Only ".ends" and the two characters behind it go with a block.
    EXPECT_EQ(subs, "X1 a b OUTER\r\nUTER\r\nR9 a 0 1\r\n");
    // The nested block stays inside OUTER's stored text and gets no entry of its own. The repeated
    // OUTER leaves the text as well but adds no entry, hence the count of 1.
    const int outer = d.doc->subckts.FindSubckt("OUTER");
    ASSERT_GE(outer, 0);
    EXPECT_NE(d.doc->subckts.at(outer)->text.find(".subckt INNER c"), std::string::npos);
    EXPECT_EQ(d.doc->subckts.count(), 1);
}

// The markers are found whatever their case, as the converter's own
// statements (".SUBCKT") and most netlists write them; the table's model
// types still match in their exact case only.
TEST(Extraction, MarkersAreFoundInAnyCase)
{
    const struct {
        const char* text;
        const char* left;
        const char* model;  // a model the text gives, or null
        char letter;        // its element letter
        const char* subckt; // a subcircuit the text gives, or null
        const char* body;   // its stored text
    } cases[] = {
        {"R1 a b 1\r\n.MODEL QU NPN BF=50\r\n", "R1 a b 1\r\n", "QU", 'Q', nullptr, nullptr},
        {".Model DM D IS=1e-15\r\nC1 a 0 1u\r\n", "C1 a 0 1u\r\n", "DM", 'D', nullptr, nullptr},
        {".SUBCKT UP a b\r\nR1 a b 1\r\n.ENDS\r\nX1 1 2 UP\r\n", "X1 1 2 UP\r\n", nullptr, 0, "UP",
         "a b\r\nR1 a b 1\r\n.ENDS\r\n"},
        {".SubCkt OUT a\r\n.SUBCKT IN b\r\n.Ends\r\n.ends\r\nR2 a 0 1\r\n", "R2 a 0 1\r\n", nullptr, 0, "OUT",
         "a\r\n.SUBCKT IN b\r\n.Ends\r\n.ends\r\n"},
    };
    for (const auto& c : cases) {
        Drawing d;
        std::string text = c.text;
        // Subcircuits go first. Their blocks leave the text whole, so a .model inside one stays
        // with its subcircuit and is not picked up by ExtractModels as a model of the drawing.
        d.doc->ExtractSubckts(text);
        d.doc->ExtractModels(text);
        EXPECT_EQ(text, c.left) << c.text;
        if (c.model) {
            const int index = d.doc->models.FindModel(c.model, c.letter, -1);
            EXPECT_GE(index, 0) << c.text;
        }
        if (c.subckt) {
            const int index = d.doc->subckts.FindSubckt(c.subckt);
            ASSERT_GE(index, 0) << c.text;
            // The stored text starts behind the name, with the node list, and runs through the
            // closing .ends. In the nested case it keeps the inner block's own .Ends too.
            EXPECT_EQ(d.doc->subckts.at(index)->text, c.body) << c.text;
            EXPECT_EQ(d.doc->subckts.count(), 1) << c.text;
        }
    }
}

TEST(OptimizerRanges, FollowOptimizeValues)
{
    Drawing d;
    const int r = Add(d, "R", "1k", {"a", "0"});
    Part& p = *d.doc->partAt(r);
    // Ten percent of the 1k nominal gives the range 1000 - 100 = 900 to 1000 + 100 = 1100.
    p.SetOptimizeValue(1, "10%", true);
    ASSERT_EQ(d.doc->optimizerRanges.size(), 1u);
    EXPECT_DOUBLE_EQ(d.doc->optimizerRanges[0].lower, 900);
    EXPECT_DOUBLE_EQ(d.doc->optimizerRanges[0].upper, 1100);
    EXPECT_DOUBLE_EQ(d.doc->optimizerRanges[0].nominal, 1000);
    // Works the other way and writes the percentage back from the stored range. (1100 - 1000) /
    // 1000 is 10 percent, shown with two decimals, so the text differs from the "10%" typed in.
    d.doc->RestoreOptimizeValues();
    EXPECT_EQ(p.GetOptimizeValue(1), "10.00%");
    // A dash as the value takes the row out of the optimizer and removes its range.
    p.SetOptimizeValue(1, "-", true);
    EXPECT_TRUE(d.doc->optimizerRanges.empty());

    // Dropping a use that was never counted gives 0 and leaves the count at 0, so it cannot go
    // negative.
    EXPECT_EQ(d.doc->DropSubcktUse("NEVER"), 0);
    EXPECT_EQ(d.doc->SubcktUseCount("NEVER"), 0);
    EXPECT_EQ(d.doc->AddSubcktUse("OP"), 1);
    EXPECT_EQ(d.doc->AddSubcktUse("OP"), 2);
    EXPECT_EQ(d.doc->DropSubcktUse("OP"), 1);

    // The result is the index of the record. New numbers are appended until a record becomes free.
    EXPECT_EQ(d.doc->SimulationRecord(1, "A"), 0);
    EXPECT_EQ(d.doc->SimulationRecord(2, "B"), 1);
    EXPECT_EQ(d.doc->SimulationRecord(3, "C"), 2);
    (*std::next(d.doc->simulations.begin()))->setupNumber = -1;
    EXPECT_EQ(d.doc->SimulationRecord(4, "D"), 1); // the free record in the middle
    // Set-up 3 already has a record, so it is found again at index 2 and no new one is made. The
    // current simulation then follows this last request, not the record reused just before.
    EXPECT_EQ(d.doc->SimulationRecord(3, "C"), 2);
    EXPECT_EQ(d.doc->currentSimulation, 2);

    d.doc->AddNetlistedConfig(0);
    d.doc->AddNetlistedConfig(0);
    d.doc->AddNetlistedConfig(-3);
    // Three calls leave one entry: the repeated 0 is stored once and the negative id is ignored.
    EXPECT_EQ(d.doc->netlistedConfigs.size(), 1u);
    EXPECT_TRUE(d.doc->HasNetlistedConfig(0));
}

TEST(Packages, SectionsOfAComponentShareAPackage)
{
    Drawing d;
    // Semicolons separate the sections of the package and spaces the pins of a section. What
    // follows the colon are settings, which may continue on a "+" line. The second argument gives
    // the name and, behind its colon, the part number, here empty.
    d.doc->ReadPinoutAndSwap("*pinout DIP 1 2 3;5 6 7;8 9 10;12 13 14:PKG=DIP14\n+ VCC=4\n*swap DIP 1 2\n", "QUAD:");
    ASSERT_EQ(d.doc->packages.size(), 1u);
    const Component& c = *d.doc->packages[0];
    EXPECT_EQ(c.gates.size(), 4u);
    EXPECT_EQ(c.gates[1]->lines, (std::vector<std::string>{"5", "6", "7"}));
    // The swap line is stored without its "*swap" keyword.
    EXPECT_EQ(c.GetSwapLine(), "DIP 1 2");
    std::vector<std::string> labels;
    for (int i = 0; i < 5; ++i) {
        Part* p = d.doc->CreatePart('U', 0);
        p->deletedState = 0;
        p->name = "QUAD";
        // A reference number of -1 and an empty designator mark the part as not numbered yet, so
        // SetupNewPart has to choose both.
        p->refNumber = -1;
        p->refDes.clear();
        p->letter = 'U';
        // The qualified name calls SpiceDoc's own version and not one that the document's class
        // may put over it.
        d.doc->SpiceDoc::SetupNewPart(*p, nullptr, -1);
        labels.push_back(p->refDes);
    }
    // The four sections of the first package are used up as A to D, so the fifth part opens a
    // second package and starts again at A.
    EXPECT_EQ(labels, (std::vector<std::string>{"U1A", "U1B", "U1C", "U1D", "U2A"}));
    EXPECT_EQ(d.doc->GetPkgSize(0), 4);
    EXPECT_EQ(d.doc->GetPkgIndex(2), 2);
    // Both arguments count from 0: part 1 sits in section B with pins 5, 6 and 7, and index 2 of
    // those is "7".
    EXPECT_EQ(d.doc->GetPinout(1, 2), "7");
    // 0 means that the part agrees with its package. Changing the part number on the part alone
    // breaks the agreement and gives 1.
    EXPECT_EQ(d.doc->CheckComponentData(*d.doc->partAt(1), false), 0);
    d.doc->partAt(1)->partNumber = "OTHER";
    EXPECT_EQ(d.doc->CheckComponentData(*d.doc->partAt(1), false), 1);
    // A one-letter model name gets no package.
    Part* r = d.doc->CreatePart('R', 0);
    r->deletedState = 0;
    r->name = "R";
    d.doc->SpiceDoc::SetupNewPart(*r, nullptr, -1);
    // An index of -1 means no package. The size still reads 1, so callers can treat the part as a
    // single section.
    EXPECT_EQ(r->packageIndex, -1);
    EXPECT_EQ(d.doc->GetPkgSize(r->partId), 1);
    EXPECT_EQ(d.doc->GetCompListIndex(r->partId), 0);
}

TEST(Packages, TheLabelPagesEditsReachThePackage)
{
    Drawing d;
    // Two sections for three parts: the first two share package R1 and the third is alone in R2.
    // The edits below rely on this split.
    d.doc->ReadPinoutAndSwap("*pinout DIP 1 2 3;5 6 7:PKG=DIP8\n", "DUAL:");
    std::vector<Part*> parts;
    for (int i = 0; i < 3; ++i) {
        Part* p = d.doc->CreatePart('R', 0); // a resistor network
        p->deletedState = 0;
        p->name = "DUAL";
        p->refNumber = -1;
        p->refDes.clear();
        d.doc->SpiceDoc::SetupNewPart(*p, nullptr, -1);
        parts.push_back(p);
    }
    ASSERT_EQ(parts[1]->refDes, "R1B");
    ASSERT_EQ(parts[2]->refDes, "R2A");
    // A new part number: the package and the other part of the slot take it;
    // the part in the other package keeps its own.
    int key = -1;
    // The part number's row is looked up by name because its position belongs to the part class. A
    // row may have no name, so the pointer is checked before it is compared, and the loop ends at
    // the first match.
    for (int row = 0; row < parts[0]->instanceRowCount && key < 0; ++row)
        if (const char* name = parts[0]->InstanceRow(row).name; name && std::string(name) == kRowPartNumber)
            key = row;
    ASSERT_GE(key, 0);
    // Forgets the redraws caused by placing the parts, so the list below shows those of this edit
    // only.
    d.fake->invalidated.clear();
    d.doc->PartNumberEdited(*parts[0], key, "LM358N");
    EXPECT_EQ(d.doc->partArrays[static_cast<std::size_t>(parts[0]->packageIndex)]->partNumber, "LM358N");
    EXPECT_EQ(parts[1]->partNumber, "LM358N");
    // The number is held twice, in the part's field and in its property row, and both must change.
    // Row 0, the designator, must not.
    EXPECT_EQ(parts[1]->GetProperty(key), "LM358N");
    EXPECT_EQ(parts[1]->GetProperty(0), "R1B");
    EXPECT_NE(parts[2]->partNumber, "LM358N");
    // Only the other part of the package is redrawn through this list; the edited part is not in
    // it.
    EXPECT_EQ(d.fake->invalidated, (std::vector<int>{parts[1]->partId}));

    // A designator typed for a part in a package gives the package its
    // number and prefix.
    parts[2]->refDes = "R12A";
    d.doc->DesignatorApplied(*parts[2], true);
    const PartArray& second = *d.doc->partArrays[static_cast<std::size_t>(parts[2]->packageIndex)];
    // "R12A" is taken apart: 12 is the package's number and "R12" its designator, while the
    // section letter A stays with the part.
    EXPECT_EQ(second.refNumber, 12);
    EXPECT_EQ(second.refDes, "R12");
    // A designator another part already carries moves that one on.
    parts[0]->refDes = "R12A";
    d.doc->DesignatorApplied(*parts[0], true);
    // The part edited last keeps the designator and the earlier holder gets the "x", as with the
    // test point labels.
    EXPECT_EQ(parts[2]->refDes, "R12Ax");

    // Reloading a part redraws it with its symbol.
    parts[0]->symbolPath = "dv/symlib.sym:DUAL";
    d.doc->RedrawPartWithSymbol(*parts[0]);
    ASSERT_EQ(d.fake->replacedSymbols.size(), 1u);
    EXPECT_EQ(d.fake->replacedSymbols[0], std::make_pair(parts[0]->partId, std::string("dv/symlib.sym:DUAL")));
}

TEST(Packages, ReleasingAnEmptiedInstanceKeepsTheOthersFound)
{
    Drawing d;
    // Built by hand as one package with three instances of one section each, so releasing a part
    // empties a whole instance.
    auto package = std::make_unique<PartArray>();
    std::vector<Part*> parts;
    for (int i = 0; i < 3; ++i) {
        Part* p = d.doc->CreatePart('R', 0);
        p->deletedState = 0;
        p->packageIndex = 0;
        p->instanceIndex = i;
        p->gateIndex = 0;
        package->instances.push_back(std::make_unique<ComponentInstance>(0, 1, p->partId));
        parts.push_back(p);
    }
    d.doc->partArrays.push_back(std::move(package));
    // The middle instance has no part left and is removed. The one behind it moves down, so part
    // 2's stored index must drop from 2 to 1; otherwise it would point past the end of the list.
    d.doc->ReleasePartFromPackage(*parts[1]);
    EXPECT_EQ(parts[1]->packageIndex, -1);
    EXPECT_EQ(parts[0]->instanceIndex, 0);
    EXPECT_EQ(parts[2]->instanceIndex, 1);
    for (Part* kept : {parts[0], parts[2]}) {
        const ComponentInstance* slot = d.doc->InstanceOf(*kept);
        ASSERT_NE(slot, nullptr);
        // Slots hold part ids as unsigned numbers, hence the cast before the comparison.
        EXPECT_EQ(static_cast<int>(slot->gateParts[0]), kept->partId);
    }
}

TEST(PartMethods, PropertiesLabelsAndTolerances)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    const int r = Add(d, "R", "10k", {"a", "b"});
    Part& p = *d.doc->partAt(r);
    // Any negative start gives the first row, 0, not just -1.
    EXPECT_EQ(d.doc->GetNextProperty(r, -5), 0);
    EXPECT_EQ(d.doc->GetPropertyValue(r, 1), "R10k");
    // A value is shown with the part's letter in front: "10k" reads as "R10k". One that already
    // begins with the letter, in either case, is left as it is, so "r5" does not become "Rr5".
    p.SetProperty(1, "r5");
    EXPECT_EQ(d.doc->GetPropertyValue(r, 1), "r5");
    const int last = p.instanceRowCount - 1;
    EXPECT_EQ(d.doc->GetPropertyType(r, last), p.InstanceRow(last).type);
    EXPECT_EQ(d.doc->GetPropertyType(r, last + 1), -1);
    EXPECT_EQ(d.doc->GetPropertyType(r, -1), -1);
    // After the last row the answer is -1. This differs from GetNextPart, which repeats the last
    // id.
    EXPECT_EQ(d.doc->GetNextProperty(r, last), -1);

    // The second argument names the group, "model" or "inst", in any case; another word such as
    // "net" is refused with 0. The last argument selects which of two tolerances is meant, so 5%
    // and 1% are stored side by side for the same value.
    EXPECT_EQ(d.doc->SetTolerance(r, "MODEL", "Value", "5%", true), 1);
    EXPECT_EQ(d.doc->SetTolerance(r, "net", "Value", "5%", true), 0);
    EXPECT_EQ(d.doc->SetTolerance(r, "inst", "value", "5%", true), 1);
    EXPECT_EQ(d.doc->SetTolerance(r, "inst", "value", "1%", false), 1);
    EXPECT_EQ(d.doc->GetToleranceText(r, "INST", "Value", true), "5%");
    EXPECT_EQ(d.doc->GetToleranceText(r, "inst", "Value", false), "1%");
    EXPECT_EQ(d.doc->GetToleranceText(r, "model", "Value", true), "");

    // An "x" test point belongs on a subcircuit pin, so it is refused on a resistor with a
    // message. The "y" kind is accepted on the same part without one.
    EXPECT_FALSE(d.doc->OkToAtachTestpoint(r, "x", -1, 0));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "You can only attach this kind of\r\ntest point, 6y, to a subcircuit pin\r\n");
    EXPECT_TRUE(d.doc->OkToAtachTestpoint(r, "y", -1, 0));

    const int y = Add(d, "Y", "", {"b"});
    EXPECT_EQ(d.doc->GetPartNumValStr(y), "Test Pt - Voltage");
    // Only the first word of a label is the designator; "extra" is not part of it and the part is
    // then found as R7.
    d.doc->SetLabel(r, "R7 extra");
    EXPECT_EQ(d.doc->GetRefDes(r), "R7");
    EXPECT_EQ(d.doc->GetIdFromRefDes("R7"), r);
    EXPECT_EQ(d.doc->GetIdFromRefDes("R8"), -1);

    // A coupling part follows its renamed inductors.
    const int k = d.doc->GetNewPartId("K", 0);
    Part& kp = *d.doc->partAt(k);
    const int l = d.doc->GetNewPartId("L", 0);
    // The coupling part learns of the rename by comparing an inductor's previous designator with
    // its present one, so both are set by hand here.
    d.doc->partAt(l)->previousRefDes = "L1";
    d.doc->partAt(l)->refDes = "L3";
    kp.SetProperty(1, "L1");
    kp.label = "L1 L12";
    d.doc->UpdateCoreInductorRef(k);
    EXPECT_EQ(kp.GetProperty(1), "L3");
    // The name is replaced as a whole word: L1 becomes L3, and L12, which begins with the same
    // characters, stays.
    EXPECT_EQ(kp.label, "L3 L12");
    kp.SetProperty(1, "L1");
    kp.label = "L12 L1";
    d.doc->UpdateCoreInductorRef(k);
    EXPECT_EQ(kp.label, "L12 L1");
}

// A row's mode set through the interface holds for every part of the
// class and leaves the class's constant table alone (writing into it ended
// the editor); rows outside the table are refused.
TEST(PartMethods, APropertyModeHoldsForTheClassAndLeavesItsTableAlone)
{
    Drawing d;
    const int first = Add(d, "R", "10k", {"a", "b"});
    const int second = Add(d, "R", "1k", {"b", "c"});
    const Part& part = *d.doc->partAt(first);
    const int row = part.instanceRowCount - 1;
    // Remembered to prove afterwards that the class's constant table still holds its first value.
    const std::int32_t tableMode = part.InstanceRow(row).mode;
    EXPECT_EQ(d.doc->GetPropertyMode(first, row), tableMode);
    EXPECT_TRUE(d.doc->SetPropertyMode(first, row, 1709070869));
    EXPECT_EQ(d.doc->GetPropertyMode(first, row), 1709070869);
    // The mode was set through the first part but is read back through the second, so it is kept
    // for the class and not for the one part.
    EXPECT_EQ(d.doc->GetPropertyMode(second, row), 1709070869);
    // InstanceRow still shows the table's own value. Code that needs the mode in force must
    // therefore ask GetPropertyMode.
    EXPECT_EQ(part.InstanceRow(row).mode, tableMode);
    // One row below the table, the first row above it and one far beyond must all be refused with
    // false.
    for (const int badRow : {-1, row + 1, 1 << 30})
        EXPECT_FALSE(d.doc->SetPropertyMode(first, badRow, 0)) << badRow;
    EXPECT_FALSE(d.doc->SetPropertyMode(-1, 0, 0));
}

TEST(PartMethods, UseCountingRetiresAndRestores)
{
    Drawing d;
    const int a = Add(d, "R", "1", {"a", "0"});
    const int b = Add(d, "R", "2", {"a", "0"});
    d.doc->RetirePart(a);
    // A retired part gets state 2 and can be brought back to 0 by RestorePart. State 1, given by
    // DeleteUnused below, frees the slot for the next new part.
    EXPECT_EQ(d.doc->partAt(a)->deletedState, 2);
    d.doc->RestorePart(a);
    EXPECT_EQ(d.doc->partAt(a)->deletedState, 0);
    // The three steps belong together: InitUnused clears the marks, SetUsed marks what the drawing
    // still holds, and DeleteUnused deletes the rest. Only b is marked, so a goes.
    d.doc->InitUnused();
    EXPECT_FALSE(d.doc->SetUsed(-1));
    EXPECT_TRUE(d.doc->SetUsed(b));
    // An id past the end of the table is accepted with true, while a negative one is refused.
    EXPECT_TRUE(d.doc->SetUsed(99));
    d.doc->DeleteUnused();
    EXPECT_EQ(d.doc->partAt(a)->deletedState, 1);
    EXPECT_EQ(d.doc->partAt(b)->deletedState, 0);
    // The result is a code and 0 means that all is well: 1 for a negative id, 3 for the deleted
    // part, and 4 for the live resistor when it is asked with 3 instead of 2.
    EXPECT_EQ(d.doc->ValidatePart(-1, 0), 1);
    EXPECT_EQ(d.doc->ValidatePart(a, 2), 3);
    EXPECT_EQ(d.doc->ValidatePart(b, 2), 0);
    EXPECT_EQ(d.doc->ValidatePart(b, 3), 4);
    const int n = d.doc->GetNewPartId("r", 0);
    EXPECT_EQ(n, a); // the slot of the deleted part
    EXPECT_EQ(d.doc->partAt(n)->name, "r");
    // A name that is not in the part index still gives a part, which keeps that name. No slot is
    // free by now, so it is appended, and its designator is the first word of the label.
    const int made = d.doc->MakeNewPartId("R5 more", "NOTINDEX", 0);
    ASSERT_EQ(made, d.doc->partCount() - 1);
    EXPECT_EQ(d.doc->partAt(made)->refDes, "R5");
    EXPECT_EQ(d.doc->partAt(made)->name, "NOTINDEX");
}

TEST(Clipboard, APastedPartJoinsTheDocument)
{
    Drawing from, to;
    const int q = Add(from, "Q", "", {"c", "b", "0"});
    Part& p = *from.doc->partAt(q);
    // The model is entered by hand in the source document, with its letter, text and use count.
    // The copy can therefore be right only if the model travels with the part.
    const int m = from.doc->models.FindOrAddModel("QN");
    from.doc->models.at(m)->letter = 'Q';
    p.ParseModelText("NPN BF=120", p.GetModelTable(), *from.doc->models.at(m), nullptr);
    p.modelIndex = m;
    from.doc->models.at(m)->useCount = 1;
    p.SetModelName("QN");
    platform::MemoryStream ms;
    {
        // The storing archive has a scope of its own, so it is closed and gone before its bytes
        // are read below.
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.transfer = 1;
        // The id is passed by reference. On storing it names the part to write; on loading it
        // starts at -1 and receives the id of the new part.
        std::int32_t id = q;
        from.doc->call("SerializeClipboardPart", {Variant::fromRef(&ar), Variant::fromIntRef(&id)});
        ar.close();
    }
    // Takes id 0 in the target, so the pasted part must get id 1. An id simply copied from the
    // source, 0, would be noticed.
    Add(to, "R", "1k", {"a", "0"});
    platform::MemoryStream in(ms.data());
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    ar.transfer = 1;
    std::int32_t id = -1;
    to.doc->call("SerializeClipboardPart", {Variant::fromRef(&ar), Variant::fromIntRef(&id)});
    to.doc->call("SerializeClipboardEnd", {Variant::fromRef(&ar)});
    ASSERT_EQ(id, 1);
    Part& pasted = *to.doc->partAt(id);
    EXPECT_EQ(pasted.letter, 'Q');
    EXPECT_EQ(pasted.deletedState, 0);
    ASSERT_GE(pasted.modelIndex, 0);
    // The model index is looked up again in the target's own table, since an index from the source
    // document means nothing there.
    EXPECT_EQ(to.doc->models.at(pasted.modelIndex)->name, "QN");
    EXPECT_TRUE(to.doc->IsDirty());
    std::string text;
    pasted.GetNetlistText(text, 0);
    EXPECT_NE(pasted.GetModelText().find("BF=120"), std::string::npos);
}

TEST(Parameters, LoadIntoTheCurrentConfiguration)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    Add(d, "R", "1k", {"a", "0"});
    d.doc->SelectConfig(0);
    EXPECT_TRUE(d.doc->SetParameters("A 1\r\n;comment\r\nB\r\na 2\r\n", true, true));
    CConfig& c = *d.doc->FindConfig(0);
    EXPECT_EQ(c.parameterNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(c.parameterValues, (std::vector<std::string>{"2", "???"}));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Duplicate parameters for a, 2 used.");
    EXPECT_EQ(messages.shown[1].text, "2 parameters loaded.");
    // The same names and values again: the call still succeeds, but the message says that nothing
    // changed.
    EXPECT_TRUE(d.doc->SetParameters("A 2\r\nB ???\r\n", true, true));
    EXPECT_EQ(messages.shown.back().text, "No parameter change.");
    EXPECT_NE(d.doc->BuildNetlist(0, {}, 0, nullptr, false).find(".param A=2 B=???\r\n"), std::string::npos);
}

namespace {
// Records what the document asks of the sheet service and shows nothing. Both run methods return
// at once with a fixed dialog result, 1 for the part sheet and 2 for the generator sheet, so no
// test waits for a user.
class SheetRecorder : public PartSheetService {
public:
    struct Call {
        std::string title;
        bool partModel, tolerance, failure;
    };
    std::vector<Call> calls;
    int RunPartSheet(Part&, const std::string& title, bool partModel, bool tolerance, bool failure) override
    {
        calls.push_back({title, partModel, tolerance, failure});
        return 1;
    }
    int RunGeneratorSheet(Part&, int, const std::string&, std::string&) override { return 2; }
    bool SheetOpen() const override { return open; }
    bool open = false; // another sheet's run is under way
};
} // namespace

// A DoLabel reached while another sheet of the service is open (a call served
// in that sheet's event loop) changes nothing on the part and answers the
// automation call with an error, for every kind of part's label sheet.
TEST(PartMethods, DoLabelWhileASheetIsOpenIsRefusedWithAnError)
{
    SheetRecorder sheets;
    Drawing d;
    // The context holds a plain pointer to this local object, so it is set back to null before the
    // test ends.
    d.doc->app().partSheets = &sheets;
    const int behavioral = d.doc->GetNewPartId("B", 0);
    const int resistor = Add(d, "R", "1k", {"a", "0"});
    const int source = Add(d, "V", "1", {"a", "0"});
    sheets.open = true;
    // Three kinds of part are tried because each has its own label sheet, and each path has to
    // check for the open sheet.
    for (const int id : {behavioral, resistor, source}) {
        const std::string before = d.doc->GetRefDes(id);
        SCOPED_TRACE(before);
        try {
            d.doc->DoLabel(id, "X9");
            ADD_FAILURE() << "DoLabel ran while a sheet was open";
        } catch (const platform::DispatchError& e) {
            EXPECT_NE(std::string(e.what()).find("already open"), std::string::npos) << e.what();
        }
        // The new label "X9" must not have been applied, so the check for an open sheet has to
        // come before the first change to the part.
        EXPECT_EQ(d.doc->GetRefDes(id), before);
    }
    EXPECT_TRUE(sheets.calls.empty());
    sheets.open = false;
    // Once the other sheet is closed the same call goes through, which shows that the refusal left
    // no lasting state behind.
    EXPECT_EQ(d.doc->DoLabel(resistor, "R9"), 1);
    EXPECT_EQ(d.doc->GetRefDes(resistor), "R9");
    d.doc->app().partSheets = nullptr;
}

TEST(PartMethods, BehavioralSourceLabelSheetAndExpression)
{
    SheetRecorder sheets;
    Drawing d;
    d.doc->app().partSheets = &sheets;
    const int b = d.doc->GetNewPartId("B", 0);
    const int r = Add(d, "R", "1k", {"a", "0"});
    // Sets up the symbol variant before the label sheet is asked for, since the sheet's pages are
    // chosen from the part as it stands.
    d.doc->partAt(b)->symbolVariant = 2;
    EXPECT_EQ(d.doc->DoLabel(b, "B7"), 1);
    EXPECT_EQ(d.doc->lastResult, 1);
    // An empty label still opens the sheet. The resistor serves as contrast: its sheet has the
    // part and model page that the B part's lacks.
    EXPECT_EQ(d.doc->DoLabel(r, ""), 1);
    ASSERT_EQ(sheets.calls.size(), 2u);
    // The source label page and the tolerance page only.
    EXPECT_FALSE(sheets.calls[0].partModel);
    EXPECT_TRUE(sheets.calls[0].tolerance);
    EXPECT_FALSE(sheets.calls[0].failure);
    EXPECT_TRUE(sheets.calls[1].partModel);
    EXPECT_EQ(d.doc->GetRefDes(b), "B7");
    // The expression is typed over three lines. The line ends are removed when it is read or
    // netlisted, so it becomes v(a)>1?2:0 in one piece.
    d.doc->SetPartComments(b, "v(a)>1?\r\n2:\r\n0");
    // Row 1 of a B part reads its expression, shown like any row with the
    // letter in front.
    EXPECT_EQ(d.doc->GetPropertyValue(b, 1), "Bv(a)>1?2:0");
    std::string line;
    d.doc->partAt(b)->GetNetlistText(line, 0);
    EXPECT_NE(line.find(" I=v(a)>1?2:0"), std::string::npos) << line;
    // The "V=" in front selects the kind of source and is not part of the expression, so row 1
    // reads back as the letter followed by just "3".
    EXPECT_TRUE(d.doc->SetPropertyValue(b, 1, "V=3"));
    EXPECT_EQ(d.doc->GetPropertyValue(b, 1), "B3");
    d.doc->app().partSheets = nullptr;
}

// Two program contexts side by side: documents, installed sheets and the
// project of one are not the other's.
TEST(ProgramContext, TwoContextsShareNothing)
{
    CBrowserApp first, second;
    Drawing a(first), b(second);
    // Each drawing is counted only in the context it was made with, so both counts are 1 and not
    // 2.
    EXPECT_EQ(first.liveObjects, 1);
    EXPECT_EQ(second.liveObjects, 1);
    EXPECT_TRUE(first.IsLiveDocument(a.doc.get()));
    EXPECT_FALSE(first.IsLiveDocument(b.doc.get()));
    EXPECT_FALSE(second.IsLiveDocument(a.doc.get()));

    // Declared after the contexts and drawings and therefore destroyed before them. The pointer to
    // it has to be cleared by hand at the end.
    SheetRecorder sheets;
    first.partSheets = &sheets;
    const int ra = Add(a, "R", "1k", {"a", "0"});
    const int rb = Add(b, "R", "1k", {"a", "0"});
    EXPECT_EQ(a.doc->DoLabel(ra, ""), 1);
    EXPECT_EQ(b.doc->DoLabel(rb, ""), 2); // no sheets in its context: Cancel
    EXPECT_EQ(sheets.calls.size(), 1u);

    first.projectDocument = a.doc.get();
    EXPECT_TRUE(a.doc->IsDrwgInProject());
    EXPECT_FALSE(b.doc->IsDrwgInProject());
    // Neither pointer is owned by the context. Both are cleared while the objects still exist, so
    // that closing the drawings does not meet a dangling one.
    first.projectDocument = nullptr;
    first.partSheets = nullptr;
}

TEST(NetlistFile, ALockedFileIsReportedNotWritten)
{
    platform::ScopedRecordingMessages messages;
    const std::string folder = testing::TempDir() + "browser_locked/";
    std::filesystem::create_directories(folder);
    Drawing d;
    d.fake->path = folder + "l.drw";
    d.fake->analyses["OP"] = ".OP";
    Add(d, "R", "1k", {"a", "0"});
    // Content to compare with afterwards. The temporary stream closes at the end of the statement,
    // so the text is on disk before the lock is taken.
    std::ofstream(folder + "l.cir") << "old";
    // A flock lock belongs to the open file description, not to the process. The document's own
    // open of the file therefore conflicts with this one although both happen in the same test.
    const int fd = ::open((folder + "l.cir").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(d.doc->WriteNetlistFile(nullptr, -1, 0), 0);
    ::close(fd);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Failed to open a file for the net list\r\nThe \".CIR\" file may be read only or in "
              "use by another application");
    // The old text must survive, so the file may not be truncated before the lock has been
    // obtained.
    EXPECT_EQ(ReadFile(folder + "l.cir"), "old");
    // No drawing path: the same message.
    d.fake->path.clear();
    EXPECT_EQ(d.doc->WriteNetlistFile(nullptr, -1, 0), 0);
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST(SaveLines, EightNamesALineAndWholeWords)
{
    Drawing d;
    // The nodes are chosen so that "1" is the beginning of "10", which tests that names already
    // listed are compared as whole words.
    const std::vector<int> parts = {Add(d, "R", "1k", {"1", "10"}), Add(d, "R", "1k", {"3", "4"}),
                                    Add(d, "R", "1k", {"5", "6"}), Add(d, "R", "1k", {"7", "8"}),
                                    Add(d, "R", "1k", {"9", "0"})};
    d.doc->SelectConfig(0);
    VectorList* list = d.doc->VectorListOf(0);
    ASSERT_NE(list, nullptr);
    list->references.clear();
    // V(1), V(10), V(1) again, then V(3) to V(9).
    const std::vector<std::pair<int, int>> rows = {{0, 0}, {0, 1}, {0, 0}, {1, 0}, {1, 1},
                                                   {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}};
    for (const auto& [part, pin] : rows) {
        auto v = std::make_unique<ScriptVec>();
        v->partIndex = parts[static_cast<std::size_t>(part)];
        // Pins are counted from 1 in GetNodeRow and from 0 in the table above, hence the + 1.
        v->row = d.doc->partAt(v->partIndex)->GetNodeRow(pin + 1);
        list->references.push_back(std::move(v));
    }
    int count = 0;
    ScriptVec* last = nullptr;
    // Every vector chosen: the run keeps them all without a save line.
    EXPECT_EQ(d.doc->BuildSaveLines(count, "", last), "");
    d.doc->vectorOption = static_cast<int>(VectorFilter::SavedAndNonDevice);
    // Ten rows give nine names, as the repeated V(1) is dropped. Eight fit on the first line and
    // the ninth starts another.
    EXPECT_EQ(d.doc->BuildSaveLines(count, "", last),
              "*#save V(1) V(10) V(3) V(4) V(5) V(6) V(7) V(8)\r\n*#save V(9)\r\n");
    EXPECT_EQ(count, 9);
    // In a control block the line is a plain "save" command and is continued with "+", not begun
    // again. The suffix ":X1" goes inside the parentheses of each name.
    d.doc->useControlBlock = 1;
    count = 0;
    EXPECT_EQ(d.doc->BuildSaveLines(count, ":X1", last),
              "save V(1:X1) V(10:X1) V(3:X1) V(4:X1) V(5:X1) V(6:X1) V(7:X1) V(8:X1)\r\n+  V(9:X1)\r\n");
    // The last vector is handed back as a pointer into the list, which still owns it.
    EXPECT_EQ(last, list->references.back().get());
}

namespace {
// Plays the user in the Part Browser: it copies the menu it was given and returns a prepared
// choice with a prepared dialog result, where 1 accepts and 2 cancels. The choice is filled in
// even for a cancel, so the document must go by the result alone.
class BrowseAnswer : public BrowserUi {
public:
    int answer = 1;
    PartBrowserChoice choice;
    std::vector<std::string> seenMenu;
    int RunPartBrowser(SpiceDoc&, EditorMenu& menu, PartBrowserChoice& out) override
    {
        seenMenu = menu.items;
        out = choice;
        return answer;
    }
};
} // namespace

TEST(PartChoice, BrowsingUpdatesTheRecentListAndCreatesThePart)
{
    BrowseAnswer ui;
    CBrowserApp app;
    app.SetUi(&ui);
    app.Start(); // the lists as the library reads them, before they are changed here
    // Closing the document writes the lists to the profile, so the real ones are kept aside and
    // put back at the end of the test.
    const auto savedRecent = app.recent, savedPreferred = app.preferred;
    app.recent.assign(8, "");
    app.preferred.assign(64, "");
    app.preferred[0] = "2N2222";
    Drawing d(app);
    EditorMenu menu{{"2N2222", "1N4148", "LM741", "-", "recent"}};
    ui.choice.entry = {'R', '0', "RES", "", ""};
    ui.choice.displayName = "RES";
    const int id = d.doc->DoBrowse(&menu);
    // The dash separates preferred from recent parts. The browser is handed only what stands in
    // front of it.
    EXPECT_EQ(ui.seenMenu, (std::vector<std::string>{"2N2222", "1N4148", "LM741"}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(d.doc->partAt(id)->letter, 'R');
    EXPECT_EQ(d.doc->partAt(id)->refDes, "R1");
    EXPECT_EQ(app.recent[0], "RES");
    ASSERT_EQ(d.fake->pplTexts.size(), 1u);
    // The menu goes back as one text, preferred parts first, then the dash and the recent ones.
    // Item 0 is not part of it, so "2N2222" is missing while the two items after it are there.
    EXPECT_EQ(d.fake->pplTexts[0], "1N4148,LM741,-,RES,");
    // A part from the preferred list leaves the recent list alone.
    ui.choice.displayName = "2N2222";
    d.doc->DoBrowse(&menu);
    // Had the preferred part been added to the recent list, RES would have moved down to this
    // place.
    EXPECT_EQ(app.recent[1], "");
    // Cancel: no part, the dialog's result kept.
    ui.answer = 2;
    EXPECT_EQ(d.doc->DoBrowse(&menu), -1);
    EXPECT_EQ(d.doc->lastResult, 2);
    // The lists go back to the profile as they were when the last document
    // of the context closes.
    app.recent = savedRecent;
    app.preferred = savedPreferred;
}

// The editor's own Parts Browser command hands over no menu: the browser
// shows its preferred list and sends the whole menu back only on a change.
TEST(PartChoice, BrowsingWithoutACallersMenuKeepsThePreferredAndRecentParts)
{
    BrowseAnswer ui;
    CBrowserApp app;
    app.SetUi(&ui);
    app.Start();
    // Same precaution as in the test above: the real lists are put back before the document closes
    // and writes them.
    const auto savedRecent = app.recent, savedPreferred = app.preferred;
    app.recent.assign(8, "");
    app.recent[0] = "LM741";
    app.preferred.assign(64, "");
    app.preferred[0] = "2N2222";
    Drawing d(app);
    ui.answer = 2;
    EXPECT_EQ(d.doc->DoBrowse(nullptr), -1);
    // Without a caller's menu the list is built from the preferred parts, with an empty item 0.
    // This is the item left out when the menu is sent back.
    EXPECT_EQ(ui.seenMenu, (std::vector<std::string>{"", "2N2222"}));
    EXPECT_TRUE(d.fake->pplTexts.empty()) << "a Cancel without changes rewrote the menu";
    ui.answer = 1;
    ui.choice.entry = {'R', '0', "RES", "", ""};
    ui.choice.displayName = "RES";
    ASSERT_GE(d.doc->DoBrowse(nullptr), 0);
    ASSERT_EQ(d.fake->pplTexts.size(), 1u);
    // The newest part comes first among the recent ones, so RES pushes LM741 back one place.
    EXPECT_EQ(d.fake->pplTexts[0], "2N2222,-,RES,LM741,");
    app.recent = savedRecent;
    app.preferred = savedPreferred;
}

// The Part / Model page's Replace with a subcircuit entry: a new part of
// that kind takes the edited part's id and the drawing redraws it.
TEST(PartChoice, ReplacingWithANewPartKeepsThePartsPlaceInTheDrawing)
{
    CBrowserApp app;
    Drawing d(app);
    const int id = AddPart(d, "R", "1k", {"a", "b"});
    Part* resistor = d.doc->partAt(id);
    ASSERT_NE(resistor, nullptr);
    PartBrowserChoice choice;
    // The letter X makes this a subcircuit, a different class from the resistor. It cannot be
    // changed in place, so a new object has to take over.
    choice.entry = {'X', '0', "OPAMP1", "..\\pr\\opamp.lib", "..\\dv\\symlib.sym"};
    choice.symbolName = "x";
    choice.symbolLibrary = "..\\dv\\symlib.sym";
    choice.displayName = "OPAMP1";
    ASSERT_TRUE(d.doc->ReplaceWithNewPart(*resistor, choice));
    Part* replacement = d.doc->partAt(id);
    ASSERT_NE(replacement, nullptr);
    // Same id, different object. The wires in the drawing refer to the id, so they stay attached
    // while a pointer held to the old part no longer means the part shown.
    EXPECT_NE(replacement, resistor);
    EXPECT_EQ(replacement->letter, 'X');
    EXPECT_EQ(replacement->partNumber, "OPAMP1");
    // The old object is still readable here: it is marked as no longer live and not destroyed.
    EXPECT_NE(resistor->deletedState, 0) << "the edited part is retired";
    EXPECT_EQ(d.fake->invalidated, std::vector<int>{id});
}

TEST(RunTime, ReadFromTheListing)
{
    const std::string folder = testing::TempDir() + "browser_runtime/";
    std::filesystem::create_directories(folder);
    Drawing d;
    d.fake->path = folder + "r.drw";
    // No listing exists for this drawing's name yet, and a missing file counts as a run time of 0
    // and not as an error.
    EXPECT_EQ(d.doc->LastRunTime(), 0.0);
    std::ofstream(folder + "r.out") << "Circuit: r\nTotal run time: 1.25m seconds\nthe end of it all here\n";
    // The number is read with its engineering suffix, so "1.25m" is 1.25 thousandths of a second.
    EXPECT_DOUBLE_EQ(d.doc->LastRunTime(), 1.25e-3);
    std::ofstream(folder + "r.out") << "no time here at all, just a long enough listing\n";
    EXPECT_EQ(d.doc->LastRunTime(), 0.0);
}

TEST(Conversion, AnOlderNetlistBecomesPartDataAndUserStatements)
{
    platform::ScopedRecordingMessages messages;
    const std::string folder = testing::TempDir() + "browser_convert/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "old.cir", std::ios::binary)
        << "title\r\n.OPTIONS GMIN=1e-12\r\n*DRAVMONT\r\nR1 1 2 1k\r\nQ1 3 4 0 QN\r\n.model QN NPN BF=100\r\n"
        << ".model SPARE D IS=1e-14\r\n.END\r\n";
    std::ofstream(folder + "old.cnt", std::ios::binary) << ".TRAN 1u 1m\r\n";
    Drawing d;
    d.fake->path = folder + "new.drw";
    // The parts are made with the labels used in the old netlist. The conversion matches them by
    // designator, R1 and Q1, and fills in their data.
    const int r = d.doc->MakeNewPartId("R1", "RESISTOR", 0);
    const int q = d.doc->MakeNewPartId("Q1", "QN", 0);
    d.fake->Place(0, r, {"1", "2"});
    d.fake->Place(0, q, {"3", "4", "0"});
    // The path names the old drawing, but what is read are the files of the same name beside it:
    // old.cir for the netlist and old.cnt for the analysis statement.
    d.doc->Dravmont4Convert(folder + "old.drw");
    const std::string& user = d.fake->userList;
    EXPECT_NE(user.find(".OPTIONS GMIN=1e-12"), std::string::npos) << user;
    EXPECT_NE(user.find(".TRAN 1u 1m"), std::string::npos) << user;
    EXPECT_NE(user.find("SPARE"), std::string::npos) << user; // a model no part uses stays visible
    Part& qp = *d.doc->partAt(q);
    // The model used by Q1 became part data, so the part now refers to an entry of the document's
    // model table.
    ASSERT_GE(qp.modelIndex, 0);
    EXPECT_EQ(d.doc->models.at(qp.modelIndex)->name, "QN");
    EXPECT_EQ(d.doc->partAt(r)->GetProperty(1), "1k");
    ASSERT_FALSE(messages.shown.empty());
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // message begins.
    EXPECT_EQ(messages.shown.back().text.rfind("The conversion was completed without errors.", 0), 0u)
        << messages.shown.back().text;
    // The working text of the conversion must be gone afterwards, or it would remain in the
    // document.
    EXPECT_TRUE(d.doc->conversionText.empty());
}

TEST(Clipboard, APastedSubcircuitOfAnotherTextIsRenamedOnce)
{
    Drawing from, to;
    auto* x = static_cast<xSubckt*>(from.doc->CreatePart('X', 0));
    x->name = x->modelName = "DBUF";
    x->libraryPath = std::string(KORVALEN_TEST_DATA) + "/digital.lib";
    // Loads the subcircuit's text from the test library into the document. The index checked below
    // shows that it was found.
    x->LoadModelFromLibrary(0, 0);
    x->deletedState = 0;
    x->SetRefDes("");
    ASSERT_GE(x->libraryIndex, 0);
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        std::int32_t id = x->partId;
        from.doc->SerializeClipboardPart(&ar, &id);
        ar.close();
    }
    // The target already has a DBUF with a different text. The pasted one may neither overwrite it
    // nor silently use it, so it needs another name.
    const int other = to.doc->subckts.FindOrAddSubckt("DBUF");
    to.doc->subckts.at(other)->text = "a y\r\nR1 a y 1\r\n.ENDS\r\n";
    std::vector<std::string> names;
    // Both passes read the same bytes. The first creates DBUF_1; the second must recognise that
    // DBUF_1 already holds this text and use it again, without making a DBUF_2.
    for (int paste = 0; paste < 2; ++paste) {
        platform::MemoryStream in(ms.data());
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        std::int32_t id = -1;
        to.doc->SerializeClipboardPart(&ar, &id);
        ASSERT_GE(id, 0);
        auto& pasted = dynamic_cast<xSubckt&>(*to.doc->partAt(id));
        names.push_back(pasted.name);
        EXPECT_EQ(to.doc->subckts.at(pasted.libraryIndex)->name, "DBUF_1");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"DBUF_1", "DBUF_1"}));
    // The target's own DBUF and one DBUF_1.
    EXPECT_EQ(to.doc->subckts.count(), 2);
}

TEST(NetlistFile, AFaultRunNamesThePartAndItsFailureInTheTitle)
{
    platform::ScopedRecordingMessages messages;
    const std::string folder = testing::TempDir() + "browser_fault/";
    // Clears away the files of an earlier run, so the netlist read below can only come from this
    // one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Drawing d;
    d.fake->path = folder + "f.drw";
    d.fake->analyses["OP"] = ".OP";
    Add(d, "V", "1", {"a", "0"});
    const int r = Add(d, "R", "1k", {"a", "0"});
    Part& p = *d.doc->partAt(r);
    ASSERT_FALSE(p.failures.empty());
    ASSERT_TRUE(p.failures[0]);
    // The name is taken from the part's own first failure record, so the test does not depend on
    // how that failure is called.
    const std::string first = p.failures[0]->name;
    ASSERT_FALSE(first.empty());
    d.doc->faultState[0] = 0; // the first record
    d.doc->faultText = "* the failure\r\n";
    // The second argument is the part that fails; the other tests pass -1 for none. The result 1
    // means that the file was written.
    EXPECT_EQ(d.doc->WriteNetlistFile(nullptr, r, 1), 1);
    EXPECT_TRUE(messages.shown.empty());
    const std::string text = ReadFile(folder + "f.cir");
    // The title is cut off with its line end, hence the + 2 for "\r\n".
    const std::string title = text.substr(0, text.find("\r\n") + 2);
    EXPECT_EQ(title, folder + "f.cir/Default/Setup1 R1::" + first + "\r\n");
    // The failed part loses its element line; the fault text follows the parts.
    EXPECT_EQ(text.find("\r\nR1 "), std::string::npos) << text;
    EXPECT_NE(text.find("V1 a 0 DC=1\r\n* the failure\r\n"), std::string::npos) << text;
}

TEST(Packages, RenumberingSwapsPackagesOrParts)
{
    Drawing d;
    // Two components with the same name and pinout but different part numbers, given behind the
    // colon. Parts may share a package only if the number matches as well.
    d.doc->ReadPinoutAndSwap("*pinout DIP 1 2;3 4\n", "DUAL:A");
    d.doc->ReadPinoutAndSwap("*pinout DIP 1 2;3 4\n", "DUAL:B");
    auto place = [&](const char* number) {
        Part* p = d.doc->CreatePart('U', 0);
        p->deletedState = 0;
        p->name = "DUAL";
        p->partNumber = number;
        p->refNumber = -1;
        p->letter = 'U';
        d.doc->SpiceDoc::SetupNewPart(*p, nullptr, -1);
        return p;
    };
    Part* a1 = place("A");
    Part* a2 = place("A");
    Part* b1 = place("B");
    Part* a3 = place("A");
    EXPECT_EQ(a1->refDes, "U1A");
    EXPECT_EQ(a2->refDes, "U1B");
    // The B part does not fit into an A package, so it opens U2. The third A part finds U1 full
    // and U2 of another number and opens U3.
    EXPECT_EQ(b1->refDes, "U2A");
    EXPECT_EQ(a3->refDes, "U3A");
    // Onto a package of another part number: the packages trade labels.
    d.doc->SetRefNum(a1->partId, 2, 0);
    // The whole package changes its number, so a2, which was not named in the call, moves along
    // from U1B to U2B.
    EXPECT_EQ(a1->refDes, "U2A");
    EXPECT_EQ(a2->refDes, "U2B");
    EXPECT_EQ(b1->refDes, "U1A");
    // Onto a package of the same part number: the two parts trade places.
    d.doc->SetRefNum(a1->partId, 3, 0);
    // Only these two parts change places: a1 goes into U3 and a3 into the section of U2 that a1
    // left.
    EXPECT_EQ(a1->refDes, "U3A");
    EXPECT_EQ(a3->refDes, "U2A");
    // Designators alone would not show a half-finished exchange. 0 means that each part still
    // agrees with the package it is now in.
    EXPECT_EQ(d.doc->CheckComponentData(*a1, false), 0);
    EXPECT_EQ(d.doc->CheckComponentData(*a3, false), 0);
    EXPECT_GT(d.fake->dirtyMarks, 0);
}

TEST(Packages, RepairAfterLoadFitsSlotsToSections)
{
    Drawing d;
    d.doc->ReadPinoutAndSwap("*pinout DIP 1 2;3 4\n", "DUAL:");
    // Four parts numbered 1, all to be put into one instance of a component that has only two
    // sections, as a loaded file could hold them.
    std::vector<Part*> p;
    for (int i = 0; i < 4; ++i) {
        p.push_back(d.doc->CreatePart('U', 0));
        p.back()->deletedState = 0;
        p.back()->refNumber = 1;
    }
    auto pa = std::make_unique<PartArray>();
    pa->refDes = "U1";
    pa->refNumber = 1;
    auto wide = std::make_unique<ComponentInstance>();
    wide->component = 0;
    wide->gateParts = {0, 1, 2, 3}; // four slots for two sections
    pa->instances.push_back(std::move(wide));
    auto narrow = std::make_unique<ComponentInstance>();
    narrow->component = 0;
    // 0xFFFFFFFF marks an empty slot. This instance has too few slots and no part, the opposite
    // case to the one above.
    narrow->gateParts = {0xFFFFFFFFu}; // one slot for two sections
    pa->instances.push_back(std::move(narrow));
    d.doc->partArrays.push_back(std::move(pa));
    // Parts and slots refer to each other, so the parts' side is filled in too. The repair has to
    // keep both sides in step.
    for (int i = 0; i < 4; ++i) {
        p[static_cast<std::size_t>(i)]->packageIndex = 0;
        p[static_cast<std::size_t>(i)]->instanceIndex = 0;
        p[static_cast<std::size_t>(i)]->gateIndex = i;
    }
    d.doc->RepairPackageInstances();
    // The first instance keeps the two parts that fit, 0 and 1. Parts 2 and 3 go into a new
    // package added behind the first.
    ASSERT_EQ(d.doc->partArrays.size(), 2u);
    EXPECT_EQ(d.doc->partArrays[0]->instances[0]->gateParts, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(d.doc->partArrays[0]->instances[0]->full, 1);
    // The short instance is filled up to two slots, both empty, and so is not marked as full.
    EXPECT_EQ(d.doc->partArrays[0]->instances[1]->gateParts, (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_EQ(d.doc->partArrays[0]->instances[1]->full, 0);
    const PartArray& moved = *d.doc->partArrays[1];
    EXPECT_EQ(moved.instances.at(0)->gateParts, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(moved.refDes.substr(0, 1), "U");
    EXPECT_EQ(p[2]->packageIndex, 1);
    // Part 3 was in slot 3 and is now the second part of the new package, so its slot number must
    // be 1.
    EXPECT_EQ(p[3]->gateIndex, 1);
}
