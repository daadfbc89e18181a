// Expression conversion and the inlining of .FUNC functions.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

namespace {

using texteditor::PSpiceTranslator;

// Checks the exact text PSpiceTranslator makes of expressions, calling it directly instead of
// running a whole netlist through it. One group of tests passes expressions to ConvertExpression;
// the other first stores .FUNC bodies with DefineFunction and then converts text that calls them,
// so the definitions must come first. The second argument of ConvertExpression picks the form for
// a behavioural source (true) or for other text (false). Stored functions and the open subcircuit
// stay in the translator between calls, and problems show as an empty result, a status or a
// message in the reporter.
struct ExpressionCase {
    const char* text;
    const char* converted; // "" when the text cannot be converted
};

TEST(ExpressionConversion, RewritesFunctionsAndOperators)
{
    // Each operand of ^ is compared with 0, so any nonzero value counts as true and 2^3 gives
    // 1!=1, that is 0; the operator binds weaker than *, so a*b is one operand. LIMIT(V(1),0,5) at
    // V(1)=7 gives min(5,7)=5, then max(0,5)=5. The table 0,1, 2,3 at V(1)=1 gives
    // 1+(3-1)*(1-0)/(2-0)=2. The 1e-300 in PWR keeps the base of pow above zero and vanishes in
    // rounding for ordinary values.
    static const std::vector<ExpressionCase> kCases = {
        {"LOG(V(1))", "LN(V(1))"},
        {"x+LOG(2)", "x+LN(2)"},
        {"log (3)", "LN (3)"},
        {"LOG10(2)", "LOG10(2)"},
        {"DLOG(1)+LOG10X", "DLOG(1)+LOG10X"},
        {"EXP(+X)", "EXP(X)"},
        {"EXP( + X ) ", "EXP(X) "},
        {"2**3", "2^3"},
        {"2***3", "2***3"},
        {"a^b", "(((a)!=0)!=((b)!=0))"},
        {"(a^b)", "((((a)!=0)!=((b)!=0)))"},
        {"a*b^c", "(((a*b)!=0)!=((c)!=0))"},
        {"(^b)", ""},
        {"a^", ""},
        {"x==y", "x==y"},
        {"x<0 & y>1 | ~z", "x<0 && y>1 || !z"},
        {"x!=y", "x!=y"},
        {"LIMIT(V(1),0,5)", "(max(0,min(5,V(1))))"},
        {"LIMIT(x,1)", ""},
        {"LIMIT(x,1,2,3)", ""},
        {"LIMIT(x,1,2", ""},
        {"LIMIT(LIMIT(x,0,1),0,2)", "(max(0,min(2,(max(0,min(1,x))))))"},
        {"IF(V(1)>0,1,2)", "(V(1)>0 ? 1 : 2)"},
        // Functions the simulator lacks, or reads otherwise, in forms of the
        // same meaning (their values: ngspice_check_test).
        {"PWR(V(1)-1, 0.5)", "pow(abs(V(1)-1)+1e-300,0.5)"},
        {"PWRS(x,y)", "(sgn(x)*pow(abs(x)+1e-300,y))"},
        {"STP(TIME-1m)", "((TIME-1m)>0 ? 1 : 0)"},
        {"ARCTAN(x)+atan(y)", "atan(x)+atan(y)"},
        {"ATAN2(y,x)",
         "(x>0 ? atan(y/x) : (x<0 ? (y<0 ? atan(y/x)-3.141592653589793 : atan(y/x)+3.141592653589793) : (y>0 ? "
         "3.141592653589793/2 : (y<0 ? -3.141592653589793/2 : 0))))"},
        // A table outside a behavioural source: conditionals, which
        // parameters take (the source's form: below).
        {"TABLE(V(1), 0,1, 2,3)", "(V(1)<=0 ? 1 : (V(1)<=2 ? 1+(3-1)*(V(1)-0)/(2-0) : 3))"},
        {"TABLE(X*2, -1,-1m, 0,0, 1,{Y})",
         "((X*2)<=(-1) ? (-1m) : ((X*2)<=0 ? (-1m)+(0-(-1m))*((X*2)-(-1))/(0-(-1)) : ((X*2)<=1 ? 0+({Y}-0)*((X*2)-0)/"
         "(1-0) : {Y})))"},
        {"TABLE(V(1), 0,1)", "(V(1)<=0 ? 1 : 1)"},
        {"TABLE(V(1), 0,1, 2)", ""},
        {"PWR(x)", ""},
        // The simulated temperature takes the simulator's name; a node, a
        // call or a longer name keeps its own.
        {"V(1)*(1+0.01*(TEMP-27))", "V(1)*(1+0.01*(temper-27))"},
        {"temp*2+V(TEMP)+I(VTEMP)+TEMP_C+TEMP1", "temper*2+V(TEMP)+I(VTEMP)+TEMP_C+TEMP1"},
        {"V(TEMP,2)*TEMP", "V(TEMP,2)*temper"},
        {"2*IF(a, b,c)+1", "2*(a ? b : c)+1"},
        {"XSDT(1)", "XSDT(1)"},
    };
    // The translator writes to this reporter during later calls, so the reporter is declared first
    // and outlives it. Both serve the whole table: a refused row must leave nothing behind that
    // alters the next one.
    texteditor::CollectingReporter reporter;
    PSpiceTranslator translator(reporter);
    for (const ExpressionCase& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(translator.ConvertExpression(c.text, false), c.converted);
    }
    // Malformed text such as LIMIT(x,1) is signalled by the empty result alone, without a message.
    EXPECT_TRUE(reporter.messages.empty());
}

// In a behavioural source a table is the simulator's pwl(), held to the
// table's ends.
TEST(ExpressionConversion, TableInASourceIsPiecewiseLinear)
{
    texteditor::CollectingReporter reporter;
    PSpiceTranslator translator(reporter);
    // At V(1)=5 the clamp gives min(max(5,0),2)=2, where the table reads 3, its last value.
    EXPECT_EQ(translator.ConvertExpression("TABLE(V(1), 0,1, 2,3)", true), "pwl(min(max(V(1),0),2),0,1,2,3)");
    // A single point leaves nothing to interpolate, so the constant replaces the call and V(1)
    // drops out.
    EXPECT_EQ(translator.ConvertExpression("TABLE(V(1), 0,1)", true), "1");
    EXPECT_EQ(translator.ConvertExpression("TABLE(V(1), 0,1, 2)", true), "");
}

TEST(ExpressionConversion, SdtIsRefusedWithAMessage)
{
    texteditor::CollectingReporter reporter;
    PSpiceTranslator translator(reporter);
    // One unsupported call refuses the whole expression: the 1+ before it is not kept.
    EXPECT_EQ(translator.ConvertExpression("1+SDT(V(1))", false), PSpiceTranslator::kNoSupport);
    // An ASSERT, because messages[0] below must not be read from an empty vector.
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].caption, "Not Supported");
    EXPECT_EQ(reporter.messages[0].text, "The \"SDT\" function is not supported by Simtrel.");
}

