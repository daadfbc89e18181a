// The customizable tool bar every program of the suite uses: its button
// records, the layout kept in the profile ("TBCount:%d", "TBData:%d",
// "TBBmpCount:%d", "TBBmpPaths:%d" in section "Preferences", %d the bar's
// control id), the placing of its items in rows or columns, the edits the
// Customize dialog makes (drop, move, gaps, delete, list-box width) and the
// effect of a command's state on a button. The widget
// (ui/custom_tool_bar.h) draws what this model says and forwards the mouse
// to it; each program gives its own command tables and pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen {

// Kinds (low byte of the style) and state bits of a record.
namespace tbs {
constexpr std::uint32_t Push = 0;
constexpr std::uint32_t Separator = 1;
constexpr std::uint32_t Check = 2;
constexpr std::uint32_t Group = 4; // starts a group; with Check a radio-like group
constexpr std::uint32_t ListBox = 8;
constexpr std::uint32_t KindMask = 0xFF;
constexpr std::uint32_t Checked = 0x10000;
constexpr std::uint32_t Pressed = 0x20000;
constexpr std::uint32_t Greyed = 0x40000;
constexpr std::uint32_t Indeterminate = 0x100000;
} // namespace tbs

// One item of the bar, stored as 16 little-endian bytes. bitmap: the strip
// of a button's image, -1 for an image from a bitmap file (image is then an
// index into the bar's file list); image: the index in the strip, or the
// width of a separator or list box.
struct ButtonRecord {
    std::uint32_t id = 0;
    std::uint32_t style = 0;
    std::int32_t bitmap = 0;
    std::int32_t image = 0;

    // The kind without the group bit.
    std::uint32_t kind() const { return style & tbs::KindMask & ~tbs::Group; }
    bool isSeparator() const { return kind() == tbs::Separator; }
    bool isListBox() const { return kind() == tbs::ListBox; }
    bool isButton() const { return kind() == tbs::Push || kind() == tbs::Check; }
    bool operator==(const ButtonRecord&) const = default;
};

inline constexpr std::size_t kRecordBytes = 16;
// The widest separator or list box, and the highest picture index, a
// stored record may have.
inline constexpr int kMaxItemWidth = 4000;
inline constexpr std::size_t kPathSlotBytes = 261;
inline constexpr const char* kToolBarSection = "Preferences";

// The name of a bar's stored value: "TBData" and 2003 give "TBData:2003".
std::string ToolBarEntry(const char* name, int barId);

ButtonRecord Button(std::uint32_t id, int strip, int image);
ButtonRecord Separator(int width = 0);
ButtonRecord ListBox(std::uint32_t id, int width);

std::vector<std::uint8_t> PackRecords(const std::vector<ButtonRecord>& records);
// Whole records of the bytes, at most count of them.
std::vector<ButtonRecord> UnpackRecords(const std::vector<std::uint8_t>& bytes, std::size_t count);
std::vector<std::uint8_t> PackPaths(const std::vector<std::string>& paths);
// At most count paths, each up to its slot's zero byte (or the slot's end).
std::vector<std::string> UnpackPaths(const std::vector<std::uint8_t>& bytes, std::size_t count);

// Whether a record read from the profile can be used: a known kind, a
// width of 0 to kMaxItemWidth, a picture index of 0 or more from a strip
// (0 or more) or a bitmap file (-1). A stored layout with any other record
// is not used.
bool IsStorableRecord(const ButtonRecord& record);

// One record per id: 0 a separator of default width, any other id a push
// button with the next picture of strip 0 (separators skipped).
std::vector<ButtonRecord> ButtonsFromIds(const std::vector<std::uint32_t>& ids);

// What the owner reports about a command.
struct CommandState {
    bool enabled = true;
    int check = -1;      // -1 not a check button, 0 unchecked, 1 checked, 2 indeterminate
    bool handled = true; // false: no handler for the command
    bool operator==(const CommandState&) const = default;
};

// The style a push or check button takes from its command's state: greyed
// when disabled (or, with greyUnhandled, when nothing handles it), and a
// check button ticked, indeterminate or neither.
std::uint32_t StyleForState(std::uint32_t style, const CommandState& state, bool greyUnhandled);

// The style after a click: a check button loses its indeterminate state and
// toggles its tick; other buttons keep theirs.
std::uint32_t StyleAfterClick(std::uint32_t style);

// The button categories a Customize dialog offers.
struct CustomizeCategory {
    std::string name;
    std::vector<ButtonRecord> records;
};

struct BarPoint {
    int x = 0;
    int y = 0;
};
struct BarRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(BarPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const BarRect&) const = default;
};

// Sizes of the bar (the newer look: buttons overlap by no border).
struct BarMetrics {
    int buttonWidth = 23;
    int buttonHeight = 22;
    int imageWidth = 16;
    int imageHeight = 15;
    int sharedBorder = 0;
    int defaultGap = 8;
    int borderLeft = 2;
    int borderTop = 3;
    int borderRight = 2;
    int borderBottom = 3;
    int separatorWidth() const { return defaultGap + 2 * sharedBorder; }
};

// Where an item dragged onto the bar would go.
struct DropMarker {
    int index = -1; // insertion index; -1 none, -2 delete
    BarRect line;   // the marker line across the record (empty: none)
};
inline constexpr int kDropNone = -1;
inline constexpr int kDropDelete = -2;

// The places of a category's items in the Customize dialog's palette area:
// row by row, one button high; a separator only leaves a gap; a list box
// that does not fit starts a new row; items below the area get no place
// (an empty rectangle), as do separators.
std::vector<BarRect> PlacePalette(const std::vector<ButtonRecord>& records, BarRect area, const BarMetrics& metrics);

