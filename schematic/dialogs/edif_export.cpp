/*
 * Checks a typed export path before anything is written and builds the header for the export; the
 * disk is only asked whether the path exists.
 */
#include "schematic/dialogs/edif_export.h"

#include <filesystem>
#include <system_error>

namespace schematic {

EdifTargetCheck CheckEdifTarget(const std::string& path)
{
    if (path.empty())
        return EdifTargetCheck::Refuse;
    std::error_code error;
    // The error_code overload does not throw on a failed lookup; exists then answers false, so
    // such a path comes out as Write.
    return std::filesystem::exists(path, error) ? EdifTargetCheck::AskReplace : EdifTargetCheck::Write;
}

std::string EdifReplaceQuestion(const std::string& path)
{
    return path + " already exists\nDo you want to replace it?";
}

namespace {

// Line ends of a text field ("\n", "\r\n" or a lone "\r") as CR LF.
std::string WithCrLfLineEnds(const std::string& text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            result += "\r\n";
            // A CR LF pair counts as one line end: its LF is skipped, so "a\r\nb" stays as it is
            // while "a\rb" gains an LF.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace

EdifHeader EdifHeaderFromDialog(const std::string& author, const std::string& comments,
                                const std::string& programVersion)
{
    return {author, WithCrLfLineEnds(comments), EdifTimeStampNow(), programVersion};
}

} // namespace schematic
