/*
 * Checks how the viewer's preferences start, load, change, save and reset, against a hive file in
 * a temporary folder. Tests put raw values into the profile with the fixture's helpers, build an
 * object with fresh(), which holds start values only, and then call Load. Load takes stored values
 * only when StatVarSaved is set, so tests that store values by hand set that key as well. Round
 * trips save with one object, reload the registry and load with a second, so nothing passes
 * between them in memory. The hive lasts for a whole test, so loops delete the section where an
 * earlier case could show through.
 */
#include "viewer/document/graph_preferences.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace graphdoc {
namespace {

namespace fs = std::filesystem;
using platform::RegHive;

// Handed in by fresh() as the system's text colour. It is the start value of text_color and the
// colour that decides whether Save writes TextColor.
constexpr std::uint32_t kSystemText = 0x00123456;

// A user hive in a temporary folder, so that nothing touches the real one.
class GraphPreferencesTest : public ::testing::Test {
protected:
    // mkdtemp writes the final name over the X's, so it needs a string of its own to change. If it
    // fails, the assertion ends SetUp before the hive is set, and the test body is skipped.
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "korvalen-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        platform::setHiveFile(RegHive::CurrentUser, dir_ + "/user.reg");
    }
    // The hive is pointed elsewhere before its folder goes. The error_code form keeps a failed
    // removal from throwing out of the teardown.
    void TearDown() override
    {
        platform::setHiveFile(RegHive::CurrentUser, "");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void put_int(const char* key, int value)
    {
        ASSERT_TRUE(platform::writeProfileInt(kViewerProfile, kPreferencesSection, key, value));
    }
    static void put_bytes(const char* key, const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_TRUE(platform::writeProfileBinary(kViewerProfile, kPreferencesSection, key, bytes.data(), bytes.size()));
    }
    static bool stored(const char* key)
    {
        return platform::profileSectionKey(kViewerProfile, kPreferencesSection, false).getBytes(key).has_value();
    }
    // Preferences as a new program start sees them.
    static GraphPreferences fresh() { return GraphPreferences(std::string(kViewerProfile), kSystemText); }

    std::string dir_;
};

// Builds table bytes with the low byte first, whatever the byte order of the host: 0x112233 gives
// 33 22 11 00.
std::vector<std::uint8_t> le32(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values)
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    return out;
}

