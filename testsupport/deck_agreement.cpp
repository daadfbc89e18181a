/*
 * Runs a SPICE deck through ngspice and through the suite's launcher and lists where the two
 * disagree. compareDeck drives it: it gives each run a folder of its own, reads printed values,
 * raw files and other written files from both sides, and hands them to the compare functions,
 * which append sentences to one shared list. An empty list means agreement. ngspice is the
 * reference, so it runs first, and a deck on which it fails or yields nothing ends the comparison
 * early with a single message. What the suite has beyond ngspice's values, plots and vectors is
 * mostly not reported.
 */
#include "testsupport/deck_agreement.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace deckcheck {

namespace {

// The least relative tolerance for two numbers; printed numbers get a wider one where their digits
// are too few to show such a difference.
constexpr double kRelative = 1e-9;
// Round-off around zero, relative to the largest magnitude of a vector.
constexpr double kVectorFloor = 1e-12;
// At most this many differences of one kind are listed.
constexpr std::size_t kListedPerKind = 6;

std::string lowerText(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Lower case, blanks collapsed, trimmed: how two programs' lines are matched.
std::string normalizedLine(const std::string& line)
{
    // A blank is remembered and written just before the next character, so a run of blanks becomes
    // one: "Error:\t No  such" turns into "error: no such".
    std::string out;
    bool blank = false;
    for (char c : trimmed(line)) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Both line endings give the same lines, so a listing with CRLF compares like one without.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

// A file that cannot be opened reads as empty text, not as an error; a caller that must tell the
// two apart has to check for itself, as readRawFile does.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string numberText(std::complex<double> value)
{
    char text[100];
    // A value with no imaginary part is shown as a plain real number, otherwise with a signed
    // second part, such as "1-2j".
    if (value.imag() == 0)
        std::snprintf(text, sizeof text, "%.16g", value.real());
    else
        std::snprintf(text, sizeof text, "%.16g%+.16gj", value.real(), value.imag());
    return text;
}

void addDifference(std::vector<std::string>& differences, std::string text)
{
    differences.push_back(std::move(text));
}

// ---------------------------------------------------------------------------
// Numbers as programs print them.

// A real number with an optional scale suffix ("2.5e-03", "639.58u", "1meg").
std::optional<double> realNumber(const std::string& word, std::string* numeral = nullptr)
{
    if (word.empty())
        return std::nullopt;
    const char* start = word.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start)
        return std::nullopt;
    // What is left after the number must be a whole suffix from the table: "1meg" is 1e6 and "1m"
    // is 1e-3, while "10kohm" is no number at all. Matching the entire rest keeps "meg" and "mil"
    // apart from "m".
    const std::string suffix = lowerText(std::string(end));
    static const std::pair<const char*, double> kScales[] = {{"meg", 1e6}, {"mil", 25.4e-6}, {"t", 1e12}, {"g", 1e9},
                                                             {"k", 1e3},   {"m", 1e-3},      {"u", 1e-6}, {"n", 1e-9},
                                                             {"p", 1e-12}, {"f", 1e-15}};
    double scale = 1;
    if (!suffix.empty()) {
        const auto found =
            std::find_if(std::begin(kScales), std::end(kScales), [&](const auto& s) { return suffix == s.first; });
        if (found == std::end(kScales))
            return std::nullopt;
        scale = found->second;
    }
    // The numeral is handed back without its suffix, for roundingOf to count the digits: "639.58u"
    // gives "639.58" beside the value 6.3958e-4.
    if (numeral != nullptr)
        *numeral = std::string(start, static_cast<std::size_t>(end - start));
    return value * scale;
}

// A printed value: a real number, or "re,im".
std::optional<PrintedValue> printedValue(const std::string& word)
{
    // Without a comma the position is npos and the first part is the whole word. With one, both
    // parts must be numbers: "2.0," is refused, as nothing follows the comma.
    const std::size_t comma = word.find(',');
    std::string realNumeral, imagNumeral;
    const std::optional<double> real = realNumber(word.substr(0, comma), &realNumeral);
    if (!real)
        return std::nullopt;
    PrintedValue value{word, *real, roundingOf(realNumeral, *real)};
    if (comma != std::string::npos) {
        const std::optional<double> imag = realNumber(word.substr(comma + 1), &imagNumeral);
        if (!imag)
            return std::nullopt;
        value.value = {*real, *imag};
        // One rounding stands for both parts, so the coarser of the two is kept.
        value.rounding = std::max(value.rounding, roundingOf(imagNumeral, *imag));
    }
    return value;
}

// ---------------------------------------------------------------------------
// Printed values.

// Whether a text before "=" names a result: no blank outside parentheses or
// brackets (statements, progress lines and warnings have one).
bool isResultName(const std::string& name)
{
    if (name.empty())
        return false;
    // Blanks count at depth 0 only: "v(a, b)" is a name, "total run time" is not. A closing
    // bracket without an opening one is ignored, so that the depth never falls below 0.
    int depth = 0;
    for (char c : name) {
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if ((c == ' ' || c == '\t') && depth == 0)
            return false;
    }
    return true;
}

// ngspice's resource report at the end of a batch run, which is no result.
bool isResourceReport(const std::string& name)
{
    return name == "stack";
}

using ValueTable = std::map<std::string, std::vector<PrintedValue>>;

// "name = value" and the "key= value" pairs after it on the line.
void readNamedValues(const std::string& line, ValueTable& values)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return;
    const std::string name = lowerText(trimmed(line.substr(0, equals)));
    if (!isResultName(name) || isResourceReport(name))
        return;
    std::istringstream rest(line.substr(equals + 1));
    std::string word;
    if (!(rest >> word))
        return;
    // The word after "=" must be a number; a line such as "mode = fast" adds nothing, and its
    // further pairs are not looked at either.
    const std::optional<PrintedValue> value = printedValue(word);
    if (!value)
        return;
    // Values of one name are appended in the order printed, on which comparePrinted relies when a
    // name comes up more than once.
    values[name].push_back(*value);
    // Measurements go on with "at=", "from=", "to=", "targ=", "trig=".
    std::string tail;
    std::getline(rest, tail);
    std::size_t pos = 0;
    // Each further "=" is joined with the letters right before it: "vmax = 1.5 at= 2.0e-03" gives
    // "vmax" the value 1.5 and "vmax at=" the value 0.002. A pair without letters before the sign
    // or without a number after it is skipped.
    while ((pos = tail.find('=', pos)) != std::string::npos) {
        std::size_t keyStart = pos;
        while (keyStart > 0 && std::isalpha(static_cast<unsigned char>(tail[keyStart - 1])))
            --keyStart;
        const std::string key = lowerText(tail.substr(keyStart, pos - keyStart));
        std::istringstream after(tail.substr(pos + 1));
        std::string numberWord;
        if (!key.empty() && (after >> numberWord))
            if (const std::optional<PrintedValue> extra = printedValue(numberWord))
                values[name + " " + key + "="].push_back(*extra);
        // Steps past this "=", as the search would otherwise find the same one again without end.
        ++pos;
    }
}

// The cells of a row of `print`'s table ("0\t1.0e+00\t2.0e+00,\t-3.0e-01\t"):
// a complex value is two cells, the first ending in ','.
std::vector<std::string> tableCells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) {
        cell = trimmed(cell);
        // A cell that ends in ',' is a real part still waiting for its imaginary part: "2.0e+00,"
        // and "-3.0e-01" become "2.0e+00,-3.0e-01", the form printedValue reads. This keeps one
        // cell per column.
        if (!cells.empty() && !cells.back().empty() && cells.back().back() == ',')
            cells.back() += cell;
        else
            cells.push_back(cell);
    }
    return cells;
}

