#include "engine/dsp_analysis.h"

#include "platform/library_entry.h"

#include <cctype>

namespace engine {

bool isDspStatement(std::string_view keyword)
{
    if (keyword.size() != 4)
        return false;
    constexpr std::string_view kKeyword = ".dsp";
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(keyword[i])) != kKeyword[i])
            return false;
    return true;
}

DspSection dspSectionFrom(bool built, const std::string& section, const std::string& message)
{
    DspSection result;
    if (!built) {
        result.message = "Error: the DSP analysis cannot be made: " + (message.empty() ? "no reason given" : message);
        return result;
    }
    result.ok = true;
    std::size_t start = 0;
    while (start < section.size()) {
        std::size_t end = section.find('\n', start);
        if (end == std::string::npos)
            end = section.size();
        result.lines.push_back(section.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

DspSection analyseDspCircuit(const std::vector<std::string>& circuit)
{
    std::string error;
    // The program is in sm/ of the install tree.
    const std::string path = platform::libraryBesideProgram(kDspLibrary, 1);
    const auto entry = reinterpret_cast<DspEntry>(platform::libraryEntry(path, kDspEntry, error));
    if (entry == nullptr)
        return dspSectionFrom(false, {}, error);
    std::string text;
    for (const std::string& line : circuit)
        text += line + "\n";
    std::string section;
    std::string message;
    const bool built = entry(&text, &section, &message);
    return dspSectionFrom(built, section, message);
}

} // namespace engine