TEST_F(GraphPreferencesTest, ProgramStartValuesAndDefaultTables)
{
    GraphPreferences prefs = fresh();
    const PreferenceValues& v = prefs.Values();
    EXPECT_EQ(v.num_styles, 0);
    EXPECT_EQ(v.legend_font.face(), "Arial");
    EXPECT_EQ(v.legend_font.height, -12);
    EXPECT_EQ(v.legend_font.weight, 400);
    EXPECT_EQ(v.label_font, v.legend_font);
    EXPECT_EQ(v.text_color, kSystemText);
    EXPECT_EQ(v.minor_color, 0xC0C0C0u);
    EXPECT_EQ(v.bkgnd_color, 0xFFFFFFu);
    EXPECT_EQ(v.legend_digits, 3);
    EXPECT_EQ(v.calc_digits, 6);
    EXPECT_EQ(v.max_scales, 10);
    EXPECT_EQ(v.update_mode, 2);
    EXPECT_EQ(v.rescale_mode, 2);

    prefs.SetDefaults(false);
    EXPECT_EQ(prefs.Values().num_styles, 4);
    EXPECT_EQ(prefs.Values().color_array, (std::vector<std::uint32_t>{0x000000, 0xFF0000, 0x008000, 0x0000FF}));
    EXPECT_EQ(prefs.Values().size_array, (std::vector<std::int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(prefs.Values().alternate_array, (std::vector<std::int32_t>{0, 0, 0, 0}));
    const graph::TraceStyleTables tables = prefs.StyleTables();
    ASSERT_EQ(tables.entries.size(), 4u);
    EXPECT_EQ(tables.ForWave(4).colour, 0x0000FFu);
    EXPECT_EQ(tables.ForWave(2).width, 1);
}

TEST_F(GraphPreferencesTest, NothingIsReadUnlessTheSectionWasSaved)
{
    // -1 stands for no StatVarSaved at all and has to come first, since the hive is kept from pass
    // to pass and the 0 written in the second would stay.
    for (int saved : {-1, 0}) {
        SCOPED_TRACE(saved);
        if (saved == 0)
            put_int("StatVarSaved", 0);
        put_int("LegendDigits", 9);
        put_int("NumStyles", 2);
        std::vector<std::uint8_t> font(60, 0);
        put_bytes("LegendFont", font);
        GraphPreferences prefs = fresh();
        const PreferencesLoad load = prefs.Load(20);
        EXPECT_EQ(load.stat_var_saved, 0);
        EXPECT_EQ(prefs.Values(), fresh().Values());
    }
}

TEST_F(GraphPreferencesTest, SavedValuesComeBackInANewProcess)
{
    GraphPreferences prefs = fresh();
    prefs.SetDefaults(true);
    PreferenceValues& v = prefs.Edit();
    // Five styles instead of the default four, with tables of that length, so that count and
    // tables both have to come from the profile.
    v.num_styles = 5;
    v.style_array = {1, 2, 3, 4, 0};
    v.size_array = {1, 2, 1, 3, 2};
    v.color_array = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF};
    v.add_line_array = {0, 1, 0, 1, 1};
    v.alternate_array = {1, 0, 0, 0, 1};
    v.legend_font.setFace("Courier New");
    v.legend_font.height = -17;
    v.label_font.italic = 1;
    v.bkgnd_color = 0x0000FF;
    v.paint_bkgnd = 1;
    v.grid_style = 3;
    v.border_color = 0x010203;
    v.major_color = 0x040506;
    v.minor_color = 0x070809;
    v.legend_digits = 5;
    v.calc_digits = 12;
    v.max_scales = 4;
    v.hide_ids = 1;
    v.label_font_color = 0x00FF00;
    v.bottom_ids = 1;
    v.rich_text = 1;
    v.update_mode = 1;
    v.rescale_mode = 0;
    v.rescale_on_del = 1;
    v.auto_scale = 0;
    v.auto_scale_lab = 0;
    v.update_on_change = 0;
    v.update_use_orig = 0;
    v.text_color = 0x808080;
    ASSERT_TRUE(prefs.Changed());
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(prefs.Changed());

    platform::reloadRegistry();
    GraphPreferences again = fresh();
    // 20 is the height for fonts that are not stored. Both are stored here, so legend_font keeps
    // its -17.
    const PreferencesLoad load = again.Load(20);
    EXPECT_EQ(load.stat_var_saved, 1);
    EXPECT_TRUE(load.legend_font_loaded);
    EXPECT_TRUE(load.label_font_loaded);
    EXPECT_EQ(again.Values(), prefs.Values());
    const graph::TraceStyleTables tables = again.StyleTables();
    ASSERT_EQ(tables.entries.size(), 5u);
    EXPECT_EQ(tables.ForWave(2).colour, 0x445566u);
    EXPECT_EQ(tables.ForWave(2).line_style, 2);
    EXPECT_EQ(tables.ForWave(4).width, 3);
    EXPECT_TRUE(tables.ForWave(5).add_line);
    EXPECT_TRUE(tables.ForWave(1).alternate);
    EXPECT_FALSE(tables.ForWave(2).alternate);
}

// What the profile holds is where the preferences start from: only a value
// that then ends different from it is a change to save.
TEST_F(GraphPreferencesTest, AChangeIsAValueThatEndsDifferentFromTheLoadedOne)
{
    GraphPreferences stored = fresh();
    stored.SetDefaults(true);
    stored.Edit().rescale_mode = 1;
    stored.Edit().legend_digits = 5;
    ASSERT_TRUE(stored.Save());

    platform::reloadRegistry();
    GraphPreferences prefs = fresh();
    ASSERT_EQ(prefs.Load(20).stat_var_saved, 1);
    EXPECT_FALSE(prefs.Changed()) << "loading is no change";
    // Changed compares the values with the loaded ones, so going from 1 to 0 and back to 1 ends as
    // no change.
    prefs.Edit().rescale_mode = 0;
    EXPECT_TRUE(prefs.Changed());
    prefs.Edit().rescale_mode = 1;
    EXPECT_FALSE(prefs.Changed()) << "written back as it was";
    prefs.Edit().color_array.back() = 0x010101;
    EXPECT_TRUE(prefs.Changed()) << "a style table counts too";
}

TEST_F(GraphPreferencesTest, TextColourIsWrittenOnlyWhenItDiffersFromTheSystem)
{
    struct Case {
        const char* what;
        std::uint32_t text;
        std::optional<int> before;
        bool written;
    };
    // The third row shows why the stored value counts too: were the system colour not written
    // there, the stored 0x000001 would come back at the next Load.
    const Case cases[] = {
        {"system colour, never stored", kSystemText, std::nullopt, false},
        {"system colour, stored as system", kSystemText, static_cast<int>(kSystemText), false},
        {"system colour, another stored", kSystemText, 0x000001, true},
        {"own colour", 0x00ABCDEF, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::deleteProfileSection(kViewerProfile, kPreferencesSection);
        if (c.before)
            put_int("TextColor", *c.before);
        GraphPreferences prefs = fresh();
        prefs.SetDefaults(true);
        prefs.Edit().text_color = c.text;
        ASSERT_TRUE(prefs.Save());
        // -1 means that the key is absent. It cannot be mistaken for one of the colours here, as
        // none of them is negative.
        const int now = platform::getProfileInt(kViewerProfile, kPreferencesSection, "TextColor", -1);
        if (c.written)
            EXPECT_EQ(now, static_cast<int>(c.text));
        else
            EXPECT_EQ(now, c.before.value_or(-1));
    }
}

// Damaged or foreign values leave the values of program start.
TEST_F(GraphPreferencesTest, BadStoredValuesFallBackToTheDefaults)
{
    struct Case {
        const char* key;
        std::optional<int> number; // else a string of that name is stored
    };
    // 0x1000000 is the first value too large for a 24-bit colour, and 0 is too small for a digit
    // count. The rows without a number store the text 7, which would pass as LegendDigits if text
    // were converted, so the type of a stored value has to be checked as well as its range.
    const Case cases[] = {
        {"LegendDigits", 0},
        {"LegendDigits", 40},
        {"CalcDigits", -2},
        {"MaxScales", 0},
        {"RescaleMode", 3},
        {"PaintBkgnd", 2},
        {"HideIDs", -1},
        {"GridStyle", -1},
        {"MinorColor", 0x1000000},
        {"BkgndColor", -1},
        {"TextColor", -5},
        {"UpdateMode", 1000},
        {"LegendDigits", std::nullopt},
        {"RescaleMode", std::nullopt},
        {"MinorColor", std::nullopt},
    };
    // No font is stored: both take the cell height.
    PreferenceValues expected = fresh().Values();
    expected.legend_font.height = 20;
    expected.label_font.height = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.number ? " " + std::to_string(*c.number) : " as text"));
        platform::deleteProfileSection(kViewerProfile, kPreferencesSection);
        // Without this, Load would not look at the bad value at all, and the comparison would hold
        // for the wrong reason.
        put_int("StatVarSaved", 1);
        if (c.number)
            put_int(c.key, *c.number);
        else
            ASSERT_TRUE(platform::writeProfileString(kViewerProfile, kPreferencesSection, c.key, "7"));
        GraphPreferences prefs = fresh();
        prefs.Load(20);
        EXPECT_EQ(prefs.Values(), expected);
    }
}

