// The Simulation Control sheet's windows offscreen: the pages it holds,
// the mode buttons as the page opens, buttons greyed without their window,
// the selection kept between openings, the fault button, and the refusals
// of the Main and Test Configurations pages.
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/tests/sim_control_fixture.h"
#include "browser/dialogs/ui/sim_control_sheet.h"
#include "browser/netlist/run_sequence.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace browser;
using namespace browsertest;
using korvalen::FindControl;

namespace {

// The tests build the pages of the Simulation Control sheet on a small document, press their
// controls by id, and read the outcome from the page, the document and the recorded messages. The
// drawing, services and memory belong to the fixture and outlive each page, so what one page
// leaves in memory reaches the next one opened. Services are filled in before a page is opened,
// since the opening decides which buttons are shown or enabled. The sheet itself is inspected
// through a callback instead of being shown.
class SimControlSheet : public DialogDoc {
protected:
    StubSimDrawing drawing;
    SimControlServices services;
    SimControlMemory memory;
    SpiceDoc& doc() { return *d->doc; }
    void SetUp() override
    {
        DialogDoc::SetUp();
        // With a document set, the stub also writes a selected configuration into it. Without one
        // it only records the call.
        drawing.doc = d->doc.get();
        drawing.configNames = {{0, "Default"}, {1, "Alt"}};
        drawing.setups = {{1, "Setup1"}, {2, "Hot"}};
        // The lists on the pages are ordered by name, not by record, so the second record, "Alt +
        // Hot", appears in row 0. Tests that use row numbers depend on this.
        AddSimulationRecord(doc(), 0, 1, "Setup1");
        AddSimulationRecord(doc(), 1, 2, "Hot");
        AddSimulationRecord(doc(), 0, 2, "Hot");
    }
    // A Main page as the sheet first shows it.
    std::unique_ptr<CSimMainPage> OpenMain()
    {
        // The refresh mark has to be set before OnActivated. A deletion on the Test Configurations
        // page leaves the same value to have the Main page brought up to date.
        doc().pageRefresh.main = 1;
        auto page = std::make_unique<CSimMainPage>(doc(), services, memory, drawing);
        page->InitializePage();
        page->OnActivated();
        return page;
    }
    // The pages are never shown, so isVisible would be false for every control. isHidden tells
    // whether the control itself was hidden.
    static bool Visible(const QWidget& page, int id) { return !WindowControl<QWidget>(page, id).isHidden(); }
};

TEST_F(SimControlSheet, StoredModesShowTheModeThatRuns)
{
    struct Case {
        RunMode stored;
        int checkedButton;
        bool scriptEnabled;
    };
    // A stored Faults mode opens as Standard, and its own button stays hidden. The script box is
    // checked in all four cases, but can be changed only where Standard is the mode that runs.
    const Case cases[] = {
        {RunMode::Sweep, CSimMainPage::kSweepMode, false},
        {RunMode::Optimizer, CSimMainPage::kOptimizerMode, false},
        {RunMode::Faults, CSimMainPage::kStandardMode, true},
        {RunMode::MonteCarlo, CSimMainPage::kMonteMode, false},
    };
    for (const Case& c : cases) {
        doc().runMode = static_cast<int>(c.stored);
        const auto page = OpenMain();
        auto& checked = WindowControl<QRadioButton>(*page, c.checkedButton);
        EXPECT_TRUE(checked.isChecked()) << c.checkedButton;
        EXPECT_TRUE(Visible(*page, c.checkedButton)) << c.checkedButton;
        EXPECT_FALSE(Visible(*page, CSimMainPage::kFaultsMode));
        auto& script = WindowControl<QCheckBox>(*page, CSimMainPage::kScriptBox);
        EXPECT_TRUE(script.isChecked()) << c.checkedButton;
        EXPECT_EQ(script.isEnabled(), c.scriptEnabled) << c.checkedButton;
        EXPECT_FALSE(Visible(*page, CSimMainPage::kTestDesignButton));
        EXPECT_FALSE(WindowControl<QPushButton>(*page, CSimMainPage::kStatusButton).isEnabled());
    }
    // Leaving a stored Sweep for Standard and back is what the buttons say.
    doc().runMode = static_cast<int>(RunMode::Sweep);
    const auto page = OpenMain();
    // A click sends the same signals as a user's press, while setChecked would not emit clicked.
    WindowControl<QRadioButton>(*page, CSimMainPage::kStandardMode).click();
    EXPECT_EQ(page->modes().mode, RunMode::Standard);
    // Passing true copies the page's choices into the document, so the stored mode is read only
    // after this. Standard is stored as 0.
    page->ExchangeData(true);
    EXPECT_EQ(doc().runMode, 0);
}

// A sweep set up in the drawing can be chosen: its mode button shows (not
// checked while another mode is stored) and runs Sweep once pressed; with
// no loop named, or the loops cleared ("-"), it stays hidden.
TEST_F(SimControlSheet, ASweepSetUpOffersTheSweepMode)
{
    struct Case {
        const char* loopName;
        SweepLoop loop;
        bool offered;
    };
    const Case cases[] = {
        {"", SweepLoop::Inner, false},
        {"-", SweepLoop::Outer, false},
        {"RVAL", SweepLoop::Inner, true},
        {"CVAL", SweepLoop::Outer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopName);
        // The document is shared by the cases. Without clearing both loops, the inner "RVAL" loop
        // would still be there when the outer "CVAL" case runs.
        doc().setSweepLoop(SweepLoop::Inner, {});
        doc().setSweepLoop(SweepLoop::Outer, {});
        doc().setSweepLoop(c.loop, {c.loopName, "1k", "3k", "1k"});
        // An offered case ends with Sweep stored, and a stored Sweep shows its button by itself.
        // Standard is put back so that the loops alone decide.
        doc().runMode = static_cast<int>(RunMode::Standard);
        const auto page = OpenMain();
        EXPECT_EQ(Visible(*page, CSimMainPage::kSweepMode), c.offered);
        EXPECT_TRUE(WindowControl<QRadioButton>(*page, CSimMainPage::kStandardMode).isChecked());
        if (!c.offered)
            continue;
        EXPECT_FALSE(WindowControl<QRadioButton>(*page, CSimMainPage::kSweepMode).isChecked());
        WindowControl<QRadioButton>(*page, CSimMainPage::kSweepMode).click();
        EXPECT_EQ(page->modes().mode, RunMode::Sweep);
        page->ExchangeData(true);
        EXPECT_EQ(doc().runMode, static_cast<int>(RunMode::Sweep));
    }
    doc().setSweepLoop(SweepLoop::Inner, {});
    doc().setSweepLoop(SweepLoop::Outer, {});
    doc().runMode = static_cast<int>(RunMode::Standard);
}

TEST_F(SimControlSheet, ButtonsOfWindowsNotGivenAreGreyed)
{
    const int serviced[] = {CSimMainPage::kResultsButton, CSimMainPage::kFaultButton};
    {
        const auto page = OpenMain();
        for (int id : serviced)
            EXPECT_FALSE(WindowControl<QPushButton>(*page, id).isEnabled()) << id;
    }
    // Neither service is called here; being set is enough to enable the button. A new page is
    // opened afterwards to pick them up.
    services.openResultsDialog = [](SpiceDoc&, QWidget& owner) { return new QDialog(&owner); };
    services.selectFailureMode = [](SpiceDoc&, int) { return std::optional<FaultChoice>(); };
    const auto page = OpenMain();
    for (int id : serviced)
        EXPECT_TRUE(WindowControl<QPushButton>(*page, id).isEnabled()) << id;
}

TEST_F(SimControlSheet, SheetHoldsMainMeasurementsWhenGivenAndTestConfigurations)
{
    auto titles = [&] {
        std::vector<std::string> out;
        // The callback receives the finished sheet in place of a user, so its pages can be listed
        // by template id without a window opening.
        RunSimulationControlSheet(doc(), services, memory, [&](CPropShhetDlog& sheet) {
            for (int i = 0; i < sheet.pageCount(); ++i)
                out.push_back(std::to_string(sheet.page(i)->templateId()));
            EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Simulation Control"));
            return 2;
        });
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"161", "162"}));
    // The stub carries only the id 160, which is enough to find its place between the Main page
    // (161) and the Test Configurations page (162).
    struct MeasurementsStub : CPropertyPageBase {
        MeasurementsStub() : CPropertyPageBase(160) {}
        Kind kind() const override { return Kind::Label; }
    };
    services.makeMeasurementsPage = [](SpiceDoc&) { return std::make_unique<MeasurementsStub>(); };
    EXPECT_EQ(titles(), (std::vector<std::string>{"161", "160", "162"}));
}

