/*
 * Adding a text first removes its equal, so entries stay unique and the newest is always in front.
 */
#include "texteditor/dialogs/search_history.h"

#include <algorithm>

namespace texteditor {

void SearchHistory::Add(const std::string& text)
{
    if (text.empty())
        return;
    entries_.erase(std::remove(entries_.begin(), entries_.end(), text), entries_.end());
    entries_.insert(entries_.begin(), text);
    if (entries_.size() > kMaxEntries)
        entries_.resize(kMaxEntries);
}

} // namespace texteditor
