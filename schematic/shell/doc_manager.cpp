/*
 * Prepares the open and save dialog, judges the name it returns, and separately rewrites a desktop
 * entry for a given program path. PlanFileDialog runs before the dialog and FinishFilePrompt after
 * it, both with the same request, because the chosen name is compared with the one the request
 * started from. The open and symbolMode flags pick the branches in both. Nothing is kept between
 * calls; the messages FinishFilePrompt shows are its only direct effect beyond its result.
 */
#include "schematic/shell/doc_manager.h"

#include "common/recent_folders.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/shell/doc_template.h"

#include <algorithm>
#include <filesystem>

namespace schematic {

namespace {

// The folder of a path (without its last separator), when the separator
// comes after the first character.
std::string FolderOf(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    if (sep == std::string::npos || sep == 0)
        return {};
    return path.substr(0, sep);
}

} // namespace

FileDialogPlan PlanFileDialog(const FilePromptRequest& request)
{
    FileDialogPlan plan;
    plan.open = request.open;
    plan.folderToSelect = FolderOf(request.firstRecentFile);
    if (!request.open) {
        plan.filter = kDrawingSaveFilter;
        // The path is made native first because filename() splits only at the separators the
        // platform knows.
        plan.fileName = std::filesystem::path(platform::nativePathForEitherForm(request.fileName)).filename().string();
    } else {
        plan.filter = request.symbolMode ? kSymbolOpenFilter : kDrawingOpenFilter;
    }
    // Has to follow the choice of filter, from whose first pattern the extension is cut.
    plan.defaultExtension = DefaultExtensionOf(plan.filter);
    // Only saving a drawing sets limits; the other requests keep -1.
    if (!request.open && !request.symbolMode) {
        plan.nameLengthLimit = 43;
        plan.pathLengthLimit = 240;
    }
    plan.recentSection = request.symbolMode ? "SymPaths" : "DwgPaths";
    plan.initialFolder = request.symbolMode ? request.symbolLibraryFolder : request.programFolder;
    // Comes after the general assignments because it overrides both the initial folder and the
    // folder taken from the newest recent file.
    if (!request.open && !request.symbolMode) {
        // A drawing is saved where it lies, or in the user's home; never
        // in the program's folder.
        plan.initialFolder = common::DocumentDialogFolder(request.fileName);
        plan.folderToSelect = plan.initialFolder;
        plan.selectInitial = true;
    }
    return plan;
}

std::string ReplaceBlanksInFileName(const std::string& path, bool& replaced)
{
    std::string out = path;
    const std::size_t sep = out.find_last_of("\\/");
    // Starting behind the last separator leaves folder names alone: "/my lib/low pass.dwg" becomes
    // "/my lib/low_pass.dwg".
    const auto from = out.begin() + static_cast<std::ptrdiff_t>(sep == std::string::npos ? 0 : sep + 1);
    // Must be read before the replacement, which removes the blanks it looks for.
    replaced = std::find(from, out.end(), ' ') != out.end();
    std::replace(from, out.end(), ' ', '_');
    return out;
}

FilePromptResult FinishFilePrompt(const FilePromptRequest& request, const std::string& chosen, int filterIndex,
                                  const std::vector<std::string>& openDrawingPaths)
{
    FilePromptResult result;
    result.path = chosen;
    // Opening takes the name exactly as chosen: no blanks are replaced and no open drawing is
    // compared.
    if (request.open) {
        result.accepted = true;
        return result;
    }
    bool replaced = false;
    result.path = ReplaceBlanksInFileName(chosen, replaced);
    if (replaced)
        platform::messages().show("Spaces in the file name have been replaced with underscores\r\nto insure more "
                                  "reliable performance in Spice.",
                                  "Avoid Spaces in Filenames", platform::mb::IconInformation);
    // A drawing saved under its present name skips the check; otherwise its own entry among the
    // open paths would refuse it. The comparison uses the name after blanks were replaced.
    if (result.path != request.fileName) {
        const std::string wanted = platform::nativePathFor(result.path);
        const bool taken = std::any_of(openDrawingPaths.begin(), openDrawingPaths.end(), [&](const std::string& p) {
            // Both sides are brought to native form so that two spellings of one path match. Empty
            // entries are skipped.
            return !p.empty() && platform::equalNamesNoCase(platform::nativePathFor(p), wanted);
        });
        if (taken) {
            platform::messages().show("You cannot give a drawing the same name as an open drawing.\nEither close the "
                                      "original drawing first, or use different name.\n\"" +
                                          result.path + "\"",
                                      "Dravmont", platform::mb::IconError);
            // The refusal leaves accepted false, but path already holds the name with underscores.
            return result;
        }
    }
    if (!request.symbolMode) {
        result.fileType = filterIndex;
        result.saveVersion = SaveVersionForFilter(filterIndex);
    }
    result.accepted = true;
    return result;
}

} // namespace schematic

namespace schematic {

namespace {
// A desktop entry's Exec argument: quoted, with the characters that are
// special inside quotes escaped, and with '\' doubled once more for the
// string-value level of the file.
std::string QuotedExecArgument(const std::string& path)
{
    // Inside the quotes, '"', '`' and '$' get a backslash that is itself doubled for the file, so
    // a$b is written a\\$b. A backslash of the path ends up as four: reading the string value
    // halves them to two, and unquoting leaves one.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        else if (c == '\\')
            quoted += "\\\\\\";
        else if (c == '%')
            quoted += '%'; // a field code's escape
        quoted += c;
    }
    return quoted + "\"";
}
} // namespace

std::string DesktopEntryForProgram(const std::string& shippedEntry, const std::string& programPath)
{
    std::string out;
    std::size_t start = 0;
    while (start < shippedEntry.size()) {
        std::size_t end = shippedEntry.find('\n', start);
        if (end == std::string::npos)
            end = shippedEntry.size();
        std::string line = shippedEntry.substr(start, end - start);
        // Keys are matched at the start of the line, so a TryExec line cannot fall into the Exec
        // branch. TryExec holds a plain path rather than a command line and therefore gets no
        // quotes.
        if (line.starts_with("Exec="))
            line = "Exec=" + QuotedExecArgument(programPath) + " %F";
        else if (line.starts_with("TryExec="))
            line = "TryExec=" + programPath;
        // Each line is written with a newline, so a last line that lacked one gains it.
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

} // namespace schematic
