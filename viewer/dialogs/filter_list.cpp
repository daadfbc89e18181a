/*
 * Builds the list of import filters from two profile lists and answers lookups by command id,
 * ProgID or file name. Load reads both lists through ReadFilterEntries and passes them to
 * LoadFrom, which appends through Add. An entry's position gives its command id, so the order of
 * entries matters, and a new load replaces the whole list. A file name is turned into a ProgID,
 * which must then be found in the list.
 */
#include "viewer/dialogs/filter_list.h"

#include "common/text_utils.h"
#include "platform/registry.h"

#include <strings.h>

namespace viewerdlg {

namespace {

constexpr std::size_t kMaxNameLength = 260;

bool equal_filter_no_case(std::string_view a, std::string_view b)
{
    // The sizes are compared first because strncasecmp looks at no more than a.size() characters;
    // without that test a would also equal a longer b that starts with it.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ends_with_no_case(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && equal_filter_no_case(text.substr(text.size() - end.size()), end);
}

// The file-type patterns of an entry's text: the words between its first
// "(" (not the first character) and the first ")" after it.
std::vector<std::string> patterns_of(const std::string& text)
{
    std::vector<std::string> patterns;
    const std::size_t open = text.find('(');
    if (open == std::string::npos || open == 0)
        return patterns;
    const std::size_t close = text.find(')', open);
    if (close == std::string::npos)
        return patterns;
    std::string word;
    // The closing parenthesis takes part in the loop as a separator, so that the last word is
    // stored too: "CSDF Files (*.csd;*.txt)" gives *.csd and *.txt. Empty words between two
    // separators are dropped.
    for (std::size_t i = open + 1; i <= close; ++i) {
        const char c = text[i];
        if (c == ';' || c == ',' || c == ' ' || c == ')') {
            if (!word.empty())
                patterns.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return patterns;
}

// The extension of a name: from its last "." on, leading blanks removed,
// when at least two characters precede that ".".
std::string extension_of(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // A one-letter base name counts as having no extension: in a.csd the dot is at 1 and the
    // result is empty, in ab.csd it is at 2 and the result is .csd.
    if (dot == std::string::npos || dot < 2)
        return {};
    std::string ext = name.substr(dot);
    ext.erase(0, ext.find_first_not_of(' '));
    return ext;
}

} // namespace

std::string ProgIdOfEntry(std::string_view entry)
{
    const std::size_t at = entry.find(kProjectSuffix);
    return std::string(entry.substr(0, at));
}

void FilterList::Add(const FilterEntry& entry)
{
    // Taken before the entry is appended, while the size is still the index the entry will get:
    // the third entry gets 40002.
    const int command = kFilterCommandBase + static_cast<int>(entries_.size());
    if (entry.prog_id == kLiveSimulationProgId)
        active_simulation_command = command;
    else if (entry.prog_id == kProjectOutputEntry)
        project_output_command = command;
    else if (entry.prog_id == kListingProgId)
        output_file_command = command;
    entries_.push_back(entry);
}

void FilterList::LoadFrom(const std::vector<FilterEntry>& machine, const std::vector<FilterEntry>& user)
{
    entries_.clear();
    for (const FilterEntry& e : machine)
        Add(e);
    for (const FilterEntry& e : user) {
        bool listed = false;
        for (const FilterEntry& m : machine)
            listed = listed || equal_filter_no_case(m.prog_id, e.prog_id);
        if (!listed)
            Add(e);
    }
}

void FilterList::Load()
{
    LoadFrom(ReadFilterEntries(true), ReadFilterEntries(false));
}

const FilterEntry* FilterList::EntryForCommand(int command) const
{
    // Tested before the cast below, since a negative difference would become a huge unsigned
    // index.
    if (command < kFilterCommandBase)
        return nullptr;
    const auto index = static_cast<std::size_t>(command - kFilterCommandBase);
    // The pointer leads into entries_, so it does not outlive the next load.
    return index < entries_.size() ? &entries_[index] : nullptr;
}

bool FilterList::HasProgId(std::string_view prog_id) const
{
    for (const FilterEntry& e : entries_)
        if (equal_filter_no_case(e.prog_id, prog_id))
            return true;
    return false;
}

std::string FilterList::ProgIdForFileName(const std::string& name, bool& use_file_name) const
{
    use_file_name = true;
    std::string prog_id;
    if (ends_with_no_case(name, ".cir")) {
        use_file_name = false;
        prog_id = kLiveSimulationProgId;
    } else if (ends_with_no_case(name, ".out")) {
        prog_id = kListingProgId;
    } else if (const std::string ext = extension_of(name); !ext.empty()) {
        // The search stops after the first entry with a matching pattern, so list order decides
        // between filters for one extension, and machine entries come before the user's.
        for (const FilterEntry& e : entries_) {
            for (const std::string& pattern : patterns_of(e.text))
                if (MatchWildcardPrefix(pattern.c_str(), ext.c_str()))
                    prog_id = e.prog_id;
            if (!prog_id.empty())
                break;
        }
    }
    // The fixed ProgIDs for .cir and .out count only when they are listed. For an unlisted .cir
    // the result is empty, yet use_file_name is already false.
    return prog_id.empty() || !HasProgId(prog_id) ? std::string() : prog_id;
}

std::vector<FilterEntry> ReadFilterEntries(bool machine)
{
    std::vector<FilterEntry> out;
    const platform::RegKey key = OpenMakerRegKey(
        machine ? platform::RegHive::LocalMachine : platform::RegHive::CurrentUser, "Trova5", "InFilters", true);
    if (!key)
        return out;
    for (const platform::RegValue& v : key.values()) {
        if (v.name.empty() || v.name.size() > kMaxNameLength)
            continue;
        std::string text = v.text();
        // For a text with no null, find gives npos and the minimum is the 260-byte limit.
        text = text.substr(0, std::min(text.find('\0'), kMaxNameLength));
        out.push_back({v.name, text});
    }
    return out;
}

void FilterList::WriteBuiltInEntries()
{
    const platform::RegKey key = OpenMakerRegKey(platform::RegHive::CurrentUser, "Trova5", "InFilters", false);
    if (!key)
        return;
    key.setString(kLiveSimulationProgId, kLiveSimulationText);
    key.setString(kProjectOutputEntry, "Active Project Output File");
    key.setString(kListingProgId, "Spice Output Files (.OUT)");
}

} // namespace viewerdlg
