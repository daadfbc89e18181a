// The oscilloscope filter against an instrument on the loopback address,
// found through a configured resource in a temporary registry hive. An
// instrument that answers is waited for up to the tests' ceiling for an
// event; the cases where it never answers use a short time-out. (How long a
// refusal and a busy instrument take is a benchmark's figure:
// bench/vistrel_filter_bench.cpp.)
#include "filters/vistrel/vistrel_filter.h"

#include "filters/vistrel/tests/fake_scope.h"
#include "platform/message_service.h"
#include "platform/registry.h"
#include "testsupport/event_wait.h"
#include "testsupport/fake_instrument.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using filters::CPlotImageData;
using filters::DataObjectSlot;
using filters::UnitCode;
using filters::vistrel::CVistrelFilter;
using filters::vistrel::ScopeOptions;
using filters::vistrel::test::record;
using filters::vistrel::test::Replies;
using filters::vistrel::test::scopeReplies;
using testsupport::FakeInstrument;

// The time-out of the cases whose instrument leaves a query unanswered: long
// beside the fake instrument's answers, short enough to wait for.
constexpr platform::visa::ViUInt32 kUnansweredTimeOutMs = 1000;

// Whether the instrument refuses a connection now (it is busy).
bool refusesConnections(const FakeInstrument& scope)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(scope.port()));
    // errno is compared here, before close, which may overwrite it. Another connect error does not
    // count as a refusal.
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// The lines sent to the instrument from the first'th on, each once: false
// when one was sent twice (a query tried again).
bool eachLineOnce(const std::vector<std::string>& lines, std::size_t first)
{
    // A set drops duplicates, so its size equals the number of lines looked at only when none
    // repeats. first must not exceed lines.size().
    const std::set<std::string> distinct(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
    return distinct.size() == lines.size() - first;
}

// Takes the replies by value, so the caller's table stays as it was and one good table can serve
// many cases. The reply is replaced, or added when the command has none yet.
Replies with(Replies replies, const std::string& command, const std::string& reply)
{
    replies[command] = reply;
    return replies;
}

// A command taken out of the table is one the fake instrument leaves unanswered, which the tests
// use to bring about a time-out.
Replies without(Replies replies, const std::string& command)
{
    replies.erase(command);
    return replies;
}

// A device folder with nothing in it, lock files and a user hive of the
// test's own, and the messages recorded.
class VistrelFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string folder = (fs::temp_directory_path() / "vistrel-XXXXXX").string();
        // mkdtemp replaces the X's in place and so needs the string's own writable buffer; dir_ is
        // set only after the call, when folder holds the real name.
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir_ = folder;
        fs::create_directory(dir_ + "/dev");
        platform::setHiveFile(platform::RegHive::CurrentUser, dir_ + "/user.reg");
        options_.visa.deviceFolder = dir_ + "/dev";
        options_.visa.lockFolder = dir_;
        // The long ceiling keeps a slow machine from failing tests whose instrument does answer.
        // Tests that wait for a time-out shorten it before they build their filter.
        options_.timeoutMs = korvalen::test::kEventCeilingMs;
    }
    void TearDown() override
    {
        // The hive is pointed away from user.reg before the folder holding that file is removed.
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void configure(const FakeInstrument& scope)
    {
        ASSERT_TRUE(scope.listening());
        ASSERT_TRUE(platform::visa::addConfiguredResource(scope.resource(), "test scope"));
    }
    // A filter loaded with the scope and its channels listed.
    // Instruments of earlier cases stay configured; the chooser takes this one.
    std::unique_ptr<CVistrelFilter> loaded(const FakeInstrument& scope)
    {
        configure(scope);
        // The resource name is captured by value, so the chooser stays usable after this scope is
        // gone. If the resource is not listed, find gives the end and the index equals the list's
        // size, which is out of range and fails the Load below. Any chooser set earlier in
        // options_ is overwritten.
        options_.chooser = [resource = scope.resource()](const std::vector<std::string>& resources,
                                                         std::vector<std::string>&) {
            return static_cast<int>(std::find(resources.begin(), resources.end(), resource) - resources.begin());
        };
        auto filter = std::make_unique<CVistrelFilter>(options_);
        EXPECT_EQ(filter->Load(""), filters::kFilterOk);
        std::string vectors;
        EXPECT_EQ(filter->Vectors("default", vectors), filters::kFilterOk);
        return filter;
    }

    std::string dir_;
    ScopeOptions options_;
    platform::ScopedRecordingMessages messages_;
};

