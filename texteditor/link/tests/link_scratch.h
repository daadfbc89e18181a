// A folder tree of a test's own below the test's temporary folder, removed
// at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace texteditor::linktest {

class LinkScratch {
public:
    explicit LinkScratch(const std::string& name)
    {
        root_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~LinkScratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    LinkScratch(const LinkScratch&) = delete;
    LinkScratch& operator=(const LinkScratch&) = delete;

    // The folder, made, with a slash at its end.
    std::string Folder(const std::string& relative) const
    {
        std::filesystem::create_directories(root_ / relative);
        return (root_ / relative).string() + "/";
    }
    // The file written with the bytes; its path.
    std::string Write(const std::string& relative, const std::string& bytes = "* netlist\n") const
    {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }
    std::string Root() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

} // namespace texteditor::linktest
