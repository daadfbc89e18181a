// The "Footprint Pin Assignment" and "Mechanical Properties" windows
// offscreen, opened as the drawing opens them (the browser object's
// BrowseFootprint and MechanicalProperties): each opens on the part, and OK
// (or the footprint list) changes the part in the document.
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/mechanical_arrangement_dialog.h"
#include "browser/dialogs/ui/mechanical_properties_dialog.h"
#include "browser/dialogs/ui/pin_assignment_dialog.h"
#include "browser/netlist/spice_doc.h"
#include "browser/ui/widget_browser_ui.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace browser;
using namespace browsertest;

namespace {

// Each test starts with two parts of one part number that fill both slots of a single "SIP4"
// component, "R1A" and "R1B". A test sets act and then calls the document as the drawing would;
// every window opened through ui passes through the same act, nested ones included.
class FootprintWindows : public DialogDoc {
protected:
    WidgetBrowserUi ui;
    std::vector<int> ids;
    // -1 means no pinout has been parsed yet; the first pass of the loop in SetUp replaces it with
    // the index that both parts use.
    int definition = -1;
    // What the test does in the window the browser opens; it then presses OK.
    std::function<void(QDialog&)> act;
    std::vector<std::string> opened;

    void SetUp() override
    {
        DialogDoc::SetUp();
        app.SetUi(&ui);
        // The title is noted before act runs, so a window opened from inside act comes after its
        // parent in opened.
        ui.runModal = [this](QDialog& dialog) {
            opened.push_back(dialog.windowTitle().toStdString());
            return ActThenOk(act)(dialog);
        };
        // Both parts get the same name and part number and the same definition. The pinout "SIP4 1
        // 2; 3 4" has two slots: A with pins 1 and 2, B with pins 3 and 4. The designator is
        // cleared first, and SetupNewPart then gives the first part slot A and the second slot B.
        for (int i = 0; i < 2; ++i) {
            const int id = AddPart(*d, "R", "1k", {"1", "0"});
            Part& p = part(id);
            p.name = "RN";
            p.partNumber = "RN2";
            p.refDes.clear();
            p.refNumber = -1;
            if (definition < 0)
                definition = d->doc->ParsePinoutLine("SIP4 1 2; 3 4", ComponentKey(p));
            d->doc->SetupNewPart(p, nullptr, definition);
            ids.push_back(id);
        }
        Feed();
    }
    // The pointer handed over in SetUp refers to a member of this fixture, so it is taken back
    // before that member is destroyed.
    void TearDown() override { app.SetUi(nullptr); }
    // Follows the part to its instance and from there to the package index. The lookup is made
    // anew at each call, so after a move it yields the new definition. The id must belong to a
    // part that has an instance, since nothing is checked on the way.
    const Component& DefinitionOf(int id) const
    {
        return *d->doc->packages[static_cast<std::size_t>(d->doc->InstanceOf(*d->doc->partAt(id))->component)];
    }
};

TEST_F(FootprintWindows, FootprintOpensThePinAssignmentAndOkStoresTheEditedPins)
{
    act = [this](QDialog& window) {
        EXPECT_EQ(WindowControl<QLineEdit>(window, CFootprintPinDlg::kPart).text(), "RN2");
        auto& grid = WindowControl<QTableWidget>(window, CFootprintPinDlg::kGrid);
        // Column 0 holds the port names, then comes one column per slot; "SIP4" with two slots
        // gives 1 + 2 = 3.
        ASSERT_EQ(grid.columnCount(), 3);
        EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "A Part");
        EXPECT_EQ(grid.item(0, 1)->text(), "1");
        EXPECT_FALSE(grid.item(0, 0)->flags() & Qt::ItemIsEditable) << "port names cannot be edited";
        grid.item(0, 1)->setText("7"); // as the in-place editor leaves it
        // The pinout line is rebuilt from the grid at this click: pin 1 of slot A became 7, so
        // "SIP4 1 2; 3 4" turns into "SIP4 7 2; 3 4".
        WindowControl<QPushButton>(window, CFootprintPinDlg::kUpdatePinout).click();
        EXPECT_EQ(WindowControl<QLineEdit>(window, CFootprintPinDlg::kPinout).text(), "SIP4 7 2; 3 4");
        grid.selectRow(0);
        grid.setCurrentCell(0, 0);
        // The flags add row 1 without clearing row 0, so both ports are selected while the current
        // cell stays in column 0. The button depends on both the selection and the current column.
        grid.selectionModel()->select(grid.model()->index(1, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        WindowControl<QPushButton>(window, CFootprintPinDlg::kMakeSwappable).click();
        EXPECT_EQ(WindowControl<QLineEdit>(window, CFootprintPinDlg::kSwap).text(), "SIP4 7 2; 3 4")
            << "with the port column current, a group per slot";
    };
    // Taken before the call, because only a rise over this value shows that OK marked the drawing
    // as changed.
    const int marks = d->fake->dirtyMarks;
    // The window opens on the second part, yet the edit goes to a pin of slot A: the definition is
    // shared, so either part leads to the same grid.
    d->doc->call("BrowseFootprint", {platform::Variant::fromInt(ids[1])});
    EXPECT_EQ(opened, (std::vector<std::string>{"Footprint Pin Assignment"}));
    // The stored pinout is written without a blank after the semicolon, unlike the text in the
    // window and the swap line, so the two strings differ on purpose.
    EXPECT_EQ(DefinitionOf(ids[1]).GetPinoutText(), "SIP4 7 2;3 4");
    EXPECT_EQ(DefinitionOf(ids[1]).GetSwapLine(), "SIP4 7 2; 3 4");
    EXPECT_EQ(part(ids[0]).refDes, "R1A");
    EXPECT_GT(d->fake->dirtyMarks, marks);
}

// Typing a pin and Tab: the next row of the column, then the next column's
// first row; Tab in the last cell leaves the grid without ending the window.
TEST_F(FootprintWindows, TabWalksDownTheColumnsAndLeavesTheGridAtTheEnd)
{
    // The window is built directly on the edit object instead of through the browser, so the test
    // can read the grid data while the window is still open.
    PinAssignmentEdit edit(*d->doc, ids[0], definition);
    CFootprintPinDlg window(edit);
    window.show();
    QApplication::setActiveWindow(&window);
    auto& grid = WindowControl<QTableWidget>(window, CFootprintPinDlg::kGrid);
    // A failed ASSERT in here returns from the lambda only; the test body goes on with its next
    // check.
    const auto typeAndTab = [&grid](const QString& text) {
        QLineEdit* editor = nullptr; // a closed editor waits hidden for its deletion
        for (QLineEdit* line : grid.viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                editor = line;
        ASSERT_NE(editor, nullptr) << "no cell is being edited";
        editor->setText(text);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The key goes straight to the open editor. The events are then processed so that the
        // position is read only after any queued work of the closing editor is done.
        QApplication::sendEvent(editor, &tab);
        QApplication::processEvents();
    };
    grid.setCurrentCell(0, 1);
    grid.editItem(grid.item(0, 1));
    // From row 0 of column 1 the walk goes to row 1, and from there, the last row, to row 0 of
    // column 2.
    typeAndTab("5");
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.currentColumn(), 1);
    grid.editItem(grid.item(1, 1));
    typeAndTab("6");
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(grid.currentColumn(), 2);
    grid.setCurrentCell(1, 2);
    grid.editItem(grid.item(1, 2));
    typeAndTab("8");
    EXPECT_TRUE(window.isVisible());
    // Each row holds one port's pins, slot A first. Pin 3 was never touched and 4 became 8, and
    // the typed values are in the edit object although OK was not pressed.
    EXPECT_EQ(edit.grid.rows[0].pins, (std::vector<std::string>{"5", "3"}));
    EXPECT_EQ(edit.grid.rows[1].pins, (std::vector<std::string>{"6", "8"}));
}

TEST_F(FootprintWindows, PinAssignmentRefusesABlankInTheNameAndAnEmptyPin)
{
    // A clearedRow of -1 leaves the grid alone, so only the name is wrong; row 1 empties the pin
    // of the second port in slot B.
    const struct {
        const char* footprint;
        int clearedRow;
        const char* message;
    } cases[] = {
        {"SIP 4", -1, "The footprint name \"SIP 4\" may not contain spaces."},
        {"SIP4", 1, "All pin assignments must be filled in."},
        {"", -1, "The footprint must be given a name."},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the count of one below belongs to this case alone.
        messages.clear();
        PinAssignmentEdit edit(*d->doc, ids[0], definition);
        CFootprintPinDlg window(edit);
        WindowControl<QComboBox>(window, CFootprintPinDlg::kFootprint).setEditText(QString::fromLatin1(c.footprint));
        if (c.clearedRow >= 0)
            WindowControl<QTableWidget>(window, CFootprintPinDlg::kGrid).item(c.clearedRow, 2)->setText("");
        // Shown before accept, because a window that was never shown would be invisible anyway and
        // the refusal could not be told from a success.
        window.show();
        window.accept();
        EXPECT_TRUE(window.isVisible()) << c.message;
        ASSERT_EQ(messages.shown.size(), 1u) << c.message;
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].caption, "Error");
    }
    EXPECT_EQ(DefinitionOf(ids[0]).GetPinoutText(), "SIP4 1 2;3 4") << "nothing was stored";
}

