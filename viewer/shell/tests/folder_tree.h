// A temporary folder tree for the folder-menu tests: files are made with
// their text, folders as needed; everything is removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace shell_test {

class FolderTree {
public:
    FolderTree()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "korvalen-shell-XXXXXX").string();
        if (::mkdtemp(folder.data()))
            root_ = folder;
    }
    ~FolderTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // Makes the file (and its folders) holding text.
    void file(const std::string& relative, const std::string& text = "") const
    {
        std::filesystem::path p(path(relative));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }

private:
    std::string root_;
};

} // namespace shell_test
