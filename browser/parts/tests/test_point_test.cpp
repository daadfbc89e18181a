// Test points: their save, print, view and alias lines by kind and pass,
// units, names taken from imported netlists, pin probes and stored forms.
#include "browser/parts/test_point.h"

#include "platform/paths.h"
#include "symbols/versioned_archive.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace browser;
using partstest::LoadObject;
using partstest::PassOfVersion;
using partstest::StoreObject;

namespace {

// Records the saved vectors in the order of the calls and keeps duplicates, which the expression
// test relies on.
struct SaveList : ProbeSaveList {
    std::vector<std::string> vectors;
    void AddSaveVector(const std::string& v) override { vectors.push_back(v); }
};

// The name is stored as given, with no letter added. Tests that need a point without a name call
// doc.Add directly.
Part& AddPoint(BasicPartDocument& doc, int variant, const std::string& name)
{
    Part& p = doc.Add(CreateTestPoint(variant));
    p.SetRefDesText(name, 0);
    return p;
}

// Sets all four analyses at once, so nothing is left over from an earlier call; the script, remote
// and distortion switches are not touched.
void Analyses(BasicPartDocument& doc, bool ac, bool dc, bool op, bool tran)
{
    ProbeRunState& s = doc.probeRunState();
    s.ac = ac;
    s.dc = dc;
    s.op = op;
    s.tran = tran;
}

// Starts each call with an empty string, so the result holds the lines of this pass alone. Without
// a save list no vectors are collected.
std::string Probe(Part& p, int kind, ProbeSaveList* save = nullptr)
{
    std::string out;
    p.GetProbeText(out, kind, 0, save);
    return out;
}

} // namespace

TEST(TestPoints, ClassesByVariant)
{
    const struct {
        int variant;
        const char* className;
        const char* units;
        std::vector<std::uint32_t> labelKeys;
    } cases[] = {{0, "yTestPoint", " volts", {0}},    {1, "yTestPoint", " volts", {0}},
                 {3, "yipTestPoint", " amps", {0}},   {7, "yipTestPoint", " amps", {0}},
                 {4, "ypTestPoint", " watts", {0}},   {8, "ypTestPoint", " watts", {0}},
                 {6, "yixTestPoint", " amps", {0, 1}}};
    for (const auto& c : cases) {
        auto p = CreatePartForLetter('Y', c.variant);
        EXPECT_EQ(p->runtimeClass().name(), c.className);
        EXPECT_EQ(p->partTypeCode, 107);
        EXPECT_EQ(p->sheetTitle, "Test Point Properties");
        // The text begins with a blank, ready to be put behind a number.
        EXPECT_EQ(p->GetUnitsText(0, p->instanceValues), c.units) << "never set: the row default";
        EXPECT_EQ(p->GetUnitsText(1, p->instanceValues), "");
        // The units row depends on the class: row 12 where the table has 14 rows, otherwise row
        // 11.
        const int unitsRow = p->instanceRowCount == 14 ? 12 : 11;
        p->SetProperty(unitsRow, "mV");
        EXPECT_EQ(p->GetUnitsText(0, p->instanceValues), " mV");
        // A dash means no units at all, unlike a row never set, which falls back to the default of
        // its class.
        p->SetProperty(unitsRow, "-");
        EXPECT_EQ(p->GetUnitsText(0, p->instanceValues), "");
        EXPECT_EQ(p->LabelKeys(), c.labelKeys) << c.className;
    }
}