TEST_F(SimControlSheet, SelectionIsKeptForTheNextOpening)
{
    // No set-up has this name, so no entry matches the drawing's own pair. The choice falls back
    // to the first entry of current configuration 0, which is row 1.
    drawing.checked = "Nothing"; // no entry is the drawing's own
    {
        const auto page = OpenMain();
        auto& list = WindowControl<QListWidget>(*page, CSimMainPage::kTestConfigList);
        ASSERT_EQ(list.count(), 3);
        EXPECT_EQ(list.item(0)->text(), QStringLiteral("Alt + Hot"));
        EXPECT_EQ(page->SelectedEntries(), (std::vector<int>{1})) << "the first configuration's entry";
        // The three changes leave rows 0 and 2 selected when the page is destroyed. On the next
        // opening row 0 gives way to row 1, the drawing configuration's entry, and row 2 stays,
        // which makes {1, 2}.
        list.item(1)->setSelected(false);
        list.item(2)->setSelected(true);
        list.item(0)->setSelected(true);
    }
    const auto page = OpenMain();
    EXPECT_EQ(page->SelectedEntries(), (std::vector<int>{1, 2}))
        << "the kept selection, its first entry replaced by the drawing configuration's";
}

TEST_F(SimControlSheet, FaultButtonShowsTheChoiceUntilTheSelectionChanges)
{
    const int part = Resistor("R1", "1k");
    Feed();
    services.selectFailureMode = [part](SpiceDoc&, int start) {
        // Nothing is selected in the stub drawing and no fault has been chosen yet, so the search
        // is expected to start at the resistor added above.
        EXPECT_EQ(start, part);
        return std::optional<FaultChoice>(FaultChoice{part, 1, "Fault: R1\nopen", "R1::open"});
    };
    const auto page = OpenMain();
    auto& fault = WindowControl<QPushButton>(*page, CSimMainPage::kFaultButton);
    EXPECT_EQ(fault.text(), QStringLiteral("Fault: (none)"));
    fault.click();
    EXPECT_EQ(fault.text(), QStringLiteral("Fault: R1\nopen"));
    EXPECT_EQ(page->selectionState().faultPart, part);

    auto& list = WindowControl<QListWidget>(*page, CSimMainPage::kTestConfigList);
    // This adds a second entry to the one selected at opening. The change drops the fault choice,
    // and with two entries selected the next click is refused before the service is asked.
    list.item(0)->setSelected(true);
    EXPECT_EQ(fault.text(), QStringLiteral("Fault: (none)"));
    fault.click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kSelectOneMessage);
    EXPECT_EQ(messages.shown[0].caption, "");
}

