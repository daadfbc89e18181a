/*
 * Keeps a tool bar as a list of button records and does the work on it that needs no window:
 * storing, restoring, layout, pressing and editing by drag and drop. Records pass through
 * SetButtonInfo, which settles what their width and picture fields hold. The file bitmaps must be
 * set before LoadState, which matches stored file buttons against them. Layout fills the
 * rectangles that the hit test, drop marker and resize edge read, so it must run again after the
 * records change. Edits set a modified flag, which saving, loading and reverting clear.
 */
#include "common/dialogs/tool_bar_model.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace korvalen {
namespace {

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetLe(const std::uint8_t* p)
{
    // Each byte is widened before its shift, because a byte promoted to int could overflow when
    // shifted by 24. The caller must provide four readable bytes.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::string ToolBarEntry(const char* name, int barId)
{
    // The bar id keeps several bars apart in one profile section: "TBCount" for bar 2 becomes
    // "TBCount:2".
    return std::string(name) + ":" + std::to_string(barId);
}

ButtonRecord Button(std::uint32_t id, int strip, int image)
{
    return {id, tbs::Push, strip, image};
}
ButtonRecord Separator(int width)
{
    // For separators and list boxes the image field holds a width, not a picture index.
    return {0, tbs::Separator, 0, width};
}
ButtonRecord ListBox(std::uint32_t id, int width)
{
    return {id, tbs::ListBox, 0, width};
}

// The field order id, style, bitmap, image is the stored format, and UnpackRecords reads it at
// fixed offsets, so both must change together. A bitmap of -1 survives the trip through unsigned
// and back.
std::vector<std::uint8_t> PackRecords(const std::vector<ButtonRecord>& records)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(records.size() * kRecordBytes);
    for (const ButtonRecord& r : records) {
        PutLe(bytes, r.id);
        PutLe(bytes, r.style);
        PutLe(bytes, static_cast<std::uint32_t>(r.isListBox() ? 0 : r.bitmap));
        PutLe(bytes, static_cast<std::uint32_t>(r.image));
    }
    return bytes;
}

std::vector<ButtonRecord> UnpackRecords(const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    std::vector<ButtonRecord> records;
    // The stored count is not relied on: a count of 10 with bytes for three whole records yields
    // three, and a partial record at the end is dropped.
    count = std::min(count, bytes.size() / kRecordBytes);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = bytes.data() + i * kRecordBytes;
        ButtonRecord r{GetLe(p), GetLe(p + 4), static_cast<std::int32_t>(GetLe(p + 8)),
                       static_cast<std::int32_t>(GetLe(p + 12))};
        if (r.isListBox())
            r.bitmap = 0; // the list box object of the writer means nothing here
        records.push_back(r);
    }
    return records;
}

std::vector<std::uint8_t> PackPaths(const std::vector<std::string>& paths)
{
    std::vector<std::uint8_t> bytes(paths.size() * kPathSlotBytes, 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Slots start zeroed and at most kPathSlotBytes - 1 bytes are copied, so each slot ends in
        // a zero; longer paths are cut.
        std::size_t n = std::min(paths[i].size(), kPathSlotBytes - 1);
        std::memcpy(bytes.data() + i * kPathSlotBytes, paths[i].data(), n);
    }
    return bytes;
}

std::vector<std::string> UnpackPaths(const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    std::vector<std::string> paths;
    count = std::min(count, bytes.size() / kPathSlotBytes);
    for (std::size_t i = 0; i < count; ++i) {
        const char* slot = reinterpret_cast<const char*>(bytes.data() + i * kPathSlotBytes);
        // strnlen stops at the slot's end, so a stored slot without a terminating zero does not
        // run into the next one.
        paths.emplace_back(slot, ::strnlen(slot, kPathSlotBytes));
    }
    return paths;
}

// Decides whether a record read from the profile is acceptable. ReadStored drops the whole layout
// if one record fails here.
bool IsStorableRecord(const ButtonRecord& r)
{
    if ((r.style & 0xFF00) != 0)
        return false;
    switch (r.kind()) {
    case tbs::Push:
    // A bitmap of -1 is allowed because it marks a button whose picture comes from the file bitmap
    // list, with image as the index into that list.
    case tbs::Check: return r.bitmap >= -1 && r.image >= 0 && r.image <= kMaxItemWidth;
    case tbs::Separator:
    case tbs::ListBox: return r.image >= 0 && r.image <= kMaxItemWidth;
    default: return false;
    }
}

