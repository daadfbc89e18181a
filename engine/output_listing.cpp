#include "engine/output_listing.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

constexpr int kTypeVoltage = 3;
constexpr int kTypeCurrent = 4;

// Powers of ten from 1e-300 to 1e300.
const std::array<double, 601> kPowers = [] {
    std::array<double, 601> p{};
    for (int k = -300; k <= 300; ++k)
        p[static_cast<std::size_t>(k + 300)] = std::pow(10.0, k);
    return p;
}();

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Eight decimal digits of value (below 10^8), leading zeros included.
inline void putEightDigits(char* out, std::uint32_t value)
{
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    if constexpr (std::endian::native == std::endian::little) {
        // All eight at once, in lanes of one 64-bit word: the two halves
        // (below 10^4) in 32-bit lanes, split into pairs of digits (below
        // 100) in 16-bit lanes, and those into tens and ones in bytes. The
        // multiplications by 10486 / 2^20 and 103 / 2^10 divide exactly by
        // 100 and 10 over these ranges and carry nothing into the next lane.
        const std::uint64_t halves = high | (std::uint64_t{low} << 32);
        const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
        const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
        const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
        const std::uint64_t digits = (tens | ((pairs - tens * 10) << 8)) + 0x3030303030303030ULL;
        std::memcpy(out, &digits, 8);
    } else {
        std::memcpy(out, kDigitPairs + 2 * (high / 100), 2);
        std::memcpy(out + 2, kDigitPairs + 2 * (high % 100), 2);
        std::memcpy(out + 4, kDigitPairs + 2 * (low / 100), 2);
        std::memcpy(out + 6, kDigitPairs + 2 * (low % 100), 2);
    }
}

// floor(log10(magnitude)) as the C library's log10 gives it, for 1e-280 <=
// magnitude < 1e280. The exponent follows from the binary exponent and one
// comparison; only values within a part in 10^10 of a power of ten, where
// the rounding of log10 decides, take log10 itself.
int decimalExponent(double magnitude)
{
    // magnitude in [2^binary, 2^(binary+1)) (it is normal here)
    const int binary = static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
    // floor(binary * log10(2)), exact over this range; the decimal exponent
    // is that or one more.
    int exponent = (binary * 78913) >> 18;
    if (magnitude >= kPowers[static_cast<std::size_t>(exponent + 301)])
        ++exponent;
    else if (magnitude < kPowers[static_cast<std::size_t>(exponent + 300)])
        --exponent;
    const double below = kPowers[static_cast<std::size_t>(exponent + 300)];
    const double above = kPowers[static_cast<std::size_t>(exponent + 301)];
    if (magnitude < below * (1 + 1e-10) || magnitude > above * (1 - 1e-10))
        return static_cast<int>(std::floor(std::log10(magnitude)));
    return exponent;
}

// llround of a value in [0, 2^63): the nearest integer, halves away from zero.
std::uint64_t roundedHalfAway(double value)
{
    auto whole = static_cast<std::int64_t>(value); // signed: one instruction each way
    if (value - static_cast<double>(whole) >= 0.5)
        ++whole;
    return static_cast<std::uint64_t>(whole);
}

bool endsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isPlainNode(const std::string& name)
{
    return !name.empty() && name.find_first_of("()@#[] \t=") == std::string::npos;
}

// ngspice's name of a numbered node's voltage in its plots: "V(1)".
bool isNumberedNodeVoltage(const std::string& name)
{
    return name.size() > 3 && (name[0] == 'V' || name[0] == 'v') && name[1] == '(' && name.back() == ')' &&
           std::isdigit(static_cast<unsigned char>(name[2])) && name.find_first_of("(),", 2) == name.size() - 1;
}

// The deck's ".end" statement, as ngspice knows it: the first word (in any
// case) is ".end", whatever follows it.
bool endsDeck(const std::string& line)
{
    return statementKeyword(line) == ".end";
}

// A double as 8 little-endian bytes at out; the end of them.
char* putDouble(char* out, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k)
        out[k] = static_cast<char>((bits >> (8 * k)) & 0xff);
    return out + 8;
}

