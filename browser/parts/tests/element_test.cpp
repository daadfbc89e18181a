// Semiconductors, controlled sources, switches, the behavioral source and the
// transmission lines: their tables and defaults, element lines read and
// written again, model lines, failure modes and stored forms.
#include "browser/parts/behavioral_source.h"
#include "browser/parts/bjt.h"
#include "browser/parts/controlled_source.h"
#include "browser/parts/diode.h"
#include "browser/parts/jfet.h"
#include "browser/parts/mesfet.h"
#include "browser/parts/switch.h"
#include "browser/parts/transmission_line.h"

#include "platform/paths.h"
#include "symbols/versioned_archive.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

using namespace browser;

namespace {

// Splits a line at blanks. Each pass first skips to the next non-blank, so a run of blanks gives
// no empty token: "D1  1 2" gives D1, 1 and 2. A blank is the only separator, so "IC=0.7,5" stays
// one token.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = line.find_first_not_of(' ', pos)) != std::string::npos) {
        std::size_t e = line.find(' ', pos);
        out.push_back(line.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
        // After the last token the position becomes the line's length, which makes the next search
        // return npos and ends the loop.
        pos = e == std::string::npos ? line.size() : e;
    }
    return out;
}

// Reads an element line into a new part the way the netlist reader does: the
// editor supplies the nodes, the part reads the rest.
Part& ReadLine(BasicPartDocument& doc, const std::string& line, int variant = 0, std::string* modelText = nullptr,
               int nodeCount = -1)
{
    // The first character of the line picks the part class and the variant picks a form of it. The
    // document owns the part, so the returned reference must not outlive the document.
    Part& p = doc.Add(CreatePartForLetter(line[0], variant));
    // A negative count means the letter's usual number of nodes. A caller passes its own count
    // when the line carries an optional node, as a Q line with a fourth one does.
    const int n = nodeCount >= 0 ? nodeCount : NodeCountForLetter(line[0]);
    std::vector<std::string> tokens = Tokens(line);
    std::vector<std::string> nodes;
    // Token 0 is the designator, so the nodes start at 1. The second bound stops a short line from
    // being read past its end; the part then gets fewer nodes.
    for (int i = 1; i <= n && i < static_cast<int>(tokens.size()); ++i)
        nodes.push_back(tokens[static_cast<std::size_t>(i)]);
    p.SetNodes(nodes, 0);
    std::string scratch;
    // The letter is cut off, and the count passed covers the rest of the designator plus the usual
    // nodes: for "D1 1 2 DMOD" it is 3, for the tokens 1, 1 and 2. It ignores nodeCount, so a
    // fourth node of a Q line reaches the part's own reader. Conversion errors arrive in the last
    // argument, and scratch takes them when the caller does not ask.
    p.ParseInstanceLine(line.substr(1), NodeCountForLetter(line[0]) + 1, modelText ? *modelText : scratch);
    return p;
}

// Returns all that the part writes for its own run index, line ends included. The result can hold
// more than the element line, since a W part adds save requests after it.
std::string Written(Part& p)
{
    std::string out;
    p.GetNetlistText(out, p.runIndex);
    return out;
}

// Enters a model by name and letter without parameters, which is enough for an element line to
// find it. The index returned is the one a part's modelIndex takes after reading that name.
int AddModel(BasicPartDocument& doc, const char* name, char letter)
{
    int m = doc.models.FindOrAddModel(name);
    doc.models.at(m)->letter = letter;
    return m;
}

} // namespace