std::vector<ButtonRecord> ButtonsFromIds(const std::vector<std::uint32_t>& ids)
{
    std::vector<ButtonRecord> records;
    int picture = 0;
    // Id 0 makes a separator and uses up no picture: ids 10, 0, 11 give button 10 picture 0 and
    // button 11 picture 1.
    for (std::uint32_t id : ids)
        records.push_back(id == 0 ? Separator() : Button(id, 0, picture++));
    return records;
}

// Rebuilds the state bits from scratch and leaves others, such as Pressed, as they were. With
// greyUnhandled, a command nobody handles is greyed even if it is marked enabled.
std::uint32_t StyleForState(std::uint32_t style, const CommandState& state, bool greyUnhandled)
{
    style &= ~(tbs::Greyed | tbs::Checked | tbs::Indeterminate);
    if (!state.enabled || (greyUnhandled && !state.handled))
        style |= tbs::Greyed;
    // A negative check means the command has no check state, and the kind then stays as it is.
    // Otherwise 0 is unchecked, 1 checked and 2 indeterminate.
    if (state.check >= 0) {
        // Group is taken from the old style and put back, so clearing the kind bits cannot lose
        // it.
        style = (style & ~tbs::KindMask) | tbs::Check | (style & tbs::Group);
        if (state.check == 1)
            style |= tbs::Checked;
        else if (state.check == 2)
            style |= tbs::Indeterminate;
    }
    return style;
}

std::uint32_t StyleAfterClick(std::uint32_t style)
{
    // Group is left out of the comparison, so grouped check buttons toggle too; other kinds come
    // back unchanged.
    if ((style & tbs::KindMask & ~tbs::Group) != tbs::Check)
        return style;
    // An indeterminate button without the Checked bit becomes plainly checked.
    return (style & ~tbs::Indeterminate) ^ tbs::Checked;
}

// Fills the area row by row. The result has one place per record; separators and records that no
// longer fit keep a default rectangle, so indexes still match the records.
std::vector<BarRect> PlacePalette(const std::vector<ButtonRecord>& records, BarRect area, const BarMetrics& metrics)
{
    std::vector<BarRect> places(records.size());
    int x = area.left;
    int y = area.top;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ButtonRecord& r = records[i];
        // y never decreases, so once a row does not fit, no later record can.
        if (y + metrics.buttonHeight > area.bottom)
            break;
        if (r.isSeparator()) {
            x += metrics.separatorWidth();
        } else {
            int w = r.isListBox() ? r.image : metrics.buttonWidth;
            // A list box too wide for the rest of the row moves to the next one, unless it already
            // starts a row, where moving would gain nothing.
            if (r.isListBox() && x + w > area.right && x > area.left) {
                x = area.left;
                y += metrics.buttonHeight;
                if (y + metrics.buttonHeight > area.bottom)
                    break;
            }
            places[i] = {x, y, x + w, y + metrics.buttonHeight};
            x += w;
        }
        // Wraps as soon as another button would not fit. With an area from 0 to 50 and buttons 24
        // wide, x = 24 stays in the row (48) and x = 48 wraps (72).
        if (x + metrics.buttonWidth > area.right) {
            x = area.left;
            y += metrics.buttonHeight;
        }
    }
    return places;
}

// Moves the dialog off a bar that is wider than tall, to the side with more room, centred on the
// bar. Returns nothing for other bars or when the dialog is already clear of the bar vertically.
std::optional<BarPoint> CustomizeDialogPlace(BarRect bar, BarRect dialog, int desktopBottom)
{
    if (bar.width() <= bar.height())
        return std::nullopt;
    int x = bar.left + (bar.width() - dialog.width()) / 2;
    // Compares the room above the bar with the room below. For a bar from 0 to 40 on a desktop 800
    // high, 0 < 760 picks below: a dialog top of 10 gives down = 30 and lands at 40.
    if (bar.top < desktopBottom - bar.bottom) {
        int down = bar.bottom - dialog.top;
        if (down > 0)
            return BarPoint{x, dialog.top + down};
    } else {
        int up = dialog.bottom - bar.top;
        if (up > 0)
            return BarPoint{x, dialog.top - up};
    }
    return std::nullopt;
}

