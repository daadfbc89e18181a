// A reader of output listings that follows the output-listing filter's rules
// (plots from the ".PRINT" lines of the echoed deck, names found in the table
// headers under each analysis's section title, values read by column), and a
// reader of ngspice's ASCII raw files, for comparing the engine's listing
// with what ngspice itself writes.
#pragma once

#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace listing_test {

// The whole file, or nothing when it cannot be read.
inline std::optional<std::string> readWhole(const std::string& path)
{
    // Binary mode keeps the bytes as stored, so a "\r" before a line feed survives here and is
    // left to whoever splits the text.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// The lines of a text, without their line ends ("\r\n" too).
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    // A final line feed adds no empty last line, and an empty text gives no lines at all.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Splits at runs of white space, so blanks at either end yield no empty words and a blank line
// yields an empty vector. Callers check the size before indexing.
inline std::vector<std::string> words(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// One vector's values, one entry per row or point. imag stays empty for real data, so look at
// complex before indexing it.
struct Column {
    std::vector<double> real;
    std::vector<double> imag;
    bool complex = false;
};

// Keeps the listing's lines and scans them afresh for each query. The ".END" line divides the
// work: plots() and vectors() read the echoed deck before it, column() reads the tables after it,
// and namedValue() searches the whole listing.
class ListingReader {
public:
    explicit ListingReader(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            lines_.push_back(line);
    }

    static std::optional<ListingReader> load(const std::string& path)
    {
        const std::optional<std::string> text = readWhole(path);
        if (!text)
            return std::nullopt;
        return ListingReader(*text);
    }

    std::vector<std::string> plots() const
    {
        std::vector<std::string> out;
        for (const std::string& raw : lines_) {
            const std::string line = platform::trimmed(raw);
            if (line == ".END" || platform::asciiUpper(line) == ".END")
                break;
            std::string rest;
            // The match is case-sensitive and must be at the start of the trimmed line. The
            // offsets 6 and 7 are the lengths of ".PRINT" and "*.PRINT", so both forms leave the
            // keyword first in rest.
            if (line.rfind(".PRINT", 0) == 0)
                rest = platform::trimmed(line.substr(6));
            else if (line.rfind("*.PRINT", 0) == 0)
                rest = platform::trimmed(line.substr(7));
            else
                continue;
            // rest is already trimmed, so no blank means a keyword without any names after it,
            // which adds no plot.
            const auto blank = rest.find_first_of(" \t");
            if (blank == std::string::npos)
                continue;
            const std::string keyword = rest.substr(0, blank);
            // One DISTO line stands for three plots, each with its own section title in titleOf().
            const std::vector<std::string> added = keyword == "DISTO"
                                                       ? std::vector<std::string>{"DISTO1", "DISTO2", "DISTO3"}
                                                       : std::vector<std::string>{keyword};
            for (const std::string& k : added)
                if (std::find(out.begin(), out.end(), k) == out.end())
                    out.push_back(k);
        }
        return out;
    }

    // The printed names of a plot found in the tables (empty when none).
    std::vector<std::string> vectors(const std::string& plot) const
    {
        std::vector<std::string> printed;
        for (const std::string& raw : lines_) {
            const std::string line = platform::trimmed(raw);
            if (platform::asciiUpper(line) == ".END")
                break;
            std::string rest;
            if (line.rfind(".PRINT", 0) == 0)
                rest = platform::trimmed(line.substr(6));
            else if (line.rfind("*.PRINT", 0) == 0)
                rest = platform::trimmed(line.substr(7));
            else
                continue;
            // The first word is the analysis and the others are names. A "DISTO" line serves each
            // numbered plot, so a query for "DISTO2" matches ".PRINT DISTO V(3)" and takes V(3).
            std::vector<std::string> w = words(rest);
            if (w.empty() || !(w[0] == plot || (w[0] == "DISTO" && plot.rfind("DISTO", 0) == 0)))
                continue;
            for (std::size_t i = 1; i < w.size(); ++i)
                if (std::find(printed.begin(), printed.end(), w[i]) == printed.end())
                    printed.push_back(w[i]);
        }
        // A name asked for in the deck counts only if column() finds it in a table. The result
        // keeps the deck's order and spelling.
        std::vector<std::string> found;
        for (const std::string& name : printed)
            if (column(plot, "*", name))
                found.push_back(name);
        return found;
    }

    // AC and NOISE share a title, so only the names in the table header tell their tables apart.
    // An unknown plot gives an empty title, which column() turns into no result.
    static std::string titleOf(const std::string& plot)
    {
        static const std::map<std::string, std::string> kTitles = {{"TRAN", "TRANSIENT ANALYSIS"},
                                                                   {"AC", "AC ANALYSIS"},
                                                                   {"DC", "DC TRANSFER"},
                                                                   {"NOISE", "AC ANALYSIS"},
                                                                   {"DISTO1", "DISTORTION - IM: f1+f2"},
                                                                   {"DISTO2", "DISTORTION - IM: f1-f2"},
                                                                   {"DISTO3", "DISTORTION - IM: 2f1-f2"}};
        const auto it = kTitles.find(plot);
        return it == kTitles.end() ? std::string() : it->second;
    }

    // The values of y (and of x, "*" for the table's first column) from the
    // first table under the plot's title whose header holds the name.
    std::optional<Column> column(const std::string& plot, const std::string& x, const std::string& y,
                                 Column* xOut = nullptr) const
    {
        const std::string title = titleOf(plot);
        // An empty title would be found in every line, so it has to be turned away before the
        // search.
        if (title.empty())
            return std::nullopt;
        std::size_t i = 0;
        // Skips the echoed deck, where a comment or title line could contain the section title.
        // Without an ".END" line this runs to the end and nothing is found.
        for (; i < lines_.size() && platform::asciiUpper(platform::trimmed(lines_[i])) != ".END"; ++i) {
        }
        for (; i < lines_.size(); ++i) {
            if (lines_[i].find(title) == std::string::npos)
                continue;
            std::size_t h = i + 1;
            // Between title and header, blank lines and banner lines are passed over. The search
            // for "**" starts at position 1, so "****" is skipped but a line whose only "**" is at
            // its very start is taken as the header.
            while (h < lines_.size() &&
                   (platform::trimmed(lines_[h]).empty() || lines_[h].find("**", 1) != std::string::npos))
                ++h;
            if (h >= lines_.size())
                return std::nullopt;
            const std::vector<std::string> header = words(lines_[h]);
            int yCol = -1;
            for (std::size_t k = 0; k < header.size(); ++k)
                if (platform::asciiUpper(header[k]) == platform::asciiUpper(y)) {
                    yCol = static_cast<int>(k);
                    break;
                }
            // This table lacks the name, so the search goes on to the next line with the title;
            // one analysis can spread its names over several tables.
            if (yCol < 0)
                continue;
            // Header words and row fields are paired by position. With the header "FREQ V(2)
            // IMAGINARY", V(2) is column 1, and the word after it marks it complex, so its
            // imaginary part is read from field 2.
            const bool yComplex = static_cast<std::size_t>(yCol) + 1 < header.size() &&
                                  header[static_cast<std::size_t>(yCol) + 1] == "IMAGINARY";
            int xCol = 0;
            if (x != "*") {
                xCol = -1;
                for (std::size_t k = 0; k < header.size(); ++k)
                    if (platform::asciiUpper(header[k]) == platform::asciiUpper(x))
                        xCol = static_cast<int>(k);
                if (xCol < 0)
                    return std::nullopt;
            }
            Column result;
            result.complex = yComplex;
            Column xs;
            bool first = true;
            for (std::size_t r = h + 1; r < lines_.size(); ++r) {
                std::string row = lines_[r];
                // For a line of blanks the search gives npos and the erase empties the row.
                // Otherwise row[0] is now the first visible character, which the end-of-table test
                // below relies on.
                row.erase(0, row.find_first_not_of(" \t"));
                if (platform::trimmed(row).empty()) {
                    // Blank lines between the header and the first row are skipped; after a row
                    // has been read, a blank line ends the table.
                    if (first)
                        continue;
                    break;
                }
                // The first row is taken whatever it starts with; later ones must start with a
                // digit or a minus sign, so text that follows directly ends the table.
                if (!first && !(std::isdigit(static_cast<unsigned char>(row[0])) || row[0] == '-'))
                    break;
                first = false;
                const std::vector<std::string> f = words(row);
                // A field missing from a short row reads as 0, which keeps the x, real and
                // imaginary vectors equally long.
                const auto at = [&f](int k) {
                    return static_cast<std::size_t>(k) < f.size()
                               ? std::strtod(f[static_cast<std::size_t>(k)].c_str(), nullptr)
                               : 0.0;
                };
                result.real.push_back(at(yCol));
                if (yComplex)
                    result.imag.push_back(at(yCol + 1));
                xs.real.push_back(at(xCol));
            }
            // xOut is written only on success and holds real parts alone; when nothing is
            // returned, the caller's column is left untouched.
            if (xOut != nullptr)
                *xOut = xs;
            return result;
        }
        return std::nullopt;
    }

    // The value of a "name = value" line (the first one), as the measurement
    // reader takes it: the name at the start, two characters, then the number.
    std::optional<double> namedValue(const std::string& name) const
    {
        for (const std::string& raw : lines_) {
            const std::string line = platform::trimmed(raw);
            // Exactly one blank must stand before the equals sign. For "VMAX = 1.5" the " =" is at
            // position 4 and " 1.5" goes to strtod, which skips the blank.
            if (line.size() > name.size() + 2 &&
                platform::asciiUpper(line.substr(0, name.size())) == platform::asciiUpper(name) &&
                line.compare(name.size(), 2, " =") == 0) {
                char* end = nullptr;
                const std::string number = line.substr(name.size() + 2);
                const double v = std::strtod(number.c_str(), &end);
                // strtod leaves end at the start when there is no number; such a line is passed
                // over and a later one may still match.
                if (end != number.c_str())
                    return v;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<std::string> lines_;
};

// A number with an optional SPICE scale suffix ("993.262m", "1.5Meg"), as
// the measurement reader takes the values that commands print.
inline std::optional<double> spiceNumber(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return std::nullopt;
    std::string suffix;
    // Only the letters directly after the number are gathered, in lower case, so "M" and "m" both
    // mean milli.
    for (const char* p = end; *p && std::isalpha(static_cast<unsigned char>(*p)); ++p)
        suffix += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    // Must come before the table, where the first letter alone decides: "1.5Meg" would otherwise
    // become 1.5e-3 instead of 1.5e6.
    if (suffix.rfind("meg", 0) == 0)
        return value * 1e6;
    static const std::pair<char, double> kScales[] = {{'t', 1e12}, {'g', 1e9},  {'k', 1e3},   {'m', 1e-3},
                                                      {'u', 1e-6}, {'n', 1e-9}, {'p', 1e-12}, {'f', 1e-15}};
    for (const auto& [letter, scale] : kScales)
        if (!suffix.empty() && suffix[0] == letter)
            return value * scale;
    // Letters that are no scale, as in "5V", leave the number as it is.
    return value;
}

// values[k] holds the data of variables[k]; both follow the order of the file's variable list.
struct RawPlot {
    std::string name;
    bool complex = false;
    std::vector<std::string> variables;
    std::vector<Column> values;
};

// ngspice's ASCII raw file, every plot.
inline std::vector<RawPlot> readAsciiRaw(const std::string& path)
{
    std::vector<RawPlot> plots;
    std::ifstream in(path);
    std::string line;
    RawPlot current;
    std::size_t nVars = 0, nPoints = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Plotname: ", 0) == 0) {
            // A new plot name starts from a clean plot, so no variables or flags carry over from
            // the plot before.
            current = RawPlot{};
            current.name = platform::trimmed(line.substr(10));
        } else if (line.rfind("Flags: ", 0) == 0) {
            current.complex = line.find("complex") != std::string::npos;
        } else if (line.rfind("No. Variables: ", 0) == 0) {
            nVars = std::stoul(platform::trimmed(line.substr(15)));
        } else if (line.rfind("No. Points: ", 0) == 0) {
            nPoints = std::stoul(platform::trimmed(line.substr(12)));
        } else if (line == "Variables:") {
            // The counts must have been read by now: nVars says how many lines belong to this
            // list, and both counts shape the values section.
            for (std::size_t k = 0; k < nVars && std::getline(in, line); ++k) {
                const std::vector<std::string> w = words(line);
                // The second word is the name. A line without one still adds an empty entry, so
                // later names keep their index.
                current.variables.push_back(w.size() > 1 ? w[1] : std::string());
            }
        } else if (line == "Values:") {
            current.values.assign(nVars, Column{});
            std::string token;
            for (std::size_t p = 0; p < nPoints; ++p) {
                in >> token; // point index
                // Values are read as words, not lines: after the point index comes one word per
                // variable, wherever the line breaks fall.
                for (std::size_t k = 0; k < nVars; ++k) {
                    in >> token;
                    const auto comma = token.find(',');
                    current.values[k].real.push_back(std::strtod(token.substr(0, comma).c_str(), nullptr));
                    // A complex value is written "re,im" without a blank: "1.0,2.0" gives 1 and 2.
                    // The comma marks the column complex, independently of the plot's flag.
                    if (comma != std::string::npos) {
                        current.values[k].complex = true;
                        current.values[k].imag.push_back(std::strtod(token.substr(comma + 1).c_str(), nullptr));
                    }
                }
            }
            // A plot is stored only once its values section has been read. The next getline picks
            // up the rest of the last value's line, which matches no keyword and is ignored.
            plots.push_back(current);
        }
    }
    return plots;
}

} // namespace listing_test
