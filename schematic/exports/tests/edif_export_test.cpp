// The EDIF schematic export: small drawings made in the test show the
// naming, numbering, net and file rules; the example drawings are compared
// with kept EDIF files. Every text written is read back by the S-expression
// reader below, which knows the EDIF keywords the export uses and checks
// names and references independently of the writer.
#include "schematic/exports/edif_schematic.h"

#include "browser/automation/part_browser.h"
#include "platform/byte_stream.h"
#include "schematic/document/drav_app.h"
#include "schematic/exports/edif_names.h"
#include "schematic/tests/test_support.h"
#include "setup/edit_controls.h"
#include "setup/sim_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// ---- an S-expression reader for EDIF ----

struct Sexpr {
    // With both flags false the form is a bare atom; the reader sets at most one of them.
    bool list = false;
    bool string = false;
    std::string atom; // an atom's text, a string's contents
    std::vector<Sexpr> items;
    // Gives the keyword of a list. An atom, a string, an empty list or a list that starts with
    // another list or a string yields the empty text, so callers can compare the result without
    // testing the form first. The static string is there because a reference is returned.
    const std::string& Head() const
    {
        static const std::string none;
        return list && !items.empty() && !items[0].list && !items[0].string ? items[0].atom : none;
    }
};

// A recursive-descent reader with one cursor, m_pos, that moves forward through the text. The
// first problem stops it: each level returns false at once, and the form is then left partly
// filled.
class SexprReader {
public:
    explicit SexprReader(const std::string& text) : m_text(text) {}

    // The one form of the text; the problem when it is not one.
    bool Read(Sexpr& form, std::string& problem)
    {
        SkipBlanks();
        if (!ReadForm(form, problem))
            return false;
        SkipBlanks();
        // One form must take up the whole text. In "(edif A))" the form ends before position 8,
        // where the second ')' is reported as text after the end.
        if (m_pos != m_text.size()) {
            problem = "text after the closing parenthesis at " + std::to_string(m_pos);
            return false;
        }
        return true;
    }

private:
    // A tab is not a blank here, so outside a string it becomes part of an atom: a tab right after
    // a keyword makes that keyword unknown to the checker.
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    // Reads the form that starts at m_pos. Callers skip blanks first, because on a blank the atom
    // branch would return an empty atom without moving the cursor.
    bool ReadForm(Sexpr& form, std::string& problem)
    {
        if (m_pos >= m_text.size()) {
            problem = "unexpected end of text (unbalanced parentheses)";
            return false;
        }
        const char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            form.list = true;
            // The loop does not test for the end of the text itself. For "(edif A" it adds one
            // more item, and the nested ReadForm reports the missing parenthesis.
            for (;;) {
                SkipBlanks();
                if (m_pos < m_text.size() && m_text[m_pos] == ')') {
                    ++m_pos;
                    return true;
                }
                form.items.emplace_back();
                if (!ReadForm(form.items.back(), problem))
                    return false;
            }
        }
        // Reached just when the text begins with ')', since the list loop takes the closing
        // parentheses of its own lists.
        if (c == ')') {
            problem = "unbalanced ')' at " + std::to_string(m_pos);
            return false;
        }
        if (c == '"')
            return ReadString(form, problem);
        const std::size_t start = m_pos;
        // A quote or parenthesis ends an atom as a blank does, so a string may follow an atom with
        // nothing between them.
        while (m_pos < m_text.size() && std::string(" \r\n()\"").find(m_text[m_pos]) == std::string::npos)
            ++m_pos;
        form.atom = m_text.substr(start, m_pos - start);
        return true;
    }

    // Starts on the opening quote and leaves the cursor behind the closing one. A backslash means
    // nothing special, so the first quote met ends the string. The atom keeps its escapes in coded
    // form.
    bool ReadString(Sexpr& form, std::string& problem)
    {
        const std::size_t start = ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            // EDIF strings hold printable ASCII; anything else is an escape.
            const auto b = static_cast<unsigned char>(m_text[m_pos]);
            if (b < 0x20 || b > 0x7E) {
                problem = "byte outside printable ASCII in a string at " + std::to_string(m_pos);
                return false;
            }
            ++m_pos;
        }
        if (m_pos >= m_text.size()) {
            problem = "unterminated string";
            return false;
        }
        form.string = true;
        // The length uses the position of the closing quote; the increment then steps over that
        // quote.
        form.atom = m_text.substr(start, m_pos++ - start);
        // '%' only opens an escape of decimal codes closed by another '%'.
        for (std::size_t p = form.atom.find('%'); p != std::string::npos; p = form.atom.find('%', p + 1)) {
            const std::size_t end = form.atom.find('%', p + 1);
            if (end == std::string::npos || end == p + 1 || form.atom.find_first_not_of("0123456789 ", p + 1) != end) {
                problem = "bad escape in string \"" + form.atom + "\"";
                return false;
            }
            // Moving to the closing '%' keeps it from being taken as the start of the next escape,
            // which matters for neighbours such as "%206%%169%".
            p = end;
        }
        return true;
    }

    // A reference, not a copy: the text must outlive the reader, as it does in ReadBack.
    const std::string& m_text;
    std::size_t m_pos = 0;
};

