// The "Configurations", "New Configuration", "Edit Configuration" and "Move
// to Layer" windows offscreen: what they show, OK and Cancel, and the
// refusals that keep a child open.
#include "schematic/dialogs/tests/modal_child.h"
#include "schematic/dialogs/ui/configuration_windows.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace schematic {
namespace {

// Drives the real windows over a drawing with two configurations: "Config 1" has Layer 1, Layer 2
// and the reserved "WF:1", while "Config 2" has Layer 2 alone. Tests reach the widgets through
// their control ids and compare the window with the drawing before and after it closes.
class ConfigurationWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        drawing->OnNewDocument();
        drawing->AddLayer("Layer 2");
        drawing->AddLayer("WF:1");
        auto second = CDravConfig::ConstructNamed(drawing.get(), "Config 2");
        second->SetLayer(1, true);
        drawing->AddConfig(std::move(second));
        drawing->SetModifiedFlag(false);
        // Clears anything recorded during the preparation, since tests compare the whole list of
        // messages.
        messages.clear();
    }
    static QTreeWidget* Rows(CConfigurationsDlg& d)
    {
        // The cast is unchecked, so the id must belong to a control of exactly this kind; the same
        // holds for Button below.
        return static_cast<QTreeWidget*>(d.Control(CConfigurationsDlg::kConfigurations));
    }
    static QPushButton* Button(CConfigurationsDlg& d, int id) { return static_cast<QPushButton*>(d.Control(id)); }
    // Walks the items in list order, so the result does not depend on the order in which they were
    // selected.
    static QStringList ListTexts(const QListWidget& list, bool selectedOnly)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            if (!selectedOnly || list.item(i)->isSelected())
                out << list.item(i)->text();
        return out;
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
};

TEST_F(ConfigurationWindows, ShowsRowsAndTheCurrentCopysLayers)
{
    CConfigurationsDlg dialog(*drawing);
    dialog.show();
    ASSERT_EQ(Rows(dialog)->topLevelItemCount(), 2);
    EXPECT_EQ(Rows(dialog)->topLevelItem(0)->text(1), "<none>");
    EXPECT_TRUE(Rows(dialog)->topLevelItem(0)->isSelected());
    auto* layers = static_cast<QListWidget*>(dialog.Control(CConfigurationsDlg::kLayers));
    EXPECT_EQ(ListTexts(*layers, false), (QStringList{"Layer 1", "Layer 2", "WF:1"}));
    // Changing the current item in the tree must select the matching row in the form, which then
    // refills the layer list from that row's copy.
    Rows(dialog)->setCurrentItem(Rows(dialog)->topLevelItem(1));
    EXPECT_EQ(ListTexts(*layers, false), (QStringList{"Layer 2"}));
    // With no row selected there is nothing to edit or delete, so both buttons must be disabled.
    Rows(dialog)->clearSelection();
    EXPECT_FALSE(Button(dialog, CConfigurationsDlg::kEdit)->isEnabled());
    EXPECT_FALSE(Button(dialog, CConfigurationsDlg::kDelete)->isEnabled());
}

TEST_F(ConfigurationWindows, NewProposesANameAndOkHandsItToTheDrawing)
{
    CConfigurationsDlg dialog(*drawing);
    dialog.show();
    // The function plays the user inside the child window that the button opens; the checks after
    // it run once that child has closed.
    WithChild<CNewConfigDlg>(Button(dialog, CConfigurationsDlg::kNew), [](CNewConfigDlg& child) {
        EXPECT_EQ(child.NameField()->text(), "Config 3");
        EXPECT_EQ(ListTexts(*child.LayerList(), true), (QStringList{"Layer 1", "Layer 2"})); // no "WF:"
        // Leaves only Layer 2 selected, which is what the two IncludesLayer checks at the end look
        // for.
        child.LayerList()->item(0)->setSelected(false);
        child.accept();
        EXPECT_EQ(child.result(), QDialog::Accepted);
    });
    ASSERT_EQ(Rows(dialog)->topLevelItemCount(), 3);
    // The added row becomes the selected one, and so the drawing's current configuration once the
    // dialog is accepted.
    EXPECT_TRUE(Rows(dialog)->topLevelItem(2)->isSelected());
    EXPECT_EQ(drawing->Configs().size(), 2u); // not before OK
    dialog.accept();
    ASSERT_EQ(drawing->Configs().size(), 3u);
    EXPECT_EQ(drawing->CurrentConfig()->m_name, "Config 3");
    EXPECT_FALSE(drawing->CurrentConfig()->IncludesLayer(0));
    EXPECT_TRUE(drawing->CurrentConfig()->IncludesLayer(1));
    EXPECT_TRUE(drawing->IsModified());
}

