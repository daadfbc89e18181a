// One section of a CSDF file as Load leaves it: the header's texts, the
// vector names with their flag characters, units and test points, and where
// the section's value records stand in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace filters {

// Flag characters of vector-list entries.
inline constexpr char kFlagComplex = 0x01;
inline constexpr char kFlagTestPoint = 0x02;
inline constexpr char kFlagScale = 0x04;

struct DorrikPlot {
    std::vector<std::string> names; // index 0 the sweep variable; each with its flag character, if any
    std::vector<std::string> testPointNames;
    std::vector<std::int32_t> testPointIndexes;            // into names
    std::unordered_map<std::string, std::int32_t> nameMap; // bare name -> value index
    std::vector<std::string> units;                        // one per entry of names
    std::string analysis;                                  // as written
    std::string plotName;                                  // made unique among the file's plots
    bool complex = false;
    std::string date, time, source, title;
    std::int64_t nodeCount = 0;
    std::string sweepVariable; // lower-cased, with its flag character
    std::string sweepMode;
    double sweepBegin = 0;
    double sweepEnd = 0;
    std::int32_t plainCount = 0; // names that own a value column (1 .. plainCount)
    std::int64_t recordCount = 0;
    std::uint64_t dataPosition = 0; // first "#C" line
    std::uint64_t dataEnd = 0;      // the line that ends the records
};

// A name as it stands in a vector list: without its flag character.
std::string_view bareName(std::string_view entry) noexcept;

// A quoted vector name as it is kept: without blanks and control characters
// at its ends, since a list entry's last character below 0x21 is taken for
// its flag.
std::string_view trimmedName(std::string_view name) noexcept;

// The header texts of one section, as the keyword lines give them.
struct CsdfHeader {
    bool hasSource = false, hasTitle = false, hasAnalysis = false, hasSweepVar = false, hasNodes = false;
    std::string source, title, date, time, analysis, complexValues, nodes, sweepVar, sweepMode, xBegin, xEnd;
};

// Takes the KEYWORD='value' pairs of one header line into header: each
// keyword at its first occurrence outside quoted values, its value the text
// between the next two single quotes. TITLE keeps its first value; other
// keywords take the last line's.
void parseHeaderLine(std::string_view line, CsdfHeader& header);

// The quoted texts of one line in order; testPointNext[i] tells whether the
// closing quote of texts[i] is followed directly by ';'.
struct QuotedTexts {
    std::vector<std::string> texts;
    std::vector<bool> testPointNext;
};
void takeQuotedTexts(std::string_view line, QuotedTexts& out);

// The unit given to a vector by the first letter of its name.
std::string unitByName(std::string_view name);

// The unit code written into an axis for a unit text.
std::int32_t unitCodeOf(std::string_view unit);

} // namespace filters