ToolBarModel::ToolBarModel(std::string profile, int barId) : profile_(std::move(profile)), barId_(barId) {}

// Null puts the defaults from LoadState back and counts as a change worth saving; a given list
// does not set the flag.
void ToolBarModel::SetButtons(const std::vector<ButtonRecord>* records)
{
    SetRecords(records ? *records : defaults_);
    if (!records)
        modified_ = true;
}

void ToolBarModel::SetSizes(int buttonWidth, int buttonHeight, int imageWidth, int imageHeight)
{
    // Sizes below 1 are raised to 1.
    metrics_.buttonWidth = std::max(buttonWidth, 1);
    metrics_.buttonHeight = std::max(buttonHeight, 1);
    metrics_.imageWidth = std::max(imageWidth, 1);
    metrics_.imageHeight = std::max(imageHeight, 1);
}

void ToolBarModel::ApplyCommandState(std::size_t index, const CommandState& state, bool greyUnhandled)
{
    if (index >= records_.size() || !records_[index].isButton())
        return;
    ButtonRecord& r = records_[index];
    r.style = StyleForState(r.style, state, greyUnhandled);
}

std::string ToolBarModel::Entry(const char* name) const
{
    return ToolBarEntry(name, barId_);
}

void ToolBarModel::SetRecords(std::vector<ButtonRecord> records)
{
    // The pressed index refers to the old list and must not outlive it.
    pressed_ = -1;
    records_.clear();
    for (std::size_t i = 0; i < records.size(); ++i)
        SetButtonInfo(i, records[i].id, records[i].style, records[i].image, records[i].bitmap);
}

// Writes one record, growing the list with default records if the index lies past its end. The
// value is a width for separators and list boxes, a picture index otherwise.
void ToolBarModel::SetButtonInfo(std::size_t index, std::uint32_t id, std::uint32_t style, int value, int bitmap)
{
    if (index >= records_.size())
        records_.resize(index + 1);
    ButtonRecord& r = records_[index];
    r.id = id;
    // The style goes in first, because the kind tests below read it.
    r.style = style;
    if (r.isSeparator()) {
        // A separator width below 1 is replaced by the standard one.
        r.image = value < 1 ? metrics_.separatorWidth() : value;
        r.bitmap = 0;
    } else if (r.isListBox()) {
        r.image = value;
        r.bitmap = 0;
    } else {
        r.bitmap = bitmap;
        r.image = value;
    }
}

// Starts a press and remembers its index for TrackPress and EndPress. Any earlier press is
// forgotten first; separators, list boxes, greyed buttons and a missed hit test (-1) start none.
bool ToolBarModel::BeginPress(int index)
{
    pressed_ = -1;
    if (index < 0 || static_cast<std::size_t>(index) >= records_.size())
        return false;
    ButtonRecord& r = records_[static_cast<std::size_t>(index)];
    if (!r.isButton() || (r.style & tbs::Greyed))
        return false;
    r.style |= tbs::Pressed;
    pressed_ = index;
    return true;
}

void ToolBarModel::TrackPress(bool over)
{
    if (pressed_ < 0)
        return;
    ButtonRecord& r = records_[static_cast<std::size_t>(pressed_)];
    // pressed_ stays set while the pointer is off the button, so moving back pushes it in again.
    r.style = over ? (r.style | tbs::Pressed) : (r.style & ~tbs::Pressed);
}

std::optional<std::uint32_t> ToolBarModel::EndPress(bool over)
{
    if (pressed_ < 0)
        return std::nullopt;
    ButtonRecord& r = records_[static_cast<std::size_t>(pressed_)];
    pressed_ = -1;
    r.style &= ~tbs::Pressed;
    // ApplyCommandState may have greyed the button during the press, so this is tested again; the
    // click then yields no command and a check button does not toggle.
    if (!over || (r.style & tbs::Greyed))
        return std::nullopt;
    r.style = StyleAfterClick(r.style);
    return r.id;
}

