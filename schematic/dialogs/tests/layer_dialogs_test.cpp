// The "Layers" dialog's rules over a drawing: the records it keeps, what its
// child dialogs refuse, and that OK applies the records while a dialog
// closed without OK leaves the drawing as it was.
#include "schematic/dialogs/layer_dialogs.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

using platform::id::Cancel;
using platform::id::No;
using platform::id::Ok;
using platform::id::Yes;

// A drawing with "Layer 1", "Layer 2", "Bias" and the reserved "OP:1" in
// "Config 1", and "Config 2" holding "Layer 1" and "Bias".
class LayerDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        // Supplies "Layer 1" and "Config 1"; the layers added next go into that configuration, at
        // indexes 1 to 3.
        drawing->OnNewDocument();
        drawing->SetTitle("amp.DWG");
        drawing->AddLayer("Layer 2");
        drawing->AddLayer("Bias");
        drawing->AddLayer("OP:1");
        auto second = CDravConfig::ConstructNamed(drawing.get(), "Config 2");
        // SetLayer takes the layer's index in the drawing: 0 is "Layer 1" and 2 is "Bias".
        second->SetLayer(0, true);
        second->SetLayer(2, true);
        drawing->AddConfig(std::move(second));
        // Drops anything recorded during the setup, so that tests can compare the whole list of
        // messages.
        messages.clear();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : messages.shown)
            out.push_back(m.text);
        return out;
    }
    void SelectName(LayersForm& form, const std::string& name)
    {
        const auto& e = form.Entries();
        // The name must be in the list: for a missing one, find returns the end and Select would
        // get an index one past the last entry.
        form.Select(static_cast<int>(std::find(e.begin(), e.end(), name) - e.begin()));
    }

    // Members are built in this order and destroyed in reverse, so the hive is there before the
    // application object and outlasts it.
    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
};

TEST_F(LayerDialogs, OpensOnTheDrawingsLayersWithTheCurrentSelected)
{
    // Index 1 is "Layer 2", so the form must open on the current layer and not simply on the first
    // entry.
    drawing->SetCurrentLayer(1);
    LayersForm form(*drawing);
    EXPECT_EQ(form.Entries(), (std::vector<std::string>{"Layer 1", "Layer 2", "Bias", "OP:1"}));
    EXPECT_EQ(form.SelectedName(), "Layer 2");
    EXPECT_TRUE(form.RenameEnabled());
    SelectName(form, "OP:1");
    EXPECT_FALSE(form.RenameEnabled());
}

TEST_F(LayerDialogs, RenameGreysOnlyForTheReservedPrefixAsWritten)
{
    drawing->AddLayer("op:low");
    drawing->AddLayer("WF:2");
    LayersForm form(*drawing);
    // The button compares the prefix with its case, so "op:low" can be renamed although "OP:1"
    // cannot.
    struct Case {
        const char* layer;
        bool renameEnabled;
    } cases[] = {{"op:low", true}, {"OP:1", false}, {"WF:2", false}, {"Bias", true}};
    for (const Case& c : cases) {
        SelectName(form, c.layer);
        EXPECT_EQ(form.RenameEnabled(), c.renameEnabled) << c.layer;
    }
    // Even when called directly, renaming a reserved layer is turned down, and Closed tells the
    // child dialog to go away.
    EXPECT_EQ(form.RenameLayer("OP:1", "Plain"), LayerChildResult::Closed);
    EXPECT_EQ(form.RenameLayer("op:low", "Low"), LayerChildResult::Done);
    // This check ignores case, unlike the button's, and looks only at the start of the name: "Bus
    // OP:x" is an ordinary name.
    EXPECT_TRUE(IsReservedLayerName("op:low", false));
    EXPECT_FALSE(IsReservedLayerName("Bus OP:x", false));
}

TEST_F(LayerDialogs, EditsReachTheDrawingOnlyOnOk)
{
    const std::vector<std::string> before = drawing->LayerNames();
    {
        LayersForm form(*drawing);
        EXPECT_EQ(form.AddLayer("Extra"), LayerChildResult::Done);
        EXPECT_EQ(form.RenameLayer("Layer 2", "Signals"), LayerChildResult::Done);
        SelectName(form, "Bias");
        // "Bias" is also in Config 2, so this asks a question. No answer is queued, and the
        // entries below show that the recorder's default lets the deletion go on.
        form.DeleteSelected();
        // A rename keeps its place in the list and a new layer goes to the end.
        EXPECT_EQ(form.Entries(), (std::vector<std::string>{"Layer 1", "Signals", "OP:1", "Extra"}));
    } // closed without OK
    EXPECT_EQ(drawing->LayerNames(), before);

    LayersForm form(*drawing);
    EXPECT_EQ(form.AddLayer("Extra"), LayerChildResult::Done);
    EXPECT_EQ(form.RenameLayer("Layer 2", "Signals"), LayerChildResult::Done);
    SelectName(form, "Bias");
    form.DeleteSelected();
    // Apply makes the selected entry the drawing's current layer, which the last check of this
    // test relies on.
    SelectName(form, "Layer 1");
    messages.clear();
    // Apply asks a second time for a layer that exists in the drawing, because removing it from
    // all pages cannot be undone. The earlier question, asked by DeleteSelected, was cleared just
    // above.
    messages.answer(Yes);
    form.Apply();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Are you sure you want do delete 'Bias' from all pages?\n"
                                                "This deletion cannot be undone!"});
    // Index 1 is where "Layer 2" was, so the layer was renamed in place and not deleted and added
    // anew.
    EXPECT_EQ(drawing->FindLayerName("Signals"), 1);
    EXPECT_EQ(drawing->FindLayerName("Bias"), -1);
    EXPECT_GE(drawing->FindLayerName("Extra"), 0);
    EXPECT_EQ(drawing->CurrentLayer(), 0);
}

