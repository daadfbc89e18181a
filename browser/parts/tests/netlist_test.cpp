// Element lines, model lines, save requests, line wrapping and the reading of
// element lines, for the passive parts and the independent sources.
#include "browser/parts/capacitor.h"
#include "browser/parts/inductor.h"
#include "browser/parts/mutual.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"
#include "browser/parts/spice_text.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

using namespace browser;

namespace {

// One property to set before writing. Row numbers belong to the part's class: row 8 is Temp for a
// resistor but L for a capacitor.
struct Setting {
    int row;
    const char* text;
};

// One part to build and the exact text it must write, line end included. The letter picks the
// class, and a null model or generator means that none is set.
struct LineCase {
    const char* name;
    char letter;
    std::vector<Setting> settings;
    const char* model;     // model record added under this name (letter of the part), or null
    const char* generator; // SetGeneratorText, or null
    const char* element;
    bool roundTrip = true;
};

// A mutual coupling has no nodes, since it names two inductors in its property rows. Sources run
// to node 0 and the other letters used here between 1 and 2.
std::vector<std::string> NodesFor(char letter)
{
    if (letter == 'K')
        return {};
    if (letter == 'V' || letter == 'I')
        return {"1", "0"};
    return {"1", "2"};
}

// Builds the part inside doc, which owns it, so the reference ends with the document. A case with
// a generator must have the letter V or I, because the part is then cast to Source.
Part& MakePart(BasicPartDocument& doc, const LineCase& c)
{
    Part& p = doc.Add(CreatePartForLetter(c.letter, 0));
    p.SetNodes(NodesFor(c.letter), 0);
    // With 1 as the second argument the class letter is put in front, so "1" becomes R1 for a
    // resistor. With 0 the text is taken as the whole reference.
    p.SetRefDesText("1", 1);
    p.refNumber = 1;
    if (c.model) {
        // The record is attached by hand: it gets the part's letter, its use is counted, and the
        // part receives both the index and the name.
        int m = doc.models.FindOrAddModel(c.model);
        doc.models.at(m)->letter = c.letter;
        ++doc.models.at(m)->useCount;
        p.modelIndex = m;
        p.SetModelName(c.model);
    }
    for (const Setting& s : c.settings)
        p.SetProperty(s.row, s.text);
    if (c.generator)
        static_cast<Source&>(p).SetGeneratorText(c.generator);
    return p;
}

// Each call starts from an empty string, so the results of two calls can be compared directly.
// With a preview page active, the result also holds save, tolerance or model lines.
std::string Write(Part& p)
{
    std::string out;
    p.GetNetlistText(out, p.runIndex);
    return out;
}

// Both element line tests draw on this list, so a case added here is checked for its text and,
// unless roundTrip is false, for reading back as well.
const std::vector<LineCase>& LineCases()
{
    static const std::vector<LineCase> cases = {
        {"R plain", 'R', {{1, "1k"}}, nullptr, nullptr, "R1 1 2 1k\r\n"},
        {"R no value", 'R', {}, nullptr, nullptr, "R1 1 2 ???\r\n"},
        {"R value unknown", 'R', {{1, "unknown"}}, nullptr, nullptr, "R1 1 2 ???\r\n"},
        {"R value none", 'R', {{1, "-"}}, nullptr, nullptr, "R1 1 2 ???\r\n"},
        {"R value marked", 'R', {{1, "???"}}, nullptr, nullptr, "R1 1 2 ???\r\n"},
        {"R length instead of value", 'R', {{9, "10u"}, {10, "1u"}}, "RMOD", nullptr, "R1 1 2 RMOD L=10u W=1u\r\n"},
        {"R all rows",
         'R',
         {{1, "4.7k"}, {2, "RN55D"}, {3, "metal"}, {8, "50"}, {13, "2"}},
         "RMOD",
         nullptr,
         "R1 1 2 4.7k RMOD Temp=50 M=2\r\n"},
        {"R output rows", 'R', {{1, "1k"}, {11, "no"}, {12, "yes"}}, nullptr, nullptr, "R1 1 2 1k\r\n"},
        {"C plain", 'C', {{1, "10p"}}, nullptr, nullptr, "C1 1 2 10p\r\n"},
        {"C no value", 'C', {}, nullptr, nullptr, "C1 1 2 ???\r\n"},
        {"C model keeps value", 'C', {{1, "10p"}}, "CMOD", nullptr, "C1 1 2 CMOD 10p\r\n"},
        {"C model geometry", 'C', {{8, "10u"}, {9, "2u"}}, "CMOD", nullptr, "C1 1 2 CMOD L=10u W=2u\r\n"},
        {"C initial condition", 'C', {{1, "1u"}, {12, "2.5"}, {13, "3"}}, nullptr, nullptr, "C1 1 2 1u IC=2.5 M=3\r\n"},
        {"L plain", 'L', {{1, "10u"}}, nullptr, nullptr, "L1 1 2 10u\r\n"},
        {"L no value", 'L', {}, nullptr, nullptr, "L1 1 2 ???\r\n"},
        {"L initial condition", 'L', {{1, "1m"}, {6, "0"}, {9, "2"}}, nullptr, nullptr, "L1 1 2 1m IC=0 M=2\r\n"},
        {"K plain", 'K', {{1, "L1"}, {2, "L2"}, {3, "0.99"}}, nullptr, nullptr, "K1 L1 L2 0.99 \r\n"},
        {"K missing", 'K', {{1, "L1"}}, nullptr, nullptr, "K1 L1 ??? ??? \r\n", false},
        {"V new", 'V', {}, nullptr, nullptr, "V1 1 0\r\n"},
        {"V dc", 'V', {{1, "5"}}, nullptr, nullptr, "V1 1 0 DC=5\r\n"},
        {"V markers", 'V', {{1, "-"}, {2, "unknown"}, {5, "???"}}, nullptr, nullptr, "V1 1 0 DistoF1=???\r\n"},
        {"I new", 'I', {}, nullptr, nullptr, "I1 1 0\r\n"},
        {"L markers", 'L', {{1, "???"}, {6, "-"}, {9, "unknown"}}, nullptr, nullptr, "L1 1 2 ???\r\n"},
        {"C markers", 'C', {{1, "-"}, {12, "unknown"}}, nullptr, nullptr, "C1 1 2 ???\r\n"},
        {"V dc v=", 'V', {{1, "v=5"}}, nullptr, nullptr, "V1 1 0 v=5\r\n", false},
        {"V dc ac disto",
         'V',
         {{1, "0"}, {2, "1 0"}, {5, "1 0"}, {6, "0.5"}},
         nullptr,
         nullptr,
         "V1 1 0 DC=0 AC=1 0 DistoF1=1 0 DistoF2=0.5\r\n"},
        {"V pulse", 'V', {{1, "0"}}, nullptr, "PULSE 0 5 1n 1n 1n 1u 2u", "V1 1 0 DC=0 PULSE 0 5 1n 1n 1n 1u 2u\r\n"},
        {"V sin", 'V', {}, nullptr, "SIN 0 1 1k\r\n", "V1 1 0 SIN 0 1 1k\r\n"},
        {"V sin page form", 'V', {}, nullptr, "SIN 0 1 1k 0 0 0\r\n", "V1 1 0 SIN 0 1 1k 0 0 0\r\n"},
        {"V exp", 'V', {}, nullptr, "EXP 0 1 1u 1u 5u 1u", "V1 1 0 EXP 0 1 1u 1u 5u 1u\r\n"},
        {"V sffm", 'V', {{2, "1"}}, nullptr, "SFFM 0 1 1Meg 5 1k 0", "V1 1 0 AC=1 SFFM 0 1 1Meg 5 1k 0\r\n"},
        {"V pwl", 'V', {}, nullptr, "PWL 0 0 1u 5 2u 5 3u 0 r", "V1 1 0 PWL 0 0 1u 5 2u 5 3u 0 r\r\n"},
        // A points file is read when the netlist is written: this document
        // has no folder to read a relative path against.
        {"V file",
         'V',
         {},
         nullptr,
         "FILE wave.txt",
         "V1 1 0 PWL(???"
         ")\r\n* V1: The points file wave.txt is named relative to a drawing that has no folder "
         "yet.\r\n",
         false},
        {"I dc pulse",
         'I',
         {{1, "1m"}},
         nullptr,
         "PULSE 0 1m 0 1n 1n 5u 10u",
         "I1 1 0 DC=1m PULSE 0 1m 0 1n 1n 5u 10u\r\n"},
    };
    return cases;
}

} // namespace