TEST(TestPoints, VoltageLinesForEachPass)
{
    BasicPartDocument doc;
    Analyses(doc, true, true, false, true);
    Part& p = AddPoint(doc, 0, "OUT");
    p.SetNodes({"3"}, 0);
    // The alias line comes first, since the view lines use the name it defines. With AC switched
    // on for the point the name gets a V in front, and OUT becomes VOUT in the DC and TRAN lines
    // as well.
    EXPECT_EQ(Probe(p, probekind::Viewer),
              "*#alias VOUT  v(3)\r\n*#VIEW  AC VOUT\r\n*#VIEW  AC PH_VOUT = phase(VOUT)\r\n"
              "*#VIEW  DC VOUT\r\n*#VIEW  TRAN VOUT\r\n");
    EXPECT_EQ(Probe(p, probekind::Ac), ".PRINT  AC Vdb(VOUT) phase(VOUT)\r\n");
    EXPECT_EQ(Probe(p, probekind::Dc), ".PRINT  DC VOUT\r\n");
    EXPECT_EQ(Probe(p, probekind::Tran), ".PRINT  TRAN VOUT\r\n");

    doc.probeRunState().script = true;
    // In a script the command does the printing, and the .PRINT line is kept behind it as a
    // comment.
    EXPECT_EQ(Probe(p, probekind::Dc), "print  VOUT\r\n*.PRINT  DC VOUT\r\n");
    doc.probeRunState().script = false;

    // Without the AC row the name stays as stored.
    p.SetProperty(4, "no");
    // Rows 8 and 9 are the lower and upper limits added to the view lines.
    p.SetProperty(8, "0");
    p.SetProperty(9, "5");
    EXPECT_EQ(Probe(p, probekind::Viewer), "*#alias OUT  v(3)\r\n*#VIEW  DC OUT 0 5\r\n*#VIEW  TRAN OUT 0 5\r\n");

    // Remote runs write no print lines; neither does the OP pass.
    doc.probeRunState().remoteRun = true;
    EXPECT_EQ(Probe(p, probekind::Dc), "");
    doc.probeRunState().remoteRun = false;
    EXPECT_EQ(Probe(p, probekind::Op), "");

    // Distortion only when switched on explicitly.
    p.SetProperty(4, "yes");
    doc.probeRunState().distortion = true;
    // The run's distortion switch is not enough on its own; row 13 of the point must say yes too.
    // The line added then names v(3) and not the alias.
    EXPECT_EQ(Probe(p, probekind::Ac), ".PRINT  AC Vdb(VOUT) phase(VOUT)\r\n");
    p.SetProperty(13, "yes");
    EXPECT_EQ(Probe(p, probekind::Ac), ".PRINT  AC Vdb(VOUT) phase(VOUT)\r\n.PRINT DISTO  v(3)\r\n");
}

TEST(TestPoints, VoltageExpressionsAndSaveVectors)
{
    const struct {
        // Null leaves the row unset, so the default is used. For the negative node both an unset
        // row and "-" mean that there is none.
        const char* pos;
        const char* neg;
        const char* expr;
        // A difference saves each of its nodes as a vector of its own, in lower case, and not the
        // expression.
        std::vector<std::string> saved;
    } cases[] = {
        {"0", "-", " 0", {" 0"}},
        {"4", nullptr, " v(4)", {" v(4)"}},
        {"0", "0", " (0 - 0)", {" 0", " 0"}},
        {"0", "5", " (0 - V(5))", {" 0", " v(5)"}},
        {"2", "0", " (V(2) - 0)", {" v(2)", " 0"}},
        {"2", "5", " (V(2) - V(5))", {" v(2)", " v(5)"}},
        {nullptr,
         nullptr,
         " v(??"
         "?)",
         {" v(??"
          "?)"}},
    };
    for (const auto& c : cases) {
        BasicPartDocument doc;
        Analyses(doc, false, true, false, false);
        Part& p = doc.Add(CreateTestPoint(0));
        if (c.pos)
            p.SetProperty(1, c.pos);
        if (c.neg)
            p.SetProperty(2, c.neg);
        SaveList save;
        const std::string text = Probe(p, probekind::Viewer, &save);
        // The name is empty, so the blank after it and the one that opens the expression follow
        // directly on "*#alias ".
        EXPECT_EQ(text.substr(0, text.find("\r\n")), std::string("*#alias ") + " " + c.expr);
        EXPECT_NE(text.find("*#VIEW  DC" + std::string(c.expr)), std::string::npos) << "unnamed: the expression";
        EXPECT_EQ(save.vectors, c.saved);
    }
}

