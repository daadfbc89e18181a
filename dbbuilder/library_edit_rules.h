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

enum class PendingOccasion { NextPart, Saving, Closing };
// What the window does after a question: go on, or stay where it is.
enum class Proceed { Go, Stay };

class LibraryEditRules {
public:
    // Asks for another file to save to; empty when cancelled.
    using ChooseFile = std::function<std::string()>;
    explicit LibraryEditRules(ChooseFile chooseFile) : chooseFile_(std::move(chooseFile)) {}

    // Opens the library; a failure shows "Library Open Error" and answers
    // false (the window is then not shown).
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

    ChooseFile chooseFile_;
    LibraryEditor editor_;
    std::vector<ListedPart> parts_;
    int current_ = -1;
};

} // namespace dbbuilder
