// The search texts the Find bar lists: newest first, at most 15, each text
// once (compared exactly, so texts that differ only in case are two).
#pragma once

#include <string>
#include <vector>

namespace texteditor {

class SearchHistory {
public:
    static constexpr std::size_t kMaxEntries = 15;

    const std::vector<std::string>& Entries() const noexcept { return entries_; }
    // Puts a text at the top (an equal entry moves there); an empty text is
    // not kept. The oldest entry goes when there are more than 15.
    void Add(const std::string& text);

private:
    std::vector<std::string> entries_;
};

} // namespace texteditor
