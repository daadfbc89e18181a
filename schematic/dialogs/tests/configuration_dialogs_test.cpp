// The "Configurations" dialog's rules over a drawing: working copies that
// the drawing takes only on OK, the names and layers that "New
// Configuration" and "Edit Configuration" refuse, deleting rows, and the
// "Move to Layer" chooser and the configuration menu.
#include "schematic/dialogs/configuration_dialogs.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

using platform::id::Cancel;
using platform::id::No;
using platform::id::Yes;

// What a drawing's configurations are, to compare before and after.
struct ConfigSnapshot {
    std::string name;
    std::int32_t number;
    // Layer words as Snapshot pads them, one for each layer name of the drawing, so two snapshots
    // differ only where a layer's inclusion differs.
    std::vector<std::uint32_t> layers;
    bool operator==(const ConfigSnapshot&) const = default;
};

// "Config 1" (Layer 1, Layer 2, Bias, OP:1) and "Config 2" (Layer 1, Bias).
class ConfigurationDialogs : public ::testing::Test {
protected:
    // Builds the drawing in a fixed order, because the tests address layers by number: Layer 1 is
    // 0, Layer 2 is 1, Bias is 2 and OP:1 is 3. The modified flag is cleared last, so a later
    // IsModified() reports only what the test itself did.
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        drawing->OnNewDocument();
        drawing->SetTitle("amp.DWG");
        drawing->AddLayer("Layer 2");
        drawing->AddLayer("Bias");
        drawing->AddLayer("OP:1");
        AddConfig("Config 2", {0, 2});
        drawing->SetModifiedFlag(false);
    }
    void AddConfig(const std::string& name, std::vector<int> layers)
    {
        // A named configuration starts without layers, so it includes exactly those set in the
        // loop. It is built against this drawing, which takes ownership when it is added.
        auto config = CDravConfig::ConstructNamed(drawing.get(), name);
        for (int l : layers)
            config->SetLayer(l, true);
        drawing->AddConfig(std::move(config));
    }
    std::vector<ConfigSnapshot> Snapshot() const
    {
        std::vector<ConfigSnapshot> out;
        for (const auto& c : drawing->Configs()) {
            std::vector<std::uint32_t> layers = c->m_layers;
            // Works on a copy and brings it to one word for each layer name, filling with 0.
            // Without this, a vector that is merely shorter, with its last layers unset, would
            // compare as a change.
            layers.resize(drawing->LayerNames().size(), 0);
            out.push_back({c->m_name, c->m_number, layers});
        }
        return out;
    }
    std::vector<std::string> RowNames(const ConfigurationsForm& form) const
    {
        std::vector<std::string> out;
        for (const auto& r : form.Rows())
            out.push_back(r.name);
        return out;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : messages.shown)
            out.push_back(m.text);
        return out;
    }

    // Members are built from top to bottom and destroyed in reverse: the drawing needs the app it
    // is constructed with, so it comes last and goes first, while the hive and the message
    // recorder outlive both.
    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
};

TEST_F(ConfigurationDialogs, OpensOnCopiesWithTheCurrentSelected)
{
    // Set before the form is built, since the form copies the configurations when it opens and its
    // rows show those copies.
    drawing->CurrentConfig()->m_subdrawingName = "AMP";
    ConfigurationsForm form(*drawing);
    ASSERT_EQ(form.Rows().size(), 2u);
    EXPECT_EQ(form.Rows()[0].subdrawing, "AMP");
    EXPECT_EQ(form.Rows()[1].subdrawing, "<none>");
    EXPECT_EQ(form.SelectedRow(), 0);
    // Compares addresses: the current entry of the form is a separate object, so editing it cannot
    // reach the drawing before Apply().
    EXPECT_NE(form.Current(), drawing->CurrentConfig());
    EXPECT_EQ(form.SubdrawingButtonText(), "&Modify Subdrawing...");
    EXPECT_EQ(form.IncludedLayers(), (std::vector<std::string>{"Layer 1", "Layer 2", "Bias", "OP:1"}));
    form.SelectRow(1);
    EXPECT_EQ(form.SubdrawingButtonText(), "&Make Subdrawing...");
    EXPECT_EQ(form.IncludedLayers(), (std::vector<std::string>{"Layer 1", "Bias"}));
    // Row -1 means no selection, which turns off the commands that need a row.
    form.SelectRow(-1);
    EXPECT_FALSE(form.RowCommandsEnabled());
}

