/*
 * Turns paths and titles into the library and stream names used for a symbol, and recognises old
 * symbol files by name and content. The functions are free and keep no state. ProposedLibraryName
 * passes its result through IsOldSymbolFile, and that test and SplitSymbolPath are the places
 * where the disk may be read.
 */
#include "schematic/symedit/symbol_names.h"

#include "platform/text.h"
#include "symbols/import_7x.h"

#include <filesystem>

namespace symedit {

SymbolPath SplitSymbolPath(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return {path, {}};
    SymbolPath split{path.substr(0, slash), path.substr(slash + 1)};
    // With "C:\lib\parts.sym\NPN" the last point lies before the last backslash, so no disk access
    // is needed.
    if (dot != std::string::npos && dot < slash)
        return split;
    // A stream named with a point ("q.2", "R.1") after a library file that exists.
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreachable path falls through and stays whole.
    if (std::filesystem::is_regular_file(split.library, ec))
        return split;
    return {path, {}};
}

std::string ProposedLibraryName(const std::string& pathName, const std::string& title, bool replace,
                                const std::string& extension)
{
    std::string name = pathName;
    if (name.empty() && replace) {
        name = title.substr(0, 8);
        // Without a listed character find_first_of gives npos and the name stays whole. "Op Amp
        // 741" is cut to "Op Amp 7", then to "Op".
        name = name.substr(0, name.find_first_of(" #%;/\\"));
        name += extension;
    }
    if (!name.empty() && IsOldSymbolFile(name))
        return "Untitled.sym";
    return name;
}

std::string DefaultStreamName(const std::string& title)
{
    const std::string lower = platform::asciiLower(title);
    const std::size_t at = lower.find(".sym");
    return at == std::string::npos ? std::string() : lower.substr(0, at);
}

std::int32_t ArchiveVersionForFilter(int filterIndex)
{
    switch (filterIndex) {
    case 2: return 5;
    case 3: return 4;
    default: return 7;
    }
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

bool IsOldSymbolFile(const std::string& path)
{
    const std::string lower = platform::asciiLower(path);
    const std::size_t dwg = lower.find(".dwg");
    if (dwg != std::string::npos && dwg > 0)
        return false;
    const std::size_t sym = lower.find(".sym");
    if (sym == std::string::npos || sym == 0)
        return false;
    // The name tests come first, so the file is opened only for a path that could match.
    return symbols::COldSymbol::IsOldFormatFile(path);
}

std::string FileTitleOf(const std::string& path)
{
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace symedit