// Where the Customize dialog opens beside a bar wider than tall: centred on
// it, against the side with more room, when it overlaps the bar; nullopt
// when it stays where it is.
std::optional<BarPoint> CustomizeDialogPlace(BarRect bar, BarRect dialog, int desktopBottom);

class ToolBarModel {
public:
    // profile: the program's profile; barId: the bar's control id, which
    // names its stored values.
    ToolBarModel(std::string profile, int barId);
    int barId() const { return barId_; }

    // --- records
    const std::vector<ButtonRecord>& records() const { return records_; }
    void SetRecords(std::vector<ButtonRecord> records);
    // Sets one record, growing the bar with empty records when needed; a
    // separator of width below 1 takes the default width.
    void SetButtonInfo(std::size_t index, std::uint32_t id, std::uint32_t style, int value, int bitmap);
    int CommandToIndex(std::uint32_t id) const;
    // The records, each set through SetButtonInfo; the defaults when none
    // are given (which marks the bar modified).
    void SetButtons(const std::vector<ButtonRecord>* records);
    bool modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // --- file-image buttons: paths as given (relative to folder or absolute)
    void SetFileBitmaps(const std::vector<std::string>& paths, const std::vector<std::string>& descriptions,
                        const std::vector<unsigned>& ids, const std::string& folder);
    const std::vector<std::string>& filePaths() const { return filePaths_; }
    // The path of a file image to load (folder in front of a relative path).
    std::string FileBitmapPath(std::size_t index) const;

    // --- the stored layout
    // Uses the stored layout when there is a readable one, else the
    // defaults; a stored file-image button whose bitmap is gone is dropped
    // (with a warning) and the layout saved again. False with no records.
    bool LoadState(const std::vector<ButtonRecord>& defaults);
    void SaveState();
    // The stored layout again, when there is one; clears the modified flag.
    bool Revert();
    // With changes: "Do you want to save changes to the toolbar?" (Yes
    // saves); false on Cancel.
    bool QuerySaveChanges(const std::string& caption);
    // Whether the last load changed stored records (the frame rebuilds).
    bool restoreChanged() const { return restoreChanged_; }
    // Quiet: a stored file-image button whose bitmap is gone is kept and no
    // message shown; the check is owed until a load that is not quiet.
    void SetQuietRestore(bool quiet) { quietRestore_ = quiet; }
    bool checkOwed() const { return checkOwed_; }

    // --- texts: file-image descriptions, else the owner's command texts
    void SetCommandTexts(std::function<std::string(std::uint32_t)> lookup) { commandText_ = std::move(lookup); }
    std::string CommandText(std::uint32_t id) const;
    std::string ToolTip(std::uint32_t id) const;
    std::string Prompt(std::uint32_t id) const;

    // --- layout
    const BarMetrics& metrics() const { return metrics_; }
    // Button and picture sizes (the tool palette's small buttons).
    void SetSizes(int buttonWidth, int buttonHeight, int imageWidth, int imageHeight);
    // Sets the state bits of a button from its command's state.
    void ApplyCommandState(std::size_t index, const CommandState& state, bool greyUnhandled);
    // Places the items in rows (horizontal) up to rightLimit or columns up
    // to bottomLimit; returns the bar's size (bounds plus borders).
    BarPoint Layout(bool horizontal, int rightLimit, int bottomLimit);
    const std::vector<BarRect>& itemRects() const { return rects_; }
    bool horizontal() const { return horizontal_; }
    int HitTest(BarPoint p) const;

    // --- pressing a button with the mouse (outside customizing); a change
    // of the records ends a press
    // Starts pressing a push or check button that is not greyed; it looks
    // pressed. False for any other item.
    bool BeginPress(int index);
    // The pressed button looks pressed only while the mouse is over it.
    void TrackPress(bool over);
    // Ends the press. Released over the button and not greyed: its command,
    // and a check button loses its indeterminate state and toggles its tick.
    std::optional<std::uint32_t> EndPress(bool over);
    int pressedIndex() const { return pressed_; }

    // --- customizing
    DropMarker MarkerAt(BarPoint p, bool overBar) const;
    // Inserts a palette record at the index (>= 0). A list box on a
    // vertical bar is refused with a message. True when inserted.
    bool DropNew(const ButtonRecord& record, int index);
    // Moves, deletes or opens and closes gaps for record i dropped at d.
    void DropMoved(int i, int d);
    void InsertSeparator(std::size_t index);
    void DeleteRecord(std::size_t index);
    void MoveRecord(std::size_t from, std::size_t to);
    // The strip at the right edge of a list box, in a horizontal bar.
    bool OnRightEdge(BarPoint p, std::size_t index) const;
    // Sets a list box's width (at least one button wide).
    void SetListBoxWidth(std::size_t index, int width);

private:
    std::optional<std::vector<ButtonRecord>> ReadStored() const;
    bool RestoreFileButtons(std::vector<ButtonRecord>& records);
    std::string Entry(const char* name) const;
    int ItemWidth(const ButtonRecord& r) const;

    std::string profile_;
    int barId_;
    BarMetrics metrics_;
    std::vector<ButtonRecord> records_;
    std::vector<ButtonRecord> defaults_;
    std::vector<std::string> filePaths_;
    std::string bitmapFolder_;
    std::map<std::uint32_t, std::string> idToPath_;
    std::map<std::uint32_t, std::string> idToDescription_;
    std::function<std::string(std::uint32_t)> commandText_;
    std::vector<BarRect> rects_;
    bool horizontal_ = true;
    bool modified_ = false;
    bool restoreChanged_ = false;
    int pressed_ = -1;
    bool quietRestore_ = false;
    bool checkOwed_ = false;
};

} // namespace korvalen
