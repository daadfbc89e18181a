/*
 * Builds the PDF path offered for a print from a name and a folder that are chosen independently,
 * so the name can come from the drawing while the folder comes from the last PDF.
 */
#include "schematic/shell/print_file.h"

#include "common/recent_folders.h"
#include "platform/paths.h"

#include <filesystem>
#include <vector>

namespace drav5 {

namespace {

std::string PdfNameFor(const std::string& drawingPath, const std::string& drawingTitle)
{
    // Only the last extension is cut: "amp.v2.dwg" gives "amp.v2.pdf". A name with an empty stem
    // passes the choice on to the next.
    for (const std::string& name : {drawingPath, drawingTitle}) {
        const std::filesystem::path native(platform::nativePathForEitherForm(name));
        if (!native.stem().empty())
            return native.stem().string() + ".pdf";
    }
    return "print.pdf";
}

std::string FolderOfFile(const std::string& path)
{
    if (path.empty())
        return {};
    return std::filesystem::path(platform::nativePathForEitherForm(path)).parent_path().string();
}

} // namespace

std::string PdfPrintFile(const std::string& drawingPath, const std::string& drawingTitle,
                         const std::string& lastChosenPdf)
{
    std::vector<std::string> folders;
    // The order is the preference; a file whose path has no folder part adds no candidate.
    for (const std::string& file : {lastChosenPdf, drawingPath})
        if (const std::string folder = FolderOfFile(file); !folder.empty())
            folders.push_back(folder);
    const std::string folder = common::DocumentDialogFolder({}, folders);
    return (std::filesystem::path(folder) / PdfNameFor(drawingPath, drawingTitle)).string();
}

} // namespace drav5