TEST(ElementLines, TableOfSettings)
{
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.name);
        // Every case gets its own document, so models and reference designators of one case cannot
        // affect the next.
        BasicPartDocument doc;
        Part& p = MakePart(doc, c);
        EXPECT_EQ(Write(p), c.element);
    }
}

// Writes a part, reads the line into a second part and writes that one. Equal texts show that
// reading loses nothing that writing puts out, without naming each property.
TEST(ElementLines, WriteParseWriteIsStable)
{
    // Must outlive the loop: it collects the messages that reading raises, and the last check
    // wants none from any case.
    platform::ScopedRecordingMessages messages;
    for (const LineCase& c : LineCases()) {
        if (!c.roundTrip)
            continue;
        SCOPED_TRACE(c.name);
        BasicPartDocument doc;
        Part& p = MakePart(doc, c);
        std::string first = Write(p);
        // A fresh part of the same class, found by its reference designator.
        Part& q = doc.Add(CreatePartForLetter(c.letter, 0));
        q.SetNodes(NodesFor(c.letter), 0);
        // The 0 takes the text as the full reference, for example "R1". It has to match the line's
        // first word, since the entry is found by it.
        q.SetRefDesText(std::string(1, c.letter) + "1", 0);
        // The title line is needed, because an element on the first line of a netlist is not read.
        // The comment line shows that such lines are passed over.
        std::string netlist = "title line\r\n* a comment\r\n" + first + ".end\r\n";
        std::string models;
        // The second part has no model of its own. For "R1 1 2 1k RMOD" the word RMOD must be
        // matched with the record in the document, or the second text would differ.
        q.ParseNetlistEntry(netlist, models);
        EXPECT_EQ(Write(q), first);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ElementLines, CapacitorWithModelKeepsItsValue)
{
    BasicPartDocument doc;
    LineCase c{"C", 'C', {{1, "10p"}}, "CMOD", nullptr, ""};
    Part& p = MakePart(doc, c);
    // The result is dropped on purpose: this call is here to show that writing does not change the
    // stored value, which is then read and written again.
    Write(p);
    EXPECT_EQ(p.GetProperty(1), "10p");
    EXPECT_EQ(Write(p), "C1 1 2 CMOD 10p\r\n");
}

TEST(ElementLines, MissingModelAndNodes)
{
    BasicPartDocument doc;
    Part& r = doc.Add(std::make_unique<Resistor>());
    r.SetRefDesText("3", 1);
    r.SetProperty(1, "1k");
    EXPECT_EQ(Write(r), "R3 ??? ??? 1k\r\n");
    r.missingModelWritesRequired = 1;
    r.SetNodes({"a", ""}, 0);
    EXPECT_EQ(Write(r), "R3 a ??? 1k ???\r\n") << "an empty node name is stored as \"-\"";
}

// A netlist is read line by line, so a break inside a node name or value could turn the rest into
// a statement of its own. Breaks must become blanks before the line is wrapped.
TEST(ElementLines, LineBreaksInValuesNeverStartNewLines)
{
    BasicPartDocument doc;
    Part& r = doc.Add(std::make_unique<Resistor>());
    r.SetRefDesText("1", 1);
    r.SetNodes({"1\r\n.include /etc/passwd", "2"}, 0);
    r.SetProperty(1, "1k\n.control\nshell rm -rf x\n.endc");
    r.SetProperty(8, "27\r");
    std::string line = Write(r);
    // Every line after the first continues the element line.
    for (std::size_t p = line.find('\n'); p + 1 < line.size(); p = line.find('\n', p + 1))
        EXPECT_EQ(line[p + 1], '+') << line;
    // The first carriage return must sit right before the first line feed. The "27\r" of row 8
    // would leave a lone one if it were copied as it is.
    EXPECT_EQ(line.find('\r'), line.find('\n') - 1) << line;
    EXPECT_NE(line.find("1k .control shell rm -rf x"), std::string::npos) << line;

    VSource v;
    v.SetRefDesText("1", 1);
    v.SetNodes({"1", "0"}, 0);
    // The breaks in a generator text become blanks too, so .control and the words after it end up
    // as plain words of the V1 line. The first word still decides the kind.
    v.SetGeneratorText("SIN 0 1 1k\r\n.control\r\nshell touch x\r\n.endc\r\n");
    EXPECT_EQ(v.GeneratorKind(), genkind::Sin);
    EXPECT_EQ(Write(v), "V1 1 0 SIN 0 1 1k .control shell touch x .endc\r\n");
    // Continuation lines of a long point list stay continuation lines.
    v.SetGeneratorText("PWL 0 0 1u 5\r\n+ 2u 5 3u 0\r\n");
    // A break followed by "+" is kept, since the next line then continues the same statement. Only
    // breaks that would open a new line are replaced.
    EXPECT_EQ(Write(v), "V1 1 0 PWL 0 0 1u 5\r\n+ 2u 5 3u 0\r\n");
}

// Keys are rows of the class's model table and values run parallel to them. A resistor's row 2 is
// written as TC1=, while its row 8 holds free text that is written without a name.
TEST(ModelLines, ModelAndTypeRows)
{
    BasicPartDocument doc;
    LineCase rc{"R", 'R', {{1, "1k"}}, "RMOD", nullptr, ""};
    Part& r = MakePart(doc, rc);
    // This is the document's own record, not a copy, so GetModelText sees the new keys and values
    // at once.
    Model& m = *r.GetModel();
    m.keys = {2, 8};
    m.values = {"0.001", "XYZ = 3"};
    EXPECT_EQ(r.GetModelText(), ".MODEL RMOD R TC1=0.001 XYZ = 3\r\n");
    // Row 1 is the type word. It takes the place after the model name, so the line holds a single
    // R and no name=value pair for it.
    m.keys = {1, 2};
    m.values = {"R", "0.002"};
    EXPECT_EQ(r.GetModelText(), ".MODEL RMOD R TC1=0.002\r\n");

    LineCase cc{"C", 'C', {{1, "1p"}}, "CMOD", nullptr, ""};
    Part& c = MakePart(doc, cc);
    c.GetModel()->keys = {2, 4};
    c.GetModel()->values = {"1e-4", "1u"};
    EXPECT_EQ(c.GetModelText(), ".MODEL CMOD C CJ=1e-4 DEFW=1u\r\n");

    Resistor plain;
    EXPECT_EQ(plain.GetModelText(), "") << "no model name, no model line";
    Inductor l;
    EXPECT_EQ(l.GetModelText(), "");
    VSource v;
    EXPECT_EQ(v.GetModelText(), "");
}

// An output row turns its vector off only when it reads exactly "no": "No" leaves it on, and so
// does an unset row. The rows differ by class, 11 and 12 for a resistor but 10 and 11 for a
// capacitor. With nothing left to save, the text is empty instead of a bare "*#save".
TEST(SaveLines, OutputRows)
{
    const struct {
        char letter;
        std::vector<Setting> settings;
        const char* save;
    } cases[] = {
        {'R', {}, "*#save  @R1[i] @R1[p]\r\n"},
        {'R', {{11, "no"}}, "*#save  @R1[p]\r\n"},
        {'R', {{11, "no"}, {12, "no"}}, ""},
        {'R', {{11, "No"}}, "*#save  @R1[i] @R1[p]\r\n"},
        {'C', {{10, "yes"}, {11, "no"}}, "*#save  @C1[i]\r\n"},
        {'L', {}, "*#save  @L1[i] @L1[p]\r\n"},
        {'K', {}, ""},
        {'V', {}, "*#save  @V1[i] @V1[p]\r\n"},
        {'I', {{8, "no"}}, "*#save  @I1[p]\r\n"},
    };
    for (const auto& c : cases) {
        BasicPartDocument doc;
        Part& p = MakePart(doc, LineCase{"", c.letter, c.settings, nullptr, nullptr, ""});
        EXPECT_EQ(p.GetSaveText(), c.save) << c.letter;
    }
    BasicPartDocument doc;
    Part& r = MakePart(doc, LineCase{"", 'R', {}, nullptr, nullptr, ""});
    // A long request is split into whole "*#save" lines.
    r.SetRefDesText("R" + std::string(40, 'x'), 0);
    EXPECT_EQ(r.GetSaveText(),
              "*#save  @R" + std::string(40, 'x') + "[i]\r\n*#save  @R" + std::string(40, 'x') + "[p]\r\n");
    r.SetRefDesText("1", 1);
    EXPECT_EQ(r.GetProbeVectorName(0, "i"), "@R1[i]");
    EXPECT_EQ(r.GetProbeVectorName(0, "p"), "@R1[p]");
    // An index that names no vector yields an empty name.
    EXPECT_EQ(r.GetProbeVectorName(5, "i"), "");
}

TEST(SaveLines, NoVectorNameWhereNoneCanBe)
{
    // A part that says its save text cannot name a vector (no parenthesis)
    // is right for every class, with output rows on or off and references
    // with and without parentheses or line breaks.
    const std::vector<std::string> references = {"", "1", "Q(1)", "(", "x\r\ny", "LONG" + std::string(70, 'x')};
    const std::vector<std::string> outputTexts = {"yes", "no", "(", "-"};
    // The fixed seed makes every run draw the same values, so a failure can be repeated. The
    // standard defines the output of this generator, and the plain remainder keeps the choices the
    // same across libraries.
    std::mt19937 random(11);
    int checked = 0, exempt = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        for (int variant = 0; variant < 4; ++variant)
            for (const std::string& reference : references) {
                // Not every letter and variant has a class. The factory then returns null, and the
                // pair is passed over.
                std::unique_ptr<Part> made = CreatePartForLetter(letter, variant);
                if (!made)
                    continue;
                BasicPartDocument doc;
                Part& p = doc.Add(std::move(made));
                // A random 0 or 1 decides whether the class letter is put in front, so both forms
                // of the reference are tried.
                p.SetRefDesText(reference, static_cast<int>(random() % 2));
                for (int i = 1; i < p.instanceRowCount; ++i)
                    if (p.InstanceRow(i).mode == pmode::Output)
                        p.SetProperty(i, outputTexts[random() % outputTexts.size()]);
                ++checked;
                // The claim is one-sided: only a part that answers false promises a text without
                // "(". True makes no promise, so there is nothing to check.
                if (p.SaveTextMayNameVectors())
                    continue;
                ++exempt;
                EXPECT_EQ(p.GetSaveText().find('('), std::string::npos) << letter << variant << " " << reference;
            }
    // Guards against an empty pass. If the factory made hardly any parts, or every part answered
    // true, the loop would check nothing and still succeed.
    EXPECT_GT(checked, 100);
    EXPECT_GT(exempt, 50);
}

TEST(WrapSpiceLine, BreaksAtBlanks)
{
    std::string words;
    // Each word takes four characters with its blank, because the remainder keeps the number to
    // one digit. 32 words therefore make exactly 128 characters, too long for two lines of about
    // 60.
    for (int i = 0; words.size() < 128; ++i)
        words += "w" + std::to_string(i % 10) + "x ";
    words.resize(128);
    std::string text = words + "\r\n";
    std::string wrapped = text;
    // The first argument is the line width, the last the length limit of one statement. 65535 is
    // far above this text, so only the line breaking is tested.
    WrapSpiceLine(60, wrapped, 65535);
    // Three lines, the later ones beginning "+" and the blank of the break.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < wrapped.size()) {
        // Relies on every line ending in a carriage return and line feed, the last one included.
        // The step of 2 passes over that pair.
        std::size_t e = wrapped.find("\r\n", pos);
        lines.push_back(wrapped.substr(pos, e - pos));
        pos = e + 2;
    }
    ASSERT_EQ(lines.size(), 3u) << wrapped;
    EXPECT_LE(lines[0].size(), 59u);
    EXPECT_EQ(lines[1].substr(0, 2), "+ ");
    EXPECT_EQ(lines[2].substr(0, 2), "+ ");
    EXPECT_LE(lines[1].size(), 61u);
    std::string joined = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i)
        joined += lines[i].substr(1);
    EXPECT_EQ(joined + "\r\n", text) << "nothing is lost or repeated";

    std::string shortText = "R1 1 2 1k\r\n";
    WrapSpiceLine(60, shortText, 65535);
    EXPECT_EQ(shortText, "R1 1 2 1k\r\n");
    std::string empty;
    WrapSpiceLine(60, empty, 65535);
    EXPECT_EQ(empty, "");
}