// Walk looks up each list's head here with its exact spelling. A keyword the export begins to use
// must be added, or every read-back of a file containing it reports a problem. The empty text is
// not in the set, so "()" is reported too.
const std::set<std::string>& EdifKeywords()
{
    static const std::set<std::string> keywords = {"edif",
                                                   "edifVersion",
                                                   "edifLevel",
                                                   "keywordMap",
                                                   "keywordLevel",
                                                   "status",
                                                   "written",
                                                   "timeStamp",
                                                   "program",
                                                   "version",
                                                   "author",
                                                   "comment",
                                                   "library",
                                                   "technology",
                                                   "numberDefinition",
                                                   "scale",
                                                   "e",
                                                   "unit",
                                                   "gridMap",
                                                   "figureGroup",
                                                   "color",
                                                   "textHeight",
                                                   "pathWidth",
                                                   "fillPattern",
                                                   "boolean",
                                                   "false",
                                                   "true",
                                                   "borderPattern",
                                                   "cell",
                                                   "cellType",
                                                   "userData",
                                                   "string",
                                                   "owner",
                                                   "view",
                                                   "viewType",
                                                   "interface",
                                                   "port",
                                                   "designator",
                                                   "direction",
                                                   "symbol",
                                                   "boundingBox",
                                                   "rectangle",
                                                   "pt",
                                                   "figure",
                                                   "path",
                                                   "pointList",
                                                   "polygon",
                                                   "circle",
                                                   "openShape",
                                                   "curve",
                                                   "arc",
                                                   "shape",
                                                   "figureGroupOverride",
                                                   "portImplementation",
                                                   "name",
                                                   "connectLocation",
                                                   "dot",
                                                   "visible",
                                                   "contents",
                                                   "offPageConnector",
                                                   "page",
                                                   "pageSize",
                                                   "instance",
                                                   "viewRef",
                                                   "cellRef",
                                                   "transform",
                                                   "orientation",
                                                   "origin",
                                                   "property",
                                                   "integer",
                                                   "annotate",
                                                   "stringDisplay",
                                                   "display",
                                                   "justify",
                                                   "commentGraphics",
                                                   "net",
                                                   "joined",
                                                   "portRef",
                                                   "instanceRef",
                                                   "member",
                                                   "array",
                                                   "design",
                                                   "libraryRef",
                                                   "rename"};
    return keywords;
}

// The forms whose second item defines a name.
const std::set<std::string> kNameDefinitions = {"edif", "library",          "cell",  "view", "instance", "net",
                                                "page", "offPageConnector", "design"};
// The orientation names that Walk accepts, compared as written, capitals included.
const std::set<std::string> kOrientations = {"R0", "R90", "R180", "R270", "MX", "MY", "MXR90", "MYR90"};

// What a reader of EDIF would object to in the file: unknown keywords,
// illegal names, empty or unknown orientations, references to cells,
// instances and ports that the file does not define.
class EdifChecker {
public:
    // Collect runs over the whole tree before Walk, so a reference may stand ahead of the
    // definition it names. Names and problems pile up in the members, so a checker serves a single
    // text; ReadBack makes a new one each time.
    std::vector<std::string> Check(const Sexpr& root)
    {
        if (root.Head() != "edif")
            m_problems.push_back("the file is no (edif ...) form");
        Collect(root);
        Walk(root);
        return m_problems;
    }

    // The names are gathered for the whole file, not per cell, and a repeated definition is not
    // reported. Ports and off-page connectors share one set, so a portRef may name either.
    std::set<std::string> instances, cells, connectors, nets;

private:
    // Definitions and references pass through the same conversion, so the sets hold converted
    // names and a lookup has to convert its name as well.
    static std::string Upper(std::string s) { return EdifCapitals(std::move(s)); }

