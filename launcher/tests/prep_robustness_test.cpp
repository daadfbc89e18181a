// Bad netlists end a pass with a message, never with a crash: every pass runs
// over mutated copies of a netlist that uses all their statements.
#include "launcher/define_pass.h"
#include "launcher/error_file.h"
#include "launcher/expr_evaluator.h"
#include "launcher/include_pass.h"
#include "launcher/montecarlo_pass.h"
#include "launcher/param_pass.h"
#include "launcher/param_reader.h"
#include "platform/crt_rand.h"
#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

using namespace launcher;
using preptest::ScratchProject;

namespace {

// Two seed netlists are damaged at random and fed through the include, parameter, Monte Carlo and
// define passes, 600 rounds in one process. Each round overwrites r.cir in a shared scratch
// project, and the passes then work on it through the same run object. No result is checked: the
// test fails only if a pass brings the process down or lets an exception out.
const char* kSeed = "Robust\n"
                    "*DEFINE G=2\n"
                    ".PARAM A=1 B={A*G}\n"
                    ".SUBCKT S 1 2 {W=??? L=2}\n"
                    "R1 1 2 {W*L} TOL=5%\n"
                    ".SUBCKT T 3 4\n"
                    "C1 3 4 1N\n"
                    ".ENDS\n"
                    ".ENDS\n"
                    "*TOL RM DEV=1% LOT=2%\n"
                    "X1 1 0 S {W=B\n"
                    "+ L=3}\n"
                    "R2 1 0 1K TOL=RM\n"
                    "D1 1 0 DM\n"
                    ".MODEL DM D (IS=1F)\n"
                    ".CONTROL\nrun\n.ENDC\n"
                    ".END\n";

// The same in ngspice's forms: bare subcircuit parameters, binned models,
// VDMOS devices, expressions left to ngspice.
const char* kNgspiceSeed = "Robust\n"
                           ".param a = 2k\n"
                           ".subckt s p q r=1k c={a*2}\nr1 p q {r+50*temper}\nb1 p q i={v(p)*max(c,1)}\n.ends\n"
                           ".model nb.1 nmos (level=8 lmin=0 lmax=1u)\n.model nb.2 nmos (level=8 lmin=1u lmax=9u)\n"
                           ".model vd vdmos (vto=4)\n"
                           "x1 1 0 s r = 2k c='a*3'\nx2 1 0 s\nm1 1 2 0 0 nb l=2u\nm2 1 2 0 vd m=2\n"
                           ".end\n";

// Takes the text by value, so the damage of one round does not carry over into the next.
std::string mutate(std::string s, platform::CrtRandom& rng)
{
    static const char kBytes[] = "{}()=+-*/\n;,.'\"%#?:XRM0123456789 \t\r\x01\xff";
    int edits = 1 + rng.rand() % 6;
    // The empty check comes first because the position below is taken modulo the size.
    for (int i = 0; i < edits && !s.empty(); ++i) {
        std::size_t at = static_cast<std::size_t>(rng.rand()) % s.size();
        switch (rng.rand() % 3) {
        // The size less one leaves out the closing NUL, so the edits never put one in.
        case 0: s[at] = kBytes[rng.rand() % (sizeof kBytes - 1)]; break;
        case 1: s.insert(at, 1, kBytes[rng.rand() % (sizeof kBytes - 1)]); break;
        // Asks for 1 to 8 bytes; erase stops at the end, so position 2 of a 3-byte text loses one
        // byte whatever the count.
        default: s.erase(at, 1 + static_cast<std::size_t>(rng.rand() % 8)); break;
        }
    }
    return s;
}

} // namespace

TEST(PrepRobustness, MutatedNetlistsNeverCrash)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    // The fixed seed makes a failing round come up again on the next run.
    platform::CrtRandom rng(4711);
    for (int round = 0; round < 600; ++round) {
        const char* seed = round < 300 ? kSeed : kNgspiceSeed;
        // Rounds 0 and 300 use their seed unchanged, so each intact netlist is run too.
        std::string text = round % 300 == 0 ? std::string(seed) : mutate(seed, rng);
        proj.write("r.cir", text);
        RunIncludePass(proj.run(), "r.cir", "r.tmp");
        ParamReadResult params;
        params.expressions.messageSink = [](const std::string&) {};
        // The parameter pass needs a successful read; the passes after it run either way.
        if (ReadParams(proj.run(), "r.cir", PrepFolder::Project, params) == 0 && PassErrorCode(proj.run()) == 0)
            RunParamPass(proj.run(), "r.cir", "r.ckt", params);
        RunMonteCarloPass(proj.run(), round % 2 == 0, 1, 2, "r.cir");
        std::string copy = text;
        ApplyDefinesToText(proj.run(), copy, "r.tmp");
    }
    SUCCEED();
}
