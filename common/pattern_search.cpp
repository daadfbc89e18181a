/*
 * Finds literal text without regard to the case of ASCII letters, forwards through a buffer or
 * backwards from its end. The forward search folds the pattern to capitals, picks its rarest
 * character as the anchor, lets memchr jump between anchor bytes and compares the whole pattern
 * only around each hit. Its compiled pattern is kept between calls, while the backward search
 * keeps no state.
 */
#include "common/pattern_search.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvalen {

namespace {

// Bytes 0..127 from the rarest in text to the most common; a byte's rank is
// 128 plus its place here, and a byte from 128 up ranks as the byte 128 lower.
constexpr char kFrequencyOrder[] =
    "\x7f\x00\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
    "\x1b\x1c\x1d\x1e\x1f`~\x1a"
    "@|%?!qQ$KJZ9&7Y5\\46<3zXj8H^>V][#+GW2U}{\"M'"
    "wFv1D/kBAxONRP0:yCLb.=T-IEShg)(mu,_fc*pl"
    "\t;daosinrt\r\ne ";
// Only the length is checked, so an edit must keep each byte exactly once; one left out would hold
// rank 0 and pass as the rarest.
static_assert(sizeof kFrequencyOrder - 1 == 128, "every ASCII byte has one rank");

struct RankTable {
    std::array<int, 256> rank{};
    constexpr RankTable()
    {
        for (int i = 0; i < 128; ++i) {
            const auto b = static_cast<unsigned char>(kFrequencyOrder[i]);
            rank[b] = 128 + i;
            rank[b + 128] = 128 + i;
        }
    }
};
constexpr RankTable kRanks;

constexpr char Fold(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr bool IsLineBreak(char c) noexcept
{
    return c == '\r' || c == '\n';
}

} // namespace

int PatternRank(char c) noexcept
{
    return kRanks.rank[static_cast<unsigned char>(c)];
}

void PatternSearch::Reset() noexcept
{
    pattern_.clear();
    folded_.clear();
    anchor_ = 0;
    letter_ = false;
    compiled_ = false;
    lastMatch_ = 0;
}

bool PatternSearch::Compile(std::string_view pattern)
{
    if (compiled_ && pattern == pattern_)
        return true;
    Reset();
    if (pattern.empty() || pattern.size() > rules_.maxLength)
        return false;
    pattern_.assign(pattern);
    folded_.resize(pattern.size());
    std::transform(pattern.begin(), pattern.end(), folded_.begin(), Fold);
    // The start value lies above the highest rank, 255, so the first character is taken. R10k
    // folds to R10K, and its anchor is K at index 3, the rarest of the four.
    int best = 32767;
    for (std::size_t i = 0; i < folded_.size(); ++i) {
        // Ties go to the later character.
        if (PatternRank(folded_[i]) <= best) {
            best = PatternRank(folded_[i]);
            anchor_ = i;
        }
    }
    // Under exactSingleCapital a lone capital is sought as it stands, while a lone small letter
    // still matches both cases.
    const bool exactCapital =
        rules_.exactSingleCapital && pattern.size() == 1 && pattern[0] >= 'A' && pattern[0] <= 'Z';
    letter_ = !exactCapital && folded_[anchor_] >= 'A' && folded_[anchor_] <= 'Z';
    compiled_ = true;
    return true;
}

bool PatternSearch::MatchesAround(const char* data, std::size_t size, std::size_t at) const noexcept
{
    if (at + folded_.size() > size)
        return false;
    for (std::size_t j = 0; j < folded_.size(); ++j) {
        const char b = data[at + j];
        if (IsLineBreak(b) || Fold(b) != folded_[j])
            return false;
    }
    return true;
}

long PatternSearch::Scan(std::string_view data, std::size_t startLimit) const noexcept
{
    const std::size_t length = folded_.size();
    // Data shorter than the pattern must leave here, or the subtraction below would wrap around.
    if (data.size() < length || folded_.find_first_of("\r\n") != std::string::npos)
        return -1;
    // Ten bytes of data and a pattern of four leave seven starts, 0 to 6.
    const std::size_t starts = std::min(startLimit, data.size() - length + 1);
    const char* base = data.data();
    const char* from = base + anchor_;
    const char* end = from + starts;
    const char upper = folded_[anchor_];
    const char lower = letter_ ? static_cast<char>(upper - 'A' + 'a') : upper;
    auto next = [end](const char* p, char c) {
        return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p))) : nullptr;
    };
    const char* nu = next(from, upper);
    const char* nl = letter_ ? next(from, lower) : nullptr;
    while (nu != nullptr || nl != nullptr) {
        // The nearer hit goes first, so the first full match is the leftmost; the other cursor
        // stays valid and waits.
        const bool takeUpper = nl == nullptr || (nu != nullptr && nu < nl);
        const char* p = takeUpper ? nu : nl;
        const std::size_t start = static_cast<std::size_t>(p - base) - anchor_;
        if (MatchesAround(base, data.size(), start))
            return static_cast<long>(start) + 1;
        if (takeUpper)
            nu = next(p + 1, upper);
        else
            nl = next(p + 1, lower);
    }
    return -1;
}

long PatternSearch::Find(std::string_view data, std::size_t startLimit, std::string_view pattern)
{
    if (!Compile(pattern) || startLimit == 0)
        return -1;
    const long at = Scan(data, startLimit);
    lastMatch_ = at > 0 ? at : 0;
    return at;
}

int FindTextBackwardNoCase(const char* end, int count, std::string_view text)
{
    const auto length = static_cast<int>(text.size());
    if (end == nullptr || count <= 0 || text.empty() || text.size() >= 256)
        return 1;
    auto same = [](char a, char b) {
        // Setting bit 0x20 folds case; the range test keeps apart other pairs that differ in that
        // bit alone, such as @ and the grave accent.
        return a == b || ((a | 0x20) == (b | 0x20) && (a | 0x20) >= 'a' && (a | 0x20) <= 'z');
    };
    // With the bytes xaby, end at y and text ab, distance 1 matches and gives -3, so the match
    // begins at end - 2.
    for (int d = 0; d + length <= count; ++d) {
        int k = 0;
        while (k < length && same(end[-d - k], text[static_cast<std::size_t>(length - 1 - k)]))
            ++k;
        if (k == length)
            return -(d + length);
    }
    return 1;
}

} // namespace korvalen