TEST_F(ConfigurationDialogs, NewProposesTheFirstFreeConfigNumber)
{
    // Each check builds a fresh form, so the proposal is worked out from the names the drawing
    // holds at that moment. After the rename, "Config 1" and "Config 3" remain and the proposal is
    // "Config 4": the gap at 2 is not filled.
    EXPECT_EQ(ConfigurationsForm(*drawing).ProposedName(), "Config 3");
    drawing->Configs().back()->m_name = "Config 3";
    EXPECT_EQ(ConfigurationsForm(*drawing).ProposedName(), "Config 4");
}

TEST_F(ConfigurationDialogs, CancelLeavesConfigurationsCurrentAndPagesAsTheyWere)
{
    // Gives the page an item to lose, so that deleting a configuration in the form can be shown to
    // leave the page's contents alone. The flag is then cleared again to keep this preparation out
    // of the final check.
    drawing->Pages().front()->AddItemWithUndo(std::make_unique<CDravWire>(), 0);
    drawing->SetModifiedFlag(false);
    const std::vector<ConfigSnapshot> before = Snapshot();
    const CDravConfig* current = drawing->CurrentConfig();
    const std::int32_t counter = drawing->ConfigCounter();
    const std::size_t items = drawing->Pages().front()->AllItems().size();
    {
        // The inner block destroys the form without Apply(), which is what Cancel amounts to.
        // AddNew selects the row it adds, so EditCurrent renames "Extra"; deleting row 0 then
        // leaves "Config 2" and "Renamed" in the form only.
        ConfigurationsForm form(*drawing);
        ASSERT_TRUE(form.AddNew("Extra", {1}));
        ASSERT_TRUE(form.EditCurrent("Renamed", {{0, "Layer 1", false}, {1, "Layer 2", true}}));
        form.SelectRow(0);
        messages.answer(platform::id::Ok);
        form.DeleteCurrent();
        EXPECT_EQ(RowNames(form), (std::vector<std::string>{"Config 2", "Renamed"}));
    } // closed with Cancel
    EXPECT_EQ(Snapshot(), before);
    // Checks the pointer and not just the contents: the drawing must still hold the very same
    // object, as other code may keep its address.
    EXPECT_EQ(drawing->CurrentConfig(), current);
    EXPECT_EQ(drawing->ConfigCounter(), counter);
    EXPECT_EQ(drawing->Pages().front()->AllItems().size(), items);
    EXPECT_FALSE(drawing->IsModified());
}

TEST_F(ConfigurationDialogs, OkWithoutChangesLeavesTheDrawingAlone)
{
    // Keeps the address, so the check after Apply() would also notice an equal copy put in place
    // of the original.
    const CDravConfig* current = drawing->CurrentConfig();
    ConfigurationsForm form(*drawing);
    form.Apply();
    EXPECT_EQ(drawing->CurrentConfig(), current);
    EXPECT_FALSE(form.Modified());
    EXPECT_FALSE(drawing->IsModified());
}

TEST_F(ConfigurationDialogs, SelectingAnotherRowMakesItCurrentOnOk)
{
    ConfigurationsForm form(*drawing);
    // Changes no configuration, only the selection. That alone is enough for Apply() to switch the
    // current configuration and mark the drawing modified.
    form.SelectRow(1);
    form.Apply();
    EXPECT_EQ(drawing->CurrentConfig()->m_name, "Config 2");
    EXPECT_TRUE(drawing->IsModified());
}

TEST_F(ConfigurationDialogs, OkHandsTheCopiesToTheDrawing)
{
    ConfigurationsForm form(*drawing);
    ASSERT_TRUE(form.AddNew("Bias only", {2, 3})); // OP:1 is never included
    ASSERT_TRUE(form.EditCurrent("Bias only 2", {{0, "Layer 1", false}, {2, "Bias", true}}));
    EXPECT_TRUE(form.Modified());
    form.Apply();
    EXPECT_EQ(drawing->Configs().size(), 3u);
    EXPECT_EQ(drawing->CurrentConfig()->m_name, "Bias only 2");
    EXPECT_TRUE(drawing->CurrentConfig()->IncludesLayer(2));
    EXPECT_FALSE(drawing->CurrentConfig()->IncludesLayer(3));
    // The new configuration includes only layer 2, so the current layer has to move there: it must
    // be one that the current configuration includes.
    EXPECT_EQ(drawing->CurrentLayer(), 2);
}