const filters::PlotImage& imageOf(const DataObjectSlot& slot)
{
    auto* data = dynamic_cast<const CPlotImageData*>(slot.get());
    EXPECT_NE(data, nullptr);
    // A static empty image gives the failing case something valid to refer to, so the test goes on
    // to report its mismatches. Otherwise the reference points into the slot's object and is good
    // only while the slot holds it.
    static const filters::PlotImage none;
    return data ? data->image() : none;
}

TEST_F(VistrelFilterTest, TheOnlyInstrumentIsTakenAndIdentified)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    configure(scope);
    CVistrelFilter filter(options_);
    EXPECT_EQ(filter.Load("ignored.txt"), filters::kFilterOk);
    EXPECT_EQ(filter.GetSource(), "KORVALEN,SCOPE-1");
    EXPECT_EQ(filter.resource(), scope.resource());
    std::string plots;
    EXPECT_EQ(filter.Plots(plots), filters::kFilterOk);
    EXPECT_EQ(plots, "default");
    EXPECT_EQ(filter.UsableFilters(), "");
    EXPECT_EQ(filter.RecommendedFilters(), "");
    EXPECT_EQ(filter.UsableModifiers("default"), "");
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(VistrelFilterTest, VectorsListTheChannelsThatAreOn)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    configure(scope);
    CVistrelFilter filter(options_);
    ASSERT_EQ(filter.Load(""), filters::kFilterOk);
    std::string vectors;
    EXPECT_EQ(filter.Vectors("default", vectors), filters::kFilterOk);
    // Each name is followed by the byte 2, and a line feed separates the entries. CH2 is missing
    // because the scope reports it with state 0.
    EXPECT_EQ(vectors, "CH1\x02\nMATH\x02");
    const std::vector<std::string> lines = scope.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "header on"), lines.end());
}