// Returns the first match or -1. Separators made here carry id 0, so looking for 0 finds one of
// them.
int ToolBarModel::CommandToIndex(std::uint32_t id) const
{
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

void ToolBarModel::SetFileBitmaps(const std::vector<std::string>& paths, const std::vector<std::string>& descriptions,
                                  const std::vector<unsigned>& ids, const std::string& folder)
{
    bitmapFolder_ = folder;
    filePaths_ = paths;
    idToPath_.clear();
    idToDescription_.clear();
    // Paths and ids pair up by position. A path without an id stays in filePaths_ but has no
    // command, so RestoreFileButtons cannot match it.
    for (std::size_t i = 0; i < paths.size() && i < ids.size(); ++i) {
        idToPath_[ids[i]] = paths[i];
        idToDescription_[ids[i]] = i < descriptions.size() ? descriptions[i] : std::string();
    }
}

std::string ToolBarModel::FileBitmapPath(std::size_t index) const
{
    if (index >= filePaths_.size())
        return {};
    const std::string& path = filePaths_[index];
    // Absolute paths, empty paths and paths without a folder come back as they are; otherwise
    // "icons" and "a.bmp" give "icons/a.bmp".
    if (path.empty() || path.front() == '/' || bitmapFolder_.empty())
        return path;
    return bitmapFolder_ + (bitmapFolder_.back() == '/' ? "" : "/") + path;
}

std::optional<std::vector<ButtonRecord>> ToolBarModel::ReadStored() const
{
    int count = platform::getProfileInt(profile_, kToolBarSection, Entry("TBCount"), 0);
    // A stored count of 0 reads as nothing stored, so LoadState then uses the defaults.
    if (count <= 0)
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes =
        platform::getProfileBinary(profile_, kToolBarSection, Entry("TBData"));
    if (!bytes)
        return std::nullopt;
    std::vector<ButtonRecord> records = UnpackRecords(*bytes, static_cast<std::size_t>(count));
    if (records.empty() || !std::all_of(records.begin(), records.end(), IsStorableRecord))
        return std::nullopt;
    return records;
}

// Ties stored file buttons to the current bitmap list by path, since a stored image index only
// makes sense with the list stored beside it. With "a", "b" stored and "b", "a" current, image 0
// means "a" and becomes 1. Returns whether a record changed or was deleted.
bool ToolBarModel::RestoreFileButtons(std::vector<ButtonRecord>& records)
{
    int count = platform::getProfileInt(profile_, kToolBarSection, Entry("TBBmpCount"), 0);
    std::vector<std::string> stored;
    if (count > 0) {
        if (auto bytes = platform::getProfileBinary(profile_, kToolBarSection, Entry("TBBmpPaths")))
            stored = UnpackPaths(*bytes, static_cast<std::size_t>(count));
    }
    bool changed = false;
    for (auto it = records.begin(); it != records.end();) {
        if (it->kind() != tbs::Push || it->bitmap != -1) {
            ++it;
            continue;
        }
        std::string path;
        if (it->image >= 0 && static_cast<std::size_t>(it->image) < stored.size())
            path = stored[static_cast<std::size_t>(it->image)];
        // Drops a leading bitmap folder so the rest can match a listed relative name: with folder
        // "icons/", "icons/a.bmp" becomes "a.bmp".
        if (!bitmapFolder_.empty() && path.size() >= bitmapFolder_.size() &&
            platform::equalsNoCase(path.substr(0, bitmapFolder_.size()), bitmapFolder_))
            path.erase(0, bitmapFolder_.size());
        // The current list decides the image: its order may differ from the stored one.
        auto listed = std::find_if(filePaths_.begin(), filePaths_.end(), [&](const std::string& p) {
            return !path.empty() && platform::equalsNoCase(p, path);
        });
        auto owner = std::find_if(idToPath_.begin(), idToPath_.end(), [&](const auto& e) {
            return !path.empty() && platform::equalsNoCase(e.second, path);
        });
        // In quiet mode an unmatched button is kept without a message, and checkOwed_ records that
        // the check is still due.
        if ((listed == filePaths_.end() || owner == idToPath_.end()) && quietRestore_) {
            checkOwed_ = true;
            ++it;
            continue;
        }
        if (listed == filePaths_.end() || owner == idToPath_.end()) {
            platform::messages().beep(platform::mb::IconWarning);
            platform::messages().show("The bitmap '" + path + "' cannot be found.\r\n" +
                                          "Therefore, the button will be deleted from the toolbar.",
                                      "Restoring Tool Bar", platform::mb::Ok | platform::mb::IconWarning);
            // erase returns the next record, so the iterator is not advanced again.
            it = records.erase(it);
            changed = true;
            continue;
        }
        auto image = static_cast<std::int32_t>(listed - filePaths_.begin());
        // The button keeps its id if that command still uses this path; only otherwise does it
        // take a command found for the path. This matters when two commands share one bitmap.
        std::uint32_t id =
            platform::equalsNoCase(idToPath_.count(it->id) ? idToPath_.at(it->id) : "", path) ? it->id : owner->first;
        changed = changed || id != it->id || image != it->image;
        it->id = id;
        it->image = image;
        ++it;
    }
    return changed;
}

// Starts from the defaults and replaces them only if a complete, acceptable layout is stored.
// Returns false for an empty bar.
bool ToolBarModel::LoadState(const std::vector<ButtonRecord>& defaults)
{
    defaults_ = defaults;
    restoreChanged_ = false;
    checkOwed_ = false;
    std::vector<ButtonRecord> records = defaults;
    if (std::optional<std::vector<ButtonRecord>> stored = ReadStored()) {
        restoreChanged_ = RestoreFileButtons(*stored);
        records = std::move(*stored);
    }
    SetRecords(records);
    modified_ = false;
    // A kept button whose bitmap is unknown still counts its picture in the
    // stored path list: the stored layout stays until the owed check.
    if (restoreChanged_ && !checkOwed_)
        SaveState();
    return !records_.empty();
}

void ToolBarModel::SaveState()
{
    platform::writeProfileInt(profile_, kToolBarSection, Entry("TBCount"), static_cast<int>(records_.size()));
    std::vector<std::uint8_t> data = PackRecords(records_);
    platform::writeProfileBinary(profile_, kToolBarSection, Entry("TBData"), data.data(), data.size());
    modified_ = false;
    // Without file bitmaps the old path entries are deleted, so a later load cannot pair them with
    // the new layout.
    if (filePaths_.empty()) {
        platform::deleteProfileEntry(profile_, kToolBarSection, Entry("TBBmpCount"));
        platform::deleteProfileEntry(profile_, kToolBarSection, Entry("TBBmpPaths"));
        return;
    }
    platform::writeProfileInt(profile_, kToolBarSection, Entry("TBBmpCount"), static_cast<int>(filePaths_.size()));
    std::vector<std::uint8_t> paths = PackPaths(filePaths_);
    platform::writeProfileBinary(profile_, kToolBarSection, Entry("TBBmpPaths"), paths.data(), paths.size());
}

// Goes back to the stored layout. If there is none, the records stay as they are, the modified
// flag is still cleared and the result is false.
bool ToolBarModel::Revert()
{
    std::optional<std::vector<ButtonRecord>> stored = ReadStored();
    if (stored) {
        RestoreFileButtons(*stored);
        SetRecords(std::move(*stored));
    }
    modified_ = false;
    return stored.has_value();
}

// Returns false only on Cancel, which tells the caller to stay. After No the modified flag remains
// set.
bool ToolBarModel::QuerySaveChanges(const std::string& caption)
{
    if (!modified_)
        return true;
    int answer = platform::messages().show("Do you want to save changes to the toolbar?", caption,
                                           platform::mb::YesNoCancel | platform::mb::IconQuestion);
    if (answer == platform::id::Cancel)
        return false;
    if (answer == platform::id::Yes)
        SaveState();
    return true;
}

std::string ToolBarModel::CommandText(std::uint32_t id) const
{
    // A file bitmap's description wins even when it is empty; commandText_ is then not asked.
    if (auto it = idToDescription_.find(id); it != idToDescription_.end())
        return it->second;
    if (commandText_) {
        std::string text = commandText_(id);
        if (!text.empty())
            return text;
    }
    return {};
}

// The text holds the prompt, a line feed, then the tip: "Open a file\nOpen" gives the tip "Open".
// Without a line feed there is no tip, and Prompt returns the whole text.
std::string ToolBarModel::ToolTip(std::uint32_t id) const
{
    std::string text = CommandText(id);
    std::size_t lf = text.find('\n');
    return lf == std::string::npos ? std::string() : text.substr(lf + 1);
}

std::string ToolBarModel::Prompt(std::uint32_t id) const
{
    std::string text = CommandText(id);
    return text.substr(0, text.find('\n'));
}

int ToolBarModel::ItemWidth(const ButtonRecord& r) const
{
    return (r.isSeparator() || r.isListBox()) ? r.image : metrics_.buttonWidth;
}

// Places the items in rows or columns and returns the size of the whole bar, borders included.
// Neighbours overlap by sharedBorder: with width 24 and a shared border of 1, an item at 0 to 24
// is followed by one at 23.
BarPoint ToolBarModel::Layout(bool horizontal, int rightLimit, int bottomLimit)
{
    horizontal_ = horizontal;
    const BarMetrics& m = metrics_;
    rects_.resize(records_.size());
    BarRect bounds{m.borderLeft, m.borderTop, m.borderLeft, m.borderTop};
    int x = m.borderLeft;
    int y = m.borderTop;
    int previousBottom = m.borderTop;
    bool rowStart = true;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const ButtonRecord& r = records_[i];
        BarRect rect;
        if (horizontal) {
            int w = ItemWidth(r);
            // Separators never start a new row, and the first item is placed even if it is wider
            // than the limit.
            if (!r.isSeparator() && !rowStart && x + w > rightLimit) {
                x = bounds.left;
                y += m.buttonHeight + 3;
            }
            rect = {x, y, x + w, y + m.buttonHeight};
            x = rect.right - m.sharedBorder;
        } else {
            if (r.isListBox()) {
                continue; // takes no room in a column and keeps its old place
            }
            int h = r.isSeparator() ? r.image : m.buttonHeight;
            // Measures from the real bottom of the previous item, before the shared border is
            // taken off. A separator is tested with a full button's height, so it moves on
            // wherever a button would.
            if (!rowStart && previousBottom + m.buttonHeight > bottomLimit) {
                y = bounds.top;
                x += m.buttonWidth + 3;
            }
            rect = {x, y, x + m.buttonWidth, y + h};
            y = rect.bottom - m.sharedBorder;
            previousBottom = rect.bottom;
        }
        rowStart = false;
        rects_[i] = rect;
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    return {bounds.right + m.borderRight, bounds.bottom + m.borderBottom};
}

int ToolBarModel::HitTest(BarPoint p) const
{
    // Records may have changed since the last Layout, hence both limits. Where shared borders
    // overlap, the earlier item wins.
    for (std::size_t i = 0; i < rects_.size() && i < records_.size(); ++i)
        if (rects_[i].contains(p))
            return static_cast<int>(i);
    return -1;
}

// Turns a pointer position into the gap where a drop would go; index i means before item i. The
// line marks that gap, and is left unset for a delete or a drop at the end.
DropMarker ToolBarModel::MarkerAt(BarPoint p, bool overBar) const
{
    DropMarker marker;
    if (!overBar) {
        marker.index = kDropDelete;
        return marker;
    }
    int i = HitTest(p);
    if (i < 0) {
        // Past the last item (or on an empty bar): the end of the bar.
        marker.index = static_cast<int>(records_.size());
        return marker;
    }
    const BarRect& r = rects_[static_cast<std::size_t>(i)];
    // For an item from 10 to 34 the middle is 22: x = 21 drops before it and marks 8 to 13, x = 22
    // drops after it.
    bool firstHalf = horizontal_ ? p.x < r.left + r.width() / 2 : p.y < r.top + r.height() / 2;
    marker.index = firstHalf ? i : i + 1;
    if (horizontal_) {
        int x = firstHalf ? r.left : r.right;
        marker.line = {x - 2, r.top, x + 3, r.bottom};
    } else {
        int y = firstHalf ? r.top : r.bottom;
        marker.line = {r.left, y - 2, r.right, y + 3};
    }
    return marker;
}

bool ToolBarModel::DropNew(const ButtonRecord& record, int index)
{
    pressed_ = -1;
    if (index < 0)
        return false;
    if (record.isListBox() && !horizontal_) {
        platform::messages().show("List boxes may not by used in vertical toolbars.", "", platform::mb::Ok);
        return false;
    }
    auto at = static_cast<std::size_t>(std::min<int>(index, static_cast<int>(records_.size())));
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), ButtonRecord{});
    // Only the kind bits are taken over, so a dropped button does not arrive pressed, greyed or
    // checked.
    SetButtonInfo(at, record.id, record.style & tbs::KindMask, record.image, record.bitmap);
    modified_ = true;
    return true;
}