    // The identifier a definition gives: the atom, or rename's first item.
    std::string Defined(const Sexpr& form)
    {
        if (form.items.size() < 2) {
            m_problems.push_back("(" + form.Head() + ") without a name");
            return {};
        }
        // The name is the second item: "(net D ...)" gives D, and "(net (rename NODE_V_ "NODE_V+")
        // ...)" gives NODE_V_, the identifier that references use, not the displayed string.
        const Sexpr& n = form.items[1];
        if (n.Head() == "rename") {
            // A rename must be exactly the keyword, a bare identifier and a string. Anything else
            // is noted and yields an empty name.
            if (n.items.size() != 3 || n.items[1].list || n.items[1].string || !n.items[2].string)
                m_problems.push_back("bad rename in " + form.Head());
            else
                return n.items[1].atom;
            return {};
        }
        if (n.list || n.string) {
            m_problems.push_back("(" + form.Head() + ") with no name");
            return {};
        }
        return n.atom;
    }

    // Visits every list at any depth, so definitions inside cells, views and pages are found as
    // well as the outer ones.
    void Collect(const Sexpr& form)
    {
        if (!form.list)
            return;
        const std::string& head = form.Head();
        if (kNameDefinitions.count(head) != 0) {
            const std::string name = Defined(form);
            if (!IsEdifIdentifier(name))
                m_problems.push_back("illegal name in (" + head + " " + name + ")");
            if (head == "instance")
                instances.insert(Upper(name));
            else if (head == "cell")
                cells.insert(Upper(name));
            else if (head == "offPageConnector")
                connectors.insert(Upper(name));
            else if (head == "net")
                nets.insert(Upper(name));
        } else if (head == "port" && form.items.size() >= 2 && !form.items[1].list) {
            // Just ports named by a bare atom are gathered, and unlike the names above they are
            // not checked for being legal identifiers.
            connectors.insert(Upper(form.items[1].atom));
        }
        for (const Sexpr& item : form.items)
            Collect(item);
    }

    void Reference(const Sexpr& form, const std::set<std::string>& known)
    {
        // The size test must come first, because the later conditions read the second item. The
        // name has to be a bare, legal identifier and be in the given set.
        if (form.items.size() < 2 || form.items[1].list || form.items[1].string ||
            !IsEdifIdentifier(form.items[1].atom) || known.count(Upper(form.items[1].atom)) == 0)
            m_problems.push_back("(" + form.Head() + " ...) refers to nothing defined: " +
                                 (form.items.size() > 1 ? form.items[1].atom : std::string()));
    }

    void Walk(const Sexpr& form)
    {
        if (!form.list)
            return;
        const std::string& head = form.Head();
        if (EdifKeywords().count(head) == 0)
            m_problems.push_back("unknown keyword (" + head + ")");
        // An empty "(orientation )" has one item, the keyword, and fails on the size before the
        // second item would be read.
        if (head == "orientation" && (form.items.size() != 2 || kOrientations.count(form.items[1].atom) == 0))
            m_problems.push_back("orientation without a valid name");
        if (head == "instanceRef")
            Reference(form, instances);
        if (head == "cellRef")
            Reference(form, cells);
        // A portRef with a name alone points to a port or connector of this file and is checked.
        // One with an instanceRef, as in "(portRef N0 (instanceRef I))", names a pin of that
        // instance; its port name is not looked up, but the recursion below still checks the
        // instance.
        if (head == "portRef" && form.items.size() == 2 && !form.items[1].list)
            Reference(form, connectors);
        for (const Sexpr& item : form.items)
            Walk(item);
    }

    std::vector<std::string> m_problems;
};

// The problems a reader finds in the text (none for a good file).
std::vector<std::string> ReadBack(const std::string& text)
{
    Sexpr root;
    std::string problem;
    // A text that cannot be parsed yields this one problem, because the checker needs a complete
    // tree.
    if (!SexprReader(text).Read(root, problem))
        return {problem};
    return EdifChecker().Check(root);
}

// The search moves on by one character after a hit, so overlapping hits count: "aa" is found twice
// in "aaa".
int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

std::string FileText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The fixed time and version keep the written text the same from run to run, which the comparison
// with the kept files depends on.
const EdifHeader kFixedHeader{"", "", "2026 1 2 3 4 5", "5.1.0"};

// ---- the reader itself must refuse what is broken ----