TEST_F(SimControlSheet, RefusalsOfTheMainPage)
{
    const auto page = OpenMain();
    auto& list = WindowControl<QListWidget>(*page, CSimMainPage::kTestConfigList);
    // The page opens with an entry selected, so the selection must be cleared to reach the first
    // two refusals.
    list.clearSelection();
    WindowControl<QPushButton>(*page, CSimMainPage::kAlarmButton).click();
    WindowControl<QPushButton>(*page, CSimMainPage::kSimulateButton).click();
    WindowControl<QPushButton>(*page, CSimMainPage::kStandardSetup).click();
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text, kNoItemsSelectedMessage);
    EXPECT_EQ(messages.shown[1].text, kNoSelectionMessage);
    EXPECT_EQ(messages.shown[2].text, kNoProjectMessage);
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.caption, "") << shown.text;
        // The style also holds other bits, so the mask takes out the icon part before it is
        // compared.
        EXPECT_EQ(shown.style & platform::mb::IconMask, platform::mb::IconError) << shown.text;
    }
}

namespace {

// The tests need only a farm that exists. It declines the cost and returns an empty batch result,
// so no case is ever run through it.
class SheetStubFarm : public RunFarm {
public:
    bool ConfirmCost(int) override { return false; }
    FarmBatchEnd RunCases(const std::vector<FarmCase>&, const std::string&) override { return {}; }
};

} // namespace

