// The rules of the editor's open and save dialog for drawings and symbol
// libraries, apart from the dialog itself (ui/doc_manager_qt runs it): the
// filter, default extension, name limits and recent-folder list a request
// gets, and what a chosen name turns into (blanks of the file name replaced,
// a name that another open drawing has refused, the file version of the
// chosen save filter). Also the shell's open and print requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace schematic {

struct FilePromptRequest {
    bool open = true;                // Open; otherwise Save As
    bool symbolMode = false;         // the Open Symbol command's dialog
    std::string fileName;            // the name the dialog starts with
    std::string firstRecentFile;     // the newest entry of the recent-drawing list
    std::string programFolder;       // initial folder of the drawing folders (Open)
    std::string symbolLibraryFolder; // initial folder in symbol mode
};

struct FileDialogPlan {
    bool open = true;
    std::string filter;
    std::string defaultExtension;
    // The name the dialog offers: the file's own name, native, without its
    // folder (the dialog opens in initialFolder), whichever form the
    // request's path came in.
    std::string fileName;
    int nameLengthLimit = -1;  // longest file name; -1: none
    int pathLengthLimit = -1;  // longest folder path; -1: none
    std::string recentSection; // "DwgPaths" or "SymPaths"
    std::string initialFolder;
    std::string folderToSelect; // the folder of the newest recent drawing
    int maximumFolders = 25;
    bool selectInitial = false;
};

FileDialogPlan PlanFileDialog(const FilePromptRequest& request);

struct FilePromptResult {
    bool accepted = false;
    std::string path;
    // The position of the chosen save filter (from 1), 0 for Open or symbol
    // mode; and the file version it writes (0: keep the version in effect).
    int fileType = 0;
    std::int32_t saveVersion = 0;
};

// What a name chosen with OK gives. Save As: blanks of the file name become
// underscores (with a note to the user), and a name that another open
// drawing has (compared ignoring case) is refused with a message.
FilePromptResult FinishFilePrompt(const FilePromptRequest& request, const std::string& chosen, int filterIndex,
                                  const std::vector<std::string>& openDrawingPaths);

// The file name with every blank after the last folder separator replaced
// by an underscore; replaced tells whether there was one.
std::string ReplaceBlanksInFileName(const std::string& path, bool& replaced);

} // namespace schematic

namespace schematic {

// The shipped desktop entry (share/applications/korvalen-drav5.desktop of the
// install root) with its Exec and TryExec lines naming the program at
// programPath, quoted as desktop entries require, ready to be written into a
// user's applications folder.
std::string DesktopEntryForProgram(const std::string& shippedEntry, const std::string& programPath);

} // namespace schematic
