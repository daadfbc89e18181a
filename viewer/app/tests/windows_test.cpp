// The main frame's tool windows in the running program (offscreen, private
// session bus): the Scaling dialog following the active graph, the tool
// bar's plot and update-mode lists, the Monte Carlo and Sweep dialogs opened
// from Add Waveform, and the digital-data viewer over a real output file.
// The plain rules behind the lists are checked first, without windows.
#include "viewer/app/tool_window_rules.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/main_frame_windows.h"
#include "viewer/app/ui/trova_app.h"

#include "common/dialogs/ui/custom_tool_bar.h"
#include "platform/message_service.h"
#include "platform/registry.h"
#include "testsupport/temporary_hive.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/dialogs/ui/cursor_bar.h"
#include "viewer/dialogs/ui/monte_carlo_dlg.h"
#include "viewer/dialogs/ui/scaling_dlg.h"
#include "viewer/digital/digital_viewer.h"
#include "viewer/digital/ui/digital_setup_dialog.h"
#include "viewer/digital/ui/digital_view.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"
#include "viewer/shell/tool_bar_model.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QRadioButton>
#include <QTimer>

#include "testsupport/test_main.h"
#include "viewer/app/tests/running_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace trova {
namespace {

// Two plots of 50 points each: v in the starting plot, then w in the one that newplot adds. Which
// of them ends up current is not assumed; the tests ask CurrentPlot() or work out the other one
// from it.
constexpr const char* kTwoPlotWindows = "let t = vector(50)\r\nlet v = sin(t / 8)\r\nplot v\r\n"
                                        "newplot second\r\nlet u = vector(50)\r\nlet w = cos(u / 5) * 2\r\nplot w";
// vector(20) counts up from 0, so the point at index 10 has t = 10 and y = 30. The trace sample
// test relies on these values.
constexpr const char* kOnePlot = "let t = vector(20)\r\nlet y = t * 3\r\nplot y";

// Names come back in the order of doc.Plots(), which is also the order the plot list has to keep,
// so the result can be compared with the list's texts directly.
std::vector<std::string> plot_names(const graphdoc::CTrovaDoc& doc)
{
    std::vector<std::string> names;
    for (const graph::CGraphPlot* plot : doc.Plots())
        names.push_back(plot->GetName());
    return names;
}

// --- The rules, without windows ----------------------------------------------

struct Rules : ::testing::Test {
    // Members are destroyed in reverse order: both documents go before the program they were built
    // on, the program before the shell it points to, and the temporary hive last. Keep this order
    // when adding members.
    testsupport::TemporaryHive hive;
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    graphdoc::CTrovaDoc first{program};
    graphdoc::CTrovaDoc second{program};
    void SetUp() override
    {
        // Each document is started as a new one before its script runs through its bridge. The
        // tests then have two plots in first and one in second.
        ASSERT_TRUE(first.OnNewDocument());
        ASSERT_TRUE(second.OnNewDocument());
        first.Bridge()->ExecuteShown(kTwoPlotWindows);
        second.Bridge()->ExecuteShown(kOnePlot);
    }
    std::vector<std::string> texts(const PlotChoices& choices) const
    {
        std::vector<std::string> out;
        for (const PlotChoice& c : choices.entries)
            out.push_back(c.text);
        return out;
    }
};

// Covers the three forms of the list: bare names for one document, names prefixed with the title
// for several, and nothing without an active document.
TEST_F(Rules, PlotListNamesThePlotsAndSelectsTheCurrentOne)
{
    const auto first_names = plot_names(first);
    const auto second_names = plot_names(second);
    ASSERT_EQ(first_names.size(), 2u);
    ASSERT_EQ(second_names.size(), 1u);

    // One document: plot names alone.
    PlotChoices alone = ListPlotChoices({&first}, &first);
    EXPECT_EQ(texts(alone), first_names);
    // Checked before the cast below, since a selection of -1 would turn into a huge index.
    ASSERT_GE(alone.selected, 0);
    EXPECT_EQ(alone.entries[static_cast<std::size_t>(alone.selected)].plot, first.CurrentPlot());

    // Two documents: "title.plot", every document in order; the selection is
    // the active one's current plot.
    const PlotChoices both = ListPlotChoices({&first, &second}, &second);
    // Entries run on across documents: the two plots of first take positions 0 and 1, so the only
    // plot of second is at 2, the selection expected below.
    const std::vector<std::string> expected{first.Title() + "." + first_names[0], first.Title() + "." + first_names[1],
                                            second.Title() + "." + second_names[0]};
    EXPECT_EQ(texts(both), expected);
    EXPECT_EQ(both.selected, 2);

    // Without an active document the list stays empty.
    EXPECT_TRUE(ListPlotChoices({&first, &second}, nullptr).entries.empty());
}

// A plot counts as open only if its document is in the given list, is still open itself and holds
// that very plot. Each part is broken in turn while the others hold.
TEST_F(Rules, AClosingDocumentLeavesTheListAndItsPlotsAreNoLongerChosen)
{
    graph::CGraphPlot* plot = second.CurrentPlot();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(PlotStillOpen({&first, &second}, &second, plot));
    EXPECT_FALSE(PlotStillOpen({&first, &second}, &first, plot)); // not that document's
    EXPECT_FALSE(PlotStillOpen({&first}, &second, plot));         // not open
    // The document object lives on as a fixture member and is still passed in the lists below. The
    // rules must therefore notice by themselves that it is closed, not count on the caller to
    // leave it out.
    second.OnCloseDocument();
    EXPECT_FALSE(PlotStillOpen({&first, &second}, &second, plot));
    const PlotChoices left = ListPlotChoices({&first, &second}, &first);
    EXPECT_EQ(texts(left), plot_names(first)); // one document left: plain names
    // A closed document given as the active one counts as none, so the list is empty even though
    // first is still open.
    EXPECT_TRUE(ListPlotChoices({&first, &second}, &second).entries.empty());
}

TEST_F(Rules, UpdateModeChangesOnlyToAnotherValidPosition)
{
    graphdoc::GraphPreferences& prefs = program.Preferences();
    prefs.Edit().update_mode = 2;
    // Saving clears the changed flag, so the flag seen at the end of the test can only come from
    // the choices made in the loop.
    ASSERT_TRUE(prefs.Save());
    ASSERT_FALSE(prefs.Changed());
    struct Case {
        int position;
        bool changes;
        int mode_after;
    };
    // The cases build on each other. From mode 2, choosing 2 again, -1 or 3 is refused and leaves
    // 2 in place; then 0 is taken, and 1 is taken from 0. Reordering them changes the expected
    // results.
    for (const Case c :
         {Case{2, false, 2}, Case{-1, false, 2}, Case{3, false, 2}, Case{0, true, 0}, Case{1, true, 1}}) {
        EXPECT_EQ(ChooseUpdateMode(prefs, c.position), c.changes) << c.position;
        EXPECT_EQ(prefs.Values().update_mode, c.mode_after) << c.position;
    }
    EXPECT_TRUE(prefs.Changed());
}

// The pair holds the x samples first and the y samples second, both of the same length. With 20
// points in each vector nothing is cut off here.
TEST_F(Rules, TraceSamplesAreTheRealPartsAsFarAsBothVectorsReach)
{
    const graph::CGraphTrace* trace = second.CurrentPlot()->GetCurrentTrace();
    ASSERT_NE(trace, nullptr);
    const auto samples = TraceSamples(*trace);
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->first.size(), 20u);
    ASSERT_EQ(samples->second.size(), 20u);
    EXPECT_DOUBLE_EQ(samples->first[10], 10.0);
    EXPECT_DOUBLE_EQ(samples->second[10], 30.0);
}