bool isIndex(const std::string& word)
{
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A plot's scale ("time", "frequency", "v-sweep"): ngspice's print repeats
// it in each table it splits a wide print into (and its "all" lists it once
// more), so its cells are no values of their own.
bool isScaleName(const std::string& name)
{
    const std::string sweep = "-sweep";
    // A name must have something before "-sweep": "v-sweep" is a scale, "-sweep" alone is not.
    return name == "time" || name == "frequency" ||
           (name.size() > sweep.size() && name.compare(name.size() - sweep.size(), sweep.size(), sweep) == 0);
}

// The names under which a column of the suite's listing is read: its own
// (lower case), and what ngspice's print calls the same vector: "x#branch"
// for "i(x)", "onoise_spectrum" for the noise density "onoise", and the
// first 15 characters of a longer name (print cuts its column names there).
std::vector<std::string> listingColumnNames(const std::string& header)
{
    const std::string name = lowerText(header);
    std::vector<std::string> names{name};
    // "i(v1)" loses its first two characters and the last, which leaves "v1" and gives
    // "v1#branch".
    if (name.size() > 3 && name.rfind("i(", 0) == 0 && name.back() == ')')
        names.push_back(name.substr(2, name.size() - 3) + "#branch");
    if (name == "onoise" || name == "inoise")
        names.push_back(name + "_spectrum");
    // "v(output_stage_2)" is also stored as "v(output_stage_". Two long names with the same
    // beginning then share an entry, where their values stand one after the other.
    if (name.size() > 15)
        names.push_back(name.substr(0, 15));
    return names;
}

// A table of the suite's listing, read line by line: a "**** <title>" line,
// a blank line, the header (the names, "IMAGINARY" after a complex one), a
// blank line and a row of numbers per point, up to a blank line.
class ListingTableReader {
public:
    // Whether the line belongs to such a table (its values are then read).
    bool take(const std::string& plain, ValueTable& values)
    {
        // The stage says what the next line has to be. A false answer leaves the line to the
        // caller, who then tries it as "name = value"; that is why the states that break off
        // return to None before they answer.
        switch (stage_) {
        case Stage::None:
            if (plain.rfind("**** ", 0) != 0)
                return false;
            stage_ = Stage::Title;
            return true;
        case Stage::Title: return blankBefore(Stage::Header, plain, values);
        case Stage::Header:
            // Single values ("name = value") are no table.
            if (plain.empty() || plain.find('=') != std::string::npos) {
                stage_ = Stage::None;
                return false;
            }
            readHeader(plain);
            stage_ = Stage::AfterHeader;
            return true;
        case Stage::AfterHeader: return blankBefore(Stage::Rows, plain, values);
        case Stage::Rows:
            // A blank line ends the table and is used up. Any other line that is no row is offered
            // again from the start, since it may be the title of the next table; with the stage at
            // None, this second call goes no deeper.
            if (plain.empty() || !readRow(plain, values)) {
                stage_ = Stage::None;
                return plain.empty() || take(plain, values);
            }
            return true;
        }
        return false;
    }

private:
    enum class Stage { None, Title, Header, AfterHeader, Rows };

    // The blank line before the next stage; any other line ends the table
    // and is taken anew.
    bool blankBefore(Stage next, const std::string& plain, ValueTable& values)
    {
        // The stage is set before the line is taken anew, so the repeated call sees None and can
        // start a new table or refuse the line.
        stage_ = plain.empty() ? next : Stage::None;
        return plain.empty() || take(plain, values);
    }

    void readHeader(const std::string& plain)
    {
        // Columns and row count start afresh with each header, so the first row of each table has
        // index 0, as in ngspice's.
        columns_.clear();
        row_ = 0;
        std::istringstream words(plain);
        for (std::string word; words >> word;) {
            // The word marks the column before it as complex and is no column itself: "FREQ V(1)
            // IMAGINARY" gives two columns, and each row then has three numbers.
            if (word == "IMAGINARY" && !columns_.empty())
                columns_.back().complex = true;
            else
                columns_.push_back({word, false});
        }
    }

    bool readRow(const std::string& plain, ValueTable& values)
    {
        std::istringstream words(plain);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        std::size_t wanted = 0;
        for (const Column& column : columns_)
            wanted += column.complex ? 2 : 1;
        // A line with another number of words is not a row of this table, and take ends the table
        // there.
        if (fields.size() != wanted)
            return false;
        std::size_t at = 0;
        for (const Column& column : columns_) {
            const std::string text = column.complex ? fields[at] + "," + fields[at + 1] : fields[at];
            at += column.complex ? 2 : 1;
            const std::optional<PrintedValue> value = printedValue(text);
            if (!value)
                return false;
            // The value is stored under each name that ngspice might use, so the lookup by
            // ngspice's name needs no translation: column "I(V1)" in row 0 fills "i(v1)[0]" and
            // "v1#branch[0]".
            for (const std::string& name : listingColumnNames(column.name))
                if (!isScaleName(name))
                    values[name + "[" + std::to_string(row_) + "]"].push_back(*value);
        }
        ++row_;
        return true;
    }

    struct Column {
        std::string name;
        bool complex = false;
    };
    Stage stage_ = Stage::None;
    std::vector<Column> columns_;
    std::size_t row_ = 0;
};

} // namespace