TEST_F(LayerDialogs, ADeletionAnsweredNoKeepsTheLayerAndTheOtherEdits)
{
    LayersForm form(*drawing);
    SelectName(form, "Bias");
    form.DeleteSelected();
    EXPECT_EQ(form.AddLayer("Extra"), LayerChildResult::Done);
    // Queued after DeleteSelected, so it answers Apply's question and not the one asked when the
    // entry was removed.
    messages.answer(No);
    form.Apply();
    // "Bias" keeps its old index 2, and the refusal does not stop the addition from being applied.
    EXPECT_EQ(drawing->FindLayerName("Bias"), 2);
    EXPECT_GE(drawing->FindLayerName("Extra"), 0);
}

TEST_F(LayerDialogs, DeleteQuestionsNameTheOtherConfigurations)
{
    // "Layer 1" is in Config 2 as well, so the question counts 1 other configuration; "Layer 2" is
    // only in the current one and gets the plain wording.
    struct Case {
        const char* layer;
        const char* question;
    } cases[] = {
        {"Layer 1",
         "Layer: Layer 1\nis also included in 1 other configuration(s).\nAre you sure you want to delete it?"},
        {"Layer 2", "Are you sure you want to delete\nlayer: Layer 2\nfrom this drawing?"},
    };
    for (const Case& c : cases) {
        messages.clear();
        // A new form for each case starts again from the drawing, which Apply has not touched.
        LayersForm form(*drawing);
        SelectName(form, c.layer);
        messages.answer(Cancel);
        form.DeleteSelected();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.question);
        EXPECT_EQ(messages.shown[0].caption, "Drawing: amp.DWG");
        EXPECT_EQ(form.Entries().size(), 4u); // Cancel keeps the entry
    }
    // Not in the current configuration but in another.
    drawing->CurrentConfig()->SetLayer(2, false);
    // "Bias", index 2, has just been taken out of Config 1 but is still in Config 2, which brings
    // up the third wording.
    messages.clear();
    LayersForm form(*drawing);
    SelectName(form, "Bias");
    form.DeleteSelected();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Layer: Bias\nis NOT included in this configuration\n but is in 1 "
                                                "other configuration(s).\nAre you sure you want to delete it?"});
}

TEST_F(LayerDialogs, TheOnlyLayerStaysAndANewLayerGoesWithoutAQuestion)
{
    LayersForm form(*drawing);
    EXPECT_EQ(form.AddLayer("Temp"), LayerChildResult::Done);
    // Adding a layer also selects it, so this deletes "Temp" without a Select call.
    form.DeleteSelected(); // Temp: known only to the dialog
    EXPECT_TRUE(messages.shown.empty());
    // Removing the first entry three times takes the four original layers down to one, the least
    // the dialog allows.
    for (int i = 0; i < 3; ++i) {
        form.Select(0);
        form.DeleteSelected();
    }
    ASSERT_EQ(form.Entries().size(), 1u);
    form.Select(0);
    form.DeleteSelected();
    EXPECT_EQ(messages.shown.back().text, "You cannot delete the only layer!");
    EXPECT_EQ(messages.shown.back().caption, "Dravmont Error");
    ASSERT_FALSE(messages.beeps.empty()); // a refusal beeps first
    EXPECT_EQ(messages.beeps.back(), platform::mb::IconError);
    EXPECT_EQ(form.Entries().size(), 1u);
    // Three layers are scheduled for deletion, so four answers are enough for one question each.
    messages.answers.assign(4, Yes);
    form.Apply();
    // Added and deleted within the same dialog, "Temp" must leave no trace in the drawing.
    EXPECT_EQ(drawing->FindLayerName("Temp"), -1);
}

TEST_F(LayerDialogs, ProposedNameSkipsNumbersInUse)
{
    LayersForm form(*drawing);
    // "Layer 1" and "Layer 2" are taken, so 3 is the lowest free number. Once "Layer 1" has become
    // "Layer 4", the lowest free one is 1 again.
    EXPECT_EQ(form.ProposedNewName(), "Layer 3");
    form.RenameLayer("Layer 1", "Layer 4");
    EXPECT_EQ(form.ProposedNewName(), "Layer 1");
}