// --- The program ---------------------------------------------------------------

struct Windows : RunningViewer {
    // Looked up through the application on every call and never stored, so the helpers stay valid
    // in a test that replaces app with a new instance.
    ToolWindows& tools() { return frame().GetToolWindows(); }
    viewerdlg::CScalingDlg& scaling() { return *tools().Scaling(); }
    std::vector<std::string> combo_texts(const QComboBox* combo) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemText(i).toStdString());
        return out;
    }
    // Adds a list control to the tool bar as the Customize dialog does.
    QComboBox* add_tool_bar_list(unsigned id)
    {
        korvalen::CCustomToolBar& bar = *frame().ToolBar();
        // EXPECT is used because ASSERT needs a function returning void. The record goes in at
        // position 0, and the update-mode test later deletes it by that position.
        EXPECT_TRUE(bar.model().DropNew(viewershell::ListBox(id, 130), 0));
        // The model alone has changed so far; Relayout brings the bar in line with it before the
        // control is looked up by its id.
        bar.Relayout();
        return bar.ListBoxOf(id);
    }
};

// Walks the dialog through each way its plot can change: a script, a new document, activation of
// another document, a new current plot and the closing of the graph it shows.
TEST_F(Windows, ScalingDialogFollowsTheCurrentPlotAcrossTwoDocuments)
{
    graphdoc::CTrovaDoc& first = active();
    first.Bridge()->ExecuteShown(kTwoPlotWindows);
    EXPECT_EQ(scaling().Model().Document(), &first);
    EXPECT_EQ(scaling().Model().Plot(), first.CurrentPlot());

    graphdoc::CTrovaDoc& second = *app->OnFileNew();
    second.Bridge()->ExecuteShown(kOnePlot);
    // Lets pending window events run, so that activation has settled before the active document is
    // checked.
    QApplication::processEvents();
    ASSERT_EQ(app->GetActiveDocument(), &second);
    EXPECT_EQ(scaling().Model().Document(), &second);
    EXPECT_EQ(scaling().Model().Plot(), second.CurrentPlot());

    // Back to the first graph, then its other plot made current.
    frame().ActivateDocument(first);
    QApplication::processEvents();
    EXPECT_EQ(scaling().Model().Plot(), first.CurrentPlot());
    graph::CGraphPlot* other =
        first.Plots().front() == first.CurrentPlot() ? first.Plots().back() : first.Plots().front();
    // No events are processed before the next check: the dialog has to follow a change of current
    // plot at once.
    first.SetCurrentPlot(other);
    EXPECT_EQ(scaling().Model().Plot(), other);

    // Its keys go to the frame: Ctrl+K shows or hides the cursor bar.
    QWidget* cursor_dock = frame().CursorBar()->parentWidget();
    // The cursor bar may sit inside other widgets, so the parents are climbed until the dock is
    // found. The dock is what gets shown and hidden.
    while (cursor_dock && !qobject_cast<QDockWidget*>(cursor_dock))
        cursor_dock = cursor_dock->parentWidget();
    ASSERT_NE(cursor_dock, nullptr);
    const bool bar_shown = cursor_dock->isVisible();
    EXPECT_TRUE(scaling().shortcut_key(Qt::Key_K, Qt::ControlModifier));
    // Compared with the state before the key, so the test holds whether the bar starts shown or
    // hidden.
    EXPECT_NE(cursor_dock->isVisible(), bar_shown);
    // Without Ctrl the key is not taken, which the false result tells the caller.
    EXPECT_FALSE(scaling().shortcut_key(Qt::Key_K, Qt::NoModifier));

    // A plot change in the graph behind leaves the dialog alone.
    second.SetCurrentPlot(nullptr);
    EXPECT_EQ(scaling().Model().Plot(), other);

    // Closing the graph it shows leaves it with no plot of that graph.
    ASSERT_TRUE(app->CloseDocument(first, false));
    QApplication::processEvents();
    // Only the address of first is compared here; the closed document itself is not touched.
    EXPECT_NE(scaling().Model().Document(), &first);
}

