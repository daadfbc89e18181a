/*
 * Fills the Help menu from a folder and remembers what belongs to each command. The shared folder
 * menu reports folders and files through a callback; accepted files become entries, while text and
 * bitmap files are paired with an entry by caption, ignoring case. Pairing works in either order,
 * because a companion seen first waits for the next entry. The results are kept by command id, and
 * ActionFor and Buttons read them later, so Build has to run first.
 */
#include "schematic/shell/help_menu.h"

#include "platform/text.h"
#include "schematic/shell/about.h"

#include <fstream>

namespace schematic {
namespace {

constexpr const char* kNoHelpFolderText =
    "Either no 'Help' directory was found, or it did not contain subdirectories."
    "\nTo use this menu item, there must be a 'Help' directory containing files"
    "\nand/or additional subdirectories, within the same directory as the Dravmont"
    "\nexicutable program (Drav5).";
constexpr const char* kNoFilesText = "The dirctory represented by this menu item does not contain"
                                     "'.HLP, .HTM, .EXE, or .URL' files.";
constexpr const char* kNoFileForItemText = "No file of the Help folder belongs to this menu item any more.";

// The first line of a text file (its end of line dropped); empty when the
// file cannot be read.
std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (in)
        std::getline(in, line);
    // getline stops at the line feed, so a file with CR LF line ends leaves the carriage return in
    // the text.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

// Both ends are included, so the two message commands 40700 and 40701 count as well as the file
// commands.
bool IsHelpFolderCommand(std::uint32_t id)
{
    return id >= kHelpFolderEmptyId && id <= kHelpFolderLastId;
}

std::string HelpDescriptionFromLine(std::string line)
{
    // The cut comes before the replacement, so the limit counts the text as written in the file,
    // with the two-character "\n" still in it.
    if (line.size() > kHelpDescriptionLimit)
        line.resize(kHelpDescriptionLimit);
    const std::size_t at = line.find("\\n");
    // Two characters become one, and later pairs stay as written: "Filters\nHow to\nuse" breaks
    // after "Filters" and nowhere else.
    if (at != std::string::npos)
        line.replace(at, 2, "\n");
    return line;
}

void HelpFolderMenu::Build(korvalen::MenuItems& help)
{
    descriptions_.clear();
    // Drops what an earlier build left waiting, so that it cannot attach to an entry of this one.
    Reset();
    korvalen::CAutoMenu menu(help);
    menu.Configure(helpFolder_, kHelpFolderEmptyId, kHelpFolderLastId, files_);
    menu.SetExtensions(kHelpFolderExtensions);
    // Capturing this is sound because the menu object, a local, ends with this function.
    menu.SetCallback([this](unsigned id, const std::string& path, bool accepted, std::string& caption) {
        OnFileFound(id, path, accepted, caption);
    });
    menu.Rebuild(kHelpMenuKeptItems);
    // Added after the rebuild so that they come below the folder's entries.
    help.push_back({korvalen::MenuEntry::Kind::Separator, "", 0, {}});
    help.push_back({korvalen::MenuEntry::Kind::Command, drav5::kAboutMenuText, kHelpAboutId, {}});
}

// Clears the pairing state alone; files, descriptions and bitmaps found so far stay.
void HelpFolderMenu::Reset()
{
    caption_.clear();
    current_ = 0;
    pendingText_ = {};
    pendingBitmap_ = {};
}

// A folder (id 0) starts the pairing anew; an entry is remembered with its
// caption; a companion goes to the remembered entry of its caption or
// waits for the next entry.
void HelpFolderMenu::OnFileFound(unsigned id, const std::string& path, bool accepted, const std::string& caption)
{
    // Files in different folders may share a caption, so nothing remembered may cross a folder
    // boundary.
    if (id == 0) {
        Reset();
        return;
    }
    if (accepted) {
        OnEntry(id, caption);
        return;
    }
    const std::string extension = korvalen::FileExtension(path);
    if (extension == ".TXT" || extension == ".BMP")
        OnCompanion(path, caption, extension == ".BMP");
}

// Claims companions that were reported before their entry. If "Filters.bmp" comes first and
// "Filters.htm" next, the bitmap waits and is taken here.
void HelpFolderMenu::OnEntry(unsigned id, const std::string& caption)
{
    caption_ = caption;
    current_ = id;
    if (!pendingText_.value.empty() && platform::equalsNoCase(pendingText_.caption, caption))
        descriptions_[id] = pendingText_.value;
    // The last folder command, 40799, can have a description but no button.
    if (!pendingBitmap_.value.empty() && platform::equalsNoCase(pendingBitmap_.caption, caption) &&
        id <= kLastBitmapButtonId)
        bitmaps_[id] = pendingBitmap_.value;
    // Cleared whether they matched or not: a companion waits for one entry, not for a later one.
    pendingText_ = {};
    pendingBitmap_ = {};
}

void HelpFolderMenu::OnCompanion(const std::string& path, const std::string& caption, bool bitmap)
{
    const std::string value = bitmap ? path : HelpDescriptionFromLine(ReadFirstLine(path));
    // An unreadable text file or one with an empty first line counts as no companion and leaves a
    // waiting one untouched.
    if (value.empty())
        return;
    // current_ is 0 until the folder has produced an entry, so an empty caption_ cannot match by
    // chance.
    if (current_ != 0 && platform::equalsNoCase(caption_, caption)) {
        if (!bitmap)
            descriptions_[current_] = value;
        else if (current_ <= kLastBitmapButtonId)
            bitmaps_[current_] = value;
        return;
    }
    (bitmap ? pendingBitmap_ : pendingText_) = {caption, value};
}

HelpFolderAction HelpFolderMenu::ActionFor(std::uint32_t id) const
{
    using Kind = HelpFolderAction::Kind;
    // The two message ids lie inside the folder range, so they are answered before the file
    // lookup.
    if (id == kHelpFolderEmptyId)
        return {Kind::Message, kNoHelpFolderText, {}};
    if (id == kHelpFolderNoFilesId)
        return {Kind::Message, kNoFilesText, {}};
    if (!IsHelpFolderCommand(id))
        return {};
    // An id in the range may have no file after the latest build, for instance when the folder now
    // holds fewer files; the user then gets a message instead of an empty path.
    const auto it = files_.find(id);
    if (it == files_.end() || it->second.empty())
        return {Kind::Message, kNoFileForItemText, {}};
    return {Kind::Open, {}, it->second};
}

BitmapButtonList HelpFolderMenu::Buttons(const std::string& installRoot) const
{
    return EditorBitmapButtons(bitmaps_, descriptions_, installRoot);
}

} // namespace schematic
