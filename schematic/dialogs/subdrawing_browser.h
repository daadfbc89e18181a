// The rules of the "Subdrawings" browser, without windows: what the list
// shows for a folder (its folders, then one row per subdrawing of each
// drawing in it), the places listed above every folder ("My Computer": the
// file-system root, the home folder and the mounted media), going up one
// folder, and what the list's button says and does for a selection.
//
// Folders are native paths ending with '/'. A drawing is a file whose
// extension is "DWG" in any case; its subdrawings are the elements of its
// compound file's root whose names end with ".SUBDWG" in any case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

// What the folder field shows while the places are listed.
inline constexpr const char* kPlacesCaption = "My Computer";

// One row of the list.
struct SubdrawingBrowserRow {
    enum class Kind { Folder, Subdrawing, Place };
    Kind kind = Kind::Folder;
    // Column "Files": the folder's name, the drawing's file name, or the
    // place's path (ending with '/').
    std::string file;
    // Column "Subdrawings": the subdrawing's name (stored bytes), else empty.
    std::string subdrawing;
    friend bool operator==(const SubdrawingBrowserRow&, const SubdrawingBrowserRow&) = default;
};

// The places of "My Computer": "/", the home folder, and every folder
// directly under /media/<user> and /run/media/<user> (in natural order);
// each ends with '/'. An empty home or user leaves out what needs it.
std::vector<std::string> SubdrawingPlaces(const std::string& home, const std::string& user);
// The places of this session (HOME and USER of the environment).
std::vector<std::string> SessionSubdrawingPlaces();

// The rows of a folder (a trailing '/' is added when missing): its folders
// in natural order, then one row per subdrawing of each drawing, drawings
// and their subdrawings in natural order. Nothing when the folder cannot be
// listed.
std::optional<std::vector<SubdrawingBrowserRow>> ListSubdrawingFolder(const std::string& folder);
// The subdrawing names (without ".SUBDWG") in a drawing file, in natural
// order; none when it is not a compound file or cannot be read.
std::vector<std::string> SubdrawingsOfDrawing(const std::string& path);

class SubdrawingBrowser {
public:
    // What the button did.
    enum class Outcome { Beep, Listed, Chosen };

    // Lists the start folder (the places when it cannot be listed or is
    // empty).
    SubdrawingBrowser(const std::string& startFolder, std::vector<std::string> places);

    // The folder field: the current folder, or "My Computer".
    const std::string& Folder() const { return m_folder; }
    bool ListingPlaces() const { return m_listingPlaces; }
    const std::vector<SubdrawingBrowserRow>& Rows() const { return m_rows; }

    // Lists a folder; a folder that cannot be listed gives the places.
    void List(const std::string& folder);
    void ListPlaces();
    // "Directory ^": the parent folder; above a place's top ("/"), the places.
    void Up();

    // The button's caption for a selected row: "Place" for a subdrawing,
    // "Open" for anything else or no selection.
    std::string ButtonText(std::optional<std::size_t> selected) const;
    // The button is available only while a row is selected.
    static bool ButtonEnabled(std::optional<std::size_t> selected) { return selected.has_value(); }
    // The button (and a double click): no selection beeps; a place or a
    // folder is listed; a subdrawing is chosen.
    Outcome Press(std::optional<std::size_t> selected);

    // The choice after Press answered Chosen: the drawing's path and the
    // subdrawing's name.
    const std::string& DrawingPath() const { return m_drawingPath; }
    const std::string& SubdrawingName() const { return m_subdrawingName; }

private:
    std::vector<std::string> m_places;
    std::string m_folder;
    bool m_listingPlaces = false;
    std::vector<SubdrawingBrowserRow> m_rows;
    std::string m_drawingPath;
    std::string m_subdrawingName;
};

} // namespace schematic
