// Helpers of the preprocessor tests: a scratch project folder per test.
#pragma once

#include "launcher/prep_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace preptest {

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline bool haveNgspice()
{
    return std::filesystem::exists("/usr/bin/ngspice");
}

// Runs "ngspice -b" on a netlist in the netlist's folder; returns its exit
// status and output.
inline int runNgspice(const std::filesystem::path& netlist, std::string& output)
{
    std::filesystem::path log = netlist;
    log += ".log";
    std::string cmd = "cd '" + netlist.parent_path().string() + "' && /usr/bin/ngspice -b '" + netlist.string() +
                      "' > '" + log.string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    output = readFile(log);
    return rc;
}

// A fresh project folder and launcher folder below the test's temporary
// folder, and a preprocessing run that works in them.
class ScratchProject {
public:
    ScratchProject()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        root_ = std::filesystem::path(::testing::TempDir()) / "korvalen_prep" / name;
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(project());
        std::filesystem::create_directories(launcherDir());
        run_->folders = {project().string(), launcherDir().string(), root_.string(), {}};
    }

    // The run the test's passes work for (a fresh one per project).
    launcher::PrepRun& run() const { return *run_; }

    std::filesystem::path project() const { return root_ / "proj"; }
    std::filesystem::path launcherDir() const { return root_ / "sm"; }
    std::filesystem::path root() const { return root_; }

    void write(const std::string& relative, const std::string& text) const { writeFile(project() / relative, text); }
    std::string read(const std::string& relative) const { return readFile(project() / relative); }

private:
    std::filesystem::path root_;
    std::unique_ptr<launcher::PrepRun> run_ = std::make_unique<launcher::PrepRun>();
};

} // namespace preptest
