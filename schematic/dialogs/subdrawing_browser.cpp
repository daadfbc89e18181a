/*
 * Turns file-system folders into list rows and steps through them until one subdrawing is chosen.
 * A folder is read into sorted names, each drawing in it is opened as a compound file for its
 * subdrawing names, and the browser then swaps in the new rows together with the folder text and
 * the places flag. A press looks at the kind of the selected row and either lists further or
 * stores the choice. A folder that cannot be opened leads back to the places, which need no disk
 * access to show.
 */
#include "schematic/dialogs/subdrawing_browser.h"

#include "common/natural_order.h"
#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace schematic {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSubdrawingExtension = "SUBDWG";
constexpr const char* kDrawingExtension = "DWG";

// The text after a name's last '.', empty without one.
std::string ExtensionOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool HasExtension(const std::string& name, const char* extension)
{
    // A name without a dot is turned down first, so a file called just "DWG" is no drawing, while
    // "a.b.dwg" is one.
    return name.rfind('.') != std::string::npos && platform::equalNamesNoCase(ExtensionOf(name), extension);
}

void SortNaturally(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return korvalen::CompareNaturalNoCase(a, b) < 0; });
}

std::string WithSlash(std::string folder)
{
    // An empty folder becomes "/", so callers that mean "no folder" must test for that beforehand.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The folders directly inside a folder, in natural order (none when it
// cannot be read).
std::vector<std::string> FoldersIn(const fs::path& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    // The increment overwrites the error left by is_directory, so an entry whose kind cannot be
    // read is skipped without ending the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            out.push_back(WithSlash(it->path().string()));
    SortNaturally(out);
    return out;
}

} // namespace

std::vector<std::string> SubdrawingPlaces(const std::string& home, const std::string& user)
{
    std::vector<std::string> places{"/"};
    if (!home.empty() && WithSlash(home) != "/")
        places.push_back(WithSlash(home));
    // Without a user name the paths below would be the media folders themselves, and their direct
    // subfolders would be listed as mounts.
    if (user.empty())
        return places;
    for (const char* media : {"/media/", "/run/media/"})
        for (std::string mount : FoldersIn(fs::path(media) / user))
            places.push_back(std::move(mount));
    return places;
}

std::vector<std::string> SessionSubdrawingPlaces()
{
    // getenv gives null for an unset variable, which must not reach a std::string.
    const char* home = std::getenv("HOME");
    const char* user = std::getenv("USER");
    return SubdrawingPlaces(home ? home : "", user ? user : "");
}

std::vector<std::string> SubdrawingsOfDrawing(const std::string& path)
{
    std::unique_ptr<platform::CompoundFile> file;
    const std::uint32_t mode = platform::STGM_READ | platform::STGM_PRIORITY | platform::STGM_SHARE_DENY_NONE;
    if (platform::stg::failed(platform::CompoundFile::open(path, mode, file)) || !file)
        return {};
    std::vector<platform::ElementInfo> elements;
    if (platform::stg::failed(file->elements(elements)))
        return {};
    std::vector<std::string> names;
    for (const platform::ElementInfo& e : elements)
        if (HasExtension(e.name, kSubdrawingExtension))
            names.push_back(e.name.substr(0, e.name.rfind('.')));
    SortNaturally(names);
    return names;
}

std::optional<std::vector<SubdrawingBrowserRow>> ListSubdrawingFolder(const std::string& given)
{
    const std::string folder = WithSlash(given);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // Only a failure to open the folder gives nullopt; an error later in the loop ends it and
    // keeps the entries read so far.
    if (ec)
        return std::nullopt;
    std::vector<std::string> folders;
    std::vector<std::string> drawings;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        if (it->is_directory(kindError))
            folders.push_back(name);
        // Only plain files are opened: a pipe or a device would block.
        else if (it->is_regular_file(kindError) && HasExtension(name, kDrawingExtension))
            drawings.push_back(name);
    }
    SortNaturally(folders);
    SortNaturally(drawings);
    std::vector<SubdrawingBrowserRow> rows;
    for (std::string& name : folders)
        rows.push_back({SubdrawingBrowserRow::Kind::Folder, std::move(name), {}});
    // The drawing's name is repeated on each of its rows, so it is copied, not moved; a drawing
    // without subdrawings adds no row.
    for (const std::string& drawing : drawings)
        for (std::string& sub : SubdrawingsOfDrawing(folder + drawing))
            rows.push_back({SubdrawingBrowserRow::Kind::Subdrawing, drawing, std::move(sub)});
    return rows;
}

// ---- the browser ----

SubdrawingBrowser::SubdrawingBrowser(const std::string& startFolder, std::vector<std::string> places)
    : m_places(std::move(places))
{
    // List would turn an empty folder into "/", so the empty case is sorted out here.
    if (startFolder.empty())
        ListPlaces();
    else
        List(startFolder);
}

void SubdrawingBrowser::List(const std::string& folder)
{
    std::optional<std::vector<SubdrawingBrowserRow>> rows = ListSubdrawingFolder(folder);
    if (!rows) {
        ListPlaces();
        return;
    }
    m_rows = std::move(*rows);
    // The parameter is read after m_rows was replaced, so it must not refer to text inside a row.
    m_folder = WithSlash(folder);
    m_listingPlaces = false;
}

void SubdrawingBrowser::ListPlaces()
{
    m_rows.clear();
    for (const std::string& place : m_places)
        m_rows.push_back({SubdrawingBrowserRow::Kind::Place, place, {}});
    m_folder = kPlacesCaption;
    m_listingPlaces = true;
}

void SubdrawingBrowser::Up()
{
    // While the places are listed m_folder holds the caption, which must not be cut like a path.
    if (m_listingPlaces) {
        ListPlaces();
        return;
    }
    // The folder without its trailing '/', cut after the '/' before it.
    const std::string trimmed = m_folder.substr(0, m_folder.size() - 1);
    // "/home/u/" is trimmed to "/home/u" and gives "/home/"; "/" is trimmed to nothing, has no
    // slash left and gives the places.
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        ListPlaces();
    else
        List(trimmed.substr(0, slash + 1));
}

std::string SubdrawingBrowser::ButtonText(std::optional<std::size_t> selected) const
{
    const bool subdrawing =
        selected && *selected < m_rows.size() && m_rows[*selected].kind == SubdrawingBrowserRow::Kind::Subdrawing;
    return subdrawing ? "Place" : "Open";
}

SubdrawingBrowser::Outcome SubdrawingBrowser::Press(std::optional<std::size_t> selected)
{
    if (!selected || *selected >= m_rows.size()) {
        platform::messages().beep(platform::mb::IconWarning);
        return Outcome::Beep;
    }
    // A copy is taken because List replaces m_rows while the row's text is still in use.
    const SubdrawingBrowserRow row = m_rows[*selected];
    switch (row.kind) {
    case SubdrawingBrowserRow::Kind::Place: List(row.file); return Outcome::Listed;
    case SubdrawingBrowserRow::Kind::Folder: List(m_folder + row.file + "/"); return Outcome::Listed;
    case SubdrawingBrowserRow::Kind::Subdrawing: break;
    }
    // m_folder ends with '/', so the file name can follow directly. A beep or a new listing leaves
    // an earlier choice in place.
    m_drawingPath = m_folder + row.file;
    m_subdrawingName = row.subdrawing;
    return Outcome::Chosen;
}

} // namespace schematic