ValueTable printedValues(const std::string& text)
{
    // Two readers follow the text side by side: `columns` is filled while a table of ngspice's
    // print is being read, and listingTable keeps the state of a table of the suite's listing. A
    // line that neither takes is tried as named values.
    ValueTable values;
    std::vector<std::string> columns; // of ngspice's table being read
    ListingTableReader listingTable;
    for (const std::string& line : textLines(text)) {
        const std::string plain = trimmed(line);
        // A wide or long print repeats this header, and each one replaces the columns, so the rows
        // below are filed under the right names.
        if (plain.rfind("Index ", 0) == 0 || plain.rfind("Index\t", 0) == 0) {
            std::istringstream words(plain.substr(5));
            columns.clear();
            for (std::string w; words >> w;)
                columns.push_back(lowerText(w));
            continue;
        }
        if (!columns.empty()) {
            if (plain.rfind("----", 0) == 0)
                continue;
            const std::vector<std::string> cells = tableCells(plain);
            // A row begins with its index, which becomes part of the key, such as "v(out)[0]".
            // Cells beyond the header's columns are left out.
            if (cells.size() >= 2 && isIndex(cells[0])) {
                for (std::size_t c = 1; c < cells.size() && c - 1 < columns.size(); ++c)
                    if (!isScaleName(columns[c - 1]))
                        if (const std::optional<PrintedValue> value = printedValue(cells[c]))
                            values[columns[c - 1] + "[" + cells[0] + "]"].push_back(*value);
                continue;
            }
            // Any other line ends the table, but is itself still read below, as it may hold a
            // named value.
            columns.clear();
        }
        if (listingTable.take(plain, values))
            continue;
        readNamedValues(line, values);
    }
    return values;
}

// Half a unit in the last digit that the numeral shows: the most by which rounding can have moved
// the value. "1.234567" has 7 digits and gives 0.5 * 10^(0 - 7 + 1) = 5e-7.
double roundingOf(const std::string& numeral, double value)
{
    if (value == 0 || !std::isfinite(value))
        return 0;
    int digits = 0;
    // Digits of the exponent are cut off and leading zeros not counted, so "0.00123" has 3 digits;
    // zeros after the first other digit do count.
    for (char c : numeral.substr(0, numeral.find_first_of("eE"))) {
        if (std::isdigit(static_cast<unsigned char>(c)) && (digits > 0 || c != '0'))
            ++digits;
    }
    // A numeral may have lost its trailing zeros, so at least six digits are assumed: "2.5" counts
    // as 2.50000 with a rounding of 5e-6, not as a number good to 0.05.
    digits = std::max(digits, 6);
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(value))) - digits + 1);
}

bool printedAgree(const PrintedValue& ngspice, const PrintedValue& suite)
{
    // Equal texts agree at once. This also covers "nan" on both sides, whose difference would
    // satisfy no bound.
    if (ngspice.text == suite.text)
        return true;
    // Two roundings of one value differ by at most the sum of their
    // roundings (and the round-off of reading the numerals back).
    const double bound = std::max(kRelative * std::max(std::abs(ngspice.value), std::abs(suite.value)),
                                  (ngspice.rounding + suite.rounding) * (1 + 1e-6));
    // Example: "1.000000" and "1.0000004" have roundings of 5e-7 and 5e-8, so the bound is about
    // 5.5e-7 and their difference of 4e-7 passes. For complex values the distance in the plane is
    // taken.
    return std::abs(ngspice.value - suite.value) <= bound;
}

void comparePrinted(const ValueTable& ngspice, const ValueTable& suite, std::vector<std::string>& differences)
{
    std::size_t missing = 0, differing = 0;
    // The loop goes over ngspice's names alone, so names that just the suite prints are no
    // difference.
    for (const auto& [name, expected] : ngspice) {
        const auto found = suite.find(name);
        const std::size_t count = found == suite.end() ? 0 : found->second.size();
        if (count < expected.size()) {
            if (missing++ < kListedPerKind)
                addDifference(differences, "printed \"" + name + "\": ngspice prints it " +
                                               std::to_string(expected.size()) + " time(s) (first " +
                                               expected.front().text + "), the suite " + std::to_string(count));
            continue;
        }
        const std::vector<PrintedValue>& actual = found->second;
        // The last values of the suite are compared: if ngspice prints a name once and the suite
        // three times, the offset is 2 and the third counts. Since fewer values were handled
        // above, the subtraction cannot go below 0.
        const std::size_t offset = actual.size() - expected.size();
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (printedAgree(expected[k], actual[offset + k]))
                continue;
            // The count goes on beyond the limit, so that the closing line can tell how many were
            // left out. The break after it keeps each name to one difference.
            if (differing++ < kListedPerKind)
                addDifference(differences, "printed \"" + name + "\" (value " + std::to_string(k + 1) + " of " +
                                               std::to_string(expected.size()) + "): the suite says " +
                                               actual[offset + k].text + ", ngspice " + expected[k].text);
            break;
        }
    }
    if (missing > kListedPerKind)
        addDifference(differences, std::to_string(missing - kListedPerKind) + " more printed name(s) missing");
    if (differing > kListedPerKind)
        addDifference(differences, std::to_string(differing - kListedPerKind) + " more printed name(s) differ");
}