TEST_F(LayerDialogs, ChildDialogsRefuseReservedDuplicateAndScheduledNames)
{
    LayersForm form(*drawing);
    SelectName(form, "Bias");
    // The entry goes from the list, but the layer still exists in the drawing until Apply, so its
    // name stays blocked for the cases below.
    form.DeleteSelected();
    messages.clear();
    struct Case {
        bool rename;
        const char* from;
        const char* to;
        // Both results are refusals here: Closed ends the child dialog, as for reserved prefixes
        // in either case, while StayOpen lets the user correct the name.
        LayerChildResult result;
        // Adding and renaming have their own wordings, with single and double quotes. An empty
        // name prompts for one when adding, but counts as a duplicate when renaming.
        const char* message;
    } cases[] = {
        {false, "", "op:x", LayerChildResult::Closed,
         "Names beginning with 'OP:' are reserved for operating point layers.\nYou must select a different name."},
        {false, "", "Wf:y", LayerChildResult::Closed,
         "Names beginning with 'WF:' are reserved for waveform layers.\nYou must select a different name."},
        {false, "", "Layer 2", LayerChildResult::StayOpen, "Duplicate Layer Name 'Layer 2' already exists"},
        {false, "", "Bias", LayerChildResult::StayOpen,
         "Layer name 'Bias' is still in use by a layer scheduled for deletion when 'OK' is pressed in the Layers "
         "dialog"},
        {false, "", "", LayerChildResult::StayOpen, "Enter a name or press Cancel."},
        {true, "Layer 1", "Bias", LayerChildResult::StayOpen,
         "Layer name \"Bias\" is still in use by a layer scheduled for deletion when 'OK' is pressed in the Layers "
         "dialog"},
        {true, "Layer 1", "", LayerChildResult::StayOpen, "Duplicate Layer Name \"Layer 1\" already exists"},
        {true, "Nope", "Other", LayerChildResult::StayOpen, "Layer name \"Nope\" does not exist"},
        {true, "Layer 1", "OP:2", LayerChildResult::Closed,
         "Names beginning with 'OP:' are reserved for operating point layers.\nYou must select a different name."},
    };
    // The cases share one form, so each refusal must leave the records as they were; the entries
    // are compared once at the end.
    for (const Case& c : cases) {
        messages.clear();
        const LayerChildResult result = c.rename ? form.RenameLayer(c.from, c.to) : form.AddLayer(c.to);
        EXPECT_EQ(result, c.result) << c.to;
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.to;
    }
    EXPECT_EQ(form.Entries(), (std::vector<std::string>{"Layer 1", "Layer 2", "OP:1"}));
}

TEST_F(LayerDialogs, ActiveLayerAtOkFollowsTheDeletionsAndTheConfiguration)
{
    drawing->SetCurrentLayer(1);
    {
        LayersForm form(*drawing);
        form.DeleteSelected(); // Layer 2, the active one: Bias moves into its place
        EXPECT_EQ(form.SelectedName(), "Bias");
        messages.answers = {Yes};
        form.Apply();
    }
    // Compared by name because the indexes shift: with "Layer 2" gone, "Bias" moves from 2 to 1.
    EXPECT_EQ(drawing->GetLayerName(drawing->CurrentLayer()), "Bias");

    // Deleting a configuration's last layer deletes the configuration; the
    // active layer then comes from the configuration that is current.
    const int config2 = drawing->Configs().back()->m_number;
    // Config 2's number was saved first, because the configuration itself is gone after Apply and
    // could not be asked for it.
    drawing->SetCurrentConfig(drawing->Configs().back().get());
    drawing->CurrentConfig()->SetLayer(0, false); // Config 2: Bias only
    LayersForm form(*drawing);
    SelectName(form, "Bias");
    form.DeleteSelected();
    // "OP:1" is in Config 1 but not in Config 2. It can become active only because the check is
    // made after Config 2 has been deleted and Config 1 is current.
    SelectName(form, "OP:1");
    messages.clear();
    messages.answers = {Yes};
    form.Apply();
    EXPECT_EQ(drawing->FindConfig(config2), nullptr);
    EXPECT_EQ(drawing->CurrentConfig()->m_name, "Config 1");
    EXPECT_EQ(drawing->GetLayerName(drawing->CurrentLayer()), "OP:1");
    // A second message would mean that "OP:1" had been tested against the deleted configuration.
    EXPECT_EQ(Texts().size(), 1u); // the deletion's question only
}

TEST_F(LayerDialogs, AnActiveLayerOutsideTheConfigurationIsRefused)
{
    drawing->SetCurrentConfig(drawing->Configs().back().get()); // Config 2: Layer 1, Bias
    LayersForm form(*drawing);
    SelectName(form, "Layer 2");
    // The selected layer is tested against the current configuration, Config 2, which lacks "Layer
    // 2". The choice is reported and not taken, and "Layer 1" is the current layer afterwards.
    form.Apply();
    EXPECT_EQ(Texts(), std::vector<std::string>{"The layer Layer 2 is not in the current configuration."});
    EXPECT_EQ(drawing->GetLayerName(drawing->CurrentLayer()), "Layer 1");
}

} // namespace
} // namespace schematic
