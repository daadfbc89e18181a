#include "filters/pellmark/listing_index.h"

#include "filters/pellmark/listing_names.h"
#include "filters/pellmark/listing_rows.h"
#include "filters/pellmark/raw_companion.h"

#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <thread>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace filters {
namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text after a keyword that a blank or tab must follow; false when the
// line does not start so.
bool afterKeyword(std::string_view line, std::string_view keyword, bool anyCase, std::string_view& rest)
{
    if (line.size() <= keyword.size() || !isBlank(line[keyword.size()]))
        return false;
    if (anyCase ? !startsWithNoCase(line, keyword) : !startsWith(line, keyword))
        return false;
    rest = line.substr(keyword.size());
    return true;
}

std::string_view firstWord(std::string_view text, std::string_view& rest)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    std::size_t end = text.find_first_of(" \t", begin);
    if (end == std::string_view::npos)
        end = text.size();
    rest = text.substr(end);
    return text.substr(begin, end - begin);
}

// The deck's reading state: inside a control block or not.
struct DeckReader {
    ListingIndex& index;
    bool inControl = false;

    void alias(std::string_view rest)
    {
        std::string_view after;
        const std::string name = platform::asciiUpper(firstWord(rest, after));
        const std::size_t begin = after.find_first_not_of(" \t(=");
        if (name.empty() || begin == std::string_view::npos)
            return;
        after = after.substr(begin);
        const std::string target = platform::asciiUpper(after.substr(0, after.find_first_of(" \t")));
        index.aliases[name] = target;
        index.classes[name] = listingCategoryBits(target);
    }

    void print(std::string_view rest)
    {
        std::vector<std::string> words = listingWords(rest);
        // The keyword must be followed by something.
        if (words.size() < 2)
            return;
        ListingPrint entry;
        entry.keyword = std::move(words.front());
        entry.names.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
        index.prints.push_back(std::move(entry));
    }

    void line(std::string_view text)
    {
        std::string_view rest;
        if (afterKeyword(text, ".PRINT", false, rest) || afterKeyword(text, "*.PRINT", false, rest))
            print(rest);
        else if (afterKeyword(text, "*#ALIAS", false, rest) || (inControl && afterKeyword(text, "alias", true, rest)))
            alias(rest);
        else if (afterKeyword(text, ".NOISE", true, rest)) {
            index.noiseWords = listingWords(rest);
            if (index.noiseWords.size() > 2)
                index.noiseWords.resize(2);
        } else if (startsWithNoCase(text, ".CONTROL"))
            inControl = true;
        else if (platform::equalsNoCase(text, ".ENDC"))
            inControl = false;
    }
};

std::uint32_t titlesOf(std::string_view line)
{
    std::uint32_t bits = 0;
    for (std::size_t t = 0; t < kListingTitles.size(); ++t)
        if (line.find(kListingTitles[t]) != std::string_view::npos)
            bits |= 1u << t;
    return bits;
}

// What a part of the tables' lines holds for the table reader, in order.
// Runs of plain rows are counted, not kept; the lines whose text the reader
// may need (titles, and what may be a table's header) are kept whole; the
// other lines matter only by kind.
struct LineEvent {
    enum class Kind : std::uint8_t {
        Rows,   // a run of rows without titles: count, and marks from its first line
        Line,   // one line with its text (a row when row is set)
        Blanks, // empty lines
        Stars,  // lines with "**" but no title
        Other,  // other lines that cannot be a header
    };
    Kind kind = Kind::Other;
    bool row = false;
    std::uint64_t offset = 0;
    std::size_t count = 0;
    std::string text;
    std::vector<RowMark> marks; // rows counted from the run's first
};

bool mayHoldTitle(std::string_view text)
{
    // Every title holds an 'N'; rows of numbers hold none.
    return text.find('N') != std::string_view::npos;
}

// Reads the lines of [begin, end), each a whole line, into events.
class PartScanner {
public:
    std::vector<LineEvent> events;