TEST(EdifReader, RefusesBrokenFiles)
{
    // Each entry breaks one rule. The quote inside a string shows up indirectly: "a" ends early, b
    // is read as an atom, and the next quote opens a string that has no end.
    const char* broken[] = {
        "(edif A (edifVersion 2 0 0)",                  // unbalanced
        "(edif A))",                                    // unbalanced
        "(edif A (comment \"open))",                    // unterminated string
        "(edif A (comment \"a\"b\"))",                  // quote inside a string
        "(edif A (comment \"50% off\"))",               // bare percent
        "(edif A (comment \"a\tb\"))",                  // a raw tab
        "(edif A (comment \"a\x7f\"))",                 // a raw DEL
        "(edif A (comment \"10k\xCE\xA9\"))",           // a raw UTF-8 character
        "(edif A (library B (cell (rename 1 \"1\"))))", // illegal name
        "(edif A (library B (cell C (instance I (transform (orientation ))))))",
        "(edif A (library B (cell C (net N (joined (portRef N0 (instanceRef X)))))))",
        "(edif A (librery B))", // unknown keyword
        "(edif &12-3)",         // illegal name
    };
    // Any problem will do; the test does not ask which one was found.
    for (const char* text : broken)
        EXPECT_FALSE(ReadBack(text).empty()) << text;
    // The counterpart, a small form that must pass, so that a checker refusing everything would
    // fail too. N0 is not defined as a port here, which is allowed because its portRef names an
    // instance.
    EXPECT_TRUE(ReadBack("(edif A (library B (cell C (view V (contents (instance I (viewRef VIEW_1 (cellRef C))) "
                         "(net N (joined (portRef N0 (instanceRef I)))))))))")
                    .empty());
}

// ---- small drawings ----

struct EdifDrawing : test::DrawingFixture {
    // The title supplies the AMP that the tests expect as the file, library, cell and design name.
    EdifDrawing() { drawing->SetTitle("amp.dwg"); }

    std::string Edif(const EdifHeader& header = kFixedHeader)
    {
        // The text in memory has plain "\n" line ends; the CR LF pairs are expected in the file
        // that ExportEdifSchematic writes.
        std::ostringstream out;
        WriteEdifSchematic(*drawing, header, out);
        return out.str();
    }
    // A text that must be read back without objection.
    std::string CheckedEdif(const EdifHeader& header = kFixedHeader)
    {
        const std::string text = Edif(header);
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller's own
        // expectations still run on the text.
        for (const std::string& problem : ReadBack(text))
            ADD_FAILURE() << problem << "\n" << text;
        return text;
    }
    // A new node, named; a node handed out stays free until an item uses it.
    std::int32_t NamedNode(const std::string& name)
    {
        const std::int32_t node = drawing->NewNode();
        drawing->AssignNodeName(node, name);
        return node;
    }
};

TEST(EdifExport, NamesTheFileAfterTheDrawingAndTheViewAfterTheConfiguration)
{
    EdifDrawing d;
    d.drawing->CurrentConfig()->m_name = "Main Config";
    d.PlacePart(0, 0);
    const std::string text = d.CheckedEdif();
    // rfind with start position 0 can match nowhere but at the beginning, so this tests how the
    // text starts.
    EXPECT_EQ(text.rfind("(edif AMP\n", 0), 0u) << text;
    for (const char* line : {"  (library AMP\n", "    (cell AMP\n", "  (design AMP\n", "    (cellRef AMP\n",
                             "      (libraryRef AMP\n", "      (view MAIN_CONFIG\n"})
        EXPECT_EQ(CountOf(text, line), 1) << line;
    EXPECT_NE(text.find("      (timeStamp 2026 1 2 3 4 5)\n"), std::string::npos);
    EXPECT_NE(text.find("      (program \"Korvalen Dravmont\" (version \"5.1.0\"))\n"), std::string::npos);
}

