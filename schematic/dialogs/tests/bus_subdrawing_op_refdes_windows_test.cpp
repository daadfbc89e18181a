// The windows of the bus, subdrawing, operating-point and renumbering
// dialogs, offscreen: OK, Cancel and a refusal of each.
#include "schematic/dialogs/ui/bus_properties_dialog.h"
#include "schematic/dialogs/ui/op_window_dialog.h"
#include "schematic/dialogs/ui/refdes_window.h"
#include "schematic/dialogs/ui/subdrawing_dialogs.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/config.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace schematic {
namespace {

// A new drawing with two named buses and three named nodes. Members are built in declaration
// order: app comes before the drawing made from it, and the recorder is in place when the
// constructor body runs.
struct DrawingFixture {
    DrawingFixture()
    {
        drawing.OnNewDocument();
        auto def = std::make_unique<CBusData>();
        def->m_name = "D";
        // Ownership of the data moves into the drawing; the bus keeps only the returned pointer,
        // and its use is then counted by hand through AddBusDataRef.
        bus.m_data = drawing.TakeBusData(std::move(def));
        drawing.AddBusDataRef(bus.m_data);
        // The bus object does not use Q. It is there so that its name is taken when a test tries
        // to rename D.
        auto other = std::make_unique<CBusData>();
        other->m_name = "Q";
        drawing.TakeBusData(std::move(other));
        for (const char* name : {"in", "out", "vcc"}) {
            const std::int32_t n = drawing.NewNode();
            drawing.ReplaceNodeRef(n, -1);
            drawing.RenameNode(n, name);
        }
    }
    CDravApp app;
    CDravDrawing drawing{app, nullptr};
    CDravBus bus;
    platform::ScopedRecordingMessages messages;
};

QAbstractButton* Button(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w);
}

// Two dialogs run in turn over the same bus: the first adds members and is accepted, the second
// adds a sub-bus and is rejected. The member chain of the bus data, read after each, shows which
// of them wrote to it.
TEST(BusPropertiesWindow, OkWritesTheMembersCancelLeavesThem)
{
    DrawingFixture f;
    {
        CBusPropertiesDlg dlg(f.drawing, f.bus, true, nullptr);
        // Answers the question about what to add in place of a user. True means it was answered
        // with OK, and count 2 gives the two children expected below.
        dlg.askAddToBus = [](bool& subBus, int& count) {
            subBus = false;
            count = 2;
            return true;
        };
        EXPECT_FALSE(dlg.Control(CBusPropertiesDlg::kMakeBreakout)->isEnabled()) << "greyed: the list is empty";
        Button(dlg.Control(CBusPropertiesDlg::kAddToBus))->click();
        ASSERT_EQ(dlg.Tree()->topLevelItem(0)->childCount(), 2);
        // Members are numbered from 1, so the child at index 1 is D.2. It has to be current before
        // the click that adds it.
        dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0)->child(1));
        Button(dlg.Control(CBusPropertiesDlg::kAddToBreakout))->click();
        EXPECT_EQ(qobject_cast<QListWidget*>(dlg.Control(CBusPropertiesDlg::kBreakoutList))->item(0)->text(),
                  QStringLiteral("D.2"));
        EXPECT_TRUE(dlg.Control(CBusPropertiesDlg::kMakeBreakout)->isEnabled());
        dlg.accept();
        EXPECT_EQ(dlg.Result().answer, kBusAnswerOk);
    }
    ASSERT_NE(f.bus.m_data->m_child, nullptr);
    EXPECT_EQ(f.drawing.GetNodeName(f.bus.m_data->m_child->m_node), "D.1");
    {
        CBusPropertiesDlg dlg(f.drawing, f.bus, true, nullptr);
        dlg.askAddToBus = [](bool& subBus, int&) {
            subBus = true;
            return true;
        };
        Button(dlg.Control(CBusPropertiesDlg::kAddToBus))->click();
        dlg.reject();
        EXPECT_EQ(dlg.Result().answer, kBusAnswerCancel);
    }
    // m_child is D.1 and its m_next is D.2; a sub-bus written by the rejected dialog would hang
    // here as a third link.
    EXPECT_EQ(f.bus.m_data->m_child->m_next->m_next, nullptr) << "Cancel kept the two members only";
}