// Carries out a drag of item i to gap d. Short moves edit spacing: a drop on the item itself adds
// a separator beside it, and a drop just across a neighbouring separator removes that separator.
// Other drops move the item.
void ToolBarModel::DropMoved(int i, int d)
{
    int count = static_cast<int>(records_.size());
    if (i < 0 || i >= count || d == kDropNone)
        return;
    auto at = [&](int k) { return k >= 0 && k < count ? &records_[static_cast<std::size_t>(k)] : nullptr; };
    auto index = [](int k) { return static_cast<std::size_t>(k); };
    if (d == kDropDelete) {
        DeleteRecord(index(i));
    } else if (d == i) {
        // Dropped on its own first half, the item gets a separator after it unless one is there;
        // the last item gets one at the end.
        if (!at(i + 1) || !at(i + 1)->isSeparator())
            InsertSeparator(index(i + 1));
    } else if (d == i + 1) {
        // Dropped on its own second half, the item gets the separator in front.
        if (!at(i)->isSeparator())
            InsertSeparator(index(i));
    } else if (d == i - 1) {
        // With A, separator, B, dragging B to gap 1 removes the separator; with A, B, C, dragging
        // C to gap 1 gives A, C, B.
        if (at(i - 1)->isSeparator())
            DeleteRecord(index(i - 1));
        else
            MoveRecord(index(i), index(i - 1));
    } else if (d == i + 2) {
        if (at(i + 1) && at(i + 1)->isSeparator())
            DeleteRecord(index(i + 1));
        else
            MoveRecord(index(i), index(std::min(d, count)));
    } else if (d >= 0) {
        MoveRecord(index(i), index(std::min(d, count)));
    }
    modified_ = true;
}

