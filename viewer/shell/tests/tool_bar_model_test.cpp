// The viewer's main bar on the shared tool bar: its default layout, the
// texts of its default buttons and the conversion of an older stored layout.
#include "viewer/shell/tool_bar_model.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewershell {
namespace {

// The models and the direct profile reads and writes use the same name, so a test can look at what
// a model stored or prepare what it will find.
constexpr const char* kProfile = "Trova5";

class ToolBarModelTest : public ::testing::Test {
protected:
    // The tests store layouts in the profile, so none of them goes on unless the temporary hive
    // was made.
    void SetUp() override { ASSERT_TRUE(hive.made()); }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
};

TEST_F(ToolBarModelTest, DefaultLayoutSurvivesSaveAndLoad)
{
    ToolBarModel first(kProfile, kMainToolBarId);
    ASSERT_TRUE(first.LoadState(DefaultMainBarRecords()));
    ASSERT_EQ(first.records().size(), 27u);
    EXPECT_EQ(first.records()[4].image, 8) << "a separator of width 0 takes the default width";
    // The layout is changed before it is saved. A second model that fell back on the default
    // records would then fail the comparison below.
    first.DropMoved(1, korvalen::kDropDelete);
    first.SaveState();

    ToolBarModel second(kProfile, kMainToolBarId);
    ASSERT_TRUE(second.LoadState(DefaultMainBarRecords()));
    EXPECT_EQ(second.records(), first.records());
    EXPECT_EQ(second.records()[13], ListBox(2001, 130));
    EXPECT_TRUE(platform::getProfileBinary(kProfile, korvalen::kToolBarSection, "TBData:1023").has_value());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ToolBarModelTest, DefaultButtonsHaveTheirTexts)
{
    EXPECT_EQ(DefaultButtonText(57601), "Open\nOpen");
    EXPECT_EQ(DefaultButtonText(2001), "Active Plot\nActive Plot");
    // An id without a text gives an empty string, not an error.
    EXPECT_EQ(DefaultButtonText(1), "");
}

TEST_F(ToolBarModelTest, OlderStoredLayoutIsConvertedOnce)
{
    // The last two fields show the conversion: (0, 2) becomes (0, 3) and (0, 17) becomes (5, 10),
    // while (0, 25), (3, 4) and the separator come through unchanged.
    std::vector<std::uint8_t> old = korvalen::PackRecords({{57600, tbs::Push, 0, 2},
                                                           Separator(6),
                                                           {32801, tbs::Push, 0, 17},
                                                           {1, tbs::Push, 0, 25},
                                                           {2, tbs::Push, 3, 4}});
    platform::writeProfileBinary(kProfile, korvalen::kToolBarSection, "TBData:1023", old.data(), old.size());
    UpgradeStoredToolBar(kProfile);
    // The default of 0 keeps a missing version value apart from the 1 that the conversion writes.
    EXPECT_EQ(platform::getProfileInt(kProfile, korvalen::kToolBarSection, "TBVersion", 0), 1);
    // Reads the profile anew at each call, so the last check sees what is stored after the second
    // run and not an earlier copy.
    auto stored = [] {
        return korvalen::UnpackRecords(*platform::getProfileBinary(kProfile, korvalen::kToolBarSection, "TBData:1023"),
                                       10);
    };
    std::vector<ButtonRecord> converted = stored();
    EXPECT_EQ(
        converted,
        (std::vector<ButtonRecord>{
            Button(57600, 0, 3), Separator(6), Button(32801, 5, 10), {1, tbs::Push, 0, 25}, {2, tbs::Push, 3, 4}}));
    // A picture already moved from 2 to 3 must not be moved again.
    UpgradeStoredToolBar(kProfile);
    EXPECT_EQ(stored(), converted) << "a second start leaves it alone";
}

} // namespace
} // namespace viewershell