std::vector<std::string> problemLines(const std::string& text, ProblemKind kind)
{
    static const char* const kErrorWords[] = {"error", "fail", "abort", "fatal"};
    static const char* const kWarningWords[] = {"warning", "no such", "not available", "refused", "unknown"};
    // ngspice in batch mode has no display for `plot` and says so; it goes on.
    static const char* const kBatchDisplayNotice = "error: (internal) this operation is not defined for display type";
    std::vector<std::string> found;
    for (const std::string& line : textLines(text)) {
        // Lines are returned in normalized form, so that the caller can match one program's
        // messages with the other's by plain equality.
        const std::string plain = normalizedLine(line);
        if (plain.rfind(kBatchDisplayNotice, 0) == 0)
            continue;
        // The words are looked for anywhere in the line, also inside longer ones: "fail" finds
        // "failed" and "failure".
        bool problem = std::any_of(std::begin(kErrorWords), std::end(kErrorWords),
                                   [&](const char* w) { return plain.find(w) != std::string::npos; });
        if (kind == ProblemKind::ErrorsAndWarnings)
            problem = problem || std::any_of(std::begin(kWarningWords), std::end(kWarningWords),
                                             [&](const char* w) { return plain.find(w) != std::string::npos; });
        if (problem)
            found.push_back(plain);
    }
    return found;
}

// ---------------------------------------------------------------------------
// Raw files.

namespace {

// Reads one line of a raw file's header from pos (without its line end).
bool headerLine(const std::string& data, std::size_t& pos, std::string& line)
{
    // False means the end of the data; an empty line is still a line. After a last line without a
    // line end, pos stands at the end, and the next call returns false.
    if (pos >= data.size())
        return false;
    const std::size_t end = data.find('\n', pos);
    line = data.substr(pos, (end == std::string::npos ? data.size() : end) - pos);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    pos = end == std::string::npos ? data.size() : end + 1;
    return true;
}

std::vector<std::string> tabFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        if (!trimmed(field).empty())
            fields.push_back(trimmed(field));
    return fields;
}

bool readBinaryValues(const std::string& data, std::size_t& pos, RawPlot& plot, long points, bool complex)
{
    // A real value is one double; in a complex plot each value of each vector, the scale's too, is
    // a pair of doubles.
    const std::size_t width = complex ? 16 : 8;
    const std::size_t needed = static_cast<std::size_t>(points) * plot.vectors.size() * width;
    // Checked before anything is copied, so a truncated file is refused and not read past its end:
    // 100 points of 3 real vectors need 2400 bytes.
    if (data.size() - pos < needed)
        return false;
    for (long p = 0; p < points; ++p) {
        for (RawVector& v : plot.vectors) {
            double parts[2] = {0, 0};
            // The bytes are copied because their place in the text need not be aligned for a
            // double. For a real plot just the first part is filled, and the second stays 0.
            std::memcpy(parts, data.data() + pos, width);
            pos += width;
            v.values.emplace_back(parts[0], parts[1]);
        }
    }
    return true;
}

bool readAsciiValues(const std::string& data, std::size_t& pos, RawPlot& plot, long points)
{
    for (long p = 0; p < points; ++p) {
        for (std::size_t v = 0; v < plot.vectors.size(); ++v) {
            while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
                ++pos;
            // A point's index stands before its first value and is skipped without being checked;
            // the other values of the point follow without one.
            if (v == 0) { // the point's index
                while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
                    ++pos;
                while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
                    ++pos;
            }
            // At the end of the data the word is empty, printedValue refuses it, and the plot
            // counts as cut short.
            const std::size_t end = data.find_first_of(" \t\r\n", pos);
            const std::string word = data.substr(pos, (end == std::string::npos ? data.size() : end) - pos);
            pos = end == std::string::npos ? data.size() : end;
            const std::optional<PrintedValue> value = printedValue(word);
            if (!value)
                return false;
            plot.vectors[v].values.push_back(value->value);
        }
    }
    // Blanks after the last value are skipped, for otherwise readRawFile would take a closing
    // empty line as the start of another plot and fail on its header.
    while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
        ++pos;
    return true;
}

} // namespace