TEST_F(ConfigurationWindows, EditRefusesEmptyAndDuplicateNamesAndNoLayers)
{
    CConfigurationsDlg dialog(*drawing);
    dialog.show();
    // Each attempt breaks a single rule: an empty name, then a name in use, then a free name with
    // no layers selected. The child must stay open after each refusal, so the next attempt
    // continues in the same window.
    WithChild<CEditConfigDlg>(Button(dialog, CConfigurationsDlg::kEdit), [&](CEditConfigDlg& child) {
        EXPECT_EQ(ListTexts(*child.LayerList(), true), (QStringList{"Layer 1", "Layer 2"}));
        child.NameField()->setText("");
        child.accept();
        child.NameField()->setText("Config 2");
        child.accept();
        child.NameField()->setText("Main");
        child.LayerList()->clearSelection();
        child.accept();
        EXPECT_TRUE(child.isVisible());
        // One selected layer is enough for the name "Main" to go through.
        child.LayerList()->item(1)->setSelected(true);
        child.accept();
        EXPECT_EQ(child.result(), QDialog::Accepted);
    });
    std::vector<std::string> texts;
    for (const auto& m : messages.shown)
        texts.push_back(m.text);
    // The order of the texts matches the attempts, and an extra message from the final, valid
    // attempt would make the comparison fail.
    EXPECT_EQ(texts, (std::vector<std::string>{"Enter a name or press Cancel.",
                                               "A configuration with the name Config 2 already exists.",
                                               "All configurations must have at least one layer."}));
    EXPECT_EQ(Rows(dialog)->topLevelItem(0)->text(0), "Main");
    // The parent already shows "Main", but that is only its working copy, and rejecting the parent
    // drops it although the child was accepted.
    dialog.reject();
    EXPECT_EQ(drawing->Configs().front()->m_name, "Config 1"); // Cancel: as it was
    EXPECT_TRUE(drawing->Configs().front()->IncludesLayer(0));
    EXPECT_FALSE(drawing->IsModified());
}

TEST_F(ConfigurationWindows, DeleteRefusesTheOnlyConfiguration)
{
    CConfigurationsDlg dialog(*drawing);
    dialog.show();
    Button(dialog, CConfigurationsDlg::kDelete)->click(); // asks; the default answer is OK
    EXPECT_EQ(Rows(dialog)->topLevelItemCount(), 1);
    // Removes the question of the first deletion, so the single message counted next is the
    // refusal.
    messages.clear();
    Button(dialog, CConfigurationsDlg::kDelete)->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "You cannot delete the only configuration!");
    EXPECT_EQ(messages.shown[0].caption, "Dravmont Error");
    dialog.reject();
    // The deletion that went through touched only the dialog's copies, so the drawing still has
    // both configurations.
    EXPECT_EQ(drawing->Configs().size(), 2u);
}

TEST_F(ConfigurationWindows, SubdrawingButtonEndsLikeOk)
{
    CConfigurationsDlg dialog(*drawing);
    dialog.show();
    Rows(dialog)->setCurrentItem(Rows(dialog)->topLevelItem(1));
    // No accept() follows: the click itself closes the dialog as accepted and hands over the
    // selection. The wish for a subdrawing is left in the form, for the caller to read after the
    // dialog closes.
    Button(dialog, CConfigurationsDlg::kSubdrawing)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Form().MakeSubdrawingWanted());
    EXPECT_EQ(drawing->CurrentConfig()->m_name, "Config 2");
}

TEST_F(ConfigurationWindows, MoveToLayerReturnsTheChosenName)
{
    CMoveToLayerDlg dialog(*drawing);
    dialog.show();
    ASSERT_EQ(dialog.LayerList()->count(), 2); // "WF:1" is not offered
    EXPECT_EQ(dialog.LayerList()->currentText(), "Layer 1");
    // Index 1 is "Layer 2", as the two names are in text order.
    dialog.LayerList()->setCurrentIndex(1);
    dialog.accept();
    EXPECT_EQ(dialog.ChosenLayer(), "Layer 2");

    CMoveToLayerDlg cancelled(*drawing);
    cancelled.show();
    cancelled.reject();
    // Cancel gives an empty name, even though "Layer 1" is preselected when the window opens.
    EXPECT_EQ(cancelled.ChosenLayer(), "");
}

} // namespace
} // namespace schematic

// Widgets cannot be created without a QApplication, so the test program has to be set up with one.
KORVALEN_TEST_APPLICATION(QApplication);
