// A corpus of PSpice models, subcircuits and decks in the forms vendors
// publish, made from templates by a small deterministic generator, so that
// it is the same in every run: the translator's corpus test and its
// benchmark (bench/translator_convert_bench.cpp) both take it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace translatortest {

// A small deterministic generator, so that the corpus is the same in every run.
class CorpusRandom {
public:
    explicit CorpusRandom(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which is the modulus of this linear congruential
        // step; a signed type would overflow.
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of such a state repeat quickly; the lowest one simply alternates, as
        // multiplier and increment are both odd. Dropping eight bits keeps Below(2) from giving 0,
        // 1, 0, 1 and leaves results below 2^24.
        return state_ >> 8;
    }
    // Gives 0 to n - 1. n must be positive: zero would divide by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
    // count must not exceed the length of choices, as nothing checks the index. The std::string
    // result lets callers join it to literals with +.
    std::string Value(const char* const* choices, int count) { return choices[Below(count)]; }

private:
    std::uint32_t state_;
};

// The same kinds of number in different spellings: exponents with a small and a capital e, scale
// suffixes, plain decimals and integers.
inline constexpr const char* kSmall[] = {"1e-14", "2.5E-15", "10f", "1.2n", "3.3p", "0.5", "1.5", "47", "100", "1MEG"};
// Taken from the array, so an added value is drawn without another change here.
inline constexpr int kSmallCount = sizeof(kSmall) / sizeof(kSmall[0]);

inline std::string DiodeModel(CorpusRandom& random, int n)
{
    // Values are drawn without regard to the parameter, so RS may come out as 1MEG: the models
    // exercise the reading of text, not a simulation. TIKF appears on one of two draws, so that
    // models with and without it occur.
    return ".MODEL D" + std::to_string(n) + " D(IS=" + random.Value(kSmall, kSmallCount) +
           " RS=" + random.Value(kSmall, kSmallCount) + " N=1.05 TT=5n CJO=" + random.Value(kSmall, kSmallCount) +
           " M=0.33 VJ=0.7 BV=100 IBV=10u" + (random.Below(2) ? " TIKF=0.1" : "") + ")";
}

// A bipolar model spread over continuation lines, as data sheets print them.
inline std::vector<std::string> BjtModel(CorpusRandom& random, int n)
{
    // The parenthesis opened on the .MODEL line closes only three "+" lines later, and a ";"
    // comment stands in between, so the lines must be joined, and the comment ended at its line,
    // before the parameters can be read.
    return {"* Q" + std::to_string(n) + " small-signal transistor",
            ".MODEL Q" + std::to_string(n) + (random.Below(2) ? " NPN" : " PNP") +
                "(IS=" + random.Value(kSmall, kSmallCount) + " BF=" + random.Value(kSmall, kSmallCount),
            "+ VAF=100 IKF=0.3 ISE=1e-13 NE=1.5 BR=4 NR=1 VAR=24 IKR=0.1 ; forward",
            "+ RB=10 RC=1 RE=0.1 CJE=25p VJE=0.75 MJE=0.33 TF=400p XTF=3 VTF=4 ITF=0.4",
            "+ TRB1=0.001 XTB=1.5 EG=1.11 XTI=3 QCO=1e-12 T_MEASURED=25)"};
}

// A MOSFET with a drain resistor in series through the inner node D1 and a body diode from S to D.
// The resistance reaches RD as the subcircuit's parameter, in braces. RMOD, MINT and DBD have the
// same names in every copy, so they must stay local to their subcircuit. LEVEL runs from 1 to 7.
inline std::vector<std::string> MosfetSubckt(CorpusRandom& random, int n)
{
    const std::string name = "PWR" + std::to_string(n);
    return {".SUBCKT " + name + " D G S PARAMS: RDS=" + random.Value(kSmall, kSmallCount),
            "M1 D1 G S S MINT L=1u W=" + random.Value(kSmall, kSmallCount),
            "RD D D1 RMOD {RDS}",
            ".MODEL RMOD RES(R=1 TC1=" + random.Value(kSmall, kSmallCount) + " TC2=1e-6)",
            ".MODEL MINT NMOS(LEVEL=" + std::to_string(1 + random.Below(7)) + " VTO=2.1 KP=" +
                random.Value(kSmall, kSmallCount) + " L=1u W=1 T_ABS=" + std::to_string(random.Below(100)) + ")",
            "DBODY S D DBD",
            ".MODEL DBD D(IS=1e-12 CJO=1n)",
            ".ENDS " + name};
}