// The parts come straight from the factory and belong to no document, so the values checked are
// those that construction alone sets. E and G stand twice because variant 2 is a class of its own
// with the type code and row counts of variant 0.
TEST(Elements, TablesAndConstruction)
{
    // A modelRows of 0 stands for elements that take no model: the controlled sources, the
    // behavioral source and the ideal line.
    const struct {
        char letter;
        int variant;
        const char* className;
        int typeCode;
        int instanceRows;
        int modelRows;
        const char* title;
    } cases[] = {
        {'D', 0, "Diode", 12, 14, 28, "Diode Properties"},
        {'Q', 0, "qBJT", 13, 19, 45, "BJT Properties"},
        {'J', 0, "Jfet", 14, 17, 34, "JFET Properties"},
        {'Z', 0, "zMesFet", 15, 12, 17, "MESFET Properties"},
        {'M', 0, "MosFet", 16, 27, 33, "MOSFET Properties"},
        {'E', 0, "eSource", 8, 8, 0, "Voltage Controlled Voltage Source Properties"},
        {'E', 2, "eSource2", 8, 8, 0, "Voltage Controlled Voltage Source Properties"},
        {'F', 0, "fSource", 9, 7, 0, "Current Controlled Current Source Properties"},
        {'G', 0, "gSource", 11, 8, 0, "Voltage Controlled Current Source Properties"},
        {'G', 2, "gSource2", 11, 8, 0, "Voltage Controlled Current Source Properties"},
        {'H', 0, "hSource", 10, 7, 0, "Current Controlled Voltage Source Properties"},
        {'S', 0, "sVswitch", 45, 11, 7, "Voltage Controlled Switch Properties"},
        {'W', 0, "wIswitch", 46, 10, 7, "Current Controlled Switch Properties"},
        {'B', 0, "Behavioral", 44, 6, 0, "Behavioral Properties"},
        {'T', 0, "tLine", 7, 10, 0, "Ideal Transmission Line Properties"},
        {'O', 0, "oLossyLine", 42, 7, 23, "Lossy Tranmission Line Properties"},
        {'U', 0, "uRCline", 43, 8, 9, "Lumped R-C Transmission line Properties"},
    };
    for (const auto& c : cases) {
        auto p = CreatePartForLetter(c.letter, c.variant);
        // The checks below dereference the pointer, so a letter the factory does not know has to
        // stop the test here.
        ASSERT_TRUE(p) << c.letter;
        EXPECT_EQ(p->runtimeClass().name(), c.className);
        EXPECT_EQ(p->partTypeCode, c.typeCode) << c.className;
        EXPECT_EQ(p->instanceRowCount, c.instanceRows) << c.className;
        EXPECT_EQ(p->ModelRowCount(), c.modelRows) << c.className;
        EXPECT_EQ(p->sheetTitle, c.title);
        EXPECT_EQ(p->letter, c.letter);
        EXPECT_EQ(p->referencePrefix, std::string(1, c.letter)) << c.className;
        // The comparison is by address. A key list names one class as its user, so if eSource2
        // took over the list of eSource, one of the two would fail here.
        EXPECT_EQ(p->ClassKeyList().sharedBy, &p->runtimeClass()) << "each class keeps a key list of its own";
    }
}

// A new part already has default tolerances under index 1 while index 0 reads "-". The diode has
// one row to check, so its second row is -1 with a null text, and the null skips that check.
TEST(Elements, DefaultTolerancesAndMissingModel)
{
    const struct {
        char letter;
        int row1;
        const char* case1;
        int row2;
        const char* case2;
    } cases[] = {{'D', 8, "35%", -1, nullptr},
                 {'Q', 3, "35%", 13, "20%"},
                 {'J', 4, "30%", 13, "25%"},
                 {'Z', 5, "35%", 15, "20%"}};
    for (const auto& c : cases) {
        BasicPartDocument doc;
        Part& p = doc.Add(CreatePartForLetter(c.letter, 0));
        EXPECT_EQ(p.GetModelTolerance(c.row1, 1), c.case1) << c.letter;
        EXPECT_EQ(p.GetModelTolerance(c.row1, 0), "-") << c.letter;
        if (c.case2) {
            EXPECT_EQ(p.GetModelTolerance(c.row2, 1), c.case2) << c.letter;
        }
        p.SetRefDesText("1", 1);
        // The same three nodes serve each letter, the diode included. No model is set, so the
        // writer has to put the mark in; only the mark is searched for, because the rest of the
        // line differs from letter to letter.
        p.SetNodes({"1", "2", "3"}, 0);
        EXPECT_NE(Written(p).find(" ???"), std::string::npos) << "a missing model is required: " << Written(p);
    }
}

