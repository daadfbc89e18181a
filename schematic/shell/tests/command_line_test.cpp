// The editor's command line: what each argument form asks for, which forms
// are refused, and the arguments a second start hands to the running editor.
#include "schematic/shell/command_line.h"

#include <gtest/gtest.h>

namespace drav5 {
namespace {

using Kind = ShellRequest::Kind;

// Open and Print cases give just a path, as the printer, driver and port fall back to empty
// strings. The braces fill ShellRequest by position, so this order must match its own.
ShellRequest Req(Kind kind, const std::string& path, const std::string& printer = "", const std::string& driver = "",
                 const std::string& port = "")
{
    return {kind, path, printer, driver, port};
}

// One command line with everything it should yield. The flags default to a plain interactive
// start: no automation, splash shown.
struct Case {
    std::vector<std::string> args;
    std::vector<ShellRequest> requests;
    bool automation = false;
    bool splash = true;
};

TEST(CommandLine, ReadsRequestsAndSwitches)
{
    // Switches are taken with "/" or "-" and in either letter case. A print switch uses up just
    // the one argument after it, so "-P rc.DWG x.dwg" gives a Print and then an Open, and the Open
    // brings the splash back.
    const std::vector<Case> cases = {
        {{}, {}, false, true},
        {{"rc.DWG", "amp.dwg"}, {Req(Kind::Open, "rc.DWG"), Req(Kind::Open, "amp.dwg")}, false, true},
        {{"/p", "rc.DWG"}, {Req(Kind::Print, "rc.DWG")}, false, false},
        {{"-P", "rc.DWG", "x.dwg"}, {Req(Kind::Print, "rc.DWG"), Req(Kind::Open, "x.dwg")}, false, true},
        {{"/pt", "rc.DWG", "Laser", "drv", "lpt1"},
         {Req(Kind::PrintTo, "rc.DWG", "Laser", "drv", "lpt1")},
         false,
         false},
        {{"/Automation"}, {}, true, false},
        {{"-embedding"}, {}, true, false},
        {{"--no-splash", "rc.DWG"}, {Req(Kind::Open, "rc.DWG")}, false, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        // The first argument names the failing case. The guard is needed because the first case
        // has no arguments to index.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        EXPECT_TRUE(line.error.empty()) << line.error;
        EXPECT_EQ(line.requests, c.requests);
        EXPECT_EQ(!line.Interactive(), c.automation);
        EXPECT_EQ(line.SplashAllowed(), c.splash);
    }
}

TEST(CommandLine, RefusesIncompleteSwitchesAndUnknownOptions)
{
    // "/pt" needs four values, and this case stops one short, at the driver.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"/p"}, "The print switch needs a file."},
        {{"/pt", "a.dwg", "printer", "driver"}, "The print-to switch needs a file, a printer, a driver and a port."},
        {{"--frobnicate"}, "Unknown option: --frobnicate"},
    };
    for (const auto& [args, error] : cases)
        EXPECT_EQ(ParseCommandLine(args).error, error);
}

TEST(CommandLine, HelpAndShellRegistration)
{
    for (const char* help : {"--help", "-h", "/?"})
        EXPECT_TRUE(ParseCommandLine({help}).help) << help;
    EXPECT_TRUE(ParseCommandLine({"/RegServer"}).registerShell);
    EXPECT_TRUE(ParseCommandLine({"-unregister"}).unregisterShell);
    EXPECT_NE(UsageText().find("Exit codes"), std::string::npos);
}

TEST(CommandLine, HandedOverArgumentsReadBackAsTheSameRequests)
{
    // The second path starts with a dash and would read back as an option if handed over as it
    // stands. It returns with "./" in front, so its path is compared on its own below.
    const std::vector<ShellRequest> requests = {Req(Kind::Open, "/home/u/rc.DWG"), Req(Kind::Open, "-odd name.dwg"),
                                                Req(Kind::Print, "amp.dwg"),
                                                Req(Kind::PrintTo, "x.dwg", "Laser", "drv", "port")};
    const CommandLine again = ParseCommandLine(CommandArguments(requests));
    ASSERT_TRUE(again.error.empty()) << again.error;
    // Stops the test here on a wrong count, since the lines below index up to 3.
    ASSERT_EQ(again.requests.size(), requests.size());
    EXPECT_EQ(again.requests[1].path, "./-odd name.dwg");
    EXPECT_EQ(again.requests[0], requests[0]);
    EXPECT_EQ(again.requests[2], requests[2]);
    EXPECT_EQ(again.requests[3], requests[3]);
}

} // namespace
} // namespace drav5