// An operational amplifier macro model with the behavioural sources, .FUNC,
// .PARAM, nested subcircuits and a long continued line.
inline std::vector<std::string> OpampMacro(CorpusRandom& random, int n)
{
    const std::string name = "OPA" + std::to_string(n);
    // POLY(3) takes three node pairs; the 0 here, the twelve drawn values and the two on the "+"
    // line below make fifteen coefficients.
    std::string longPoly = "EPOLY 20 0 POLY(3) (1,0) (2,0) (3,0) 0";
    for (int i = 0; i < 12; ++i)
        longPoly += " " + random.Value(kSmall, kSmallCount);
    // The order of the lines matters: .FUNC and .PARAM stand outside the subcircuit, while HALF is
    // defined inside the nested _STAGE, which ends with a bare .ENDS before the outer one ends by
    // name. CLIP calls LIMIT in turn, and GBW is computed from AOL on the same .PARAM line. The
    // row of dashes is 0 to 89 long, so comment lines vary in length.
    return {"*$",
            "****************************************************************",
            "* " + name + " macro model " + std::string(static_cast<std::size_t>(random.Below(90)), '-'),
            ".FUNC CLIP(X,L,H) {LIMIT(X,L,H)}",
            ".FUNC SQ(X) {X**2}",
            ".PARAM AOL=" + random.Value(kSmall, kSmallCount) + " GBW={AOL*10}",
            ".SUBCKT " + name + " 1 2 3 4 5 PARAMS: GAIN=" + random.Value(kSmall, kSmallCount),
            ".SUBCKT " + name + "_STAGE A B",
            ".FUNC HALF(X) {X/2}",
            "GS A B VALUE={HALF(V(A))}",
            ".ENDS",
            "X1 10 11 " + name + "_STAGE",
            "E1 10 0 VALUE={CLIP(V(1,2)*GAIN,-10,10)+SQ(V(3))}",
            "G1 0 11 TABLE {V(10)} = (-10,-1m) (0,0) (10,1m)",
            "E2 12 0 LAPLACE {V(11)} = {1/(1+s*1u)}",
            longPoly,
            "+ 1e-3 2e-3",
            "R1 1 2 {2*GAIN} ; input",
            "C1 11 0 10p",
            ".ENDS " + name};
}

// Passive parts as vendors' libraries give them: resistor, capacitor and
// inductor models with temperature and voltage coefficients, coupled coils.
inline std::vector<std::string> PassiveLibrary(CorpusRandom& random, int n)
{
    const std::string i = std::to_string(n);
    // TCE comes out between 0.1 and 0.9, as Below(9) + 1 gives one digit from 1 to 9. The coupling
    // K1 is either the ideal 1 or 0.98.
    return {"* passive parts " + i,
            ".MODEL RT" + i + " RES(R=1 TC1=" + random.Value(kSmall, kSmallCount) + " TC2=1e-6 T_MEASURED=25)",
            ".MODEL RX" + i + " RES(TCE=0." + std::to_string(random.Below(9) + 1) + ")",
            ".MODEL CV" + i + " CAP(C=1 VC1=-1e-3 VC2=2e-6 TC1=3e-4)",
            ".MODEL LI" + i + " IND(L=1 IL1=0.01 TC1=1e-4 TC2=1e-7)",
            "R1 1 2 RT" + i + " " + random.Value(kSmall, kSmallCount),
            "R2 2 3 RX" + i + " 10k ; precision",
            "R3 3 0 4.7k TC=0.003,-1e-6",
            "C1 1 0 CV" + i + " 10n IC=0",
            "C2 2 0 {CVAL" + i + "*2}",
            "L1 3 4 LI" + i + " 22u IC=1m",
            "L2 4 0 22u",
            "K1 L1 L2 " + std::string(random.Below(2) ? "1" : "0.98"),
            "K2 L1 L2 L3 0.5"};
}