TEST(Elements, FailureModes)
{
    // Each inner list holds the item keys of one mode, in the order of the names. A short has two
    // keys and an open has one, except openBE, which has two.
    const struct {
        char letter;
        std::vector<std::string> names;
        std::vector<std::vector<int>> keys;
    } cases[] = {
        {'D', {"Short", "Open"}, {{5, 6}, {5}}},
        {'Q', {"shortBE", "openBE", "shortCE", "openC"}, {{6, 7}, {6, 7}, {5, 7}, {5}}},
        {'J', {"shortGS", "shortGD", "shortDS", "openS", "openG"}, {{6, 7}, {6, 5}, {7, 5}, {7}, {6}}},
        {'Z', {"shortGS", "shortGD", "shortDS", "openS", "openG"}, {{6, 7}, {6, 5}, {7, 5}, {7}, {6}}},
    };
    for (const auto& c : cases) {
        auto p = CreatePartForLetter(c.letter, 0);
        p->InitFailureModes();
        EXPECT_EQ(p->faultsOn, 1);
        // The loop runs over the expected names and indexes the part's list with the same i, so
        // the sizes must agree before it starts.
        ASSERT_EQ(p->failures.size(), c.names.size()) << c.letter;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const Failure& f = *p->failures[i];
            EXPECT_EQ(f.name, c.names[i]);
            EXPECT_EQ(f.weight, "1.0");
            ASSERT_EQ(f.items.size(), c.keys[i].size()) << f.name;
            // rfind with position 0 tests only the start of the name. The diode's mode is spelled
            // "Short" with a capital and needs its own comparison; without it the diode's short
            // would be expected to be an open of 100Meg.
            const bool isShort = f.name.rfind("short", 0) == 0 || f.name == "Short";
            for (std::size_t k = 0; k < f.items.size(); ++k) {
                EXPECT_EQ(f.items[k]->key, c.keys[i][k]) << f.name;
                EXPECT_EQ(f.items[k]->kind, isShort ? fkind::Short : fkind::Open) << f.name;
                EXPECT_EQ(f.items[k]->text1, isShort ? ".1" : "100Meg") << f.name;
            }
        }
    }
    // InitFailureModes is not called here: a controlled source must have no modes straight from
    // construction.
    EXPECT_EQ(CreatePartForLetter('E', 0)->failures.size(), 0u);
}

TEST(Elements, ModelKindByVariant)
{
    // Variant 2 gives the P kind for Q, J and Z, but variant 3 is NPN again and variant 4 of Z is
    // PMF, so the kind cannot be had by comparing the variant with a limit.
    const struct {
        char letter;
        int variant;
        const char* kind;
    } cases[] = {{'Q', 0, "NPN"}, {'Q', 1, "NPN"}, {'Q', 2, "PNP"}, {'Q', 3, "NPN"}, {'J', 0, "NJF"},
                 {'J', 2, "PJF"}, {'Z', 0, "NMF"}, {'Z', 1, "NMF"}, {'Z', 2, "PMF"}, {'Z', 4, "PMF"}};
    for (const auto& c : cases) {
        auto p = CreatePartForLetter(c.letter, 0);
        p->symbolVariant = c.variant;
        p->UpdateModelKind();
        EXPECT_EQ(p->modelTypeText, c.kind) << c.letter << c.variant;
    }
    // A P-type model text read from a library gives variant 2, which is the
    // P form for every semiconductor (a MESFET included).
    auto z = CreatePartForLetter('Z', 0);
    Model m;
    z->ParseModelText("PMF BETA=1e-3", z->GetModelTable(), m, nullptr);
    // The kind text is worked out from symbolVariant, which the parse has just set, so the two
    // calls must stay in this order.
    z->UpdateModelKind();
    EXPECT_EQ(z->modelTypeText, "PMF");
}