TEST_F(ConfigurationDialogs, EditingTheCurrentConfigurationMovesTheCurrentLayer)
{
    // Starts on a layer that the edit below removes. Layers 0, 2 and 3 stay included, and the
    // current layer falls back to 0, the first of them.
    drawing->SetCurrentLayer(1); // Layer 2
    ConfigurationsForm form(*drawing);
    ASSERT_TRUE(form.EditCurrent("Config 1", {{0, "Layer 1", true}, {1, "Layer 2", false}, {2, "Bias", true}}));
    form.Apply();
    EXPECT_FALSE(drawing->CurrentConfig()->IncludesLayer(1));
    EXPECT_TRUE(drawing->CurrentConfig()->IncludesLayer(3)); // OP:1 is not listed: kept
    EXPECT_EQ(drawing->CurrentLayer(), 0);
}

TEST_F(ConfigurationDialogs, NewAndEditRefuseBadNamesAndNoLayers)
{
    // One form serves all the cases, so a refusal that changed anything would show in the rows and
    // in Modified() after the loop.
    ConfigurationsForm form(*drawing);
    struct Case {
        bool edit;
        std::string name;
        // When false, the new configuration gets only layer 3, the reserved OP:1, which does not
        // count as a layer; an edit gets its listed layers all unticked. "Config 1" still has Bias
        // and OP:1 outside that list, yet the edit is refused, so the listed choices decide.
        bool anyLayer;
        const char* message;
        const char* caption;
    } cases[] = {
        {false, "Config 2", true, "A configuration with the name Config 2 already exists.", "Duplicate Name"},
        {false, "New", false, "All configurations must have at least one layer.", "No Layers"},
        {false, "", true, "Enter a name or press Cancel.", "Dravmont"},
        {false, std::string(32, 'c'), true, "Please enter no more than 31 characters.", "Dravmont"},
        {true, "Config 2", true, "A configuration with the name Config 2 already exists.", "Duplicate Name"},
        {true, "", true, "Enter a name or press Cancel.", "Dravmont"},
        {true, "Config 1", false, "All configurations must have at least one layer.", "No Layers"},
    };
    for (const Case& c : cases) {
        // Empties the record so that entry 0 below belongs to this case, and exactly one message
        // proves that a refusal is reported once.
        messages.clear();
        const bool done =
            c.edit ? form.EditCurrent(c.name, {{0, "Layer 1", c.anyLayer}, {1, "Layer 2", false}})
                   : form.AddNew(c.name, c.anyLayer ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{3});
        EXPECT_FALSE(done) << c.name;
        ASSERT_EQ(messages.shown.size(), 1u) << c.name;
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].caption, c.caption);
    }
    EXPECT_EQ(RowNames(form), (std::vector<std::string>{"Config 1", "Config 2"}));
    EXPECT_FALSE(form.Modified());
    // Its own name is no duplicate; 31 characters are allowed.
    EXPECT_TRUE(form.EditCurrent("Config 1", {{0, "Layer 1", true}}));
    // The longest name accepted; the table above refuses the same name with 32 characters.
    EXPECT_TRUE(form.AddNew(std::string(31, 'c'), {0}));
}

TEST_F(ConfigurationDialogs, ReservedLayersAreNeverOffered)
{
    // Holds "OP:" but does not begin with it, so it stays an ordinary layer, while "OP:1" is left
    // out.
    drawing->AddLayer("Bus OP:x");
    std::vector<std::string> names;
    for (const LayerChoice& l : OrdinaryLayers(*drawing, nullptr))
        names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Layer 1", "Layer 2", "Bias", "Bus OP:x"}));
}

