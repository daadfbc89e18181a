// The footprint picker window offscreen over a small component database:
// what selecting families and entries shows, what OK stores or refuses, and
// the road from a document's part through the window back into the part.
#include "browser/components/picker_rules.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/footprint_picker_dialog.h"
#include "browser/dialogs/ui/part_number_wizard_dialog.h"
#include "browser/parts/part_property_table.h"
#include "testsupport/test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace browser;
using namespace browsertest;
namespace cmp = browser::components;

namespace {

// Details here serve particular tests: the blanks around the web address must be trimmed, the file
// address must not be offered, and the ± and ° signs check UTF-8. The links stand on the groups,
// so a family gets its link from the group above it. RLR07 has two footprint variants, while RZ010
// has none.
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
      <power rating="0.1 W"/>
      <RZ010><info code="x"/></RZ010>
    </RZ>
  </Networks>
</Resistors>
)";

// Throws on a parse error because it initializes a fixture member, where an ASSERT cannot be used.
// The test then fails before its body runs.
cmp::ComponentDatabase PickerDatabase()
{
    cmp::ComponentDatabase database;
    std::string message;
    if (!cmp::ParseComponentDatabase(kPickerDatabase, database, message))
        throw std::runtime_error(message);
    return database;
}

// Searches at any depth for the whole text, so "RLR" does not find "RLR07". Gives null when
// nothing matches and the first hit when several do.
QTreeWidgetItem* PickerItem(QTreeWidget& tree, const char* text)
{
    const QList<QTreeWidgetItem*> found =
        tree.findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Selecting goes through setCurrentItem(), which signals nothing if the item is already current. A
// test that wants the handler to run again must clear the current item first. An unknown text
// throws, so no test goes on with an old selection.
void SelectPickerItem(CFootprintPickerDlg& dialog, const char* text)
{
    auto& tree = WindowControl<QTreeWidget>(dialog, CFootprintPickerDlg::kTree);
    QTreeWidgetItem* item = PickerItem(tree, text);
    if (!item)
        throw std::runtime_error(std::string("no tree item ") + text);
    tree.setCurrentItem(item);
}

// Tries the control kinds in turn, since a FindControl for the wrong widget type yields null. The
// label comes last and goes through WindowControl, so there is no further kind to fall back on.
std::string PickerText(const CFootprintPickerDlg& dialog, int id)
{
    if (auto* line = korvalen::FindControl<QLineEdit>(dialog, id))
        return line->text().toStdString();
    if (auto* text = korvalen::FindControl<QPlainTextEdit>(dialog, id))
        return text->toPlainText().toStdString();
    return WindowControl<QLabel>(dialog, id).text().toStdString();
}

// The members are built before the test body and outlive it, so the recorder is in place before a
// dialog opens and the database is still there when a local dialog is destroyed.
class FootprintPickerWindow : public ::testing::Test {
protected:
    platform::ScopedRecordingMessages messages;
    cmp::ComponentDatabase database = PickerDatabase();
};

TEST_F(FootprintPickerWindow, TreeOpensGroupsAndSelectingShowsFamilyAndEntry)
{
    FootprintChoice start;
    // The number leads to the entry RLR07, and the type equals that entry's Vertical footprint.
    // The two drive different preselections, one in the tree and one in the variant combo.
    start.fields.partNumber = "RLR07C1001FS";
    start.partType = "RLR07_V";
    CFootprintPickerDlg dialog(database, start, "");
    auto& tree = WindowControl<QTreeWidget>(dialog, CFootprintPickerDlg::kTree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_TRUE(PickerItem(tree, "Resistors")->isExpanded());
    EXPECT_TRUE(PickerItem(tree, "Fixed")->isExpanded());
    EXPECT_FALSE(PickerItem(tree, "RLR")->isExpanded());
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kPartNumber), "RLR07C1001FS");
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_EQ(tree.currentItem()->text(0), "RLR07") << "the part number's entry is selected at opening";

    // RLR07 is already current from opening, so selecting it again would be no change and would
    // not empty the part number.
    tree.setCurrentItem(nullptr);
    tree.clearSelection();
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
    // The variants keep the order of the footprint attributes: index 0 is Horizontal, index 1 is
    // Vertical.
    ASSERT_EQ(variants.count(), 2);
    EXPECT_EQ(variants.currentText(), "Vertical") << "the variant of the part's Type is preselected";
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kFootprintName), "RLR07_V");
    variants.setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the test emits it to reach the handler.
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
    // Collects the addresses in place of opening a browser.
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
    // When staysOpen is true the dialog has not finished, so `accepted` is not compared with its
    // result. It still decides whether the stored choice is checked.
    struct Case {
        const char* what;
        const char* partNumber;
        bool inComponent;
        const char* partType;
        bool staysOpen;
        bool accepted;
        const char* message; // nullptr: none shown
    };
    // Each pass picks the Horizontal variant, so the footprint to store is RLR07_H. Inside a
    // component, OTHER differs from it and is refused, while RLR07_H is equal and passes. Outside
    // a component, OTHER may be replaced.
    const Case cases[] = {
        {"empty part number closes as Cancel", "", false, "RLR07_V", false, false, nullptr},
        {"a component keeps its footprint", "RLR07C1001FS", true, "OTHER", true, false, cmp::kFixedFootprintMessage},
        {"a component with the same footprint stores", "RLR07C1001FS", true, "RLR07_H", false, true, nullptr},
        {"a free part stores", "RLR07C1001FS", false, "OTHER", false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder belongs to the fixture and is shared by the passes, so messages of the
        // previous case must go.
        messages.shown.clear();
        FootprintChoice start;
        start.partType = c.partType;
        start.partInComponent = c.inComponent;
        CFootprintPickerDlg dialog(database, start, "");
        dialog.show();
        SelectPickerItem(dialog, "RLR07");
        auto& variants = WindowControl<QComboBox>(dialog, CFootprintPickerDlg::kFootprintVariants);
        // Sets the variant by hand, because the one preselected depends on the case's part type.
        variants.setCurrentIndex(0);
        emit variants.activated(0);
        // Must follow the selection, which empties the part number field.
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
            // This box was not touched, so the lock keeps the state it had at opening, unlike
            // lockValue, which was unticked above.
            EXPECT_TRUE(dialog.choice().lockFootprint);
        }
    }
}