// Element lines read and written again give the same text.
TEST(Elements, ElementLinesRoundTrip)
{
    // Each line must already be in the form the writer uses. A list after IC= is written with
    // blanks, so "IC=0.7,5" would come back as "IC=0.7 5" and fail although it was read correctly.
    const struct {
        const char* line;
        int variant;
        // Handed to ReadLine as its node count. Only Q2, with four nodes, sets it; -1 leaves the
        // choice to the letter.
        int nodes = -1;
    } cases[] = {
        {"D1 1 2 DMOD", 0},
        {"D1 1 2 DMOD 3 Temp=50 Off IC=0.6 M=2", 0},
        {"Q1 c b e QMOD 2 Off IC=0.7 5", 0},
        {"Q2 1 2 3 4 QMOD M=4", 0, 4},
        {"M1 d g s b NCH L=1u W=10u Off IC=1 2 3", 0},
        {"J1 d g s JMOD 1.5 Temp=30 IC=1 2", 0},
        {"Z1 d g s ZMOD IC=1 2 M=3", 0},
        {"E1 out 0 in 0 10", 0},
        {"G1 out 0 in 0 1m", 0},
        {"F1 3 0 Vsense 3", 0},
        {"H1 3 0 Vsense 1k", 0},
        {"S1 out 0 ctl 0 SMOD ON", 0},
        {"S2 out 0 ctl 0 SMOD", 0},
        {"W1 out 0 Vsense WMOD OFF", 0},
        {"B1 out 0 V=v(in)*2", 0},
        {"B2 out 0 I=sin(time)", 0},
        {"T1 in 0 out 0 ZO=50 TD=10n", 0},
        {"T2 in 0 out 0 ZO=75 F=1G NL=0.25 IC=0.5 0 0 0", 0},
        {"O1 a 0 b 0 LTRAMOD", 0},
        {"U1 in out 0 URCMOD L=50u N=6", 0},
    };
    for (const auto& c : cases) {
        BasicPartDocument doc;
        // The models must exist before the line is read, or the reader reports a name it cannot
        // locate and the check for empty messages fails. A model's letter is the first of its
        // name, except that LTRAMOD gets O, and NCH and PCH get M.
        for (const char* name : {"DMOD", "QMOD", "JMOD", "ZMOD", "SMOD", "WMOD", "LTRAMOD", "URCMOD", "NCH", "PCH"})
            AddModel(doc, name, name[0] == 'L' ? 'O' : (name[0] == 'N' || name[0] == 'P') ? 'M' : name[0]);
        Part& p = ReadLine(doc, c.line, c.variant, nullptr, c.nodes);
        std::string out = Written(p);
        // W parts always append their save requests.
        if (p.letter == 'W')
            out = out.substr(0, out.find("\r\n") + 2);
        // The line is read without a line end, and the writer supplies the CR LF. For a W part the
        // text was cut just behind its first CR LF, the + 2 keeping those two characters.
        EXPECT_EQ(out, std::string(c.line) + "\r\n");
        EXPECT_TRUE(doc.messages.empty()) << doc.messages;
    }
}

