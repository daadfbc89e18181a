/*
 * Turns a listing of results into tables with one row per run. CollectMonteCarloResults reads the
 * listing, IndexResultText splits it into blocks at blank lines and keeps one number text per
 * line, and FormatResultTables lays these out in groups of columns. The numbers stay text
 * throughout, so they are printed as the listing had them, up to the field limit. Position alone
 * links a label, taken from the first block, to the values of the later ones.
 */
#include "launcher/montecarlo_results.h"

#include "launcher/error_file.h"
#include "launcher/prep_files.h"

#include <cctype>
#include <cstdio>

namespace launcher {

namespace {

constexpr std::size_t kFieldLimit = 32;

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            // CR LF ends one line, not two; an extra empty line would end a block in
            // IndexResultText.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

std::string tokenAt(const std::string& line, std::size_t p)
{
    std::size_t e = p;
    while (e < line.size() && static_cast<unsigned char>(line[e]) > ' ')
        ++e;
    return line.substr(p, std::min(e - p, kFieldLimit));
}

bool startsNumber(const std::string& line, std::size_t p)
{
    // The blank in front is what keeps the 2 in "V(2)" or the 1 in "R1" from being taken as a
    // value.
    return p < line.size() && (line[p] == '-' || std::isdigit(static_cast<unsigned char>(line[p]))) &&
           (p == 0 || line[p - 1] == ' ');
}

std::string firstNumber(const std::string& line)
{
    for (std::size_t p = 0; p < line.size(); ++p)
        if (startsNumber(line, p))
            return tokenAt(line, p);
    return {};
}

bool blank(const std::string& line)
{
    for (char c : line)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

} // namespace

std::string FirstResultPath(const std::string& circuitName, const std::string& optimizerListing)
{
    if (!optimizerListing.empty())
        return optimizerListing;
    std::size_t sep = circuitName.find_last_of("\\/");
    std::size_t dot = circuitName.rfind('.');
    std::string base =
        dot == std::string::npos || (sep != std::string::npos && dot < sep) ? circuitName : circuitName.substr(0, dot);
    return base + "\\" + base + ".O1";
}

bool IndexResultListing(PrepRun& run, const std::string& listingPath, ResultIndex& index)
{
    // Cleared before the read, so a failed read leaves an empty index and not the former one.
    index = ResultIndex{};
    auto text = ReadPrepFile(run, listingPath);
    if (!text) {
        ShowPassError("Can't open " + listingPath + " to get data");
        return false;
    }
    index = IndexResultText(*text);
    return true;
}

// The lines "V(1) 1.0", "V(2) 2.0", an empty one, "V(1) 1.1" and "V(2) 2.1" give the labels V(1)
// and V(2) and the runs {1.0, 2.0} and {1.1, 2.1}.
ResultIndex IndexResultText(const std::string& listingText)
{
    ResultIndex index;
    bool first = true;
    bool inBlock = false;
    for (const auto& line : splitLines(listingText)) {
        if (blank(line)) {
            // Only a blank line that closes a block ends the label phase; leading blank lines do
            // not, and several in a row count as one break.
            if (inBlock)
                first = false;
            inBlock = false;
            continue;
        }
        if (!inBlock) {
            index.runs.emplace_back();
            inBlock = true;
        }
        if (first) {
            std::size_t p = 0;
            while (p < line.size() && line[p] == ' ')
                ++p;
            // A line that starts with a number gets an empty label, which keeps labels and values
            // at the same places.
            index.labels.push_back(startsNumber(line, 0) ? std::string() : tokenAt(line, p));
        }
        index.runs.back().push_back(firstNumber(line));
    }
    return index;
}

std::string FormatResultTables(const std::string& analysisName, const std::string& preparedNetlist,
                               const ResultIndex& index)
{
    std::string text = analysisName + " Analysis of " + preparedNetlist + "\r\r";
    text += ".PRINT TRAN ";
    for (const auto& l : index.labels)
        text += l + "\t";
    text += "\r.END ";
    // Seven labels make two tables, one of five columns and one of two.
    for (std::size_t g = 0; g < index.labels.size(); g += 5) {
        std::size_t end = std::min(g + 5, index.labels.size());
        text += "\r\r\r   TRANSIENT ANALYSIS\r\r\r";
        text += "Count\t";
        for (std::size_t q = g; q < end; ++q)
            text += (q > g ? "\t" : "") + index.labels[q];
        text += " \r\r";
        for (std::size_t k = 0; k < index.runs.size(); ++k) {
            const std::vector<std::string>& values = index.runs[k];
            // A short run is left out of tables it has no values for, but its count stays k + 1,
            // so rows can be matched across tables.
            if (values.size() <= g)
                continue;
            text += " " + std::to_string(k + 1) + "\t\t";
            for (std::size_t q = g; q < end; ++q)
                text += (q > g ? "\t" : "") + (q < values.size() ? values[q] : std::string());
            text += " \r";
        }
    }
    return text;
}

bool CollectMonteCarloResults(PrepRun& run, const std::string& analysisName, const std::string& listingPath,
                              const std::string& preparedNetlist, bool monteOption)
{
    ResultIndex index;
    if (!IndexResultListing(run, listingPath, index))
        return false;
    const std::string text = FormatResultTables(analysisName, preparedNetlist, index);
    std::vector<std::string> targets;
    if (monteOption) {
        std::string folder = ReplaceExtension(preparedNetlist, "");
        targets.push_back(folder + "\\monte.out");
    }
    targets.push_back(ReplaceExtension(preparedNetlist, ".out"));
    // The first target that fails ends the loop; a file written before it stays.
    for (const auto& t : targets) {
        PrepFile f = OpenPrepFile(run, t, "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) {
            ShowPassError("Can't open " + t + " to get monte data");
            return false;
        }
    }
    return true;
}

} // namespace launcher
