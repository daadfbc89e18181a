#include "launcher/prep_files.h"

#include "platform/paths.h"

namespace launcher {

namespace {

PrepFolders g_folders;
PrepFolder g_selected = PrepFolder::Project;

} // namespace

void SetPrepFolders(const PrepFolders& folders) { g_folders = folders; }
const PrepFolders& GetPrepFolders() { return g_folders; }
void SelectPrepFolder(PrepFolder folder) { g_selected = folder; }
PrepFolder SelectedPrepFolder() { return g_selected; }

std::string PrepNativePath(const std::string& stored, const std::string& base)
{
    std::string p = platform::toNativePath(stored);
    if (p.empty() || p[0] != '/') {
        std::string folder = !base.empty() ? base
                             : g_selected == PrepFolder::Project ? g_folders.project
                                                                 : g_folders.launcher;
        if (!folder.empty())
            p = folder + (folder.back() == '/' ? "" : "/") + p;
    }
    return platform::resolveNativePath(p);
}

PrepFile OpenPrepFile(const std::string& stored, const char* mode)
{
    return PrepFile(std::fopen(PrepNativePath(stored).c_str(), mode));
}

std::optional<std::string> ReadPrepFile(const std::string& stored)
{
    PrepFile f = OpenPrepFile(stored, "rb");
    if (!f)
        return std::nullopt;
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        text.append(buf, n);
    return text;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    std::size_t sep = path.find_last_of("\\/:");
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return path + extension;
    return path.substr(0, dot) + extension;
}

} // namespace launcher
