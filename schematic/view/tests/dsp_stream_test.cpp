// Streaming DSP values onto a page with the viewer stood in for: which
// values are streamed and in what order, the refusals and their messages,
// a step without a value ending the stream, where labels go and come back
// (the profile in a temporary hive), the readout and unit a label shows,
// and the preferences the labels read.
#include "schematic/dialogs/dsp_stream.h"
#include "schematic/view/tests/dsp_fakes.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/op_labels.h"
#include "schematic/view/placing.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

using test::DspBrowser;
using test::DspPageItems;
using test::FakeDspSource;

// A pane over the drawing's first page, scrolled to a point.
class StreamTestView : public CDravView {
public:
    // The view keeps a plain reference, so the drawing has to outlive it and already have a page,
    // since GetPage takes the first one without checking.
    explicit StreamTestView(CDravDrawing& d) : drawing(d) {}
    CDravPage* GetPage() const override { return drawing.Pages().front().get(); }
    Point32 GetScrollPosition() const override { return scroll; }
    void InvalidateItemInAllPanes(CDravDrwgItem&) override { ++repaints; }
    // Forwards to the same ReservedLayer function the first test calls, so stream and test look
    // for the layer in one place.
    CDravLayer* GetReservedLayer(const std::string& prefix, bool create) override
    {
        return ReservedLayer(drawing, *GetPage(), prefix, create);
    }
    CDravDrawing& drawing;
    Point32 scroll{2540, -5080};
    int repaints = 0;
};

// Member order matters: view dereferences drawing, and stream refers to both, so each must be
// built after what it uses and destroyed before it. The hive comes first and so outlasts every
// object that might touch the profile.
class DspStreamTest : public ::testing::Test {
protected:
    DspStreamTest()
    {
        drawing->OnNewDocument();
        // The file name without its extension becomes the front part of the profile names, which
        // is why the tests look up "amp.Y1".
        drawing->SetPathName("/tmp/dsp/amp.DWG", false);
    }
    CDravPage& Page() const { return *drawing->Pages().front(); }
    // Each call returns a fresh helper whose part ids start again at 100. A test that adds several
    // parts must keep one helper, as a second would reuse id 100 and overwrite the first part's
    // entry in the browser.
    DspPageItems Items() { return {*drawing, browser, Page()}; }
    // Walks the page itself rather than asking the stream, so a label left behind shows up even
    // when the stream's own list is empty.
    std::vector<CDravDspPointerLabel*> LabelsOnPage() const
    {
        std::vector<CDravDspPointerLabel*> labels;
        for (CDravDrwgItem* item : Page().AllItems(&CDravDspPointerLabel::kClass))
            labels.push_back(static_cast<CDravDspPointerLabel*>(item));
        return labels;
    }
    std::vector<std::string> StreamedNames() const
    {
        std::vector<std::string> names;
        for (const DspStreamEntry& e : stream.Entries())
            names.push_back(e.name);
        return names;
    }
    // Takes the whole profile name, drawing part included. A missing entry and bytes that do not
    // decode both come back as no value.
    std::optional<Point32> Stored(const std::string& name) const
    {
        const auto bytes = platform::getProfileBinary(kEditorProfile, kPreferences, name);
        return bytes ? DecodeDspPosition(*bytes) : std::nullopt;
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::shared_ptr<DspBrowser> browser = std::make_shared<DspBrowser>();
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, browser);
    StreamTestView view{*drawing};
    FakeDspSource source;
    DspStream stream{*drawing, view};
};

