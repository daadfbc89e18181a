/*
 * Each run passes through files in the test's temporary folder: the netlist goes out as a .cir
 * file, ngspice writes its log beside it, and the log is scanned line by line into a map of
 * results. InsertControl prepares a netlist before such a run, and ExpectSampleCircuitResults
 * checks the map that comes out of it.
 */
#include "testsupport/ngspice_run.h"

#include "testsupport/event_wait.h"

#include "platform/byte_stream.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

namespace partstest {

std::map<std::string, double> RunNgspice(const std::string& name, const std::string& netlist, std::string* listing)
{
    const std::string dir = ::testing::TempDir();
    const std::string cir = dir + name + ".cir";
    const std::string log = dir + name + ".log";
    {
        std::ofstream out(cir, std::ios::binary | std::ios::trunc);
        out << netlist;
    }
    // A log left by an earlier run of the same name would otherwise be read as this run's results
    // if ngspice wrote none.
    std::filesystem::remove(log);
    platform::StartOptions options;
    options.nullInput = true;
    options.workingFolder = dir;
    std::string error;
    platform::Process p = platform::Process::start(kNgspice, {"-b", "-o", log, cir}, options, &error);
    EXPECT_TRUE(p.started()) << error;
    EXPECT_TRUE(p.waitForExit(korvalen::test::kEventCeilingMs));
    auto bytes = platform::readWholeFile(log);
    std::string text(bytes.begin(), bytes.end());
    std::map<std::string, double> results;
    // The name must open the line, and only the first number counts: "vout = 6.32e-01 at= 1e-03"
    // gives vout 0.632.
    std::regex line(R"(^\s*([A-Za-z_][\w()]*)\s*=\s*([-+0-9.eE]+))");
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find('\n', pos);
        std::string l = text.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        std::smatch m;
        // A name printed again overwrites its earlier value, so the last one stays.
        if (std::regex_search(l, m, line))
            results[m[1].str()] = std::stod(m[2].str());
        pos = e == std::string::npos ? text.size() : e + 1;
    }
    EXPECT_FALSE(results.empty()) << text << "\n--- netlist ---\n" << netlist;
    // The text is moved out only now, because the failure message above still prints it.
    if (listing)
        *listing = std::move(text);
    return results;
}

void InsertControl(std::string& netlist, const std::string& commands)
{
    // Searching from the end passes over the .ENDS of subcircuits defined earlier.
    const std::size_t end = netlist.rfind(".END");
    ASSERT_NE(end, std::string::npos);
    // The commands must end with a line break of their own, or "quit" would join the last one.
    netlist.insert(end, ".control\r\n" + commands + "quit\r\n.endc\r\n");
}

void ExpectSampleCircuitResults(const std::string& circuit, const std::map<std::string, double>& results)
{
    if (circuit == "rc" || circuit == "testpoint") {
        ASSERT_TRUE(results.count("vout"));
        EXPECT_NEAR(results.at("vout"), 1 - std::exp(-1.0), 1e-3); // RC = 1 ms
    } else if (circuit == "hier") {
        ASSERT_TRUE(results.count("vmid"));
        EXPECT_NEAR(results.at("vmid"), 1.0, 1e-2);
    } else if (circuit == "mixed") {
        ASSERT_TRUE(results.count("vy"));
        EXPECT_GT(results.at("vy"), 3.0); // a high input reaches the load high
    } else {
        // Every circuit name not listed above lands here. A stage stuck at either rail falls
        // outside 0.1 to 11.9.
        ASSERT_TRUE(results.count("vc"));
        EXPECT_GT(results.at("vc"), 0.1);
        EXPECT_LT(results.at("vc"), 11.9);
    }
}

} // namespace partstest
