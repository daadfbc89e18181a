// The rules of the "Net List Errors" window: the parts of the current
// configuration whose net list text still holds "???" or "unknown", each
// selected in the drawing on request, and taken off the list as soon as it
// has been repaired (checked each time the user comes back to the window).
#pragma once

#include <string>
#include <vector>

namespace browser {

class CBrowserApp;
class PartBrowser;
class SpiceDoc;

class NetListErrorsList {
public:
    struct Entry {
        std::string name; // the reference designator, "unknown" when empty
        int part = -1;
    };

    explicit NetListErrorsList(PartBrowser& doc);

    // The document is still open; a window that outlives it does nothing.
    bool DocumentAlive() const;
    PartBrowser* document() const { return DocumentAlive() ? &doc_ : nullptr; }

    // Lists the given unhappy parts (as the simulation request's check found
    // them) and selects the first in the drawing; true when there is one.
    bool Fill(const std::vector<int>& parts);
    const std::vector<Entry>& entries() const { return entries_; }
    int current() const { return current_; }
    // Set when a re-check found the list empty.
    bool exhausted() const { return exhausted_; }

    // The user picked an entry: its part is selected in the drawing.
    void Select(int entry);
    // Opens the property sheet of the current entry's part and redraws it.
    void OpenCurrent();
    // The window became active: the current entry's part is checked again
    // and dropped when it left the configuration or was repaired.
    void Recheck();

private:
    bool StillUnhappy(int part);
    void FindInDrawing(int part);

    PartBrowser& doc_;
    CBrowserApp& app_;
    const SpiceDoc* key_; // the document as the program context lists it
    std::vector<Entry> entries_;
    int current_ = -1;
    bool exhausted_ = false;
};

} // namespace browser