// Seven candidates give four values. Y9 falls out because it is no node, "bogus" because it has no
// value, "level" because no item is called Q7. The test points are streamed in reverse order of
// adding, the scripts in the order they were added.
TEST_F(DspStreamTest, TestPointsComeLastFoundFirstThenScriptValuesInTheirOrder)
{
    ASSERT_TRUE(hive.made());
    DspPageItems items = Items();
    CDravTestPoint* y1 = items.Part("Y1", 'Y', {10000, -10000});
    items.Part("Y9", 'Y', {12000, -10000}); // the board does not know it
    CDravTestPoint* r1 = items.Part("R1", 'R', {14000, -10000});
    // The lower-case key letter counts as a test point too. R1 is a node as well, but with key 'R'
    // it is streamed only as the target of a script.
    CDravTestPoint* y2 = items.Part("Y2", 'y', {16000, -10000});
    items.Script("DSP\r\ngain*2 streamto R1");
    items.Script("dsp\r\nbogus streamto Y1");
    items.Script("DSP\r\nlevel streamto Q7"); // names no item: shown nowhere
    items.Script("DSP\r\noffset streamto Y1");
    items.Script("DSP\r\nstreamto Y1"); // no expression: no script
    source.nodes = {"Y1", "Y2", "R1"};
    // "level" does have a value, so its absence from the stream comes from the unknown target Q7
    // alone.
    source.values = {{"Y1", 1}, {"Y2", 2}, {"gain*2", 3}, {"level", 4}, {"offset", 5}};

    ASSERT_TRUE(stream.Start(source));

    EXPECT_EQ(StreamedNames(), (std::vector<std::string>{"Y2", "Y1", "gain*2", "offset"}));
    // Y1 appears twice, once for its own value and once for "offset": two labels may point at the
    // same part.
    const std::vector<CDravDrwgItem*> shownAt{y2, y1, r1, y1};
    for (std::size_t i = 0; i < shownAt.size(); ++i)
        EXPECT_EQ(stream.Entries()[i].item, shownAt[i]) << i;
    // Only the expression without a value is reported. The script naming Q7 and the one without an
    // expression are passed over silently, and the stream starts all the same.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Invalid expression for Y1\r\nbogus");
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].style, platform::mb::Ok);

    // One label per value, on the "OP:" layer, pointing at the item's part label.
    CDravLayer* op = ReservedLayer(*drawing, Page(), "OP:", false);
    // Looked up without creating it, so a layer found here was made by Start.
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(stream.Labels().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stream.Labels()[i]->m_layer, op);
        EXPECT_TRUE(op->Contains(stream.Labels()[i]));
        EXPECT_EQ(stream.Labels()[i]->m_target, shownAt[i]->GetPartLabel());
    }
    EXPECT_EQ(source.resets, 1);
    EXPECT_FALSE(drawing->IsModified()) << "the labels are no edit of the drawing";
    EXPECT_EQ(Page().UndoCount(), 0);
}

// Y1 is a node with a value, so streaming would have something to show; the empty page is due to
// the refusal.
TEST_F(DspStreamTest, AViewerThatCannotStreamIsReportedAndNothingIsShown)
{
    Items().Part("Y1", 'Y', {10000, -10000});
    source.nodes = {"Y1"};
    source.values = {{"Y1", 1}};
    // Each row switches off one condition and leaves the other two on. An unusable viewer and a
    // missing plugin share a message; a failed reset has its own text and caption.
    const struct {
        bool usable, plugin, reset;
        const char* text;
        const char* caption;
    } cases[] = {
        {false, true, true, kDspNoViewer, "Error"},
        {true, false, true, kDspNoViewer, "Error"},
        {true, true, false, "Invalid communication between Plotvane and DSP board.", "Communication Error"},
    };
    for (const auto& c : cases) {
        // Emptied for every row, so the count of one below belongs to this Start alone.
        messages.shown.clear();
        source.usable = c.usable;
        source.plugin = c.plugin;
        source.resetWorks = c.reset;
        EXPECT_FALSE(stream.Start(source));
        EXPECT_FALSE(stream.Running());
        ASSERT_EQ(messages.shown.size(), 1u) << c.text;
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].caption, c.caption);
        EXPECT_EQ(messages.shown[0].style, platform::mb::IconWarning);
        EXPECT_TRUE(LabelsOnPage().empty());
    }
    // The rows compare against the constant itself, so its wording is pinned here separately.
    EXPECT_EQ(std::string(kDspNoViewer),
              "It is not possible to stream DSP test point values unless\r\nPlotvane is running, and using the DSP "
              "Communication plugin.");
}

