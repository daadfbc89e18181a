#include "schematic/dialogs/parts_bin_editor.h"

#include "platform/message_service.h"
#include "platform/paths.h"

#include <algorithm>
#include <cctype>

namespace schematic {

namespace {

constexpr const char* kPartsBinCaption = "Parts Bin Editor";
constexpr std::string_view kWhiteSpace = " \t\r\n";

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

std::string LowerBinName(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Ask(const std::string& question, const char* caption)
{
    return platform::messages().show(question, caption, platform::mb::YesNo | platform::mb::IconQuestion) ==
           platform::id::Yes;
}

void RefuseBinEdit(const std::string& text)
{
    platform::messages().beep(platform::mb::IconError);
    platform::messages().show(text, kPartsBinCaption, platform::mb::IconError);
}

} // namespace

BrowserPart MakeBrowserPart(const std::string& type, const std::string& subType, const std::string& partText,
                            const std::string& symbolPath)
{
    BrowserPart part{type, subType, partText, {}, symbolPath};
    const std::size_t split = partText.find_first_of(" \t");
    if (split != std::string::npos) {
        part.name = partText.substr(0, split);
        const std::size_t rest = partText.find_first_not_of(kWhiteSpace, split);
        part.description = rest == std::string::npos ? std::string() : partText.substr(rest);
    }
    const std::size_t dv = LowerBinName(symbolPath).find("\\dv\\");
    if (dv != std::string::npos)
        part.path = symbolPath.substr(dv + 3);
    return part;
}

PartsBinEditorModel::PartsBinEditorModel(const std::vector<PreferredPartsTab>& tabs, int currentTab,
                                         BrowserPart browserPart)
    : m_browserPart(std::move(browserPart))
{
    for (const PreferredPartsTab& tab : tabs) {
        EditedTab edited{tab.name, tab.name, {}, false};
        for (const std::string& line : tab.lines)
            edited.entries.push_back(TabEntryOfLine(line));
        m_tabs.push_back(std::move(edited));
    }
    if (currentTab >= 0 && currentTab < static_cast<int>(m_tabs.size()))
        ChooseTab(currentTab);
    else
        ChooseFirstTab();
}

std::vector<int> PartsBinEditorModel::TabList() const
{
    std::vector<int> list;
    for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i)
        if (!m_tabs[static_cast<std::size_t>(i)].currentName.empty())
            list.push_back(i);
    std::stable_sort(list.begin(), list.end(), [this](int a, int b) {
        return LowerBinName(m_tabs[static_cast<std::size_t>(a)].currentName) <
               LowerBinName(m_tabs[static_cast<std::size_t>(b)].currentName);
    });
    return list;
}

void PartsBinEditorModel::ChooseFirstTab()
{
    const std::vector<int> list = TabList();
    if (list.empty()) {
        m_currentTab = -1;
        m_currentPart = -1;
    } else {
        ChooseTab(list.front());
    }
}

void PartsBinEditorModel::ChooseTab(int tab)
{
    if (tab < 0 || tab >= static_cast<int>(m_tabs.size()) || m_tabs[static_cast<std::size_t>(tab)].currentName.empty())
        return;
    m_currentTab = tab;
    const std::vector<int> parts = PartList();
    m_currentPart = parts.empty() ? -1 : parts.front();
}

EditedTab* PartsBinEditorModel::Current()
{
    return m_currentTab < 0 ? nullptr : &m_tabs[static_cast<std::size_t>(m_currentTab)];
}

const EditedTab* PartsBinEditorModel::Current() const
{
    return m_currentTab < 0 ? nullptr : &m_tabs[static_cast<std::size_t>(m_currentTab)];
}

std::vector<int> PartsBinEditorModel::PartList() const
{
    std::vector<int> list;
    const EditedTab* tab = Current();
    if (!tab)
        return list;
    for (int i = 0; i < static_cast<int>(tab->entries.size()); ++i)
        if (!tab->entries[static_cast<std::size_t>(i)].name.empty())
            list.push_back(i);
    std::stable_sort(list.begin(), list.end(), [tab](int a, int b) {
        return LowerBinName(tab->entries[static_cast<std::size_t>(a)].name) <
               LowerBinName(tab->entries[static_cast<std::size_t>(b)].name);
    });
    return list;
}

void PartsBinEditorModel::ChoosePart(int part)
{
    const std::vector<int> list = PartList();
    if (std::find(list.begin(), list.end(), part) != list.end())
        m_currentPart = part;
}

std::string PartsBinEditorModel::ChosenDescription() const
{
    const EditedTab* tab = Current();
    return tab && m_currentPart >= 0 ? tab->entries[static_cast<std::size_t>(m_currentPart)].description
                                     : std::string();
}

bool PartsBinEditorModel::NameAllowed(const std::string& name, int except) const
{
    std::string problem = TabNameProblem(name);
    for (int i = 0; problem.empty() && i < static_cast<int>(m_tabs.size()); ++i)
        if (i != except && platform::equalNamesNoCase(m_tabs[static_cast<std::size_t>(i)].currentName, name))
            problem = "There is already a tab named \"" + name + "\".";
    if (problem.empty())
        return true;
    RefuseBinEdit(problem);
    return false;
}

bool PartsBinEditorModel::RenameTab(const std::string& typed)
{
    const std::string name = Trim(typed);
    EditedTab* tab = Current();
    if (!tab || name.empty() || name == tab->currentName || !NameAllowed(name, m_currentTab))
        return false;
    tab->currentName = name;
    return true;
}

bool PartsBinEditorModel::AddTab(const std::string& typed)
{
    const std::string name = Trim(typed);
    if (name.empty() || !NameAllowed(name, -1))
        return false;
    m_tabs.push_back(EditedTab{name, {}, {}, false});
    ChooseTab(static_cast<int>(m_tabs.size()) - 1);
    return true;
}

bool PartsBinEditorModel::DeleteTab()
{
    EditedTab* tab = Current();
    if (!tab) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    if (!Ask("Are you sure you want to delete the \"" + tab->currentName + "\" Tab?", "Delete Tab"))
        return false;
    const std::vector<int> before = TabList();
    const auto at = std::find(before.begin(), before.end(), m_currentTab) - before.begin();
    tab->entries.clear();
    tab->currentName.clear();
    tab->modified = false;
    const std::vector<int> after = TabList();
    if (after.empty()) {
        m_currentTab = -1;
        m_currentPart = -1;
    } else {
        ChooseTab(after[static_cast<std::size_t>(std::min<std::ptrdiff_t>(at, std::ssize(after) - 1))]);
    }
    return true;
}

bool PartsBinEditorModel::DeletePart()
{
    EditedTab* tab = Current();
    if (!tab || m_currentPart < 0) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    const std::string& name = tab->entries[static_cast<std::size_t>(m_currentPart)].name;
    if (!Ask("Are you sure you want to delete the part \"" + name + "\"", kPartsBinCaption))
        return false;
    const std::vector<int> before = PartList();
    const auto at = std::find(before.begin(), before.end(), m_currentPart) - before.begin();
    tab->entries.erase(tab->entries.begin() + m_currentPart);
    tab->modified = true;
    const std::vector<int> after = PartList();
    m_currentPart =
        after.empty() ? -1 : after[static_cast<std::size_t>(std::min<std::ptrdiff_t>(at, std::ssize(after) - 1))];
    return true;
}

bool PartsBinEditorModel::SetChosenDescription(const std::string& text)
{
    EditedTab* tab = Current();
    if (!tab || m_currentPart < 0)
        return false;
    TabEntry& entry = tab->entries[static_cast<std::size_t>(m_currentPart)];
    if (entry.description == text)
        return false;
    entry.description = text;
    tab->modified = true;
    return true;
}

bool PartsBinEditorModel::AddBrowserPart()
{
    EditedTab* tab = Current();
    if (!tab || m_browserPart.name.empty() || m_browserPart.path.empty()) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    for (int part : PartList()) {
        if (platform::equalNamesNoCase(tab->entries[static_cast<std::size_t>(part)].name, m_browserPart.name)) {
            m_currentPart = part;
            platform::messages().beep(platform::mb::IconError);
            return false;
        }
    }
    tab->entries.push_back(TabEntry{m_browserPart.name, m_browserPart.description, m_browserPart.path, {}});
    tab->modified = true;
    m_currentPart = static_cast<int>(tab->entries.size()) - 1;
    return true;
}

bool PartsBinEditorModel::HasChanges() const
{
    return std::any_of(m_tabs.begin(), m_tabs.end(),
                       [](const EditedTab& t) { return t.modified || t.currentName != t.loadedName; });
}

PartsBinEditorResult PartsBinEditorModel::ApplyOk(const std::string& folder) const
{
    PartsBinEditorResult result;
    result.accepted = HasChanges();
    if (const EditedTab* tab = Current())
        result.chosenTab = tab->currentName;
    auto note = [&result](const ExportResult& r) {
        if (!r.ok)
            result.errors.push_back(r.error);
    };
    // Deleted and renamed tabs give up their files first, so that a name
    // freed by one tab can be taken by another.
    for (const EditedTab& tab : m_tabs)
        if (!tab.loadedName.empty() && tab.currentName != tab.loadedName)
            note(RetireTabFile(folder, tab.loadedName));
    for (const EditedTab& tab : m_tabs) {
        const bool renamedOrAdded = !tab.currentName.empty() && tab.currentName != tab.loadedName;
        if (renamedOrAdded || (!tab.currentName.empty() && tab.modified))
            note(WriteTabFile(folder, tab.currentName, tab.entries));
    }
    return result;
}

bool PartsBinEditorModel::ConfirmSaveOnClose() const
{
    if (!HasChanges())
        return false;
    platform::messages().beep(platform::mb::IconInformation);
    return platform::messages().show(
               "You have made changes to the part bin.\r\nDo you want to save them before closing?", "Part Bin Editor",
               platform::mb::YesNo | platform::mb::IconQuestion) == platform::id::Yes;
}

platform::Point32 PositionNear(const platform::Rect32& browser, std::int32_t width, std::int32_t height,
                               std::int32_t screenWidth, std::int32_t screenHeight)
{
    std::int32_t x = browser.left + (browser.width() - width) / 2;
    x = std::max(0, std::min(x, screenWidth - width));
    std::int32_t y;
    if (screenHeight - browser.bottom >= browser.top)
        y = browser.bottom + height <= screenHeight ? browser.bottom : screenHeight - height;
    else
        y = browser.top - height >= 0 ? browser.top - height : 0;
    return {x, y};
}

} // namespace schematic