// A capacitor family whose table lines give the dash number, value and
// footprint case of a part.
constexpr const char* kCapacitorDatabase = R"(<?xml version="1.0" encoding="UTF-8"?>
<Capacitors>
  <Tantalum>
    <CRH>
      <partnumber val="M83421/01[dash][fr]"/>
      <power rating="±10 %"/>
      <par>Dash numbers by tolerance ±1 %, ±5 %, ±10 %:</par>
      <par>-1001#  -1002#  -1003#  4.7</par>
      <par>-1011#  -1012#  -1013#  10</par>
      <CRH01>
        <footprint Horizontal_F="CRH01_HF" Horizontal_G="CRH01_HG" Vertical_G="CRH01_VG"/>
      </CRH01>
    </CRH>
  </Tantalum>
</Capacitors>
)";

// Runs the wizard the picker opens: act on it, then OK (or Cancel).
struct WizardRun {
    // May stay empty; the wizard is then closed at once with its presets.
    std::function<void(CPartNumberWizardDlg&)> act;
    bool ok = true;
    int runs = 0;
    std::string caption;

    // The returned function keeps `this`, so the WizardRun must live as long as clicks can open a
    // wizard. `act` and `ok` are read at each run and can be changed in between.
    std::function<int(QDialog&)> Runner()
    {
        return [this](QDialog& window) {
            // A cast to a reference throws std::bad_cast if the picker opens some other dialog, so
            // a wrong window cannot pass unnoticed.
            auto& wizard = dynamic_cast<CPartNumberWizardDlg&>(window);
            ++runs;
            caption = wizard.windowTitle().toStdString();
            if (act)
                act(wizard);
            if (ok)
                wizard.accept();
            else
                wizard.reject();
            return wizard.result();
        };
    }
};