// Both rounds use the same stream object, which also shows that a stream ended by a failed step
// can be started again.
TEST_F(DspStreamTest, AStepWithoutAValueOrViewerStopsAndTakesTheLabelsAway)
{
    DspPageItems items = Items();
    items.Part("Y1", 'Y', {10000, -10000});
    items.Part("Y2", 'Y', {12000, -10000});
    source.nodes = {"Y1", "Y2"};
    source.values = {{"Y1", 1}, {"Y2", 2}};
    const struct {
        const char* why;
        bool viewerGone;
    } cases[] = {{"a value the viewer no longer has", false}, {"the viewer gone", true}};
    for (const auto& c : cases) {
        source.usable = true;
        // The first round erases Y1, so the values are put back before the next Start.
        source.values = {{"Y1", 1}, {"Y2", 2}};
        ASSERT_TRUE(stream.Start(source)) << c.why;
        ASSERT_EQ(LabelsOnPage().size(), 2u);
        // A good step comes first, so the failure that follows can only stem from the change made
        // in between.
        ASSERT_TRUE(stream.Step(source));
        if (c.viewerGone)
            source.usable = false;
        else
            source.values.erase("Y1");
        EXPECT_FALSE(stream.Step(source)) << c.why;
        EXPECT_FALSE(stream.Running());
        EXPECT_TRUE(LabelsOnPage().empty()) << c.why;
        EXPECT_TRUE(stream.Labels().empty());
        EXPECT_TRUE(Stored("amp.Y1").has_value()) << "positions are remembered on every stop";
        // A step that fails ends the stream quietly; the warnings belong to Start.
        EXPECT_TRUE(messages.shown.empty()) << c.why;
    }
}

// The first start has no stored position and uses the window corner. Stop stores the moved
// position, and the second start prefers it although the scroll position is unchanged.
TEST_F(DspStreamTest, LabelsStartAtTheWindowCornerAndComeBackWhereTheyWereMoved)
{
    Items().Part("Y1", 'Y', {10000, -10000});
    source.nodes = {"Y1"};
    source.values = {{"Y1", 1}};
    view.scroll = {5000, -7000};
    ASSERT_TRUE(stream.Start(source));
    CDravDspPointerLabel* label = stream.Labels().at(0);
    EXPECT_EQ(Point32(label->m_x, label->m_y), view.ViewToDrawing(view.scroll));
    EXPECT_EQ(label->m_quadrant, 1) << "left of the test point and above it";

    // Written straight to the members, in place of the user dragging the label.
    label->m_x = 30000;
    label->m_y = -2000;
    stream.Stop();
    EXPECT_EQ(Stored("amp.Y1"), Point32(30000, -2000));

    // The autosave copy of the drawing remembers under the drawing's names.
    drawing->SetPathName("/tmp/dsp/amp_AS_.DWG", false);
    ASSERT_TRUE(stream.Start(source));
    // Fetched again because Stop took the earlier label off the page; the old pointer must not be
    // used after that.
    label = stream.Labels().at(0);
    EXPECT_EQ(Point32(label->m_x, label->m_y), Point32(30000, -2000));
    // The label is at (30000, -2000), the test point at (10000, -10000). Y grows upwards, so -2000
    // is above -10000, and 30000 is to the right.
    EXPECT_EQ(label->m_quadrant, 3) << "right of the test point and above it";
}

TEST_F(DspStreamTest, DecliningToSaveLeavesTheStoredPositionsAlone)
{
    Items().Part("Y1", 'Y', {10000, -10000});
    source.nodes = {"Y1"};
    source.values = {{"Y1", 1}};
    ASSERT_TRUE(stream.Start(source));
    stream.Labels().at(0)->m_x = 44000;
    // Set before Stop, because that is where positions are written. The labels still leave the
    // page, only the writing is skipped.
    drawing->m_doNotAsk = 1; // "No" to saving while closing
    stream.Stop();
    EXPECT_FALSE(Stored("amp.Y1").has_value());
    EXPECT_TRUE(LabelsOnPage().empty());
}