TEST(TestPoints, PhaseNamesAndOpOnlyRuns)
{
    BasicPartDocument doc;
    Analyses(doc, true, false, false, false);
    Part& v = doc.Add(CreateTestPoint(0));
    v.SetProperty(1, "3");
    v.SetProperty(0, "");
    // An empty name on the AC row becomes "V": the phase line uses it.
    EXPECT_NE(Probe(v, probekind::Viewer).find("PH_V = phase(V)"), std::string::npos);

    Part& i = AddPoint(doc, 7, "-");
    i.SetProperty(1, "@Q1[ic]");
    // A name of "-" counts as none: the vector itself is shown and no alias line is written.
    EXPECT_EQ(Probe(i, probekind::Viewer), "*#VIEW  AC @Q1[ic]\r\n*#VIEW  AC PH_@Q1[ic] = phase(@Q1[ic])\r\n");

    Analyses(doc, false, false, true, false);
    Part& vo = AddPoint(doc, 0, "N1");
    vo.SetProperty(1, "1");
    Part& io = AddPoint(doc, 3, "RL");
    io.SetProperty(1, "@RL[i]");
    EXPECT_EQ(Probe(vo, probekind::Viewer), "*#alias N1  v(1)\r\n") << "the OP row writes no viewer line";
    // A run with only an operating point still gives a current point a view line, as TRAN. The
    // alias comes after it, the other way round from voltage points.
    EXPECT_EQ(Probe(io, probekind::Viewer), "*#VIEW  TRAN IRL\r\n*#alias IRL @RL[i]\r\n");
    EXPECT_EQ(Probe(vo, probekind::Op) + Probe(io, probekind::Op), "");
}

TEST(TestPoints, CurrentAndPowerNames)
{
    const struct {
        int variant;
        const char* name;
        const char* written;
        bool acLines;
    } cases[] = {{3, "out", "Iout", true}, {3, "iout", "iout", true}, {6, "x1", "x1", true}, {6, "i1", "Ii1", true},
                 {4, "P1", "WP1", false},  {4, "w1", "w1", false},    {8, "P1", "P1", true}, {7, "i1", "i1", true}};
    for (const auto& c : cases) {
        BasicPartDocument doc;
        Analyses(doc, true, false, false, false);
        Part& p = AddPoint(doc, c.variant, c.name);
        p.SetProperty(1, "@R1[p]");
        const std::string text = Probe(p, probekind::Viewer);
        EXPECT_EQ(text.find("*#alias " + std::string(c.written) + " @R1[p]") != std::string::npos, true) << text;
        // No name in the table contains "AC", so a hit can only be a view line for that analysis.
        EXPECT_EQ(text.find("AC") != std::string::npos, c.acLines) << c.variant;
    }
    BasicPartDocument doc;
    Analyses(doc, true, true, false, false);
    doc.probeRunState().script = true;
    Part& p = AddPoint(doc, 7, "I1");
    p.SetProperty(1, "@R1[i]");
    SaveList save;
    EXPECT_EQ(Probe(p, probekind::Viewer, &save),
              "view AC I1\r\nview  AC PH_I1 = phase(I1)\r\nview DC I1\r\nalias I1 @R1[i]\r\n");
    // What gets saved is the vector behind the alias, never the alias.
    EXPECT_EQ(save.vectors, std::vector<std::string>{"@R1[i]"});
    EXPECT_EQ(Probe(p, probekind::Ac), "print  Idb(I1) phase(I1)\r\n*.PRINT  AC Idb(I1) phase(I1)\r\n");
    EXPECT_EQ(Probe(p, probekind::Dc), "print I1\r\n*.PRINT  DC I1\r\n");
}