    bool scan(const ListingFile& file, std::uint64_t begin, std::uint64_t end)
    {
        ListingLines lines(file.descriptor(), begin, end);
        std::string_view held;
        while (lines.nextLines(held))
            take(held, lines.lineOffset());
        return !lines.failed();
    }

private:
    // Whole lines (the last may lack its line end) that start at offset.
    // Most lines of a listing are rows of numbers: a line that starts with
    // a digit or '-' where no title can stand (the lines hold no 'N') and
    // no header is due is counted as it is found; every other line is
    // looked at whole.
    void take(std::string_view held, std::uint64_t offset)
    {
        const bool titles = held.find('N') != std::string_view::npos;
        std::size_t start = 0;
        const auto end_line = [&](std::size_t at) {
            const char first = held[start];
            if (!titles && !mayBeHeader_ && ((first >= '0' && first <= '9') || first == '-'))
                row(offset + start);
            else
                line(platform::trimmedView(held.substr(start, at - start)), offset + start);
            start = at + 1;
        };
        std::size_t at = 0;
#if defined(__SSE2__)
        const __m128i newline = _mm_set1_epi8('\n');
        for (; at + 16 <= held.size(); at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held.data() + at));
            for (unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline))); ends != 0;
                 ends &= ends - 1)
                end_line(at + static_cast<std::size_t>(std::countr_zero(ends)));
        }
#endif
        for (; at < held.size(); ++at)
            if (held[at] == '\n')
                end_line(at);
        if (start < held.size())
            line(platform::trimmedView(held.substr(start)), offset + start);
    }

    void line(std::string_view text, std::uint64_t offset)
    {
        if (isListingRow(text)) {
            const bool titled = mayHoldTitle(text) && titlesOf(text) != 0;
            if (titled || mayBeHeader_) {
                keep(text, offset, true);
                // A header is never a line with "**" ("0*****" under a title).
                mayBeHeader_ = titled || text.find("**") != std::string_view::npos;
            } else {
                row(offset);
            }
            return;
        }
        if (text.empty()) {
            merge(LineEvent::Kind::Blanks);
        } else if (titlesOf(text) != 0) {
            keep(text, offset, false);
            mayBeHeader_ = true;
        } else if (text.find("**") != std::string_view::npos) {
            merge(LineEvent::Kind::Stars);
        } else if (mayBeHeader_) {
            keep(text, offset, false);
            mayBeHeader_ = false;
        } else {
            merge(LineEvent::Kind::Other);
        }
    }
    void row(std::uint64_t offset)
    {
        if (events.empty() || events.back().kind != LineEvent::Kind::Rows) {
            events.emplace_back();
            events.back().kind = LineEvent::Kind::Rows;
            events.back().offset = offset;
        }
        LineEvent& run = events.back();
        if (run.count % ListingTable::kRowsPerMark == 0)
            run.marks.push_back({run.count, offset});
        ++run.count;
    }
    void keep(std::string_view text, std::uint64_t offset, bool isRow)
    {
        LineEvent& e = events.emplace_back();
        e.kind = LineEvent::Kind::Line;
        e.row = isRow;
        e.offset = offset;
        e.text = std::string(text);
    }
    void merge(LineEvent::Kind kind)
    {
        if (events.empty() || events.back().kind != kind)
            events.emplace_back().kind = kind;
    }

    // Since the part began (which may follow a title) or since the last
    // title, only empty lines and lines with "**" have come: the next other
    // line may be the header.
    bool mayBeHeader_ = true;
};

// The tables, from the events of the parts in order: a line-by-line
// reading's rules, a run of rows taken at once.
class TableReader {
public:
    explicit TableReader(std::vector<ListingTable>& tables) : tables_(tables) {}

    void take(const LineEvent& e)
    {
        switch (e.kind) {
        case LineEvent::Kind::Rows: rows(e); return;
        case LineEvent::Kind::Line: line(e.text, e.row, e.offset); return;
        case LineEvent::Kind::Blanks:
            if (state_ == State::Rows)
                state_ = State::Search;
            return;
        case LineEvent::Kind::Stars:
        case LineEvent::Kind::Other:
            if (state_ == State::Rows || state_ == State::FirstRow)
                state_ = State::Search;
            return;
        }
    }

    // Within a table's rows (the last line taken was one).
    bool inRows() const noexcept { return state_ == State::Rows; }

private:
    enum class State { Search, Header, FirstRow, Rows };