TEST_F(Windows, ScalingModeIsKeptInTheProfileWithTheWindowState)
{
    active().Bridge()->ExecuteShown(kOnePlot);
    // Both starting conditions are required: the mode is unchanged and is ScaleOffset, so the
    // click below is a real change.
    ASSERT_FALSE(tools().ScalingModeChanged(false));
    ASSERT_EQ(scaling().Model().Mode(), viewerdlg::ScalingMode::ScaleOffset);
    scaling().MinMaxButton()->click();
    ASSERT_EQ(scaling().Model().Mode(), viewerdlg::ScalingMode::MinMax);
    EXPECT_TRUE(tools().ScalingModeChanged(false));
    frame().SaveWindowState();
    // Saving the window state makes the present mode the stored one, so it no longer counts as
    // changed.
    EXPECT_FALSE(tools().ScalingModeChanged(false));
    // The default of -1 would show a missing entry, so the 1 read here was really written.
    EXPECT_EQ(platform::getProfileInt(kProfileName, kPreferencesSection, "ScalingDlgMode", -1), 1);

    // The next start takes it up.
    app->DiscardAllModifications();
    // The old application is destroyed before the new one is made; a plain assignment would build
    // the second while the first still existed. The hive belongs to the fixture and outlives both,
    // which is how the stored mode reaches the next start.
    app.reset();
    app = std::make_unique<CTrovaApp>(std::string(KORVALEN_ROOT_DIR) + "/pv/");
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({})).has_value());
    EXPECT_EQ(scaling().Model().Mode(), viewerdlg::ScalingMode::MinMax);
    EXPECT_FALSE(tools().ScalingModeChanged(false));
}