TEST(EdifExport, AuthorAndCommentsAreWrittenAsEscapedStrings)
{
    struct Case {
        std::string author, comments;
        std::vector<std::string> lines; // author and comment lines, in order
    };
    // Quotes become %34% and percent signs %37%. A blank line between comment lines is kept as an
    // empty comment, whereas the line end after the last line adds none.
    const Case cases[] = {
        {"", "", {}},
        {"Ann \"the\" Engineer", "", {"(author \"Ann %34%the%34% Engineer\")"}},
        {"", "a\r\n\r\nb", {"(comment \"a\")", "(comment \"\")", "(comment \"b\")"}},
        {"", "only line\r\n", {"(comment \"only line\")"}},
        {"B", "100% \"sure\"", {"(author \"B\")", "(comment \"100%37% %34%sure%34%\")"}},
    };
    for (const Case& c : cases) {
        EdifDrawing d;
        d.PlacePart(0, 0);
        const std::string text = d.CheckedEdif({c.author, c.comments, "2026 1 2 3 4 5", "5.1.0"});
        std::vector<std::string> found;
        std::istringstream lines(text);
        // Just lines with exactly six blanks before the keyword are kept, so deeper comment forms
        // stay out of the comparison. Cutting those six characters leaves the form itself.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("      (author", 0) == 0 || line.rfind("      (comment", 0) == 0)
                found.push_back(line.substr(6));
        EXPECT_EQ(found, c.lines) << c.author << "|" << c.comments;
    }
}

TEST(EdifExport, SymbolCellsOnlyForSymbolsInUseAndSharedByTheirItems)
{
    EdifDrawing d;
    d.PlacePart(0, 0);
    d.PlacePart(5000, 0);
    const std::string text = d.CheckedEdif();
    // Both parts use the symbol lib\R, so one symbol cell is expected, with the two instances
    // counted below referring to it.
    EXPECT_EQ(CountOf(text, "(cell SYMBOL_"), 1) << "lib\\GND and lib\\Z are not used";
    EXPECT_EQ(CountOf(text, "(userData SYMBOL_SOURCE (string \"lib\\R\") (owner \"Korvalen\"))"), 1);
    EXPECT_EQ(CountOf(text, "(viewRef VIEW_1 (cellRef SYMBOL_1))"), 2);
    EXPECT_EQ(CountOf(text, "(cell CONTINUE"), 0) << "no ground and no continuation";
}

TEST(EdifExport, PartsAreNamedFromTheirLabelsAndTestPointsGetAPrefix)
{
    EdifDrawing d;
    // Labels, keys and designators are entered under the part id, which is the fourth argument of
    // PlacePart. An instance takes the first word of its label in capitals, so "R1 1k" gives R1;
    // key 'Y' marks part 2 as a test point and turns "tp3 probe" into TEST_TP3.
    d.browser->labels[1] = "R1 1k";
    d.browser->labels[2] = "tp3 probe";
    d.browser->keys[2] = 'Y';
    d.browser->refDes[3] = "X7";
    d.PlacePart(0, 0, 0, 1);
    d.PlacePart(5000, 0, 0, 2);
    d.PlacePart(10000, 0, 0, 3); // no label: named by its designator
    d.PlacePart(15000, 0, 0, 4); // neither: named by its part id
    d.browser->labels[5] = "R1 again";
    d.PlacePart(20000, 0, 0, 5); // a name already given gets a suffix
    const std::string text = d.CheckedEdif();
    EXPECT_NE(text.find("        (instance R1\n"), std::string::npos) << text;
    // The indentation is two blanks per level, so 14 blanks are seven levels and 16 are eight. The
    // expected pieces span several lines and match just when the indentation is right.
    const std::string i7(14, ' '), i8(16, ' ');
    EXPECT_NE(text.find(i7 + "(designator \"R1\")\n" + i7 + "(property ID\n" + i8 + "(integer 1)\n"),
              std::string::npos);
    EXPECT_NE(text.find("        (instance TEST_TP3\n"), std::string::npos);
    EXPECT_NE(text.find("(designator \"TEST_TP3\")"), std::string::npos);
    EXPECT_NE(text.find("        (instance X7\n"), std::string::npos);
    EXPECT_NE(text.find("        (instance PART_4\n"), std::string::npos);
    EXPECT_NE(text.find("        (instance R1_2\n"), std::string::npos);
    // The line end in the pattern keeps R1_2 from being counted as R1.
    EXPECT_EQ(CountOf(text, "(instance R1\n"), 1);
}

TEST(EdifExport, GroundsAreNumberedAcrossPagesAndTieToTheGroundPort)
{
    EdifDrawing d;
    d.PlacePart(0, 0);
    d.PlaceGround(0, 0);
    d.PlaceGround(1000, 0);
    const std::string text = d.CheckedEdif();
    // Both grounds share one CONTINUE cell, while their instances get numbers of their own.
    EXPECT_EQ(CountOf(text, "(cell CONTINUE\n"), 1);
    EXPECT_NE(text.find("(instance GROUND_1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(instance GROUND_2\n"), std::string::npos);
    EXPECT_EQ(CountOf(text, "(portRef GROUND)"), 2) << "the node net and its first sub-net";
    EXPECT_NE(text.find("(instance CONTINUE_0 (viewRef VIEW_1 (cellRef CONTINUE )))"), std::string::npos);
}