    void line(std::string_view text, bool isRow, std::uint64_t offset)
    {
        switch (state_) {
        case State::Rows:
        case State::FirstRow:
            if (isRow) {
                rows({LineEvent::Kind::Rows, true, offset, 1, {}, {{0, offset}}});
                return;
            }
            if (state_ == State::FirstRow && text.empty())
                return;
            state_ = State::Search;
            break;
        case State::Header:
            if (text.empty() || text.find("**") != std::string_view::npos)
                return;
            tables_.back().words = listingWords(text);
            state_ = State::FirstRow;
            return;
        case State::Search: break;
        }
        if (const std::uint32_t titles = titlesOf(text)) {
            tables_.emplace_back();
            tables_.back().titles = titles;
            state_ = State::Header;
        }
    }
    void rows(const LineEvent& run)
    {
        if (state_ != State::Rows && state_ != State::FirstRow)
            return; // rows outside a table (a header is never a plain run)
        ListingTable& table = tables_.back();
        if (table.rows == 0)
            table.firstRow = run.offset;
        for (const RowMark& m : run.marks)
            table.marks.push_back({table.rows + m.row, m.offset});
        table.rows += run.count;
        state_ = State::Rows;
    }

    std::vector<ListingTable>& tables_;
    State state_ = State::Search;
};

// The start of the first line at or after offset.
bool lineStartFrom(const ListingFile& file, std::uint64_t offset, std::uint64_t& start)
{
    if (offset == 0) {
        start = 0;
        return true;
    }
    ListingLines lines(file.descriptor(), offset - 1, file.stamp().size);
    std::string_view rest;
    start = lines.next(rest) ? lines.nextOffset() : file.stamp().size;
    return !lines.failed();
}

// The tables in [begin, end): parted at line starts, each part read on a
// thread of its own, the events taken in order.
bool readTables(const ListingFile& file, std::uint64_t begin, std::uint64_t end, std::uint64_t partBytes,
                std::vector<ListingTable>& tables)
{
    constexpr unsigned kMaxIndexThreads = 8;
    const std::uint64_t bytes = end - std::min(begin, end);
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxIndexThreads);
    const std::uint64_t wanted = std::max<std::uint64_t>(1, bytes / std::max<std::uint64_t>(partBytes, 1));
    // More parts than threads (tests ask for parts of a few bytes) are
    // shared out among the threads.
    const std::size_t parts = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, bytes == 0 ? 1 : bytes));
    std::vector<std::uint64_t> bounds{begin};
    for (std::size_t k = 1; k < parts; ++k) {
        std::uint64_t start = 0;
        if (!lineStartFrom(file, begin + bytes / parts * k, start))
            return false;
        bounds.push_back(start);
    }
    bounds.push_back(end);
    std::vector<PartScanner> scanners(parts);
    std::vector<char> read(parts, 0);
    const auto scan = [&](std::size_t first, std::size_t step) {
        for (std::size_t k = first; k < parts; k += step)
            read[k] = bounds[k] >= bounds[k + 1] || scanners[k].scan(file, bounds[k], bounds[k + 1]);
    };
    const std::size_t threads = std::min<std::size_t>(parts, cores);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(scan, t, threads);
    scan(0, threads);
    for (std::thread& h : helpers)
        h.join();
    TableReader reader(tables);
    for (std::size_t k = 0; k < parts; ++k) {
        if (!read[k])
            return false;
        for (const LineEvent& e : scanners[k].events)
            reader.take(e);
    }
    return true;
}