// Sources and switches: transient functions in their short and long forms,
// voltage and current switches, lossy and ideal lines.
inline std::vector<std::string> SourceDeck(CorpusRandom& random, int n)
{
    const std::string i = std::to_string(n);
    // The first line is the deck's title. PULSE gets either its two levels alone or all seven
    // values; the std::string around the choice is needed because two character pointers cannot be
    // added.
    return {"Source deck " + i,
            "V1 1 0 PULSE(0 5" + std::string(random.Below(2) ? ")" : " 1n 1n 1n 5u 10u)"),
            "V2 2 0 SIN(0 1 " + random.Value(kSmall, kSmallCount) + ")",
            "I1 3 0 EXP(0 1m 1u 1u) AC 1",
            "V3 4 0 PWL(0 0 1m 5 2m 0)",
            "V4 5 0 SFFM(0 1 1k 5 100)",
            "V5 6 0 DC 1.5",
            ".MODEL SW" + i + " VSWITCH(RON=1 ROFF=1MEG VON=2 VOFF=1)",
            ".MODEL CS" + i + " ISWITCH(ION=1mA IOFF=0.5mA)",
            "S1 7 0 (1,0) SW" + i,
            "W1 8 0 V5 CS" + i + " ; current switch",
            ".MODEL TL" + i + " TRN(R=0.1 L=250n C=100p)",
            "T1 9 0 10 0 TL" + i + " 0.5",
            "T2 9 0 11 0 Z0=50 TD=1n",
            "B1 12 13 0 GF" + i + " 2",
            ".MODEL GF" + i + " GASFET(LEVEL=1 VTO=-2 BETA=1m)",
            "J1 14 15 0 JF" + i,
            ".MODEL JF" + i + " NJF(VTO=-2 BETA=1m T_ABS=40)",
            "Q1 16 17 0 [18] QS" + i,
            ".MODEL QS" + i + " PNP(BF=80 T_ABS=" + std::to_string(random.Below(80)) + ")",
            ".TRAN 1u 1m",
            ".END"};
}

inline std::vector<std::string> AnalysisDeck(CorpusRandom& random, int n)
{
    std::vector<std::string> deck = {"Test deck " + std::to_string(n), "V1 1 0 DC 1 AC 1", "R1 1 2 1k", "C1 2 0 1n"};
    // Built anew in every call because some entries hold n or a drawn value. Those values are
    // drawn even when their statement is not picked below.
    const std::vector<std::string> statements = {
        ".TRAN/OP 1u 1m 0 1u SKIPBP",
        ".AC DEC 10 1 1MEG ; sweep",
        ".NOISE V(2) V1 10",
        ".DC LIN V1 0 5 0.1 ; dc",
        ".TEMP 27 " + random.Value(kSmall, kSmallCount),
        ".OPTIONS RELTOL=1E-4 NOPAGE ITL4=50",
        ".FOUR 1K 9 V(2)",
        ".PROBE V(1) V(1,2)",
        ".PRINT TRAN V(2) V(1,2)",
        ".WATCH DC V(2) (0,5)",
        ".SENS V(2)",
        ".TEXT NOTE=\"deck\"",
        ".INC \"parts" + std::to_string(n) + ".lib\"",
        ".PARAM RLOAD={1k*" + random.Value(kSmall, kSmallCount) + "}",
        ".PROBE V(1) V(2) I(R1) V(OUT_" + std::to_string(n) + ") V(IN_" + std::to_string(n) +
            ") I(V1) V(3) V(4) V(5) V(6) V(7) V(8) V(9) V(10) V(11) V(12)",
        ".OP",
    };
    // Eight picks from sixteen statements, with repeats allowed, so a deck may hold the same
    // statement twice. With the title, the three parts and .END it has thirteen lines.
    for (int i = 0; i < 8; ++i)
        deck.push_back(statements[static_cast<std::size_t>(random.Below(static_cast<int>(statements.size())))]);
    deck.push_back(".END");
    return deck;
}

