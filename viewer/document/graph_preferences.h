// The viewer's graph preferences: colours and grid of new plots, fonts of
// legends and labels, digit counts, the trace style tables by wave number,
// the ID legend options and the update and rescale behaviour. They are kept
// per user in the profile section "Preferences" of the viewer's program key.
//
// One `GraphPreferences` object belongs to the program context; documents
// read it and the preference commands change it. Nothing here is global.
#pragma once

#include "platform/records.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace graphdoc {

inline constexpr std::string_view kViewerProfile = "Trova5";
inline constexpr std::string_view kPreferencesSection = "Preferences";

// The most entries a stored style table may claim; larger counts are damage.
inline constexpr int kMaxStyleEntries = 1024;
// The number of entries of the built-in style tables.
inline constexpr int kDefaultStyleCount = 4;

// The font of legends and labels until the preferences give another.
platform::LogFont DefaultPreferencesFont();

// The values kept in the profile, with their values at program start.
struct PreferenceValues {
    // The five style tables, each of num_styles entries (0 until loaded or
    // defaulted).
    int num_styles = 0;
    std::vector<std::int32_t> style_array;
    std::vector<std::int32_t> size_array;
    std::vector<std::uint32_t> color_array;
    std::vector<std::int32_t> add_line_array;
    std::vector<std::int32_t> alternate_array;

    platform::LogFont legend_font = DefaultPreferencesFont();
    platform::LogFont label_font = DefaultPreferencesFont();

    std::uint32_t bkgnd_color = 0xFFFFFF;
    int paint_bkgnd = 0;
    int grid_style = 1;
    std::uint32_t border_color = 0;
    std::uint32_t major_color = 0;
    std::uint32_t minor_color = 0xC0C0C0;
    int legend_digits = 3;
    int calc_digits = 6;
    int max_scales = 10;
    int hide_ids = 0;
    std::uint32_t label_font_color = 0;
    int bottom_ids = 0;
    int rich_text = 0;
    int update_mode = 2;
    int rescale_mode = 2;
    int rescale_on_del = 0;
    int auto_scale = 1;
    int auto_scale_lab = 1;
    int update_on_change = 1;
    int update_use_orig = 1;
    std::uint32_t text_color = 0;

    friend bool operator==(const PreferenceValues&, const PreferenceValues&) = default;
};

// Where the grid dialog applies its choices, as last chosen.
struct GridTargets {
    bool all_documents = true;
    bool this_document = true;
    bool current_plot = true;
    bool future_graphs = true;
};

// What a load found of the two fonts: a font that was not stored (or not of
// the right size) leaves the document to size its own from the screen.
// What the grid dialog chose: grid style and colours, and the background.
// coloured: the background differs from the system window colour.
struct GridChoice {
    graph::GridPreferences grid;
    std::uint32_t background = 0xFFFFFF;
    bool coloured = false;
};

// Which digit counts a change touched: the views show legend digits, the
// cursor bar computed ones.
struct DigitsChange {
    bool legend = false;
    bool calc = false;
};

struct PreferencesLoad {
    int stat_var_saved = 0;
    bool legend_font_loaded = false;
    bool label_font_loaded = false;
};

class GraphPreferences {
public:
    // profile: the program key below "software\Korvalen"; window_text_color:
    // the system's window-text colour, the default text colour.
    explicit GraphPreferences(std::string profile = std::string(kViewerProfile), std::uint32_t window_text_color = 0);

    const PreferenceValues& Values() const noexcept { return values_; }
    // Values written through here count as a change only when they end
    // different from those last loaded, defaulted or saved: a script run
    // that sets the rescale mode and puts it back changes nothing.
    PreferenceValues& Edit() { return values_; }

    // Whether the preferences differ from those last loaded, defaulted or
    // saved, or a preference command (grid, digits, rescale on delete) was
    // confirmed since.
    bool Changed() const { return command_changed_ || values_ != unchanged_values_; }
    bool Loaded() const noexcept { return values_.num_styles > 0; }
    std::uint32_t WindowTextColor() const noexcept { return window_text_color_; }

    GridTargets grid_targets;
    // The background of future plots, set by the grid dialog.
    bool future_background = false;
    std::uint32_t future_background_color = 0xFFFFFF;

    // Reads the profile section. Nothing is read when "StatVarSaved" is 0 or
    // missing. A stored font that is not found (or not 60 bytes) keeps its
    // face and takes cell_height as its height. Values out of their range
    // and style tables shorter than the stored count fall back to the
    // defaults.
    PreferencesLoad Load(int cell_height);
    // Force: every value that Restore Default Prefs resets is reset and the
    // tables replaced. Otherwise the full reset happens only when the colour
    // table is missing, and only missing tables are made.
    void SetDefaults(bool force);
    // Writes every value and clears the changed flag; false when a value
    // could not be written.
    bool Save();
    // Deletes every stored section whose name begins with "Preferences" and
    // sets every default again.
    void RestoreDefaults();
    // Frees the five tables (NumStyles becomes 0).
    void FreeStyleTables();
    void ToggleRescaleOnDelete();
    // The program-wide part of the grid dialog's OK: the stored background
    // when every document is the target, the grid and background of future
    // plots when they are, and the targets for next time. The documents and
    // plots take their part themselves.
    void ApplyGridChoice(const GridTargets& targets, const GridChoice& choice);
    // Takes new digit counts (values outside 1..17 are refused and keep the
    // count) and tells which changed.
    DigitsChange SetSignificantDigits(int calc_digits, int legend_digits);
    // The stored placement of the frame of the n-th document window
    // ("Window%d"); none when missing or not a placement.
    std::optional<platform::WindowPlacement> StoredWindowPlacement(int n) const;

    // The five tables as trace styles, one entry per wave number.
    graph::TraceStyleTables StyleTables() const;
    // The grid that new plots copy.
    graph::GridPreferences NewPlotGrid() const;

private:
    void ResetValues();
    void LoadStyleTables();
    void LoadIntegers();
    bool SaveTextColor() const;

    // Records the values in hand as the unchanged ones.
    void MarkUnchanged();

    std::string profile_;
    std::uint32_t window_text_color_;
    PreferenceValues values_;
    PreferenceValues unchanged_values_;
    bool command_changed_ = false;
};

} // namespace graphdoc
