/*
 * Covers how documents are named and how their files are chosen: the strings of a document type,
 * untitled numbering, the plan for a file dialog and the handling of its answer. A
 * FilePromptRequest goes to PlanFileDialog before the dialog and, with the chosen path, to
 * FinishFilePrompt after it, so neither step needs a window here. Messages are recorded instead of
 * being shown, and the save folder test works on real folders and the HOME variable. The last test
 * rewrites a desktop entry for a given program path.
 */
#include "schematic/shell/doc_manager.h"
#include "schematic/shell/doc_template.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace schematic {
namespace {

TEST(DocTemplate, DocumentStringsSplitIntoTheirParts)
{
    const DocumentStrings& d = DrawingDocumentStrings();
    EXPECT_EQ(d.windowTitle, "");
    EXPECT_EQ(d.docName, "Untitled");
    // The dot belongs to this part, whereas DefaultExtensionOf gives the extension without it.
    EXPECT_EQ(d.filterExt, ".DWG");
    EXPECT_EQ(d.regFileTypeId, "Drav5.Document");
    EXPECT_EQ(d.regFileTypeName, "Drav5 Document");
    EXPECT_EQ(SymbolDocumentStrings().windowTitle, "Dravmont Symbol Editor");
    // A short string leaves the rest empty.
    EXPECT_EQ(ParseDocumentString("Title\nName").fileNewName, "");
}

TEST(DocTemplate, DefaultExtensionComesFromTheFilter)
{
    EXPECT_EQ(DefaultExtensionOf(kDrawingOpenFilter), "DWG");
    EXPECT_EQ(DefaultExtensionOf(kSymbolOpenFilter), "SYM");
    // The first save patterns are written "* DWG": the blank is skipped too.
    EXPECT_EQ(DefaultExtensionOf(kDrawingSaveFilter), "DWG");
    // A pattern that breaks off before its extension yields an empty string, while one that merely
    // lacks the closing bar, as in the next line, is read to the end of the text.
    EXPECT_EQ(DefaultExtensionOf("Broken (*"), "");
    EXPECT_EQ(DefaultExtensionOf("Open end|*.TXT"), "TXT");
}

TEST(DocTemplate, UntitledNumbering)
{
    struct Step {
        std::vector<std::string> open;
        const char* title;
    };
    // Two new drawings, the first closed, a third: numbering goes on from the
    // count; an open "Untitled12" makes 1 count as in use.
    const std::vector<Step> steps = {
        {{}, "Untitled1"},
        {{"Untitled1"}, "Untitled2"},
        {{"Untitled2"}, "Untitled3"},
    };
    // One object serves all the steps, because the count it carries from step to step is what is
    // being tested.
    UntitledTitles titles("Untitled");
    for (const Step& s : steps) {
        EXPECT_EQ(titles.NextTitle(s.open), s.title);
        titles.DocumentCreated();
    }
    UntitledTitles fresh("Untitled");
    EXPECT_EQ(fresh.NextTitle({"Untitled12", "Untitled2"}), "Untitled3");
    // The count moved without any DocumentCreated call: NextTitle itself steps over numbers in
    // use. Here 1 and 2 are taken, so the count ends at 2 and the title gets 3.
    EXPECT_EQ(fresh.UntitledCount(), 2);
    // With an empty base name the title is a bare "Untitled", with no number.
    EXPECT_EQ(UntitledTitles("").NextTitle({}), "Untitled");
}

TEST(DocTemplate, D1FilesAreTriedAsDrawings)
{
    // The extension must match as a whole, in either letter case, and belong to the file name:
    // ".d10" fails, and so does a folder called "work.d1".
    EXPECT_TRUE(IsNativeDrawingByExtension("/work/amp.d1"));
    EXPECT_TRUE(IsNativeDrawingByExtension("C:\\work\\amp.D1"));
    EXPECT_FALSE(IsNativeDrawingByExtension("/work/amp.d10"));
    EXPECT_FALSE(IsNativeDrawingByExtension("/work.d1/amp"));
}

TEST(DocManager, DialogPlans)
{
    // The open flag and symbol mode stay at their defaults, which ask for opening a drawing. The
    // later requests are copies of this one, so each sets only what differs.
    FilePromptRequest open;
    open.firstRecentFile = "/home/u/designs/amp.DWG";
    open.programFolder = "/opt/korvalen/dv";
    const FileDialogPlan o = PlanFileDialog(open);
    EXPECT_EQ(o.filter, kDrawingOpenFilter);
    EXPECT_EQ(o.recentSection, "DwgPaths");
    EXPECT_EQ(o.initialFolder, "/opt/korvalen/dv");
    // Two folders are planned: the dialog's initial one is the program's, while the one to select
    // comes from the most recent file.
    EXPECT_EQ(o.folderToSelect, "/home/u/designs");
    EXPECT_EQ(o.nameLengthLimit, -1);
    EXPECT_EQ(o.maximumFolders, 25);

    FilePromptRequest symbols = open;
    symbols.symbolMode = true;
    symbols.symbolLibraryFolder = "/opt/korvalen/dv/lib";
    const FileDialogPlan s = PlanFileDialog(symbols);
    EXPECT_EQ(s.filter, kSymbolOpenFilter);
    EXPECT_EQ(s.defaultExtension, "SYM");
    EXPECT_EQ(s.recentSection, "SymPaths");
    EXPECT_EQ(s.initialFolder, "/opt/korvalen/dv/lib");

    FilePromptRequest save = open;
    save.open = false;
    save.fileName = "/home/u/amp.DWG";
    const FileDialogPlan v = PlanFileDialog(save);
    EXPECT_EQ(v.filter, kDrawingSaveFilter);
    // The dialog offers the drawing's own name, whichever form its path has.
    EXPECT_EQ(v.fileName, "amp.DWG");
    // Backslashes separate folders too, and the blank in the name survives planning; blanks are
    // replaced only in FinishFilePrompt.
    save.fileName = "C:\\home\\u\\rc 2.DWG";
    EXPECT_EQ(PlanFileDialog(save).fileName, "rc 2.DWG");
    save.fileName = "Untitled";
    EXPECT_EQ(PlanFileDialog(save).fileName, "Untitled");
    // This plan was made before the file name was changed above, so it still describes the first
    // save request.
    EXPECT_EQ(v.nameLengthLimit, 43);
    EXPECT_EQ(v.pathLengthLimit, 240);
    // A recent file without a folder selects none.
    open.firstRecentFile = "amp.DWG";
    EXPECT_EQ(PlanFileDialog(open).folderToSelect, "");
}

// Save As starts in the drawing's folder, else in the user's home, and
// never in the program's folder, whatever the recent drawings are.
TEST(DocManager, SaveAsStartsInTheDrawingsFolderElseTheHome)
{
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "doc_manager_save_folder";
    // Clears what an interrupted earlier run may have left, so that "gone" is certain not to
    // exist.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "home");
    std::filesystem::create_directories(scratch / "designs");
    const std::string home = (scratch / "home").string();
    const std::string designs = (scratch / "designs").string();
    const char* saved_home = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards the pointer serves only to tell whether HOME was set at all.
    const std::string own_home = saved_home ? saved_home : "";
    ::setenv("HOME", home.c_str(), 1);
    // The three cases are an existing folder, a name without a folder, and a folder that is never
    // created; the last two fall back to the home.
    const std::pair<std::string, std::string> cases[] = {
        {designs + "/amp.DWG", designs},
        {"Untitled", home},
        {(scratch / "gone" / "amp.DWG").string(), home},
    };
    for (const auto& [file, folder] : cases) {
        FilePromptRequest save;
        save.open = false;
        save.fileName = file;
        // The recent file and the program share a folder that no case expects, so a plan that used
        // either would fail.
        save.firstRecentFile = "/opt/korvalen/dv/old.DWG";
        save.programFolder = "/opt/korvalen/dv";
        const FileDialogPlan plan = PlanFileDialog(save);
        EXPECT_EQ(plan.initialFolder, folder) << file;
        EXPECT_EQ(plan.folderToSelect, folder) << file;
        EXPECT_TRUE(plan.selectInitial) << file;
    }
    // The environment belongs to the whole process, so later tests would see the scratch home. The
    // loop uses EXPECT, which does not return on failure, so this point is still reached.
    if (saved_home)
        ::setenv("HOME", own_home.c_str(), 1);
    else
        ::unsetenv("HOME");
    std::filesystem::remove_all(scratch);
}

TEST(DocManager, SaveAsReplacesBlanksOfTheFileNameOnly)
{
    platform::ScopedRecordingMessages messages;
    FilePromptRequest save;
    save.open = false;
    save.fileName = "/my work/amp.DWG";
    // The blank in the folder "/my work" stays, since that folder already exists under this name,
    // and only "new amp" becomes "new_amp". The file type 12 is passed through to the result.
    const FilePromptResult r = FinishFilePrompt(save, "/my work/new amp.DWG", 12, {});
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.path, "/my work/new_amp.DWG");
    EXPECT_EQ(r.saveVersion, 7);
    EXPECT_EQ(r.fileType, 12);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Avoid Spaces in Filenames");