TEST_F(FootprintWindows, MechanicalPropertiesOpensOnThePartAndMovesItToAnotherFootprint)
{
    // A second definition under the same component key gives the footprint list its second entry,
    // the one the test picks at index 1.
    d->doc->ParsePinoutLine("DIP4 1 4; 2 3", ComponentKey(part(ids[0])));
    messages.answer(platform::id::Button1); // "This Component"
    act = [this](QDialog& window) {
        auto& tree = WindowControl<QTreeWidget>(window, CMechPropsDlg::kTree);
        ASSERT_NE(tree.currentItem(), nullptr);
        EXPECT_EQ(tree.currentItem()->text(0), "B") << "the part's slot is selected";
        EXPECT_EQ(WindowControl<QLineEdit>(window, CMechPropsDlg::kRefDes).text(), "R1B");
        auto& ports = WindowControl<QListWidget>(window, CMechPropsDlg::kPorts);
        ASSERT_EQ(ports.count(), 2);
        // Slot B of "SIP4" has pins 3 and 4, so the first port of this part reads 3.
        EXPECT_EQ(ports.item(0)->text(), "3");
        auto& footprint = WindowControl<QComboBox>(window, CMechPropsDlg::kFootprint);
        ASSERT_EQ(footprint.count(), 2);
        footprint.setCurrentIndex(1);
        // Setting the index from code does not make Qt emit activated, which stands for a choice
        // by the user, so it is emitted by hand.
        emit footprint.activated(1);
        EXPECT_EQ(WindowControl<QLineEdit>(window, CMechPropsDlg::kRefDes).text(), "R2A")
            << "the part is shown again in its new component";
    };
    d->doc->call("MechanicalProperties", {platform::Variant::fromInt(ids[1])});
    EXPECT_EQ(opened, (std::vector<std::string>{"Mechanical Properties"}));
    ASSERT_EQ(messages.custom_shown.size(), 1u);
    EXPECT_EQ(messages.custom_shown[0].caption, "Import");
    // Only the chosen part moves; the other one stays in the old component, which is why the new
    // designator is "R2A" and not another slot of R1.
    EXPECT_EQ(DefinitionOf(ids[1]).name, "DIP4");
    EXPECT_EQ(DefinitionOf(ids[0]).name, "SIP4");
    EXPECT_EQ(part(ids[1]).refDes, "R2A");
}