TEST_F(Windows, PlotListListsAndSwitchesPlots)
{
    QComboBox* combo = tools().PlotCombo();
    ASSERT_NE(combo, nullptr) << "the default tool bar holds the plot list";
    graphdoc::CTrovaDoc& first = active();
    first.Bridge()->ExecuteShown(kTwoPlotWindows);
    QApplication::processEvents();
    const auto names = plot_names(first);
    EXPECT_EQ(combo_texts(combo), names);
    EXPECT_EQ(combo->currentText().toStdString(), first.CurrentPlot()->GetName());

    graphdoc::CTrovaDoc& second = *app->OnFileNew();
    second.Bridge()->ExecuteShown(kOnePlot);
    QApplication::processEvents();
    // Two plots of first and one of second. With a second document open the entries also gain the
    // title prefix.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0).toStdString(), first.Title() + "." + names[0]);
    EXPECT_EQ(combo->currentIndex(), 2);

    // Choosing the first graph's plot that is not current brings that graph
    // to the front with that plot current.
    const int pick = first.CurrentPlot() == first.Plots().front() ? 1 : 0;
    graph::CGraphPlot* wanted = *std::next(first.Plots().begin(), pick);
    combo->setCurrentIndex(pick);
    // Qt sends activated only for a choice by the user, not for setCurrentIndex, so the signal is
    // sent by hand to stand for the click.
    emit combo->activated(pick);
    QApplication::processEvents();
    EXPECT_EQ(app->GetActiveDocument(), &first);
    EXPECT_EQ(first.CurrentPlot(), wanted);
    EXPECT_EQ(combo->currentIndex(), pick);
    EXPECT_EQ(scaling().Model().Plot(), wanted);

    // A closed graph leaves the list.
    ASSERT_TRUE(app->CloseDocument(second, false));
    QApplication::processEvents();
    // With one document left the title prefix is dropped again, so the texts equal the bare names
    // from the start.
    EXPECT_EQ(combo_texts(combo), names);
}

// The preference, the active document and the list have to agree on one mode, whichever side the
// change comes from.
TEST_F(Windows, UpdateModeListSetsTheModeAndFollowsTheMenu)
{
    QComboBox* combo = add_tool_bar_list(kUpdateModeListId);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(tools().UpdateModeCombo(), combo);
    EXPECT_EQ(combo_texts(combo),
              (std::vector<std::string>{"Update Cur. Doc.", "Add Updated Traces", "Add Updated Doc."}));
    graphdoc::GraphPreferences& prefs = app->Program().Preferences();
    EXPECT_EQ(combo->currentIndex(), prefs.Values().update_mode);

    // Gives a mode that differs from the present one: 0 becomes 1, and 1 or 2 becomes 0. It is
    // never 2, so the menu command further down also makes a visible change.
    const int other = prefs.Values().update_mode == 0 ? 1 : 0;
    combo->setCurrentIndex(other);
    emit combo->activated(other);
    EXPECT_EQ(prefs.Values().update_mode, other);
    EXPECT_EQ(active().UpdateMode(), other);
    EXPECT_TRUE(prefs.Changed());

    // The menu's choice shows in the list.
    active().OnUpdateModeCommand(32899);
    EXPECT_EQ(combo->currentIndex(), 2);

    // Taken off the bar, the list is forgotten.
    korvalen::CCustomToolBar& bar = *frame().ToolBar();
    // Position 0 is where add_tool_bar_list put the record. After Relayout the local combo pointer
    // is not used again; only the tool windows are asked.
    bar.model().DeleteRecord(0);
    bar.Relayout();
    EXPECT_EQ(tools().UpdateModeCombo(), nullptr);
}

