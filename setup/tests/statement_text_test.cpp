// The control-statement text of the active configuration, part by part, and
// the analyses it asks for as the simulator runs them.
#include "setup/sim_setup.h"

#include "platform/byte_stream.h"
#include "platform/process.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace setup;
namespace fs = std::filesystem;

namespace {

// These are the section words that BuildStatementText takes, plus the empty word, which selects
// the same text as All, and Bogus, which matches no section.
const char* const kAllWords[] = {"",      "All", "Dialog", "User", "Options", "AC",    "DC",   "Tran", "OP",
                                 "Noise", "TF",  "Temp",   "Sens", "Four",    "Disto", "Save", "Bogus"};

// Two different states must give empty text: no configuration selected, and a fresh one selected.
// In the fresh one Save Data starts enabled but empty, while Options and Temp start with content
// but disabled, so the result depends on both conditions being tested.
TEST(StatementAssembly, NothingEnabledGivesNothing)
{
    CSimSetupDlg s;
    for (const char* word : kAllWords)
        EXPECT_EQ(s.BuildStatementText(word), "") << "no configuration, " << word;
    // Selecting the empty name makes a configuration active; the tests below rely on this when
    // they dereference Active() right after the same call.
    s.SelectConfiguration("");
    for (const char* word : kAllWords)
        EXPECT_EQ(s.BuildStatementText(word), "") << word;
}

// Every statement set and enabled: the thirteen parts in their fixed order.
void fillAll(CConfiguration& c)
{
    // SetValues and SetFlags also switch their statement on, so ac, dc, tran, op, noise and tf
    // need no SetEnabled here. The statements filled by plain assignment further down do need it.
    c.ac.SetValues("1", "1Meg", 0, "10");
    c.dc.SetValues("V1", "0", "5", "0.1", "", "", "", "");
    c.tran.SetValues("1u", "2m", "", "", 0);
    // The user text has no enabled flag; it counts as soon as it is not empty.
    c.userStatements = ".save all";
    c.op.SetFlags(1, 0, 0);
    c.noise.SetValues("V(2)", "V1", 0, "10", "1", "1Meg", 0);
    c.tf.SetValues("V(2)", "V1");
    c.sens.dcOutput = "V(2)";
    c.sens.SetEnabled(true);
    c.four.fundamental = "1k";
    c.four.outputs = "V(2)";
    c.four.SetEnabled(true);
    c.disto.points = "10";
    c.disto.start = "1k";
    c.disto.stop = "10Meg";
    c.disto.SetEnabled(true);
    // Save Data starts enabled, so one flag is enough to make it produce text.
    c.save.nodeVoltages = 1;
    // ACCT is ticked from the start, so enabling the options without setting one gives ".OPTIONS
    // acct".
    c.options.SetEnabled(true);
    c.temp.value = "50";
    c.temp.SetEnabled(true);
}

// Words match whole and without regard to case: "DIALOG" and "dc" work, while "Use", a mere prefix
// of "User", selects nothing.
TEST(StatementAssembly, SectionWordsSelectParts)
{
    CSimSetupDlg s;
    s.SelectConfiguration("");
    fillAll(*s.Active());
    // Each part ends with the line break that BuildStatementText adds; GetStatementText of the
    // same AC statement ends without one.
    const std::string ac = ".AC DEC 10 1 1Meg\r\n", dc = ".DC V1 0 5 0.1\r\n", tran = ".TRAN 1u 2m\r\n",
                      user = ".save all\r\n", op = "*#op\r\n",
                      noise = ".NOISE V(2) V1 DEC 10 1 1Meg \r\n.PRINT NOISE INOISE ONOISE\r\n",
                      tf = ".TF V(2) V1 \r\n", sens = "*#sens V(2)\r\n*#print all\r\n", four = ".FOUR 1k V(2)\r\n",
                      disto = ".DISTO DEC 10 1k 10Meg \r\n", save = "*#save all\r\n", options = ".OPTIONS acct\r\n",
                      temp = ".OPTIONS Temp=50 \r\n";
    const std::string all = ac + dc + tran + user + op + noise + tf + sens + four + disto + save + options + temp;
    // Dialog is the full text minus the user statements. These sit between the transient and
    // operating-point parts, so its expected text is the front of the full text up to the
    // transient part, then the rest from op on. Options covers the temperature part as well, which
    // Temp selects alone.
    const std::pair<const char*, std::string> cases[] = {
        {"", all},
        {"all", all},
        {"DIALOG",
         all.substr(0, (ac + dc + tran).size()) + op + noise + tf + sens + four + disto + save + options + temp},
        {"user", user},
        {"Options", options + temp},
        {"AC", ac},
        {"dc", dc},
        {"Tran", tran},
        {"OP", op},
        {"Noise", noise},
        {"TF", tf},
        {"Temp", temp},
        {"Sens", sens},
        {"Four", four},
        {"Disto", disto},
        {"Save", save},
        {"Bogus", ""},
        {"Use", ""},
    };
    for (const auto& [word, text] : cases)
        EXPECT_EQ(s.BuildStatementText(word), text) << "'" << word << "'";
}

// A part appears only when its statement is both enabled and not empty, checked here by breaking
// one condition at a time.
TEST(StatementAssembly, EnabledFlagAndEmptinessBothCount)
{
    CSimSetupDlg s;
    s.SelectConfiguration("");
    CConfiguration& c = *s.Active();
    c.ac.SetValues("1", "1Meg", 0, "10");
    c.tran.SetValues("1n", "1u", "", "", 0);
    c.userStatements = "R5 1 0 1";
    EXPECT_EQ(s.BuildStatementText(""), ".AC DEC 10 1 1Meg\r\n.TRAN 1n 1u\r\nR5 1 0 1\r\n");
    EXPECT_EQ(s.BuildStatementText("Dialog"), ".AC DEC 10 1 1Meg\r\n.TRAN 1n 1u\r\n");
    c.ac.SetEnabled(false); // set but disabled
    c.dc.SetEnabled(true);  // enabled but empty
    EXPECT_EQ(s.BuildStatementText(""), ".TRAN 1n 1u\r\nR5 1 0 1\r\n");

    // The Dialog section is built from the statements' fields, so setting text for it changes
    // nothing. USER, in capitals, and the empty word both replace the user text.
    s.SetUserStatements("Dialog", "ignored");
    EXPECT_EQ(c.userStatements, "R5 1 0 1");
    s.SetUserStatements("USER", "R6 2 0 1");
    EXPECT_EQ(s.BuildStatementText("User"), "R6 2 0 1\r\n");
    // Clearing the user text gives an empty section, not a lone line break.
    s.SetUserStatements("", "");
    EXPECT_EQ(s.BuildStatementText("User"), "");
}

// ---- The simulator takes the text ----

struct StatementTempDir {
    // Empty when the folder could not be made; the test checks this before it uses the path, and
    // the destructor before it removes anything.
    std::string path;
    StatementTempDir()
    {
        // mkdtemp replaces the six X characters in place, so the template must be a modifiable
        // string rather than a literal.
        std::string tmpl = (fs::temp_directory_path() / "setup-ngspiceXXXXXX").string();
        const char* made = ::mkdtemp(tmpl.data());
        // mkdtemp returns null on failure, and a std::string must not be assigned from a null
        // pointer.
        path = made ? made : "";
    }
    ~StatementTempDir()
    {
        if (!path.empty())
            fs::remove_all(path);
    }
};

// The netlist text without the suite's own directives ("*#" lines), which
// the engine translates before the simulator sees them.
std::string withoutOwnDirectives(const std::string& text)
{
    // Goes through the text line by line, copying the lines to keep with their line breaks:
    // "*#op\r\n.OP\r\n" becomes ".OP\r\n".
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        // The two characters of the line break belong to the line. A last line without a break
        // runs to the end of the text, which also ends the loop.
        std::size_t next = end == std::string::npos ? text.size() : end + 2;
        std::string line = text.substr(pos, next - pos);
        // rfind with position 0 can only match at the start of the line, so a "*#" further along
        // does not drop it.
        if (line.rfind("*#", 0) != 0)
            out += line;
        pos = next;
    }
    return out;
}