TEST(EdifExport, OrientationFourWritesNoEmptyOrientation)
{
    EdifDrawing d;
    // For orientation 4 the transform must hold its origin alone, since an empty orientation form
    // would be refused. The second part, with 3, shows that a named orientation is still written,
    // as R90.
    d.PlacePart(0, 0, 4);
    d.PlacePart(5000, 0, 3);
    const std::string text = d.CheckedEdif();
    EXPECT_EQ(text.find("(orientation )"), std::string::npos);
    const std::string i7(14, ' '), i8(16, ' ');
    EXPECT_NE(text.find(i7 + "(transform\n" + i8 + "(origin (pt 0 0))\n" + i7 + ")\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(orientation R90)\n" + i8 + "(origin (pt 5000 0))"), std::string::npos);
}

TEST(EdifExport, ContinuationsNameTheirNetAndOffPageConnector)
{
    EdifDrawing d;
    // The dot cannot stay in an identifier: "out.1" becomes OUT_1 for the connector and NODE_OUT_1
    // for the net, both in capitals.
    const std::int32_t out = d.NamedNode("out.1");
    d.PlacePart(0, 0);
    d.PlaceContinuation(1000, 0, out);
    const std::string text = d.CheckedEdif();
    EXPECT_EQ(CountOf(text, "(offPageConnector OUT_1)"), 1) << text;
    EXPECT_NE(text.find("(net NODE_OUT_1\n"), std::string::npos);
    EXPECT_NE(text.find("(portRef OUT_1)"), std::string::npos);
    // The continuation's own name keeps the node's name as stored.
    EXPECT_NE(text.find("(instance (rename CONTINUATION_out_1_1 \"CONTINUATION_out.1_1\")"), std::string::npos);
    EXPECT_NE(text.find("(portRef N0 (instanceRef CONTINUATION_out_1_1))"), std::string::npos);
}

TEST(EdifExport, NamesThatEdifDoesNotAllowAreRenamed)
{
    EdifDrawing d;
    d.PlacePart(0, 0);
    d.PlacePart(5000, 0);
    // Each node is used by its continuation before the next one is requested, because a node
    // counts as free until an item uses it.
    d.PlaceContinuation(0, 0, d.NamedNode("V+"));
    d.PlaceContinuation(5000, 0, d.NamedNode("V-"));
    const std::string text = d.CheckedEdif();
    EXPECT_NE(text.find("(offPageConnector (rename V_ \"V+\"))"), std::string::npos) << text;
    // "V+" and "V-" both reduce to V_. The second gets the suffix _2, making V__2; without it the
    // two nets would share one identifier. The rename keeps the original text for display.
    EXPECT_NE(text.find("(offPageConnector (rename V__2 \"V-\"))"), std::string::npos) << "two nets stay two";
    EXPECT_NE(text.find("(net (rename NODE_V_ \"NODE_V+\")"), std::string::npos);
    EXPECT_NE(text.find("(portRef V__2)"), std::string::npos);
}

TEST(EdifExport, NumberedNodesShowTheirNumberBesideEachDot)
{
    EdifDrawing d;
    d.PlacePart(0, 0);
    d.PlacePart(3000, 0);
    CDravWire* numbered = d.DrawWire(1000, 0, 3000, 0);
    // Stops the test here if no wire was made, since the next line uses the pointer.
    ASSERT_NE(numbered, nullptr);
    const std::int32_t node = numbered->GetPinNode(0, false);
    ASSERT_GT(node, 0);
    d.drawing->AssignNodeName(node, "12");
    std::string text = d.CheckedEdif();
    // The two part pins and the wire's two ends stand on two points.
    EXPECT_EQ(CountOf(text, "(stringDisplay \"12\""), 2) << text;
    EXPECT_EQ(CountOf(text, "(figure NODE_NUM (dot (pt 1000 0)))"), 1);
    EXPECT_NE(text.find("(figure WIRE (path (pointList (pt 1000 0) (pt 3000 0))))"), std::string::npos);
    // The number stands beside its dot, not on it: the dot at (1000, 0) puts the text at (1024,
    // -8), an offset of 24 and -8.
    EXPECT_NE(text.find("(origin (pt 1024 -8))"), std::string::npos);
    // A name that is no number is not shown, and neither is the four-digit 1234, while the
    // two-digit 12 above was.
    for (const char* name : {"VCC", "1234"}) {
        d.drawing->AssignNodeName(node, name);
        text = d.CheckedEdif();
        EXPECT_EQ(CountOf(text, "(stringDisplay \"" + std::string(name) + "\""), 0) << name;
    }
}