TEST_F(Windows, AddWaveformOpensAndClosesTheMonteCarloAndSweepDialogs)
{
    viewerdlg::CAddTraceDlg* add_trace = frame().AddTraceDialog();
    ASSERT_NE(add_trace, nullptr);
    EXPECT_EQ(tools().MonteCarloDialog(), nullptr);
    // The first flag asks for the Monte Carlo dialog and the second for the Sweep dialog. Neither
    // exists before it is first asked for.
    emit add_trace->RunDialogRequested(true, false);
    viewerdlg::CMonteCarloDlg* monte = tools().MonteCarloDialog();
    ASSERT_NE(monte, nullptr);
    EXPECT_TRUE(monte->isVisible());
    EXPECT_EQ(monte->parentWidget(), add_trace);
    EXPECT_EQ(tools().SweepDialog(), nullptr);

    emit add_trace->RunDialogRequested(false, true);
    ASSERT_NE(tools().SweepDialog(), nullptr);
    EXPECT_TRUE(tools().SweepDialog()->isVisible());

    // Made once: the next request shows the same dialog.
    emit add_trace->RunDialogsClosing();
    EXPECT_FALSE(monte->isVisible());
    EXPECT_FALSE(tools().SweepDialog()->isVisible());
    // With both flags set, Monte Carlo wins and the Sweep dialog stays hidden.
    emit add_trace->RunDialogRequested(true, true);
    EXPECT_EQ(tools().MonteCarloDialog(), monte);
    EXPECT_TRUE(monte->isVisible());
    EXPECT_FALSE(tools().SweepDialog()->isVisible());
}

// --- Digital-data viewer over a listing with a clock and two nodes

struct DigitalWindows : Windows {
    // One bus AB over the nodes A and B. The clock is a parameter so that a test can name a node
    // the listing lacks.
    digital::DigitalSetup setup(const std::string& clock)
    {
        digital::DigitalSetup s;
        s.clock_node = clock;
        digital::BusSetup bus;
        bus.name = "AB";
        bus.nodes = {"A", "B"};
        s.buses = {bus};
        return s;
    }
    // Returns void so that ASSERT_TRUE can be used inside; each digital test calls it first to
    // have an active document with the listing as its source.
    void open_listing()
    {
        ASSERT_TRUE(frame().OpenOutputFile(std::string(KORVALEN_TEST_DATA) + "/digital.out"))
            << (messages.shown.empty() ? "" : messages.shown.back().text);
    }
};

TEST_F(DigitalWindows, InitializingWithAClockOpensTheViewerWithOneRowPerEdge)
{
    open_listing();
    graphdoc::CTrovaDoc& doc = active();
    // Drops whatever opening the listing may have reported, so the check after the setup sees only
    // the setup's own messages.
    messages.clear();
    ASSERT_TRUE(tools().ApplyDigitalSetup(doc, setup("CLK")))
        << (messages.shown.empty() ? "" : messages.shown.back().text);
    EXPECT_TRUE(messages.shown.empty());
    const digital::DigitalViewer* viewer = tools().DigitalViewer(doc);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->BusCount(), 1u);
    EXPECT_EQ(viewer->RowCount(), 4); // rising edges of the clock
    digital::CDigiFrame* shown = tools().DigitalFrame(doc);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle().toStdString(), doc.Title() + " Digital-Data Viewer");

    // The Window menu's entry hides and shows it, and is ticked while shown.
    QAction* toggle = frame().Command(cmd::DigitalViewer);
    ASSERT_NE(toggle, nullptr);
    // The tick is brought up to date by UpdateCommands, so it is called before each look at
    // isChecked().
    tools().UpdateCommands();
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_FALSE(shown->isVisible());
    tools().UpdateCommands();
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(shown->isVisible());

    // Its placement is kept and the window goes with its graph.
    frame().SaveWindowState();
    // Only the presence of the entry is checked, as the placement itself depends on the window
    // system.
    EXPECT_TRUE(platform::getProfileBinary(kProfileName, kPreferencesSection, "DViewWindow").has_value());
    ASSERT_TRUE(app->CloseDocument(doc, false));
    EXPECT_EQ(tools().DigitalFrame(doc), nullptr);
}