TEST_F(ConfigurationDialogs, DeletingRowsSelectsTheNeighbour)
{
    AddConfig("Config 3", {0});
    ConfigurationsForm form(*drawing);
    form.SelectRow(2);
    // Serves the first question only. The later deletions get the recorder's default answer, which
    // confirms.
    messages.answer(Cancel);
    form.DeleteCurrent();
    EXPECT_EQ(form.Rows().size(), 3u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to delete\nconfiguration: Config 3\nfrom this drawing?");
    EXPECT_EQ(messages.shown[0].caption, "Drawing: amp.DWG");
    form.DeleteCurrent(); // the last row: the new last row is selected
    EXPECT_EQ(form.SelectedRow(), 1);
    EXPECT_EQ(form.Current()->m_name, "Config 2");
    // Rows are now "Config 1" and "Config 2"; deleting row 0 moves "Config 2" up into it, so the
    // selected index stays 0.
    form.SelectRow(0);
    form.DeleteCurrent(); // another row: the one that moved up is selected
    EXPECT_EQ(form.SelectedRow(), 0);
    EXPECT_EQ(form.Current()->m_name, "Config 2");
    // Drops the earlier questions, so the text compared next shows that the last row is refused
    // without being asked about.
    messages.clear();
    form.DeleteCurrent();
    EXPECT_EQ(Texts(), std::vector<std::string>{"You cannot delete the only configuration!"});
    form.Apply();
    ASSERT_EQ(drawing->Configs().size(), 1u);
    EXPECT_EQ(drawing->CurrentConfig()->m_name, "Config 2");
}

TEST_F(ConfigurationDialogs, EqualNamesResolveToTheFirstCopy)
{
    // Gives both configurations the same name. Row 1 has two layers of its own, so a count of 4
    // shows that the lookup goes by name and stops at the first match.
    drawing->Configs().back()->m_name = "Config 1";
    ConfigurationsForm form(*drawing);
    form.SelectRow(1);
    EXPECT_EQ(form.IncludedLayers().size(), 4u); // the first "Config 1"
}

TEST_F(ConfigurationDialogs, MoveToLayerOffersTheConfigurationsLayersByName)
{
    // "Config 2" includes layers 0 and 2. The names come in text order, so "Bias" precedes "Layer
    // 1" despite its higher number, and the preselected index, 1 here, counts in that order.
    drawing->SetCurrentConfig(drawing->Configs().back().get());
    const MoveToLayerChoices choices = ChoicesForMoveToLayer(*drawing);
    EXPECT_EQ(choices.names, (std::vector<std::string>{"Bias", "Layer 1"}));
    EXPECT_EQ(choices.names[static_cast<std::size_t>(choices.preselected)], "Layer 1");

    CDravPage& page = *drawing->Pages().front();
    auto wire = std::make_unique<CDravWire>();
    // The page takes ownership of the wire below, so this plain pointer is kept to select it and
    // to read its layer afterwards.
    CDravWire* raw = wire.get();
    page.AddItemWithUndo(std::move(wire), 0);
    raw->SetSelect(true);
    messages.answer(No);
    EXPECT_FALSE(MoveSelectionToNamedLayer(*drawing, page, "Bias"));
    EXPECT_EQ(raw->m_layer->m_number, 0);
    messages.answer(Yes);
    EXPECT_TRUE(MoveSelectionToNamedLayer(*drawing, page, "Bias"));
    EXPECT_EQ(raw->m_layer->m_number, 2);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to move all selected items to 'Bias'");
    // A name that matches no layer moves nothing and reports false, as a declined question does.
    EXPECT_FALSE(MoveSelectionToNamedLayer(*drawing, page, "Nowhere"));
}

TEST_F(ConfigurationDialogs, MenusListConfigurationsAndLayers)
{
    const std::vector<MenuChoice> menu = ConfigurationMenu(*drawing);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[1].id, 40301);
    EXPECT_TRUE(menu[0].checked);
    // Ids count up from 40300 in row order. Choosing the configuration that is already current
    // reports false and leaves the drawing unmodified, and so does 40305, which lies past the two
    // rows.
    EXPECT_FALSE(ChooseConfigurationFromMenu(*drawing, 40300));
    EXPECT_FALSE(drawing->IsModified());
    EXPECT_FALSE(ChooseConfigurationFromMenu(*drawing, 40305));
    EXPECT_TRUE(ChooseConfigurationFromMenu(*drawing, 40301));
    EXPECT_EQ(drawing->CurrentConfig()->m_name, "Config 2");
    EXPECT_TRUE(drawing->IsModified());

    // Relies on the switch to "Config 2" above, whose layers are 0 and 2. Ids follow the layer
    // number and not the position: "Bias" is second in the menu but has id 40602. The argument 2
    // names the layer to tick.
    const std::vector<MenuChoice> layers = ContextLayerMenu(*drawing, 2);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].text, "Bias");
    EXPECT_EQ(layers[1].id, 40602);
    EXPECT_TRUE(layers[1].checked);
}

} // namespace
} // namespace schematic