TEST(EdifExport, FreeLabelsBecomeCommentGraphicsWithEscapedText)
{
    // Everything but printable ASCII is written as an escape of its byte.
    const struct {
        // Quote and percent are printable but escaped as well, because a bare one would end the
        // string or open an escape. Escapes go byte by byte: the UTF-8 pair CE A9 becomes 206 and
        // 169, not one code for the character.
        const char* label;
        const char* shown;
    } cases[] = {
        {"say \"hi\" 100%", "say %34%hi%34% 100%37%"},
        {"gain\tbias\x07 \x7f end", "gain%9%bias%7% %127% end"},
        {"10k\xCE\xA9 \xC2\x85x", "10k%206%%169% %194%%133%x"},
    };
    for (const auto& c : cases) {
        EdifDrawing d;
        d.PlacePart(0, 0);
        auto label = std::make_unique<CDravLabel>(&d.Layer(), 100, 200, kLabelFree);
        label->m_text.UpdateExtent(c.label);
        d.Page().AddItemWithUndo(std::move(label), 0);
        const std::string text = d.CheckedEdif();
        EXPECT_EQ(CountOf(text, "            (commentGraphics\n              (annotate\n"), 1) << text;
        EXPECT_NE(text.find(std::string("(stringDisplay \"") + c.shown + "\""), std::string::npos) << text;
    }
}

TEST(EdifExport, BreakoutsOfOneKindShareARipperCellAndJoinTheBusNet)
{
    EdifDrawing d;
    test::ScriptedBusDialog dialog(d.app);
    CDravPage& page = d.Page();
    auto made = std::make_unique<CDravBus>(&d.Layer(), -508, -508, 3000, 0);
    // The plain pointer is taken before ownership moves to the page, because the bus is still
    // needed below.
    CDravBus* bus = made.get();
    page.AddItemWithUndo(std::move(made), 0);
    page.SetBusData(bus, d.drawing->TakeBusData(test::MakeBusDefinition()), 1);
    for (int k = 0; k < 2; ++k) {
        // The scripted answer is set before each edit. Both passes use the same settings at points
        // 1000 apart, which makes two breakouts of one kind.
        dialog.result = {1307, bus->m_labelHidden != 0, {-1, -1}, {1, 0}};
        page.EditBusMembers(bus, &d.view, bus->m_x + 1000 * k, bus->m_y, nullptr);
    }
    // Without two breakouts on the page the counts below would prove nothing, so the test stops
    // here if they are missing.
    ASSERT_EQ(page.IncludedItems(&CDravBreakout::kClass).size(), 2u);
    const std::string text = d.CheckedEdif();
    EXPECT_EQ(CountOf(text, "(cellType RIPPER)"), 1) << text;
    EXPECT_NE(text.find("(instance BREAKOUT_1_1\n"), std::string::npos);
    EXPECT_NE(text.find("(instance BREAKOUT_1_2\n"), std::string::npos);
    EXPECT_EQ(text.find("(orientation *)"), std::string::npos);
    EXPECT_NE(text.find("(net D\n"), std::string::npos);
    EXPECT_NE(text.find("(portRef BUS (instanceRef BREAKOUT_1_1))"), std::string::npos);
    EXPECT_NE(text.find("(portRef BUS (instanceRef BREAKOUT_1_2))"), std::string::npos);
    // The bus starts at (-508, -508) and runs 3000 across, so its far end is at -508 + 3000 =
    // 2492.
    EXPECT_NE(text.find("(path (pointList (pt -508 -508) (pt 2492 -508)))"), std::string::npos);
}

TEST(EdifExport, TheFileHasCrLfLineEndsAndAFailedWriteIsReported)
{
    EdifDrawing d;
    d.PlacePart(0, 0);
    const fs::path folder = fs::temp_directory_path() / "edif_export_test";
    // Accepts a folder that is already there, for instance one left behind when the assertion
    // below ended an earlier run.
    fs::create_directories(folder);
    const std::string path = (folder / "amp.EDS").string();
    const ExportResult written = ExportEdifSchematic(*d.drawing, kFixedHeader, path);
    ASSERT_TRUE(written.ok) << written.error;
    const std::string bytes = FileText(path);
    EXPECT_EQ(bytes.rfind("(edif AMP\r\n  (edifVersion 2 0 0)\r\n", 0), 0u);
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(CountOf(bytes, "\n"), CountOf(bytes, "\r\n"));
    EXPECT_TRUE(ReadBack(bytes).empty());

    // The folder "no" is not created, so the write has to fail and must come back as a result with
    // a message, not as an exception.
    const ExportResult failed = ExportEdifSchematic(*d.drawing, kFixedHeader, (folder / "no" / "x.EDS").string());
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
    fs::remove_all(folder);
}