std::optional<std::vector<RawPlot>> readRawFile(const fs::path& path, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    // Tested apart from the reading, because fileText gives empty text for a missing file, and an
    // empty file is a valid list of no plots here.
    if (!in) {
        why = "cannot open " + path.string();
        return std::nullopt;
    }
    const std::string data = fileText(path);
    std::vector<RawPlot> plots;
    std::size_t pos = 0;
    // Plots may follow one another in one file; each turn reads one header and its values and
    // leaves pos at the start of the next.
    while (pos < data.size()) {
        RawPlot plot;
        // -1 means that the header has not given the number, which the check after the loop
        // refuses; 0 points are allowed.
        long variables = -1, points = -1;
        std::string line;
        bool values = false, binary = false;
        // The header ends with the "Binary:" or "Values:" line, after which the data begin at pos.
        // Keys not handled below are passed over.
        while (!values && headerLine(data, pos, line)) {
            const std::size_t colon = line.find(':');
            const std::string key = lowerText(trimmed(line.substr(0, colon)));
            const std::string value = colon == std::string::npos ? std::string() : trimmed(line.substr(colon + 1));
            if (key == "title")
                plot.title = value;
            else if (key == "plotname")
                plot.plotName = value;
            else if (key == "flags")
                plot.flags = value;
            else if (key == "no. variables")
                variables = std::atol(value.c_str());
            else if (key == "no. points")
                points = std::atol(value.c_str());
            else if (key == "variables") {
                // The count must have been read before this key: with -1 the loop takes no line,
                // the vectors stay empty and the check below refuses the plot.
                for (long v = 0; v < variables && headerLine(data, pos, line); ++v) {
                    const std::vector<std::string> fields = tabFields(line);
                    if (fields.size() < 3) {
                        why = "a variable line that cannot be read: \"" + line + "\"";
                        return std::nullopt;
                    }
                    RawVector vector{fields[1], fields[2], "", {}};
                    // Whatever follows the type is kept as one text joined by blanks, so that
                    // compareVector can compare it as a whole.
                    for (std::size_t f = 3; f < fields.size(); ++f)
                        vector.extra += (vector.extra.empty() ? "" : " ") + fields[f];
                    plot.vectors.push_back(std::move(vector));
                }
            } else if (key == "binary" || key == "values") {
                values = true;
                binary = key == "binary";
            }
        }
        if (!values || variables < 0 || points < 0 || static_cast<long>(plot.vectors.size()) != variables) {
            why = "a plot header that cannot be read (plot " + std::to_string(plots.size() + 1) + ")";
            return std::nullopt;
        }
        const bool complex = plot.flags.find("complex") != std::string::npos;
        const bool read =
            binary ? readBinaryValues(data, pos, plot, points, complex) : readAsciiValues(data, pos, plot, points);
        if (!read) {
            why = "the values of plot " + std::to_string(plots.size() + 1) + " are cut short";
            return std::nullopt;
        }
        plots.push_back(std::move(plot));
    }
    return plots;
}

namespace {

// The n-th element of a list whose key is `key`, or nothing.
template <class T, class KeyOf>
const T* nthWithKey(const std::vector<T>& list, const std::string& key, long n, KeyOf keyOf)
{
    // n is counted down on matching elements alone, as the key is tested first: n = 1 passes over
    // the first match and returns the second. The pointer is into the caller's list and lives no
    // longer than that.
    for (const T& item : list)
        if (keyOf(item) == key && n-- == 0)
            return &item;
    return nullptr;
}

template <class T, class KeyOf>
long occurrenceBefore(const std::vector<T>& list, std::size_t index, KeyOf keyOf)
{
    // Counts the earlier elements with the same key. Together with nthWithKey it pairs repeated
    // names in order, the second "tran" plot with the other side's second.
    return std::count_if(list.begin(), list.begin() + static_cast<long>(index),
                         [&](const T& item) { return keyOf(item) == keyOf(list[index]); });
}

void compareVector(const RawVector& expected, const RawVector& actual, bool isScale, const std::string& where,
                   std::vector<std::string>& differences)
{
    if (actual.name != expected.name)
        addDifference(differences, where + ": the suite names it \"" + actual.name + "\"");
    const auto typeOf = [](const RawVector& v) { return v.type + (v.extra.empty() ? "" : " " + v.extra); };
    if (lowerText(actual.type) != lowerText(expected.type) || actual.extra != expected.extra)
        addDifference(differences, where + ": the suite's type is \"" + typeOf(actual) + "\", ngspice's \"" +
                                       typeOf(expected) + "\"");
    if (actual.values.size() != expected.values.size()) {
        addDifference(differences, where + ": " + std::to_string(actual.values.size()) + " points in the suite's, " +
                                       std::to_string(expected.values.size()) + " in ngspice's");
        // Without equal lengths the points cannot be paired, so the values are not compared.
        return;
    }
    double largest = 0;
    for (const auto& v : expected.values)
        largest = std::max(largest, std::abs(v));
    std::size_t differing = 0, first = 0;
    // The loop runs from the last point to the first, so that `first` ends as the lowest index
    // that differs.
    for (std::size_t k = expected.values.size(); k-- > 0;) {
        // A scale is real; in a complex plot, its imaginary part is whatever
        // the writer's memory held.
        const std::complex<double> e = isScale ? expected.values[k].real() : expected.values[k];
        const std::complex<double> a = isScale ? actual.values[k].real() : actual.values[k];
        // The floor lets tiny values differ: in a vector that reaches 10, it is 1e-11, so 1e-13
        // and -2e-13 agree although their signs do not.
        const double bound = std::max(kRelative * std::max(std::abs(e), std::abs(a)), kVectorFloor * largest);
        // Comparisons with NaN are false, so a NaN on one side alone has to be asked for; NaN on
        // both sides counts as agreement.
        if (std::abs(e - a) > bound || std::isnan(std::abs(a)) != std::isnan(std::abs(e))) {
            ++differing;
            first = k;
        }
    }
    if (differing > 0)
        addDifference(differences, where + ": " + std::to_string(differing) + " of " +
                                       std::to_string(expected.values.size()) + " points differ; the first is point " +
                                       std::to_string(first) + ": suite " + numberText(actual.values[first]) +
                                       ", ngspice " + numberText(expected.values[first]));
}

std::string vectorNames(const RawPlot& plot)
{
    std::string names;
    for (const RawVector& v : plot.vectors)
        names += (names.empty() ? "" : ", ") + v.name;
    return names;
}

std::string plotNames(const std::vector<RawPlot>& plots)
{
    std::string names;
    for (const RawPlot& p : plots)
        names += (names.empty() ? "\"" : ", \"") + p.plotName + "\"";
    return names.empty() ? "none" : names;
}

} // namespace

