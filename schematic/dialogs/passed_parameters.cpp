#include "schematic/dialogs/passed_parameters.h"

#include <algorithm>
#include <cctype>

namespace schematic {

namespace {

constexpr const char* kTopLevel = "mainckt";
const std::string kSeparator(26, '*');

std::string TrimmedParameter(const std::string& text, const char* blanks = " \t")
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string LowerParameterName(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The value of a keyword line: after its last blank, trimmed.
std::string ValueAfterLastBlank(const std::string& line)
{
    const std::string t = TrimmedParameter(line);
    const auto blank = t.find_last_of(" \t");
    return TrimmedParameter(blank == std::string::npos ? t : t.substr(blank + 1));
}

std::vector<std::string> Split(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const auto end = text.find_first_of(separators, start);
        const std::string part =
            TrimmedParameter(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Reading the blocks after the header.
class BlockReader {
public:
    explicit BlockReader(PassedParamsFile& file) : m_file(file) {}

    void Line(const std::string& raw)
    {
        const std::string line = TrimmedParameter(raw, " \t\r\n");
        if (line.empty() || line == kSeparator)
            return;
        if (!m_inSection) {
            m_inSection = raw.find("PASSED  PARAMETERS", 1) != std::string::npos;
            return;
        }
        if (line.find("xinstance") != std::string::npos) {
            Store();
            m_file.blocks.push_back({ValueAfterLastBlank(line), {}, {}, {}});
            m_parentSeen = false;
        } else if (m_file.blocks.empty()) {
            return;
        } else if (line.find("xcallname") != std::string::npos) {
            m_file.blocks.back().callNames = ValueAfterLastBlank(line);
        } else if (line.find("xparentname") != std::string::npos) {
            m_file.blocks.back().parent = ValueAfterLastBlank(line);
            m_parentSeen = true;
        } else if (m_parentSeen && line.find('=', 1) != std::string::npos) {
            m_params += (m_params.empty() ? "" : "\r\n") + line;
        }
    }
    // The parameter text collected goes to its block.
    void Store()
    {
        if (!m_file.blocks.empty() && !m_params.empty())
            m_file.blocks.back().params = m_params;
        m_params.clear();
    }

private:
    PassedParamsFile& m_file;
    bool m_inSection = false;
    bool m_parentSeen = false;
    std::string m_params;
};

const PassedParamsBlock* BlockOfInstance(const PassedParamsFile& file, const std::string& instance)
{
    for (const PassedParamsBlock& b : file.blocks)
        if (b.instance == instance)
            return &b;
    return nullptr;
}

} // namespace

std::string PassedParamsPath(const std::string& drawingPath)
{
    const auto dot = drawingPath.rfind('.');
    if (dot == std::string::npos)
        return {};
    return drawingPath.substr(0, dot) + ".PAR";
}

std::string PassedParamsFirstLine(const std::string& drawingPath, const std::string& configuration,
                                  const std::string& setup)
{
    const auto dot = drawingPath.rfind('.');
    return drawingPath.substr(0, dot) + ".CIR/" + configuration + "/" + setup;
}

PassedParamsFile ReadPassedParams(std::istream& in, const std::string& firstLine)
{
    PassedParamsFile file;
    std::string line;
    if (!std::getline(in, line) ||
        LowerParameterName(TrimmedParameter(line, " \t\r\n")) != LowerParameterName(firstLine))
        return file;
    file.accepted = true;
    BlockReader reader(file);
    while (std::getline(in, line))
        reader.Line(line);
    reader.Store();
    for (const PassedParamsBlock& b : file.blocks)
        for (const std::string& name : Split(b.callNames, ",\r\n"))
            file.rows.push_back({name, b.params, b.parent, b.instance});
    return file;
}

std::vector<std::string> PassedParamsEntries(const PassedParamsFile& file)
{
    std::vector<std::string> entries;
    for (const PassedParamsRow& row : file.rows) {
        std::string prefix;
        std::string parent = row.parent;
        // Each ancestor once: a file naming a cycle of parents ends the walk.
        for (std::size_t steps = 0; parent != kTopLevel && steps < file.blocks.size(); ++steps) {
            const PassedParamsBlock* block = BlockOfInstance(file, parent);
            if (!block)
                break;
            prefix = block->callNames + ":" + prefix;
            parent = block->parent;
        }
        entries.push_back(prefix + row.callName);
    }
    return entries;
}

std::vector<std::string> PassedParamsLines(const std::string& params)
{
    return Split(params, "\r\n");
}

std::string PartOfEntry(const std::string& entry)
{
    const auto colon = entry.find(':');
    if (colon == std::string::npos)
        return entry;
    const std::string first = entry.substr(0, colon);
    if (first != kTopLevel)
        return first;
    const std::string rest = entry.substr(colon + 1);
    return rest.substr(0, rest.find(':'));
}

std::string PassedParamsClipboardText(const std::string& entry, const std::string& params)
{
    std::string text = entry + " Passed Params";
    if (!params.empty())
        text += "\r\n" + params;
    return text;
}

} // namespace schematic