// An exclusive or copies each operand once, so a chain grows in proportion
// to its length; a text that grows past 64 K characters while it is
// rewritten is refused rather than built.
TEST(ExpressionConversion, LongExclusiveOrChainEnds)
{
    texteditor::CollectingReporter reporter;
    PSpiceTranslator translator(reporter);
    std::string chain = "a";
    for (int i = 0; i < 40; ++i)
        chain += "^b" + std::to_string(i);
    const std::string converted = translator.ConvertExpression(chain, false);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The prefix shows that the chain nests to the right, a^(b0^(b1^...)), which leaves the value
    // of an exclusive or unchanged.
    EXPECT_EQ(converted.rfind("(((a)!=0)!=((((", 0), 0u) << converted;
    // Each operator adds 18 characters besides its operands, as a^b shows: 20 characters with two
    // names of one letter. Forty operators and their names come to 831, under the limit of 1000;
    // copying the right operand twice would double the text at each level.
    EXPECT_LT(converted.size(), 40u * 25u);
    // The names start again at b0, which does no harm, since length is what counts here. The chain
    // reaches about 35,000 characters, still below the limit, but its 6040 operators would add 18
    // each, so it is the growth that gets it refused.
    for (int i = 0; i < 6000; ++i)
        chain += "^b" + std::to_string(i);
    EXPECT_EQ(translator.ConvertExpression(chain, false), "");
}

struct ExpansionCase {
    const char* name;
    std::vector<std::string> definitions;
    const char* text;
    bool expand;
    const char* converted;
};