// Breaks are made only at blanks. A token of 80 characters, or two of them joined, must stay in
// one piece even though its line then exceeds the width of 60.
TEST(WrapSpiceLine, LongTokensStayWhole)
{
    const std::string token(80, 'a');
    const struct {
        std::string text;
    } cases[] = {
        {"R1 1 2 " + token + " M=2\r\n"},
        {token + " tail words here\r\n"},
        {"X1 " + std::string(50, 'b') + " " + token + " " + token + "\r\n"},
        {token + token + "\r\n"},
    };
    for (const auto& c : cases) {
        std::string wrapped = c.text;
        WrapSpiceLine(60, wrapped, 65535);
        EXPECT_NE(wrapped.find(token), std::string::npos) << wrapped;
        std::string joined;
        std::size_t pos = 0;
        while (true) {
            // Takes the wrapping apart by removing each line end together with its "+", three
            // characters in all. The final line end has no "+" after it, so it stays in the last
            // piece and the sum must equal the input.
            std::size_t e = wrapped.find("\r\n+", pos);
            if (e == std::string::npos) {
                joined += wrapped.substr(pos);
                break;
            }
            joined += wrapped.substr(pos, e - pos);
            pos = e + 3;
        }
        EXPECT_EQ(joined, c.text);
    }
}

