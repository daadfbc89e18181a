#include "viewer/shell/tool_bar_model.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace viewershell {
namespace {

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetLe(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct DefaultTip {
    std::uint32_t id;
    const char* tip;
};

// The tool tips of the default buttons, for owners that give no texts.
constexpr std::array<DefaultTip, 22> kDefaultTips{{
    {57600, "New"},           {57601, "Open"},          {57603, "Save"},
    {57609, "Print Preview"}, {32801, "Schematic"},     {32799, "Marriks"},
    {32806, "Edit Text"},     {32800, "Run Simulation"}, {32916, "Normal"},
    {32859, "Zoom"},          {32858, "Highlight Zero"}, {2001, "Active Plot"},
    {32802, "Do Script"},     {32885, "Abort Script"},  {32869, "Link All Y"},
    {32867, "Unlink All Y"},  {32871, "Tile All Y"},    {57651, "Tile Horizontally"},
    {57652, "Tile Vertically"}, {57650, "Cascade Windows"}, {57666, "Help Index"},
    {57669, "Help"},
}};

// Old single-sequence image index -> strip and image.
constexpr std::array<std::array<int, 2>, 19> kOldImages{{{0, 0},
                                                         {0, 1},
                                                         {0, 3},
                                                         {0, 10},
                                                         {3, 0},
                                                         {3, 1},
                                                         {3, 2},
                                                         {3, 3},
                                                         {4, 1},
                                                         {4, 2},
                                                         {3, 5},
                                                         {3, 6},
                                                         {5, 0},
                                                         {5, 1},
                                                         {5, 2},
                                                         {5, 9},
                                                         {4, 0},
                                                         {5, 10},
                                                         {5, 11}}};

std::string BarEntry(const char* name, int barId) { return std::string(name) + ":" + std::to_string(barId); }

} // namespace

ButtonRecord Button(std::uint32_t id, int strip, int image) { return {id, tbs::Push, strip, image}; }
ButtonRecord Separator(int width) { return {0, tbs::Separator, 0, width}; }
ButtonRecord ListBox(std::uint32_t id, int width) { return {id, tbs::ListBox, 0, width}; }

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
        paths.emplace_back(slot, ::strnlen(slot, kPathSlotBytes));
    }
    return paths;
}

std::vector<ButtonRecord> DefaultMainBarRecords()
{
    return {Button(57600, 0, 0),  Button(57601, 0, 1),  Button(57603, 0, 3),  Button(57609, 0, 10),
            Separator(),          Button(32801, 3, 0),  Button(32799, 3, 1),  Button(32806, 3, 2),
            Button(32800, 3, 3),  Separator(),          Button(32916, 4, 0),  Button(32859, 4, 1),
            Button(32858, 4, 2),  Separator(),          ListBox(2001, 130),   Button(32802, 3, 5),
            Button(32885, 3, 6),  Button(32869, 4, 6),  Button(32867, 4, 8),  Button(32871, 4, 10),
            Separator(),          Button(57651, 5, 0),  Button(57652, 5, 1),  Button(57650, 5, 2),
            Separator(),          Button(57666, 7, 0),  Button(57669, 7, 1)};
}