TEST(Elements, SemiconductorReader)
{
    BasicPartDocument doc;
    const int q = AddModel(doc, "QX", 'Q');
    AddModel(doc, "DMOD", 'D');
    AddModel(doc, "NCH", 'M');

    // TEMP is accepted in capitals although the writer spells it Temp. XYZ=1 stands where a bare
    // number would be the area, as the 3 in "D1 1 2 DMOD 3", and must not be taken for one.
    Part& d = ReadLine(doc, "D1 1 2 DMOD TEMP=50 XYZ=1");
    EXPECT_EQ(d.GetProperty(8), "50");
    EXPECT_EQ(d.GetProperty(7), "unknown") << "a keyword is no area";

    // The substrate rule passes over a fourth node and other unknown tokens.
    Part& q3 = ReadLine(doc, "Q3 4 5 6 9 QX 2 IC=0.7,5");
    EXPECT_EQ(q3.refDes, "Q3");
    EXPECT_EQ(q3.modelIndex, q);
    EXPECT_EQ(doc.models.at(q)->useCount, 1);
    EXPECT_EQ(q3.GetProperty(9), "2");
    EXPECT_EQ(q3.GetProperty(12), "0.7 5");

    Part& j = ReadLine(doc, "J1 1 2 3 JNONE IC=1,2");
    // The text is compared at once because the lines read further down also name unknown models
    // and may add to it.
    EXPECT_EQ(doc.messages, "Unable to locate model JNONE for J1.\r\n");
    EXPECT_EQ(j.modelIndex, -1);
    EXPECT_EQ(j.GetProperty(11), "1 2") << "later keywords are still read";

    Part& z = ReadLine(doc, "Z1 1 2 3 JNONE 2");
    EXPECT_EQ(z.GetProperty(8), "unknown") << "the MESFET has no area row";

    // A Q line may hold a fourth node, so an unknown name does not end the search for the model as
    // it does for J. The search runs on through M=2, which is therefore not stored.
    Part& qn = ReadLine(doc, "Q4 1 2 3 QNONE M=2");
    EXPECT_EQ(qn.modelIndex, -1);
    EXPECT_EQ(qn.GetProperty(18), "unknown") << "no known model: every later token is passed over";
}

TEST(Elements, ModelLinesRoundTrip)
{
    // The diode case puts the unknown ABC between known keywords. It has to come back in the same
    // place and with blanks around its equals sign, the form in which unknown keywords are kept.
    const struct {
        char letter;
        const char* model;
    } cases[] = {
        {'D', ".MODEL DMOD D IS=1e-14 N=1.05 RS=0.5 ABC = 4 IKF=0.1"},
        {'Q', ".MODEL QMOD PNP BF=200 IS=1e-15 VAF=100 NK=0.6"},
        {'J', ".MODEL JMOD NJF BETA=1e-3 VTO=-1.5 ALPHA=3"},
        {'Z', ".MODEL ZMOD PMF BETA=2e-3 VTO=-1"},
        {'S', ".MODEL SMOD SW VT=1 VH=0.1 RON=1 ROFF=1e6"},
        {'W', ".MODEL WMOD CSW IT=1m RON=1 ROFF=1meg"},
        {'O', ".MODEL LT LTRA L=1e-7 C=1e-10 LEN=1 LININTERP TRUNCNR"},
        {'U', ".MODEL URCMOD URC CPERL=1p RPERL=10"},
    };
    for (const auto& c : cases) {
        BasicPartDocument doc;
        Part& p = doc.Add(CreatePartForLetter(c.letter, 0));
        const std::string text = c.model;
        // ".MODEL " takes the first 7 characters, so the name starts at index 7. For the diode the
        // next blank is at 11, which gives the four letters DMOD and leaves "D IS=1e-14 ..." for
        // the parser.
        const std::size_t afterName = text.find(' ', 7);
        const std::string name = text.substr(7, afterName - 7);
        const int m = AddModel(doc, name.c_str(), c.letter);
        p.ParseModelText(text.substr(afterName + 1), p.GetModelTable(), *doc.models.at(m), nullptr);
        // The parser filled the record it was given but did not tie the part to it. GetModelText
        // takes no argument, so the part needs its index and model name before the call.
        p.modelIndex = m;
        p.SetModelName(name);
        EXPECT_EQ(p.GetModelText(), text + "\r\n");
    }
}

