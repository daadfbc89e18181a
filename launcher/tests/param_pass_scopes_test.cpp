#include "launcher/param_pass_scopes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace launcher;

namespace {

// Two subcircuits that each hold a LEG, a third one three levels deep, and
// a command block and lines after .END that hold none.
const std::string kNested = "nested\n"
                            "X1 1 0 SUB1\n"
                            ".subckt LEG a b\nR1 a b 7k\n.ends\n"
                            ".SUBCKT SUB1 a b\n.subckt LEG a b\nR1 a b 4k\n.ends\nX1 a b LEG\n.ends\n"
                            ".subckt SUB2 a b\n.subckt LEG a b\nR1 a b 2k\n.ends\n"
                            ".subckt MID a b\n.subckt TIP a b\nX1 a b LEG\n.ends\nX1 a b TIP\n.ends\n"
                            "X1 a b\n+ MID\n.ends\n"
                            ".control\n.subckt BLOCK a b\n.endc\n"
                            ".end\n.subckt AFTER a b\n.ends\n";

std::size_t named(const NetlistScopes& scopes, const std::string& path)
{
    for (std::size_t i = 0; i < scopes.definitions.size(); ++i)
        if (scopes.definitions[i].path == path)
            return i;
    ADD_FAILURE() << "no definition " << path;
    return kTopLevel;
}

} // namespace

TEST(ParamPassScopes, DefinitionsLieWhereTheyAreWritten)
{
    const NetlistScopes scopes = ReadScopes(kNested);
    std::vector<std::string> paths;
    for (const Definition& d : scopes.definitions)
        paths.push_back(d.path + " in " + d.context);
    EXPECT_EQ(paths, (std::vector<std::string>{"LEG in LEG", "SUB1 in SUB1", "SUB1/LEG in SUB1/LEG", "SUB2 in SUB2",
                                               "SUB2/LEG in SUB2/LEG", "SUB2/MID in SUB2/MID",
                                               "SUB2/MID/TIP in SUB2/MID/TIP"}));
    const std::size_t tip = named(scopes, "SUB2/MID/TIP");
    EXPECT_EQ(scopes.definitions[tip].parent, named(scopes, "SUB2/MID"));
    EXPECT_EQ(kNested.substr(scopes.definitions[tip].start, 14), ".subckt TIP a ");
    EXPECT_EQ(kNested.substr(scopes.definitions[tip].end, 10), "X1 a b TIP");
    // Each statement with the definition that holds it; a "+" line is part
    // of its statement.
    ASSERT_EQ(scopes.statements.size(), 8u);
    EXPECT_EQ(scopes.statements[0].owner, kTopLevel);
    const PlacedStatement& last = scopes.statements.back();
    EXPECT_EQ(kNested.substr(last.start, last.end - last.start), "X1 a b\n+ MID");
    EXPECT_EQ(last.owner, named(scopes, "SUB2"));
    EXPECT_EQ(scopes.heldBy(named(scopes, "SUB2")).size(), 1u);
    EXPECT_EQ(scopes.heldBy(kTopLevel).size(), 1u);
    EXPECT_EQ(ScopeAt(scopes, kNested.find("X1 a b TIP")), named(scopes, "SUB2/MID"));
    EXPECT_EQ(ScopeAt(scopes, 0), kTopLevel);
    // A copy answers to the parameters of the definition it copies, and the
    // definitions inside it to those of the definitions inside that one.
    const NetlistScopes copied = ReadScopes("t\n.subckt SUB2__0 a b\n.subckt LEG a b\n.ends\n.ends\n.end\n",
                                            [](const std::string& name) -> std::optional<std::string> {
                                                if (name == "SUB2__0")
                                                    return "SUB2";
                                                return std::nullopt;
                                            });
    ASSERT_EQ(copied.definitions.size(), 2u);
    EXPECT_EQ(copied.definitions[1].path, "SUB2__0/LEG");
    EXPECT_EQ(copied.definitions[1].context, "SUB2/LEG");
}

// A call takes the definition inside the subcircuit it stands in, else in
// the one around it, up to the top level; of two in one scope the first.
TEST(ParamPassScopes, CallsFindTheDefinitionNgspiceFinds)
{
    const NetlistScopes scopes = ReadScopes(kNested);
    const struct Case {
        const char* name;
        const char* from; // a definition's path, or "" for the main circuit
        const char* found;
    } cases[] = {
        {"LEG", "", "LEG"},
        {"leg", "SUB1", "SUB1/LEG"},
        {"LEG", "SUB2/MID/TIP", "SUB2/LEG"},
        {"TIP", "SUB2/MID", "SUB2/MID/TIP"},
        {"MID", "SUB2", "SUB2/MID"},
        {"MID", "", nullptr},
        {"TIP", "SUB2", nullptr},
        {"BLOCK", "", nullptr},
        {"AFTER", "", nullptr},
    };
    for (const Case& c : cases) {
        const std::size_t from = *c.from ? named(scopes, c.from) : kTopLevel;
        const std::optional<std::size_t> found = FindDefinition(scopes, c.name, from);
        const std::string path = found ? scopes.definitions[*found].path : std::string("none");
        EXPECT_EQ(path, c.found ? c.found : "none") << c.name << " from " << c.from;
    }
    const NetlistScopes twice = ReadScopes("t\n.subckt S a b\nR1 a b 1\n.ends\n.subckt S a b\nR1 a b 2\n.ends\n");
    ASSERT_EQ(twice.definitions.size(), 2u);
    EXPECT_EQ(FindDefinition(twice, "S", kTopLevel), std::optional<std::size_t>(0));
    EXPECT_TRUE(LiesIn(scopes, named(scopes, "SUB2/MID/TIP"), named(scopes, "SUB2")));
    EXPECT_FALSE(LiesIn(scopes, named(scopes, "SUB1/LEG"), named(scopes, "SUB2")));
    EXPECT_FALSE(LiesIn(scopes, kTopLevel, named(scopes, "SUB2")));
}