// The text of a table's rows [begin, end) at out, which has room for
// them (rowBound each); the end of what was written.
char* formatRows(char* out, const SimVector& scale, const std::vector<const SimVector*>& columns, std::size_t begin,
                 std::size_t end)
{
    char* p = out;
    for (std::size_t row = begin; row < end; ++row) {
        p = formatValueAt(p, scale.real[row]);
        for (const SimVector* v : columns) {
            *p++ = ' ';
            p = formatValueAt(p, row < v->real.size() ? v->real[row] : 0.0);
            if (v->complex) {
                *p++ = ' ';
                p = formatValueAt(p, row < v->imag.size() ? v->imag[row] : 0.0);
            }
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    return p;
}

// The rows of a table of the listing.
struct RowTable {
    const SimVector* scale = nullptr;
    std::vector<const SimVector*> columns;
    std::size_t rowBound = 0; // the most characters a row takes (CR LF included)
};

// A piece of the listing's tables: its text (titles, headers, single
// values), then the rows [begin, end) of a table (none when table is npos).
struct TableBlock {
    std::string lead;
    std::size_t table = std::string::npos;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The pieces of the listing's tables, every table's rows in blocks of about
// kBlockBytes.
class TableBlocks {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{32} * 1024;

    void addLine(const std::string& text)
    {
        lead_ += platform::trimmedRight(text, " \t\r");
        lead_ += "\r\n";
    }

    void addRows(const SimVector& scale, std::vector<const SimVector*> columns)
    {
        std::size_t fields = 1;
        for (const SimVector* v : columns)
            fields += v->complex ? 2 : 1;
        // Each field with the blank before it, and CR LF.
        const std::size_t rowBound = fields * (kMaxValueLength + 1) + 2;
        tables_.push_back({&scale, std::move(columns), rowBound});
        const std::size_t rows = scale.length();
        const std::size_t blockRows = std::max<std::size_t>(1, kBlockBytes / rowBound);
        for (std::size_t begin = 0; begin < rows; begin += blockRows) {
            blocks_.push_back({std::move(lead_), tables_.size() - 1, begin, std::min(rows, begin + blockRows)});
            lead_.clear();
        }
    }

    // The blocks, the text after the last rows among them.
    std::vector<TableBlock> finish()
    {
        if (!lead_.empty())
            blocks_.push_back({std::move(lead_)});
        lead_.clear();
        return std::move(blocks_);
    }

    const std::vector<RowTable>& tables() const { return tables_; }

private:
    std::string lead_;
    std::vector<RowTable> tables_;
    std::vector<TableBlock> blocks_;
};

// The text of a block at out, which has room for it; its size.
std::size_t blockText(char* out, const TableBlock& block, const std::vector<RowTable>& tables)
{
    std::memcpy(out, block.lead.data(), block.lead.size());
    char* p = out + block.lead.size();
    if (block.table != std::string::npos) {
        const RowTable& table = tables[block.table];
        p = formatRows(p, *table.scale, table.columns, block.begin, block.end);
    }
    return static_cast<std::size_t>(p - out);
}

// The blocks' text, in order, made by this thread and up to four more, in
// one pass over every table of the listing (threads and buffers are made
// once). Each thread takes the next block not yet taken, makes it into slot
// (block % slots) once the block that slot held before is written, and then
// writes whatever blocks are ready in order, unless another thread is
// writing just then. So no thread waits for another except for a free slot,
// which takes a thread running a whole round of slots ahead of one that the
// system holds up.
void putTableBlocks(OutputSink& out, const std::vector<TableBlock>& blocks, const std::vector<RowTable>& tables)
{
    constexpr std::size_t kMaxThreads = 4; // besides this one
    constexpr std::size_t kSlotsPerThread = 2;
    std::size_t slotSize = 0;
    for (const TableBlock& block : blocks) {
        const std::size_t rows = block.table == std::string::npos ? 0 : block.end - block.begin;
        slotSize = std::max(slotSize, block.lead.size() + (rows == 0 ? 0 : rows * tables[block.table].rowBound));
    }
    const std::size_t threads =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()) - 1, kMaxThreads, blocks.size() / 8});
    if (threads == 0) {
        const std::unique_ptr<char[]> buffer(new char[slotSize]);
        for (const TableBlock& block : blocks)
            out.put(std::string_view(buffer.get(), blockText(buffer.get(), block, tables)));
        return;
    }
    struct Slot {
        std::unique_ptr<char[]> text;
        std::size_t size = 0;
        std::size_t made = SIZE_MAX; // the block whose text is here
    };
    const std::size_t slots = kSlotsPerThread * (threads + 1);
    std::vector<Slot> slot(slots);
    for (Slot& s : slot)
        s.text.reset(new char[slotSize]);
    std::mutex mutex;
    std::condition_variable slotWritten;
    std::size_t written = 0; // the blocks before it are written
    bool writing = false;    // a thread is writing
    std::atomic<std::size_t> next{0};
    const std::size_t count = blocks.size();
    const auto work = [&] {
        for (std::size_t block = next++; block < count; block = next++) {
            Slot& s = slot[block % slots];
            {
                std::unique_lock lock(mutex);
                slotWritten.wait(lock, [&] { return block < written + slots; });
            }
            const std::size_t size = blockText(s.text.get(), blocks[block], tables);
            std::unique_lock lock(mutex);
            s.size = size;
            s.made = block;
            while (!writing && written < count && slot[written % slots].made == written) {
                writing = true;
                std::size_t end = written;
                while (end < count && slot[end % slots].made == end)
                    ++end;
                const std::size_t from = written;
                lock.unlock();
                for (std::size_t b = from; b < end; ++b)
                    out.put(std::string_view(slot[b % slots].text.get(), slot[b % slots].size));
                lock.lock();
                written = end;
                writing = false;
                slotWritten.notify_all();
            }
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace

char* formatValueAt(char* out, double value)
{
    // The listing holds hundreds of thousands of numbers; the general
    // conversion costs most of the time it takes to write. Ordinary values
    // are scaled to a 16-digit integer instead (exact to a unit or two in
    // the last digit, like the value itself); the rest take the general way.
    const double magnitude = std::fabs(value);
    if (std::isfinite(value) && magnitude >= 1e-280 && magnitude < 1e280) {
        const auto power = [](int k) { return kPowers[static_cast<std::size_t>(k + 300)]; };
        int exponent = decimalExponent(magnitude);
        double scaled = exponent <= 15 ? magnitude * power(15 - exponent) : magnitude / power(exponent - 15);
        std::uint64_t digits = roundedHalfAway(scaled);
        if (digits >= 10000000000000000ULL) {
            digits = (digits + 5) / 10;
            ++exponent;
        } else if (digits < 1000000000000000ULL) {
            scaled = exponent <= 14 ? magnitude * power(16 - exponent) : magnitude / power(exponent - 16);
            digits = roundedHalfAway(scaled);
            --exponent;
        }
        if (digits >= 1000000000000000ULL && digits < 10000000000000000ULL) {
            char* p = out;
            if (value < 0)
                *p++ = '-';
            // Sixteen digits, in two halves of eight, put one place to the
            // right; then the first comes back before the point.
            putEightDigits(p + 1, static_cast<std::uint32_t>(digits / 100000000));
            putEightDigits(p + 9, static_cast<std::uint32_t>(digits % 100000000));
            p[0] = p[1];
            p[1] = '.';
            p += 17;
            *p++ = 'e';
            *p++ = exponent < 0 ? '-' : '+';
            const int e = exponent < 0 ? -exponent : exponent;
            if (e >= 100)
                *p++ = static_cast<char>('0' + e / 100);
            std::memcpy(p, kDigitPairs + 2 * (e % 100), 2);
            return p + 2;
        }
    }
    const std::to_chars_result r = std::to_chars(out, out + kMaxValueLength, value, std::chars_format::scientific, 15);
    return r.ec == std::errc() ? r.ptr : out;
}

void appendValue(std::string& out, double value)
{
    char text[kMaxValueLength];
    out.append(text, formatValueAt(text, value));
}

std::string formatValue(double value)
{
    std::string out;
    appendValue(out, value);
    return out;
}

std::string analysisOfPlot(const std::string& plot)
{
    std::size_t end = plot.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(plot[end - 1])))
        --end;
    return platform::asciiLower(plot.substr(0, end));
}

namespace {

bool holds(const std::vector<int>& indices, int index)
{
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

// The listing's tables of a plot (see PlotLayout::tables).
void chooseTables(const SimPlot& plot, const std::string& kind, PlotLayout& layout)
{
    if (layout.scale < 0 && kind == "op")
        return;
    const std::vector<int>& shown = layout.scale >= 0 ? layout.columns : layout.singles;
    for (const std::vector<int>& printed : plot.printed) {
        std::vector<int> table;
        for (int index : printed)
            if (holds(shown, index) && !holds(table, index))
                table.push_back(index);
        if (!table.empty())
            layout.tables.push_back(std::move(table));
    }
    if (layout.scale >= 0 && layout.tables.empty() && !layout.columns.empty())
        layout.tables.push_back(layout.columns);
}

} // namespace

PlotLayout layoutPlot(const SimPlot& plot)
{
    PlotLayout layout;
    const std::string kind = analysisOfPlot(plot.name);
    layout.keyword = platform::asciiUpper(kind);
    if (kind == "tran")
        layout.title = "TRANSIENT ANALYSIS";
    else if (kind == "ac")
        layout.title = "AC ANALYSIS";
    else if (kind == "dc")
        layout.title = "DC TRANSFER CURVES";
    else if (kind == "op")
        layout.title = "OPERATING POINT";
    else if (kind == "noise")
        layout.title = "NOISE SPECTRAL DENSITY CURVES (AC ANALYSIS)";
    else if (kind == "disto") {
        // One plot per product ("DISTORTION - IM: f1+f2", "... f1-f2",
        // "... 2f1-f2", or the harmonics): each is a table of its own under
        // its plot type, all printed under the keyword DISTO.
        layout.keyword = "DISTO";
        layout.title = plot.type.rfind("DISTORTION", 0) == 0 ? plot.type : "DISTORTION";
    } else
        layout.title = platform::asciiUpper(kind) + " ANALYSIS";

    // The scale: a vector named like one, else (for a plot of several points)
    // the first vector ngspice made.
    for (std::size_t i = 0; i < plot.vectors.size(); ++i) {
        const std::string name = platform::asciiLower(plot.vectors[i].name);
        if (name == "time" || name == "frequency" || endsWith(name, "-sweep")) {
            layout.scale = static_cast<int>(i);
            break;
        }
    }
    if (layout.scale < 0 && kind != "op") {
        for (std::size_t i = 0; i < plot.vectors.size(); ++i) {
            if (plot.vectors[i].length() > 1) {
                layout.scale = static_cast<int>(i);
                break;
            }
        }
    }
    if (layout.scale >= 0 && plot.vectors[static_cast<std::size_t>(layout.scale)].length() == 0)
        layout.scale = -1;
    if (kind == "noise" && layout.scale < 0)
        layout.title = "INTEGRATED NOISE";

    const std::size_t rows = layout.scale >= 0 ? plot.vectors[static_cast<std::size_t>(layout.scale)].length() : 0;
    for (std::size_t i = 0; i < plot.vectors.size(); ++i) {
        if (static_cast<int>(i) == layout.scale)
            continue;
        const SimVector& vector = plot.vectors[i];
        if (layout.scale >= 0 && vector.length() == rows)
            layout.columns.push_back(static_cast<int>(i));
        else if (vector.length() >= 1)
            layout.singles.push_back(static_cast<int>(i));
    }
    chooseTables(plot, kind, layout);
    return layout;
}

std::string listingName(const SimPlot& plot, const SimVector& vector, bool isScale)
{
    const std::string kind = analysisOfPlot(plot.name);
    const std::string& name = vector.name;
    if (isScale)
        return name;
    if (kind == "noise") {
        if (endsWith(name, "_spectrum"))
            return name.substr(0, name.size() - std::string_view("_spectrum").size());
        return name;
    }
    if (endsWith(name, "#branch"))
        return "i(" + name.substr(0, name.size() - std::string_view("#branch").size()) + ")";
    if (vector.type == kTypeVoltage && isPlainNode(name)) {
        // Node voltages: every vector of a table, and the operating point's
        // values; a measurement result keeps its own name.
        const PlotLayout layout = layoutPlot(plot);
        const bool tableColumn =
            layout.scale >= 0 && vector.length() == plot.vectors[static_cast<std::size_t>(layout.scale)].length();
        if (tableColumn || kind == "op")
            return "v(" + name + ")";
    }
    return name;
}

std::string statementKeyword(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t end = line.find_first_of(" \t\r", first);
    return platform::asciiLower(std::string(line.substr(first, end == std::string_view::npos ? end : end - first)));
}

std::string rawName(const SimVector& vector)
{
    const std::string& name = vector.name;
    if (vector.type == kTypeCurrent) {
        // Up to "#branch": "v1#branch" is "i(v1)".
        return "i(" + name.substr(0, name.find("#branch")) + ")";
    }
    if (vector.type == kTypeVoltage) {
        // ngspice's plots name the voltage of a numbered node "V(1)"; its
        // raw files name it "v(1)", as every other node.
        if (isNumberedNodeVoltage(name))
            return "v(" + name.substr(2);
        return "v(" + name + ")";
    }
    return name;
}

std::string_view rawTypeName(int type)
{
    // ngspice's names of its vector types, by number.
    static constexpr std::string_view kNames[] = {"notype",
                                                  "time",
                                                  "frequency",
                                                  "voltage",
                                                  "current",
                                                  "voltage-density",
                                                  "current-density",
                                                  "sqr-voltage-density",
                                                  "sqr-current-density",
                                                  "sqr-voltage",
                                                  "sqr-current",
                                                  "pole",
                                                  "zero",
                                                  "s-param",
                                                  "temp-sweep",
                                                  "res-sweep",
                                                  "impedance",
                                                  "admittance",
                                                  "power",
                                                  "phase",
                                                  "decibel",
                                                  "capacitance",
                                                  "charge"};
    return type >= 0 && static_cast<std::size_t>(type) < std::size(kNames) ? kNames[type] : kNames[0];
}

namespace {

// A vector's name in the listing's "*.PRINT" lines, table headers and
// "name = value" lines, where the output reader splits words at blanks: a
// blank inside a name ("m2#body diode") becomes '_', so that the columns
// after it keep their places.
std::string columnName(const SimPlot& plot, const SimVector& vector, bool isScale)
{
    std::string name = listingName(plot, vector, isScale);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    return name;
}

// The one row of a table of single values: each vector's first value
// (complex ones as two fields).
std::string singleRow(const SimPlot& plot, const std::vector<int>& table, std::size_t first, std::size_t last)
{
    std::string row;
    for (std::size_t c = first; c < last; ++c) {
        const SimVector& v = plot.vectors[static_cast<std::size_t>(table[c])];
        if (!row.empty())
            row += ' ';
        appendValue(row, v.real.front());
        if (v.complex) {
            row += ' ';
            appendValue(row, v.imag.empty() ? 0.0 : v.imag.front());
        }
    }
    return row;
}

} // namespace

void putListing(OutputSink& out, const ListingInput& input)
{
    const auto line = [&out](const std::string& text) { out.put(platform::trimmedRight(text, " \t\r") + "\r\n"); };

    std::vector<PlotLayout> layouts;
    layouts.reserve(input.plots.size());
    for (const SimPlot& plot : input.plots)
        layouts.push_back(layoutPlot(plot));

    // 1. The deck, with a "*.PRINT" line per table with a scale before its ".END".
    std::vector<std::string> prints;
    for (std::size_t p = 0; p < input.plots.size(); ++p) {
        const SimPlot& plot = input.plots[p];
        if (layouts[p].scale < 0)
            continue;
        for (const std::vector<int>& table : layouts[p].tables) {
            std::string text = "*.PRINT " + layouts[p].keyword;
            for (int c : table)
                text += " " + columnName(plot, plot.vectors[static_cast<std::size_t>(c)], false);
            prints.push_back(text);
        }
    }
    // The echo ends with ".END" as the output reader looks for it (exactly,
    // once trimmed), whatever case, blanks or comment the deck's own line had.
    for (std::size_t i = 0; i < input.echo.size(); ++i) {
        if (i > 0 && endsDeck(input.echo[i])) // the first line is the title
            break;
        line(input.echo[i]);
    }
    for (const std::string& p : prints)
        line(p);
    line(".END");

    // 2. Messages.
    if (!input.messages.empty()) {
        line("");
        for (const std::string& message : input.messages)
            line(message);
    }

    // The DSP analysis's matrix (dsp_analysis.h).
    if (!input.dspSection.empty()) {
        line("");
        for (const std::string& text : input.dspSection)
            line(text);
    }

    // 3. and 4. Tables and single values, made in one pass (putTableBlocks).
    TableBlocks pieces;
    for (std::size_t p = 0; p < input.plots.size(); ++p) {
        const SimPlot& plot = input.plots[p];
        const PlotLayout& layout = layouts[p];
        for (const std::vector<int>& table : layout.tables) {
            for (std::size_t first = 0; first < table.size(); first += kColumnsPerTable) {
                const std::size_t last = std::min(table.size(), first + kColumnsPerTable);
                pieces.addLine("");
                pieces.addLine("**** " + layout.title);
                pieces.addLine("");
                std::string header;
                if (layout.scale >= 0)
                    header = columnName(plot, plot.vectors[static_cast<std::size_t>(layout.scale)], true);
                std::vector<const SimVector*> columns;
                for (std::size_t c = first; c < last; ++c) {
                    const SimVector& v = plot.vectors[static_cast<std::size_t>(table[c])];
                    columns.push_back(&v);
                    header += (header.empty() ? "" : " ") + columnName(plot, v, false);
                    if (v.complex)
                        header += " IMAGINARY";
                }
                pieces.addLine(header);
                pieces.addLine("");
                if (layout.scale >= 0)
                    pieces.addRows(plot.vectors[static_cast<std::size_t>(layout.scale)], std::move(columns));
                else
                    pieces.addLine(singleRow(plot, table, first, last));
            }
        }
        if (!layout.singles.empty()) {
            pieces.addLine("");
            pieces.addLine("**** " + (layout.scale >= 0 ? layout.keyword + " MEASUREMENTS" : layout.title));
            pieces.addLine("");
            for (int s : layout.singles) {
                const SimVector& v = plot.vectors[static_cast<std::size_t>(s)];
                std::string text = columnName(plot, v, false) + " = " + formatValue(v.real.front());
                if (v.complex && !v.imag.empty())
                    text += " " + formatValue(v.imag.front());
                pieces.addLine(text);
            }
        }
    }
    const std::vector<TableBlock> blocks = pieces.finish();
    putTableBlocks(out, blocks, pieces.tables());

    // 5. What the commands printed.
    if (!input.printed.empty()) {
        line("");
        for (const std::string& printed : input.printed)
            line(printed);
    }
}

void putRawFile(OutputSink& out, const std::vector<SimPlot>& plots)
{
    char date[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S  %Y", &local);
    for (const SimPlot& plot : plots) {
        const PlotLayout layout = layoutPlot(plot);
        std::vector<int> order;
        if (layout.scale >= 0) {
            order.push_back(layout.scale);
            order.insert(order.end(), layout.columns.begin(), layout.columns.end());
        } else {
            order = layout.singles;
        }
        if (order.empty())
            continue;
        bool complex = false;
        for (int i : order)
            complex = complex || plot.vectors[static_cast<std::size_t>(i)].complex;
        const std::size_t points = plot.vectors[static_cast<std::size_t>(order.front())].length();
        std::string header;
        header += "Title: " + plot.title + "\n";
        header += "Date: " + (plot.date.empty() ? std::string(date) : plot.date) + "\n";
        header += "Plotname: " + (plot.type.empty() ? layout.title : plot.type) + "\n";
        header += std::string("Flags: ") + (complex ? "complex" : "real") + "\n";
        header += "No. Variables: " + std::to_string(order.size()) + "\n";
        header += "No. Points: " + std::to_string(points) + "\n";
        header += "Variables:\n";
        for (std::size_t k = 0; k < order.size(); ++k) {
            const SimVector& v = plot.vectors[static_cast<std::size_t>(order[k])];
            header += "\t" + std::to_string(k) + "\t" + rawName(v) + "\t";
            header += rawTypeName(v.type);
            if (v.grid != 0)
                header += "\tgrid=" + std::to_string(v.grid);
            header += "\n";
        }
        header += "Binary:\n";
        out.put(header);
        // The values, a block of points at a time.
        const std::size_t rowBytes = order.size() * (complex ? 16 : 8);
        const std::size_t blockRows = std::max<std::size_t>(1, std::size_t{64} * 1024 / rowBytes);
        const std::unique_ptr<char[]> block(new char[blockRows * rowBytes]);
        for (std::size_t begin = 0; begin < points; begin += blockRows) {
            char* p = block.get();
            for (std::size_t row = begin; row < std::min(points, begin + blockRows); ++row) {
                for (int i : order) {
                    const SimVector& v = plot.vectors[static_cast<std::size_t>(i)];
                    p = putDouble(p, row < v.real.size() ? v.real[row] : 0.0);
                    if (complex)
                        p = putDouble(p, v.complex && row < v.imag.size() ? v.imag[row] : 0.0);
                }
            }
            out.put(std::string_view(block.get(), static_cast<std::size_t>(p - block.get())));
        }
    }
}

namespace {

class StringSink : public OutputSink {
public:
    void put(std::string_view piece) override { text.append(piece); }
    std::string text;
};

} // namespace

std::string buildListing(const ListingInput& input)
{
    StringSink sink;
    putListing(sink, input);
    return std::move(sink.text);
}

std::string buildRawFile(const std::vector<SimPlot>& plots)
{
    StringSink sink;
    putRawFile(sink, plots);
    return std::move(sink.text);
}

namespace {

// Gives the temporary file the name of the file it replaces. An existing
// file is exchanged with it and then removed: renaming over an existing
// file makes the file system (ext4) write the new file's data out at once,
// which costs more than writing it did.
int replaceFile(const std::string& temporary, const std::string& path, ReplacedFiles* replaced)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        // The earlier file, now under the temporary name.
        if (replaced != nullptr)
            replaced->push_back(temporary);
        else
            ::unlink(temporary.c_str());
        return 0;
    }
    return ::rename(temporary.c_str(), path.c_str());
}

} // namespace

AtomicFile::AtomicFile(std::string nativePath, ReplacedFiles* replaced)
    : path_(std::move(nativePath)), temporary_(temporaryPath(path_)), replaced_(replaced)
{
}

std::string AtomicFile::temporaryPath(const std::string& nativePath)
{
    return nativePath + ".part";
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

bool AtomicFile::open(std::string& error)
{
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "cannot write " + path_ + " (its temporary file cannot be made): " + std::strerror(errno);
        return false;
    }
    buffer_.reserve(kBufferSize);
    return true;
}

void AtomicFile::put(std::string_view text)
{
    if (fd_ < 0 || errno_ != 0)
        return;
    // Small pieces gather in the buffer; large ones go out as they are.
    const bool large = text.size() >= kBufferSize / 4;
    if (!large && buffer_.size() + text.size() <= kBufferSize) {
        buffer_.append(text);
        return;
    }
    drain(buffer_);
    buffer_.clear();
    if (large)
        drain(text);
    else
        buffer_.append(text);
}

void AtomicFile::drain(std::string_view text)
{
    while (!text.empty() && errno_ == 0) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n <= 0) {
            if (n == 0)
                errno_ = EIO;
            else if (errno != EINTR)
                errno_ = errno;
            continue;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool AtomicFile::commit(std::string& error)
{
    if (fd_ < 0) {
        error = "cannot write " + path_ + ": the file is not open";
        return false;
    }
    drain(buffer_);
    buffer_.clear();
    if (errno_ != 0) {
        error = "cannot write " + path_ + ": " + std::strerror(errno_);
        return false; // the destructor removes the file
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 || replaceFile(temporary_, path_, replaced_) != 0) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        ::unlink(temporary_.c_str());
        return false;
    }
    return true;
}

namespace {

template <class Put>
bool writeThrough(const std::string& nativePath, std::string& error, Put&& put, ReplacedFiles* replaced = nullptr)
{
    AtomicFile file(nativePath, replaced);
    if (!file.open(error))
        return false;
    put(file);
    return file.commit(error);
}

} // namespace

bool writeListing(const std::string& nativePath, const ListingInput& input, std::string& error, ReplacedFiles* replaced)
{
    return writeThrough(
        nativePath, error, [&](AtomicFile& file) { putListing(file, input); }, replaced);
}

bool writeRawFile(const std::string& nativePath, const std::vector<SimPlot>& plots, std::string& error,
                  ReplacedFiles* replaced)
{
    return writeThrough(
        nativePath, error, [&](AtomicFile& file) { putRawFile(file, plots); }, replaced);
}

bool writeFileAtomically(const std::string& nativePath, const std::string& contents, std::string& error)
{
    return writeThrough(nativePath, error, [&](AtomicFile& file) { file.put(contents); });
}

} // namespace engine
