// The E and G sources: behavioural forms, POLY and the linear form, and the
// polynomials of LAPLACE transfer functions.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

namespace {

using translatortest::BodyLines;
using translatortest::TranslateSource;

// Translates E and G source statements and compares the lines they give, then tries the polynomial
// parser directly. ExpectHandlerCases puts each case under a title, translates it with a
// translator of its own, and compares the lines between the header and the closing lists, the
// ignored items and whether the translation completed. A refusal is looked for at a case's last
// line, so helper statements such as .FUNC come before the source under test. The parser's results
// run from the lowest power up, whereas the S_XFER lists expected here run from the highest down.
TEST(ControlledSources, EachFormGivesItsLines)
{
    // In the FREQ cases the imaginary part is divided by 2*pi*hertz and put across a capacitor of
    // 1, whose current multiplies it by j*omega again; the zero-volt source senses that current,
    // and hertz>0 avoids a division by zero. At 1k, -3 dB and -45 degrees give about 0.708*0.707 =
    // 0.5 for the real part and -0.5 for the imaginary one. In the TABLE cases an input of 3 over
    // (0,0) (1,5) is held to 1 and gives 5. POLY(2) with one pair and two coefficients is refused:
    // its two node pairs would use up all four items.
    translatortest::ExpectHandlerCases({
        {{"E1 2 0 VALUE={LOG(V(1))}"}, {"BE1 2 0 V=LN(V(1))"}, {}, nullptr},
        {{"E 2 0 VALUE={1}"}, {"BEKorvalen1 2 0 V=1"}, {}, nullptr},
        {{"G1 2 0 VALUE={V(1)/1k}"}, {"BG1 2 0 I=V(1)/1k"}, {}, nullptr},
        {{"E1 2 0 VALUE={2*V(1)} ;gain"}, {"BE1 2 0 V=2*V(1) ; gain"}, {}, nullptr},
        {{"E1 2 0 VALUE = V(1)*2"}, {"BE1 2 0 V=V(1)*2"}, {}, nullptr},
        {{"E1 2 0 VALUE={I(E1)*2}"}, {"BE1 2 0 V=I(BE1)*2"}, {}, nullptr},
        {{".FUNC SQ(X) {X * X}", "E1 2 0 VALUE={SQ(V(1))}"}, {"BE1 2 0 V=(V(1)*V(1))"}, {}, nullptr},
        {{"E1 2 0 VALUE V(1)"}, {"* Syntax Error >> E1 2 0 VALUE V(1)"}, {}, "Syntax Error"},
        // A table: the input held to the table's ends, so that the output
        // stays at the end values outside it.
        {{"E1 2 0 TABLE {V(1)} = (0,0) (1,5)"}, {"BE1 2 0 V=pwl(min(max(V(1),0),1),0,0,1,5)"}, {}, nullptr},
        // Every form of table PSpice takes: pairs on continuation lines,
        // without commas, in an outer pair of parentheses, a bare list, no
        // blank or "=" before the first pair, a condition as the input, an
        // expression as a value.
        {{"E1 2 0 TABLE { V(60) } =", "+ (0,0) (2,4)"}, {"BE1 2 0 V=pwl(min(max(V(60),0),2),0,0,2,4)"}, {}, nullptr},
        {{"E1 2 0 TABLE {V(1)} = (0 0) (2000 2000)"},
         {"BE1 2 0 V=pwl(min(max(V(1),0),2000),0,0,2000,2000)"},
         {},
         nullptr},
        {{"G1 0 4 TABLE {V(1)} = ((-100,-20.0P)(0,0)(1m,1u))"},
         {"BG1 0 4 I=pwl(min(max(V(1),-100),1m),-100,-20.0P,0,0,1m,1u)"},
         {},
         nullptr},
        {{"E1 2 0 TABLE {V(1)} = -16 327 -10 326 0 100"},
         {"BE1 2 0 V=pwl(min(max(V(1),-16),0),-16,327,-10,326,0,100)"},
         {},
         nullptr},
        {{"E1 2 0 TABLE {V(1)}(0,0)(100,100)"}, {"BE1 2 0 V=pwl(min(max(V(1),0),100),0,0,100,100)"}, {}, nullptr},
        {{"E1 2 0 TABLE {IF(V(1)>0.5, V(1), 0)} = (0,0) (2,4)"},
         {"BE1 2 0 V=pwl(min(max((V(1)>0.5 ? V(1) : 0),0),2),0,0,2,4)"},
         {},
         nullptr},
        {{"E1 2 0 TABLE {V(1)} = (0,{LOG10(VMAX)}) (1,{2*VMAX})"},
         {"BE1 2 0 V=pwl(min(max(V(1),0),1),0,LOG10({VMAX}),1,(2*{VMAX}))"},
         {},
         nullptr},
        {{"G1 2 0 TABLE {V(1,3)*2} = (-1, -1m) (0,0) (1,{IMAX}) ;curve"},
         {"BG1 2 0 I=pwl(min(max(V(1,3)*2,-1),1),-1,-1m,0,0,1,{IMAX}) ; curve"},
         {},
         nullptr},
        {{"E1 2 0 TABLE {V(1)} = (0,2.5)"}, {"BE1 2 0 V=2.5"}, {}, nullptr},
        {{"E1 2 0 TABLE {V(1)} = (0,0) (1)"},
         {"* Syntax Error >> E1 2 0 TABLE {V(1)} = (0,0) (1)"},
         {},
         "Syntax Error"},
        {{"E1 2 0 LAPLACE {V(1)} = {1/(1+1m*s)}"},
         {"AE1 %V(1) %VD(2,0) Korvalen1", ".MODEL Korvalen1 S_XFER (NUM_COEFF=[1] DEN_COEFF=[1m 1] INT_IC=[0])"},
         {},
         nullptr},
        {{"G1 2 0 LAPLACE {V(1,3)} = {1/(1+s)}"},
         {"AG1 %VD(1,3) %ID(2,0) Korvalen1", ".MODEL Korvalen1 S_XFER (NUM_COEFF=[1] DEN_COEFF=[1 1] INT_IC=[0])"},
         {},
         nullptr},
        // Signs are kept: a lead-lag with negative terms.
        {{"E1 2 0 LAPLACE {V(1)} = {(1-2e-3*s)/(1+3e-3*s-1e-6*s**2)}"},
         {"AE1 %V(1) %VD(2,0) Korvalen1", ".MODEL Korvalen1 S_XFER (NUM_COEFF=[-2e-3 1] DEN_COEFF=[-1e-6 3e-3 1]",
          "+ INT_IC=[0 0])"},
         {},
         nullptr},
        {{"E1 2 0 LAPLACE {V(1)} = {(1+s)/(1+2*s)}"},
         {"* Syntax Error >> E1 2 0 LAPLACE {V(1)} = {(1+s)/(1+2*s)}"},
         {},
         "Syntax Error"},
        {{"E1 2 0 LAPLACE {V(1)} {1/(1+s)}"},
         {"* Syntax Error >> E1 2 0 LAPLACE {V(1)} {1/(1+s)}"},
         {},
         "Syntax Error"},
        {{"E1 2 0 LAPLACE {V(1)} = {1+s}"}, {"* Syntax Error >> E1 2 0 LAPLACE {V(1)} = {1+s}"}, {}, "Syntax Error"},
        // A FREQ table: the real part of the gain and the imaginary part
        // through a capacitor's j*omega, both over the frequency hertz.
        {{"E1 2 0 FREQ {V(1)} = (0,0,0) (1k,-3,-45)"},
         {"BE1_FRE E1_FRE 0 V=V(1)*pow(10,pwl(min(max(hertz,0),1k),0,0,1k,-3)/20)",
          "+ *cos(pwl(min(max(hertz,0),1k),0,0,1k,-45)*3.141592653589793/180)",
          "BE1_FIM E1_FIM 0 V=(hertz>0 ? V(1)*pow(10,pwl(min(max(hertz,0),1k),0,0,1k",
          "+ ,-3)/20)*sin(pwl(min(max(hertz,0),1k),0,0,1k,-45)*3.141592653589793/180)/",
          "+ (6.283185307179586*hertz) : 0)", "CE1_FIM E1_FIM E1_FJW 1", "VE1_FJW E1_FJW 0 0",
          "BE1 2 0 V=V(E1_FRE)+I(VE1_FJW)"},
         {"\"FREQ\" response of E1 in a transient analysis: its gain at zero frequency"},
         nullptr},
        {{"G1 2 0 FREQ {V(1,3)} R_I = (0 2 0)"},
         {"BG1_FRE G1_FRE 0 V=V(1,3)*(2)", "BG1_FIM G1_FIM 0 V=(hertz>0 ? V(1,3)*(0)/(6.283185307179586*hertz) : 0)",
          "CG1_FIM G1_FIM G1_FJW 1", "VG1_FJW G1_FJW 0 0", "BG1 2 0 I=V(G1_FRE)+I(VG1_FJW)"},
         {"\"FREQ\" response of G1 in a transient analysis: its gain at zero frequency"},
         nullptr},
        {{"E1 2 0 FREQ {V(1)} = (0,0,0) (1k,-3)"},
         {"* Syntax Error >> E1 2 0 FREQ {V(1)} = (0,0,0) (1k,-3)"},
         {},
         "Syntax Error"},
        {{"E1 2 0 CHEBYSHEV {V(1)} = LP 1k 2k 1 40"},
         {"* CHEBYSHEV Not Supported >> E1 2 0 CHEBYSHEV {V(1)} = LP 1k 2k 1 40"},
         {},
         "Not Supported"},
        {{"E1 2 0 POLY(1) (1,0) 0 10"}, {"E1 2 0 POLY(1) 1 0 0 10 "}, {}, nullptr},
        {{"E1 2 0 POLY(2) (1,0) (3,0) 0 1"}, {"E1 2 0 POLY(2) 1 0 3 0 0 1 "}, {}, nullptr},
        {{"egnd 99 0 poly(2),(3,0),(4,0) 0 .5 .5"}, {"egnd 99 0 poly(2) 3 0 4 0 0 .5 .5 "}, {}, nullptr},
        {{"E1 2 0 POLY (2) (3,0) (4,0) 0 .5 .5"}, {"E1 2 0 POLY(2) 3 0 4 0 0 .5 .5 "}, {}, nullptr},
        // A braced coefficient stays whole and keeps its functions' meaning.
        {{"E1 2 0 POLY(1) (1,0) 0 {LIMIT(A, 0, 2)}"}, {"E1 2 0 POLY(1) 1 0 0 {(max(0,min(2,A)))} "}, {}, nullptr},
        {{"G1 2 0 1 0 {LOG(A)/1k}"}, {"G1 2 0 1 0 {LN(A)/1k} "}, {}, nullptr},
        // Too few items: the stop still ends in an error line.
        {{"E1 2 0 POLY(2) (1,0) 0 1"}, {"* Syntax Error >> E1 2 0 POLY(2) (1,0) 0 1"}, {}, "Syntax Error"},
        {{"E1 2 0 1 0 10"}, {"E1 2 0 1 0 10 "}, {}, nullptr},
        {{"E1 2 0 (1,0) 10"}, {"E1 2 0 1 0 10 "}, {}, nullptr},
        {{"E1 2 0 (1 , 0) 10 ;amp"}, {"E1 2 0 1 0 10 ;amp"}, {}, nullptr},
        {{"E1 2 0 1 0"}, {"* Syntax Error >> E1 2 0 1 0"}, {}, "Syntax Error"},
        {{"E1 2 0"}, {"* Syntax Error >> E1 2 0"}, {}, "Syntax Error in Line"},
    });
}

// A polynomial in s and what ParsePolynomial must make of it, without a source statement around
// it.
struct PolynomialCase {
    const char* text;
    // The index is the power, and a power that does not occur holds "0": "1+2 * s ** 2" gives 1,
    // 0, 2. They are texts because a coefficient may hold a parameter such as GBW.
    std::vector<std::string> coefficients; // by power
};

// A minus belongs to the coefficient after it, so "(1-s)" gives 1 and -1. A sign inside an
// exponent must not start a new term: "-1e-3*s^2 + 1E+2" has two terms, not four.
TEST(ControlledSources, PolynomialsKeepTheirSigns)
{
    // Some rows show that coefficients are neither computed nor expanded. In "s/6.28/GBW + 1" the
    // s leaves a 1 behind, giving "1/6.28/GBW". In "(1 + 2*s)*s + 3" only the outer s counts as a
    // power, and the bracket, with its own s, stays whole as the coefficient of power one, so
    // there are two coefficients and not three. "S*S*4" shows that a capital S counts and that
    // repeated factors add up to power two.
    static const std::vector<PolynomialCase> kCases = {
        {"1+2 * s ** 2", {"1", "0", "2"}},
        {"1+s", {"1", "1"}},
        {"(1-s)", {"1", "-1"}},
        {"-1e-3*s^2 + 1E+2", {"1E+2", "0", "-1e-3"}},
        {"s/6.28/GBW + 1", {"1", "1/6.28/GBW"}},
        {"(1 + 2*s)*s + 3", {"3", "(1 + 2*s)"}},
        {"2.5", {"2.5"}},
        {"S*S*4", {"0", "0", "4"}},
    };
    for (const PolynomialCase& c : kCases) {
        SCOPED_TRACE(c.text);
        // Declared inside the loop, so that each case starts from an empty list.
        std::vector<std::string> coefficients;
        // The result is the number of coefficients, one more than the highest power: 3 for "1+2 *
        // s ** 2", 1 for the constant "2.5".
        EXPECT_EQ(texteditor::PSpiceTranslator::ParsePolynomial(c.text, coefficients), c.coefficients.size());
        // Compared as text, so "1E+2" must not come back as "100" or "1e+2".
        EXPECT_EQ(coefficients, c.coefficients);
    }
}

} // namespace
