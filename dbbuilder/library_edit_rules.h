// The rules of the Edit Library window without its widgets: the part shown,
// the question about edits not applied yet, Apply, Save (also Escape and the
// close box) and Done with their questions, the retry after a failed save,
// and the backup when the window ends. Questions go through the suite's
// message service; the save-file dialog is a function the window gives.
#pragma once

#include "dbbuilder/library_editor.h"

#include <functional>
#include <string>
#include <vector>

namespace dbbuilder {

// Whether `path` lies in `folder` (both native; links and ".." resolved as
// far as the paths exist).
bool IsInFolder(const std::string& path, const std::string& folder);
// What the user is told of a library of the install that was to be edited.
std::string BundledLibraryText(const std::string& path);

enum class PendingOccasion { NextPart, Saving, Closing };
// What the window does after a question: go on, or stay where it is.
enum class Proceed { Go, Stay };

class LibraryEditRules {
public:
    // Asks for another file to save to; empty when cancelled.
    using ChooseFile = std::function<std::string()>;
    explicit LibraryEditRules(ChooseFile chooseFile) : chooseFile_(std::move(chooseFile)) {}

    // The install root (native): its libraries are bundled with the suite
    // and only read, so a library there is not opened and no save goes
    // there; the user's own libraries are in platform::userLibraryFolder.
    // Empty (the default): no folder is refused.
    void SetInstallRoot(std::string installRoot) { installRoot_ = std::move(installRoot); }

    // Opens the library; a failure, or a library of the install, shows why
    // and answers false (the window is then not shown).
    bool Open(const std::string& path);
    const LibraryEditor& editor() const noexcept { return editor_; }
    // "Edit Library - <file name and extension>".
    std::string Title() const;

    // The parts list, and the part shown (-1 when none).
    const std::vector<ListedPart>& parts() const noexcept { return parts_; }
    int current() const noexcept { return current_; }
    void Show(int part) noexcept { current_ = part; }
    PartFields CurrentFields() const { return editor_.Fields(current_); }

    // Before the shown part is left: when the shown fields differ from the
    // part's, asks whether to apply them (Yes applies; Cancel stays).
    Proceed AskPending(const PartFields& shown, PendingOccasion occasion);
    // Apply: true when the library text changed (the list is made again).
    bool Apply(const PartFields& shown);
    // Save (also Escape): the pending question, then a save without asking.
    Proceed Save(const PartFields& shown);
    // Done: the pending question, the question whether to save, the save,
    // and the backup; Go closes the window.
    Proceed Done(const PartFields& shown);

private:
    Proceed SaveLibrary(bool askFirst);
    std::string ShownName() const;
    std::string FileName() const;

    // True, after telling the user, for a path in the install.
    bool RefusedAsBundled(const std::string& path) const;

    ChooseFile chooseFile_;
    std::string installRoot_;
    LibraryEditor editor_;
    std::vector<ListedPart> parts_;
    int current_ = -1;
};

} // namespace dbbuilder