TEST_F(SimControlSheet, RemoteSpiceIsOfferedOnlyWhereAFarmIsSetUp)
{
    struct Case {
        const char* name;
        bool service;
        bool farmSetUp;
    };
    const Case cases[] = {
        {"no farm service", false, false}, {"no cluster set up", true, false}, {"a cluster", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing service and a service that returns null must look the same on the page: in
        // both cases the box stays hidden.
        services.makeRemoteFarm = nullptr;
        if (c.service)
            services.makeRemoteFarm = [set = c.farmSetUp](SpiceDoc&, QWidget&) -> std::unique_ptr<RunFarm> {
                return set ? std::make_unique<SheetStubFarm>() : nullptr;
            };
        const auto page = OpenMain();
        EXPECT_EQ(Visible(*page, CSimMainPage::kRemoteSpiceBox), c.farmSetUp);
    }
    // "Farm..." shows with its window; settings kept there offer the box.
    bool farmSetUp = false;
    // The flag is captured by reference, so a later call of the same service sees the farm that
    // the settings window has set up meanwhile.
    services.makeRemoteFarm = [&farmSetUp](SpiceDoc&, QWidget&) -> std::unique_ptr<RunFarm> {
        return farmSetUp ? std::make_unique<SheetStubFarm>() : nullptr;
    };
    {
        const auto page = OpenMain();
        EXPECT_FALSE(Visible(*page, CSimMainPage::kFarmSettingsButton));
    }
    // The assignment also supplies the return value, so the service sets the farm up and reports
    // true in one step.
    services.editFarmSettings = [&farmSetUp](QWidget&) { return farmSetUp = true; };
    {
        const auto page = OpenMain();
        EXPECT_TRUE(Visible(*page, CSimMainPage::kFarmSettingsButton));
        EXPECT_FALSE(Visible(*page, CSimMainPage::kRemoteSpiceBox));
        WindowControl<QPushButton>(*page, CSimMainPage::kFarmSettingsButton).click();
        // The box appears on the page that is already open, so the page must ask for the farm
        // again after the settings window returns.
        EXPECT_TRUE(Visible(*page, CSimMainPage::kRemoteSpiceBox));
    }
    // The box reaches the run: a Standard run is not sent.
    const auto page = OpenMain();
    WindowControl<QRadioButton>(*page, CSimMainPage::kStandardMode).click();
    WindowControl<QCheckBox>(*page, CSimMainPage::kRemoteSpiceBox).setChecked(true);
    // The list is emptied so that the count below covers the Simulate click alone.
    messages.clear();
    WindowControl<QPushButton>(*page, CSimMainPage::kSimulateButton).click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kRemoteNeedsMonteCarlo);
}

TEST_F(SimControlSheet, TestConfigurationsPageAddsDeletesAndWritesBack)
{
    CTestConfigsPage page(doc(), drawing);
    page.InitializePage();
    page.OnActivated();
    auto& configs = WindowControl<QListWidget>(page, CTestConfigsPage::kConfigList);
    auto& setups = WindowControl<QListWidget>(page, CTestConfigsPage::kSetupList);
    auto& pairs = WindowControl<QListWidget>(page, CTestConfigsPage::kPairList);
    ASSERT_EQ(pairs.count(), 3);
    auto& add = WindowControl<QPushButton>(page, CTestConfigsPage::kAddButton);
    auto& remove = WindowControl<QPushButton>(page, CTestConfigsPage::kDeleteButton);

    add.click();
    // The three clicks meet three different refusals: nothing selected for the first add, a pair
    // that already exists as the third record for the second, and no pair selected for the delete.
    configs.setCurrentRow(1); // "Default"
    setups.setCurrentRow(0);  // "Hot"
    add.click();
    remove.click();
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text, kSelectBothMessage);
    EXPECT_EQ(messages.shown[0].caption, kTestConfigCaption);
    EXPECT_EQ(messages.shown[1].text, TestConfigExistsMessage("Default + Hot"));
    EXPECT_EQ(messages.shown[2].text, kNothingToDeleteMessage);

    // The mark is cleared first, so the 1 found afterwards can come only from the deletion.
    doc().pageRefresh.main = 0;
    pairs.setCurrentRow(0); // "Alt + Hot"
    remove.click();
    EXPECT_EQ(pairs.count(), 2);
    EXPECT_EQ(doc().pageRefresh.main, 1);
    // Deleting does not remove the record. It stays in its place with configuration number -1, so
    // the positions of the other records do not shift. "Alt + Hot" was added second, hence the
    // step of 1 from the beginning.
    EXPECT_EQ(doc().simulations.size(), 3u);
    EXPECT_EQ(std::next(doc().simulations.begin(), 1)->get()->configNumber, -1);
}

} // namespace

KORVALEN_TEST_APPLICATION(QApplication);