// The picker on the RLR07 entry with a value, ready for Make Part Number.
struct RlrPicker {
    CFootprintPickerDlg dialog;
    // Starts from an empty choice and no install root, so entry and value come from these lines
    // alone. Selecting RLR07 also enables the Make button.
    RlrPicker(const cmp::ComponentDatabase& database, const char* value) : dialog(database, {}, "")
    {
        dialog.show();
        SelectPickerItem(dialog, "RLR07");
        WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kSpiceValue).setText(value);
    }
    void Make() { WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kMakePartNumber).click(); }
    std::string Text(int id) const { return PickerText(dialog, id); }
};

TEST_F(FootprintPickerWindow, MakePartNumberRunsTheFamilyWizardAndComposesTheNumber)
{
    RlrPicker picker(database, "4.7k");
    WizardRun wizard;
    wizard.act = [](CPartNumberWizardDlg& w) {
        // The index counts from 0, so this is the second choice of the group, not the preset one.
        w.button(cmp::WizardMember::FailureRate, 1)->click();
        w.button(cmp::WizardMember::Tolerance, 1)->click();
    };
    picker.dialog.runWizard = wizard.Runner();
    picker.Make();
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_EQ(wizard.caption, "RLR Wizard");
    EXPECT_TRUE(messages.shown.empty());
    // Built from the family's template: "RLR", size "07", "C", value "4701", tolerance "G" and
    // failure rate "R". The value code is three digits and a power of ten: 4700 = 470 x 10^1.
    EXPECT_EQ(picker.Text(CFootprintPickerDlg::kPartNumber), "RLR07C4701GR");
    EXPECT_EQ(picker.Text(CFootprintPickerDlg::kTolerance), "2%");
    EXPECT_EQ(picker.Text(CFootprintPickerDlg::kEncoding), "4701");

    // The next run presets the wizard from the number it made.
    wizard.act = [](CPartNumberWizardDlg& w) {
        // The choices are read back from the letters G and R at the end of the number.
        EXPECT_TRUE(w.button(cmp::WizardMember::FailureRate, 1)->isChecked());
        EXPECT_TRUE(w.button(cmp::WizardMember::Tolerance, 1)->isChecked());
    };
    wizard.ok = false;
    picker.Make();
    EXPECT_EQ(picker.Text(CFootprintPickerDlg::kPartNumber), "RLR07C4701GR") << "Cancel changes nothing";
}

TEST_F(FootprintPickerWindow, AChangedValueIsConfirmedOrTakenBack)
{
    for (const int answer : {platform::id::Ok, platform::id::Cancel}) {
        SCOPED_TRACE(answer);
        messages.clear();
        // Must be set before Make(), since the message is answered while the click is still
        // running.
        messages.answer(answer);
        RlrPicker picker(database, "4.7k");
        WizardRun wizard;
        // Changes the value inside the wizard and leaves the other groups at their presets, which
        // give F and P at the end of the number.
        wizard.act = [](CPartNumberWizardDlg& w) { w.valueField()->setText("1k"); };
        picker.dialog.runWizard = wizard.Runner();
        picker.Make();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "This selection will change the component value from 4.7k to 1k.");
        EXPECT_EQ(messages.shown[0].caption, "Warning");
        const bool kept = answer == platform::id::Ok;
        EXPECT_EQ(picker.Text(CFootprintPickerDlg::kSpiceValue), kept ? "1k" : "4.7k");
        // Number, value and encoding go together: Cancel leaves all three as they were. With OK,
        // 1k = 100 x 10^1 is coded 1001.
        EXPECT_EQ(picker.Text(CFootprintPickerDlg::kPartNumber), kept ? "RLR07C1001FP" : "");
        EXPECT_EQ(picker.Text(CFootprintPickerDlg::kEncoding), kept ? "1001" : cmp::kNoEncoding);
    }
}