TEST(BusPropertiesWindow, RenamingTheBusToAnotherBusesNameIsRefused)
{
    DrawingFixture f;
    CBusPropertiesDlg dlg(f.drawing, f.bus, false, nullptr);
    QTreeWidgetItem* root = dlg.Tree()->topLevelItem(0);
    // Setting the text counts as an edit: the name is checked at once, without waiting for OK, and
    // a refused one is put back to the old text.
    root->setText(0, QStringLiteral("Q"));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "The name 'Q' has already been assigned to another bus.");
    EXPECT_EQ(root->text(0), QStringLiteral("D")) << "the item keeps its text";
    root->setText(0, QStringLiteral("E"));
    dlg.accept();
    EXPECT_EQ(f.bus.m_data->m_name, "E");
}

TEST(AddToBusWindow, CountOutsideItsRangeKeepsTheDialogOpen)
{
    platform::ScopedRecordingMessages messages;
    CAddToBusDlg dlg;
    dlg.show();
    // 100 is one above the upper limit, so accept reports it and returns without closing. After
    // the correction to 7 the same dialog can be accepted.
    qobject_cast<QLineEdit*>(dlg.Control(CAddToBusDlg::kCount))->setText(QStringLiteral("100"));
    dlg.accept();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Please enter an integer between 0 and 99.");
    EXPECT_TRUE(dlg.isVisible());
    qobject_cast<QLineEdit*>(dlg.Control(CAddToBusDlg::kCount))->setText(QStringLiteral("7"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Count(), 7);
    // Choosing a sub-bus greys the count. The click still works on the closed dialog, because
    // click() needs only an enabled button.
    Button(dlg.Control(CAddToBusDlg::kAddSubBus))->click();
    EXPECT_FALSE(dlg.Control(CAddToBusDlg::kCount)->isEnabled());
}

TEST(OperatingPointWindow, ShowsRowsDoneHidesUnlessTipModeAndCopies)
{
    COperatingPointDlg dlg;
    // The first line becomes the window title and the others split into name and value. The
    // basenode line gets no row, which is why four lines of text give two rows.
    dlg.ShowValues("q1 bjt\nic 1m\nvbe 0.7\nbasenode 3", 1);
    dlg.show();
    auto* list = qobject_cast<QTableWidget*>(dlg.Control(COperatingPointDlg::kList));
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("vbe"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("q1 bjt"));
    dlg.SetTipMode(true);
    EXPECT_FALSE(dlg.Control(COperatingPointDlg::kDone)->isEnabled());
    // Tip mode has to end before the Done click below, since a greyed button ignores click().
    dlg.SetTipMode(false);
    Button(dlg.Control(COperatingPointDlg::kCopy))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ic=1m\nvbe=0.7\n"));
    Button(dlg.Control(COperatingPointDlg::kDone))->click();
    EXPECT_FALSE(dlg.isVisible());
}

// Answers the same for every index: R1, alone in a package of size 1. SetRefNum drops the new
// number, so starting a renumbering in the test changes no part.
class NoParts : public RefDesParts {
public:
    std::string RefDes(std::int32_t) override { return "R1"; }
    std::int32_t PartKey(std::int32_t) override { return 'R'; }
    std::int32_t RefNum(std::int32_t) override { return 1; }
    std::int32_t PkgIndex(std::int32_t) override { return 0; }
    std::int32_t PkgSize(std::int32_t) override { return 1; }
    std::string PartName(std::int32_t) override { return ""; }
    void SetRefNum(std::int32_t, std::int32_t, std::int32_t) override {}
};

TEST(RefDesWindow, TypeChoiceEnablesStartButtonsAndDoneStoresThePlace)
{
    // Declared first so that it outlives both windows: the first leaves its place in the profile,
    // and the second reads it from there.
    testsupport::TemporaryHive hive;
    DrawingFixture f;
    NoParts parts;
    int done = 0;
    {
        CRefDesWnd wnd(f.drawing, nullptr, &parts);
        wnd.onDone = [&] { ++done; };
        wnd.show();
        EXPECT_FALSE(wnd.Control(CRefDesWnd::kFromFirst)->isEnabled());
        auto* type = wnd.findChild<QComboBox*>(QString::number(CRefDesWnd::kType));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->count(), 27);
        type->setCurrentIndex(18);
        EXPECT_TRUE(wnd.Control(CRefDesWnd::kFromFirst)->isEnabled());
        EXPECT_EQ(wnd.Rules().Type(), 18);
        Button(wnd.Control(CRefDesWnd::kFromFirst))->click();
        EXPECT_TRUE(wnd.Rules().StartFromFirst());
        // The move has to come before Done, because the place stored is the one the window has
        // when it closes.
        wnd.move(40, 50);
        Button(wnd.Control(CRefDesWnd::kDone))->click();
        EXPECT_FALSE(wnd.isVisible());
    }
    // Checked after the window is gone: closing with Done and then destroying it reports once, not
    // twice.
    EXPECT_EQ(done, 1);
    const auto stored = platform::getProfileBinary(kEditorProfile, kPreferences, "RefDesWnd");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), 16u);
    CRefDesWnd again(f.drawing, nullptr, &parts);
    EXPECT_EQ(again.pos(), QPoint(40, 50)) << "the window opens where it was";
}