TEST(TestPoints, NamesFromImportedNetlists)
{
    BasicPartDocument doc;
    Part& v = doc.Add(CreateTestPoint(0));
    v.SetProperty(1, "7");
    // The alias for V(8) has to be passed over. The keyword is found in capitals too, and only the
    // first word after "=" is the name, so "more" is dropped.
    std::string netlist = "R1 7 0 1k\n*alias V(8) = other\n*ALIAS V(7) =  out7 more\n";
    std::string unused;
    v.ParseNetlistEntry(netlist, unused);
    EXPECT_EQ(v.refDes, "out7");
    // The name found goes into both the reference designator and row 0.
    EXPECT_EQ(v.GetProperty(0), "out7");

    Part& w = doc.Add(CreateTestPoint(0));
    w.SetProperty(1, "9");
    w.ParseNetlistEntry(netlist, unused);
    // No alias exists for node 9, so the name is built from the node.
    EXPECT_EQ(w.refDes, "V_9");

    Part& i = doc.Add(CreateTestPoint(3));
    // The vector @R1[i] is looked up in the netlist as i(R1).
    i.SetProperty(1, "@R1[i]");
    std::string currents = "*alias i(R1) = ir1\n";
    i.ParseNetlistEntry(currents, unused);
    EXPECT_EQ(i.refDes, "ir1");
    Part& notAVector = doc.Add(CreateTestPoint(3));
    // Without the "@...[...]" form there is nothing to look up, and the old name must survive.
    notAVector.SetProperty(1, "R1");
    notAVector.refDes = "keep";
    notAVector.ParseNetlistEntry(currents, unused);
    EXPECT_EQ(notAVector.refDes, "keep");
}

TEST(TestPoints, PinProbeAttachesAndInsertsASource)
{
    BasicPartDocument doc;
    Analyses(doc, false, true, false, false);
    // A stand-in subcircuit part: letter X, nodes from row 4.
    Part& x = doc.Add(CreatePartForLetter('Y', 0));
    x.letter = 'X';
    x.refDes = "X1";
    auto& probe = static_cast<yixTestPoint&>(AddPoint(doc, 6, "IX1_1"));
    probe.SetProperty(1, "@VX1_7[i]");
    // Row 4 of a voltage test point is no node row: nothing is written.
    std::string text = Probe(probe, probekind::Viewer);
    // Both numbers count from 0: X1 is the first part of the document, and pin 1 is index 0.
    EXPECT_EQ(probe.attachedPart, 0);
    EXPECT_EQ(probe.attachedPin, 0);
    EXPECT_EQ(text.find("*#save"), std::string::npos);

    Part& real = doc.Add(CreatePartForLetter('Y', 0));
    real.letter = 'X';
    real.refDes = "X2";
    auto& p2 = static_cast<yixTestPoint&>(AddPoint(doc, 6, "IX2_1"));
    // Sets the attachment by hand, to a part that exists, so that only the pin (-2) can be the
    // reason for the missing save line.
    p2.attachedPart = real.partId;
    p2.attachedPin = -3 + 1; // a negative pin is never used
    EXPECT_EQ(Probe(p2, probekind::Viewer).find("*#save"), std::string::npos);

    // Row 12, and also -1, are answered with the class yipTestPoint, on which yixTestPoint is
    // built; row 13 gives null.
    EXPECT_EQ(probe.GetStaticRow(12), &yipTestPoint::kClass);
    EXPECT_EQ(probe.GetStaticRow(-1), &yipTestPoint::kClass);
    EXPECT_EQ(probe.GetStaticRow(13), nullptr);
}

TEST(TestPoints, StoredPinProbes)
{
    BasicPartDocument doc;
    auto& probe = static_cast<yixTestPoint&>(AddPoint(doc, 6, "IX1_2"));
    probe.attachedPart = 3;
    probe.attachedPin = 1;
    // Stored and loaded with the same pass, because the version decides which fields are in the
    // stream.
    auto now = LoadObject(StoreObject(probe, PassOfVersion(24)), PassOfVersion(24));
    auto& r = dynamic_cast<yixTestPoint&>(*now);
    EXPECT_EQ(r.attachedPart, 3);
    EXPECT_EQ(r.attachedPin, 1);
    EXPECT_EQ(r.deletedState, 0);

    auto old = LoadObject(StoreObject(probe, PassOfVersion(22)), PassOfVersion(22));
    EXPECT_EQ(old->deletedState, 1) << "older versions read a pin probe as deleted";
    // -1 means not attached: the 3 and 1 set above do not come back from the older form.
    EXPECT_EQ(dynamic_cast<yixTestPoint&>(*old).attachedPart, -1);
    // The deleted mark belongs to the stored form alone, so saving in an old version must not
    // change the drawing being edited.
    EXPECT_EQ(probe.deletedState, 0) << "the part in memory stays live";

    // A stream cut in the attachment is an archive error.
    auto bytes = StoreObject(probe, PassOfVersion(24));
    // The attachment is two values of 4 bytes at the end. Taking 3 bytes away leaves the first
    // whole and the second with a single byte.
    bytes.resize(bytes.size() - 3);
    EXPECT_THROW(LoadObject(bytes, PassOfVersion(24)), platform::ArchiveError);
}