TEST_F(GraphPreferencesTest, FontsOfAnotherSizeAreIgnored)
{
    platform::LogFont courier = DefaultPreferencesFont();
    courier.setFace("Courier");
    std::vector<std::uint8_t> bytes(platform::LogFont::kSize);
    courier.encode(bytes.data());
    put_int("StatVarSaved", 1);
    put_bytes("LabelFont", bytes);
    // One byte short of a font: LegendFont is ignored as a whole and the start font stays, with
    // its height replaced by the 23 given to Load. LabelFont was stored whole and keeps its own
    // height.
    bytes.pop_back();
    put_bytes("LegendFont", bytes);

    GraphPreferences prefs = fresh();
    const PreferencesLoad load = prefs.Load(23);
    EXPECT_FALSE(load.legend_font_loaded);
    EXPECT_TRUE(load.label_font_loaded);
    EXPECT_EQ(prefs.Values().legend_font.face(), "Arial");
    EXPECT_EQ(prefs.Values().legend_font.height, 23);
    EXPECT_EQ(prefs.Values().label_font, courier);
}

// NumStyles says 6, but each table is read only as far as its bytes go. ColorArray has two
// entries; the rest take the four default colours by position, so the fifth entry gets the first
// of them, 0x000000. SizeArray has eight and is cut to six. Three bytes in StyleArray make no
// entry, so that table is all zeros, like the add-line table that was not stored.
TEST_F(GraphPreferencesTest, StyleTablesAreBoundedByTheirStoredSize)
{
    put_int("StatVarSaved", 1);
    put_int("NumStyles", 6);
    put_bytes("ColorArray", le32({0x111111, 0x222222}));
    put_bytes("SizeArray", le32({2, 3, 4, 5, 6, 7, 8, 9}));
    put_bytes("StyleArray", {1, 0, 0}); // not even one entry

    GraphPreferences prefs = fresh();
    prefs.Load(20);
    const PreferenceValues& v = prefs.Values();
    ASSERT_EQ(v.num_styles, 6);
    EXPECT_EQ(v.color_array, (std::vector<std::uint32_t>{0x111111, 0x222222, 0x008000, 0x0000FF, 0x000000, 0xFF0000}));
    EXPECT_EQ(v.size_array, (std::vector<std::int32_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(v.style_array, (std::vector<std::int32_t>(6, 0)));
    EXPECT_EQ(v.add_line_array, (std::vector<std::int32_t>(6, 0)));
    EXPECT_EQ(prefs.StyleTables().entries.size(), 6u);
}

// A count below zero or above kMaxStyleEntries is not clamped but drops the tables with it: the
// stored ColorArray is not read either. The next SetDefaults then makes the four default styles.
TEST_F(GraphPreferencesTest, ImpossibleStyleCountsAreIgnored)
{
    for (int count : {-3, kMaxStyleEntries + 1, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        put_int("StatVarSaved", 1);
        put_int("NumStyles", count);
        put_bytes("ColorArray", le32({0x111111}));
        GraphPreferences prefs = fresh();
        prefs.Load(20);
        EXPECT_EQ(prefs.Values().num_styles, 0);
        EXPECT_TRUE(prefs.Values().color_array.empty());
        prefs.SetDefaults(false);
        EXPECT_EQ(prefs.StyleTables().entries.size(), 4u);
    }
}

TEST_F(GraphPreferencesTest, DefaultsWithoutForceOnlyMakeMissingTables)
{
    GraphPreferences prefs = fresh();
    prefs.SetDefaults(true);
    PreferenceValues& v = prefs.Edit();
    v.num_styles = 3;
    v.color_array = {1, 2, 3};
    v.style_array.clear();
    v.legend_digits = 9;
    prefs.SetDefaults(false);
    EXPECT_EQ(prefs.Values().legend_digits, 9);
    EXPECT_EQ(prefs.Values().color_array, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(prefs.Values().style_array, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(prefs.Values().size_array.size(), 4u) << "an existing table is kept";
    // legend_digits went from 3 to 9 by hand, yet nothing counts as changed: SetDefaults makes the
    // values it leaves the new point of comparison.
    EXPECT_FALSE(prefs.Changed());

    // The colour table is treated differently from style_array. A missing style_array was only
    // filled in above, with num_styles zeros, but without colours legend_digits goes back from 9
    // to 3.
    prefs.Edit().color_array.clear();
    prefs.SetDefaults(false);
    EXPECT_EQ(prefs.Values().legend_digits, 3) << "a missing colour table resets everything";
    EXPECT_EQ(prefs.Values().num_styles, 4);
}

// The preferences section and Preferences2 are deleted from the profile, while Settings stays. In
// memory the fields compared with kept live through the reset; digits, rescale on delete, text
// colour and style colours go back to the defaults.
TEST_F(GraphPreferencesTest, RestoreDefaultsDropsStoredSectionsAndKeepsTheDisplayChoices)
{
    ASSERT_TRUE(platform::writeProfileInt(kViewerProfile, "Preferences2", "X", 1));
    ASSERT_TRUE(platform::writeProfileInt(kViewerProfile, "Settings", "Y", 1));
    GraphPreferences prefs = fresh();
    prefs.SetDefaults(true);
    PreferenceValues& v = prefs.Edit();
    v.hide_ids = 1;
    v.bottom_ids = 1;
    v.rich_text = 1;
    v.label_font_color = 0x0000FF;
    v.update_mode = 0;
    v.update_on_change = 0;
    v.update_use_orig = 0;
    v.legend_digits = 8;
    v.rescale_on_del = 1;
    v.text_color = 0x010101;
    v.color_array = {5, 6, 7, 8};
    // A copy, because v refers to the live values, which RestoreDefaults changes.
    const PreferenceValues kept = v;
    ASSERT_TRUE(prefs.Save());

    prefs.RestoreDefaults();
    EXPECT_FALSE(platform::profileSectionKey(kViewerProfile, kPreferencesSection, false));
    EXPECT_FALSE(platform::profileSectionKey(kViewerProfile, "Preferences2", false));
    EXPECT_TRUE(platform::profileSectionKey(kViewerProfile, "Settings", false));
    const PreferenceValues& now = prefs.Values();
    EXPECT_EQ(now.hide_ids, kept.hide_ids);
    EXPECT_EQ(now.bottom_ids, kept.bottom_ids);
    EXPECT_EQ(now.rich_text, kept.rich_text);
    EXPECT_EQ(now.label_font_color, kept.label_font_color);
    EXPECT_EQ(now.update_mode, kept.update_mode);
    EXPECT_EQ(now.update_on_change, kept.update_on_change);
    EXPECT_EQ(now.update_use_orig, kept.update_use_orig);
    EXPECT_EQ(now.legend_digits, 3);
    EXPECT_EQ(now.rescale_on_del, 0);
    EXPECT_EQ(now.text_color, kSystemText);
    EXPECT_EQ(now.color_array[0], 0u);
}

TEST_F(GraphPreferencesTest, RescaleOnDeleteFlipsAndMarksChanged)
{
    GraphPreferences prefs = fresh();
    prefs.ToggleRescaleOnDelete();
    EXPECT_EQ(prefs.Values().rescale_on_del, 1);
    EXPECT_TRUE(prefs.Changed());
    prefs.ToggleRescaleOnDelete();
    EXPECT_EQ(prefs.Values().rescale_on_del, 0);
}

// With no tables left, StyleTables falls back to graph::BuiltinStyleTables instead of giving an
// empty set, so a wave still finds a style. The colour 9 set here must not show through.
TEST_F(GraphPreferencesTest, FreedTablesGiveTheBuiltInStyles)
{
    GraphPreferences prefs = fresh();
    prefs.SetDefaults(true);
    prefs.Edit().color_array = {9, 9, 9, 9};
    prefs.FreeStyleTables();
    EXPECT_FALSE(prefs.Loaded());
    EXPECT_EQ(prefs.StyleTables().entries.size(), graph::BuiltinStyleTables().entries.size());
    EXPECT_EQ(prefs.StyleTables().ForWave(1).colour, graph::BuiltinStyleTables().ForWave(1).colour);
}

// The stored background follows the all-documents target: 0x00FF00 and painted when coloured,
// 0xFFFFFF and unpainted for the system colour. Without that target it stays 0x123456.
// future_background is set only in the fourth row, where a coloured background is meant for future
// plots but is not stored; in the third row the stored one already has that colour.
TEST_F(GraphPreferencesTest, GridChoiceReachesTheStoredBackgroundAndFuturePlots)
{
    const graph::GridPreferences grid{0x010101, 0x020202, 0x030303, 2};
    struct Case {
        const char* what;
        GridTargets targets;
        bool coloured;
        std::uint32_t bkgnd;
        int paint;
        bool future_grid;
        bool future_background;
    };
    const Case cases[] = {
        {"all documents, system colour", {true, false, false, false}, false, 0xFFFFFF, 0, false, false},
        {"all documents, coloured", {true, false, false, false}, true, 0x00FF00, 1, false, false},
        {"all and future, coloured", {true, false, false, true}, true, 0x00FF00, 1, true, false},
        {"this document and future, coloured", {false, true, false, true}, true, 0x123456, 1, true, true},
        {"future, system colour", {false, false, true, true}, false, 0x123456, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphPreferences prefs = fresh();
        prefs.SetDefaults(true);
        // Set apart from 0xFFFFFF and 0x00FF00, so that each row shows whether the background was
        // written or left.
        prefs.Edit().bkgnd_color = 0x123456;
        prefs.Edit().paint_bkgnd = 1;
        prefs.ApplyGridChoice(c.targets, GridChoice{grid, c.coloured ? 0x00FF00u : 0xFFFFFFu, c.coloured});
        EXPECT_EQ(prefs.Values().bkgnd_color, c.bkgnd);
        EXPECT_EQ(prefs.Values().paint_bkgnd, c.paint);
        EXPECT_EQ(prefs.Values().grid_style, c.future_grid ? 2 : 1);
        EXPECT_EQ(prefs.NewPlotGrid().minor_colour, c.future_grid ? 0x030303u : 0xC0C0C0u);
        EXPECT_EQ(prefs.future_background, c.future_background);
        EXPECT_EQ(prefs.grid_targets.this_document, c.targets.this_document);
        EXPECT_TRUE(prefs.Changed());
    }
}

// Each number is judged alone. From the start values 6 and 3, the pair -1 and 17 leaves calc at 6
// but sets legend to 17; 0 and 18 are both out of range and change nothing.
TEST_F(GraphPreferencesTest, SignificantDigitsTellWhatChanged)
{
    struct Case {
        int calc, legend;
        bool calc_changed, legend_changed;
        int calc_after, legend_after;
    };
    const Case cases[] = {
        {6, 3, false, false, 6, 3},  {8, 3, true, false, 8, 3},    {6, 5, false, true, 6, 5},
        {0, 18, false, false, 6, 3}, {-1, 17, false, true, 6, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.calc) + " " + std::to_string(c.legend));
        GraphPreferences prefs = fresh();
        const DigitsChange change = prefs.SetSignificantDigits(c.calc, c.legend);
        EXPECT_EQ(change.calc, c.calc_changed);
        EXPECT_EQ(change.legend, c.legend_changed);
        EXPECT_EQ(prefs.Values().calc_digits, c.calc_after);
        EXPECT_EQ(prefs.Values().legend_digits, c.legend_after);
    }
}

// The number is part of the key: 2 reads Window2. Window3 holds only 40 bytes, so it gives
// nothing, the same as Window1, which was not stored.
TEST_F(GraphPreferencesTest, WindowPlacementsAreTakenOnlyWhole)
{
    platform::WindowPlacement placement;
    placement.showCmd = 3;
    placement.normalPosition = {10, 20, 300, 400};
    std::vector<std::uint8_t> bytes(platform::WindowPlacement::kSize);
    placement.encode(bytes.data());
    put_bytes("Window2", bytes);
    bytes.resize(40);
    put_bytes("Window3", bytes);
    GraphPreferences prefs = fresh();
    EXPECT_EQ(prefs.StoredWindowPlacement(2), placement);
    EXPECT_FALSE(prefs.StoredWindowPlacement(3));
    EXPECT_FALSE(prefs.StoredWindowPlacement(1));
}

} // namespace
} // namespace graphdoc