TEST_F(DigitalWindows, AGraphSavedWithBusesOpensWithItsListing)
{
    open_listing();
    graphdoc::CTrovaDoc& doc = active();
    ASSERT_TRUE(tools().ApplyDigitalSetup(doc, setup("CLK")));
    const std::string path = (std::filesystem::temp_directory_path() / "buses_reopened.grf").string();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The original is closed first, so the viewer found below belongs to the document read from
    // the file.
    app->CloseDocument(doc, false);
    QApplication::processEvents();

    graphdoc::CTrovaDoc* reopened = app->OpenDocumentFile(path);
    ASSERT_NE(reopened, nullptr);
    const digital::DigitalViewer* viewer = tools().DigitalViewer(*reopened);
    ASSERT_NE(viewer, nullptr);
    // No setup is applied after reopening: the bus, the clock and the source of the data all have
    // to come back through the saved graph.
    EXPECT_EQ(viewer->BusCount(), 1u);
    EXPECT_EQ(viewer->RowCount(), 4);
    ASSERT_NE(tools().DigitalFrame(*reopened), nullptr);
    EXPECT_TRUE(tools().DigitalFrame(*reopened)->isVisible());
    std::remove(path.c_str());
}

// A bad clock fails the whole setup: it returns false, reports exactly one message and leaves no
// viewer window.
TEST_F(DigitalWindows, AClockThatCannotBeReadSaysSoAndOpensNothing)
{
    open_listing();
    graphdoc::CTrovaDoc& doc = active();
    messages.clear();
    EXPECT_FALSE(tools().ApplyDigitalSetup(doc, setup("NOWHERE")));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to obtain vector data.");
    EXPECT_EQ(messages.shown[0].caption, "Plotvane Error");
    EXPECT_EQ(tools().DigitalFrame(doc), nullptr);
}

TEST_F(DigitalWindows, ABusThatCannotBeReadIsNamedAfterTheViewerOpens)
{
    open_listing();
    graphdoc::CTrovaDoc& doc = active();
    // Starts from the working setup and adds a second bus with unknown nodes. Unlike a bad clock,
    // a bad bus is only reported and left out, so the call succeeds and the bus count stays at 1.
    digital::DigitalSetup s = setup("CLK");
    digital::BusSetup broken;
    broken.name = "GHOST";
    broken.nodes = {"X1", "X2"};
    s.buses.push_back(broken);
    messages.clear();
    ASSERT_TRUE(tools().ApplyDigitalSetup(doc, s));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to create the 'GHOST' bus.");
    EXPECT_EQ(messages.shown[0].caption, "Digital-Data Viewer Error");
    EXPECT_EQ(tools().DigitalViewer(doc)->BusCount(), 1u);
    EXPECT_NE(tools().DigitalFrame(doc), nullptr);
}

TEST_F(DigitalWindows, TheInitializeCommandRunsTheSetUpDialog)
{
    open_listing();
    graphdoc::CTrovaDoc& doc = active();
    // Stored first, so that the dialog opens with it; OK keeps it.
    ASSERT_TRUE(tools().ApplyDigitalSetup(doc, setup("CLK")));
    // Hidden first, so that finding the window visible at the end shows that the command brought
    // it back.
    tools().DigitalFrame(doc)->hide();
    bool seen = false;
    // Set up before the command is triggered, because trigger() does not return while the modal
    // dialog is open. The timer fires inside the dialog's own event loop and answers it from
    // there.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<digital::CDigiInitDlg*>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (dialog) {
            EXPECT_EQ(dialog->Setup().clock_node, "CLK");
            dialog->accept();
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            // Any other modal window is closed too, so trigger() can return and the test fails on
            // seen instead of hanging.
            other->close();
        }
    });
    frame().Command(cmd::InitDigitalViewer)->trigger();
    EXPECT_TRUE(seen);
    ASSERT_NE(tools().DigitalFrame(doc), nullptr);
    EXPECT_TRUE(tools().DigitalFrame(doc)->isVisible());
    EXPECT_EQ(tools().DigitalViewer(doc)->RowCount(), 4);
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QApplication);