TEST_F(FootprintPickerWindow, ValidateAsksThePluginAndOffersTheWizardForShortNumbers)
{
    std::vector<std::string> asked;
    // Stands in for the plug-in: records the three arguments and answers 0 for the bare "RLR07"
    // and 1 for other numbers.
    const auto plugin = [&asked](const std::string& path, const std::string& value, const std::string& number) {
        asked.push_back(path + " " + value + " " + number);
        return cmp::PluginAnswer{cmp::PluginAnswer::Kind::Verdict, number == "RLR07" ? 0 : 1};
    };
    CFootprintPickerDlg dialog(database, {}, "C:\\K\\");
    dialog.callPlugin = plugin;
    WizardRun wizard;
    dialog.runWizard = wizard.Runner();
    dialog.show();
    SelectPickerItem(dialog, "RLR07");
    WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kSpiceValue).setText("4.7k");
    auto& number = WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kPartNumber);
    auto& validate = WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kValidate);

    number.setText("RLR07C4701FR");
    validate.click();
    // The path is the install root, "plugin\" and "validate" with the family name. It is RLR, not
    // the selected entry RLR07.
    EXPECT_EQ(asked, std::vector<std::string>{"C:\\K\\plugin\\validateRLR.so 4.7k RLR07C4701FR"});
    EXPECT_TRUE(messages.shown.empty()) << "the plug-in's verdict stands";

    // Too short: No explains, Yes builds the number with the wizard.
    number.setText("RLR07");
    messages.answer(platform::id::No);
    validate.click();
    // The refused question is followed by the explanation, and the wizard stays closed.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, cmp::kWizardQuestion);
    EXPECT_EQ(messages.shown[1].text, cmp::kShortNumberMessage);
    EXPECT_EQ(wizard.runs, 0);

    messages.clear();
    messages.answer(platform::id::Yes);
    validate.click();
    // One message, the question: the wizard keeps the value 4.7k, so no warning about a changed
    // value follows. The number replaces the short text in the field.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kPartNumber), "RLR07C4701FP");
}

TEST_F(FootprintPickerWindow, MakePartNumberTellsWhyNothingIsBuilt)
{
    FootprintChoice start;
    start.partInComponent = false;
    CFootprintPickerDlg dialog(database, start, "");
    WizardRun wizard;
    dialog.runWizard = wizard.Runner();
    dialog.show();
    auto& make = WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kMakePartNumber);
    EXPECT_FALSE(make.isEnabled()) << "nothing selected";
    SelectPickerItem(dialog, "RLR");
    EXPECT_FALSE(make.isEnabled()) << "a family item";
    SelectPickerItem(dialog, "RZ010");
    // The button depends on an entry being selected. That this family has no builder shows only on
    // the click, which answers with a notice.
    ASSERT_TRUE(make.isEnabled());
    make.click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, cmp::kNetworkBuilderNotice);
    EXPECT_EQ(wizard.runs, 0);
}

TEST_F(FootprintPickerWindow, DashNumberTableBuildsTheNumberAndNamesTheFootprint)
{
    // A separate database, because the fixture's one holds resistors. Declared before the dialog
    // so that it outlives it.
    cmp::ComponentDatabase capacitors;
    std::string message;
    ASSERT_TRUE(cmp::ParseComponentDatabase(kCapacitorDatabase, capacitors, message)) << message;
    CFootprintPickerDlg dialog(capacitors, {}, "");
    WizardRun wizard;
    std::string shownValue;
    wizard.act = [&shownValue](CPartNumberWizardDlg& w) {
        shownValue = w.valueField()->text().toStdString();
        // The dash number fixes the value, so the wizard shows it without letting it be edited.
        EXPECT_TRUE(w.valueField()->isReadOnly());
        // The second failure rate gives the final S and the second footprint choice gives
        // Vertical. The lambda is used again for the 10u part below.
        w.button(cmp::WizardMember::FailureRate, 1)->click();
        w.button(cmp::WizardMember::Footprint, 1)->click();
    };
    dialog.runWizard = wizard.Runner();
    dialog.show();
    SelectPickerItem(dialog, "CRH01");
    auto& table = WindowControl<QPlainTextEdit>(dialog, CFootprintPickerDlg::kParagraph);
    // The caret on the value column names no dash number.
    QTextCursor cursor = table.textCursor();
    // Positions are looked up in this one copy, so they fit as long as the window leaves the table
    // text unchanged between the clicks.
    const QString text = table.toPlainText();
    // One past the start puts the caret inside "4.7" rather than on the edge between two columns.
    cursor.setPosition(static_cast<int>(text.indexOf("4.7") + 1));
    table.setTextCursor(cursor);
    WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kMakePartNumber).click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, cmp::kChooseDashNumberMessage);
    EXPECT_EQ(wizard.runs, 0);

    // On the second column (after the "±" of the line above, which counts
    // one character in the window and two bytes in the table text).
    messages.clear();
    cursor.setPosition(static_cast<int>(text.indexOf("-1002#") + 2));
    table.setTextCursor(cursor);
    WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kMakePartNumber).click();
    EXPECT_EQ(wizard.runs, 1);
    // The value stands at the end of the caret's own line, 4.7, and is shown with four digits and
    // the unit u.
    EXPECT_EQ(shownValue, "4.700u");
    // The template M83421/01[dash][fr] becomes "M83421/01", "-1002" and "S". The # of the table is
    // not part of the number. The second column belongs to the second tolerance of the heading, 5
    // %.
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kPartNumber), "M83421/01-1002S");
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kTolerance), "5%");
    EXPECT_EQ(table.textCursor().selectedText(), "-1002#") << "the dash number is selected in the table";
    // The wizard gave Vertical and 4.7u takes the case letter G. Together they name the variant,
    // whose footprint is CRH01_VG.
    EXPECT_EQ(WindowControl<QComboBox>(dialog, CFootprintPickerDlg::kFootprintVariants).currentText(), "Vertical_G");
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kFootprintName), "CRH01_VG");
    ASSERT_EQ(messages.shown.size(), 1u) << "the value changed from empty";
    EXPECT_EQ(messages.shown[0].text, "This selection will change the component value from  to 4.700u.");

    // 10u takes the case letter H, which the entry does not offer.
    messages.clear();
    cursor.setPosition(static_cast<int>(text.indexOf("-1011#") + 1));
    table.setTextCursor(cursor);
    WindowControl<QPushButton>(dialog, CFootprintPickerDlg::kMakePartNumber).click();
    // The number is still made when its footprint is missing; just the footprint stays at that of
    // the previous part.
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kPartNumber), "M83421/01-1011S");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text,
              "There is no footprint \"Vertical_H\" among the footprints of this part; the footprint was not changed.");
    EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kFootprintName), "CRH01_VG");
}

