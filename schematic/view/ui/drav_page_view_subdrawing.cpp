// The page view's Place Subdrawing command: the drawing is saved first, so
// that the instance's path can be kept relative to it; the "Subdrawings"
// browser chooses the subdrawing; it is placed at the current point.
#include "schematic/view/ui/drav_page_view.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/dialogs/subdrawing_browser.h"
#include "schematic/dialogs/ui/subdrawing_browser_dialog.h"
#include "schematic/document/drawing.h"

#include <filesystem>

namespace schematic {

namespace {

constexpr int kPlaceSubdrawing = 33079;

// The folder of a file path, ending with '/'; empty for an empty path.
std::string FolderOf(const std::string& nativePath)
{
    if (nativePath.empty())
        return {};
    return std::filesystem::path(nativePath).parent_path().string() + "/";
}

} // namespace

bool CDravPageView::HandlesSubdrawingCommand(int id)
{
    return id == kPlaceSubdrawing;
}

void CDravPageView::OnPlaceSubdrawing()
{
    if (!SavedBeforePlacingSubdrawing())
        return;
    CSubdrawingBrowserDlg browser(SubdrawingBrowserFolder(), SessionSubdrawingPlaces(), this);
    const int result = runSubdrawingBrowser ? runSubdrawingBrowser(browser) : browser.exec();
    if (result != CSubdrawingBrowserDlg::kPlace)
        return;
    PlacementSite site = Site();
    Placed(site, schematic::PlaceSubdrawing(site, browser.DrawingPath(), browser.SubdrawingName()));
}

bool CDravPageView::SavedBeforePlacingSubdrawing()
{
    if (!m_drawing.GetPathName().empty())
        return true;
    for (;;) {
        if (platform::messages().show("Before placing a subdrawing you must save the current drawing.", "Dravmont",
                                      platform::mb::IconWarning | platform::mb::OkCancel) != platform::id::Ok)
            return false;
        if (m_drawing.OnFileSave())
            return true;
    }
}

// The drawing was saved, so its own folder is the one last used; a
// drawing without a file starts from the program's folder.
std::string CDravPageView::SubdrawingBrowserFolder() const
{
    const std::string own = FolderOf(platform::nativePathFor(m_drawing.GetPathName()));
    return own.empty() ? FolderOf(platform::programPath()) : own;
}

} // namespace schematic