TEST_F(DspStreamTest, ALabelShowsTheNumberTheScaleSuffixAndThePartsUnit)
{
    DspPageItems items = Items();
    items.Part("Y1", 'Y', {10000, -10000}, "volts");
    // A "Units" value of "-" gives an empty unit on the label, just as a part without the property
    // does.
    items.Part("Y2", 'Y', {12000, -10000}, "-");
    items.Part("Y3", 'Y', {14000, -10000});
    source.nodes = {"Y1", "Y2", "Y3"};
    source.values = {{"Y1", 0.0012346}, {"Y2", 4700}, {"Y3", -3.5}};
    ASSERT_TRUE(stream.Start(source));
    // Listed in streaming order, last added first, so that row i matches label i.
    const struct {
        const char* name;
        double number;
        const char* suffix;
        const char* unit;
    } cases[] = {{"Y3", -3.5, "", ""}, {"Y2", 4.7, "k", ""}, {"Y1", 1.235, "m", "volts"}};
    ASSERT_EQ(stream.Labels().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const CDravDspPointerLabel& label = *stream.Labels()[i];
        EXPECT_EQ(stream.Entries()[i].name, cases[i].name);
        EXPECT_DOUBLE_EQ(label.m_value, cases[i].number) << cases[i].name;
        EXPECT_EQ(label.m_prefix, cases[i].suffix) << cases[i].name;
        EXPECT_EQ(label.m_units, cases[i].unit) << cases[i].name;
    }

    // Each step reads every value again.
    source.values["Y1"] = 0.5;
    ASSERT_TRUE(stream.Step(source));
    // Index 2 is Y1, added first and so streamed last. 0.5 is shown as 500 with "m", not as a
    // fraction without a suffix.
    EXPECT_DOUBLE_EQ(stream.Labels()[2]->m_value, 500);
    EXPECT_EQ(stream.Labels()[2]->m_prefix, "m");
}

TEST_F(DspStreamTest, ALabelTakenAwayBehindTheStreamsBackEndsItWithoutTouchingTheLabel)
{
    Items().Part("Y1", 'Y', {10000, -10000});
    source.nodes = {"Y1"};
    source.values = {{"Y1", 1}};
    ASSERT_TRUE(stream.Start(source));
    // The view was never added to this drawing, so nothing stops the stream here. It still
    // believes it is running and has to notice the missing label itself.
    drawing->DeleteDspPointerLabels(); // as before a save, with no view to tell
    // The viewer still has a value for Y1, so the step fails because of the label and not the
    // source.
    EXPECT_FALSE(stream.Step(source));
    EXPECT_FALSE(stream.Running());
    EXPECT_FALSE(Stored("amp.Y1").has_value()) << "a label that is gone has no position";
}

TEST_F(DspStreamTest, PreferencesAreReadOnceAndWrittenOnlyWhenChanged)
{
    DspPreferences stored;
    stored.units = {"amps", "volts", "watts"};
    stored.colors = {1, 2, 3};
    stored.numDigits = 5;
    stored.refreshRate = 20;
    SaveDspPreferences(stored, kEditorProfile, kPreferences);

    DspSettings& settings = app.Dsp();
    LoadDspSettingsOnce(settings);
    EXPECT_TRUE(settings.loaded);
    // Loading applies the bounds, so the comparison is with the bounded copy of what was saved.
    EXPECT_EQ(PreferencesOf(settings), BoundedDspPreferences(stored));
    // Changes the profile behind the loaded settings: 3 in the profile and 5 in memory tell the
    // two apart from here on.
    platform::writeProfileInt(kEditorProfile, kPreferences, "DspNumDigits", 3);
    LoadDspSettingsOnce(settings);
    EXPECT_EQ(settings.numDigits, 5) << "read once";

    // The dialog's OK with nothing changed writes nothing.
    EXPECT_FALSE(ApplyDialogPrefs(DialogPrefsOf(PreferencesOf(settings)), settings));
    // Any write would have put the 5 from memory here, so the surviving 3 proves that nothing was
    // saved.
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "DspNumDigits", 0), 3);

    DspLabelPrefs chosen = DialogPrefsOf(PreferencesOf(settings));
    chosen.digits = 6;
    // The result tells whether the refresh rate changed, not whether anything was saved: the new
    // digits are stored although it is false.
    EXPECT_FALSE(ApplyDialogPrefs(chosen, settings)) << "the refresh rate stayed";
    EXPECT_EQ(settings.numDigits, 6);
    // The whole set is written, so the 3 left in the profile is now replaced by the chosen 6.
    EXPECT_EQ(LoadDspPreferences(kEditorProfile, kPreferences), PreferencesOf(settings));
    chosen.refreshRate = 7;
    EXPECT_TRUE(ApplyDialogPrefs(chosen, settings));
    EXPECT_EQ(settings.refreshRate, 7);
}

} // namespace
} // namespace schematic
