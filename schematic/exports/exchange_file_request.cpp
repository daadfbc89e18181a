#include "schematic/exports/exchange_file_request.h"

namespace schematic {

std::string DefaultExportPath(const std::string& drawingPath, const std::string& title, const std::string& extension)
{
    std::string base = drawingPath.empty() ? title : drawingPath;
    const std::size_t slash = base.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > nameStart)
        base.erase(dot);
    return base + "." + extension;
}

std::string ChosenExportPath(const ChooseExportFile& choose, const ExportFileRequest& request)
{
    if (!choose)
        return {};
    const std::optional<std::string> answer = choose(request);
    return answer ? *answer : std::string();
}

} // namespace schematic