void compareRawFiles(const std::vector<RawPlot>& ngspice, const std::vector<RawPlot>& suite, const std::string& file,
                     std::vector<std::string>& differences)
{
    const auto plotKey = [](const RawPlot& p) { return lowerText(p.plotName); };
    const auto vectorKey = [](const RawVector& v) { return lowerText(v.name); };
    // Each plot of ngspice looks for its partner; further plots of the suite are not mentioned.
    // Names are matched without regard to case, and a difference in case is then reported by the
    // exact comparison below.
    for (std::size_t p = 0; p < ngspice.size(); ++p) {
        const RawPlot& expected = ngspice[p];
        const long nth = occurrenceBefore(ngspice, p, plotKey);
        const std::string where = file + ", plot \"" + expected.plotName + "\" #" + std::to_string(nth + 1);
        const RawPlot* actual = nthWithKey(suite, plotKey(expected), nth, plotKey);
        // A plot of another name in the same place is still compared, so
        // that a name says no more than that it is wrong.
        if (actual == nullptr && p < suite.size() && nthWithKey(ngspice, plotKey(suite[p]), 0, plotKey) == nullptr)
            actual = &suite[p];
        if (actual == nullptr) {
            addDifference(differences, where + " is not in the suite's (its plots: " + plotNames(suite) + ")");
            continue;
        }
        if (actual->plotName != expected.plotName)
            addDifference(differences, where + ": the suite names it \"" + actual->plotName + "\"");
        if (actual->title != expected.title)
            addDifference(differences, where + ": the suite's title is \"" + actual->title + "\", ngspice's \"" +
                                           expected.title + "\"");
        if (actual->flags != expected.flags)
            addDifference(differences, where + ": the suite's flags are \"" + actual->flags + "\", ngspice's \"" +
                                           expected.flags + "\"");
        std::size_t missing = 0;
        for (std::size_t v = 0; v < expected.vectors.size(); ++v) {
            const RawVector& vector = expected.vectors[v];
            const long nthVector = occurrenceBefore(expected.vectors, v, vectorKey);
            const RawVector* found = nthWithKey(actual->vectors, vectorKey(vector), nthVector, vectorKey);
            if (found == nullptr) {
                // The first missing vector is named together with those the suite has; the rest
                // are just counted, and the closing message says how many more there are.
                if (missing++ == 0)
                    addDifference(differences, where + ": ngspice's vector \"" + vector.name +
                                                   "\" is not in the suite's (its vectors: " + vectorNames(*actual) +
                                                   ")");
                continue;
            }
            // The first vector of a plot is its scale, of which just the real part is compared.
            compareVector(vector, *found, v == 0, where + ", " + vector.name, differences);
        }
        if (missing > 1)
            addDifference(differences,
                          where + ": " + std::to_string(missing - 1) + " more of ngspice's vectors missing");
    }
}

// ---------------------------------------------------------------------------
// Running programs.

ProgramRun runBounded(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder,
                      const std::string& tag, int boundMs, const platform::StartOptions& baseOptions)
{
    // Output goes to files rather than pipes, so a program that writes much cannot block while
    // nobody reads. The tag keeps the files of different programs apart, and a second run with the
    // same folder and tag overwrites them.
    const fs::path outputFile = folder / (tag + ".stdout");
    const fs::path errorFile = folder / (tag + ".stderr");
    // A shell sets up the two files and executes the program through setsid,
    // in its own place: it leads a process group of its own.
    std::vector<std::string> words{"-c",
                                   "out=$1; err=$2; shift 2; exec setsid \"$@\" >\"$out\" 2>\"$err\"",
                                   "sh",
                                   outputFile.string(),
                                   errorFile.string(),
                                   program};
    // In the shell's script, "sh" is $0 and the two files are $1 and $2; after "shift 2" the
    // program and its arguments are what remains in "$@", each passed on as one word without
    // further quoting.
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The caller's options are copied, and then the folder and the empty input are set for each
    // run: files named without a path land in that folder, and a program that asks for input does
    // not wait for it.
    platform::StartOptions options = baseOptions;
    options.workingFolder = folder.string();
    options.nullInput = true;
    ProgramRun result;
    std::string error;
    platform::Process process = platform::Process::start("/bin/sh", words, options, &error);
    if (!process.started()) {
        result.errors = "could not start a shell: " + error;
        return result;
    }
    // The kill after this wait goes to the negative process id, hence to the whole group, and is
    // sent after a normal end too, so that processes the program left behind do not outlive it.
    result.ended = process.waitForExit(boundMs);
    ::kill(-process.pid(), SIGKILL);
    // After a timeout the killed process is waited for once more, before its files are read.
    if (!result.ended)
        process.waitForExit(korvalen::test::kEventCeilingMs);
    // -1 stands for a timeout as well as for an end by a signal; `ended` tells the two apart. What
    // was written up to then is returned in both cases.
    result.exitCode = result.ended && process.exitedNormally() ? process.exitCode() : -1;
    result.output = fileText(outputFile);
    result.errors = fileText(errorFile);
    return result;
}

// ---------------------------------------------------------------------------
// A whole deck.

namespace {

constexpr const char* kNgspiceRawName = "ngspice-reference.raw";

// Looks for ".control" at the start of a line, in any case; compareDeck uses it to decide whether
// ngspice needs a second run for its raw file.
bool hasControlBlock(const fs::path& deck)
{
    for (const std::string& line : textLines(fileText(deck)))
        if (lowerText(trimmed(line)).rfind(".control", 0) == 0)
            return true;
    return false;
}

// A folder of the scratch with the deck and every file of the corpus that a
// deck may include (everything but the decks and the corpus's lists).
fs::path preparedFolder(const DeckSetup& setup, const std::string& deck, const std::string& name)
{
    const fs::path folder = setup.scratch / name;
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(setup.corpus)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && extension != ".cir" && extension != ".txt")
            fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    // The deck is copied by itself, as the loop leaves out ".cir" files. copy_file fails on a file
    // that is already there, so the folder must be new, which compareDeck sees to by clearing the
    // scratch.
    fs::copy_file(setup.corpus / deck, folder / deck);
    return folder;
}

