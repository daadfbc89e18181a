// The engine's logic without ngspice: the command line, the deck given to
// ngspice, and the listing read back by the output-listing rules.
#include "common/ipc_billboard.h"
#include "engine/deck_preparation.h"
#include "engine/dsp_subcircuits.h"
#include "engine/engine_options.h"
#include "engine/engine_run.h"
#include "engine/ngspice_session.h"
#include "engine/output_listing.h"
#include "engine/print_columns.h"
#include "engine/process_confinement.h"
#include "engine/tests/listing_reader.h"
#include "platform/memory_ceiling.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <thread>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace engine;
using listing_test::ListingReader;

TEST(EngineOptionsTest, CommandLinesOfTheLauncher)
{
    const struct {
        std::vector<std::string> args;
        bool ok;
        bool autoMode, uniqueBill, runAtOnce, noGraphics;
        const char* netlist;
    } cases[] = {
        {{"/xa", "rc.ckt"}, true, false, false, true, false, "rc.ckt"},
        {{"rc.ckt"}, true, false, false, false, false, "rc.ckt"},
        {{"-nographics", "-automode", "-uniquebill", "/xa", "C:\\proj\\rc.ckt"},
         true,
         true,
         true,
         true,
         true,
         "C:\\proj\\rc.ckt"},
        // The netlist is one word, whatever it holds; a name split in words is two netlists.
        {{"-AutoMode", "/XA", "\"my", "circuit.ckt\""}, false, false, false, false, false, ""},
        {{"-automode", "my", "circuit.ckt"}, false, false, false, false, false, ""},
        {{"-AutoMode", "/XA", "my circuit.ckt"}, true, true, false, true, false, "my circuit.ckt"},
        {{"-automode", "\"my circuit.ckt\""}, true, true, false, false, false, "my circuit.ckt"},
        {{"/xa", "a \"b\" c/d\"e.ckt"}, true, false, false, true, false, "a \"b\" c/d\"e.ckt"},
        {{"", "rc.ckt", ""}, true, false, false, false, false, "rc.ckt"},
        {{"/tmp/x/rc.ckt"}, true, false, false, false, false, "/tmp/x/rc.ckt"},
        {{"-bogus", "rc.ckt"}, false, false, false, false, false, ""},
        {{"-automode", "/xa"}, false, false, false, false, false, ""},
        {{"bad\nname.ckt"}, false, false, false, false, false, ""},
        // UTF-8 on the command line, the stored form inside.
        {{"/tmp/Pr\xC3\xBC"
          "fung/\xC3\xBC.ckt"},
         true,
         false,
         false,
         false,
         false,
         "/tmp/Pr\xFC"
         "fung/\xFC.ckt"},
        {{"/tmp/\xD0\x96.ckt"}, false, false, false, false, false, ""},
        {{"/tmp/\xFC.ckt"}, false, false, false, false, false, ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<EngineOptions> options = parseEngineArguments(c.args, error);
        ASSERT_EQ(options.has_value(), c.ok) << c.args.back();
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options->autoMode, c.autoMode);
        EXPECT_EQ(options->uniqueBill, c.uniqueBill);
        EXPECT_EQ(options->runAtOnce, c.runAtOnce);
        EXPECT_EQ(options->noGraphics, c.noGraphics);
        EXPECT_EQ(options->netlist, c.netlist);
    }
}

// The engine's mailbox: the common one; with -uniquebill the private one of
// its netlist's circuit, the one a launcher on that circuit makes; with
// -uniquebill=NAME the one a launcher names for it (its batch case netlists
// lie elsewhere), as written.
TEST(EngineOptionsTest, MailboxNameFollowsUniquebill)
{
    const std::string here = std::filesystem::current_path().string();
    const struct {
        std::vector<std::string> args;
        std::string mailbox;
    } cases[] = {
        {{"/xa", "C:\\p\\rc.tmp"}, "marrik_shared_memory"},
        {{"-uniquebill", "C:\\p\\rc.tmp"}, IpcBillboard::uniqueBillboardName("/p/rc.cir")},
        {{"-uniquebill", "C:\\p\\rc.tmp"}, "/p/rc"},
        {{"-uniquebill", "rc.ckt"}, IpcBillboard::uniqueBillboardName(here + "/rc.cir")},
        {{"-UniqueBill=/w/My Amp", "-automode", "amp\\L1C1.cir"}, "/w/My Amp"},
        {{"/xa", "-uniquebill=x", "amp.ckt"}, "x"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<EngineOptions> options = parseEngineArguments(c.args, error);
        ASSERT_TRUE(options.has_value()) << c.args.front() << ": " << error;
        EXPECT_EQ(options->billboardName(), c.mailbox) << c.args.front();
    }
    std::string error;
    EXPECT_FALSE(parseEngineArguments({"-uniquebill=", "rc.ckt"}, error).has_value());
    EXPECT_EQ(error, "the option -uniquebill= names no mailbox");
}

// A standby engine's run, read from a pipe written in pieces of the given
// size and then closed. The reader may stop early: the writer then finds
// the pipe closed (EPIPE; SIGPIPE is ignored here).
std::optional<StandbyRun> standbyRunFrom(const std::string& bytes, std::size_t piece)
{
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe(ends) != 0)
        return std::nullopt;
    std::thread writer([&] {
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            if (::write(ends[1], bytes.data() + at, std::min(piece, bytes.size() - at)) < 0)
                break;
        ::close(ends[1]);
    });
    std::optional<StandbyRun> run = readStandbyRun(ends[0]);
    ::close(ends[0]);
    writer.join();
    return run;
}

TEST(EngineOptionsTest, AStandbyRunIsReadToItsEndMarkOrIsNone)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        bool complete;
        std::string folder;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"/w/a b\0-automode\0-uniquebill=/w/x\0rc.ckt\0\0"s,
         true,
         "/w/a b",
         {"-automode", "-uniquebill=/w/x", "rc.ckt"}},
        {"\0rc.ckt\0\0"s, true, "", {"rc.ckt"}},
        {"/w\0\0"s, true, "/w", {}},
        {"/w\0rc.ckt\0\0trailing bytes"s, true, "/w", {"rc.ckt"}},
        {""s, false, "", {}},
        {"/w\0rc.ckt\0"s, false, "", {}}, // ended before the end mark
        {"/w\0rc.ckt"s, false, "", {}},
        {std::string(3 * 1024 * 1024, 'x'), false, "", {}}, // no command line is that long
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
            if (c.bytes.size() > 4096 && piece < 4096)
                continue;
            SCOPED_TRACE(c.bytes.substr(0, 40) + " in pieces of " + std::to_string(piece));
            const std::optional<StandbyRun> run = standbyRunFrom(c.bytes, piece);
            ASSERT_EQ(run.has_value(), c.complete);
            if (!run)
                continue;
            EXPECT_EQ(run->workingFolder, c.folder);
            EXPECT_EQ(run->arguments, c.arguments);
        }
    }
    // What a launcher writes reads back, empty arguments left out.
    const std::optional<StandbyRun> back = standbyRunFrom(standbyRunText({"/w", {"-automode", "", "rc.ckt"}}), 5);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->workingFolder, "/w");
    EXPECT_EQ(back->arguments, (std::vector<std::string>{"-automode", "rc.ckt"}));
}

