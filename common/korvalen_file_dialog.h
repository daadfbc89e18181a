// The suite's open and save dialog: a file dialog with a "&Recent:" list
// of the folders last used for this kind of file (common/recent_folders.h),
// and optional limits on the lengths of names and paths.
#pragma once

#include "common/recent_folders.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace common {

class CKorvalenFileDlg {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;

    // filter: "Text (*.TXT)|*.TXT|All Files (*.*)|*.*||", as the suite's
    // programs write their filters; profile: the program's profile name.
    CKorvalenFileDlg(bool open, std::string default_extension, std::string file_name, std::string filter,
                     QWidget* parent, std::string profile);

    // Before DoModal: the list's section, the folder to start in, whether
    // it is selected rather than the most recent one, and the list's size.
    bool SetRecentFolderSection(const std::string& section, const std::string& initial_folder, bool select_initial,
                                int maximum_count);
    void SetTitle(std::string title) { title_ = std::move(title); }
    int DoModal();
    // The chosen file after IDOK.
    const std::string& GetPathName() const { return path_; }
    // The position of the filter chosen (from 1) after IDOK; 0 before.
    int GetFilterIndex() const { return filter_index_; }

    // Longest file name and folder path accepted; 0 or less: no limit.
    int name_length_limit = -1;
    int path_length_limit = -1;
    // Whether a save asks before it names a file that exists.
    bool confirm_overwrite = true;
    // Selected in the list at start in preference to any other, when listed.
    std::string folder_to_select;

private:
    bool open_;
    std::string default_extension_;
    std::string file_name_;
    std::string filter_;
    QWidget* parent_;
    std::string profile_;
    std::string title_;
    std::string path_;
    int filter_index_ = 0;
    std::unique_ptr<RecentFolderList> recent_;
};

} // namespace common