TEST_F(VistrelFilterTest, WholeRecordIsScaledFromThePreamble)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    auto filter = loaded(scope);
    EXPECT_EQ(filter->GetVectorLength("default"), 2500);
    DataObjectSlot slot;
    // The channel is asked for in lower case although the scope lists CH1: the match ignores case,
    // and the caller's spelling is what appears in the axis name and in the :data:source command.
    ASSERT_EQ(filter->GetVector("default", "*", "ch1", "", slot), filters::kFilterOk);
    const filters::PlotImage& image = imageOf(slot);
    // The title is the instrument's, then the quoted text from its first comma up to its second,
    // then from its last comma on. The volts, seconds and points between them are dropped.
    EXPECT_EQ(image.source, "KORVALEN,SCOPE-1, DC coupling, Sample mode");
    EXPECT_EQ(image.plotName, "default");
    EXPECT_EQ(image.plotType, "default");
    EXPECT_FALSE(image.date.empty());
    const filters::PlotImageAxis& x = image.axes[0];
    const filters::PlotImageAxis& y = image.axes[1];
    EXPECT_EQ(x.name, "time");
    EXPECT_EQ(x.unitCode, UnitCode::Time);
    EXPECT_EQ(y.name, "ch1");
    EXPECT_EQ(y.unitCode, UnitCode::Voltage);
    ASSERT_EQ(x.count(), 2500u);
    ASSERT_EQ(y.count(), 2500u);
    EXPECT_DOUBLE_EQ(x.values.front(), 0.0);
    // The last sample is number 2499, and 2499 * 4 us = 9.996 ms.
    EXPECT_DOUBLE_EQ(x.values.back(), 9.996e-3);
    // Sample 0 is the byte -25, and -25 * 0.04 = -1.0.
    EXPECT_DOUBLE_EQ(y.values[0], -1.0);
    // Sample 35 is the byte 35 - 25 = 10, a line feed, and 10 * 0.04 = 0.4. It arrives as data, so
    // the block was not cut at a byte that looks like the terminator.
    EXPECT_DOUBLE_EQ(y.values[35], 0.4);
    EXPECT_TRUE(image.axes[2].name.empty());

    const std::vector<std::string> lines = scope.lines();
    for (const char* command : {"header off", ":data:source ch1", ":data:encdg ribinary", ":data:width 1",
                                ":data:start 1", ":data:stop 2500"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), command), lines.end()) << command;
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(VistrelFilterTest, SerialInstrumentDeliversTheWholeBlock)
{
    // On a serial line a read can end at the termination character, and the record holds a line
    // feed in every run of 50 bytes. Getting all 2500 samples shows that the block is read by its
    // length and not up to the first such byte.
    FakeInstrument scope(FakeInstrument::OnSerialLine{}, scopeReplies());
    auto filter = loaded(scope);
    EXPECT_EQ(filter->GetSource(), "KORVALEN,SCOPE-1");
    DataObjectSlot slot;
    ASSERT_EQ(filter->GetVector("default", "*", "CH1", "", slot), filters::kFilterOk);
    const filters::PlotImage& image = imageOf(slot);
    ASSERT_EQ(image.axes[1].count(), 2500u);
    EXPECT_DOUBLE_EQ(image.axes[1].values[0], -1.0);
    // Sample 2499 is the byte 2499 % 50 - 25 = 49 - 25 = 24.
    EXPECT_DOUBLE_EQ(image.axes[1].values[2499], 24 * 0.04);
    EXPECT_DOUBLE_EQ(image.axes[0].values[2499], 9.996e-3);
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(VistrelFilterTest, StartAndCountPickTheSamples)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    auto filter = loaded(scope);
    // Start 1000 lies at 1000 * 4 us = 4 ms. From 2490 only 10 of the 100 samples asked for
    // remain. A negative start is moved to 0 and keeps its count of 2. A start past the record and
    // a count of 0 both succeed with an object that holds no points.
    struct Case {
        std::int32_t start, count;
        std::size_t points;
        double firstTime;
    } cases[] = {
        {1000, 5, 5, 4e-3}, {2490, 100, 10, 9.96e-3}, {-3, 2, 2, 0.0}, {3000, 10, 0, 0.0}, {0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        DataObjectSlot slot;
        ASSERT_EQ(filter->GetVectorData("default", "*", "CH1", "", c.start, c.count, slot), filters::kFilterOk);
        const filters::PlotImage& image = imageOf(slot);
        ASSERT_EQ(image.axes[0].count(), c.points) << c.start;
        if (c.points) {
            EXPECT_DOUBLE_EQ(image.axes[0].values[0], c.firstTime) << c.start;
        }
    }
}

TEST_F(VistrelFilterTest, EveryPreambleTermEntersTheScaling)
{
    Replies replies = scopeReplies();
    replies[":wfmpre:xzero?"] = "1.0E-3\n";
    replies[":wfmpre:pt_off?"] = "100\n";
    replies[":wfmpre:xincr?"] = "1.0E-6\n";
    replies[":wfmpre:yzero?"] = "0.5\n";
    replies[":wfmpre:ymult?"] = "0.1\n";
    replies[":wfmpre:yoff?"] = "5\n";
    replies[":wfmpre:xunit?"] = "\"Hz\"\n";
    replies[":wfmpre:yunit?"] = "\"dB\"\n";
    FakeInstrument scope(FakeInstrument::Mode::Answer, replies);
    auto filter = loaded(scope);
    DataObjectSlot slot;
    ASSERT_EQ(filter->GetVectorData("default", "*", "MATH", "", 0, 2, slot), filters::kFilterOk);
    const filters::PlotImage& image = imageOf(slot);
    EXPECT_EQ(image.axes[0].name, "frequency");
    EXPECT_EQ(image.axes[0].unitCode, UnitCode::Frequency);
    EXPECT_EQ(image.axes[1].unitCode, UnitCode::Decibels);
    ASSERT_EQ(image.axes[1].count(), 2u);
    // With pointOffset 100, sample 0 lies at 1.0e-3 + (0 - 100) * 1.0e-6 = 0.9e-3.
    EXPECT_DOUBLE_EQ(image.axes[0].values[0], 0.9e-3);
    // The offset is taken off before the multiplier is applied: (-25 - 5) * 0.1 + 0.5 = -2.5, and
    // the next byte, -24, gives -2.4. The values chosen make a left-out or misplaced term show.
    EXPECT_DOUBLE_EQ(image.axes[1].values[0], -2.5);
    EXPECT_DOUBLE_EQ(image.axes[1].values[1], -2.4);

    // A named x keeps the name the axis had; only "*" takes the unit's.
    DataObjectSlot named;
    ASSERT_EQ(filter->GetVectorData("default", "freq", "MATH", "", 0, 1, named), filters::kFilterOk);
    EXPECT_EQ(imageOf(named).axes[0].name, "frequency");
}

TEST_F(VistrelFilterTest, ChannelThatIsOffOrUnknownGivesNoObject)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    auto filter = loaded(scope);
    // CH2 is listed but off, CH9 is not listed, and the last name is empty. None of them is an
    // error: the call returns kFilterOk and the empty slot tells the caller that there is no data.
    for (const char* channel : {"CH2", "CH9", ""}) {
        DataObjectSlot slot;
        EXPECT_EQ(filter->GetVector("default", "*", channel, "", slot), filters::kFilterOk) << channel;
        EXPECT_FALSE(slot) << channel;
    }
    const std::vector<std::string> lines = scope.lines();
    // The refusal comes from the channel list, before any waveform is asked for.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("curve?")), 0);
}

