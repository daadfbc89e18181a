// Shared by the tests that run netlists made from parts in ngspice: adding a
// part to a document, assembling the netlist, and running ngspice in batch
// mode for its "name = value" results.
#pragma once

#include "browser/parts/part.h"
#include "browser/parts/part_document.h"

#include "platform/byte_stream.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace partstest {

inline const char* const kNgspice = "/usr/bin/ngspice";

inline browser::Part& Add(browser::BasicPartDocument& doc, char letter, const std::string& number,
                          std::vector<std::string> nodes, const char* value, int variant = 0)
{
    browser::Part& p = doc.Add(browser::CreatePartForLetter(letter, variant));
    p.SetRefDesText(number, 1);
    p.SetNodes(nodes, 0);
    if (value)
        p.SetProperty(1, value);
    return p;
}

// The netlist as the netlister puts it together: title, element lines (with
// their save requests when asked), the model lines of the models in use, and
// the control block.
inline std::string Netlist(browser::BasicPartDocument& doc, const std::string& control, bool withSaves)
{
    std::string text = "parts test circuit\r\n";
    std::string models;
    std::vector<int> written;
    for (auto& p : doc.parts) {
        std::string line;
        p->GetNetlistText(line, p->runIndex);
        text += line;
        if (withSaves)
            text += p->GetSaveText();
        if (p->modelIndex >= 0 && std::find(written.begin(), written.end(), p->modelIndex) == written.end()) {
            written.push_back(p->modelIndex);
            models += p->GetModelText();
        }
    }
    return text + models + ".control\r\n" + control + ".endc\r\n.end\r\n";
}

// Runs ngspice in batch mode and returns the "name = value" results.
inline std::map<std::string, double> RunNgspice(const std::string& name, const std::string& netlist)
{
    const std::string dir = ::testing::TempDir();
    const std::string cir = dir + name + ".cir";
    const std::string log = dir + name + ".log";
    {
        std::ofstream out(cir, std::ios::binary | std::ios::trunc);
        out << netlist;
    }
    std::filesystem::remove(log);
    platform::StartOptions options;
    options.nullInput = true;
    options.workingFolder = dir;
    std::string error;
    platform::Process p = platform::Process::start(kNgspice, {"-b", "-o", log, cir}, options, &error);
    EXPECT_TRUE(p.started()) << error;
    EXPECT_TRUE(p.waitForExit(60000));
    auto bytes = platform::readWholeFile(log);
    std::string text(bytes.begin(), bytes.end());
    std::map<std::string, double> results;
    std::regex line(R"(^\s*([A-Za-z_][\w()]*)\s*=\s*([-+0-9.eE]+))");
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find('\n', pos);
        std::string l = text.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        std::smatch m;
        if (std::regex_search(l, m, line))
            results[m[1].str()] = std::stod(m[2].str());
        pos = e == std::string::npos ? text.size() : e + 1;
    }
    EXPECT_FALSE(results.empty()) << text << "\n--- netlist ---\n" << netlist;
    return results;
}

} // namespace partstest