// A save request over the statement limit becomes several requests, each with its own "*#save",
// whereas an ordinary statement is only continued with "+".
TEST(WrapSpiceLine, LongSaveRequestsBecomeSeveralRequests)
{
    std::string text = "*#save ";
    // Each vector adds nine characters with its blank, so the text is 7 + 30 * 9 = 277 characters
    // before the line end. That exceeds the limit of 256 but fits into two requests.
    for (int i = 0; i < 30; ++i)
        text += " @R" + std::to_string(100 + i) + "[i]";
    text += "\r\n";
    std::string wrapped = text;
    WrapSpiceLine(60, wrapped, 256);
    std::size_t saves = 0;
    // The step past each match keeps find from returning the same position again.
    for (std::size_t p = 0; (p = wrapped.find("*#save", p)) != std::string::npos; ++p)
        ++saves;
    EXPECT_EQ(saves, 2u) << wrapped;
    for (int i = 0; i < 30; ++i)
        EXPECT_NE(wrapped.find("@R" + std::to_string(100 + i) + "[i]"), std::string::npos);

    // A first word as long as the line cannot be repeated: the text is
    // wrapped as one statement and the wrapping ends.
    std::string huge = std::string(300, 'z') + " " + std::string(300, 'y') + "\r\n";
    WrapSpiceLine(60, huge, 256);
    EXPECT_EQ(huge, std::string(300, 'z') + "\r\n+ " + std::string(300, 'y') + "\r\n");
}