TEST(ControlledSources, ReaderMessagesAndForms)
{
    BasicPartDocument doc;
    std::string messages;
    // The E reader does not convert POLY. It reports this in the text passed by the caller, and
    // still stores the token after POLY(1) in row 1.
    Part& e = ReadLine(doc, "E1 1 0 POLY(1) 2 0 0 5", 0, &messages);
    EXPECT_EQ(messages, "*ERROR, E1 cannot be converted\r\n");
    EXPECT_EQ(e.GetProperty(1), "2");

    messages.clear();
    // The 4 is one token too many after the gain. The line is reported, but the controlling source
    // is kept.
    Part& h = ReadLine(doc, "H1 1 0 Vx 3 4", 0, &messages);
    EXPECT_EQ(messages, "*ERROR, H1 cannot be converted\r\n");
    EXPECT_EQ(h.GetProperty(4), "Vx");

    // W: the model and the controlling source in either order.
    AddModel(doc, "SWMOD", 'W');
    Part& w1 = ReadLine(doc, "W1 1 0 SWMOD Vc");
    Part& w2 = ReadLine(doc, "W2 1 0 Vc SWMOD");
    for (Part* w : {&w1, &w2}) {
        EXPECT_EQ(w->GetProperty(5), "Vc");
        EXPECT_EQ(w->GetProperty(1), "SWMOD");
        // SWMOD is the first model added to this document, hence index 0.
        EXPECT_EQ(w->modelIndex, 0);
    }
    // A missing controlling source is written as required.
    Part& w3 = ReadLine(doc, "W3 1 0 SWMOD");
    // The first 20 characters are the element line of 16, its CR LF and the "*#" that opens the
    // save requests, whose further text is not compared.
    EXPECT_EQ(Written(w3).substr(0, 20), "W3 1 0 ??? SWMOD\r\n*#");

    // S: only the first of ON and OFF.
    AddModel(doc, "SMOD", 'S');
    Part& s = ReadLine(doc, "S1 1 0 2 0 SMOD OFF ON");
    EXPECT_EQ(s.GetProperty(8), "yes");
    EXPECT_EQ(s.GetProperty(7), "unknown");

    // The multiplier forms.
    Part& m = doc.Add(CreatePartForLetter('E', 2));
    m.SetRefDesText("2", 1);
    // The six nodes are the output pair and two controlling pairs.
    m.SetNodes({"1", "0", "3", "0", "4", "0"}, 0);
    m.SetProperty(1, "2");
    // In a SPICE poly(2) the coefficients go with 1, x, y, x squared and x times y. Four zeros
    // before the gain of 2 leave only the product, so the output is 2 v(3) v(4).
    EXPECT_EQ(Written(m), "E2 1 0 poly(2) 3 0 4 0 0 0 0 0 2\r\n");

    // Long lines continue on "+" lines.
    Part& g = doc.Add(CreatePartForLetter('G', 0));
    g.SetRefDesText("9", 1);
    g.SetNodes({"a_very_long_output_node_name", "another_long_node_name", "in_node_name", "0"}, 0);
    g.SetProperty(1, "1m");
    EXPECT_NE(Written(g).find("\r\n+"), std::string::npos);
}

TEST(TransmissionLines, ReaderAndWriterRules)
{
    BasicPartDocument doc;
    // If Z0 with a digit were accepted, the later 60 would replace the 75. The commas in the IC
    // list are stored as blanks.
    Part& t = ReadLine(doc, "T1 1 0 2 0 ZO=75 TD=1n IC=0.5,0,0,0 Z0=60");
    EXPECT_EQ(t.GetProperty(1), "75") << "Z0 (digit zero) is no keyword";
    EXPECT_EQ(t.GetProperty(9), "0.5 0 0 0");
    // F is set in addition to the TD already read, so both rows hold a value and the writer has to
    // choose.
    t.SetProperty(7, "1G");
    EXPECT_EQ(Written(t), "T1 1 0 2 0 ZO=75 TD=1n IC=0.5 0 0 0\r\n") << "TD wins over F";

    Part& t2 = ReadLine(doc, "T2 1 0 2 0 ZO=50 F=1G");
    EXPECT_EQ(Written(t2), "T2 1 0 2 0 ZO=50 F=1G\r\n");

    const int lossy = AddModel(doc, "LOSSY", 'O');
    Part& o = ReadLine(doc, "O1 1 0 2 0 LOSSY");
    EXPECT_EQ(o.modelIndex, lossy);
    EXPECT_EQ(doc.models.at(lossy)->useCount, 1);
    // An unknown model leaves no trace in the part: neither the index nor the name row is set.
    Part& o2 = ReadLine(doc, "O2 1 0 2 0 NOSUCH");
    EXPECT_EQ(o2.modelIndex, -1);
    EXPECT_EQ(o2.GetProperty(1), "unknown");
}

