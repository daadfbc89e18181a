/*
 * Runs one library's editing session as a chain of questions and steps, each of which answers
 * whether the window may go on. Open loads the text and picks the first listed part. Later the
 * window hands in the fields it shows, and these are compared with the fields stored in the text
 * before the session moves on. Saving and closing share one save loop, and a Stay from a question
 * ends the chain at once, so the steps after it do not run.
 */
#include "dbbuilder/library_edit_rules.h"

#include "platform/message_service.h"
#include "platform/user_folders.h"

#include <filesystem>

namespace dbbuilder {

namespace {

int Ask(const std::string& text, const std::string& caption, std::uint32_t buttons)
{
    return platform::messages().show(text, caption, buttons | platform::mb::IconQuestion);
}

const char* OccasionText(PendingOccasion occasion)
{
    switch (occasion) {
    case PendingOccasion::NextPart: return "\nbefore continuing to the next part?";
    case PendingOccasion::Saving: return "\nbefore saving this library?";
    case PendingOccasion::Closing: return "\nbefore closing this library?";
    }
    return "";
}

} // namespace

bool IsInFolder(const std::string& path, const std::string& folder)
{
    std::error_code pathError, folderError;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, pathError);
    const std::filesystem::path within =
        resolved.lexically_relative(std::filesystem::weakly_canonical(folder, folderError));
    // For the folder /a/b, the path /a/b/c gives "c" and counts as inside, while /a/bc gives
    // "../bc" and does not. Comparing the first path element rather than a text prefix is what
    // tells these two apart. The folder itself gives "." and counts as inside. An error in
    // resolving either path answers false.
    return !pathError && !folderError && !within.empty() && *within.begin() != "..";
}

std::string BundledLibraryText(const std::string& path)
{
    return "\"" + path +
           "\" is a library of the installation, which is only read.\n"
           "Your own libraries belong in \"" +
           platform::userLibraryFolder() +
           "\" (Import Spice Model puts its models there): edit one there, then update the part database, "
           "which compiles the bundled libraries and yours.";
}

bool LibraryEditRules::RefusedAsBundled(const std::string& path) const
{
    if (installRoot_.empty() || !IsInFolder(path, installRoot_))
        return false;
    platform::messages().show(BundledLibraryText(path), "Bundled Library", platform::mb::IconWarning);
    return true;
}

bool LibraryEditRules::Open(const std::string& path)
{
    if (RefusedAsBundled(path))
        return false;
    if (!editor_.Open(path)) {
        platform::messages().show(LibraryEditor::OpenErrorText(path), "Library Open Error", platform::mb::IconError);
        return false;
    }
    parts_ = editor_.PartsList();
    // The first listed part need not be number 0: PartsList leaves out some parts but keeps the
    // numbering of all.
    current_ = parts_.empty() ? -1 : parts_.front().part;
    return true;
}

std::string LibraryEditRules::FileName() const
{
    return std::filesystem::path(editor_.path()).filename().string();
}

std::string LibraryEditRules::Title() const
{
    return "Edit Library - " + FileName();
}

std::string LibraryEditRules::ShownName() const
{
    // The name is cut at its first blank or tab. A part missing from the list, such as one whose
    // part number is empty, falls through to its stored field.
    for (const ListedPart& p : parts_)
        if (p.part == current_)
            return p.name.substr(0, p.name.find_first_of(" \t"));
    return CurrentFields().partNumber;
}

Proceed LibraryEditRules::AskPending(const PartFields& shown, PendingOccasion occasion)
{
    if (current_ < 0 || shown == CurrentFields())
        return Proceed::Go;
    const std::string name = ShownName();
    const int answer = Ask("Do you wish to update the part information for\n       " + name + OccasionText(occasion),
                           "Update " + name + " Part Info?", platform::mb::YesNoCancel);
    if (answer == platform::id::Cancel)
        return Proceed::Stay;
    // Yes changes the text in memory; the disk is written by SaveLibrary alone.
    if (answer == platform::id::Yes)
        Apply(shown);
    return Proceed::Go;
}

bool LibraryEditRules::Apply(const PartFields& shown)
{
    if (current_ < 0 || !editor_.Apply(current_, shown))
        return false;
    // Names and the SRC and SYM marks come from the text, so the list is stale after a change.
    parts_ = editor_.PartsList();
    return true;
}

Proceed LibraryEditRules::SaveLibrary(bool askFirst)
{
    if (!editor_.modified())
        return Proceed::Go;
    // Without the first question there is no Cancel button, so a No later in the loop gives up the
    // save and still answers Go.
    const std::uint32_t buttons = askFirst ? platform::mb::YesNoCancel : platform::mb::YesNo;
    if (askFirst) {
        const int answer =
            Ask("Do you wish to save your changes before closing " + FileName() + "?", "Save Changes?", buttons);
        if (answer != platform::id::Yes)
            return answer == platform::id::Cancel ? Proceed::Stay : Proceed::Go;
    }
    std::string target; // empty: the library's own file
    for (bool cancelled = false;;) {
        // After a cancelled or refused choice the save is skipped and the question comes again.
        // Without this test an empty target would be taken for the library's own file.
        if (!cancelled && editor_.Save(target))
            return Proceed::Go;
        const std::string error = cancelled || editor_.error().empty() ? std::string() : editor_.error() + "\n";
        const int answer =
            Ask(error + "Do you wish to try saving to another drive or file?\nSelecting No will result "
                        "in the current changes not being saved to disk.",
                std::string(cancelled ? "Cancelled" : "Error") + " Saving " + FileName() + " to Disk", buttons);
        if (answer != platform::id::Yes)
            return answer == platform::id::Cancel ? Proceed::Stay : Proceed::Go;
        target = chooseFile_ ? chooseFile_() : std::string();
        cancelled = target.empty() || RefusedAsBundled(target);
    }
}

Proceed LibraryEditRules::Save(const PartFields& shown)
{
    if (AskPending(shown, PendingOccasion::Saving) == Proceed::Stay)
        return Proceed::Stay;
    return SaveLibrary(false);
}

Proceed LibraryEditRules::Done(const PartFields& shown)
{
    if (AskPending(shown, PendingOccasion::Closing) == Proceed::Stay)
        return Proceed::Stay;
    if (SaveLibrary(true) == Proceed::Stay)
        return Proceed::Stay;
    // Reached after both questions were passed, because it uses up the ".tmp" copy that a session
    // still going on needs for its backup.
    editor_.Done();
    return Proceed::Go;
}

} // namespace dbbuilder