TEST(MakeSubdrawingWindow, OkNeedsAPinCancelAnswersCancel)
{
    DrawingFixture f;
    CDravConfig* config = f.drawing.CurrentConfig();
    ASSERT_NE(config, nullptr);
    CMakeSubdrawingDlg dlg(f.drawing, *config);
    dlg.show();
    auto* nodes = qobject_cast<QListWidget*>(dlg.Control(CMakeSubdrawingDlg::kNodes));
    ASSERT_GE(nodes->count(), 3);
    dlg.accept();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "A subdrawing must have at least one pin.");
    EXPECT_TRUE(dlg.isVisible());
    // The refused accept left result() at Rejected, and Answer turns that into Cancel.
    EXPECT_EQ(dlg.Answer(dlg.result()).result, EditorShell::MakeSubdrawingAnswer::Cancel);

    // Two adds without choosing a node give two ports, and the second is left current, so the
    // Hidden button below acts on it.
    Button(dlg.Control(CMakeSubdrawingDlg::kAdd))->click();
    Button(dlg.Control(CMakeSubdrawingDlg::kAdd))->click();
    auto* numbers = qobject_cast<QListWidget*>(dlg.Control(CMakeSubdrawingDlg::kNumbers));
    ASSERT_EQ(numbers->count(), 2);
    EXPECT_EQ(numbers->item(1)->text(), QStringLiteral("2"));
    Button(dlg.Control(CMakeSubdrawingDlg::kHidden))->click(); // the second port hidden
    EXPECT_EQ(numbers->item(1)->text(), QStringLiteral("hidden"));
    qobject_cast<QLineEdit*>(dlg.Control(CMakeSubdrawingDlg::kName))->setText(QStringLiteral("amp"));
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    const EditorShell::MakeSubdrawingAnswer answer = dlg.Answer(dlg.result());
    EXPECT_EQ(answer.result, EditorShell::MakeSubdrawingAnswer::Ok);
    EXPECT_EQ(answer.name, "amp");
    EXPECT_EQ(answer.visible.size(), 1u);
    EXPECT_EQ(answer.hidden.size(), 1u);

    CMakeSubdrawingDlg cancelled(f.drawing, *config);
    cancelled.reject();
    EXPECT_EQ(cancelled.Answer(cancelled.result()).result, EditorShell::MakeSubdrawingAnswer::Cancel);
}

TEST(SubdrawingUsersWindow, NoUsersShowsNoneAndOkAsksNothing)
{
    DrawingFixture f;
    CDravConfig* config = f.drawing.CurrentConfig();
    ASSERT_NE(config, nullptr);
    CSubdrawingUsersDlg dlg(f.drawing, *config);
    dlg.show();
    auto* list = qobject_cast<QTableWidget*>(dlg.Control(CSubdrawingUsersDlg::kList));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("<none>"));
    // The placeholder row can be selected like a real one, so DeleteSelected itself has to tell it
    // apart.
    list->selectRow(0);
    dlg.DeleteSelected();
    EXPECT_EQ(list->rowCount(), 1) << "the <none> row is not a reference";
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(f.messages.shown.empty()) << "nothing deleted: no question";

    CSubdrawingReferencesDlg warning(f.drawing, *config, "careful");
    warning.reject();
    EXPECT_EQ(warning.result(), QDialog::Rejected);
    EXPECT_NE(warning.findChild<QLabel*>(QStringLiteral("1663")), nullptr);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
