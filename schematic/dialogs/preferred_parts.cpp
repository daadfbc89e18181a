#include "schematic/dialogs/preferred_parts.h"

#include "platform/byte_stream.h"
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace schematic {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

std::string TrimPartLeft(std::string_view text, std::string_view blanks = kWhiteSpace)
{
    const std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimPartRight(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string TrimPartText(std::string_view text)
{
    return TrimPartLeft(TrimPartRight(text));
}

// The name and description of a quoted line, and what follows the closing
// quote; false without a closing quote.
bool ReadQuoted(const std::string& text, std::string& name, std::string& description, std::string& rest)
{
    const std::size_t close = text.find('"', 1);
    if (close == std::string::npos)
        return false;
    const std::string inside = TrimPartText(std::string_view(text).substr(1, close - 1));
    const std::size_t wordEnd = inside.find_first_of(kBlanks);
    name = inside.substr(0, wordEnd);
    description = wordEnd == std::string::npos ? std::string() : TrimPartLeft(std::string_view(inside).substr(wordEnd));
    const std::size_t delimiter = text.find_first_of(s_strBinDelimiters, close + 1);
    rest = delimiter == std::string::npos ? std::string() : text.substr(delimiter + 1);
    return true;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

std::string TabFilePath(const std::string& folder, const std::string& tabName, std::string_view extension)
{
    return (std::filesystem::path(folder) / (tabName + std::string(extension))).string();
}

} // namespace

bool ParsePartsBinLine(const std::string& line, std::string& name, std::string& description, std::string& path)
{
    name.clear();
    description.clear();
    const std::string text = TrimPartLeft(line);
    std::string field;
    if (!text.empty() && text.front() == '"') {
        if (!ReadQuoted(text, name, description, field))
            return false;
    } else {
        const std::size_t delimiter = text.find_first_of(s_strBinDelimiters);
        if (delimiter == std::string::npos)
            return false;
        name = text.substr(0, delimiter);
        field = text.substr(delimiter + 1);
    }
    // A drive letter makes the path absolute; a colon elsewhere in the line
    // (in a description) does not.
    field = TrimPartLeft(field);
    if (!field.empty() && field.find_first_of(s_strBinDelimiters, 1) == std::string::npos)
        path = field.find(':') != std::string::npos ? field : path + field;
    return !name.empty() && !path.empty();
}

bool SplitSymbolPath(const std::string& symbolPath, std::string& library, std::string& symbol)
{
    const std::size_t slash = symbolPath.rfind('\\');
    if (slash == std::string::npos)
        return false;
    library = symbolPath.substr(0, slash);
    symbol = symbolPath.substr(slash + 1);
    return true;
}

std::string TabNameOfFile(std::string_view fileName)
{
    return std::string(fileName.substr(0, fileName.find('.')));
}

std::vector<std::string> TabLinesOfText(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::size_t take = std::min(end - at, kTabLineLimit);
        // A line that reached the limit goes on as the next line.
        const std::size_t next = take < end - at ? at + take : end + 1;
        std::string line = TrimPartRight(text.substr(at, take));
        if (!line.empty())
            lines.insert(std::upper_bound(lines.begin(), lines.end(), line), std::move(line));
        at = next;
    }
    return lines;
}

std::vector<PreferredPartsTab> LoadPreferredPartsTabs(const std::string& folder)
{
    std::vector<PreferredPartsTab> tabs;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.size() < kTabFileExtension.size() || !it->is_regular_file(error) ||
            file.compare(file.size() - kTabFileExtension.size(), std::string::npos, kTabFileExtension) != 0)
            continue;
        PreferredPartsTab tab{TabNameOfFile(file), {}};
        try {
            const std::vector<std::uint8_t> bytes = platform::readWholeFile(it->path().string());
            tab.lines = TabLinesOfText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const std::exception&) {
            tab.lines.clear(); // unreadable: an empty tab
        }
        tabs.push_back(std::move(tab));
    }
    std::stable_sort(tabs.begin(), tabs.end(),
                     [](const PreferredPartsTab& a, const PreferredPartsTab& b) { return LessNoCase(a.name, b.name); });
    return tabs;
}

std::string PreferredPartsFolder()
{
    return platform::installFolderPath(platform::InstallFolder::Ppl);
}

std::string PartsBinSymbolBase()
{
    const std::string root = platform::installRootStored();
    return root.empty() ? std::string() : root + "dv";
}

TabEntry TabEntryOfLine(const std::string& line)
{
    TabEntry entry;
    if (!ParsePartsBinLine(line, entry.name, entry.description, entry.path))
        entry = TabEntry{{}, {}, {}, line};
    return entry;
}

std::string FormatTabLine(const TabEntry& entry)
{
    if (entry.name.empty())
        return entry.unreadLine;
    if (entry.description.empty())
        return entry.name + "\t" + entry.path;
    return "\"" + entry.name + " " + entry.description + "\"\t" + entry.path;
}

std::string TabNameProblem(const std::string& name)
{
    if (name.empty())
        return "A tab needs a name.";
    // The name is a file name in the bin's folder, read back up to its first
    // dot: it may not leave the folder nor lose a part of itself.
    if (name.find_first_of("./\\:*?\"<>|") != std::string::npos ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return "The tab name \"" + name + "\" may not hold any of the characters . / \\ : * ? \" < > |";
    return {};
}

ExportResult WriteTabFile(const std::string& folder, const std::string& tabName, const std::vector<TabEntry>& entries)
{
    std::string text;
    for (const TabEntry& entry : entries)
        if (!entry.name.empty() || !entry.unreadLine.empty())
            text += FormatTabLine(entry) + "\n";
    const ExportResult retired = RetireTabFile(folder, tabName);
    if (!retired.ok || text.empty())
        return retired;
    return WriteExportFile(TabFilePath(folder, tabName, kTabFileExtension), text);
}

ExportResult RetireTabFile(const std::string& folder, const std::string& tabName)
{
    const std::string file = TabFilePath(folder, tabName, kTabFileExtension);
    const std::string backup = TabFilePath(folder, tabName, kTabBackupExtension);
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return {true, {}};
    std::filesystem::remove(backup, error);
    std::filesystem::rename(file, backup, error);
    if (error)
        return {false, "Unable to move " + file + " to " + backup + ": " + error.message()};
    return {true, {}};
}

} // namespace schematic