TEST(Behavioral, KindsExpressionsAndStoredForm)
{
    BasicPartDocument doc;
    auto& fresh = static_cast<Behavioral&>(doc.Add(CreatePartForLetter('B', 0)));
    fresh.SetRefDesText("5", 1);
    fresh.SetNodes({"a", "0"}, 0);
    // With no kind or expression given, the writer falls back to the current form with nothing
    // after the equals sign.
    EXPECT_EQ(Written(fresh), "B5 a 0 I=\r\n");

    // Blanks around the equals sign are accepted on reading. The prefix is kept in the writer's
    // form, with a leading blank that separates it from the nodes.
    auto& b = static_cast<Behavioral&>(ReadLine(doc, "B1 1 0 V = 2*v(3)"));
    EXPECT_EQ(b.expression, "2*v(3)");
    EXPECT_EQ(b.outputPrefix, " V=");
    EXPECT_EQ(b.GetProperty(1), "Voltage");
    EXPECT_EQ(b.symbolVariant, 0);

    // The "V =" is recognized and removed along with the outer blanks, while the blanks inside the
    // expression stay.
    b.SetExpression(" V = v(1) + 1 ");
    EXPECT_EQ(b.expression, "v(1) + 1");
    // A linked comment becomes the expression with its line breaks dropped, so "v(1)>0?", "1:" and
    // "0" join into one text.
    b.SetCommentText("v(1)>0?\r\n1:\r\n0");
    EXPECT_EQ(b.expression, "v(1)>0?1:0");

    for (int linked : {0, 1}) {
        b.commentLinked = linked;
        auto loaded = partstest::LoadPart(partstest::StorePart(b));
        // A cast of a reference throws if the loader built another class, where a static_cast
        // would let the error pass.
        auto& r = dynamic_cast<Behavioral&>(*loaded);
        EXPECT_EQ(r.expression, "v(1)>0?1:0");
        EXPECT_EQ(r.commentLinked, linked);
        EXPECT_EQ(r.outputPrefix, " V=");
        EXPECT_EQ(r.modelNameRow, 6);
    }
    // The loop above ended with the flag at 1, so it has to be cleared before the comment is set.
    b.commentLinked = 0;
    b.SetCommentText("ignored");
    EXPECT_EQ(b.expression, "v(1)>0?1:0") << "an unlinked part keeps its expression";
}

TEST(Elements, StoredPartsRoundTrip)
{
    BasicPartDocument doc;
    // No models are added to this document, so DMOD, QMOD and the other names stay unresolved. The
    // rows must survive storing even so.
    for (const char* line : {"D1 1 2 DMOD 3 Off", "Q1 c b e QMOD IC=0.7,5", "E1 1 0 2 0 10", "W1 1 0 Vc WMOD ON",
                             "T1 1 0 2 0 ZO=50 TD=1n", "U1 1 2 0 UMOD L=1m"}) {
        Part& p = ReadLine(doc, line);
        auto loaded = partstest::LoadPart(partstest::StorePart(p));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->runtimeClass().name(), p.runtimeClass().name());
        // Keys and texts are compared separately: the first shows that the same rows are set, the
        // second that they hold the same values.
        EXPECT_EQ(loaded->instanceValues.keys, p.instanceValues.keys) << line;
        EXPECT_EQ(loaded->instanceValues.texts, p.instanceValues.texts) << line;
    }
}
