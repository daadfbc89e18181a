// The "Layers", "New Layer" and "Rename Layer" windows offscreen: what they
// show, OK and Cancel, and the refusals that keep a child open.
#include "schematic/dialogs/tests/modal_child.h"
#include "schematic/dialogs/ui/layer_windows.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace schematic {
namespace {

// Members are built in the order they are declared and destroyed in reverse. The drawing is
// therefore gone before the app it was given, and the hive, declared first, outlasts both. Keep
// that order when adding members.
class LayerWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        // OnNewDocument supplies "Layer 1" at index 0, so the two added layers take indices 1 and
        // 2. The tests select combo entries by these numbers.
        drawing->OnNewDocument();
        drawing->AddLayer("Layer 2");
        drawing->AddLayer("OP:1");
        // Messages recorded during the setup are dropped, so a test can count shown from zero.
        messages.clear();
    }
    // The cast is unchecked, so kActiveLayer has to go on naming a QComboBox.
    static QComboBox* Combo(CLayersDlg& d) { return static_cast<QComboBox*>(d.Control(CLayersDlg::kActiveLayer)); }
    static QStringList Entries(CLayersDlg& d)
    {
        QStringList out;
        for (int i = 0; i < Combo(d)->count(); ++i)
            out << Combo(d)->itemText(i);
        return out;
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
};

TEST_F(LayerWindows, ShowsTheLayersAndGreysRenameForReservedOnes)
{
    CLayersDlg dialog(*drawing);
    dialog.show();
    EXPECT_EQ(Entries(dialog), (QStringList{"Layer 1", "Layer 2", "OP:1"}));
    EXPECT_EQ(Combo(dialog)->currentText(), "Layer 1");
    // Index 2 is "OP:1", the reserved layer; index 1 below is the ordinary "Layer 2".
    Combo(dialog)->setCurrentIndex(2);
    EXPECT_FALSE(dialog.Control(CLayersDlg::kRename)->isEnabled());
    Combo(dialog)->setCurrentIndex(1);
    EXPECT_TRUE(dialog.Control(CLayersDlg::kRename)->isEnabled());
}

TEST_F(LayerWindows, NewAndRenameApplyOnOk)
{
    CLayersDlg dialog(*drawing);
    dialog.show();
    auto* newButton = static_cast<QPushButton*>(dialog.Control(CLayersDlg::kNew));
    // The click inside WithChild returns only after the child has closed, so the combo can be
    // checked right after the call.
    WithChild<CNewLayerDlg>(newButton, [](CNewLayerDlg& child) {
        EXPECT_EQ(child.NameField()->text(), "Layer 3");
        child.NameField()->setText("Extra");
        child.accept();
        EXPECT_EQ(child.result(), QDialog::Accepted);
    });
    EXPECT_EQ(Combo(dialog)->currentText(), "Extra");
    // The new layer became the current one, so "Layer 2" has to be selected again before Rename
    // can act on it.
    Combo(dialog)->setCurrentIndex(1);
    auto* renameButton = static_cast<QPushButton*>(dialog.Control(CLayersDlg::kRename));
    WithChild<CRenameLayerDlg>(renameButton, [](CRenameLayerDlg& child) {
        EXPECT_EQ(child.FromField()->text(), "Layer 2");
        EXPECT_TRUE(child.FromField()->isReadOnly());
        child.ToField()->setText("Signals");
        child.accept();
    });
    EXPECT_EQ(drawing->FindLayerName("Signals"), -1); // not before OK
    dialog.accept();
    // The renamed layer is found at index 1, where "Layer 2" was: a rename keeps the layer's
    // place.
    EXPECT_EQ(drawing->FindLayerName("Signals"), 1);
    // A missing name gives -1. The test requires only that the layer exists and does not fix its
    // position.
    EXPECT_GE(drawing->FindLayerName("Extra"), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LayerWindows, CancelLeavesTheDrawing)
{
    // This is a copy of the names, so the last comparison is with the list as it stood before the
    // dialog opened.
    const std::vector<std::string> before = drawing->LayerNames();
    CLayersDlg dialog(*drawing);
    dialog.show();
    WithChild<CNewLayerDlg>(static_cast<QPushButton*>(dialog.Control(CLayersDlg::kNew)), [](CNewLayerDlg& child) {
        child.NameField()->setText("Extra");
        child.accept();
    });
    static_cast<QPushButton*>(dialog.Control(CLayersDlg::kDelete))->click(); // Layer asks; default OK
    // Both edits, the added layer and the confirmed delete, were pending in the dialog, and Cancel
    // has to drop them together.
    dialog.reject();
    EXPECT_EQ(drawing->LayerNames(), before);
}

TEST_F(LayerWindows, RefusedNamesKeepTheChildOpen)
{
    CLayersDlg dialog(*drawing);
    dialog.show();
    WithChild<CNewLayerDlg>(static_cast<QPushButton*>(dialog.Control(CLayersDlg::kNew)), [&](CNewLayerDlg& child) {
        child.NameField()->setText("Layer 2");
        child.accept();
        EXPECT_TRUE(child.isVisible());
        // A failing ASSERT leaves only this lambda. WithChild then cancels the child that is still
        // open, and the rest of the test goes on.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Duplicate Layer Name 'Layer 2' already exists");
        // The lower-case prefix shows that reserved names are recognised in either case, since the
        // existing reserved layer is spelled "OP:1".
        child.NameField()->setText("op:2");
        child.accept(); // the reserved-name warning closes the child unchanged
        EXPECT_FALSE(child.isVisible());
        EXPECT_EQ(child.result(), QDialog::Rejected);
    });
    // Neither the duplicate nor the reserved name reached the parent's list.
    EXPECT_EQ(Entries(dialog), (QStringList{"Layer 1", "Layer 2", "OP:1"}));
    Combo(dialog)->setCurrentIndex(0);
    WithChild<CRenameLayerDlg>(static_cast<QPushButton*>(dialog.Control(CLayersDlg::kRename)),
                               [&](CRenameLayerDlg& child) {
                                   child.ToField()->setText("Layer 2");
                                   child.accept();
                                   // The child is deliberately left open here; WithChild rejects
                                   // it afterwards, which lets the modal click return.
                                   EXPECT_TRUE(child.isVisible());
                               });
    // The rename refusal puts the name in double quotes where the new-layer refusal uses single
    // ones, and the texts are compared exactly.
    EXPECT_EQ(messages.shown.back().text, "Duplicate Layer Name \"Layer 2\" already exists");
}

} // namespace
} // namespace schematic

// Qt widgets can only be constructed while a QApplication exists, so a plain QCoreApplication
// would not do here.
KORVALEN_TEST_APPLICATION(QApplication);
