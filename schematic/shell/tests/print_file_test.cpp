// The PDF file a print of a drawing is offered.
#include "schematic/shell/print_file.h"

#include "common/recent_folders.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

// Each case gives a drawing path, a title and the file chosen last, and compares the whole path
// offered. The folders must really exist or not, since that decides which one is used.
TEST(PdfPrintFile, BesideTheDrawingElseWhereTheUserChoseElseHome)
{
    const fs::path scratch = fs::temp_directory_path() / "pdf_print_file";
    fs::remove_all(scratch);
    fs::create_directories(scratch / "designs");
    fs::create_directories(scratch / "prints");
    const std::string designs = (scratch / "designs").string();
    const std::string prints = (scratch / "prints").string();
    const char* homeVariable = std::getenv("HOME");
    ASSERT_NE(homeVariable, nullptr);
    // Home is put through RecentFolderName so that the expected paths have the form the offered
    // ones are compared in.
    const std::string home = common::RecentFolderName(homeVariable);
    // Never created, so it serves as a folder that has since been removed.
    const std::string gone = (scratch / "gone").string();
    struct Case {
        const char* what;
        std::string drawing, title, lastChosen, offered;
    };
    // Of the last choice only the folder counts: "prints/other.pdf" with divide.DWG gives
    // "prints/divide.pdf". That folder comes before the drawing's own if it exists, and home is
    // the last resort. The name comes from the drawing or title with its extension replaced, or is
    // "print" when both are empty.
    const Case cases[] = {
        {"beside the drawing", designs + "/divide.DWG", "divide.DWG", "", designs + "/divide.pdf"},
        {"beside a drawing named in the stored form", platform::toStoredPath(designs + "/divide.DWG"), "divide.DWG", "",
         designs + "/divide.pdf"},
        {"in the folder chosen last", designs + "/divide.DWG", "divide.DWG", prints + "/other.pdf",
         prints + "/divide.pdf"},
        {"a chosen folder that is gone leaves the drawing's", designs + "/amp.DWG", "amp.DWG", gone + "/x.pdf",
         designs + "/amp.pdf"},
        {"a drawing whose folder is gone prints at home", gone + "/amp.DWG", "amp.DWG", "", home + "/amp.pdf"},
        {"an unsaved drawing takes its title, at home", "", "Untitled", "", home + "/Untitled.pdf"},
        {"an unsaved drawing goes where the user chose", "", "Untitled", prints + "/a.pdf", prints + "/Untitled.pdf"},
        {"nothing to name it after", "", "", "", home + "/print.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfPrintFile(c.drawing, c.title, c.lastChosen), c.offered) << c.what;
    fs::remove_all(scratch);
}

} // namespace
} // namespace drav5