    // Without this the message from the first call would still be in the list and the check for
    // silence would fail.
    messages.clear();
    EXPECT_EQ(FinishFilePrompt(save, "/my work/amp2.DWG", 1, {}).path, "/my work/amp2.DWG");
    EXPECT_TRUE(messages.shown.empty());
}

TEST(DocManager, SaveAsRefusesTheNameOfAnotherOpenDrawing)
{
    platform::ScopedRecordingMessages messages;
    FilePromptRequest save;
    save.open = false;
    save.fileName = "/w/amp.DWG";
    // Names are compared without regard to case, so "OTHER.dwg" collides with the open
    // "other.DWG". The message quotes the path as it was entered.
    const FilePromptResult r = FinishFilePrompt(save, "/w/OTHER.dwg", 1, {"/w/amp.DWG", "/w/other.DWG"});
    EXPECT_FALSE(r.accepted);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "You cannot give a drawing the same name as an open drawing.\nEither close the "
                                      "original drawing first, or use different name.\n\"/w/OTHER.dwg\"");
    // Keeping its own name is no conflict.
    EXPECT_TRUE(FinishFilePrompt(save, "/w/amp.DWG", 1, {"/w/amp.DWG"}).accepted);
}

TEST(DocManager, DesktopEntryNamesTheProgram)
{
    const std::string shipped = "[Desktop Entry]\nName=Drav5\nExec=Drav5 %F\nTryExec=Drav5\n";
    struct Case {
        const char* program;
        const char* exec;
    };
    // Exec is a quoted command line inside an escaped string, so "$" and the quote each get two
    // backslashes in the file: one level is undone when the string is read, the other when the
    // quoting is. A percent sign is doubled because a single one starts a field code such as %F.
    const Case cases[] = {
        {"/opt/k/dv/Drav5", "Exec=\"/opt/k/dv/Drav5\" %F"},
        {"/opt/my k/dv/Drav5", "Exec=\"/opt/my k/dv/Drav5\" %F"},
        {"/opt/$x\"/Drav5", "Exec=\"/opt/\\\\$x\\\\\"/Drav5\" %F"},
        {"/opt/100%/Drav5", "Exec=\"/opt/100%%/Drav5\" %F"},
    };
    for (const Case& c : cases) {
        const std::string entry = DesktopEntryForProgram(shipped, c.program);
        EXPECT_NE(entry.find(std::string(c.exec) + "\n"), std::string::npos) << entry;
        // TryExec holds a bare path, not a command line, so the program appears here without
        // quotes, backslashes or doubled percent signs. The newline in the search makes sure
        // nothing follows it.
        EXPECT_NE(entry.find(std::string("TryExec=") + c.program + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("Name=Drav5\n"), std::string::npos);
    }
}

} // namespace
} // namespace schematic