// An install root in a fresh folder with the resistor database in "pr".
struct PickerInstall {
    // The process id keeps test programs running side by side apart. Within one process the name
    // is the same each time, so two of these must not exist at once.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("footprint_picker_" + std::to_string(::getpid()));
    PickerInstall()
    {
        std::filesystem::create_directories(root / "pr");
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a picker reads it. The part letter R is doubled in the file name.
        std::ofstream(root / "pr" / "RR.type") << kPickerDatabase;
    }
    ~PickerInstall() { std::filesystem::remove_all(root); }
    // The closing slash is needed because "pr" is appended to the root directly.
    std::string rootText() const { return root.string() + "/"; }
};

// A row's name can be null and is tested before it becomes a string. The text for a missing row
// sets it apart from a property that is empty.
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
    // The function returns its own codes, 1 for OK and 2 for closed without storing, not the
    // QDialog result.
    const int opened = RunFootprintPicker(*d.doc, r1, install.rootText(), [](QDialog& window) {
        auto& dialog = dynamic_cast<CFootprintPickerDlg&>(window);
        dialog.show();
        SelectPickerItem(dialog, "RLR07");
        WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kPartNumber).setText("RLR07C1001FS");
        WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kTolerance).setText("1%");
        // Unticks one lock and leaves the others, so partNumberLocked must end at 0 and typeLocked
        // at 1.
        WindowControl<QCheckBox>(dialog, CFootprintPickerDlg::kLockPartNumber).setChecked(false);
        dialog.accept();
        return dialog.result();
    });
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(PickerProperty(part, kRowPartNumber), "RLR07C1001FS");
    // No variant was chosen, and the first one, Horizontal, supplies the type.
    EXPECT_EQ(PickerProperty(part, kRowType), "RLR07_H");
    EXPECT_EQ(PickerProperty(part, kRowValue), "1k");
    EXPECT_EQ(part.partNumber, "RLR07C1001FS");
    EXPECT_EQ(part.partNumberLocked, 0);
    EXPECT_EQ(part.typeLocked, 1);
    EXPECT_EQ(part.GetTolerance(1, 1), "1%");

    // Cancel leaves the part as it was.
    const int cancelled = RunFootprintPicker(*d.doc, r1, install.rootText(), [](QDialog& window) {
        // A selection is made before the reject, to show that selecting alone writes nothing into
        // the part.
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
    // Would answer OK if it ever ran, so a result of 2 cannot come from a window that was opened
    // and cancelled.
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
    // The order matters: the first case renames the resistor to "Rx" and the second must set it
    // back to "R", or it would meet the wrong refusal. The capacitor keeps its kind and finds no
    // database, as the install root holds just the resistor file.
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
        // rfind() from position 0 can match at the start alone, so this compares the beginning and
        // leaves the rest of the message open.
        EXPECT_EQ(messages.shown[0].text.rfind(c.messageStart, 0), 0u) << messages.shown[0].text;
    }
    EXPECT_EQ(RunFootprintPicker(*d.doc, 999, install.rootText(), run), 2) << "an unknown part opens nothing";
}