TEST(FunctionExpansion, InlinesDefinitions)
{
    // In CU(2) the body SQ(X)*X becomes SQ(2)*2, then (2*2)*2, and the outer parentheses keep it
    // one operand wherever the call stood. Without them 2*F(a) with the body X+1 would read 2*a+1.
    static const std::vector<ExpansionCase> kCases = {
        {"call in an expression", {".FUNC F(X) {X*2}"}, "F(V(1))+1", true, "(V(1)*2)+1"},
        {"body kept together beside a stronger operator", {".FUNC F(X) {X+1}"}, "2*F(a)", true, "2*(a+1)"},
        {"argument kept together", {".FUNC F(X) {X*2}"}, "F(a+b)", true, "((a+b)*2)"},
        {"single-word body needs no parentheses", {".FUNC K(X) {X}"}, "2*K(a)", true, "2*a"},
        {"function calling a function", {".FUNC SQ(X) {X*X}", ".FUNC CU(X) {SQ(X)*X}"}, "CU(2)", true, "((2*2)*2)"},
        {"two parameters", {".FUNC F(A, B) {A-B}"}, "F(1,V(2))", true, "(1-V(2))"},
        {"blanks removed but around ? and :", {}, "a ? b : c", true, "a ? b : c"},
        {"blanks of a sum", {}, "V(1) + 2", true, "V(1)+2"},
        {"other calls upper-cased", {}, "sin(V(1))", true, "SIN(V(1))"},
        {"too few arguments", {".FUNC G(A,B) {A+B}"}, "G(1)", true, ""},
        {"a function calling itself", {".FUNC R(X) {R(X)+1}"}, "R(1)", true, ""},
        {"unclosed call", {".FUNC F(X) {X*2}"}, "F(1", true, ""},
        // Outside behavioural sources the calls of .FUNC functions are
        // inlined in place and the rest of the text keeps its form.
        {"in place without expansion",
         {".FUNC F(X) {X+1}"},
         ".PARAM A = {2*F(B)} ; c",
         false,
         ".PARAM A = {2*(B+1)} ; c"},
        {"other calls untouched without expansion", {".FUNC F(X) {X+1}"}, "sin(x) + F (2)", false, "sin(x) + (2+1)"},
    };
    for (const ExpansionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new translator for each row, since several rows define F with different bodies.
        texteditor::CollectingReporter reporter;
        PSpiceTranslator translator(reporter);
        // R, which calls itself, must be stored here like the others; the recursion is refused
        // when a call to it is converted.
        for (const std::string& definition : c.definitions)
            ASSERT_EQ(translator.DefineFunction(definition), PSpiceTranslator::FunctionDefinition::Stored);
        EXPECT_EQ(translator.ConvertExpression(c.text, c.expand), c.converted);
    }
}

TEST(FunctionExpansion, InnerDefinitionHidesOuterOne)
{
    texteditor::CollectingReporter reporter;
    PSpiceTranslator translator(reporter);
    ASSERT_EQ(translator.DefineFunction(".FUNC F(X) {X*2}"), PSpiceTranslator::FunctionDefinition::Stored);
    // From here names are stored under the AMP: path, so the second F does not overwrite the
    // first.
    translator.OpenSubckt("AMP");
    ASSERT_EQ(translator.DefineFunction(".func f(x) {x*3}"), PSpiceTranslator::FunctionDefinition::Stored);
    // The record is the parameter count, the names and the body, separated by tabs. Upper-casing
    // lets f(x) be found by a call written F(1).
    EXPECT_EQ(translator.FunctionDefinitions().at("AMP:F"), "1\tX\tX*3");
    EXPECT_EQ(translator.ConvertExpression("F(1)", true), "(1*3)");
    translator.CloseSubckt();
    EXPECT_EQ(translator.ConvertExpression("F(1)", true), "(1*2)");
}

// A body is stored as written and converted where it is inlined, as the
// text around it.
TEST(FunctionExpansion, DefinitionsAreStoredAsWrittenAndConvertedWhereCalled)
{
    texteditor::CollectingReporter reporter;
    PSpiceTranslator translator(reporter);
    EXPECT_EQ(translator.DefineFunction(".FUNC F(A,B) {A*B+1}"), PSpiceTranslator::FunctionDefinition::Stored);
    EXPECT_EQ(translator.FunctionDefinitions().at("F"), "2\tA\tB\tA*B+1");
    EXPECT_EQ(translator.DefineFunction(".FUNC L(A, B) {log(a) + b}"), PSpiceTranslator::FunctionDefinition::Stored);
    // Blanks go and letters are upper-cased, but LOG is not yet LN: that waits for the call.
    EXPECT_EQ(translator.FunctionDefinitions().at("L"), "2\tA\tB\tLOG(A)+B");
    EXPECT_EQ(translator.DefineFunction(".FUNC ON(X) {X==1 & PWR(X,2)>0}"),
              PSpiceTranslator::FunctionDefinition::Stored);
    EXPECT_EQ(translator.ConvertExpression("L(V(1),2)*ON(V(2))", true),
              "(LN(V(1))+2)*(V(2)==1&&pow(abs(V(2))+1e-300,2)>0)");
    EXPECT_EQ(translator.ConvertExpression("{ON(A)}", false), "{(A==1&&pow(abs(A)+1e-300,2)>0)}");
    EXPECT_EQ(translator.DefineFunction(".FUNC F A B"), PSpiceTranslator::FunctionDefinition::InvalidHead);
    // The head is good, but LIMIT lacks its third argument: a body is checked at its definition
    // although it is stored unconverted.
    EXPECT_EQ(translator.DefineFunction(".FUNC G(X) {LIMIT(X,1)}"), PSpiceTranslator::FunctionDefinition::InvalidBody);
}

} // namespace