void UpgradeStoredToolBar(std::string_view profile, int barId)
{
    if (platform::getProfileInt(profile, kToolBarSection, "TBVersion", 0) >= 1)
        return;
    platform::writeProfileInt(profile, kToolBarSection, "TBVersion", 1);
    std::string dataEntry = BarEntry("TBData", barId);
    std::optional<std::vector<std::uint8_t>> bytes = platform::getProfileBinary(profile, kToolBarSection, dataEntry);
    if (!bytes)
        return;
    std::vector<std::uint8_t>& data = *bytes;
    for (std::size_t at = 0; at + kRecordBytes <= data.size(); at += kRecordBytes) {
        ButtonRecord r = UnpackRecords({data.begin() + static_cast<std::ptrdiff_t>(at),
                                        data.begin() + static_cast<std::ptrdiff_t>(at + kRecordBytes)},
                                       1)[0];
        // An old index past the table has no image of the newer form; it stays as it was.
        if (r.isSeparator() || r.bitmap != 0 || r.image < 0 || r.image >= static_cast<int>(kOldImages.size()))
            continue;
        const auto& [strip, image] = kOldImages[static_cast<std::size_t>(r.image)];
        r.bitmap = strip;
        r.image = image;
        std::vector<std::uint8_t> packed = PackRecords({r});
        std::copy(packed.begin(), packed.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    }
    platform::writeProfileBinary(profile, kToolBarSection, dataEntry, data.data(), data.size());
}

std::vector<BarRect> PlacePalette(const std::vector<ButtonRecord>& records, BarRect area, const BarMetrics& metrics)
{
    std::vector<BarRect> places(records.size());
    int x = area.left;
    int y = area.top;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ButtonRecord& r = records[i];
        if (y + metrics.buttonHeight > area.bottom)
            break;
        if (r.isSeparator()) {
            x += metrics.separatorWidth();
        } else {
            int w = r.isListBox() ? r.image : metrics.buttonWidth;
            if (r.isListBox() && x + w > area.right && x > area.left) {
                x = area.left;
                y += metrics.buttonHeight;
                if (y + metrics.buttonHeight > area.bottom)
                    break;
            }
            places[i] = {x, y, x + w, y + metrics.buttonHeight};
            x += w;
        }
        if (x + metrics.buttonWidth > area.right) {
            x = area.left;
            y += metrics.buttonHeight;
        }
    }
    return places;
}

std::optional<BarPoint> CustomizeDialogPlace(BarRect bar, BarRect dialog, int desktopBottom)
{
    if (bar.width() <= bar.height())
        return std::nullopt;
    int x = bar.left + (bar.width() - dialog.width()) / 2;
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

std::string ToolBarModel::Entry(const char* name) const { return BarEntry(name, barId_); }

void ToolBarModel::SetRecords(std::vector<ButtonRecord> records)
{
    records_.clear();
    for (std::size_t i = 0; i < records.size(); ++i)
        SetButtonInfo(i, records[i].id, records[i].style, records[i].image, records[i].bitmap);
}

void ToolBarModel::SetButtonInfo(std::size_t index, std::uint32_t id, std::uint32_t style, int value, int bitmap)
{
    if (index >= records_.size())
        records_.resize(index + 1);
    ButtonRecord& r = records_[index];
    r.id = id;
    r.style = style;
    if (r.isSeparator()) {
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
    if (path.empty() || path.front() == '/' || bitmapFolder_.empty())
        return path;
    return bitmapFolder_ + (bitmapFolder_.back() == '/' ? "" : "/") + path;
}

std::optional<std::vector<ButtonRecord>> ToolBarModel::ReadStored() const
{
    int count = platform::getProfileInt(profile_, kToolBarSection, Entry("TBCount"), 0);
    if (count <= 0)
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = platform::getProfileBinary(profile_, kToolBarSection, Entry("TBData"));
    if (!bytes)
        return std::nullopt;
    std::vector<ButtonRecord> records = UnpackRecords(*bytes, static_cast<std::size_t>(count));
    if (records.empty())
        return std::nullopt;
    return records;
}

bool ToolBarModel::RestoreFileButtons(std::vector<ButtonRecord>& records) const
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
        if (!bitmapFolder_.empty() && path.size() >= bitmapFolder_.size() &&
            platform::equalsNoCase(path.substr(0, bitmapFolder_.size()), bitmapFolder_))
            path.erase(0, bitmapFolder_.size());
        // The current list decides the image: its order may differ from the stored one.
        auto listed = std::find_if(filePaths_.begin(), filePaths_.end(),
                                   [&](const std::string& p) { return !path.empty() && platform::equalsNoCase(p, path); });
        auto owner = std::find_if(idToPath_.begin(), idToPath_.end(),
                                  [&](const auto& e) { return !path.empty() && platform::equalsNoCase(e.second, path); });
        if (listed == filePaths_.end() || owner == idToPath_.end()) {
            platform::messages().beep(platform::mb::IconWarning);
            platform::messages().show("The bitmap '" + path + "' cannot be found.\r\n" +
                                          "Therefore, the button will be deleted from the toolbar.",
                                      "Restoring Tool Bar", platform::mb::Ok | platform::mb::IconWarning);
            it = records.erase(it);
            changed = true;
            continue;
        }
        auto image = static_cast<std::int32_t>(listed - filePaths_.begin());
        std::uint32_t id = platform::equalsNoCase(idToPath_.count(it->id) ? idToPath_.at(it->id) : "", path)
                               ? it->id
                               : owner->first;
        changed = changed || id != it->id || image != it->image;
        it->id = id;
        it->image = image;
        ++it;
    }
    return changed;
}