void ToolBarModel::InsertSeparator(std::size_t index)
{
    pressed_ = -1;
    index = std::min(index, records_.size());
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(index), Separator(metrics_.separatorWidth()));
}

void ToolBarModel::DeleteRecord(std::size_t index)
{
    // Inserting, deleting or moving shifts indexes, so a press in progress is dropped.
    pressed_ = -1;
    if (index < records_.size())
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ToolBarModel::MoveRecord(std::size_t from, std::size_t to)
{
    pressed_ = -1;
    if (from >= records_.size() || to > records_.size() || to == from)
        return;
    ButtonRecord moved = records_[from];
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(from));
    // The target counts gaps in the list before the removal. Moving A in A, B, C to gap 2 leaves
    // B, C, so the target drops to 1 and gives B, A, C.
    if (to > from)
        --to;
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

bool ToolBarModel::OnRightEdge(BarPoint p, std::size_t index) const
{
    if (!horizontal_ || index >= records_.size() || index >= rects_.size() || !records_[index].isListBox())
        return false;
    const BarRect& r = rects_[index];
    // The grip is wider than the edge itself: for a right edge at 100 it spans 94 to 101, and it
    // reaches 3 pixels above and below.
    BarRect strip{r.right - 6, r.top - 3, r.right + 1, r.bottom + 3};
    return strip.contains(p);
}

void ToolBarModel::SetListBoxWidth(std::size_t index, int width)
{
    if (index >= records_.size() || !records_[index].isListBox())
        return;
    // The upper limit is the one IsStorableRecord applies, so a resized list box can be loaded
    // again. The rectangles do not change until the next Layout.
    records_[index].image = std::clamp(width, metrics_.buttonWidth, kMaxItemWidth);
    modified_ = true;
}

} // namespace korvalen