// Writes to each row of that name and does nothing when there is none.
void SetPickerPartProperty(Part& part, const char* row, const std::string& text)
{
    for (int r = 0; r < part.instanceRowCount; ++r)
        if (part.InstanceRow(r).name && std::string(part.InstanceRow(r).name) == row)
            part.SetProperty(r, text);
}

// The install root as built: its databases and table documents serve a
// resistor and a capacitor.
TEST_F(FootprintPickerWindow, TheStagedInstallRootServesResistorsAndCapacitors)
{
    // The macro comes from the build and has no closing slash, which the picker needs.
    const std::string root = std::string(KORVALEN_ROOT_DIR) + "/";
    Drawing d;
    const int r1 = AddPart(d, "R", "4.7k", {"IN", "OUT"});
    const int c1 = AddPart(d, "C", "10u", {"OUT", "0"});
    // Set before the picker opens, because the window looks for the entry and the table line at
    // opening.
    SetPickerPartProperty(*d.doc->partAt(c1), kRowPartNumber, "M39003/01-2290");

    const int resistor = RunFootprintPicker(*d.doc, r1, root, [](QDialog& window) {
        auto& dialog = dynamic_cast<CFootprintPickerDlg&>(window);
        dialog.show();
        SelectPickerItem(dialog, "RLR07");
        EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kStyle), "RLR");
        // The small test database has RLR07_H and RLR07_V here, so AX400 shows that the entry was
        // read from the staged root.
        EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kFootprintName), "AX400");
        WindowControl<QLineEdit>(dialog, CFootprintPickerDlg::kPartNumber).setText("RLR07C4701FR");
        dialog.accept();
        return dialog.result();
    });
    EXPECT_EQ(resistor, 1);
    EXPECT_EQ(PickerProperty(*d.doc->partAt(r1), kRowPartNumber), "RLR07C4701FR");
    EXPECT_EQ(PickerProperty(*d.doc->partAt(r1), kRowType), "AX400");

    const int capacitor = RunFootprintPicker(*d.doc, c1, root, [](QDialog& window) {
        auto& dialog = dynamic_cast<CFootprintPickerDlg&>(window);
        dialog.show();
        // the part's number selected its entry and its line of the table
        auto& tree = WindowControl<QTreeWidget>(dialog, CFootprintPickerDlg::kTree);
        // Falls back to an empty text when nothing is selected, so a failure is reported instead
        // of ending in a null access.
        EXPECT_EQ(tree.currentItem() ? tree.currentItem()->text(0).toStdString() : "", "CSR13");
        EXPECT_EQ(PickerText(dialog, CFootprintPickerDlg::kPartNumber), "M39003/01-2290");
        auto& table = WindowControl<QPlainTextEdit>(dialog, CFootprintPickerDlg::kParagraph);
        EXPECT_NE(table.toPlainText().indexOf("M39003/01-2291  22"), -1) << table.toPlainText().toStdString();
        // The selected text shows that the table was searched for the part's number without a
        // click from the test.
        EXPECT_EQ(table.textCursor().selectedText().toStdString(), "M39003/01-2290");
        window.reject();
        return window.result();
    });
    EXPECT_EQ(capacitor, 2);
    // The text after the check is evaluated on failure alone, when at least one message exists, so
    // front() is valid there.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

} // namespace

#include <QApplication>
// Names QApplication because widgets cannot be created under a plain QCoreApplication.
KORVALEN_TEST_APPLICATION(QApplication);