std::set<std::string> fileNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string firstLines(const std::string& text, std::size_t count)
{
    std::string out;
    std::size_t n = 0;
    for (const std::string& line : textLines(text)) {
        if (trimmed(line).empty())
            continue;
        // Blank lines are not counted. With a count of 8, the ninth line that is not blank is
        // replaced by "..."; each line begins with a line break, so the result can be put straight
        // after a message.
        if (n++ == count)
            return out + "\n    | ...";
        out += "\n    | " + line;
    }
    return out;
}

ProgramRun runNgspice(const fs::path& deck, const std::optional<std::string>& raw, const std::string& tag, int boundMs)
{
    std::vector<std::string> arguments{"-b"};
    if (raw)
        arguments.insert(arguments.end(), {"-r", *raw});
    // The bare file name is enough, because runBounded starts the program in the deck's own
    // folder; includes with relative names are found there as well.
    arguments.push_back(deck.filename().string());
    platform::StartOptions options;
    // No init file of the user's takes part.
    options.environment = {{"HOME", deck.parent_path().string()}};
    return runBounded("ngspice", arguments, deck.parent_path(), tag, boundMs, options);
}

ProgramRun runLauncher(const DeckSetup& setup, const fs::path& deck)
{
    platform::StartOptions options;
    // The session, the installation and Qt's platform are set for this run; "offscreen" lets Qt
    // start without a display.
    options.environment = {{"KORVALEN_SESSION", setup.scope},
                           {"Marriksdir", setup.installRoot.string()},
                           {"QT_QPA_PLATFORM", "offscreen"}};
    return runBounded((setup.installRoot / "Marriks").string(),
                      {"-automode", "-nographics", "-runspice", deck.filename().string()}, deck.parent_path(),
                      "marriks", setup.boundMs, options);
}

// What the listing says after its echo of the netlist, which ends with the
// line ".END".
std::string listingAfterEcho(const std::string& listing)
{
    std::size_t pos = 0;
    for (const std::string& line : textLines(listing)) {
        // The + 1 is the line's end, so pos is the offset just behind the line. The min below
        // covers a ".END" that is the last line and has no line end.
        pos += line.size() + 1;
        const std::string word = lowerText(trimmed(line));
        if (word == ".end")
            return listing.substr(std::min(pos, listing.size()));
    }
    // Without an ".END" line nothing is cut off. The cut matters because a comment or title in the
    // echoed netlist may hold a word such as "error", which problemLines would report.
    return listing;
}

// A written text file (wrdata's): the same words, numbers agreeing as
// printed numbers do.
void compareTextFiles(const fs::path& ngspice, const fs::path& suite, std::vector<std::string>& differences)
{
    std::istringstream expected(fileText(ngspice)), actual(fileText(suite));
    std::string e, a;
    // Words are read across line breaks, so a different layout of the lines is no difference; word
    // numbers in the messages start at 1.
    for (std::size_t word = 1; expected >> e; ++word) {
        const std::string where = suite.filename().string() + ", word " + std::to_string(word);
        if (!(actual >> a)) {
            addDifference(differences, where + ": the suite's file ends there");
            return;
        }
        const std::optional<PrintedValue> ev = printedValue(e), av = printedValue(a);
        // Two numbers agree within their roundings, so "1.50" matches "1.5e+00"; if either is no
        // number, the texts must be equal apart from case.
        const bool agree = ev && av ? printedAgree(*ev, *av) : lowerText(e) == lowerText(a);
        if (!agree) {
            addDifference(differences, where + ": the suite wrote " + a + ", ngspice " + e);
            // Stops at the first difference, since one word too many or too few would shift all
            // that follow.
            return;
        }
    }
    if (actual >> a)
        addDifference(differences, suite.filename().string() + ": the suite wrote more words than ngspice");
}

void compareWrittenRawFiles(const fs::path& ngspice, const fs::path& suite, std::vector<std::string>& differences)
{
    std::string why;
    const auto expected = readRawFile(ngspice, why);
    if (!expected) {
        addDifference(differences, "ngspice's raw file " + ngspice.filename().string() + " cannot be read: " + why);
        return;
    }
    const auto actual = readRawFile(suite, why);
    if (!actual) {
        addDifference(differences, "the suite's raw file " + suite.filename().string() + " cannot be read: " + why);
        return;
    }
    compareRawFiles(*expected, *actual, suite.filename().string(), differences);
}

} // namespace