// Up to count bytes of a file from offset on (fewer at its end).
bool bytesAt(const ListingFile& file, std::uint64_t offset, std::size_t count, std::string& bytes)
{
    bytes.resize(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(file.descriptor(), bytes.data() + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

// The length of the line at offset with its line end, and of its line end;
// false when no line end comes within maxBytes.
bool lineLengthAt(const ListingFile& file, std::uint64_t offset, std::size_t maxBytes, std::size_t& length,
                  std::size_t& lineEndBytes)
{
    std::string bytes;
    if (!bytesAt(file, offset, maxBytes, bytes))
        return false;
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string::npos)
        return false;
    length = lf + 1;
    lineEndBytes = lf > 0 && bytes[lf - 1] == '\r' ? 2 : 1;
    return true;
}

// Whether rows laid out as `layout` from `firstRow` on are there: a line
// ends where the last row would, and sampled rows start right after a line
// end where the layout says, with the scale value the section holds there.
bool layoutHolds(const ListingFile& file, std::uint64_t firstRow, const RawRowsLayout& layout, std::size_t lineEndBytes)
{
    constexpr std::size_t kSampledMarks = 64;
    constexpr std::size_t kFieldBytes = 64;
    const std::uint64_t rowsEnd = firstRow + layout.bytes;
    std::string bytes;
    if (rowsEnd > file.stamp().size || !bytesAt(file, rowsEnd - lineEndBytes, lineEndBytes, bytes) ||
        bytes != std::string_view("\r\n").substr(2 - lineEndBytes))
        return false;
    const std::size_t marks = layout.marks.size();
    const std::size_t step = std::max<std::size_t>(1, (marks + kSampledMarks - 1) / kSampledMarks);
    for (std::size_t m = step; m < marks; m += step) {
        if (!bytesAt(file, firstRow + layout.marks[m].offset - 1, kFieldBytes, bytes) || bytes.size() < 2 ||
            bytes.front() != '\n')
            return false;
        const std::string_view text(bytes.data() + 1, bytes.size() - 1);
        double value = 0;
        if (!listingFieldValue(text.substr(0, text.find_first_of(" \t\r\n")), value) ||
            !printedValueOf(value, layout.scaleAtMarks[m]))
            return false;
    }
    return true;
}

// Takes the rows of the table whose first row has been read from a section
// of the raw file (the one the table before took, or the next), when they
// were printed from it; rowsEnd is then the offset after them.
bool takeRowsFromRaw(const ListingFile& file, const ListingFile& raw, const std::vector<RawSection>& sections,
                     std::size_t& nextSection, ListingTable& table, std::uint64_t& rowsEnd)
{
    constexpr std::size_t kLongestRow = std::size_t{1} << 20;
    std::size_t row0 = 0, lineEndBytes = 0;
    if (!lineLengthAt(file, table.firstRow, kLongestRow, row0, lineEndBytes))
        return false;
    for (std::size_t s = nextSection; s < sections.size() && s < nextSection + 2; ++s) {
        const std::vector<RawField> fields = rawFieldsOfTable(table, sections[s]);
        RawSection first = sections[s];
        first.points = std::min<std::uint64_t>(first.points, 1);
        RawRowsLayout layout;
        // The first row is checked before every row is measured.
        if (first.points == 0 || fields.front().variable != 0 ||
            !rawRowsLayout(raw, first, fields, lineEndBytes, layout) || layout.bytes != row0 ||
            !rawRowsLayout(raw, sections[s], fields, lineEndBytes, layout) ||
            !layoutHolds(file, table.firstRow, layout, lineEndBytes))
            continue;
        table.rows = static_cast<std::size_t>(sections[s].points);
        table.marks = std::move(layout.marks);
        for (RowMark& m : table.marks)
            m.offset += table.firstRow;
        rowsEnd = table.firstRow + layout.bytes;
        nextSection = s;
        return true;
    }
    return false;
}

// The tables of [begin, end) with a raw file beside the listing: read from
// the start in growing parts, except that the rows of a table printed from
// one of the raw file's sections are not read (takeRowsFromRaw). From a
// table where that does not hold on, the rest is read as readTables does.
bool readTablesBesideRaw(const ListingFile& file, const ListingFile& raw, const std::vector<RawSection>& sections,
                         std::uint64_t begin, std::uint64_t end, std::uint64_t partBytes,
                         std::vector<ListingTable>& tables)
{
    constexpr std::uint64_t kFirstPartBytes = std::uint64_t{64} << 10;
    TableReader reader(tables);
    PartScanner scanner;
    std::vector<std::uint64_t> titleAt; // each table's title line
    std::size_t nextSection = 0;
    std::size_t tried = 0; // the tables whose rows were tried or passed
    // The table whose rows were last taken from the raw file, and their count.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t takenTable = kNone, takenRows = 0;
    const auto plainFrom = [&](std::size_t t) {
        tables.resize(t);
        return readTables(file, titleAt[t], end, partBytes, tables);
    };
    std::uint64_t part = kFirstPartBytes;
    for (std::uint64_t at = begin; at < end; part = std::min(part * 2, partBytes)) {
        std::uint64_t stop = 0;
        if (!lineStartFrom(file, std::min(end, at + part), stop) || !scanner.scan(file, at, stop))
            return false;
        for (const LineEvent& e : scanner.events) {
            const std::size_t before = tables.size();
            reader.take(e);
            if (tables.size() > before)
                titleAt.push_back(e.offset);
        }
        scanner.events.clear();
        at = stop;
        if (takenTable != kNone && tables[takenTable].rows != takenRows)
            return plainFrom(takenTable); // more rows followed where the values said they end
        takenTable = kNone;
        if (!reader.inRows() || tried == tables.size())
            continue;
        tried = tables.size();
        std::uint64_t rowsEnd = 0;
        if (!takeRowsFromRaw(file, raw, sections, nextSection, tables.back(), rowsEnd))
            return plainFrom(tables.size() - 1);
        takenTable = tables.size() - 1;
        takenRows = tables.back().rows;
        at = rowsEnd;
    }
    return true;
}

// Reads the deck, up to its ".END", into the index; tablesBegin is then
// where the tables' part of the file begins.
bool readDeck(const ListingFile& file, ListingIndex& index, std::uint64_t& tablesBegin)
{
    index = ListingIndex{};
    index.stamp = file.stamp();
    ListingLines lines(file.descriptor(), 0, file.stamp().size);
    std::string_view line;
    DeckReader deck{index};
    while (lines.next(line)) {
        const std::string_view text = platform::trimmedView(line);
        if (text == ".END") {
            index.deckEnded = true;
            break;
        }
        deck.line(text);
    }
    tablesBegin = lines.nextOffset();
    return !lines.failed();
}

} // namespace

std::uint32_t listingTitleBit(std::string_view plot)
{
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 8> kKeywords = {{
        {"TRAN", 1u << 0},
        {"AC", 1u << 1},
        {"DC", 1u << 2},
        {"NOISE", 1u << 1},
        {"DISTO1", 1u << 3},
        {"DISTO2", 1u << 4},
        {"DISTO3", 1u << 5},
        {"TEXT", 1u << 6},
    }};
    for (const auto& [keyword, bit] : kKeywords)
        if (plot == keyword)
            return bit;
    return 0;
}

int ListingTable::column(std::string_view name) const
{
    for (std::size_t w = 0; w < words.size(); ++w)
        if (platform::equalsNoCase(words[w], name))
            return static_cast<int>(w);
    return -1;
}

bool ListingTable::complexAt(int col) const
{
    const std::size_t next = static_cast<std::size_t>(col) + 1;
    return col >= 0 && next < words.size() && words[next] == "IMAGINARY";
}

std::uint32_t ListingIndex::categoryBits(std::string_view name) const
{
    const std::string upper = platform::asciiUpper(name);
    if (const auto found = classes.find(upper); found != classes.end())
        return found->second;
    const std::size_t open = upper.find('(');
    if (open != std::string::npos) {
        const std::size_t close = upper.find(')', open);
        if (close != std::string::npos) {
            if (const auto inner = classes.find(upper.substr(open + 1, close - open - 1)); inner != classes.end())
                return inner->second;
        }
    }
    return listingCategoryBits(name);
}

std::int32_t ListingIndex::unitCode(std::string_view name) const
{
    // The noise densities: the output's (the first word of the noise
    // statement, a voltage or not) and the input's (the second, the input
    // source, a voltage source or not).
    const bool output = platform::equalsNoCase(name, "ONOISE");
    if ((output || platform::equalsNoCase(name, "INOISE")) && noiseWords.size() > (output ? 0u : 1u))
        return listingUnitCode(noiseWords[output ? 0 : 1]) == 2 ? 22 : 23;
    if (const auto found = aliases.find(platform::asciiUpper(name)); found != aliases.end())
        return listingUnitCode(found->second);
    return listingUnitCode(name);
}

std::vector<std::string> listingWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string_view rest = text;
    for (std::string_view word = firstWord(rest, rest); !word.empty() && words.size() < kMaxListingWords;
         word = firstWord(rest, rest))
        words.emplace_back(word);
    return words;
}

bool buildListingIndex(const ListingFile& file, ListingIndex& index, std::uint64_t partBytes)
{
    std::uint64_t tablesBegin = 0;
    if (!readDeck(file, index, tablesBegin))
        return false;
    return !index.deckEnded || readTables(file, tablesBegin, file.stamp().size, partBytes, index.tables);
}

bool buildListingIndex(const ListingFile& file, const ListingFile& raw, ListingIndex& index, std::uint64_t partBytes)
{
    std::uint64_t tablesBegin = 0;
    if (!readDeck(file, index, tablesBegin))
        return false;
    if (!index.deckEnded)
        return true;
    std::vector<RawSection> sections;
    if (!raw.isOpen() || !readRawSections(raw, sections))
        return readTables(file, tablesBegin, file.stamp().size, partBytes, index.tables);
    return readTablesBesideRaw(file, raw, sections, tablesBegin, file.stamp().size, partBytes, index.tables);
}

} // namespace filters
