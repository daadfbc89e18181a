// The rules of the "File Streams" dialog (the symbols of a symbol library,
// deleted or renamed) and of its "Rename File Stream" dialog, without
// windows. They work on a library opened transacted: the caller commits
// after OK and lets the storage go uncommitted after Cancel, so a cancelled
// dialog leaves the file as it was. Questions and beeps go to
// platform::messages().
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CQeOleStorage;

namespace schematic {

// Names longer than this are cut by the dialogs' edits.
inline constexpr std::size_t kStreamNameLimit = 32;

class LibraryStreamsList {
public:
    explicit LibraryStreamsList(CQeOleStorage& storage) : m_storage(storage) {}

    // The names of the library's root elements, sorted without regard to case.
    std::vector<std::string> Names() const;
    // "Delete the symbol "name"?"; on Yes the element goes. True when it went.
    bool Delete(const std::string& name);
    // The rename dialog has closed, whatever it answered: the list changes.
    void RenameDialogClosed() { m_changed = true; }
    bool Changed() const { return m_changed; }
    // Whether Cancel may close the dialog: nothing changed, or "Discard all
    // changes?" answered Yes.
    bool MayCancel() const;

private:
    CQeOleStorage& m_storage;
    bool m_changed = false;
};

// What OK of the rename dialog did.
enum class RenameStreamOutcome {
    Beeped,    // the new name is empty
    Declined,  // the question was not answered Yes
    NameTaken, // the library holds that name already (any case)
    Failed,    // the library refused the name (too long for the file, bad characters)
    Renamed,   // the dialog ends with OK
};

// The rename dialog's OK with the names its edits hold (cut to the limit).
RenameStreamOutcome RenameStream(CQeOleStorage& storage, const std::string& oldName, const std::string& newName);

} // namespace schematic
