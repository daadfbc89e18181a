/*
 * Checks the text that describes a drawing's file and the window that shows it.
 * DescribeDrawingFile turns a path, a title and a version number into display strings, and the
 * dialog is built from that result, so the tests can alter a field such as readOnly between the
 * two steps. A real temporary file supplies the size and the modification time.
 */
#include "schematic/dialogs/drawing_properties.h"
#include "schematic/dialogs/ui/drawing_properties_window.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace schematic {
namespace {

TEST(DrawingProperties, ByteCountsGroupInThrees)
{
    // The pair 999 and 1000 marks where the first comma appears, and 1234567 needs a second one.
    const std::pair<std::uint64_t, const char*> cases[] = {{0, "0 bytes"},
                                                           {999, "999 bytes"},
                                                           {1000, "1,000 bytes"},
                                                           {123456, "123,456 bytes"},
                                                           {1234567, "1,234,567 bytes"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(GroupedByteCount(n), text);
}

TEST(DrawingProperties, UnsavedAndSavedDrawings)
{
    const DrawingPropertiesText unsaved = DescribeDrawingFile("", "Drawing1", 18);
    EXPECT_EQ(unsaved.drawing, "'Drawing1' has not been saved.");
    EXPECT_TRUE(unsaved.size.empty());
    EXPECT_TRUE(unsaved.version.empty());
    // A name holding a format directive is shown as it stands.
    EXPECT_EQ(DescribeDrawingFile("", "%s%n", 18).drawing, "'%s%n' has not been saved.");

    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("props_" + std::to_string(::getpid()) + ".dwg");
    // The unnamed stream is destroyed at the end of this statement, so all 1500 bytes are written
    // before the size is read.
    std::ofstream(path) << std::string(1500, 'x');
    DrawingPropertiesText saved = DescribeDrawingFile(path.string(), "x", 17);
    EXPECT_EQ(saved.drawing, path.string());
    EXPECT_EQ(saved.size, "1,500 bytes");
    EXPECT_EQ(saved.version, "17");
    EXPECT_FALSE(saved.modified.empty());
    EXPECT_FALSE(saved.readOnly);

    CDrawingPropertiesDlg dialog(saved);
    EXPECT_EQ(dialog.windowTitle(), "Drawing Properties");
    // Controls are found by their numeric id, used as the object name.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1337")->text(), "1,500 bytes");
    EXPECT_EQ(dialog.findChild<QLabel*>("1620")->property("iconId").toInt(), 254);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    saved.readOnly = true;
    CDrawingPropertiesDlg locked(saved);
    // The icon is picked from readOnly when the dialog is built, so a second dialog is needed.
    EXPECT_EQ(locked.findChild<QLabel*>("1620")->property("iconId").toInt(), 255);

    std::filesystem::remove(path);
    const DrawingPropertiesText gone = DescribeDrawingFile(path.string(), "x", 17);
    EXPECT_EQ(gone.drawing, path.string());
    EXPECT_TRUE(gone.size.empty()) << "a file that cannot be read leaves the other fields empty";
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