// Each case builds its statements through a new dialog, puts them into one small circuit and runs
// ngspice on it, so the generated text is judged by the program that reads it and not only by
// string comparison.
TEST(StatementAssembly, SimulatorRunsEveryAnalysis)
{
    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    StatementTempDir dir;
    ASSERT_FALSE(dir.path.empty());

    struct Case {
        const char* name;
        std::function<void(CConfiguration&)> set;
    };
    // Both sweeps, nested and single, and the optional fields are covered, because a wrong
    // position for an optional value would show only in the simulator.
    const Case cases[] = {
        {"ac", [](CConfiguration& c) { c.ac.SetValues("1", "1Meg", 0, "10"); }},
        {"dc", [](CConfiguration& c) { c.dc.SetValues("V1", "0", "5", "0.1", "", "", "", ""); }},
        {"dc nested", [](CConfiguration& c) { c.dc.SetValues("V1", "0", "5", "1", "I1", "0", "1m", "0.5m"); }},
        {"tran", [](CConfiguration& c) { c.tran.SetValues("1u", "2m", "", "10u", 1); }},
        {"op",
         [](CConfiguration& c) {
             // The text of these flags consists of "*#" lines, which are stripped before the run.
             // The plain .OP added as user text leaves the simulator an analysis to do; the
             // sensitivity and options cases add it for the same reason.
             c.op.SetFlags(1, 1, 1);
             c.userStatements = ".OP";
         }},
        {"noise", [](CConfiguration& c) { c.noise.SetValues("V(2)", "V1", 1, "10", "1", "1Meg", 1); }},
        {"tf", [](CConfiguration& c) { c.tf.SetValues("V(2)", "V1"); }},
        {"fourier",
         [](CConfiguration& c) {
             // .FOUR works on the results of a transient analysis, so the case sets one as well.
             c.tran.SetValues("1u", "2m", "", "", 0);
             c.four.fundamental = "1k";
             c.four.outputs = "V(2) V(1)";
             c.four.SetEnabled(true);
         }},
        {"disto",
         [](CConfiguration& c) {
             c.disto.points = "10";
             c.disto.start = "1k";
             c.disto.stop = "10Meg";
             c.disto.f2OverF1 = "0.9";
             c.disto.SetEnabled(true);
         }},
        {"sens and save",
         [](CConfiguration& c) {
             c.sens.dcOutput = "V(2)";
             c.sens.SetEnabled(true);
             c.save.nodeVoltages = c.save.currents = 1;
             c.userStatements = ".OP";
         }},
        {"options",
         [](CConfiguration& c) {
             c.userStatements = ".OP";
             c.options.SetEnabled(true);
             c.options.SetTransientOptions("0.01", "20", "1E-12", "1", "gear", "10n", "5", "1p", "1u", "1u");
             c.options.SetOperatingPointOptions("200", "", "1G", "", "", "");
             c.options.Checked(COptionsStatementDlg::ISCALE) = 1;
             c.options.Checked(COptionsStatementDlg::LOGSCALE) = 1;
             c.options.Checked(COptionsStatementDlg::AUTOTOL) = 1;
             for (std::size_t p = 0; p < CMoreOptionsSheet::kPageCount; ++p) {
                 auto& page = c.options.Sheet().Page(p);
                 // An option with an empty value is ticked only if its valueId is 0, so no ticked
                 // option that has a value field is left without a value.
                 for (std::size_t i = 0; i < page.Options().size(); ++i)
                     if (!page.Value(i).empty() || page.Options()[i].valueId == 0)
                         page.Checked(i) = 1;
             }
             c.temp.value = "50";
             c.temp.SetEnabled(true);
         }},
    };
    for (const auto& tc : cases) {
        CSimSetupDlg s;
        s.SelectConfiguration("");
        tc.set(*s.Active());
        std::string statements = s.BuildStatementText("");
        ASSERT_FALSE(statements.empty()) << tc.name;
        // SPICE takes the first line as the title. V1 carries DC, AC, distortion and sine parts so
        // that one circuit serves the different analyses, and I1, at zero current, is there for
        // the nested DC sweep to step.
        std::string netlist =
            "* " + std::string(tc.name) +
            "\r\nV1 1 0 DC 1 AC 1 DISTOF1 0.1 DISTOF2 0.1 SIN(0 1 1k)\r\nI1 2 0 DC 0\r\nR1 1 2 1k\r\nC1 2 0 1u\r\n"
            "R2 2 0 10k\r\n" +
            withoutOwnDirectives(statements) + ".end\r\n";
        std::string cir = dir.path + "/case.cir", log = dir.path + "/case.log", raw = dir.path + "/case.raw";
        platform::writeWholeFileAtomic(cir, netlist.data(), netlist.size());
        std::string error;
        platform::StartOptions options;
        options.nullInput = true;
        options.workingFolder = dir.path;
        // -b runs ngspice in batch mode, -o names the log and -r the raw result file.
        auto p = platform::Process::start("/usr/bin/ngspice", {"-b", "-o", log, "-r", raw, cir}, options, &error);
        ASSERT_TRUE(p.started()) << error;
        // The log is read only after the process has ended, since it could still be incomplete
        // before.
        ASSERT_TRUE(p.waitForExit(korvalen::test::kEventCeilingMs)) << tc.name;
        std::ifstream in(log);
        std::stringstream output;
        output << in.rdbuf();
        // The exit code alone is not enough: a log that contains "Error" fails the case even when
        // the code is 0. A failure prints the netlist with the log.
        EXPECT_TRUE(p.exitedNormally() && p.exitCode() == 0) << tc.name << "\n" << netlist << output.str();
        EXPECT_EQ(output.str().find("Error"), std::string::npos) << tc.name << "\n" << netlist << output.str();
    }
}

} // namespace
