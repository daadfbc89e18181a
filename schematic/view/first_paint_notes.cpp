/*
 * Builds the texts for an opened drawing whose name or folder is too long, or which is an
 * autosaved copy. Both public functions only return their result, an empty string or no value
 * meaning there is nothing to tell; showing it is left to the caller.
 */
#include "schematic/view/first_paint_notes.h"

namespace schematic {

namespace {

// Fills the first "%d" only, so a text with two numbers is put together from two calls. The text
// must contain the mark: without it find gives npos and replace throws std::out_of_range.
std::string WithNumber(const char* text, std::size_t n)
{
    std::string s(text);
    return s.replace(s.find("%d"), 2, std::to_string(n));
}

// The mark is found before the value goes in, so a "%s" inside a file name stays as it is.
std::string WithText(const char* text, const std::string& value)
{
    std::string s(text);
    return s.replace(s.find("%s"), 2, value);
}

} // namespace

std::string DrawingNameWarning(const std::string& name, const std::string& pathName)
{
    const std::size_t n = name.size();
    // The rest of the path counts its last separator: "C:\work\amp.dwg" with the name "amp.dwg"
    // gives 15 - 7 = 8. A path no longer than the name gives 0 instead of wrapping round as an
    // unsigned value.
    const std::size_t m = pathName.size() > n ? pathName.size() - n : 0;
    // The limits themselves are allowed: 43 characters pass and 44 warn.
    const bool nameLong = n > kDrawingNameLimit;
    const bool folderLong = m > kDrawingFolderLimit;
    if (nameLong && folderLong)
        return WithNumber("Marriks schematic file names are limited to %d characters.", kDrawingNameLimit) +
               WithText("\nThe current name: %s", name) + WithNumber("\nhas %d characters.", n) +
               WithNumber("\nAlso, the path less the file name is limited to %d characters.", kDrawingFolderLimit) +
               WithNumber("\nYour selected path contains %d characters.", m) + "\nThis may cause program instability." +
               "\nPlease use \"File / Save As\" to select shorter path and file names.";
    if (nameLong)
        return WithNumber("Marriks schematic names are limited to %d characters.", kDrawingNameLimit) +
               WithText("\nThe current name: %s", name) +
               WithNumber("\nhas %d characters. This may cause program instability.", n) +
               "\nPlease use \"File / Save As\" to select a shorter name.";
    if (folderLong)
        return WithNumber("The path less the file name is limited to %d characters.", kDrawingFolderLimit) +
               WithNumber("\nYour selected path contains %d characters.", m) + "\nThis may cause program instability." +
               "\nPlease use \"File / Save As\" to select a shorter path.";
    return {};
}

std::optional<AutosaveCaution> AutosaveCautionFor(const std::string& openedPath)
{
    const std::size_t at = openedPath.find("_AS_.DWG");
    // A match at 0 would leave a primary path of just ".dwg". Otherwise "C:\work\amp_AS_.DWG"
    // matches at 11 and gives "C:\work\amp.dwg".
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    AutosaveCaution caution;
    caution.primaryPath = openedPath.substr(0, at) + ".dwg";
    caution.text = WithText(
        "You have opened an Auto-Saved file.\r\n\r\n*** If you opened it INTENTIONALLY because your primary file has "
        "become corupted or lost:\r\n   - Save this file to restore your primary file.\r\n   - You can then continue "
        "working on it.\r\n\r\n*** If you opened it ACCIDENTLY, please close it WITHOUT SAVING,and open your primary "
        "file\r\n       \"%s\" instead.\r\n   - If you save this file, your primary file will be overwritten and any "
        "differences will be lost.",
        caution.primaryPath);
    return caution;
}

} // namespace schematic