// Ticking "Allow Pinout Editing" on a generic resistor with a part number
// opens the pin assignment from the Mechanical Properties window.
TEST_F(FootprintWindows, EditFootprintPropertiesOpensThePinAssignmentOfAGenericPart)
{
    const int loose = Resistor("R7", "2k");
    part(loose).partNumber = "RN55D";
    Feed();
    // This runs once for each of the two windows, the second time from inside the click below.
    // Without the early return the inner call would look for controls of the outer window.
    act = [this](QDialog& window) {
        if (window.windowTitle() != "Mechanical Properties")
            return; // the pin assignment closes with OK
        auto& box = WindowControl<QCheckBox>(window, CMechPropsDlg::kAllowPinoutEditing);
        EXPECT_FALSE(box.isHidden());
        EXPECT_FALSE(box.isChecked());
        box.setChecked(true);
        WindowControl<QPushButton>(window, CMechPropsDlg::kEditFootprint).click();
    };
    d->doc->call("MechanicalProperties", {platform::Variant::fromInt(loose)});
    EXPECT_EQ(opened, (std::vector<std::string>{"Mechanical Properties", "Footprint Pin Assignment"}));
    EXPECT_EQ(part(loose).name, "Rx");
    EXPECT_EQ(messages.shown.size(), 1u) << "OK with empty pins is refused once";
}

// "Arrange" opens the Mechanical Arrangement on the component's part number;
// its OK moves the parts and the tree shows them in their new slots.
TEST_F(FootprintWindows, ArrangeMovesThePartsOfTheComponent)
{
    // The click on Arrange opens the second window inside this same function, so the title decides
    // which part of it runs.
    act = [this](QDialog& window) {
        if (window.windowTitle() == "Mechanical Arrangement") {
            WindowControl<QPushButton>(window, CMechArrangeDlg::kMoveDown).click();
            return;
        }
        auto& arrange = WindowControl<QPushButton>(window, CMechPropsDlg::kArrange);
        EXPECT_FALSE(arrange.isHidden());
        const auto* box = window.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        // Both rectangles are mapped into the window's coordinates first; positions relative to
        // different parents could not be compared.
        const QRect arrangeArea(arrange.mapTo(&window, QPoint()), arrange.size());
        const QRect boxArea(box->mapTo(&window, QPoint()), box->size());
        EXPECT_FALSE(arrangeArea.intersects(boxArea)) << "Arrange lies over OK and Cancel";
        arrange.click();
        EXPECT_EQ(WindowControl<QLineEdit>(window, CMechPropsDlg::kRefDes).text(), "R1B")
            << "the part shown again in the slot it moved to";
    };
    d->doc->call("MechanicalProperties", {platform::Variant::fromInt(ids[0])});
    EXPECT_EQ(opened, (std::vector<std::string>{"Mechanical Properties", "Mechanical Arrangement"}));
    // Moving the first part down one slot swaps the pair: R1A becomes R1B and the other part takes
    // the freed slot A.
    EXPECT_EQ(part(ids[0]).refDes, "R1B");
    EXPECT_EQ(part(ids[1]).refDes, "R1A");
}

} // namespace

// Qt allows widgets only while a QApplication exists, so that class is named here.
KORVALEN_TEST_APPLICATION(QApplication);