bool ToolBarModel::LoadState(const std::vector<ButtonRecord>& defaults)
{
    defaults_ = defaults;
    restoreChanged_ = false;
    std::vector<ButtonRecord> records = defaults;
    if (std::optional<std::vector<ButtonRecord>> stored = ReadStored()) {
        restoreChanged_ = RestoreFileButtons(*stored);
        records = std::move(*stored);
    }
    SetRecords(records);
    modified_ = false;
    if (restoreChanged_)
        SaveState();
    return !records_.empty();
}

void ToolBarModel::SaveState()
{
    platform::writeProfileInt(profile_, kToolBarSection, Entry("TBCount"), static_cast<int>(records_.size()));
    std::vector<std::uint8_t> data = PackRecords(records_);
    platform::writeProfileBinary(profile_, kToolBarSection, Entry("TBData"), data.data(), data.size());
    modified_ = false;
    if (filePaths_.empty()) {
        platform::deleteProfileEntry(profile_, kToolBarSection, Entry("TBBmpCount"));
        platform::deleteProfileEntry(profile_, kToolBarSection, Entry("TBBmpPaths"));
        return;
    }
    platform::writeProfileInt(profile_, kToolBarSection, Entry("TBBmpCount"), static_cast<int>(filePaths_.size()));
    std::vector<std::uint8_t> paths = PackPaths(filePaths_);
    platform::writeProfileBinary(profile_, kToolBarSection, Entry("TBBmpPaths"), paths.data(), paths.size());
}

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
    if (auto it = idToDescription_.find(id); it != idToDescription_.end())
        return it->second;
    if (commandText_) {
        std::string text = commandText_(id);
        if (!text.empty())
            return text;
    }
    for (const DefaultTip& tip : kDefaultTips)
        if (tip.id == id)
            return std::string(tip.tip) + "\n" + tip.tip;
    return {};
}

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
    for (std::size_t i = 0; i < rects_.size() && i < records_.size(); ++i)
        if (rects_[i].contains(p))
            return static_cast<int>(i);
    return -1;
}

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
    if (index < 0)
        return false;
    if (record.isListBox() && !horizontal_) {
        platform::messages().show("List boxes may not by used in vertical toolbars.", "", platform::mb::Ok);
        return false;
    }
    auto at = static_cast<std::size_t>(std::min<int>(index, static_cast<int>(records_.size())));
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), ButtonRecord{});
    SetButtonInfo(at, record.id, record.style & tbs::KindMask, record.image, record.bitmap);
    modified_ = true;
    return true;
}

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
        if (!at(i + 1) || !at(i + 1)->isSeparator())
            InsertSeparator(index(i + 1));
    } else if (d == i + 1) {
        if (!at(i)->isSeparator())
            InsertSeparator(index(i));
    } else if (d == i - 1) {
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
    index = std::min(index, records_.size());
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(index), Separator(metrics_.separatorWidth()));
}

void ToolBarModel::DeleteRecord(std::size_t index)
{
    if (index < records_.size())
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ToolBarModel::MoveRecord(std::size_t from, std::size_t to)
{
    if (from >= records_.size() || to > records_.size() || to == from)
        return;
    ButtonRecord moved = records_[from];
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(from));
    if (to > from)
        --to;
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

bool ToolBarModel::OnRightEdge(BarPoint p, std::size_t index) const
{
    if (!horizontal_ || index >= records_.size() || index >= rects_.size() || !records_[index].isListBox())
        return false;
    const BarRect& r = rects_[index];
    BarRect strip{r.right - 6, r.top - 3, r.right + 1, r.bottom + 3};
    return strip.contains(p);
}

void ToolBarModel::SetListBoxWidth(std::size_t index, int width)
{
    if (index >= records_.size() || !records_[index].isListBox())
        return;
    records_[index].image = std::max(width, metrics_.buttonWidth);
    modified_ = true;
}

} // namespace viewershell
