#include "schematic/dialogs/parts_bin_bar.h"

#include "platform/message_service.h"
#include "schematic/document/part_browser_driver.h"

#include <algorithm>

namespace schematic {

double BinSymbolScale(double cellWidth, double symbolRoom, double symbolWidth, double symbolHeight)
{
    double scale = 1;
    if (symbolWidth > 0)
        scale = std::min(scale, 0.8 * cellWidth / symbolWidth);
    if (symbolHeight > 0)
        scale = std::min(scale, 0.8 * symbolRoom / symbolHeight);
    return std::max(scale, 0.0);
}

std::vector<std::string> WrapDescription(const std::string& description, std::int32_t maxWidth,
                                         const std::function<std::int32_t(const std::string&)>& widthOf)
{
    constexpr const char* kBreaks = " \t\r\n";
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = description.find_first_not_of(kBreaks);
    while (at != std::string::npos) {
        const std::size_t end = description.find_first_of(kBreaks, at);
        const std::string word = description.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.empty()) {
            line = word;
        } else if (widthOf(line + " " + word) <= maxWidth) {
            line += " " + word;
        } else {
            lines.push_back(line);
            line = word;
        }
        at = end == std::string::npos ? end : description.find_first_not_of(kBreaks, end);
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void PartsBinBarModel::LoadTabs(std::vector<PreferredPartsTab> tabs)
{
    m_tabs = std::move(tabs);
    m_listPositions.assign(m_tabs.size(), 0);
    m_currentTab = m_tabs.empty() ? -1 : 0;
    m_firstVisible = 0;
}

const std::vector<std::string>* PartsBinBarModel::CurrentLines() const
{
    return m_currentTab < 0 ? nullptr : &m_tabs[static_cast<std::size_t>(m_currentTab)].lines;
}

const std::string& PartsBinBarModel::CurrentTabName() const
{
    static const std::string kNone;
    return m_currentTab < 0 ? kNone : m_tabs[static_cast<std::size_t>(m_currentTab)].name;
}

std::int32_t PartsBinBarModel::ListPosition() const
{
    return m_currentTab < 0 ? 0 : m_listPositions[static_cast<std::size_t>(m_currentTab)];
}

bool PartsBinBarModel::FitTabs(int fitting)
{
    if (m_tabs.empty())
        return false;
    const int visible = std::max(1, std::min(TabCount(), fitting));
    m_currentTab = std::min(m_currentTab, TabCount() - 1);
    m_firstVisible = std::max(0, m_currentTab - visible + 1);
    return fitting < TabCount() || m_firstVisible != 0;
}

int PartsBinBarModel::TabAtButton(int button) const
{
    const int tab = m_firstVisible + button;
    return button >= 0 && tab < TabCount() ? tab : -1;
}

void PartsBinBarModel::SelectTab(int tab)
{
    if (tab >= 0 && tab < TabCount())
        m_currentTab = tab;
}

void PartsBinBarModel::ShowTab(int tab, int fitting)
{
    if (tab < 0 || tab >= TabCount())
        return;
    const int visible = std::max(1, std::min(fitting, TabCount()));
    m_firstVisible = std::max(0, tab - visible + 1);
    SelectTab(tab);
}

bool PartsBinBarModel::ScrollTabs(bool down, int fitting)
{
    const int visible = std::max(1, fitting);
    if (visible >= TabCount())
        return false;
    if (down && m_firstVisible < TabCount() - visible)
        ++m_firstVisible;
    else if (!down && m_firstVisible > 0)
        --m_firstVisible;
    else
        return false;
    // The current tab moves along so that it stays visible.
    if (m_currentTab < m_firstVisible)
        m_currentTab = m_firstVisible;
    else if (m_currentTab > m_firstVisible + visible - 1)
        m_currentTab = m_firstVisible + visible - 1;
    return true;
}

std::int32_t PartsBinBarModel::ListRange(std::int32_t visibleCells) const
{
    const std::vector<std::string>* lines = CurrentLines();
    return lines ? std::max<std::int32_t>(0, static_cast<std::int32_t>(lines->size()) - visibleCells) : 0;
}

bool PartsBinBarModel::ScrollList(BinScroll action, std::int32_t thumb, std::int32_t visibleCells)
{
    if (m_currentTab < 0)
        return false;
    std::int32_t& position = m_listPositions[static_cast<std::size_t>(m_currentTab)];
    const std::int32_t last = ListRange(visibleCells);
    const std::int32_t page = std::max<std::int32_t>(1, visibleCells);
    std::int32_t next = position;
    switch (action) {
    case BinScroll::LineUp: next = position > 0 ? position - 1 : position; break;
    case BinScroll::PageUp: next = std::max(0, position - page); break;
    case BinScroll::LineDown: next = position < last ? position + 1 : position; break;
    case BinScroll::PageDown: next = std::max(position, std::min(last, position + page)); break;
    case BinScroll::Thumb: next = thumb >= 0 && thumb <= last ? thumb : position; break;
    }
    if (next == position)
        return false;
    position = next;
    return true;
}

int PartsBinBarModel::LineAtDepth(std::int32_t depth, std::int32_t pitch) const
{
    const std::vector<std::string>* lines = CurrentLines();
    if (!lines || depth < 0 || pitch <= 0)
        return -1;
    const std::int64_t line = depth / pitch + static_cast<std::int64_t>(ListPosition());
    return line < static_cast<std::int64_t>(lines->size()) ? static_cast<int>(line) : -1;
}

void PartsBinBarModel::NoteError(const std::string& text, ErrorKind kind)
{
    m_errors.emplace(text, kind); // a text already noted keeps its kind
}

std::string PartsBinBarModel::TakeErrorReport()
{
    std::string body;
    for (auto& [text, kind] : m_errors) {
        if (kind == BadSymbolPath)
            body += "\nThe symbol pathname \"" + text + "\" is invalid.";
        else if (kind == BadLine)
            body += "\nThe format of file line \"" + text + "\" is invalid.";
        kind = Reported;
    }
    return body.empty() ? body : "Errors in file \"" + CurrentTabName() + ".@@@\":" + body;
}

std::string PreferredPartMenuText(const std::vector<CDravDrawing::MenuEntry>& menu, int command)
{
    for (const CDravDrawing::MenuEntry& entry : menu) {
        if (command != 0 && entry.command == command)
            return entry.text;
        if (std::string text = PreferredPartMenuText(entry.popup, command); !text.empty())
            return text;
    }
    return {};
}

std::int32_t PartIdForBinEntry(CPartBrowserDriver& browser, const std::string& name)
{
    const std::int32_t id = browser.GetNewPartId(name, 0);
    if (id >= 0)
        return id;
    platform::messages().show("The part \"" + name + "\" was not found in the database.", "Dravmont Error",
                              platform::mb::Ok | platform::mb::IconError);
    return -1;
}

} // namespace schematic