TEST_F(VistrelFilterTest, BadWaveformRepliesAreRefused)
{
    const Replies good = scopeReplies();
    // message tells the two kinds of failure apart. A reply that never comes, or a block that
    // stops short of its count, ends in a time-out that the session notes and shows. A reply that
    // arrives but does not parse, or announces 2500 bytes when 1000 are allowed, is refused
    // without a message box.
    struct Case {
        const char* what;
        Replies replies;
        std::uint32_t maxBlockBytes;
        bool message;
    } cases[] = {
        {"block shorter than its count", with(good, "curve?", "#42500" + record(100) + "\n"), 1u << 20, true},
        {"no block header", with(good, "curve?", "2500\n"), 1u << 20, false},
        {"length digits not digits", with(good, "curve?", "#4x500" + record(2500) + "\n"), 1u << 20, false},
        {"block larger than allowed", good, 1000, false},
        {"waveform without title", with(good, ":wfmpre:wfid?", "\"Ch1 only\"\n"), 1u << 20, false},
        {"x origin not a number", with(good, ":wfmpre:xzero?", "none\n"), 1u << 20, false},
        {"device stops answering", without(good, "curve?"), 1u << 20, true},
        {"preamble unanswered", without(good, ":wfmpre:ymult?"), 1u << 20, true},
    };
    options_.timeoutMs = kUnansweredTimeOutMs;
    for (const Case& c : cases) {
        // The recorder belongs to the fixture and outlives each pass, so the messages of the case
        // before must go for the count below to hold.
        messages_.clear();
        FakeInstrument scope(FakeInstrument::Mode::Answer, c.replies);
        options_.maxBlockBytes = c.maxBlockBytes;
        auto filter = loaded(scope);
        DataObjectSlot slot;
        // Taken after loaded, so that only the lines sent by GetVector are searched for repeats,
        // not those of Load and Vectors.
        const std::size_t linesBefore = scope.lines().size();
        EXPECT_EQ(filter->GetVector("default", "*", "CH1", "", slot), filters::kFilterInvalidFormat) << c.what;
        EXPECT_TRUE(eachLineOnce(scope.lines(), linesBefore)) << c.what << ": a query was tried again";
        EXPECT_FALSE(slot) << c.what;
        ASSERT_EQ(messages_.shown.size(), c.message ? 1u : 0u) << c.what;
        if (c.message) {
            EXPECT_EQ(messages_.shown[0].caption, "Plotvane");
            EXPECT_EQ(messages_.shown[0].style & platform::mb::IconMask, platform::mb::IconWarning);
            EXPECT_NE(messages_.shown[0].text.find("time-out"), std::string::npos) << messages_.shown[0].text;
        }
    }
}

