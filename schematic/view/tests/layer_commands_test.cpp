// The page view's layer and configuration commands (offscreen): the
// "Layers" and "Configurations" dialogs opened from the view, what OK and
// Cancel leave in the drawing, "Move to Layer" and the configurations menu.
#include "schematic/dialogs/ui/configuration_windows.h"
#include "schematic/dialogs/ui/layer_windows.h"
#include "schematic/model/config.h"
#include "schematic/model/layer.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace schematic {
namespace {

// Command ids the tests send straight to the view. The configurations menu has no constant: 40300
// is its first entry and 40301 its second, counted in the order the drawing holds its
// configurations.
constexpr int kLayers = 32900;
constexpr int kConfigurations = 32901;
constexpr int kMoveToLayer = 33027;

// A drawing with "Layer 1" and "Layer 2", "Config 1" (both) and "Config 2"
// ("Layer 2"), and a wire on "Layer 1".
struct Fixture : test::RecordedViewWindow {
    // The order matters. "Layer 2" must exist before "Config 2" switches on layer index 1, which
    // is that layer. The modified flag is cleared after the wire is added and the change hook is
    // set last, so IsModified() and changes report what a test's own command did, not this setup.
    Fixture()
    {
        NewDrawing();
        drawing->AddLayer("Layer 2");
        auto second = CDravConfig::ConstructNamed(drawing.get(), "Config 2");
        second->SetLayer(1, true);
        drawing->AddConfig(std::move(second));
        Show();
        wire = AddWire({10000, -10000}, {2000, 0});
        drawing->SetModifiedFlag(false);
        view->onLayersChanged = [this] { ++changes; };
    }
    CDravWire* wire = nullptr;
    int changes = 0;
};

TEST(LayerCommands, TheViewAnswersItsCommandsWithTheirStates)
{
    Fixture f;
    // HandlesViewCommand is static, so it claims ids without looking at a drawing: 40399 is
    // accepted although this drawing has two configurations.
    for (int id : {kLayers, kConfigurations, kMoveToLayer, 32781, 40300, 40399, 40600, 40699})
        EXPECT_TRUE(CDravPageView::HandlesViewCommand(id)) << id;
    EXPECT_TRUE(f.view->UpdateViewCommand(kLayers).enabled);
    EXPECT_FALSE(f.view->UpdateViewCommand(kMoveToLayer).enabled);
    f.wire->SetSelect(true);
    EXPECT_TRUE(f.view->UpdateViewCommand(kMoveToLayer).enabled);
    EXPECT_TRUE(f.view->UpdateViewCommand(40300).checked);
    EXPECT_FALSE(f.view->UpdateViewCommand(40301).checked);
}

TEST(LayerCommands, ConfigurationsDialogOkChangesTheDrawingAndCancelDoesNot)
{
    Fixture f;
    // The hook receives the dialog the view has built and answers in place of a user; its result
    // tells the view whether OK was chosen.
    f.view->runLayerDialog = [](QDialog&) { return false; };
    f.view->OnViewCommand(kConfigurations);
    EXPECT_EQ(f.drawing->CurrentConfig()->m_name, "Config 1");
    EXPECT_FALSE(f.drawing->IsModified());
    EXPECT_EQ(f.changes, 0);

    f.view->runLayerDialog = [](QDialog& dialog) {
        // A cast to a reference throws when the view opened some other dialog, so the test fails
        // instead of going on with the wrong one.
        auto& d = dynamic_cast<CConfigurationsDlg&>(dialog);
        auto* rows = static_cast<QTreeWidget*>(d.Control(CConfigurationsDlg::kConfigurations));
        rows->setCurrentItem(rows->topLevelItem(1));
        d.accept();
        return true;
    };
    f.view->OnViewCommand(kConfigurations);
    EXPECT_EQ(f.drawing->CurrentConfig()->m_name, "Config 2");
    EXPECT_TRUE(f.drawing->IsModified());
    EXPECT_EQ(f.changes, 1);
}

TEST(LayerCommands, LayersDialogOkMarksTheDrawingModified)
{
    Fixture f;
    f.view->runLayerDialog = [](QDialog& dialog) {
        auto& d = dynamic_cast<CLayersDlg&>(dialog);
        // The layer goes into the dialog's form, not into the drawing, which is why returning
        // false leaves no "Extra" behind.
        d.Form().AddLayer("Extra");
        return false; // Cancel
    };
    f.view->OnViewCommand(kLayers);
    EXPECT_EQ(f.drawing->FindLayerName("Extra"), -1);
    EXPECT_FALSE(f.drawing->IsModified());

    f.view->runLayerDialog = [](QDialog& dialog) {
        auto& d = dynamic_cast<CLayersDlg&>(dialog);
        d.Form().AddLayer("Extra");
        d.accept();
        return true;
    };
    f.view->OnViewCommand(kLayers);
    // FindLayerName gives -1 for an unknown name and an index from 0 otherwise.
    EXPECT_GE(f.drawing->FindLayerName("Extra"), 0);
    EXPECT_TRUE(f.drawing->IsModified());
}

TEST(LayerCommands, MoveToLayerAsksThenMovesTheSelection)
{
    Fixture f;
    f.wire->SetSelect(true);
    f.view->runLayerDialog = [](QDialog& dialog) {
        auto& d = dynamic_cast<CMoveToLayerDlg&>(dialog);
        d.LayerList()->setCurrentText("Layer 2");
        d.accept();
        return true;
    };
    // The answer has to be set before the command, because the question comes up while
    // OnViewCommand runs. No leaves the wire on layer number 0; the same dialog choice with Yes
    // takes it to number 1.
    f.messages.answer(platform::id::No);
    f.view->OnViewCommand(kMoveToLayer);
    EXPECT_EQ(f.wire->m_layer->m_number, 0);
    f.messages.answer(platform::id::Yes);
    f.view->OnViewCommand(kMoveToLayer);
    EXPECT_EQ(f.wire->m_layer->m_number, 1);
    ASSERT_EQ(f.messages.shown.size(), 2u);
    EXPECT_EQ(f.messages.shown[1].text, "Are you sure you want to move all selected items to 'Layer 2'");
}

TEST(LayerCommands, ConfigurationMenuMakesItsEntryCurrent)
{
    Fixture f;
    // Choosing the entry that is already current must not mark the drawing modified, nor count as
    // a change: changes is still 1 after the second command.
    f.view->OnViewCommand(40300); // already current
    EXPECT_FALSE(f.drawing->IsModified());
    f.view->OnViewCommand(40301);
    EXPECT_EQ(f.drawing->CurrentConfig()->m_name, "Config 2");
    EXPECT_TRUE(f.drawing->IsModified());
    EXPECT_EQ(f.changes, 1);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
