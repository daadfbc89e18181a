/*
 * Holds decisions about file names, help requests, recent files and documents that can be made
 * without a window. Path rules work on the text alone: they find the last separator and the last
 * dot, and an empty result or nullopt means the rule does not apply. ClassifyHelp builds on
 * ScriptHelpPage, which in turn uses HelpAnchorFromName for the anchor. The recent-file functions
 * share one numbered layout in the profile, so loading and saving must agree on the entry names
 * and their order.
 */
#include "viewer/app/trova_app_rules.h"

#include "platform/registry.h"
#include "platform/text.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/viewer_program.h"

#include <algorithm>

namespace trova {

std::string HelpAnchorFromName(std::string_view text)
{
    std::string anchor(text);
    std::replace(anchor.begin(), anchor.end(), ' ', '_');
    return anchor;
}

std::optional<std::string> ScriptHelpPage(const std::string& script_path)
{
    const std::size_t slash = script_path.find_last_of("\\/");
    const std::size_t dot = script_path.rfind('.');
    // A dot before the last separator belongs to a folder, as in "/a.b/run", so there is no
    // extension. The test also keeps the unsigned length dot - slash - 1 from wrapping round. For
    // "/f/Low Pass.scp" slash is 2 and dot is 11, which gives the 8 characters "Low Pass".
    if (slash == std::string::npos || dot == std::string::npos || dot < slash)
        return std::nullopt;
    const std::string name = script_path.substr(slash + 1, dot - slash - 1);
    const std::string folder = script_path.substr(0, slash);
    const std::size_t folder_slash = folder.find_last_of("\\/");
    const std::string folder_name = folder_slash == std::string::npos ? folder : folder.substr(folder_slash + 1);
    if (name.empty() || folder_name.empty())
        return std::nullopt;
    const char separator = script_path[slash];
    return folder + separator + folder_name + ".html#" + HelpAnchorFromName(name);
}

HelpRequest ClassifyHelp(unsigned data, unsigned command, const std::string& script_path)
{
    const unsigned low = data & 0xFFFFu;
    if (command == kHelpIndex)
        return {HelpRequest::Kind::Contents, 0, {}};
    if (command == kHelpContext && low >= 40102 && low <= 40399) {
        // A script command without a usable path gives the default request, Kind::Nothing, and
        // does not fall through to a Topic.
        if (auto page = ScriptHelpPage(script_path))
            return {HelpRequest::Kind::ScriptPage, 0, *page};
        return {};
    }
    // The low words 40402 to 40499 share the one topic 40402, while the high word is kept. A low
    // word of 40450 becomes 40402; 40401 passes through unchanged.
    if (command == kHelpContext && low >= 40402 && low <= 40499)
        return {HelpRequest::Kind::Topic, (data & 0xFFFF0000u) | 40402u, {}};
    return {HelpRequest::Kind::Topic, data, {}};
}

std::string InstallRootFromProgramFolder(const std::string& program_folder)
{
    const std::string lower = platform::asciiLower(program_folder);
    for (const char* part : {"pv/", "pv\\"}) {
        const std::size_t at = lower.find(part);
        // The search runs on the lower-cased copy but the cut is made in the original, so the root
        // keeps its case.
        if (at != std::string::npos && at > 0)
            return program_folder.substr(0, at);
    }
    return {};
}

bool IsOutputFileName(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && platform::equalsNoCase(std::string_view(path).substr(dot), ".out");
}

std::string ProposedSaveName(const std::string& source_path)
{
    const std::size_t slash = source_path.find_last_of("\\/");
    const std::size_t dot = source_path.rfind('.');
    // In "/a.b/plot" the separator at 4 lies after the dot at 2, so nothing is proposed;
    // "/a/b.c.dat" gives "/a/b.c".
    if (source_path.empty() || dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return {};
    return source_path.substr(0, dot);
}

void AddRecentFile(std::vector<std::string>& list, const std::string& path, int limit)
{
    if (path.empty())
        return;
    std::erase_if(list, [&path](const std::string& p) { return platform::equalsNoCase(p, path); });
    list.insert(list.begin(), path);
    // A negative limit leaves the list untrimmed, and 0 empties it.
    if (limit >= 0 && list.size() > static_cast<std::size_t>(limit))
        list.resize(static_cast<std::size_t>(limit));
}

namespace {
constexpr const char* kRecentSection = "Recent File List";
}

std::vector<std::string> LoadRecentFiles()
{
    std::vector<std::string> list;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const std::string path = platform::getProfileString(kProfileName, kRecentSection, "File" + std::to_string(i));
        // Reading stops at the first empty entry, so File3 is not read when File2 is missing.
        if (path.empty())
            break;
        list.push_back(path);
    }
    return list;
}

bool SaveRecentFiles(const std::vector<std::string>& list)
{
    bool ok = true;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const std::string entry = "File" + std::to_string(i);
        const std::size_t at = static_cast<std::size_t>(i - 1);
        // All the slots are visited: a list of three writes File1 to File3 and deletes File4 to
        // File8, so no old entry survives. The profile call stands before "&& ok" so that it still
        // runs after an earlier failure.
        ok = (at < list.size() ? platform::writeProfileString(kProfileName, kRecentSection, entry, list[at])
                               : platform::deleteProfileEntry(kProfileName, kRecentSection, entry)) &&
             ok;
    }
    return ok;
}

int CountModifiedDocuments(const graphdoc::ViewerProgram& program)
{
    const auto& docs = program.Documents();
    return static_cast<int>(
        std::count_if(docs.begin(), docs.end(), [](const graphdoc::CTrovaDoc* d) { return d->IsModified(); }));
}

void DiscardAllModifications(const graphdoc::ViewerProgram& program)
{
    for (graphdoc::CTrovaDoc* doc : program.Documents())
        doc->SetModifiedFlag(false);
}

graphdoc::CTrovaDoc* FindDocument(const graphdoc::ViewerProgram& program, const std::string& title)
{
    return program.FindDocumentByTitle(title);
}

bool IsObsoleteButton(unsigned id)
{
    return id == 32919 || id == 32922 || (id >= 40500 && id < 40600);
}

} // namespace trova
