// Files of a test in a scratch folder of its own (below the test's temporary
// folder, removed with the object), and the streams of a symbol library as
// the tests read them back.
#pragma once

#include "platform/compound_file.h"
#include "symbols/qe_ole_storage.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace symtestfiles {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag)
        : root_(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(root_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    // Writes the bytes as the file `name`; its path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream(root_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }

private:
    std::filesystem::path root_;
};

// The element names of a library, sorted; empty when it cannot be opened.
inline std::vector<std::string> LibraryStreams(const std::string& library)
{
    CQeOleStorage storage;
    std::vector<std::string> names;
    if (!storage.OpenExisting(library, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE))
        return names;
    std::vector<platform::ElementInfo> elements;
    storage.GetStorage()->elements(elements);
    for (const auto& e : elements)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

inline bool LibraryHolds(const std::string& library, const std::string& stream)
{
    CQeOleStorage storage;
    return storage.OpenExisting(library, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE) &&
           storage.StreamExists(stream);
}

} // namespace symtestfiles
