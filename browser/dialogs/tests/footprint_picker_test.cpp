// The footprint picker window offscreen over a small component database:
// what selecting families and entries shows, what OK stores or refuses, and
// the road from a document's part through the window back into the part.
#include "browser/components/picker_rules.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/footprint_picker_dialog.h"
#include "browser/parts/part_property_table.h"
#include "testsupport/test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace browser;
using namespace browsertest;
namespace cmp = browser::components;

namespace {

constexpr const char* kPickerDatabase = R"(<?xml version="1.0" encoding="UTF-8"?>
<Resistors>
  <Fixed>
    <link href=" http://example.com/rlr "/>
    <RLR>
      <partnumber val="RLR[size]C[value][tol][fr]"/>
      <power rating="0.25 W" tc="±100 ppm/°C"/>
      <par>Established reliability film resistors.</par>
      <RLR07>
        <description text="1/4 W"/>
        <footprint Horizontal="RLR07_H" Vertical="RLR07_V"/>
        <range min="10" max="2.2Meg"/>
      </RLR07>
    </RLR>
  </Fixed>
  <Networks>
    <link href="file:///etc/passwd"/>
    <RZ>
      <partnumber val="M83401[sheet][char][value][tol][schematic]"/>
      <RZ010><info code="x"/></RZ010>
    </RZ>
  </Networks>
</Resistors>
)";

cmp::ComponentDatabase PickerDatabase()
{
    cmp::ComponentDatabase database;
    std::string message;
    if (!cmp::ParseComponentDatabase(kPickerDatabase, database, message))
        throw std::runtime_error(message);
    return database;
}

QTreeWidgetItem* PickerItem(QTreeWidget& tree, const char* text)
{
    const QList<QTreeWidgetItem*> found =
        tree.findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

void SelectPickerItem(CFootprintPickerDlg& dialog, const char* text)
{
    auto& tree = WindowControl<QTreeWidget>(dialog, CFootprintPickerDlg::kTree);
    QTreeWidgetItem* item = PickerItem(tree, text);
    if (!item)
        throw std::runtime_error(std::string("no tree item ") + text);
    tree.setCurrentItem(item);
}

std::string PickerText(const CFootprintPickerDlg& dialog, int id)
{
    if (auto* line = korvalen::FindControl<QLineEdit>(dialog, id))
        return line->text().toStdString();
    if (auto* text = korvalen::FindControl<QPlainTextEdit>(dialog, id))
        return text->toPlainText().toStdString();
    return WindowControl<QLabel>(dialog, id).text().toStdString();
}

class FootprintPickerWindow : public ::testing::Test {
protected:
    platform::ScopedRecordingMessages messages;
    cmp::ComponentDatabase database = PickerDatabase();
};

TEST_F(FootprintPickerWindow, TreeOpensGroupsAndSelectingShowsFamilyAndEntry)
{
    FootprintChoice start;
    start.fields.partNumber = "RLR07C1001FS";
    start.partType = "RLR07_V";
    CFootprintPickerDlg dialog(database, start, "");
    auto& tree = WindowControl<QTreeWidget>(dialog, CFootprintPickerDlg::kTree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_TRUE(PickerItem(tree, "Resistors")->isExpanded());
    EXPECT_TRUE(PickerItem(tree, "Fixed")->isExpanded());
    EXPECT_FALSE(PickerItem(tree, "RLR")->isExpanded());
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kPartNumber), "RLR07C1001FS");

    SelectPickerItem(dialog, "RLR07");
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kStyle), "RLR");
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kPartNumber), "") << "a selection empties the part number";
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kEncoding), cmp::kNoEncoding);
    EXPECT_NE(PickerText(dialog, CFootprintPickerDlg::kTemplate).find("RLR[size]C[value][tol][fr]"), std::string::npos);
    EXPECT_NE(PickerText(dialog, CFootprintPickerDlg::kComponentProperties).find("±100 ppm/°C"), std::string::npos)
        << "UTF-8 texts are shown whole";
    EXPECT_NE(PickerText(dialog, CFootprintPickerDlg::kParagraph).find("Established reliability"), std::string::npos);
    EXPECT_NE(PickerText(dialog, CFootprintPickerDlg::kDetails).find("min = 10"), std::string::npos);
    auto& variants = WindowControl<QComboBox>(dialog, CFootprintPickerDlg::kFootprintVariants);
    ASSERT_EQ(variants.count(), 2);
    EXPECT_EQ(variants.currentText(), "Vertical") << "the variant of the part's Type is preselected";
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kFootprintName), "RLR07_V");
    variants.setCurrentIndex(0);
    emit variants.activated(0);
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kFootprintName), "RLR07_H");
    EXPECT_TRUE(WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kValidate).isEnabled());

    SelectPickerItem(dialog, "RLR");
    EXPECT_FALSE(WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kValidate).isEnabled())
        << "a family item offers no validation";
}

TEST_F(FootprintPickerWindow, WebLinkOpensOnlyWebAddresses)
{
    CFootprintPickerDlg dialog(database, {}, "");
    std::vector<std::string> opened;
    dialog.openAddress = [&opened](const std::string& address) { opened.push_back(address); };
    auto& webLink = WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kWebLink);
    EXPECT_FALSE(webLink.isEnabled());
    SelectPickerItem(dialog, "RLR");
    ASSERT_TRUE(webLink.isEnabled());
    webLink.click();
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.com/rlr"});
    SelectPickerItem(dialog, "RZ");
    EXPECT_FALSE(webLink.isEnabled()) << "a file address is not offered";
    EXPECT_TRUE(dialog.webLink().empty());
}

