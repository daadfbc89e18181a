// The recently used folders of one kind of file, as the suite's file dialog
// offers them: each folder is a value of one section of the program's
// per-user profile, its name the folder as this machine names it (without a
// trailing slash, except the root "/"), its data the time of the folder's last use (seconds since
// 1970, a signed 32-bit number). The folder a dialog starts in is stamped
// when the list is prepared and never dropped as the least recently used;
// the folder of every file chosen is stamped again; when the list is full
// the least recently used other folder makes room.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace common {

struct RecentFolder {
    std::string path;
    std::int32_t last_used = 0;
};

class RecentFolderList {
public:
    // Seconds since 1970; tests give a clock of their own.
    using Clock = std::function<std::int64_t()>;

    // profile: the program's profile name ("Pellmark", "Trova5"); section:
    // the list's own ("OutFilePaths").
    RecentFolderList(std::string profile, std::string section, Clock clock = {});

    // Records the folder the dialog starts in (a trailing slash dropped),
    // whether it is selected at start rather than the most recent one, and
    // how many folders the list may hold. Stamps the folder unless it holds
    // a stamp from 1 to 100 already, and makes it the process's current
    // folder, creating it when it does not exist and lies outside the
    // install tree. False when the stamp cannot be written (nothing else
    // done) or the folder cannot be made current. Here and below, folders
    // and paths may come in the stored form ("C:\\home\\ann\\"); they are
    // used as this machine names them.
    bool SetRecentFolderSection(const std::string& initial_folder, bool select_initial, int maximum_count);

    // The folders of the section; stamps later than now (a clock that was
    // wrong when they were written) are set to now, in the profile too, and
    // folders named in the stored form take their native names there.
    std::vector<RecentFolder> Load();
    // The folder to show first: folder_to_select when listed (case
    // ignored; when it is not listed, none), else the initial folder when it
    // is to be selected, else the most recently used; empty for an empty list.
    std::string FolderToSelect(const std::vector<RecentFolder>& folders, const std::string& folder_to_select) const;
    // The folder of a chosen file is stamped. A folder new to a full list
    // (as many folders as the maximum) makes room: the least recently used
    // folder other than the initial one is dropped. A folder already listed
    // only gets its new stamp, so the list keeps its size and its folders.
    // Nothing for a path without a folder.
    void RememberFolder(const std::string& file_path);
    // Drops a folder that is gone.
    void Remove(const std::string& folder);

    const std::string& initial_folder() const { return initial_folder_; }

private:
    std::int64_t now() const;

    std::string profile_;
    std::string section_;
    Clock clock_;
    std::string initial_folder_;
    bool select_initial_ = false;
    int maximum_count_ = 25;
};

// What the user chose when a listed folder was not found: look again,
// take it off the list, or (Escape, a box that could not be shown) leave
// the list as it is and stay where the dialog is.
enum class MissingFolderAction { TryAgain, Remove, Keep };
// From the answer of the box with the buttons "Try Again" and "Remove Path".
MissingFolderAction MissingFolderActionOf(int answer) noexcept;
// The question's text.
std::string MissingFolderMessage(const std::string& folder);

// A folder path as the list keeps it: native, without a trailing slash,
// except "/".
std::string RecentFolderName(std::string folder);

// The folder a document's Save dialog starts in: the folder of the
// document's path when that folder exists, else the first existing one of
// the fallbacks, else the user's home; never the program's own folder.
std::string DocumentDialogFolder(const std::string& document_path, const std::vector<std::string>& fallbacks = {});

} // namespace common