std::vector<std::string> compareDeck(const DeckSetup& setup, const std::string& deck)
{
    std::vector<std::string> differences;
    std::error_code ignored;
    // The whole scratch folder is deleted, so it must hold nothing else of value. This clears the
    // files of an earlier deck, which would otherwise count as inputs or stop the copying.
    fs::remove_all(setup.scratch, ignored);
    const std::string stem = fs::path(deck).stem().string();
    const int seconds = setup.boundMs / 1000;

    // ngspice: what it prints and the files its commands write.
    const fs::path ngspiceFolder = preparedFolder(setup, deck, "ngspice");
    // The names are taken before ngspice runs, to tell the files it makes from those that were
    // copied in.
    const std::set<std::string> inputs = fileNames(ngspiceFolder);
    const ProgramRun ngspice = runNgspice(ngspiceFolder / deck, std::nullopt, "ngspice", setup.boundMs);
    if (!ngspice.ended)
        return {"ngspice did not end within " + std::to_string(seconds) + " s (the deck is wrong)"};
    const std::vector<std::string> ngspiceErrors = problemLines(ngspice.output + ngspice.errors, ProblemKind::Errors);
    // ngspice -b ends with status 1 after a deck without analyses of its own
    // ("no simulations run"), whatever its commands did: its messages say
    // whether it failed.
    if (ngspice.exitCode < 0 || !ngspiceErrors.empty())
        return {"ngspice fails on the deck (the deck is wrong): " +
                (ngspiceErrors.empty() ? "it ended by a signal" : ngspiceErrors.front()) +
                firstLines(ngspice.errors + ngspice.output, 8)};

    // ngspice's raw file of a deck without commands (with a raw file named,
    // ngspice measures nothing: that is why it runs twice).
    // The messages of both runs are what ngspice says of the deck: without
    // a raw file named, a deck without measurements is not simulated.
    std::string ngspiceSays = ngspice.output + ngspice.errors;
    std::optional<std::vector<RawPlot>> ngspiceRaw;
    if (!hasControlBlock(setup.corpus / deck)) {
        const fs::path folder = preparedFolder(setup, deck, "ngspice-raw");
        // The raw run gets a folder of its own, so that its files are not mistaken for what the
        // deck's commands wrote.
        const ProgramRun withRaw = runNgspice(folder / deck, kNgspiceRawName, "ngspice", setup.boundMs);
        const std::vector<std::string> rawRunErrors =
            problemLines(withRaw.output + withRaw.errors, ProblemKind::Errors);
        if (!rawRunErrors.empty())
            return {"ngspice fails on the deck with a raw file (the deck is wrong): " + rawRunErrors.front()};
        std::string why;
        // Here the exit status does count, unlike in the first run: a raw file is read just after
        // a run that ended with 0, and in other cases ngspiceRaw stays empty and the deck is
        // refused.
        if (withRaw.ended && withRaw.exitCode == 0)
            ngspiceRaw = readRawFile(folder / kNgspiceRawName, why);
        if (!ngspiceRaw || ngspiceRaw->empty())
            return {"ngspice wrote no raw file that can be read (the deck is wrong): " + why};
        ngspiceSays += "\n" + withRaw.output + withRaw.errors;
    }

    // What the commands wrote: every file ngspice's run made beside the deck.
    std::vector<std::string> written;
    // Leaves out "ngspice.stdout" and "ngspice.stderr", which runBounded made in the same folder,
    // and log files.
    for (const std::string& name : fileNames(ngspiceFolder))
        if (!inputs.count(name) && name.rfind("ngspice.", 0) != 0 && fs::path(name).extension() != ".log")
            written.push_back(name);
    const ValueTable ngspicePrinted = printedValues(ngspice.output);
    // Without this, a deck that yields nothing would give an empty list of differences and pass
    // for agreement.
    if (ngspicePrinted.empty() && !ngspiceRaw && written.empty())
        return {"ngspice prints no value and writes no file (the deck is wrong): nothing to compare"};

    // The suite.
    const fs::path suiteFolder = preparedFolder(setup, deck, "suite");
    const ProgramRun suite = runLauncher(setup, suiteFolder / deck);
    if (!suite.ended)
        return {"the launcher's run did not end within " + std::to_string(seconds) + " s"};
    // A listing that was not written reads as empty text, so the values ngspice printed are then
    // reported as missing.
    const std::string listing = fileText(suiteFolder / (stem + ".out"));
    // A failed status is noted, but the comparison goes on: the listing and the files may show why
    // the run failed.
    if (suite.exitCode != 0)
        addDifference(differences, "the launcher's run ended with status " + std::to_string(suite.exitCode) +
                                       firstLines(suite.errors, 6));
    const std::vector<std::string> ngspiceSaid = problemLines(ngspiceSays, ProblemKind::ErrorsAndWarnings);
    // The launcher's closing line repeats the run's status, said above.
    std::set<std::string> listed;
    for (const std::string& line :
         problemLines(suite.errors + "\n" + listingAfterEcho(listing), ProblemKind::ErrorsAndWarnings)) {
        // The lines are in lower case by now, hence the prefix "marriks: ". A message that ngspice
        // gives as well is no difference, and a repeated one is reported once.
        if (line.rfind("marriks: ", 0) == 0 || listed.count(line) ||
            std::find(ngspiceSaid.begin(), ngspiceSaid.end(), line) != ngspiceSaid.end())
            continue;
        listed.insert(line);
        if (listed.size() <= kListedPerKind)
            addDifference(differences, "the suite reports what ngspice does not: " + line);
    }

    comparePrinted(ngspicePrinted, printedValues(listing), differences);

    // Set only for a deck without a control block; for other decks, the raw files their commands
    // write are compared in the loop below.
    if (ngspiceRaw) {
        std::string why;
        const auto suiteRaw = readRawFile(suiteFolder / (stem + ".raw"), why);
        if (!suiteRaw)
            addDifference(differences, "the suite's raw file cannot be read: " + why);
        else
            compareRawFiles(*ngspiceRaw, *suiteRaw, stem + ".raw", differences);
    }

    // Each file the commands wrote stands beside the suite's deck too.
    for (const std::string& name : written) {
        const fs::path made = ngspiceFolder / name;
        const fs::path counterpart = suiteFolder / name;
        // A written file is looked for under the same name; a ".raw" file is compared plot by
        // plot, any other word by word as text.
        if (!fs::exists(counterpart))
            addDifference(differences, "the commands' file " + name + " is not written beside the suite's deck");
        else if (made.extension() == ".raw")
            compareWrittenRawFiles(made, counterpart, differences);
        else
            compareTextFiles(made, counterpart, differences);
    }
    return differences;
}

} // namespace deckcheck
