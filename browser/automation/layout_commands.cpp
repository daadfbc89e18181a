// The drawing's commands that meet a layout design database: back-annotation
// (the editor's "Back-Annotate from BAE") and the transfer the Export dialog
// runs for a ".ddb" file.
#include "browser/automation/part_browser.h"
#include "browser/exports/layout_database.h"
#include "platform/message_service.h"

namespace browser {

namespace {

// Only a Failed outcome reaches the user, so a cancelled run stays silent; with show false the
// caller reads the error from the result instead.
void tellFailure(const LayoutResult& result, bool show)
{
    if (show && result.outcome == LayoutOutcome::Failed)
        platform::messages().show(result.error, "", platform::mb::Ok | platform::mb::IconWarning);
}

// The drawing's path with the text from its last "." replaced by ".DDB".
std::string defaultDatabasePath(const std::string& drawingPath)
{
    const std::size_t dot = drawingPath.rfind('.');
    // A dot counts only after the last separator: "C:\a.b\amp" becomes "C:\a.b\amp.DDB", not
    // "C:\a.DDB".
    const std::size_t slash = drawingPath.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return drawingPath + ".DDB";
    return drawingPath.substr(0, dot) + ".DDB";
}

} // namespace

LayoutResult ExportLayoutDatabase(SpiceDoc& doc, const std::string& path, int config, bool showMessages)
{
    std::string error;
    // The bridge object must outlive the transfer, which works through its Calls(), so it is held
    // until the function returns.
    auto bridge = LayoutBridgeLibrary::Load(LayoutBridgeLibraryPath(), LayoutOperation::Transfer, error);
    LayoutResult result;
    if (!bridge) {
        result.error = error;
    } else {
        WaitCursor wait(doc.ui());
        result = TransferToLayoutDatabase(doc, bridge->Calls(), path, config);
    }
    tellFailure(result, showMessages);
    return result;
}

LayoutResult PartBrowser::BackAnnotateFromDDB()
{
    std::string error;
    // Loading comes before the drawing check and the file prompt, so a library that can't be
    // loaded is reported before the user has picked a file.
    auto bridge = LayoutBridgeLibrary::Load(LayoutBridgeLibraryPath(), LayoutOperation::BackAnnotation, error);
    LayoutResult result;
    if (!bridge) {
        result.error = error;
        tellFailure(result, true);
        return result;
    }
    if (!drawing.IsAttached())
        return result;
    std::optional<std::string> path = ui().ChooseLayoutDatabase(defaultDatabasePath(drawing.GetProjPathName()));
    if (!path) {
        result.outcome = LayoutOutcome::Cancelled;
        return result;
    }
    // The wait cursor starts after the file prompt, so it covers the database work and not the
    // time spent choosing.
    WaitCursor wait(ui());
    // The callback lets the database code ask which layout to use without knowing the user
    // interface.
    result =
        BackAnnotateFromLayoutDatabase(*this, bridge->Calls(), *path, [this](const std::vector<std::string>& layouts) {
            return ui().ChooseLayout(layouts);
        });
    tellFailure(result, true);
    return result;
}

} // namespace browser