// Decks that stop: one line the suite cannot take among valid ones.
inline std::vector<std::string> StoppingDeck(CorpusRandom& random, int n)
{
    // Each entry is a single line, so a deck differs from a valid one in one place. In "K1 L1 L2
    // 1.5" the coupling is above 1; in "E3 2 0 POLY(2) 1 0 1" two node pairs need four nodes and
    // only three items follow.
    static const char* const kStops[] = {"A1 1 2 MODEL",
                                         "U1 DIGITAL NAND",
                                         ".STEP PARAM X 1 2 1",
                                         ".DC TEMP 0 100 10",
                                         ".DC DEC V1 1 10 5",
                                         ".LIB nom.lib TT",
                                         ".PRINT/DGTLCHG D(1)",
                                         ".WATCH DC 5",
                                         ".TEXT A=|B|",
                                         ".PARAM X={IF(1,2)}",
                                         ".FUNC F A B",
                                         ".ENDS",
                                         ".SUBCKT X",
                                         "Z1 1 2 3 IGBT",
                                         ".TRAN 1n",
                                         "K1 L1 L2 1.5",
                                         "E1 2 0 FREQ {V(1)} = (0,0,0)",
                                         "V1 1 0 PULSE(1)",
                                         "E2 2 0 LAPLACE {V(1)} = {s/(1+s)}",
                                         "C1 1 2 CMOD X",
                                         "E3 2 0 POLY(2) 1 0 1"};
    std::vector<std::string> deck = {"Stopping deck " + std::to_string(n), ".OP", "R1 1 0 1k"};
    // The range comes from the array, so a new entry is picked up by itself. That changes which
    // entries are picked, but not the later draws, since a pick takes one draw whatever the range.
    deck.push_back(kStops[random.Below(sizeof(kStops) / sizeof(kStops[0]))]);
    deck.push_back(".END");
    return deck;
}

// The corpus: 340 models, subcircuits and decks, the same in every
// run; a few of the decks stop the translation.
inline std::vector<std::vector<std::string>> VendorCorpus()
{
    // One generator with a fixed seed runs through all the templates. A draw added or removed in
    // one of them, or a changed order of the calls below, changes everything generated after it.
    CorpusRandom random(59);
    std::vector<std::vector<std::string>> corpus;
    // Sixty rounds of four entries give 240; the even and the odd rounds add 30 each, and the two
    // choices by thirds 20 each, which makes 340.
    for (int n = 0; n < 60; ++n) {
        // The 1000 keeps the two model names in one library apart: round 5 gives D5 and D1005.
        corpus.push_back({"* Diode library", DiodeModel(random, n), DiodeModel(random, n + 1000)});
        corpus.push_back(BjtModel(random, n));
        corpus.push_back(MosfetSubckt(random, n));
        corpus.push_back(OpampMacro(random, n));
        if (n % 2 == 0)
            corpus.push_back(AnalysisDeck(random, n));
        if (n % 2 == 1)
            corpus.push_back(PassiveLibrary(random, n));
        if (n % 3 == 1)
            corpus.push_back(SourceDeck(random, n));
        if (n % 3 == 0)
            corpus.push_back(StoppingDeck(random, n));
    }
    return corpus;
}

} // namespace translatortest
