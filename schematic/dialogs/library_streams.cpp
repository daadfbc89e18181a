/*
 * Lists, deletes and renames the elements of an open library storage, asking the user before a
 * delete or a rename. LibraryStreamsList keeps one flag for changes, and Cancel asks about
 * discarding them only while that flag is set. RenameStream works apart from the list and does not
 * touch the flag, so the caller reports the end of the rename dialog through RenameDialogClosed.
 */
#include "schematic/dialogs/library_streams.h"

#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "symbols/qe_ole_storage.h"

#include <algorithm>
#include <cctype>

namespace schematic {

namespace {

constexpr const char* kSureCaption = "Are you sure?";

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string LowerAscii(std::string text)
{
    // tolower is defined only for unsigned char values and EOF, so a negative char is converted
    // first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool AskedYes(const std::string& question)
{
    return platform::messages().show(question, kSureCaption, platform::mb::YesNo | platform::mb::IconQuestion) ==
           platform::id::Yes;
}

} // namespace

std::vector<std::string> LibraryStreamsList::Names() const
{
    std::vector<std::string> names;
    std::vector<platform::ElementInfo> elements;
    // A missing storage or a failed listing gives an empty list, with no message.
    if (m_storage.GetStorage() && platform::stg::succeeded(m_storage.GetStorage()->elements(elements)))
        for (const platform::ElementInfo& e : elements)
            names.push_back(e.name);
    // Names equal but for case fall back to the exact comparison, which keeps the order fixed:
    // "Abc" comes before "abc".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = LowerAscii(a), lb = LowerAscii(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

bool LibraryStreamsList::Delete(const std::string& name)
{
    if (name.empty() || !AskedYes("Delete the symbol " + Quoted(name) + "?"))
        return false;
    if (!platform::stg::succeeded(m_storage.DeleteStream(name)))
        return false;
    // Set only once the storage has accepted the deletion; a declined or failed one adds no
    // change.
    m_changed = true;
    return true;
}

bool LibraryStreamsList::MayCancel() const
{
    return !m_changed || AskedYes("Discard all changes?");
}

RenameStreamOutcome RenameStream(CQeOleStorage& storage, const std::string& oldName, const std::string& newName)
{
    // Both names are cut before the question, so the user confirms the names that the storage
    // receives.
    const std::string from = oldName.substr(0, kStreamNameLimit), to = newName.substr(0, kStreamNameLimit);
    if (to.empty()) {
        platform::messages().beep(platform::mb::IconWarning);
        return RenameStreamOutcome::Beeped;
    }
    if (!AskedYes("Rename " + Quoted(from) + " to " + Quoted(to) + "?"))
        return RenameStreamOutcome::Declined;
    if (storage.StreamExists(to)) {
        platform::messages().show("There is already a symbol named " + Quoted(to) + "!", "Error",
                                  platform::mb::Ok | platform::mb::IconWarning);
        return RenameStreamOutcome::NameTaken;
    }
    // A refused rename keeps the dialog open with a message, rather than
    // ending with OK as though the symbol had its new name.
    if (!platform::stg::succeeded(storage.RenameStream(from, to))) {
        platform::messages().show("The symbol " + Quoted(from) + " could not be renamed to " + Quoted(to) + ".",
                                  "Error", platform::mb::Ok | platform::mb::IconWarning);
        return RenameStreamOutcome::Failed;
    }
    return RenameStreamOutcome::Renamed;
}

} // namespace schematic
