// The open-file dialog that filter libraries show for Load with an empty
// name: the suite's file dialog with the library's own recent-folder list.
// It links Qt Widgets, so only a library module (never a core library)
// includes it. Without a QApplication in the loading program (a headless
// client) no dialog is shown and the answer is "cancelled".
#pragma once

#include "common/korvalen_file_dialog.h"

#include <QApplication>

#include <string>
#include <vector>

namespace filters {

// One entry of the dialog's type list: a display name and its patterns,
// separated by ";" ("*.TXT;*.CSD").
struct FileTypeFilter {
    std::string name;
    std::string patterns;
};

// What a filter's dialog shows: the title, the type list, and the recent
// folders of section in the library's profile (folder: where it starts;
// select_initial: that folder rather than the latest one is chosen in the
// list at start).
struct OpenFileRequest {
    std::string profile;
    std::string section;
    std::string title;
    std::string folder;
    bool select_initial = false;
    int most_folders = 25;
    std::vector<FileTypeFilter> types;
};

// The chosen path, or an empty one when the user cancels or no dialog can
// be shown.
inline std::string ChooseFileToOpen(const OpenFileRequest& request)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    std::string filter;
    for (const FileTypeFilter& type : request.types)
        filter += type.name + "|" + type.patterns + "|";
    common::CKorvalenFileDlg dialog(true, "", "", filter + "|", nullptr, request.profile);
    dialog.SetRecentFolderSection(request.section, request.folder, request.select_initial, request.most_folders);
    dialog.SetTitle(request.title);
    return dialog.DoModal() == common::CKorvalenFileDlg::IDOK ? dialog.GetPathName() : std::string();
}

} // namespace filters
