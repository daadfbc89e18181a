// The suite's case-blind literal text search, shared by the launcher's
// netlist passes and the browser library's catalogue and library scans.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvalen {

// What a search accepts and how it treats a one-letter pattern.
struct PatternRules {
    // Longest pattern accepted; longer ones are refused (no match).
    std::size_t maxLength = 62;
    // A pattern of one upper-case letter matches only that letter (the
    // netlist passes search case-folded text with it); otherwise letters
    // always match in either case.
    bool exactSingleCapital = false;
};

// The rules of the launcher's netlist passes: any length, and a lone
// upper-case letter matched exactly.
inline constexpr PatternRules kNetlistPatternRules{std::string::npos, true};

// A case-blind literal search (letters a-z fold onto A-Z; other bytes compare
// exactly) driven by the byte search for the pattern's rarest character. The
// compiled pattern lives in the object, so each caller owns its search and
// recompiles only when the pattern changes. A data byte CR or LF matches no
// pattern character, so matches never span a line break.
class PatternSearch {
public:
    // Longest pattern a search with the default rules accepts.
    static constexpr std::size_t kMaxPatternLength = PatternRules{}.maxLength;

    PatternSearch() = default;
    explicit PatternSearch(PatternRules rules) : rules_(rules) {}

    // Prepares the search for pattern (nothing when it is the compiled one).
    // False, leaving nothing compiled, for an empty or too long pattern.
    bool Compile(std::string_view pattern);
    // Forgets the compiled pattern.
    void Reset() noexcept;

    // 1-based position of the first match that begins within the first
    // startLimit bytes of data and lies wholly inside data; -1 when there is
    // none or the pattern is refused.
    long Find(std::string_view data, std::size_t startLimit, std::string_view pattern);
    long Find(std::string_view data, std::string_view pattern) { return Find(data, data.size(), pattern); }

    // The compiled anchor: its index in the pattern and whether it is a letter
    // looked for in both cases.
    std::size_t anchorIndex() const noexcept { return anchor_; }
    bool letterAnchor() const noexcept { return letter_; }
    // 1-based position of the last match, 0 when none since compiling.
    long lastMatch() const noexcept { return lastMatch_; }

private:
    bool MatchesAround(const char* data, std::size_t size, std::size_t at) const noexcept;
    long Scan(std::string_view data, std::size_t startLimit) const noexcept;

    PatternRules rules_;
    std::string pattern_;
    std::string folded_;
    std::size_t anchor_ = 0;
    bool letter_ = false;
    bool compiled_ = false;
    long lastMatch_ = 0;
};

// The rank of a byte in the search's frequency order (128 rarest, 255 the
// blank); a byte from 128 up ranks as the byte 128 lower.
int PatternRank(char c) noexcept;

// Searches the count bytes that end at end (inclusive) for the occurrence of
// text closest to end (ASCII letters in either case). Returns -(d + L), d
// being the distance from end back to the match's last byte and L the text
// length, so the match begins at end + result + 1; 1 when there is none,
// count <= 0, or text is empty or 256 characters or longer.
int FindTextBackwardNoCase(const char* end, int count, std::string_view text);

} // namespace korvalen
