/*
 * Keeps one set of graph preferences in memory and moves it to and from the profile. Load reads
 * style tables, fonts and range-checked numbers over the values in hand, SetDefaults fills in what
 * is missing or resets when forced, and Save writes the values back through the same key tables
 * that loading uses. Load (when something was saved), SetDefaults and Save finish by copying the
 * values into a snapshot. Changed() compares against that snapshot and also honours a flag for
 * commands that count as a change even when the values come out equal.
 */
#include "viewer/document/graph_preferences.h"

#include "platform/paths.h"
#include "platform/registry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace graphdoc {

namespace {

// An integer preference with the values it may take; a stored value
// outside them is damage and leaves the value in memory.
struct IntKey {
    const char* name;
    // A pointer to member lets one table serve both LoadIntegers, which writes through it, and
    // Save, which reads through it.
    int PreferenceValues::*member;
    int lowest;
    int highest;
};

// Digit counts beyond what a double carries make no sense.
constexpr int kMostDigits = 17;
constexpr int kMostScales = 100;
constexpr int kMostMode = 15;

// An entry here is both loaded and saved. ResetValues names its fields itself, so listing a key
// here does not make a reset touch it.
constexpr std::array<IntKey, 15> kIntKeys{{
    {"PaintBkgnd", &PreferenceValues::paint_bkgnd, 0, 1},
    {"GridStyle", &PreferenceValues::grid_style, 0, kMostMode},
    {"LegendDigits", &PreferenceValues::legend_digits, 1, kMostDigits},
    {"CalcDigits", &PreferenceValues::calc_digits, 1, kMostDigits},
    {"MaxScales", &PreferenceValues::max_scales, 1, kMostScales},
    {"HideIDs", &PreferenceValues::hide_ids, 0, 1},
    {"BottomIDs", &PreferenceValues::bottom_ids, 0, 1},
    {"RichText", &PreferenceValues::rich_text, 0, 1},
    {"UpdateMode", &PreferenceValues::update_mode, 0, kMostMode},
    {"RescaleMode", &PreferenceValues::rescale_mode, 0, 2},
    {"RescaleOnDel", &PreferenceValues::rescale_on_del, 0, 1},
    {"AutoScale", &PreferenceValues::auto_scale, 0, 1},
    {"AutoScaleLab", &PreferenceValues::auto_scale_lab, 0, 1},
    {"UpdateOnChange", &PreferenceValues::update_on_change, 0, 1},
    {"UpdateUseOrig", &PreferenceValues::update_use_orig, 0, 1},
}};

struct ColorKey {
    const char* name;
    std::uint32_t PreferenceValues::*member;
};

// TextColor is not here: it is written only when it differs from the system.
constexpr std::array<ColorKey, 5> kColorKeys{{
    {"BkgndColor", &PreferenceValues::bkgnd_color},
    {"BorderColor", &PreferenceValues::border_color},
    {"MajorColor", &PreferenceValues::major_color},
    {"MinorColor", &PreferenceValues::minor_color},
    {"LabelFontColor", &PreferenceValues::label_font_color},
}};

// A COLORREF keeps its top byte zero.
constexpr std::uint32_t kLargestColor = 0xFFFFFF;

// COLORREF order puts blue in the high byte and red in the low one, so these are black, blue,
// green and red.
constexpr std::array<std::uint32_t, kDefaultStyleCount> kDefaultColors{0x000000, 0xFF0000, 0x008000, 0x0000FF};
constexpr std::int32_t kDefaultStyle = 0;
constexpr std::int32_t kDefaultSize = 1;

// The default of entry i of a table holding the given built-in entry
// pattern; tables longer than the pattern repeat it.
template <class T, std::size_t N>
std::vector<T> repeated(const std::array<T, N>& pattern, int count)
{
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    std::vector<T> out(static_cast<std::size_t>(std::max(count, 0)));
    // With the four default colours and a count of 6, entries 4 and 5 take the colours of entries
    // 0 and 1.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = pattern[i % N];
    return out;
}

template <class T>
std::vector<T> filled(T value, int count)
{
    return std::vector<T>(static_cast<std::size_t>(std::max(count, 0)), value);
}

// The stored table (NumStyles entries of 4 bytes), bounded by the bytes
// stored; entries missing from a short table keep their current value.
template <class T>
void read_table(const std::vector<std::uint8_t>& bytes, std::vector<T>& table)
{
    // Integer division drops an incomplete last entry: 10 stored bytes give 2 entries, and a table
    // of 4 keeps its own entries 2 and 3.
    const std::size_t count = std::min(table.size(), bytes.size() / 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = 0;
        // Entries are stored lowest byte first, so the loop starts at the highest: bytes 00 80 00
        // 00 become 0x00008000.
        for (int b = 3; b >= 0; --b)
            v = (v << 8) | bytes[i * 4 + static_cast<std::size_t>(b)];
        // For the signed tables the cast restores negative values, so 0xFFFFFFFF becomes -1.
        table[i] = static_cast<T>(v);
    }
}

template <class T>
std::vector<std::uint8_t> table_bytes(const std::vector<T>& table, int count)
{
    // The result has exactly count entries whatever the table's length: a shorter table is padded
    // with zeros and a longer one is cut, so the bytes agree with the NumStyles saved beside them.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * 4, 0);
    for (std::size_t i = 0; i < table.size() && i < static_cast<std::size_t>(count); ++i) {
        const auto v = static_cast<std::uint32_t>(table[i]);
        // Lowest byte first, the order read_table expects.
        for (std::size_t b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return out;
}

// Brings a table to the length of its defaults. Entries already there keep their values, and only
// those added at the end take a default; growing from 4 to 6 fills entries 4 and 5.
template <class T>
void fit(std::vector<T>& table, const std::vector<T>& defaults)
{
    const std::size_t old = table.size();
    table.resize(defaults.size());
    for (std::size_t i = old; i < table.size(); ++i)
        table[i] = defaults[i];
}

} // namespace

platform::LogFont DefaultPreferencesFont()
{
    platform::LogFont font;
    // As in a Windows LOGFONT, a negative height asks for a character height, a positive one for a
    // cell height.
    font.height = -12;
    font.weight = 400;
    font.setFace("Arial");
    return font;
}

GraphPreferences::GraphPreferences(std::string profile, std::uint32_t window_text_color)
    : profile_(std::move(profile)), window_text_color_(window_text_color)
{
    // The snapshot is taken after the system colour is set; otherwise a new object would report a
    // change whenever that colour is not 0.
    values_.text_color = window_text_color;
    unchanged_values_ = values_;
}

// Resets both halves of Changed(), the snapshot and the command flag. Clearing only one would
// leave a finished load or save looking changed.
void GraphPreferences::MarkUnchanged()
{
    unchanged_values_ = values_;
    command_changed_ = false;
}

PreferencesLoad GraphPreferences::Load(int cell_height)
{
    PreferencesLoad result;
    result.stat_var_saved = platform::getProfileInt(profile_, kPreferencesSection, "StatVarSaved", 0);
    // Without a saved set the values and the snapshot stay as they were, and both font flags stay
    // false.
    if (result.stat_var_saved == 0)
        return result;
    LoadStyleTables();
    auto load_font = [&](const char* key, platform::LogFont& font) {
        const auto bytes = platform::getProfileBinary(profile_, kPreferencesSection, key);
        // The size is checked first because decode gets only a pointer and cannot tell how many
        // bytes lie behind it.
        if (bytes && bytes->size() == platform::LogFont::kSize) {
            font = platform::LogFont::decode(bytes->data());
            return true;
        }
        font.height = cell_height;
        return false;
    };
    result.legend_font_loaded = load_font("LegendFont", values_.legend_font);
    result.label_font_loaded = load_font("LabelFont", values_.label_font);
    LoadIntegers();
    // What the profile holds is no change of the user's.
    unchanged_values_ = values_;
    return result;
}

// Reads the entry count and then the five tables. A count outside 1..kMaxStyleEntries leaves
// num_styles and every table untouched, which also bounds the memory a damaged count can claim.
void GraphPreferences::LoadStyleTables()
{
    const int count = platform::getProfileInt(profile_, kPreferencesSection, "NumStyles", 0);
    if (count <= 0 || count > kMaxStyleEntries)
        return;
    values_.num_styles = count;
    // The tables are sized before reading because read_table only overwrites entries that exist.
    // All five get the same count, so they stay parallel.
    fit(values_.style_array, repeated(std::array<std::int32_t, 1>{kDefaultStyle}, count));
    fit(values_.size_array, repeated(std::array<std::int32_t, 1>{kDefaultSize}, count));
    fit(values_.color_array, repeated(kDefaultColors, count));
    fit(values_.add_line_array, filled<std::int32_t>(0, count));
    fit(values_.alternate_array, filled<std::int32_t>(0, count));
    // A missing key leaves its table as fit made it.
    auto load = [&](const char* key, auto& table) {
        if (const auto bytes = platform::getProfileBinary(profile_, kPreferencesSection, key))
            read_table(*bytes, table);
    };
    load("StyleArray", values_.style_array);
    load("SizeArray", values_.size_array);
    load("ColorArray", values_.color_array);
    load("AddLineArray", values_.add_line_array);
    load("AlternateArray", values_.alternate_array);
}

void GraphPreferences::LoadIntegers()
{
    for (const IntKey& key : kIntKeys) {
        int& value = values_.*key.member;
        // The current value is passed as the default, so a missing key changes nothing.
        const int stored = platform::getProfileInt(profile_, kPreferencesSection, key.name, value);
        if (stored >= key.lowest && stored <= key.highest)
            value = stored;
    }
    auto load_color = [&](const char* name, std::uint32_t& value) {
        // The cast to unsigned lets one comparison catch negative values too: -1 becomes
        // 0xFFFFFFFF, which is above kLargestColor.
        const auto stored = static_cast<std::uint32_t>(
            platform::getProfileInt(profile_, kPreferencesSection, name, static_cast<int>(value)));
        if (stored <= kLargestColor)
            value = stored;
    };
    for (const ColorKey& key : kColorKeys)
        load_color(key.name, values_.*key.member);
    // When Save left this key out, the text colour stays at the value in hand, which is the
    // system's colour from the constructor unless something changed it.
    load_color("TextColor", values_.text_color);
}

// Copies selected fields from a freshly made PreferenceValues, so the defaults stand only in the
// header. Fields not named here, such as hide_ids, rich_text and update_mode, keep their values
// through a reset.
void GraphPreferences::ResetValues()
{
    PreferenceValues fresh;
    PreferenceValues& v = values_;
    v.border_color = fresh.border_color;
    v.major_color = fresh.major_color;
    v.minor_color = fresh.minor_color;
    v.bkgnd_color = fresh.bkgnd_color;
    v.grid_style = fresh.grid_style;
    v.paint_bkgnd = fresh.paint_bkgnd;
    v.legend_digits = fresh.legend_digits;
    v.calc_digits = fresh.calc_digits;
    v.max_scales = fresh.max_scales;
    v.legend_font = fresh.legend_font;
    v.label_font = fresh.label_font;
    // The system's colour is known to this object only; a fresh PreferenceValues would give 0.
    v.text_color = window_text_color_;
    v.auto_scale = fresh.auto_scale;
    v.auto_scale_lab = fresh.auto_scale_lab;
    v.rescale_mode = fresh.rescale_mode;
    v.rescale_on_del = fresh.rescale_on_del;
    // Set before the colour table is built, and also the size SetDefaults uses for the other four
    // tables.
    v.num_styles = kDefaultStyleCount;
    v.color_array = repeated(kDefaultColors, v.num_styles);
}

void GraphPreferences::SetDefaults(bool force)
{
    // An empty colour table is taken as the sign that nothing was loaded or defaulted yet. After a
    // load with tables, an unforced call replaces none of them.
    if (force || values_.color_array.empty())
        ResetValues();
    // Every table keeps NumStyles entries, so that a table made here never
    // falls short of the others.
    const int count = values_.num_styles;
    auto make = [&](auto& table, const auto& defaults) {
        if (force || table.empty())
            table = defaults;
    };
    make(values_.style_array, repeated(std::array<std::int32_t, 1>{kDefaultStyle}, count));
    make(values_.size_array, repeated(std::array<std::int32_t, 1>{kDefaultSize}, count));
    make(values_.add_line_array, filled<std::int32_t>(0, count));
    make(values_.alternate_array, filled<std::int32_t>(0, count));
    // Defaults count as the unchanged state, so Changed() is false afterwards even when a forced
    // reset altered values.
    MarkUnchanged();
}

bool GraphPreferences::Save()
{
    const std::string_view section = kPreferencesSection;
    const PreferenceValues& v = values_;
    // Load reads nothing unless this value is non-zero, so it marks the section as holding a saved
    // set.
    bool ok = platform::writeProfileInt(profile_, section, "StatVarSaved", 1);
    // The write stands left of && here and below, so one failure does not stop the later writes
    // and is still remembered in ok.
    ok = platform::writeProfileInt(profile_, section, "NumStyles", v.num_styles) && ok;
    auto write_table = [&](const char* key, const auto& table) {
        const auto bytes = table_bytes(table, v.num_styles);
        ok = platform::writeProfileBinary(profile_, section, key, bytes.data(), bytes.size()) && ok;
    };
    write_table("StyleArray", v.style_array);
    write_table("SizeArray", v.size_array);
    write_table("ColorArray", v.color_array);
    write_table("AddLineArray", v.add_line_array);
    write_table("AlternateArray", v.alternate_array);
    auto write_font = [&](const char* key, const platform::LogFont& font) {
        std::array<std::uint8_t, platform::LogFont::kSize> bytes{};
        font.encode(bytes.data());
        ok = platform::writeProfileBinary(profile_, section, key, bytes.data(), bytes.size()) && ok;
    };
    write_font("LegendFont", v.legend_font);
    write_font("LabelFont", v.label_font);
    for (const ColorKey& key : kColorKeys)
        ok = platform::writeProfileInt(profile_, section, key.name, static_cast<int>(v.*key.member)) && ok;
    for (const IntKey& key : kIntKeys)
        ok = platform::writeProfileInt(profile_, section, key.name, v.*key.member) && ok;
    ok = SaveTextColor() && ok;
    MarkUnchanged();
    return ok;
}

// Leaves the profile alone while the text colour is the system's and no other colour is stored. A
// later load then follows whatever system colour its object was given.
bool GraphPreferences::SaveTextColor() const
{
    const auto text = static_cast<int>(values_.text_color);
    // With the current colour as default, a missing key compares like a stored copy of that
    // colour.
    const auto stored =
        static_cast<std::uint32_t>(platform::getProfileInt(profile_, kPreferencesSection, "TextColor", text));
    // If the profile holds 0xFF but the user is back on a system colour of 0, the test fails and 0
    // is written over the old entry.
    if (values_.text_color == window_text_color_ && stored == window_text_color_)
        return true;
    return platform::writeProfileInt(profile_, kPreferencesSection, "TextColor", text);
}

void GraphPreferences::RestoreDefaults()
{
    if (platform::RegKey app = platform::profileAppKey(profile_, false)) {
        const std::string_view prefix = kPreferencesSection;
        for (const std::string& name : app.subKeys()) {
            // The length is checked first so that a shorter name cannot match. "Preferences2" and
            // "preferences" are both deleted, "Pref" is not.
            if (name.size() >= prefix.size() && platform::equalNamesNoCase(name.substr(0, prefix.size()), prefix))
                app.deleteSubKeyTree(name);
        }
    }
    // This changes memory only; the profile gets values again at the next Save.
    SetDefaults(true);
}

// Loaded() turns false and StyleTables falls back to the built-in tables. A later
// SetDefaults(false) finds the colour table empty and so runs the full reset, not just a refill of
// the tables.
void GraphPreferences::FreeStyleTables()
{
    values_.num_styles = 0;
    values_.style_array.clear();
    values_.size_array.clear();
    values_.color_array.clear();
    values_.add_line_array.clear();
    values_.alternate_array.clear();
}

void GraphPreferences::ToggleRescaleOnDelete()
{
    values_.rescale_on_del = values_.rescale_on_del ? 0 : 1;
    // The flag makes the command count as a change even when toggled twice, which brings the value
    // back to the snapshot's.
    command_changed_ = true;
}

void GraphPreferences::ApplyGridChoice(const GridTargets& targets, const GridChoice& choice)
{
    if (targets.all_documents) {
        // Without a colour of its own the background is stored as white with painting off, and
        // choice.background is ignored.
        values_.bkgnd_color = choice.coloured ? choice.background : 0xFFFFFF;
        values_.paint_bkgnd = choice.coloured ? 1 : 0;
    }
    if (targets.future_graphs) {
        values_.grid_style = choice.grid.grid_style;
        values_.border_color = choice.grid.border_colour;
        values_.major_color = choice.grid.major_colour;
        values_.minor_color = choice.grid.minor_colour;
        // When all documents are targeted, the stored background set above already carries the
        // choice, so no separate one is kept for future plots.
        future_background = choice.coloured && !targets.all_documents;
        future_background_color = choice.background;
    }
    grid_targets = targets;
    command_changed_ = true;
}

DigitsChange GraphPreferences::SetSignificantDigits(int calc_digits, int legend_digits)
{
    DigitsChange change;
    auto take = [](int wanted, int& digits) {
        // From 6 computed and 3 legend digits, a call with 8 and 18 sets the computed count to 8
        // and reports it, while the legend count stays 3 and is reported unchanged.
        if (wanted < 1 || wanted > kMostDigits || wanted == digits)
            return false;
        digits = wanted;
        return true;
    };
    change.legend = take(legend_digits, values_.legend_digits);
    change.calc = take(calc_digits, values_.calc_digits);
    command_changed_ = true;
    return change;
}

std::optional<platform::WindowPlacement> GraphPreferences::StoredWindowPlacement(int n) const
{
    const std::string key = "Window" + std::to_string(n);
    const auto bytes = platform::getProfileBinary(profile_, kPreferencesSection, key);
    if (!bytes || bytes->size() != platform::WindowPlacement::kSize)
        return std::nullopt;
    return platform::WindowPlacement::decode(bytes->data());
}

graph::TraceStyleTables GraphPreferences::StyleTables() const
{
    // Without loaded or defaulted tables the caller still gets usable styles.
    if (values_.num_styles <= 0)
        return graph::BuiltinStyleTables();
    const PreferenceValues& v = values_;
    // Edit() gives callers direct access to the tables, so one may be shorter than num_styles. A
    // missing entry then takes its default: colour entry 5 would use default 5 % 4 = 1.
    auto at = [](const auto& table, std::size_t i, auto fallback) { return i < table.size() ? table[i] : fallback; };
    graph::TraceStyleTables tables;
    for (std::size_t i = 0; i < static_cast<std::size_t>(v.num_styles); ++i) {
        graph::TraceStyle style;
        style.colour = at(v.color_array, i, kDefaultColors[i % kDefaultColors.size()]);
        style.line_style = at(v.style_array, i, kDefaultStyle);
        style.width = at(v.size_array, i, kDefaultSize);
        style.add_line = at(v.add_line_array, i, 0) != 0;
        style.alternate = at(v.alternate_array, i, 0) != 0;
        tables.entries.push_back(style);
    }
    return tables;
}

graph::GridPreferences GraphPreferences::NewPlotGrid() const
{
    graph::GridPreferences grid;
    grid.border_colour = values_.border_color;
    grid.major_colour = values_.major_color;
    grid.minor_colour = values_.minor_color;
    grid.grid_style = values_.grid_style;
    return grid;
}

} // namespace graphdoc