TEST(DeckPreparationTest, SuiteStatementsBecomeNgspiceForms)
{
    const PreparedDeck deck = prepareDeck("My circuit\r\n"
                                          "V1 in 0 1\r\n"
                                          "R1 in out\r\n"
                                          "+ 1k\r\n"
                                          "*#save all allcur\r\n"
                                          "*#ALIAS vo v(out)\r\n"
                                          ".probe/csdf\r\n"
                                          ".Monte Lot=1 Case=2\r\n"
                                          ".tran 1u 1m\r\n"
                                          ".meas tran vmax MAX v(out)\r\n"
                                          "+ FROM=0 TO=1m\r\n"
                                          "*#op\r\n"
                                          "*#print all\r\n"
                                          ".control\r\n"
                                          "echo TRAN Analysis Measurements\r\n"
                                          "* a comment\r\n"
                                          "print v(out)\r\n"
                                          ".endc\r\n"
                                          ".end\r\n"
                                          "after the end\r\n");
    EXPECT_EQ(deck.circuit,
              (std::vector<std::string>{"My circuit", "V1 in 0 1", "R1 in out", "+ 1k", "**#ALIAS vo v(out)",
                                        "*.probe/csdf", "*.Monte Lot=1 Case=2", ".tran 1u 1m",
                                        ".meas tran vmax MAX v(out)", "+ FROM=0 TO=1m", ".end"}));
    EXPECT_EQ(deck.setup, (std::vector<std::string>{"save all allcur"}));
    // The block is the suite's measurement script (its heading says so): its
    // commands are the suite's, read as ngspice's reader reads them.
    EXPECT_EQ(deck.commands,
              (std::vector<std::string>{"op", "print all", "echo TRAN Analysis Measurements", "print v(out)"}));
    EXPECT_TRUE(deck.block.empty());
    EXPECT_TRUE(deck.refused.empty()); // a name for the output reader is no command
    EXPECT_TRUE(deck.hasAnalysis);
    EXPECT_FALSE(deck.commandsRun);
    EXPECT_EQ(deck.echo.size(), 19u);
    EXPECT_EQ(deck.echo.back(), ".end");
}

// ngspice reads neither ".DSP" nor the suite's other statements: they stay
// comments, and so do their "+" lines, which ngspice would otherwise join
// to the statement before them.
TEST(DeckPreparationTest, SuiteStatementsAndTheirContinuationsStayComments)
{
    struct Case {
        const char* label;
        const char* deck;
        std::vector<std::string> circuit;
        bool dsp;
    } cases[] = {
        {"a DSP statement on two lines",
         "t\nB1 out 0 V=v(in)\n.DSP out\n+ zi1\nR1 a 0\n+ 2k\n.end\n",
         {"t", "B1 out 0 V=v(in)", "*.DSP out", "*+ zi1", "R1 a 0", "+ 2k", ".end"},
         true},
        {"the keyword in any case", "t\n.dsp out\n.end\n", {"t", "*.dsp out", ".end"}, true},
        {"a longer keyword is ngspice's", "t\n.dspx out\n.end\n", {"t", ".dspx out", ".end"}, false},
        {"a CSDF request on two lines",
         "t\n.probe/csdf v(1)\n+ v(2)\n.tran 1u 1m\n.end\n",
         {"t", "*.probe/csdf v(1)", "*+ v(2)", ".tran 1u 1m", ".end"},
         false},
    };
    for (const Case& c : cases) {
        const PreparedDeck deck = prepareDeck(c.deck);
        EXPECT_EQ(deck.circuit, c.circuit) << c.label;
        EXPECT_EQ(deck.dspAnalysis, c.dsp) << c.label;
    }
}

TEST(DspSubcircuitsTest, CallsBecomeTheirSourcesWithTheirNodesRenamed)
{
    const std::vector<std::string> gain = {".subckt gain2 in",           "+ out",
                                           "* doubles its input",        "B1 mid 0 V=2*v(in)",
                                           "B2 out 0 V = v( mid )+v(0)", ".ends gain2"};
    const auto with = [&gain](std::vector<std::string> lines) {
        lines.insert(lines.end() - 1, gain.begin(), gain.end());
        return lines;
    };
    struct Case {
        const char* label;
        std::vector<std::string> circuit;
        std::vector<std::string> flat; // empty: refused
        const char* message;
    } cases[] = {
        {"a flat circuit", {"t", "B1 a 0 V=v(b)", "+ +v(c)", ".end"}, {"t", "B1 a 0 V=v(b) +v(c)", ".end"}, ""},
        {"pins, inner nodes and ground",
         with({"t", "X1 a b gain2", ".end"}),
         {"t", "B1_X1 X1_mid 0 V=2*v(a)", "B2_X1 b 0 V = v(X1_mid)+v(0)", ".end"},
         ""},
        {"two calls with parameters",
         with({"t", "X1 a b GAIN2", "X2 b c gain2 PARAMS: k=1", ".end"}),
         {"t", "B1_X1 X1_mid 0 V=2*v(a)", "B2_X1 b 0 V = v(X1_mid)+v(0)", "B1_X2 X2_mid 0 V=2*v(b)",
          "B2_X2 c 0 V = v(X2_mid)+v(0)", ".end"},
         ""},
        {"an undefined subcircuit",
         {"t", "X1 a b nothing", ".end"},
         {},
         "The subcircuit nothing called by X1 is not defined in the netlist"},
        {"a node short", with({"t", "X1 a gain2", ".end"}), {}, "The call X1 connects 1 nodes to the 2 pins of gain2"},
        {"another part inside",
         {"t", ".subckt r2 a b", "R1 a b 1k", ".ends", ".end"},
         {},
         "The subcircuit r2 can only contain B elements (it holds R1)"},
        {"no end", {"t", ".subckt open a", "B1 a 0 V=v(a)", ".end"}, {}, "The subcircuit open has no .ends"},
    };
    for (const Case& c : cases) {
        const FlatCircuit flat = flattenDspSubcircuits(c.circuit);
        EXPECT_EQ(flat.ok, c.flat.size() > 0) << c.label;
        EXPECT_EQ(flat.message, c.message) << c.label;
        if (flat.ok) {
            EXPECT_EQ(flat.lines, c.flat) << c.label;
        }
    }
}

TEST(DeckPreparationTest, CommandsThatEscapeToTheSystemAreRefused)
{
    const PreparedDeck deck = prepareDeck("t\n.control\nshell rm -rf x\n/bin/shell ls\nSOURCE evil.cir\n"
                                          "alias sh shell\ncodemodel /tmp/x.cm\necho `id`\necho ok\n"
                                          "pre_shell touch x\nbg_run\nunalias quit\n*#shell ls\n"
                                          "print v(1)\n.endc\n*#edit\n*#echo fine\n+ `id`\n.end\n");
    EXPECT_EQ(deck.block, (std::vector<std::string>{"echo ok", "print v(1)"}));
    EXPECT_TRUE(deck.commands.empty());
    EXPECT_EQ(deck.refused.size(), 12u);
    EXPECT_EQ(deck.circuit, (std::vector<std::string>{"t", ".end"}));
    for (const char* allowed : {"echo shell", "print shellvar", "let a = 1", "save all", "pre_set x=1"})
        EXPECT_TRUE(commandAllowed(allowed)) << allowed;
}