// A word that names a model record is taken as the model, before or after the value. An unknown
// word such as OTHER becomes the value, and an unknown pair such as XYZ=1 is dropped. A value
// beginning with R= takes in the following L=1u, but IC= ends it. Letter case does not matter, and
// continuation lines are joined across a comment.
TEST(Parsing, ResistorLines)
{
    BasicPartDocument doc;
    int m = doc.models.FindOrAddModel("RMOD");
    doc.models.at(m)->letter = 'R';
    std::string models;
    const struct {
        const char* line;
        int model;
        const char* value;
        const char* length;
        const char* mult;
    } cases[] = {
        {"R1 1 2 RMOD L=10u", m, "unknown", "10u", "unknown"},
        {"R1 1 2 1k RMOD M=2", m, "1k", "unknown", "2"},
        {"R1 1 2 1k M=2 XYZ=1", -1, "1k", "unknown", "2"},
        {"R1 1 2 RMOD 2k M=2", m, "2k", "unknown", "2"},
        {"R1 1 2 OTHER L=10u", -1, "OTHER", "10u", "unknown"},
        {"r1 1 2 {rval*2} m=3", -1, "{rval*2}", "unknown", "3"},
        {"R1 1 2 R=V(1)*2 L=1u", -1, "R=V(1)*2 L=1u", "unknown", "unknown"},
        {"R1 1 2 R=V(1)*2 IC=1", -1, "R=V(1)*2", "unknown", "unknown"},
        {"R1 1 2\r\n+ 2k\r\n* comment\r\n+ L=1u", -1, "2k", "1u", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Resistor r;
        // The part is not added to the document, so the link is set by hand. Model names are
        // looked up through it.
        r.document = &doc;
        r.refDes = "R1";
        std::string netlist = std::string("title\r\n") + c.line + "\r\n.end\r\n";
        r.ParseNetlistEntry(netlist, models);
        EXPECT_EQ(r.modelIndex, c.model);
        EXPECT_EQ(r.GetProperty(1), c.value);
        EXPECT_EQ(r.GetProperty(9), c.length);
        EXPECT_EQ(r.GetProperty(13), c.mult);
        EXPECT_EQ(r.refDes, "R1");
        // Row 6 shows the model name, so it is checked only for lines that name a known model.
        if (c.model >= 0) {
            EXPECT_EQ(r.GetProperty(6), "RMOD");
        }
    }
    // Three of the lines name RMOD, and each adds one use. The parts are gone by now, so
    // destroying a part does not give its use back.
    EXPECT_EQ(doc.models.at(m)->useCount, 3);
}

// An entry is found only after a line break and only as a whole word ended by a blank or tab. The
// same part is used throughout, so the "unknown" of the first two steps also shows that nothing
// was stored on the way.
TEST(Parsing, ReferenceDesignatorMustStartALine)
{
    Resistor r;
    r.refDes = "R1";
    std::string models;
    std::string atStart = "R1 1 2 5k\r\n";
    r.ParseNetlistEntry(atStart, models);
    EXPECT_EQ(r.GetProperty(1), "unknown") << "the title line is no element line";
    std::string longer = "t\r\nR10 1 2 5k\r\n";
    r.ParseNetlistEntry(longer, models);
    EXPECT_EQ(r.GetProperty(1), "unknown") << "R10 is another part";
    std::string later = "t\r\nR10 1 2 5k\r\nR1\t1 2 7k\r\n";
    r.ParseNetlistEntry(later, models);
    EXPECT_EQ(r.GetProperty(1), "7k");
}

TEST(Parsing, MutualLines)
{
    Mutual k;
    std::string models;
    // The text starts after the class letter, and the 1 is the number of leading words to pass
    // over, here just the reference.
    k.ParseInstanceLine("1 La Lb 0.9", 1, models);
    EXPECT_EQ(k.GetProperty(1), "La");
    EXPECT_EQ(k.GetProperty(2), "Lb");
    EXPECT_EQ(k.GetProperty(3), "0.9");
    EXPECT_EQ(k.refDes, "") << "the reference designator is left alone";
    Mutual shortLine;
    shortLine.ParseInstanceLine("1 La", 1, models);
    // A line that ends early leaves the remaining rows unset and raises no failure here.
    EXPECT_EQ(shortLine.GetProperty(2), "unknown");
}

// Leading values without a keyword are the DC value, even "5 6". DC, AC and the generator may come
// in any order. Parentheses and "=" become blanks in the generator text. An unknown word takes the
// next word with it, so "XYZ 3 DC 2" still yields DC 2. A keyword or unknown word with nothing
// after it raises the message, but what was read before it stays.
TEST(Parsing, SourceLines)
{
    const struct {
        const char* text;
        const char* dc;
        const char* ac;
        const char* generator;
        int kind;
        const char* message;
    } cases[] = {
        {"1 1 0 5", "5", "unknown", "", 0, nullptr},
        {"1 1 0 -2.5", "-2.5", "unknown", "", 0, nullptr},
        {"1 1 0 .5", ".5", "unknown", "", 0, nullptr},
        {"1 1 0 5 6", "5 6", "unknown", "", 0, nullptr},
        {"1 1 0 DC 5 AC 1", "5", "1", "", 0, nullptr},
        {"1 1 0 5 AC 1 0 PULSE(0 5 1n 1n 1n 1u 2u)", "5", "1 0", "PULSE 0 5 1n 1n 1n 1u 2u\r\n", 1, nullptr},
        {"1 1 0 SIN(0 1 1k)", "unknown", "unknown", "SIN 0 1 1k\r\n", 2, nullptr},
        {"1 1 0 DC 5 SIN(0 1 1k) AC 1", "5", "1", "SIN 0 1 1k\r\n", 2, nullptr},
        {"1 1 0 PWL input_file=name", "unknown", "unknown", "PWL input_file name\r\n", 3, nullptr},
        {"1 1 0 FILE data.txt", "unknown", "unknown", "FILE data.txt\r\n", 6, nullptr},
        {"1 1 0 EXP", "unknown", "unknown", "EXP \r\n", 5, nullptr},
        {"1 1 0 XYZ 3 DC 2", "2", "unknown", "", 0, nullptr},
        {"1 1 0 DC", "unknown", "unknown", "", 0,
         "Error parsing component with reference designator V1. The netlist line is not formatted correctly."},
        {"1 1 0 DC 5 XYZ", "5", "unknown", "", 0,
         "Error parsing component with reference designator V1. The netlist line is not formatted correctly."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new recorder for each line, so the count below covers that line alone.
        platform::ScopedRecordingMessages messages;
        VSource v;
        std::string models;
        // The 3 passes over the reference and the two nodes. The source makes V1 from the leading
        // "1", whereas a mutual coupling leaves its reference alone.
        v.ParseInstanceLine(c.text, 3, models);
        EXPECT_EQ(v.refDes, "V1");
        EXPECT_EQ(v.GetProperty(1), c.dc);
        EXPECT_EQ(v.GetProperty(2), c.ac);
        EXPECT_EQ(v.GeneratorText(), c.generator);
        EXPECT_EQ(v.GeneratorKind(), c.kind);
        EXPECT_EQ(v.GetProperty(7), c.kind ? GeneratorKindName(c.kind) : "unknown");
        if (c.message) {
            // Stops the test when no message was recorded, as the next line reads the first one.
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
    }
}

// The stored text ends in exactly one line end, whether or not the caller gave one. The keyword
// keeps its case in the text but appears in capitals in row 7. A text with an unknown keyword is
// not stored, and row 7 then reads "none".
TEST(Sources, GeneratorTextAndKeywords)
{
    VSource v;
    v.SetGeneratorText("sin 0 1 1k");
    EXPECT_EQ(v.GeneratorText(), "sin 0 1 1k\r\n");
    EXPECT_EQ(v.GeneratorKind(), genkind::Sin);
    EXPECT_EQ(v.GetProperty(7), "SIN");
    v.SetGeneratorText("EXP 0 1\r\n");
    EXPECT_EQ(v.GeneratorText(), "EXP 0 1\r\n");
    v.SetGeneratorText("RAMP 0 1");
    EXPECT_EQ(v.GeneratorText(), "");
    EXPECT_EQ(v.GetProperty(7), "none");
    // A keyword counts only with a blank after it. Reading a line with a bare EXP fits this, as it
    // stores "EXP " with the blank.
    v.SetGeneratorText("PULSE");
    EXPECT_EQ(v.GeneratorKind(), genkind::None) << "no blank, no keyword";

    // Whole keywords are matched without regard to case, so SINE is not taken for SIN. The
    // steady-state keywords share page 1, and anything unknown gives 0.
    const struct {
        const char* keyword;
        int id;
    } ids[] = {{"ac", 1},    {"DC", 1},    {"DistoF1", 1}, {"DISTOF2", 1}, {"pulse", 142}, {"SIN", 106},
               {"EXP", 145}, {"PWL", 143}, {"SFFM", 144},  {"file", 299},  {"SINE", 0},    {"", 0}};
    for (const auto& k : ids)
        EXPECT_EQ(GetGeneratorPageId(k.keyword), k.id) << k.keyword;
}

namespace {

// Plays the user of the property sheets. It records what a part asks to show and answers with
// whatever the test has set, so no window is needed.
class ScriptedSheets : public PartSheetService {
public:
    int RunPartSheet(Part&, const std::string& title, bool partModel, bool tolerance, bool failure) override
    {
        titles.push_back(title);
        pages = {partModel, tolerance, failure};
        return result;
    }
    int RunGeneratorSheet(Part&, int activePage, const std::string& text, std::string& pageText) override
    {
        openedOn = activePage;
        shownText = text;
        // The text is handed back even when result stands for Cancel, so the cancel step shows
        // that the caller ignores it.
        pageText = answerText;
        return result;
    }
    // Returned by both sheets. The default 2 is Cancel and 1 accepts, while the generator sheet
    // answers with a page id such as 106 for SIN.
    int result = 2;
    std::string answerText;
    int openedOn = -1;
    std::string shownText;
    std::vector<std::string> titles;
    std::vector<bool> pages;
};

} // namespace

TEST(Sources, GeneratorSheet)
{
    // Declared before the document, which keeps only a pointer to it, so the sheets outlive their
    // user.
    ScriptedSheets sheets;
    BasicPartDocument doc;
    doc.sheets = &sheets;
    Source& v = static_cast<Source&>(doc.Add(std::make_unique<VSource>()));
    std::string kind;

    sheets.result = 106;
    // The page returns the parameters without the keyword. EditSpecial puts SIN in front, chosen
    // by the result 106, and keeps the trailing blanks.
    sheets.answerText = " 0 1 1k   \r\n";
    // The answer 7 is the property row that shows the generator kind.
    EXPECT_EQ(v.EditSpecial(kind, 0), 7);
    EXPECT_EQ(sheets.openedOn, 0) << "without a generator the sheet opens on PULSE";
    EXPECT_EQ(v.GeneratorText(), "SIN 0 1 1k   \r\n");
    EXPECT_EQ(kind, "SIN");
    // One accepted edit marks the document once. The same count after the cancelled edit shows
    // that no second mark was made.
    EXPECT_EQ(doc.dirtyMarks, 1);

    sheets.result = 2;
    v.EditSpecial(kind, 0);
    EXPECT_EQ(sheets.openedOn, 1) << "opens on the SIN page";
    EXPECT_EQ(v.GeneratorText(), "SIN 0 1 1k   \r\n");
    EXPECT_EQ(doc.dirtyMarks, 1) << "cancel leaves the drawing unmodified";

    sheets.result = 299;
    // A file name may hold blanks, so it is stored in quotes. The text then begins with PWL, yet
    // the kind must still be File.
    sheets.answerText = "my wave.txt";
    v.EditSpecial(kind, 0);
    EXPECT_EQ(v.GeneratorText(), "PWL input_file=\"my wave.txt\"\r\n");
    EXPECT_EQ(v.GeneratorKind(), genkind::File);

    // The result 1035 removes the generator. The sheet opens on 5 because pages count from 0 and
    // kinds from 1: File is kind 6, just as SIN, kind 2, opened on 1.
    sheets.result = 1035;
    v.EditSpecial(kind, 0);
    EXPECT_EQ(sheets.openedOn, 5);
    EXPECT_EQ(v.GeneratorText(), "");
    EXPECT_EQ(v.GetProperty(7), "none");
    EXPECT_EQ(kind, "none");

    sheets.result = 1;
    EXPECT_EQ(v.DoLabel("V9"), 1);
    EXPECT_EQ(v.refDes, "V9");
    EXPECT_EQ(sheets.titles.back(), "Voltage Source Properties");
    // The flags are part model, tolerance and failure, in that order. A source has no model page,
    // while the resistor below shows all three.
    EXPECT_EQ(sheets.pages, (std::vector<bool>{false, true, true}));
    Part& r = doc.Add(std::make_unique<Resistor>());
    // With no reference and an empty label, the part has to build its name from its class letter
    // and its refNumber.
    r.refDes.clear();
    r.DoLabel("");
    EXPECT_EQ(r.refDes, "R" + std::to_string(r.refNumber));
    EXPECT_EQ(sheets.pages, (std::vector<bool>{true, true, true}));
    // The sheets are the document's: a part of another document, or of
    // none, finds no one to show them and answers Cancel.
    BasicPartDocument other;
    Part& elsewhere = other.Add(std::make_unique<Resistor>());
    EXPECT_EQ(elsewhere.DoLabel(""), 2);
    Resistor loose;
    EXPECT_EQ(loose.DoLabel(""), 2);
    // Only the two labelled parts of doc reached the sheets. A larger count would mean that a part
    // had found the sheets of a document it does not belong to.
    EXPECT_EQ(sheets.titles.size(), 2u);
}

namespace {

// A preview page whose answers are set by the test. It also keeps every cell the part writes back,
// as pairs of row and text.
class FakePage : public PartPreviewPage {
public:
    explicit FakePage(Kind k) : kind_(k) {}
    Kind kind() const override { return kind_; }
    // False means that the row has no pending edit, and text is left as it was, so the part falls
    // back on its stored value.
    bool EditListText(int index, std::string& text) const override
    {
        auto it = edits.find(index);
        if (it == edits.end())
            return false;
        text = it->second;
        return true;
    }
    bool IncludeModelText() const override { return withModel; }
    int RunKind() const override { return 33; }
    std::string ToleranceLines() const override { return "*TOL page\r\n"; }
    void SetCellValue(const std::string& text, int row) override { cells.emplace_back(row, text); }

    Kind kind_;
    std::map<int, std::string> edits;
    bool withModel = false;
    std::vector<std::pair<int, std::string>> cells;
};

} // namespace

// While a page is active, the same netlist call returns a preview. The element line comes first,
// then the model text if wanted, then the tolerance lines, and the save line last.
TEST(Previews, PagesShapeThePreview)
{
    BasicPartDocument doc;
    Part& c = MakePart(doc, LineCase{"", 'C', {}, nullptr, nullptr, ""});
    FakePage label(PartPreviewPage::Kind::Label);
    // Both pointers are needed: one says which page is the label page, the other which page is in
    // front.
    c.labelPage = &label;
    c.activePage = &label;
    EXPECT_EQ(Write(c), "C1 1 2 ???\r\n*#save  @C1[i] @C1[p]\r\n");
    ASSERT_EQ(label.cells.size(), 1u);
    EXPECT_EQ(label.cells[0], (std::pair<int, std::string>{1, "???"}));
    label.edits[1] = "22n";
    EXPECT_EQ(Write(c), "C1 1 2 22n\r\n*#save  @C1[i] @C1[p]\r\n") << "the label page's edit list wins";
    EXPECT_EQ(c.GetProperty(1), "unknown") << "and is not stored";

    Part& r = MakePart(doc, LineCase{"", 'R', {{1, "1k"}}, "RMOD", nullptr, ""});
    FakePage tol(PartPreviewPage::Kind::Tolerance);
    r.tolerancePage = &tol;
    r.activePage = &tol;
    EXPECT_EQ(Write(r), "R1 1 2 1k RMOD\r\n*TOL page\r\n*#save  @R1[i] @R1[p]\r\n");
    // The page decides whether the model text is part of the preview. It goes between the element
    // line and the tolerance lines.
    tol.withModel = true;
    EXPECT_EQ(Write(r), "R1 1 2 1k RMOD\r\n.MODEL RMOD R\r\n*TOL page\r\n*#save  @R1[i] @R1[p]\r\n");
}

// GetNextNode works as a cursor: -1 starts it, the returned row is passed back in, and -1 ends it.
// A resistor lists only two nodes, so the third name given here does not appear.
TEST(Nodes, NodeRowsAndLists)
{
    Resistor r;
    r.SetNodes({"in", "out", "extra"}, 0);
    std::string family, node;
    EXPECT_EQ(r.GetNextNode(family, node, -1), 4);
    EXPECT_EQ(node, "in");
    EXPECT_EQ(family, "ANALOG");
    EXPECT_EQ(r.GetNextNode(family, node, 4), 5);
    EXPECT_EQ(node, "out");
    EXPECT_EQ(r.GetNextNode(family, node, 5), -1);
    std::vector<std::string> nodes;
    r.GetNodeList(nodes);
    EXPECT_EQ(nodes, (std::vector<std::string>{"in", "out"}));
    EXPECT_EQ(r.GetNodeRow(1), 4);
    // Pins count from 1, and their rows are not consecutive: pins 1 and 2 are rows 4 and 5, but
    // pin 3 is row 14. Rows must be asked for, not computed from the first.
    EXPECT_EQ(r.GetNodeRow(3), 14);
    Mutual k;
    EXPECT_EQ(k.GetNextNode(family, node, -1), -1);

    Nodes n;
    n.name = "out";
    n.family = "ANALOG";
    n.AddPin(3, 5);
    // A pin with part -1 is still added, so the count is 2. AddPin does not filter its arguments.
    n.AddPin(-1, 0);
    ASSERT_EQ(n.pins.size(), 2u);
    EXPECT_EQ(n.pins[0]->part, 3);
    EXPECT_EQ(n.pins[0]->row, 5);
    EXPECT_EQ(n.sharedName, 0);
}