TEST_F(VistrelFilterTest, IndefiniteBlockRunsToTheEndOfTheReply)
{
    // As signed bytes these are -25, 1, 2 and 25, so the first and last samples scale to -1.0 and
    // 1.0. The header #0 gives no count, and the line feed that ends the reply must not become a
    // fifth sample.
    std::string bytes = "\xE7\x01\x02\x19";
    FakeInstrument scope(FakeInstrument::Mode::Answer, with(scopeReplies(), "curve?", "#0" + bytes + "\n"));
    auto filter = loaded(scope);
    DataObjectSlot slot;
    ASSERT_EQ(filter->GetVector("default", "*", "CH1", "", slot), filters::kFilterOk);
    const filters::PlotImage& image = imageOf(slot);
    ASSERT_EQ(image.axes[1].count(), 4u);
    EXPECT_DOUBLE_EQ(image.axes[1].values[0], -1.0);
    EXPECT_DOUBLE_EQ(image.axes[1].values[3], 1.0);
    EXPECT_EQ(filter->GetVectorLength("default"), 4) << "the block's length replaces the record length";
}

// An instrument busy when the filter comes is tried again until it is free
// (here as long as the tests' ceiling for an event).
TEST_F(VistrelFilterTest, BusyInstrumentIsTriedAgain)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies(), 1800);
    // Without this check the test could pass against an instrument that was free from the start,
    // with no attempt repeated.
    ASSERT_TRUE(refusesConnections(scope)) << "the instrument was not busy";
    configure(scope);
    // One attempt more than the pauses that fit into the ceiling, since a pause lies only between
    // two attempts.
    options_.openAttempts = static_cast<int>(korvalen::test::kEventCeilingMs / options_.busyPauseMs) + 1;
    CVistrelFilter filter(options_);
    EXPECT_EQ(filter.Load(""), filters::kFilterOk);
    EXPECT_EQ(filter.GetSource(), "KORVALEN,SCOPE-1");
}

TEST_F(VistrelFilterTest, InstrumentBusyForEveryAttemptIsNoSource)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies(), korvalen::test::kEventCeilingMs);
    ASSERT_TRUE(refusesConnections(scope)) << "the instrument was not busy";
    configure(scope);
    // Five attempts with four pauses of 40 ms take about 160 ms of waiting, so they should be over
    // while the instrument is still busy. The second refusesConnections below confirms that it
    // was.
    options_.busyPauseMs = 40;
    CVistrelFilter filter(options_);
    EXPECT_EQ(filter.Load(""), filters::kFilterNoActiveSource);
    EXPECT_TRUE(refusesConnections(scope)) << "the instrument was not busy for every attempt";
    EXPECT_EQ(filter.GetSource(), "");
    // The attempts together leave one message, not one each.
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].caption, "Plotvane");
}

TEST_F(VistrelFilterTest, NothingFoundOrNothingLoaded)
{
    // The device folder is empty and the hive is new for each test, so there is no instrument to
    // find.
    CVistrelFilter filter(options_);
    EXPECT_EQ(filter.Load(""), filters::kFilterNoActiveSource);
    EXPECT_EQ(filter.GetSource(), "");
    // Filled beforehand to show that Vectors clears its output even when it fails.
    std::string vectors = "stale";
    EXPECT_EQ(filter.Vectors("default", vectors), filters::kFilterNoActiveSource);
    EXPECT_EQ(vectors, "");
    EXPECT_EQ(filter.GetVectorLength("default"), 0);
    DataObjectSlot slot;
    EXPECT_NE(filter.GetVector("default", "*", "CH1", "", slot), filters::kFilterOk);
    EXPECT_FALSE(slot);
}