TEST(ParamPassScopes, StatementWords)
{
    const struct {
        const char* statement;
        const char* called;
    } calls[] = {
        {"X1 a b SUB", "SUB"},
        {"X1 a b SUB {R=1K}", "SUB"},
        {"X1 a b SUB PARAMS: R=1K", "SUB"},
        {"X1 a b SUB params: R={2*K}", "SUB"},
        {"X1 a b SUB R = 1K W=2", "SUB"},
        {"X1 a b\n+ SUB\n+ R=1K", "SUB"},
        {"X1 a b SUB__0\t", "SUB__0"},
    };
    for (const auto& c : calls)
        EXPECT_EQ(CalledSubcircuit(c.statement), c.called) << c.statement;

    const struct {
        const char* statement;
        std::set<std::string> used;
        std::set<std::string> assigned;
    } expressions[] = {
        {"R1 a b {K*1K+m_2*2.5MEG}", {"K", "M_2"}, {}},
        {"R1 a b 'rr/2' TC={1E-3*T0}", {"RR", "T0"}, {}},
        {"B1 o 0 V={SQRT(W)*V(in)+(A==1 ? B : C)}", {"W", "IN", "A", "B", "C"}, {}},
        {"X1 a b S {       R=(A*2) W=1 }", {"A"}, {"R", "W"}},
        {"X1 a b S {}", {}, {}},
        {"X1 a b S {       G=(MODE == 1 ? 2 : 3) H=(MODE>=2) }", {"MODE"}, {"G", "H"}},
        {"R1 a b 1K ; no expression", {}, {}},
    };
    for (const auto& c : expressions) {
        std::set<std::string> used, assigned;
        AddExpressionNames(c.statement, used);
        AddAssignedNames(c.statement, assigned);
        EXPECT_EQ(used, c.used) << c.statement;
        EXPECT_EQ(assigned, c.assigned) << c.statement;
    }

    for (const char* end : {".END", ".end", ".END\r", ".end ; the end", ".END\t"})
        EXPECT_TRUE(IsEndStatement(end)) << end;
    for (const char* other : {".ENDS", ".ends LEG", ".ENDC", ".ENDL", ".endl typical", ".ENDX", "*.END"})
        EXPECT_FALSE(IsEndStatement(other)) << other;
}

namespace {

// The places, names and nesting of the definitions, for comparison.
std::vector<std::string> placesOf(const NetlistScopes& scopes)
{
    std::vector<std::string> places;
    for (const Definition& d : scopes.definitions)
        places.push_back(d.name + " " + std::to_string(d.start) + " " + std::to_string(d.headerEnd) + " " +
                         std::to_string(d.end) + " in " + std::to_string(d.parent));
    return places;
}

} // namespace

// Definitions read once and kept in step with the edits of the text (a call
// that grows, copies put in behind definitions, with definitions inside
// them) are where a new reading of the edited text finds them.
TEST(ParamPassScopes, PlacesFollowTheEditsOfTheText)
{
    const std::string copyOfSub1 = ".subckt SUB1__0 a b\n.subckt LEG a b\nR1 a b 4k\n.ends\nX1 a b LEG\n.ends\n";
    const std::string copyOfLeg = ".subckt LEG__1 a b\nR1 a b 4k\n.ends\n";
    const struct Edit {
        const char* what;
        const char* behind; // the text the edit goes behind
        std::string put;    // what it puts in there
        bool definitions;   // whether what it puts in holds definitions
        const char* parent; // the definition those lie in, "" for the top level
    } edits[] = {
        {"a call's list made a comment", "X1 1 0 SUB1", " \n* {R=2K}", false, ""},
        {"a call's name made a copy's", "X1 a b\n+ M", "ID__0", false, ""},
        {"a copy with a definition inside, at the top level", "4k\n.ends\nX1 a b LEG\n.ends\n", copyOfSub1, true, ""},
        {"a copy inside a subcircuit", ".SUBCKT SUB1 a b\n.subckt LEG a b\nR1 a b 4k\n.ends\n", copyOfLeg, true,
         "SUB1"},
        {"a copy inside a subcircuit three levels deep", "X1 a b LEG\n.ends\nX1 a b TIP\n.ends\n", copyOfLeg, true,
         "SUB2"},
    };
    std::string text = kNested;
    NetlistScopes kept = ReadScopes(text, {}, ScopeDetail::Definitions);
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        const std::size_t found = text.find(e.behind);
        ASSERT_NE(found, std::string::npos);
        const std::size_t at = found + std::string(e.behind).size();
        const std::size_t parent = *e.parent ? named(ReadScopes(text), e.parent) : kTopLevel;
        text.insert(at, e.put);
        if (e.definitions)
            AddDefinitions(kept, text, at, e.put.size(), parent);
        else
            MovePlaces(kept, at, static_cast<std::ptrdiff_t>(e.put.size()));
        EXPECT_EQ(placesOf(kept), placesOf(ReadScopes(text, {}, ScopeDetail::Definitions))) << text;
    }
    // What was read without paths and contexts gets them when asked.
    const std::size_t leg = FindDefinition(kept, "LEG", named(ReadScopes(text), "SUB1__0")).value_or(kTopLevel);
    ASSERT_NE(leg, kTopLevel);
    IdentifyDefinition(kept, leg);
    EXPECT_EQ(kept.definitions[leg].path, "SUB1__0/LEG");
    EXPECT_EQ(kept.definitions[leg].context, "SUB1__0/LEG");
}