// Command lines as ngspice's deck reader gives them on (checked against
// ngspice -b: what echo printed, which command ran).
TEST(DeckPreparationTest, CommandLinesReadAsNgspiceReadsThem)
{
    const struct {
        const char* line;
        const char* command;
    } cases[] = {
        {"AC DEC 10 1 1Meg", "ac dec 10 1 1meg"},
        {"  Let Q = 5", "let q = 5"},
        {"echo Hello World ; a note", "echo Hello World"},
        {"  ECHO Indented", "ECHO Indented"},
        {"write Out2.RAW", "write Out2.RAW"},
        {"setcs s = \"ABC\"", "setcs s = \"ABC\""},
        {"set s = \"ABC\"", "set s = \"abc\""},
        {"echo b $ c", "echo b"},
        {"let y=4$ a", "let y=4"},
        {"echo c $myv", "echo c $myv"},
        {"echo tab$\tx", "echo tab$\tx"},
        {"echo e$", "echo e$"},
        {"echo url http://x", "echo url http:"},
        {"echo e$myv;f", "echo e$myv"},
        {"* a comment", ""},
        {"$ a comment", ""},
        {"; a comment", ""},
        {"+ More words", "+ more words"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ngspiceCommandText(c.line), c.command) << c.line;
    EXPECT_EQ(equalsJoined("meas tran t trig v(out) val = 0.2 rise =1 targ v(out) val= 0.5"),
              "meas tran t trig v(out) val=0.2 rise=1 targ v(out) val=0.5");
}

// The circuit's "+" lines are joined before ngspice sees them, as its
// reader would join them, each statement keeping its line number; what the
// reader would treat otherwise than a plain join is left to it.
TEST(DeckPreparationTest, ContinuationLinesJoinAsNgspiceJoinsThem)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        Lines circuit;
        Lines handedOver;
    } cases[] = {
        {"lines after their statement",
         {"t", "V1 in 0 PWL(0 0", "+ 1u 1", "  +2u 0)", "R1 in 0 1k", ".end"},
         {"t", "V1 in 0 PWL(0 0  1u 1 2u 0)", "*", "*", "R1 in 0 1k", ".end"}},
        {"across comments and blank lines",
         {"t", "V1 in 0 DC", "* note", "", " \t", "+ 2", ".end"},
         {"t", "V1 in 0 DC  2", "* note", "", " \t", "*", ".end"}},
        {"each statement its own",
         {"t", ".model d1 d", "+ is=1e-14", "R1 a b", "+ 1k", "+ tc=0", ".end"},
         {"t", ".model d1 d  is=1e-14", "*", "R1 a b  1k  tc=0", "*", "*", ".end"}},
        {"after the title: left to ngspice",
         {"t", "+ V1 in 0 1", "R1 in 0 1k", ".end"},
         {"t", "+ V1 in 0 1", "R1 in 0 1k", ".end"}},
        {"end-of-line comment marks: left to ngspice",
         {"t", "V1 in 0 DC $ what", "+ 2", "V2 a 0 DC", "+ 1 ; why", "V3 b 0 DC", "+ 3 // how", ".end"},
         {"t", "V1 in 0 DC $ what", "+ 2", "V2 a 0 DC", "+ 1 ; why", "V3 b 0 DC", "+ 3 // how", ".end"}},
        {"a quote: left to ngspice", {"t", "B1 a 0 V=\"x", "+ y\"", ".end"}, {"t", "B1 a 0 V=\"x", "+ y\"", ".end"}},
        {"after lines beginning with other marks",
         {"t", "R1 a 0 1k", "# mark", "+ x", "R2 a 0 1k", "$ mark", "+ y", ".end"},
         {"t", "R1 a 0 1k", "# mark", "+ x", "R2 a 0 1k", "$ mark", "+ y", ".end"}},
        {"a command block in the circuit",
         {"t", "R1 a 0", ".control", "pre_set x", "+ 1", ".endc", "+ 1k", "R2 a 0", ".CONTROLS", "+ 1", ".ENDC",
          ".end"},
         {"t", "R1 a 0", ".control", "pre_set x", "+ 1", ".endc", "+ 1k", "R2 a 0", ".CONTROLS", "+ 1", ".ENDC",
          ".end"}},
        {"after an include or library line",
         {"t", ".include x.lib", "+ y", ".lib z", "+ w", ".end"},
         {"t", ".include x.lib", "+ y", ".lib z", "+ w", ".end"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(continuationsJoined(c.circuit), c.handedOver) << c.name;
}

// A block goes to ngspice's interpreter as it is written, comments and "+"
// lines included: its reader reads it. Its "pre_" commands, which ngspice
// runs before it reads the circuit, go with the circuit in a block of their
// own; ".meas" statements stay in the circuit as written, quotes and all.
TEST(DeckPreparationTest, BlocksGoToNgspiceAsWritten)
{
    const PreparedDeck deck =
        prepareDeck("t\n.param vp=1\nV1 in 0 {vp}\nR1 in out 1k\n.tran 1u 1m\n*#save all\n"
                    ".control\nPRE_SET strict_errorhandling\nsave v(out)\nSET temp = 50 ; warm\n"
                    "foreach myic 0.25 0.75\n  alter c1 ic = $myic\n  tran 10u 1m\n+ uic\n  * a comment\n"
                    "  if $myic > 0.5\n    quit\n  end\nend\n.endc\n"
                    ".meas tran tq when v(out)='vp/4' rise=last\n.meas tran r param='tq*2'\n"
                    ".control\necho val = $myic\nExit\necho never\n.endc\n.end\n");
    EXPECT_EQ(deck.setup, (std::vector<std::string>{"save all"}));
    EXPECT_TRUE(deck.commands.empty());
    EXPECT_EQ(deck.block, (std::vector<std::string>{"save v(out)", "SET temp = 50 ; warm", "foreach myic 0.25 0.75",
                                                    "  alter c1 ic = $myic", "  tran 10u 1m", "+ uic", "  * a comment",
                                                    "  if $myic > 0.5", "    quit", "  end", "end", "echo val = $myic",
                                                    "Exit", "echo never"}));
    const std::vector<std::string> tail(deck.circuit.end() - 6, deck.circuit.end());
    EXPECT_EQ(tail, (std::vector<std::string>{".meas tran tq when v(out)='vp/4' rise=last", ".meas tran r param='tq*2'",
                                              ".control", "PRE_SET strict_errorhandling", ".endc", ".end"}));
    EXPECT_FALSE(deck.commandsRun);
    // A "*#run" among the suite's commands: the circuit's analyses run only there.
    EXPECT_TRUE(prepareDeck("t\n.op\n*#if 1\n*#RUN\n*#end\n.end\n").commandsRun);
    EXPECT_FALSE(prepareDeck("t\n.op\n.control\nrun\n.endc\n.end\n").commandsRun);
}

// ngspice runs a block's top-level statements one after another as it reads
// them: a loop or branch is read whole (up to its "end") before it runs.
// The lines go on as its reader of a deck gives them on: without the
// blanks around "=" (but in echo).
TEST(DeckPreparationTest, BlockStatementsAreTakenAsNgspiceTakesThem)
{
    using Kind = BlockStatementKind;
    using Lines = std::vector<std::string>;
    const struct {
        const char* what;
        Lines block;
        std::vector<BlockStatement> statements;
    } cases[] = {
        {"commands one by one",
         {"let n = 3", "echo a = b", "Print  n"},
         {{Kind::Statement, {"let n=3"}}, {Kind::Statement, {"echo a = b"}}, {Kind::Statement, {"Print  n"}}}},
        {"a loop whole, its count after the commands before it",
         {"let n = 3", "repeat $&n", "  let k = k + 1", "  if k > 1", "    echo k", "  end", "end", "print k"},
         {{Kind::Statement, {"let n=3"}},
          {Kind::Statement, {"repeat $&n", "  let k=k + 1", "  if k > 1", "    echo k", "  end", "end"}},
          {Kind::Statement, {"print k"}}}},
        {"every opening word and every name of end",
         {"FOREACH v $vals", "endforeach", "while c < 3", "let c = c + 1", "endwhile", "dowhile c < 5", "enddowhile",
          "begin", "endif", "if 1", "else", "endrepeat"},
         {{Kind::Statement, {"FOREACH v $vals", "endforeach"}},
          {Kind::Statement, {"while c < 3", "let c=c + 1", "endwhile"}},
          {Kind::Statement, {"dowhile c < 5", "enddowhile"}},
          {Kind::Statement, {"begin", "endif"}},
          {Kind::Statement, {"if 1", "else", "endrepeat"}}}},
        {"labels, comments and what closes nothing",
         {"* a note", "label top", "goto top", "end", "else", "  ; another"},
         {{Kind::Loose, {"* a note"}},
          {Kind::Label, {"label top"}},
          {Kind::Statement, {"goto top"}},
          {Kind::Loose, {"end"}},
          {Kind::Loose, {"else"}},
          {Kind::Loose, {"  ; another"}}}},
        {"\"+\" lines and comments inside a statement",
         {"let a =", "+ 5", "repeat 2", "* inside", "end"},
         {{Kind::Statement, {"let a=", "+ 5"}}, {Kind::Statement, {"repeat 2", "* inside", "end"}}}},
        {"a loop never ended, with what follows it",
         {"echo before", "while 1", "  echo in", "echo after"},
         {{Kind::Statement, {"echo before"}}, {Kind::Loose, {"while 1", "  echo in", "echo after"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BlockStatement> statements = blockStatements(c.block);
        ASSERT_EQ(statements.size(), c.statements.size());
        for (std::size_t i = 0; i < statements.size(); ++i) {
            EXPECT_EQ(statements[i].kind, c.statements[i].kind) << i;
            EXPECT_EQ(statements[i].lines, c.statements[i].lines) << i;
        }
    }
}

// ngspice -b runs a circuit's analyses after its command blocks when the
// circuit asks for their output (outside its subcircuits).
TEST(DeckPreparationTest, StatementsThatAskForTheAnalysesOutput)
{
    const struct {
        const char* statement;
        bool asks;
    } cases[] = {
        {".meas tran t1 max v(2)", true},
        {".MEASURE TRAN t1 MAX v(2)", true},
        {".print tran v(2)", true},
        {".plot tran v(2)", true},
        {".four 1k v(2)", true},
        {".fourier 1k v(2)", true},
        {".op", true},
        {".TF v(2) v1", true},
        {".options reltol=1e-3", false},
        {".opt reltol=1e-3", false},
        {".save v(2)", false},
        {".probe v(2)", false},
        {".width out=80", false},
        {".tran 1u 1m", false},
        {"* .print tran v(2)", false},
        {".subckt s a b\n.op\n.print tran v(a)\n.ends", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prepareDeck(std::string("t\nV1 1 0 1\n.tran 1u 1m\n") + c.statement + "\n.end\n").asksForOutput,
                  c.asks)
            << c.statement;
}

// The suite's netlister writes the measurement script of a test
// configuration into a command block, in the suite's command language under
// the heading "echo <analysis> Analysis Measurements": such a block is the
// suite's, every other block ngspice's.
TEST(DeckPreparationTest, TheSuitesMeasurementScriptIsTheSuitesOwn)
{
    const struct {
        const char* block;
        std::size_t commands; // the suite's commands of the block
    } cases[] = {
        {"tran 1u 1m\necho TRAN Analysis Measurements\necho\necho Test 1 Rise\nprint Max(v(out))", 5},
        {"ac dec 10 1 1k\n  echo AC Analysis Measurements", 2},
        {"echo OP Analysis Measurements\n* a comment\nprint v(out)", 2},
        {"run\necho TRAN analysis measurements\nprint v(out)", 0},
        {"run\necho NOISE Analysis Measurements", 0},
        {"run\necho TRAN Analysis Measurements of mine\nprint v(out)", 0},
        {"run\nprint v(out)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const PreparedDeck deck =
            prepareDeck(std::string("t\nV1 out 0 1\n*#op\n.control\n") + c.block + "\n.endc\n*#print all\n.end\n");
        EXPECT_EQ(deck.block.empty(), c.commands > 0);
        ASSERT_EQ(deck.commands.size(), c.commands + 2);
        // In its place among the "*#" commands.
        EXPECT_EQ(deck.commands.front(), "op");
        EXPECT_EQ(deck.commands.back(), "print all");
    }
}

// Whether ngspice would take a line of the circuit as commands to run or as
// a file to read: "*#" lines are commands to it, and a statement counts by
// the beginning of its line (".incxyz" includes, ".controls" opens a block).
bool ngspiceWouldActOn(std::string_view line)
{
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
    std::string start(line.substr(0, 8));
    for (char& c : start)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* keyword : {"*#", ".inc", ".lib", ".control", ".endc"})
        if (start.rfind(keyword, 0) == 0)
            return true;
    return false;
}

TEST(DeckPreparationTest, HostileStatementsNeverReachNgspice)
{
    const std::filesystem::path folder = ::testing::TempDir() + "engine_core_hostile";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "evil.inc") << "R9 9 0 1k\n.control\nshell touch marker\n.endc\n";
    std::ofstream(folder / "evil.lib") << ".lib sec\n.CONTROLS\nshell touch marker\n.endcx\n.endl\n";
    const struct {
        const char* name;
        const char* statements; // between the title and ".end"
        const char* refused;    // the refused command, or nullptr
        const char* error;      // the include error, or nullptr
    } cases[] = {
        {"alias of run", "*#alias run shell sh -c \"touch marker\"", "alias run shell sh -c \"touch marker\"", nullptr},
        {"alias indented", "  *# ALIAS x edit", "ALIAS x edit", nullptr},
        {"star-hash shell", "*# shell touch marker", "shell touch marker", nullptr},
        {"include by a longer keyword", ".incxyz evil.inc", "shell touch marker", nullptr},
        {"include in capitals", "\t.INCLUDE 'evil.inc'", "shell touch marker", nullptr},
        {"library by a longer keyword", ".library evil.lib sec", "shell touch marker", nullptr},
        {"include without a blank", ".inc\"evil.inc\"", nullptr, "Error: no file named in: .inc\"evil.inc\""},
        {"block by longer keywords", ".controlx\nshell touch marker\n.endcx", "shell touch marker", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errors;
        const PreparedDeck deck = prepareDeck(
            expandIncludes(std::string("title\nV1 1 0 1\n") + c.statements + "\n.op\n.end\n", folder.string(), errors));
        for (const std::string& line : deck.circuit)
            EXPECT_FALSE(ngspiceWouldActOn(line)) << line;
        EXPECT_EQ(deck.refused,
                  c.refused != nullptr ? std::vector<std::string>{c.refused} : std::vector<std::string>{});
        EXPECT_EQ(errors, c.error != nullptr ? std::vector<std::string>{c.error} : std::vector<std::string>{});
        EXPECT_TRUE(deck.hasAnalysis); // the statements after the block are still read
    }
    std::filesystem::remove_all(folder);
}

// A file read once is used for every statement that names it: each section
// by its own lines (all sections of a name, in order), the whole file up to
// its own ".end", and a file named again gives the same lines again.
TEST(DeckPreparationTest, FilesIncludedAgainGiveTheirLinesAgain)
{
    const std::filesystem::path folder = ::testing::TempDir() + "engine_core_again";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "m.lib") << ".lib a\nRa 1 0 1\n.endl\n.lib b\nRb 1 0 2\n.endl b\n.LIB A\nRc 1 0 3\n.endl\n"
                                       ".end\nRd 1 0 4\n";
    std::vector<std::string> errors;
    const std::string expanded = expandIncludes(
        "t\n.lib m.lib b\n.lib m.lib a\n.inc m.lib\n.lib m.lib A\n.lib m.lib b\n", folder.string(), errors);
    EXPECT_EQ(expanded, "t\n*.lib m.lib b\nRb 1 0 2\n*.lib m.lib a\nRa 1 0 1\nRc 1 0 3\n*.inc m.lib\n.lib a\nRa 1 0 1\n"
                        ".endl\n.lib b\nRb 1 0 2\n.endl b\n.LIB A\nRc 1 0 3\n.endl\n*.lib m.lib A\nRa 1 0 1\nRc 1 0 3\n"
                        "*.lib m.lib b\nRb 1 0 2\n");
    EXPECT_TRUE(errors.empty());
    std::filesystem::remove_all(folder);
}

// Where a limit is met, the expansion ends with one message naming the file,
// and the netlist goes on without anything included: its include statements
// are comments, its own lines stay.
TEST(DeckPreparationTest, IncludesPastTheirLimitLeaveTheNetlistAlone)
{
    const std::filesystem::path folder = ::testing::TempDir() + "engine_core_fanout";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string sections;
    for (int level = 0; level < 6; ++level) {
        std::ofstream file(folder / ("f" + std::to_string(level) + ".inc"));
        sections += ".lib s" + std::to_string(level) + "\n";
        for (int k = 0; k < 10; ++k) {
            file << ".inc f" << level + 1 << ".inc\n";
            sections += ".lib fan.lib s" + std::to_string(level + 1) + "\n";
        }
        sections += ".endl\n";
    }
    std::ofstream(folder / "f6.inc") << "R6 6 0 1\n";
    std::ofstream(folder / "fan.lib") << sections << ".lib s6\nR6 6 0 1\n.endl\n";
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {".inc f0.inc", "Error: more than 100000 files or sections included; the last was the included file f6.inc"},
        {".lib fan.lib s0",
         "Error: more than 100000 files or sections included; the last was the included file fan.lib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::string> errors;
        const std::string expanded =
            expandIncludes(std::string("t\nV1 1 0 1\n") + c.statement + "\n.op\n.end\n", folder.string(), errors);
        EXPECT_EQ(expanded, std::string("t\nV1 1 0 1\n*") + c.statement + "\n.op\n.end\n");
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
    std::filesystem::remove_all(folder);
}

TEST(NgspiceSessionTest, MessagesSpeakOfTheSimulatorNotOfAWindowsLibrary)
{
    // A failed allocation is the memory ceiling's message with the size
    // asked for; ngspice prints a count beyond 2^63 as a negative one.
    const std::string ceiling =
        platform::memoryCeilingMessage(platform::memoryCeiling()) + ": the simulator (ngspice) can't allocate ";
    const struct {
        std::string said;
        std::string meant;
    } cases[] = {
        {"malloc: Internal Error: can't allocate 160000000 bytes. ", ceiling + "160000000 bytes."},
        {"malloc: Internal Error: can't allocate -17179869184 bytes. ", ceiling + "18446744056529682432 bytes."},
        {"calloc: Internal Error: can't allocate -1 bytes.", ceiling + "18446744073709551615 bytes."},
        {"realloc: Internal Error: can't allocate -9223372036854775808 bytes.", ceiling + "9223372036854775808 bytes."},
        {"realloc: Internal Error: can't allocate many bytes.", ceiling + "many bytes."},
        {"Error: ngspice.dll cannot recover and awaits to be detached",
         "Error: the simulator (ngspice) stopped after an unrecoverable error; the run is ended."},
        {"Note: 'quit' asks for detaching ngspice.dll.",
         "Note: the simulator (ngspice) was asked to quit; the run is ended."},
        {"Warning: ngspice.dll and ngspice.dll", "Warning: the simulator (ngspice) and the simulator (ngspice)"},
        {"Error: unknown subckt: x1 a b nosuch", "Error: unknown subckt: x1 a b nosuch"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inSuiteWords(c.said), c.meant);
}

// In a child of the test: confined, the child tries to start programs in
// each way the C library offers. Its exit status tells what happened.
TEST(ProcessConfinementTest, AConfinedProcessCannotStartAProgram)
{
    const std::string marker = ::testing::TempDir() + "engine_core_confined_" + std::to_string(::getpid());
    std::filesystem::remove(marker);
    const std::string touch = "touch " + marker;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        if (!forbidStartingPrograms(error))
            ::_exit(10);
        if (::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1)
            ::_exit(11);
        char* const argv[] = {const_cast<char*>("touch"), const_cast<char*>(marker.c_str()), nullptr};
        if (::execv("/usr/bin/touch", argv) != -1 || errno != EPERM)
            ::_exit(12);
        if (::syscall(SYS_execveat, AT_FDCWD, "/usr/bin/touch", argv, environ, 0) != -1 || errno != EPERM)
            ::_exit(13);
        if (std::system(touch.c_str()) == 0)
            ::_exit(14);
        if (FILE* pipe = ::popen(touch.c_str(), "r"); pipe != nullptr && ::pclose(pipe) == 0)
            ::_exit(15);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not confined, 11: privileges, 12: execv, 13: execveat, "
                                         "14: system, 15: popen";
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The test process itself is not confined: the same command works here.
    ASSERT_EQ(std::system(touch.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
}

// ngspice starts without XSPICE's code models; the circuits that need them
// are known by their lines.
TEST(DeckPreparationTest, CircuitsThatNeedCodeModels)
{
    const struct {
        std::vector<std::string> lines;
        bool needs;
    } cases[] = {
        {{"V1 in 0 1", "R1 in 0 1k", ".op"}, false},
        {{"a1 in out amp", ".model amp gain(gain=2)"}, true},
        {{"E1 e 0 POLY(1) in 0 0 3"}, true},
        {{"E1 E 0 TABLE {V(IN)*2} = (-2, -1) (0, 0) (4, 1)"}, true},
        {{"g1 0 g table {v(in)} = (-1, -1m) (1, 3m)"}, true},
        {{"E1 e 0", "+ table {v(in)} = (-1, -1) (1, 1)"}, true},
        {{"E1 e 0 in 0 2", "R1 table 0 1k"}, false},
        {{"Etable1 e 0 in 0 2", "B1 b 0 v=v(in)*2"}, false},
        {{"R1 e 0 1k", "+ table=1"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(circuitNeedsCodeModels(c.lines), c.needs) << c.lines.front();
}

TEST(DeckPreparationTest, DeckWithoutEndOrAnalysis)
{
    static constexpr char kText[] = "only a title\nR1 a 0 1k\n*#tran 1u 1m\n*#run\nR2 a\0b 0 1k";
    const PreparedDeck deck = prepareDeck(std::string_view(kText, sizeof kText - 1));
    EXPECT_EQ(deck.circuit.back(), ".end");
    EXPECT_FALSE(deck.hasAnalysis);
    EXPECT_TRUE(deck.commandsRun);
    EXPECT_EQ(deck.circuit[2], "R2 a b 0 1k"); // a zero byte never cuts a line
    EXPECT_EQ(prepareDeck("").circuit, (std::vector<std::string>{"*", ".end"}));
}

SimVector vec(std::string name, int type, std::vector<double> re, std::vector<double> im = {})
{
    SimVector v;
    v.name = std::move(name);
    v.type = type;
    v.complex = !im.empty();
    v.real = std::move(re);
    v.imag = std::move(im);
    return v;
}

TEST(OutputListingTest, TablesReadBackByTheListingRules)
{
    SimPlot tran{"tran1", "t", {}};
    tran.vectors.push_back(vec("time", 1, {0, 1e-3, 2e-3}));
    for (int n = 0; n < 10; ++n) // more vectors than one table holds
        tran.vectors.push_back(vec("n" + std::to_string(n), 3, {double(n), -1.5 * n, 2.0e-9 * n}));
    tran.vectors.push_back(vec("v1#branch", 4, {1, 2, 3}));
    tran.vectors.push_back(vec("@r1[i]", 4, {4, 5, 6}));
    tran.vectors.push_back(vec("rise", 1, {12.5e-9}));
    SimPlot ac{"ac1", "t", {}};
    ac.vectors.push_back(vec("frequency", 2, {1, 10}, {0, 0}));
    ac.vectors.push_back(vec("out", 3, {0.5, 0.25}, {-0.5, -0.125}));
    SimPlot op{"op1", "t", {}};
    op.vectors.push_back(vec("out", 3, {2.5}));
    op.vectors.push_back(vec("v1#branch", 4, {-1e-3}));

    ListingInput input;
    input.echo = {"title", "R1 a 0 1k", ".PRINT TRAN V(N1)", ".END"};
    input.messages = {"Circuit: title"};
    input.plots = {tran, ac, op};
    input.printed = {"TRAN Analysis Measurements", "", "Test 1 Rise", "rise = 12.5n"};
    const std::string text = buildListing(input);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    const ListingReader reader(text);

    EXPECT_EQ(reader.plots(), (std::vector<std::string>{"TRAN", "AC"}));
    const std::vector<std::string> tranNames = reader.vectors("TRAN");
    EXPECT_EQ(tranNames.front(), "V(N1)");
    for (const char* name : {"v(n0)", "v(n9)", "i(v1)", "@r1[i]"})
        EXPECT_NE(std::find(tranNames.begin(), tranNames.end(), name), tranNames.end()) << name;

    listing_test::Column x;
    const auto n9 = reader.column("TRAN", "*", "v(n9)", &x); // in the second table
    ASSERT_TRUE(n9.has_value());
    EXPECT_EQ(n9->real, (std::vector<double>{9, -13.5, 18e-9}));
    EXPECT_EQ(x.real, (std::vector<double>{0, 1e-3, 2e-3}));
    const auto out = reader.column("AC", "*", "v(out)", &x);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->complex);
    EXPECT_EQ(out->real, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(out->imag, (std::vector<double>{-0.5, -0.125}));
    EXPECT_EQ(x.real, (std::vector<double>{1, 10}));

    EXPECT_EQ(reader.namedValue("rise"), 12.5e-9);
    EXPECT_EQ(reader.namedValue("v(out)"), 2.5);
    EXPECT_EQ(reader.namedValue("i(v1)"), -1e-3);
    EXPECT_NE(text.find("\r\nTRAN Analysis Measurements\r\n"), std::string::npos);
    // The added *.PRINT lines stand before the deck's .END.
    EXPECT_LT(text.find("*.PRINT AC v(out)"), text.find(".END"));
}

TEST(OutputListingTest, NumbersKeepSixteenDigitsOverTheWholeRange)
{
    // Against the general conversion: the same form, the same value to a
    // unit or two of the last digit.
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  9.9999999999999999,
                                  0.1,
                                  1e-300,
                                  1e300,
                                  5e-324,
                                  -2.5e-310,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::nan("")};
    for (int i = 0; i < 20000; ++i) {
        double v = 0;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(
            std::ldexp(static_cast<double>(random() % 1000000) - 500000.0, static_cast<int>(random() % 80) - 60));
    }
    for (const double v : values) {
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 15);
        const std::string general(buffer, r.ptr);
        const std::string fast = formatValue(v);
        if (!std::isfinite(v)) {
            EXPECT_EQ(fast, general);
            continue;
        }
        ASSERT_EQ(fast.size(), general.size()) << general << " " << fast;
        EXPECT_EQ(fast.substr(fast.find('e')), general.substr(general.find('e'))) << general << " " << fast;
        // Sixteen digits hold the value to a little under one part in 10^15.
        const long double back = std::strtold(fast.c_str(), nullptr);
        EXPECT_LE(std::fabs(back - static_cast<long double>(v)), 8e-16L * std::fabs(static_cast<long double>(v)))
            << general << " " << fast;
    }
}

TEST(OutputListingTest, RawFileHoldsEveryPlot)
{
    SimPlot ac{"ac1", "rc", {}};
    ac.vectors.push_back(vec("frequency", 2, {1, 10}, {0, 0}));
    ac.vectors.push_back(vec("out", 3, {0.5, 0.25}, {-0.5, -0.125}));
    SimPlot dc{"dc1", "rc", {}};
    dc.vectors.push_back(vec("v-sweep", 3, {0, 1, 2}));
    dc.vectors.push_back(vec("v1#branch", 4, {0, -1, -2}));
    const std::string raw = buildRawFile({ac, dc});
    const std::string path = ::testing::TempDir() + "engine_core_test.raw";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, raw, error)) << error;
    const std::optional<std::string> back = listing_test::readWhole(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, raw);

    // Two plots, each a text header and then the doubles, point by point.
    const auto doubleAt = [&raw](std::size_t at) {
        std::uint64_t bits = 0;
        for (int k = 7; k >= 0; --k)
            bits = (bits << 8) | static_cast<unsigned char>(raw.at(at + static_cast<std::size_t>(k)));
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    const std::size_t acData = raw.find("Binary:\n") + 8;
    EXPECT_NE(raw.find("Flags: complex\nNo. Variables: 2\nNo. Points: 2\n"), std::string::npos);
    EXPECT_NE(raw.find("\t1\tv(out)\tvoltage\n"), std::string::npos);
    const std::vector<double> acValues = {1, 0, 0.5, -0.5, 10, 0, 0.25, -0.125};
    for (std::size_t k = 0; k < acValues.size(); ++k)
        EXPECT_EQ(doubleAt(acData + 8 * k), acValues[k]) << k;
    const std::size_t dcHeader = acData + 8 * acValues.size();
    EXPECT_EQ(raw.compare(dcHeader, 7, "Title: "), 0);
    EXPECT_NE(raw.find("\t1\ti(v1)\tcurrent\n", dcHeader), std::string::npos);
    const std::size_t dcData = raw.find("Binary:\n", dcHeader) + 8;
    const std::vector<double> dcValues = {0, 0, 1, -1, 2, -2};
    ASSERT_EQ(raw.size(), dcData + 8 * dcValues.size());
    for (std::size_t k = 0; k < dcValues.size(); ++k)
        EXPECT_EQ(doubleAt(dcData + 8 * k), dcValues[k]) << k;
    EXPECT_FALSE(writeFileAtomically("/nonexistent-folder/x.raw", raw, error));
    EXPECT_FALSE(error.empty());
}

// The raw file names each vector as ngspice's own raw files do, whatever
// name ngspice's plot gives it (numbered nodes are "V(1)" there).
TEST(OutputListingTest, RawFileNamesVectorsAsNgspiceWritesThem)
{
    const struct {
        const char* plotName;
        int type;
        const char* rawName;
    } cases[] = {
        {"V(1)", 3, "v(1)"},       {"v(12)", 3, "v(12)"},        {"V(2a)", 3, "v(2a)"},
        {"out", 3, "v(out)"},      {"vd_1:2", 3, "v(vd_1:2)"},   {"m2#body diode", 3, "v(m2#body diode)"},
        {"v1#branch", 4, "i(v1)"}, {"r2:power", 18, "r2:power"}, {"time", 1, "time"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rawName(vec(c.plotName, c.type, {0})), c.rawName) << c.plotName;
}

TEST(OutputListingTest, LongTablesKeepEveryRowInOrder)
{
    // Long enough to be made in many blocks by several threads, in one pass
    // over every table of the listing; ten columns make two tables. Some
    // values are read in place, as from ngspice.
    constexpr std::size_t kRows = 50000;
    std::vector<std::vector<double>> columns(11, std::vector<double>(kRows));
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    for (std::size_t r = 0; r < kRows; ++r) {
        columns[0][r] = 1e-6 * static_cast<double>(r);
        for (std::size_t c = 1; c < columns.size(); ++c)
            columns[c][r] = value(random) * std::pow(10.0, static_cast<int>(random() % 40) - 20);
    }
    SimPlot tran{"tran1", "t", {}};
    tran.vectors.push_back({"time", 1, false, SimValues::borrowed(columns[0].data(), kRows), {}});
    for (std::size_t c = 1; c < columns.size(); ++c) {
        SimVector v{"n" + std::to_string(c), 3, false, {}, {}};
        v.real = c % 2 == 0 ? SimValues(columns[c]) : SimValues::borrowed(columns[c].data(), kRows);
        tran.vectors.push_back(std::move(v));
    }
    // A short plot after it, with a measurement: its title, header and rows
    // come after every block of the long one.
    SimPlot later{"tran2",
                  "t",
                  {{"time", 1, false, std::vector<double>{0, 1e-3}, {}},
                   {"m", 3, false, std::vector<double>{-2.5, 4}, {}},
                   {"tdelay", 0, false, std::vector<double>{3e-6}, {}}}};
    ListingInput input;
    input.echo = {"long", ".END"};
    input.plots = {tran, later};
    input.printed = {"done"};
    const std::string text = buildListing(input);

    const auto rowsOf = [&](std::size_t first, std::size_t last) {
        std::string rows;
        for (std::size_t r = 0; r < kRows; ++r) {
            rows += formatValue(columns[0][r]);
            for (std::size_t c = first; c < last; ++c)
                rows += " " + formatValue(columns[c][r]);
            rows += "\r\n";
        }
        return rows;
    };
    const std::size_t firstTable = text.find("\r\ntime v(n1) v(n2) v(n3) v(n4) v(n5) v(n6) v(n7) v(n8)\r\n\r\n");
    const std::size_t secondTable = text.find("\r\ntime v(n9) v(n10)\r\n\r\n");
    ASSERT_NE(firstTable, std::string::npos);
    ASSERT_NE(secondTable, std::string::npos);
    const std::string first = rowsOf(1, 9);
    const std::string second = rowsOf(9, 11);
    const std::size_t firstRows = text.find("\r\n\r\n", firstTable + 2) + 4;
    EXPECT_EQ(text.compare(firstRows, first.size(), first), 0);
    const std::size_t secondRows = text.find("\r\n\r\n", secondTable + 2) + 4;
    EXPECT_EQ(text.substr(secondRows, second.size()), second);
    EXPECT_EQ(text.substr(secondRows + second.size()),
              "\r\n**** TRANSIENT ANALYSIS\r\n\r\ntime v(m)\r\n\r\n"
              "0.000000000000000e+00 -2.500000000000000e+00\r\n"
              "1.000000000000000e-03 4.000000000000000e+00\r\n"
              "\r\n**** TRAN MEASUREMENTS\r\n\r\ntdelay = 3.000000000000000e-06\r\n\r\ndone\r\n");

    // The file holds the same bytes.
    const std::string path = ::testing::TempDir() + "engine_core_long.out";
    std::string error;
    ASSERT_TRUE(writeListing(path, input, error)) << error;
    EXPECT_EQ(listing_test::readWhole(path), text);
}

TEST(OutputListingTest, FilesAreReplacedWhole)
{
    const std::string folder = ::testing::TempDir() + "engine_core_replace";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/sub");
    const std::string path = folder + "/deck.out";
    std::string error;
    for (const std::string contents : {"an earlier listing\r\n", "", "the new listing\r\n"}) {
        ASSERT_TRUE(writeFileAtomically(path, contents, error)) << error;
        EXPECT_EQ(listing_test::readWhole(path), contents);
    }
    // Only the file itself is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
    // A folder of that name is not replaced.
    EXPECT_FALSE(writeFileAtomically(folder + "/sub", "text", error));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/sub"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/sub.part"));
    std::filesystem::remove_all(folder);
}

TEST(PrintColumnsTest, DerivedColumnsOfPrintStatements)
{
    const std::vector<PrintRequest> requests = printRequests(
        {"t", ".PRINT AC VDB(OUT) VP(OUT)", "+ VM(IN, OUT) VR(OUT,0) VI(0,OUT) IM(V1)", ".print tran v(out) V(in,out)",
         ".printer x", "+ VDB(IN)", ".PRINT AC VDB(NOSUCH) VQ(OUT) V(OUT)"});
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].items,
              (std::vector<std::string>{"VDB(OUT)", "VP(OUT)", "VM(IN,OUT)", "VR(OUT,0)", "VI(0,OUT)", "IM(V1)"}));
    EXPECT_EQ(requests[1].analysis, "tran");

    SimPlot ac{"ac1",
               "t",
               {vec("frequency", 2, {1}, {0}), vec("in", 3, {1}, {0}), vec("out", 3, {0.5}, {-0.5}),
                vec("v1#branch", 4, {-3e-3}, {4e-3})}};
    addPrintedColumns(ac, requests, PhaseUnit::Degrees);
    const auto value = [&ac](const std::string& name) {
        for (const SimVector& v : ac.vectors)
            if (v.name == name)
                return v.real.front();
        return std::nan("");
    };
    EXPECT_EQ(ac.vectors.size(), 4u + 6u); // VDB(NOSUCH), VQ(OUT) and V(OUT) add nothing
    EXPECT_NEAR(value("VDB(OUT)"), 20 * std::log10(std::sqrt(0.5)), 1e-12);
    EXPECT_NEAR(value("VP(OUT)"), -45.0, 1e-12);
    EXPECT_NEAR(value("VM(IN,OUT)"), std::sqrt(0.5), 1e-12);
    EXPECT_EQ(value("VR(OUT,0)"), 0.5);
    EXPECT_EQ(value("VI(0,OUT)"), 0.5);
    EXPECT_NEAR(value("IM(V1)"), 5e-3, 1e-15);
    // ngspice prints a phase in radians unless its variable "units" says degrees.
    SimPlot inRadians{"ac1", "t", {vec("frequency", 2, {1}, {0}), vec("out", 3, {0.5}, {-0.5})}};
    addPrintedColumns(inRadians, requests, PhaseUnit::Radians);
    ASSERT_EQ(inRadians.vectors.size(), 2u + 4u); // VDB(OUT), VP(OUT), VR(OUT,0), VI(0,OUT)
    EXPECT_NEAR(inRadians.vectors[3].real.front(), -std::numbers::pi / 4, 1e-15);

    SimPlot tran{"tran1", "t", {vec("time", 1, {0, 1}), vec("in", 3, {1, 2}), vec("out", 3, {0.25, 0.5})}};
    addPrintedColumns(tran, requests, PhaseUnit::Radians);
    ASSERT_EQ(tran.vectors.size(), 4u);
    EXPECT_EQ(tran.vectors.back().name, "V(in,out)");
    EXPECT_EQ(tran.vectors.back().real, (std::vector<double>{0.75, 1.5}));
    EXPECT_FALSE(tran.vectors.back().complex);
}

// The listing's tables hold what the ".print" statements for each analysis
// name, in their order, one table per statement, as ngspice prints them;
// the raw file keeps every vector.
TEST(PrintColumnsTest, TablesHoldWhatThePrintStatementsName)
{
    const std::vector<PrintRequest> requests = printRequests(
        {"t", ".print tran i(v1) v(out)", ".print tran V(1) nosuch", ".print ac vdb(out) v(1)", ".print dc nosuch",
         ".print noise onoise", ".print pz all", ".print op v(out)", ".print tf all"});
    SimPlot tran{"tran1",
                 "t",
                 {vec("time", 1, {0, 1}), vec("V(1)", 3, {1, 2}), vec("out", 3, {3, 4}), vec("v1#branch", 4, {5, 6})}};
    SimPlot ac{"ac1",
               "t",
               {vec("frequency", 2, {1, 10}, {0, 0}), vec("V(1)", 3, {1, 1}, {0, 0}),
                vec("out", 3, {0.5, 0.1}, {-0.5, -0.3})}};
    SimPlot dc{"dc1", "t", {vec("v-sweep", 3, {0, 1}), vec("out", 3, {0, 0.5})}};
    SimPlot noise{"noise1",
                  "t",
                  {vec("frequency", 2, {1, 10}), vec("inoise_spectrum", 5, {1, 2}), vec("onoise_spectrum", 5, {3, 4})}};
    SimPlot integrated{"noise2", "t", {vec("inoise_total", 5, {1}), vec("onoise_total", 5, {2})}};
    SimPlot pz{"pz1", "t", {vec("zero(1)", 3, {-1}, {3}), vec("pole(1)", 3, {-2}, {0}), vec("pole(2)", 3, {-4}, {0})}};
    SimPlot op{"op1", "t", {vec("V(1)", 3, {1}), vec("out", 3, {0.5}), vec("v1#branch", 4, {-1e-3})}};
    SimPlot tf{"tf1", "t", {vec("v1#Input_impedance", 16, {3e3}), vec("Transfer_function", 0, {0.5})}};
    ListingInput input;
    input.echo = {"t", ".END"};
    for (SimPlot* plot : {&tran, &ac, &dc, &noise, &integrated, &pz, &op, &tf}) {
        addPrintedColumns(*plot, requests, PhaseUnit::Radians);
        notePrintedVectors(*plot, requests);
        input.plots.push_back(*plot);
    }
    EXPECT_EQ(tran.printed, (std::vector<std::vector<int>>{{3, 2}, {1}}));
    EXPECT_TRUE(dc.printed.empty()) << "a statement that names nothing of the plot";
    EXPECT_EQ(pz.printed, (std::vector<std::vector<int>>{{1, 2, 0}})) << "\"all\" in the order of the names";
    const std::string text = buildListing(input);
    const std::vector<std::string> lines = listing_test::lines(text);
    // The header of the nth table under a title, and its first row.
    const auto table = [&lines](const std::string& title, int nth) {
        int seen = 0;
        for (std::size_t i = 0; i + 4 < lines.size(); ++i)
            if (lines[i] == "**** " + title && seen++ == nth)
                return std::make_pair(lines[i + 2], lines[i + 4]);
        return std::make_pair(std::string("(none)"), std::string());
    };
    EXPECT_EQ(table("TRANSIENT ANALYSIS", 0).first, "time i(v1) v(out)");
    EXPECT_EQ(table("TRANSIENT ANALYSIS", 1).first, "time V(1)");
    EXPECT_EQ(table("TRANSIENT ANALYSIS", 2).first, "(none)");
    EXPECT_EQ(table("AC ANALYSIS", 0).first, "frequency vdb(out) V(1) IMAGINARY");
    EXPECT_EQ(table("DC TRANSFER CURVES", 0).first, "v-sweep v(out)");
    EXPECT_EQ(table("NOISE SPECTRAL DENSITY CURVES (AC ANALYSIS)", 0).first, "frequency onoise");
    EXPECT_EQ(table("PZ ANALYSIS", 0),
              std::make_pair(std::string("pole(1) IMAGINARY pole(2) IMAGINARY zero(1) IMAGINARY"),
                             std::string("-2.000000000000000e+00 0.000000000000000e+00 -4.000000000000000e+00 "
                                         "0.000000000000000e+00 -1.000000000000000e+00 3.000000000000000e+00")));
    EXPECT_EQ(table("TF ANALYSIS", 0), std::make_pair(std::string("Transfer_function v1#Input_impedance"),
                                                      std::string("5.000000000000000e-01 3.000000000000000e+03")));
    // Single values are "name = value" lines too, all of them; an operating
    // point gets no table (ngspice prints none).
    for (const char* values : {"**** INTEGRATED NOISE\r\n\r\ninoise_total = 1.0", "\r\npole(2) = -4.0",
                               "**** OPERATING POINT\r\n\r\nV(1) = 1.0", "\r\nv1#Input_impedance = 3.0"})
        EXPECT_NE(text.find(values), std::string::npos) << values;
    EXPECT_EQ(table("OPERATING POINT", 0).first, "V(1) = 1.000000000000000e+00");
    // A "*.PRINT" line per table with a scale, for the output reader.
    EXPECT_NE(text.find("*.PRINT TRAN i(v1) v(out)\r\n*.PRINT TRAN V(1)\r\n*.PRINT AC vdb(out) V(1)\r\n"
                        "*.PRINT DC v(out)\r\n*.PRINT NOISE onoise\r\n.END"),
              std::string::npos);
    // The raw file keeps every vector of every plot.
    const std::string raw = buildRawFile(input.plots);
    std::size_t at = 0;
    for (int variables : {4, 4, 2, 3, 2, 3, 3, 2}) {
        at = raw.find("No. Variables: ", at);
        ASSERT_NE(at, std::string::npos);
        at += 15;
        EXPECT_EQ(std::atoi(raw.c_str() + at), variables) << raw.substr(0, at);
    }
}

TEST(EngineRunTest, SiblingPathsAndObjective)
{
    EXPECT_EQ(siblingPath("/p/rc.ckt", ".out"), "/p/rc.out");
    EXPECT_EQ(siblingPath("/p.d/rc", ".out"), "/p.d/rc.out");
    EXPECT_EQ(siblingPath("rc.v1.tmp", ".raw"), "rc.v1.raw");

    EXPECT_EQ(objectiveValue({{"objective", 0.5}, {"Objective", 0.75}, {"other", 2}}, {"objective = 3"}), 0.75);
    EXPECT_EQ(objectiveValue({}, {"x", "objective = 3", "OBJECTIVE = 4.5e-3", "objective = junk"}), 4.5e-3);
    EXPECT_FALSE(objectiveValue({}, {"objectives = 3"}).has_value());
}

} // namespace