TEST_F(VistrelFilterTest, SilentInstrumentFailsLoadAndVectors)
{
    options_.timeoutMs = kUnansweredTimeOutMs;
    FakeInstrument mute(FakeInstrument::Mode::Mute, scopeReplies());
    configure(mute);
    CVistrelFilter filter(options_);
    EXPECT_EQ(filter.Load(""), filters::kFilterNoActiveSource);
    ASSERT_EQ(messages_.shown.size(), 1u);

    // This one answers everything but the channel query, so Load succeeds and the failure first
    // appears in Vectors, with kFilterNoData instead of kFilterNoActiveSource.
    FakeInstrument quiet(FakeInstrument::Mode::Answer, without(scopeReplies(), ":select?"));
    configure(quiet);
    // The mute instrument is still configured, so two are found now and the chooser has to pick
    // the quiet one.
    options_.chooser = [&quiet](const std::vector<std::string>& resources, std::vector<std::string>&) {
        return static_cast<int>(std::find(resources.begin(), resources.end(), quiet.resource()) - resources.begin());
    };
    CVistrelFilter second(options_);
    ASSERT_EQ(second.Load(""), filters::kFilterOk);
    // Drops the mute instrument's message, so that the one counted below comes from Vectors.
    messages_.clear();
    std::string vectors;
    EXPECT_EQ(second.Vectors("default", vectors), filters::kFilterNoData);
    EXPECT_EQ(messages_.shown.size(), 1u);
}

TEST_F(VistrelFilterTest, ChooserPicksAmongSeveralInstruments)
{
    FakeInstrument first(FakeInstrument::Mode::Answer, scopeReplies());
    FakeInstrument second(FakeInstrument::Mode::Answer, with(scopeReplies(), "*idn?", "OTHER,SCOPE-2,1\n"));
    configure(first);
    configure(second);
    // An index of -1 and one past the two instruments both count as cancelled. With the
    // identification left empty, the filter reports what the instrument itself answers; a text
    // filled in by the chooser is taken as it stands.
    struct Case {
        int chosen;
        std::string identification;
        std::int32_t code;
        std::string source;
    } cases[] = {
        {-1, "", filters::kFilterCancelled, ""},
        {5, "", filters::kFilterCancelled, ""},
        {1, "", filters::kFilterOk, "OTHER,SCOPE-2"},
        {1, "NAMED,BY-USER", filters::kFilterOk, "NAMED,BY-USER"},
    };
    // Declared outside the loop because the last check compares against the list that the chooser
    // saw in the final case.
    std::vector<std::string> offered;
    for (const Case& c : cases) {
        // Choice 1 stands for the second instrument, wherever it is listed.
        options_.chooser = [&](const std::vector<std::string>& resources, std::vector<std::string>& ids) {
            offered = resources;
            if (c.chosen != 1)
                return c.chosen;
            const auto at = std::find(resources.begin(), resources.end(), second.resource()) - resources.begin();
            ids[static_cast<std::size_t>(at)] = c.identification;
            return static_cast<int>(at);
        };
        CVistrelFilter filter(options_);
        EXPECT_EQ(filter.Load(""), c.code) << c.chosen;
        EXPECT_EQ(filter.GetSource(), c.source) << c.chosen;
        ASSERT_EQ(offered.size(), 2u);
    }
    options_.chooser = nullptr;
    CVistrelFilter filter(options_);
    // Identify works on a filter that has not been loaded, and a resource that cannot be reached
    // yields a fixed text. The Load after it shows that the failed attempt does not spoil the
    // filter for later use.
    EXPECT_EQ(filter.Identify(second.resource()), "OTHER,SCOPE-2");
    EXPECT_EQ(filter.Identify("TCPIP0::127.0.0.1::1::SOCKET"), "Unavailable");
    EXPECT_EQ(filter.Load(""), filters::kFilterOk);
    EXPECT_EQ(filter.resource(), offered.front()) << "without a chooser the first found is taken";
}

} // namespace