TEST_F(FootprintPickerWindow, OkStoresRefusesOrCancelsByTheFields)
{
    struct Case {
        const char* what;
        const char* partNumber;
        bool inComponent;
        const char* partType;
        bool staysOpen;
        bool accepted;
        const char* message; // nullptr: none shown
    };
    const Case cases[] = {
        {"empty part number closes as Cancel", "", false, "RLR07_V", false, false, nullptr},
        {"a component keeps its footprint", "RLR07C1001FS", true, "OTHER", true, false, cmp::kFixedFootprintMessage},
        {"a component with the same footprint stores", "RLR07C1001FS", true, "RLR07_H", false, true, nullptr},
        {"a free part stores", "RLR07C1001FS", false, "OTHER", false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        FootprintChoice start;
        start.partType = c.partType;
        start.partInComponent = c.inComponent;
        CFootprintPickerDlg dialog(database, start, "");
        dialog.show();
        SelectPickerItem(dialog, "RLR07");
        auto& variants = WindowControl<QComboBox>(dialog, CFootprintPickerDlg::kFootprintVariants);
        variants.setCurrentIndex(0);
        emit variants.activated(0);
        WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kPartNumber).setText(c.partNumber);
        WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kSpiceValue).setText("1k");
        WindowControl<QCheckBox>(dialog, CFootprintPickerDlg::kLockValue).setChecked(false);
        dialog.accept();
        EXPECT_EQ(dialog.isVisible(), c.staysOpen);
        if (!c.staysOpen) {
            EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        }
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        if (c.accepted) {
            EXPECT_EQ(dialog.choice().fields.partNumber, c.partNumber);
            EXPECT_EQ(dialog.choice().footprintName, "RLR07_H");
            EXPECT_EQ(dialog.choice().fields.spiceValue, "1k");
            EXPECT_FALSE(dialog.choice().lockValue);
            EXPECT_TRUE(dialog.choice().lockFootprint);
        }
    }
}

// An install root in a fresh folder with the resistor database in "pr".
struct PickerInstall {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("footprint_picker_" + std::to_string(::getpid()));
    PickerInstall()
    {
        std::filesystem::create_directories(root / "pr");
        std::ofstream(root / "pr" / "RR.type") << kPickerDatabase;
    }
    ~PickerInstall() { std::filesystem::remove_all(root); }
    std::string rootText() const { return root.string() + "/"; }
};

std::string PickerProperty(Part& part, const char* row)
{
    for (int r = 0; r < part.instanceRowCount; ++r)
        if (part.InstanceRow(r).name && std::string(part.InstanceRow(r).name) == row)
            return part.GetProperty(r);
    return "(no row)";
}

TEST_F(FootprintPickerWindow, DocumentPartTakesWhatOkConfirms)
{
    PickerInstall install;
    Drawing d;
    const int r1 = AddPart(d, "R", "1k", {"IN", "OUT"});
    Part& part = *d.doc->partAt(r1);
    const int opened = RunFootprintPicker(*d.doc, r1, install.rootText(), [](QDialog& window) {
        auto& dialog = dynamic_cast<CFootprintPickerDlg&>(window);
        dialog.show();
        SelectPickerItem(dialog, "RLR07");
        WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kPartNumber).setText("RLR07C1001FS");
        WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kTolerance).setText("1%");
        WindowControl<QCheckBox>(dialog, CFootprintPickerDlg::kLockPartNumber).setChecked(false);
        dialog.accept();
        return dialog.result();
    });
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(PickerProperty(part, kRowPartNumber), "RLR07C1001FS");
    EXPECT_EQ(PickerProperty(part, kRowType), "RLR07_H");
    EXPECT_EQ(PickerProperty(part, kRowValue), "1k");
    EXPECT_EQ(part.partNumber, "RLR07C1001FS");
    EXPECT_EQ(part.partNumberLocked, 0);
    EXPECT_EQ(part.typeLocked, 1);
    EXPECT_EQ(part.GetTolerance(1, 1), "1%");

    // Cancel leaves the part as it was.
    const int cancelled = RunFootprintPicker(*d.doc, r1, install.rootText(), [](QDialog& window) {
        SelectPickerItem(dynamic_cast<CFootprintPickerDlg&>(window), "RZ010");
        window.reject();
        return window.result();
    });
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(PickerProperty(part, kRowPartNumber), "RLR07C1001FS");
}

TEST_F(FootprintPickerWindow, PartsThePickerCannotServeAreRefusedWithTheirMessage)
{
    PickerInstall install;
    Drawing d;
    const int r1 = AddPart(d, "R", "1k", {"IN", "OUT"});
    const int c1 = AddPart(d, "C", "1u", {"OUT", "0"});
    bool windowRan = false;
    const auto run = [&windowRan](QDialog&) {
        windowRan = true;
        return static_cast<int>(QDialog::Accepted);
    };
    struct Case {
        const char* what;
        int part;
        std::string root;
        std::string kind; // empty: leave the part's kind text
        std::string messageStart;
    };
    const Case cases[] = {
        {"a non-generic part", r1, install.rootText(), "Rx", cmp::kNonGenericNotice},
        {"no install root", r1, "", "R", "Environment variable Marriksdir not found"},
        {"no database for the letter", c1, install.rootText(), "", "File " + install.rootText() + "pr\\CC.type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        if (!c.kind.empty())
            d.doc->partAt(c.part)->name = c.kind;
        EXPECT_EQ(RunFootprintPicker(*d.doc, c.part, c.root, run), 2);
        EXPECT_FALSE(windowRan);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text.rfind(c.messageStart, 0), 0u) << messages.shown[0].text;
    }
    EXPECT_EQ(RunFootprintPicker(*d.doc, 999, install.rootText(), run), 2) << "an unknown part opens nothing";
}

} // namespace

#include <QApplication>
KORVALEN_TEST_APPLICATION(QApplication);
