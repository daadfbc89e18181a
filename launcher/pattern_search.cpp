/*
 * Finds a pattern in text by jumping between likely spots instead of testing every start.
 * FindPattern lets compile fold the pattern to upper case and choose its lowest-ranked character
 * as the anchor, then has memchr find that character and compares the rest of the pattern around
 * each hit. Both lookup tables are filled before use and stay constant. The ranks affect only
 * speed, while the fold table decides which characters count as equal.
 */
#include "launcher/pattern_search.h"

#include <array>
#include <cstring>
#include <string>

namespace launcher {

namespace {

// Each character's folded form: lower-case letters as upper-case ones.
std::array<unsigned char, 256> makeFold()
{
    std::array<unsigned char, 256> fold{};
    for (int i = 0; i < 256; ++i)
        fold[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    // Only a to z change, so a byte above 127 matches nothing but itself.
    for (int c = 'a'; c <= 'z'; ++c)
        fold[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'a' + 'A');
    return fold;
}

const std::array<unsigned char, 256> kFold = makeFold();

// Lower ranks mark characters that are rarer in netlist text.
std::array<unsigned char, 256> makeRanks()
{
    std::array<unsigned char, 256> r{};
    r.fill(60); // control and other characters
    for (int c = '!'; c <= '~'; ++c)
        r[static_cast<std::size_t>(c)] = 40;
    r[' '] = 255;
    r['='] = 7;
    r['.'] = 8;
    r['!'] = 9;
    r['"'] = 16;
    for (int c = '0'; c <= '9'; ++c)
        r[static_cast<std::size_t>(c)] = 150;
    // Letters roughly by their frequency in English text.
    const char* order = "ZQJXKVBPYGFWMUCLDRHSNIOATE";
    for (int i = 0; order[i]; ++i)
        r[static_cast<unsigned char>(order[i])] = static_cast<unsigned char>(166 + 2 * i);
    // These replace the loop's values, so E goes from 216 to 227.
    r['Q'] = 166;
    r['K'] = 168;
    r['J'] = 169;
    r['Z'] = 170;
    r['E'] = 227;
    return r;
}

const std::array<unsigned char, 256> kRank = makeRanks();

struct Compiled {
    std::string folded; // folded pattern characters
    std::size_t anchor = 0;
    bool bothCases = false;
};

Compiled compile(std::string_view pattern)
{
    Compiled out;
    for (char c : pattern)
        out.folded += static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    bool single = pattern.size() == 1 && pattern[0] >= 'A' && pattern[0] <= 'Z';
    unsigned lowest = 256;
    for (std::size_t i = 0; i < out.folded.size(); ++i) {
        unsigned rank = kRank[static_cast<unsigned char>(out.folded[i])];
        // On a tie the later character wins. In "R1=5" the "=" has rank 7, the lowest, so the
        // anchor is 2.
        if (rank <= lowest) {
            lowest = rank;
            out.anchor = i;
        }
    }
    char a = out.folded[out.anchor];
    // A lone "R" is searched in upper case only, while a lone "r" is folded and found in both
    // cases.
    out.bothCases = !single && a >= 'A' && a <= 'Z';
    if (single)
        out.folded[0] = pattern[0]; // exact code
    return out;
}

bool cellMatches(char cell, char c)
{
    if (c == '\n' || c == '\r')
        return false;
    return kFold[static_cast<unsigned char>(c)] == static_cast<unsigned char>(cell);
}

} // namespace

long FindPattern(std::string_view text, long length, std::string_view pattern)
{
    if (pattern.empty() || length <= 0)
        return -1;
    const Compiled compiled = compile(pattern);
    const std::string& cells = compiled.folded;
    const std::size_t k = compiled.anchor;
    const std::size_t n = cells.size();
    const std::size_t startLimit = std::min<std::size_t>(static_cast<std::size_t>(length), text.size());
    // The anchor of a match beginning at s lies at s + k, for s < startLimit.
    if (text.size() < n)
        return -1;
    const char* base = text.data();
    std::size_t from = k;
    // Limits the start of a match, not its end: with length 4 and k 1, anchors at offsets 1 to 4
    // are tried.
    const std::size_t anchorEnd = std::min(startLimit + k, text.size());
    const char anchorExact = cells[k];
    const char anchorLower = static_cast<char>(anchorExact - 'A' + 'a');
    auto verify = [&](std::size_t at) {
        if (at < k || at - k + n > text.size())
            return false;
        std::size_t s = at - k;
        for (std::size_t i = 0; i < n; ++i) {
            // memchr has already matched the anchor, so only the line-end rule remains to be
            // checked here.
            if (i == k) {
                if (base[s + i] == '\n' || base[s + i] == '\r')
                    return false;
                continue;
            }
            if (!cellMatches(cells[i], base[s + i]))
                return false;
        }
        return true;
    };
    while (from < anchorEnd) {
        const void* hit = std::memchr(base + from, anchorExact, anchorEnd - from);
        std::size_t at = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : anchorEnd;
        if (compiled.bothCases) {
            // Searching only up to the upper-case hit means that any lower-case hit comes earlier,
            // which keeps the leftmost match first.
            const void* low = std::memchr(base + from, anchorLower, (hit ? at : anchorEnd) - from);
            if (low)
                at = static_cast<std::size_t>(static_cast<const char*>(low) - base);
        }
        if (at >= anchorEnd)
            return -1;
        // For "w=" in "R1 W=10u" the anchor is found at 4 and k is 1, so the result is 4.
        if (verify(at))
            return static_cast<long>(at - k) + 1;
        // Moving on by one character keeps overlapping candidates.
        from = at + 1;
    }
    return -1;
}

} // namespace launcher
