// A small install tree for the builder's tests: a data folder, the program
// folder "dv" below it and the model library folder "pr", each test in a
// folder of its own below the test's temporary folder.
#pragma once

#include "dbbuilder/build_services.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dbbuilder::testing {

class BuilderTree {
public:
    BuilderTree()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() / (std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "dv");
        std::filesystem::create_directories(root_ / "pr");
    }
    ~BuilderTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    BuilderTree(const BuilderTree&) = delete;
    BuilderTree& operator=(const BuilderTree&) = delete;

    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }
    void Write(const std::string& relative, const std::string& text) const
    {
        std::filesystem::create_directories(path(relative).parent_path());
        std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }
    BuildFolders folders() const
    {
        return {platform::toStoredPath(root_.string()), platform::toStoredPath((root_ / "dv").string()), {}};
    }

private:
    std::filesystem::path root_;
};

// Collects the status lines of a build.
struct StatusLines {
    std::vector<std::string> lines;
    BuildReport::StatusSink sink()
    {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

} // namespace dbbuilder::testing