TEST(EdifExport, TheDefaultPathReplacesTheExtension)
{
    EXPECT_EQ(DefaultEdifPath("/home/u/amp.dwg"), "/home/u/amp.EDS");
    // The dot in the folder name "u.v" is not an extension; the file has none, so .EDS is
    // appended.
    EXPECT_EQ(DefaultEdifPath("/home/u.v/amp"), "/home/u.v/amp.EDS");
}

// ---- the example drawings ----

fs::path ExamplePath(const std::string& relative)
{
    // The examples folder is looked up beside the folder of the binaries, so the path holds a ".."
    // until it is made canonical.
    return fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / relative;
}

struct Example {
    const char* drawing; // below the examples folder
    const char* kept;    // the kept EDIF file
};

class EdifExamples : public ::testing::TestWithParam<Example> {};

TEST_P(EdifExamples, MatchTheKeptFilesAndReadBack)
{
    // The static is initialised on the first run of this body, so the classes are registered once
    // although the body runs for each example.
    static const bool registered = [] {
        browser::RegisterBrowserClass();
        return setup::RegisterVantroClass();
    }();
    (void)registered;
    CDravApp app;
    platform::ScopedRecordingMessages messages;
    const fs::path path = ExamplePath(GetParam().drawing);
    ASSERT_TRUE(fs::exists(path)) << path << " is missing: build example_drawing_files";
    auto drawing = std::make_unique<CDravDrawing>(app);
    ASSERT_TRUE(drawing->OnOpenDocument(path.string())) << path;
    std::ostringstream out;
    WriteEdifSchematic(*drawing, kFixedHeader, out);
    // A subdrawing's symbol source names the build's examples folder; the
    // kept file holds "<examples>" in its place.
    std::string text = out.str();
    // Dropping the file name and then the drawing's own folder leaves the examples folder. Making
    // the path canonical first removes the ".." from ExamplePath, which would otherwise keep the
    // string from matching the one in the text.
    const std::string examples = fs::weakly_canonical(path).parent_path().parent_path().string();
    // The search resumes at the place just replaced. It comes to an end because "<examples>" does
    // not contain the folder's path.
    for (std::size_t at = text.find(examples); at != std::string::npos; at = text.find(examples, at))
        text.replace(at, examples.size(), "<examples>");
    for (const std::string& problem : ReadBack(text))
        ADD_FAILURE() << problem;
    // Guards against a drawing that opens but exports nothing, also when the kept file is being
    // regenerated.
    EXPECT_NE(text.find("(instance "), std::string::npos);
    EXPECT_NE(text.find("(net NODE_"), std::string::npos);

    const fs::path kept = fs::path(KORVALEN_TEST_DATA) / "edif" / GetParam().kept;
    const char* regenerate = std::getenv("KORVALEN_REGENERATE_EDIF");
    // With the variable set to 1 the kept file is overwritten and the comparison is skipped. The
    // pointer is tested first because getenv returns null for an unset variable.
    if (regenerate && std::string(regenerate) == "1") {
        // Binary mode stops the platform from changing the line ends, so the kept bytes are the
        // text as compared. The temporary stream is flushed and closed at the end of the
        // statement.
        std::ofstream(kept, std::ios::binary) << text;
        return;
    }
    ASSERT_TRUE(fs::exists(kept)) << kept << " is missing";
    const std::string expected = FileText(kept.string());
    EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(Drawings, EdifExamples,
                         ::testing::Values(Example{"rc/rc.DWG", "rc.eds"}, Example{"amp/amp.DWG", "amp.eds"},
                                           Example{"hier/top.DWG", "top.eds"}),
                         [](const ::testing::TestParamInfo<Example>& param) {
                             // The kept file's stem names the test, so "rc.eds" gives rc.
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits or underscores, which limits how a new kept file may be
                             // called.
                             return std::string(fs::path(param.param.kept).stem());
                         });

} // namespace
} // namespace schematic