TEST(TestPoints, PinProbeInOlderDrawingFiles)
{
    // The class name stands in the stream as plain text, so a search for its bytes tells which
    // form was written.
    auto contains = [](const std::vector<std::uint8_t>& bytes, const std::string& text) {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    };
    // The archive's version decides if it has one, otherwise the document's; below 13 the plain
    // form is written. So 12 with a document of 20 is plain, and a document of 13 alone is not.
    // With neither known (-1 and -1) the plain form is used as well.
    const struct {
        int archiveVersion;  // -1: a versioned archive without a version
        int documentVersion; // used when the archive carries none
        bool plainForm;
    } cases[] = {{12, 20, true}, {13, -1, false}, {20, -1, false}, {-1, 12, true}, {-1, 13, false}, {-1, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "archive " << c.archiveVersion << ", document " << c.documentVersion);
        BasicPartDocument doc;
        // Needed before the part is written, as WritePartObject may have to fall back on it.
        doc.drawingVersion = c.documentVersion;
        auto& probe = static_cast<yixTestPoint&>(AddPoint(doc, 6, "IX1_2"));
        probe.SetProperty(1, "@VX1_n1[i]");
        probe.attachedPart = 3;
        probe.attachedPin = 1;

        platform::MemoryStream ms;
        {
            symbols::CVersionedArchive ar(ms, platform::Archive::Store);
            ar.version = c.archiveVersion;
            WritePartObject(ar, probe);
            ar.close();
        }
        const std::vector<std::uint8_t> bytes = ms.data();
        // The class swap lasts only for the write. If it stayed, the part in memory would go on
        // passing for a yipTestPoint.
        EXPECT_EQ(probe.storedAs, nullptr);
        EXPECT_EQ(&probe.runtimeClass(), &yixTestPoint::kClass);
        EXPECT_EQ(contains(bytes, "yipTestPoint"), c.plainForm);
        EXPECT_EQ(contains(bytes, "yixTestPoint"), !c.plainForm);
        // The plain form is the own form without the two attachment values.
        EXPECT_EQ(bytes.size() + (c.plainForm ? 8u : 0u), StoreObject(probe).size());

        auto back = LoadObject(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetProperty(1), "@VX1_n1[i]");
        // Unlike the version 22 stream in the test above, the plain form comes back as a live
        // part.
        EXPECT_EQ(back->deletedState, 0);
        auto* asProbe = dynamic_cast<yixTestPoint*>(back.get());
        // A plain form is read as a yipTestPoint and is no longer a pin probe; its attachment is
        // lost, while the vector in row 1 remains.
        EXPECT_EQ(asProbe == nullptr, c.plainForm);
        EXPECT_NE(dynamic_cast<yipTestPoint*>(back.get()), nullptr);
        if (asProbe) {
            EXPECT_EQ(asProbe->attachedPart, 3);
        }
    }

    // Other parts keep their own class in older files.
    BasicPartDocument doc;
    Part& plain = AddPoint(doc, 3, "I1");
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        // Well below the limit of 13, so a swap would happen here if it applied to this part.
        ar.version = 5;
        WritePartObject(ar, plain);
        ar.close();
    }
    EXPECT_TRUE(contains(ms.data(), "yipTestPoint"));
}
