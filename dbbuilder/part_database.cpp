/*
 * Turns the libraries of the library list into one sorted part database file held in memory until
 * it is written. CreatePartDatabase opens the log, reads the list and has each library text cut
 * into entries; an entry with a "*SRC" line becomes a record of text in PartRecords, which all
 * later steps share. The records are then checked for field counts and duplicates, sorted, and
 * written as a block of texts followed by a table of types and sub-types. The steps must run in
 * that order, because the table is built from neighbouring records and depends on the sort. The
 * first step that answers a code other than 0 ends the run, and the code decides the closing lines
 * of the log.
 */
#include "dbbuilder/part_database.h"

#include "common/eng_number.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dbbuilder {

namespace {

// The explicit length leaves the terminating NUL out. In the file these seven bytes follow the
// four bytes of the table offset, so the first record starts at byte 11.
constexpr std::string_view kMagic{"MACVN1\r", 7};
constexpr std::size_t kGroupRecordSize = 28;
// Both name sizes include at least one NUL, which PutName guarantees, so a type keeps at most 15
// characters and a sub-type 31.
constexpr std::size_t kGroupNameSize = 16;
constexpr std::size_t kSubGroupNameSize = 32;
// The part and sub-group counts of a group are stored in two bytes each; AppendGroup refuses
// larger groups instead of letting a count wrap.
constexpr std::size_t kMaxCount16 = 0xFFFF;

// Symbol names that draw a part with the generic symbol of its kind.
constexpr std::array<std::string_view, 23> kGenericSymbols = {
    "RFNBJT",  "RFPBJT",   "POWBJTN",  "POWBJTP",  "C.2",      "CAP",  "CAP2",    "CAPTANT",
    "DIODE",   "PSCHOT",   "HZEN",     "GUNN",     "TUNDIODE", "IND",  "RFNJFET", "POWMOSN",
    "POWMOSP", "DEPL-MOS", "N-MOSFET", "P-MOSFET", "SOIN",     "SOIP", "RESISTOR"};

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

std::size_t LineEnd(std::string_view text, std::size_t from)
{
    // Answers the end of the text when no line end follows, so callers can subtract positions
    // without testing for npos.
    const std::size_t end = text.find_first_of("\r\n", from);
    return end == std::string_view::npos ? text.size() : end;
}

// The start of the first line of `entry` that begins with `key` (the entry's
// own first line included); npos when none.
std::size_t FindKeyLine(std::string_view entry, std::string_view key, korvalen::PatternSearch& search)
{
    if (StartsWithNoCase(entry, key))
        return 0;
    return FindAtLineStart(entry, key, search);
}

// The flags of an entry from its ".SUBCKT", "*SYM=" and "*NAME=" lines.
unsigned EntryFlags(std::string_view entry, std::size_t subckt, korvalen::PatternSearch& search)
{
    // The bits are later stored as one character at the end of the record text, so every flag has
    // to fit in one byte.
    unsigned flags = 0;
    if (subckt != std::string_view::npos)
        flags |= entryflag::kSubcircuit;
    // Without a "*SYM=" line the part counts as drawn generically. With one, the bit depends on
    // the value, which must match the table exactly: case counts, and so does a trailing blank.
    const std::size_t sym = FindKeyLine(entry, "*SYM=", search);
    if (sym == std::string_view::npos) {
        flags |= entryflag::kGenericSymbol;
    } else {
        // The value counts only when a line end closes it inside the entry.
        const std::size_t end = entry.find_first_of("\r\n", sym);
        if (end != std::string_view::npos) {
            const std::string_view value = entry.substr(sym + 5, end - sym - 5);
            if (std::find(kGenericSymbols.begin(), kGenericSymbols.end(), value) != kGenericSymbols.end())
                flags |= entryflag::kGenericSymbol;
        }
    }
    const std::size_t name = FindKeyLine(entry, "*NAME=", search);
    if (name != std::string_view::npos) {
        const std::string_view line = entry.substr(name, LineEnd(entry, name) - name);
        const std::size_t first = line.find(';');
        const std::size_t second = first == std::string_view::npos ? first : line.find(';', first + 1);
        // The field between the first two semicolons must be exactly one character. "*NAME=x;A;y"
        // has them at 7 and 9, so the test holds, while "*NAME=x;AB;y" has them at 7 and 10 and
        // sets no flag.
        if (second != std::string_view::npos && second == first + 2 &&
            (line[first + 1] == 'A' || line[first + 1] == 'a'))
            flags |= entryflag::kCodeModel;
    }
    return flags;
}

// The second blank-separated word of a ".SUBCKT" line, at most 20 characters.
std::string SubcircuitName(std::string_view entry, std::size_t subckt)
{
    if (subckt == std::string_view::npos)
        return {};
    const std::string_view line = entry.substr(subckt, LineEnd(entry, subckt) - subckt);
    // For ".SUBCKT  AB12 1 2" the first blank is at 7, the word starts at 9 and the next blank at
    // 13 ends it, giving "AB12". A line without a blank puts the position at its end and gives an
    // empty name; one with nothing but blanks after the key returns early.
    std::size_t pos = line.find_first_of(" \t");
    pos = pos == std::string_view::npos ? line.size() : line.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos)
        return {};
    const std::size_t end = std::min(line.find_first_of(" \t", pos), line.size());
    return std::string(line.substr(pos, std::min<std::size_t>(end - pos, 20)));
}

// Reads one entry; 0, kMissingSymbol or kBadPartLine.
int ReadEntry(std::string_view entry, std::uint32_t library, PartRecords& into, BuildReport& report,
              korvalen::PatternSearch& search)
{
    // An entry without a "*SRC" line is no part of the database and is passed over without a
    // message, before any of the other lines are looked at.
    const std::size_t src = FindKeyLine(entry, "*SRC", search);
    if (src == std::string_view::npos)
        return 0;
    const std::size_t subckt = FindKeyLine(entry, ".SUBCKT", search);
    const unsigned flags = EntryFlags(entry, subckt, search);
    const std::string& libraryName = into.libraries[library];
    // Only subcircuits need a "*SYM=" line; other entries without one just carry the generic
    // symbol flag.
    if (subckt != std::string_view::npos && FindKeyLine(entry, "*SYM=", search) == std::string_view::npos) {
        report.Both("** Missing or bad *SYM in Subckt " + SubcircuitName(entry, subckt) + " in " + libraryName);
        return kMissingSymbol;
    }
    const std::size_t lineEnd = LineEnd(entry, src);
    // The search is limited to the "*SRC" line, so an "=" on a later line cannot stand in for a
    // missing one.
    const std::size_t equals = entry.substr(src, lineEnd - src).find('=');
    if (equals == std::string_view::npos) {
        report.Both("** Missing or bad *SRC in Subckt " + SubcircuitName(entry, subckt) + " in " + libraryName);
        return kBadPartLine;
    }
    std::size_t valueStart = src + equals + 1;
    while (valueStart < lineEnd && (entry[valueStart] == ' ' || entry[valueStart] == '\t'))
        ++valueStart;
    // The value is cut to its limit before the flag byte is added, so a long line cannot push the
    // flags out.
    std::string text(entry.substr(valueStart, std::min(lineEnd - valueStart, kMaxPartLine)));
    // The flag byte comes after the last field and so belongs to the description when the record
    // is split. An entry without flags gets no byte at all, not a zero byte.
    if (flags != 0)
        text += static_cast<char>(flags);
    // This drops an entry with neither value nor flags. An empty value with a flag still becomes a
    // record, which CheckFieldCounts then reports as having too few semicolons.
    if (text.empty())
        return 0;
    // The CR ends the record in the file and is also where SplitFields, FieldView and SortKeys
    // stop reading.
    text += '\r';
    // The vector's own geometric growth: a fixed step would copy the
    // records over and over on a library of millions of entries.
    into.records.push_back({std::move(text), library});
    return 0;
}

// The text before the first ";" (without the flag byte and CR).
std::string PartNumberOf(std::string_view record)
{
    std::size_t end = 0;
    // The cast keeps characters from 0x80 up in the part number; as a signed char they would
    // compare below the blank and end it early.
    while (end < record.size() && record[end] != ';' && static_cast<unsigned char>(record[end]) >= ' ')
        ++end;
    return std::string(record.substr(0, end));
}

// Up to five fields at ";", ending at CR or LF; blanks and tabs left out
// unless `keepBlanks`.
std::array<std::string, 5> SplitFields(std::string_view record, bool keepBlanks)
{
    std::array<std::string, 5> fields;
    std::size_t field = 0;
    for (const char c : record) {
        if (c == '\r' || c == '\n')
            break;
        if (c == ';') {
            // Four semicolons lead into the fifth field, and a fifth semicolon ends the reading,
            // so later text is left out. Fields that the record lacks stay empty.
            if (++field == fields.size())
                break;
            continue;
        }
        if (!keepBlanks && (c == ' ' || c == '\t'))
            continue;
        // Characters beyond 255 are dropped but the scan goes on, so the next semicolon still
        // opens the right field.
        if (fields[field].size() < 255)
            fields[field] += c;
    }
    return fields;
}

// The values are the positions of the fields between the semicolons of a record, and index the
// results of SplitFields, FieldView and SortKeys alike.
enum Field { kPartNumber, kSimulatorName, kType, kSubType, kDescription };

// Field `index` of a record as SplitFields keeps it with its blanks: up to
// the next ";", CR or LF, at most 255 characters.
std::string_view FieldView(std::string_view record, std::size_t index)
{
    std::size_t start = 0;
    for (std::size_t k = 0; k < index; ++k) {
        const std::size_t semicolon = record.find_first_of(";\r\n", start);
        // A line end, or the end of the text, before enough semicolons means that the record lacks
        // the field, which reads as empty.
        if (semicolon == std::string_view::npos || record[semicolon] != ';')
            return {};
        start = semicolon + 1;
    }
    const std::size_t end = std::min(record.find_first_of(";\r\n", start), record.size());
    return record.substr(start, std::min<std::size_t>(end - start, 255));
}

constexpr char LowerAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first record of each key of one field (part numbers compared without
// regard to the case of ASCII letters, simulator names exactly), in a flat
// open-addressing table of record numbers: millions of records are checked
// without a node or a copy of a key each.
class FirstOccurrences {
public:
    FirstOccurrences(const PartRecords& parts, std::size_t field, bool foldCase)
        : parts_(parts), field_(field), foldCase_(foldCase)
    {
        // The size is a power of two, so a mask can replace the remainder, and at least twice the
        // number of records, so an empty slot always remains to end the probing. For 100 records
        // it doubles from 16 to 256.
        std::size_t size = 16;
        while (size < 2 * parts.records.size())
            size *= 2;
        slots_.assign(size, kEmpty);
    }

    // The record that first had the key of record `record`, which is noted
    // when it is the first (the answer is then `record` itself). Records are
    // asked in order.
    std::size_t FirstOf(std::size_t record)
    {
        const std::string_view key = Key(record);
        const std::uint64_t hash = Hash(key);
        // The low bits of the hash choose the slot and the high 32 bits are kept as a tag, so most
        // differing keys are told apart without reading the text of the other record.
        const std::uint64_t tag = hash >> 32;
        for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            if (slots_[at] == kEmpty) {
                // A slot holds the tag in its upper half and the record number in its lower half,
                // which limits the table to record numbers that fit in 32 bits.
                slots_[at] = (tag << 32) | static_cast<std::uint32_t>(record);
                return record;
            }
            const auto other = static_cast<std::size_t>(slots_[at] & 0xFFFFFFFFu);
            // An equal tag is only a hint, since different keys can share one; the comparison of
            // the texts decides. On a mismatch the probing moves to the next slot and wraps round
            // at the end.
            if ((slots_[at] >> 32) == tag && Equal(Key(other), key))
                return other;
        }
    }

private:
    // All bits set stands for a free slot. A real entry could look like this only with record
    // number 0xFFFFFFFF.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    // The key is a view into the text of the record, so the records must not be moved or changed
    // while the table is in use. An empty field is a key like any other, and two empty ones are
    // equal.
    std::string_view Key(std::size_t record) const { return FieldView(parts_.records[record].text, field_); }
    std::uint64_t Hash(std::string_view key) const noexcept
    {
        // 64-bit FNV-1a. Letters are folded just as in Equal, because keys that are equal there
        // must hash alike to meet in the same chain of slots. The last shift mixes high bits into
        // the low ones that choose the slot.
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : key)
            hash = (hash ^ static_cast<unsigned char>(foldCase_ ? LowerAscii(c) : c)) * 1099511628211ull;
        return hash ^ (hash >> 29);
    }
    bool Equal(std::string_view a, std::string_view b) const noexcept
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (foldCase_ ? LowerAscii(a[i]) != LowerAscii(b[i]) : a[i] != b[i])
                return false;
        return true;
    }

    const PartRecords& parts_;
    std::size_t field_;
    bool foldCase_;
    std::vector<std::uint64_t> slots_;
};

int ModeOfType(std::string_view type)
{
    // "ResistorsRM" has to be tested first, since such a type also begins with "Resistor" and
    // would otherwise get mode 1. The prefixes are matched with regard to case. Mode 2 compares by
    // number, mode 1 applies the resistor rules, and mode 0 is plain text with digit runs.
    if (type.rfind("ResistorsRM", 0) == 0 || type.rfind("Capacitor", 0) == 0)
        return 2;
    return type.rfind("Resistor", 0) == 0 ? 1 : 0;
}

int Sign(long double v) noexcept
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    // Where one text begins with the other, the shorter sorts first. The result is negative, zero
    // or positive, not limited to -1 and 1.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int d = static_cast<unsigned char>(platform::asciiLower(a[i])) -
                      static_cast<unsigned char>(platform::asciiLower(b[i]));
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A digit run at `pos` (which moves past it).
struct DigitRun {
    std::string_view digits;
    long double value = 0;
};
DigitRun ReadRun(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    // A long double loses digits on very long runs, so the value serves the resistor arithmetic,
    // while plain runs are compared from their digits by CompareRuns.
    long double value = 0;
    while (pos < text.size() && IsDigit(text[pos]))
        value = value * 10 + (text[pos++] - '0');
    return {text.substr(start, pos - start), value};
}

// Two digit runs compared exactly by value, whatever their length.
int CompareRuns(std::string_view a, std::string_view b)
{
    // Leading zeros are removed first; after that the longer run is the larger, and runs of equal
    // length order as text. "007" against "12" becomes "7" against "12" and gives -1. A run of
    // zeros alone becomes empty, so "0" and "00" are equal.
    const std::size_t az = std::min(a.find_first_not_of('0'), a.size());
    const std::size_t bz = std::min(b.find_first_not_of('0'), b.size());
    a.remove_prefix(az);
    b.remove_prefix(bz);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

// The value of a four-digit resistor code: three digits times ten to the
// power of the fourth.
long double ResistorCode(std::string_view run)
{
    // "1002" gives 100 times 10 to the power of 2, which is 10000. The caller must make sure that
    // the run has four digits.
    return static_cast<long double>((run[0] - '0') * 100 + (run[1] - '0') * 10 + (run[2] - '0')) *
           std::pow(10.0L, run[3] - '0');
}

char At(std::string_view text, std::size_t pos) noexcept
{
    // The NUL past the end is no digit and sorts before every other character, so the comparisons
    // can look at the end of a text without tests of their own.
    return pos < text.size() ? text[pos] : '\0';
}

// Mode 1 after two digit runs: a fraction or decimals that follow both.
// Answers a decided result in `result`, or moves past what was equal.
bool CompareResistorTail(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j, long double an,
                         long double bn, int& result)
{
    const char sep = At(a, i);
    // Both texts must have the same separator here. Otherwise neither position has moved, and the
    // caller goes on with its own rules for the two runs.
    if ((sep != '/' && sep != '.') || At(b, j) != sep)
        return false;
    ++i;
    ++j;
    if (!IsDigit(At(a, i)) || !IsDigit(At(b, j))) {
        // No digits after it on both sides: the numbers before it decide.
        result = Sign(an - bn);
        return true;
    }
    const DigitRun ad = ReadRun(a, i);
    const DigitRun bd = ReadRun(b, j);
    if (sep == '/') {
        // The result stays 0 here, which tells the caller to go on comparing behind the fractions.
        if (an == bn && ad.value == bd.value)
            return true;
        // A zero denominator would divide by zero, so the numerator stands alone. In the normal
        // case "1/4" against "1/8" compares 0.25 with 0.125 and gives 1.
        const long double aq = ad.value == 0 ? an : an / ad.value;
        const long double bq = bd.value == 0 ? bn : bn / bd.value;
        result = aq <= bq ? -1 : 1;
        return true;
    }
    // The number of digits, not their value, sets the power of ten, so zeros after the point
    // count: "4.07" is 4 + 7/100 and sorts before "4.7", which is 4 + 7/10.
    const long double av = an + ad.value / std::pow(10.0L, static_cast<long double>(ad.digits.size()));
    const long double bv = bn + bd.value / std::pow(10.0L, static_cast<long double>(bd.digits.size()));
    if (av != bv)
        result = av > bv ? 1 : -1;
    return true;
}

// Both texts are followed by a NUL (the number reader reads up to it).
int CompareNumeric(std::string_view a, std::string_view b)
{
    double av = 0, bv = 0;
    const bool aNumber = ParseEngNumber(a.data(), av) == 1;
    const bool bNumber = ParseEngNumber(b.data(), bv) == 1;
    // Two equal numbers, like two texts that are no numbers, are left to the text comparison at
    // the end, so different spellings of one value can still be ordered.
    if (aNumber && bNumber && av != bv)
        return av > bv ? 1 : -1;
    // A number sorts before a text that is none.
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    return ComparePartTexts(a, b, 2);
}

// The sort keys of one record: its fields without blanks, each followed by
// a NUL in the store they live in, and the mode of its type.
struct SortKey {
    std::array<std::string_view, 5> fields;
    int mode = 0;
};

// The sort keys of many records in one store of text: a few bytes a record
// beside its key text, so that millions of records sort without an
// allocation each.
class SortKeys {
public:
    explicit SortKeys(std::size_t records) { spans_.reserve(records); }

    void Add(std::string_view record)
    {
        // The span stores a position instead of a pointer, since the shared text may move in
        // memory while records are added.
        Span span{text_.size(), {}, 0};
        std::size_t field = 0, fieldStart = text_.size();
        auto close = [&] {
            // The length fits in one byte because the loop below stops adding characters to a
            // field at 255.
            span.lengths[field] = static_cast<std::uint8_t>(text_.size() - fieldStart);
            text_ += '\0';
            fieldStart = text_.size();
        };
        for (const char c : record) {
            if (c == '\r' || c == '\n')
                break;
            if (c == ';') {
                close();
                // After the fifth field is closed the count equals the number of fields, so the
                // loop that closes missing fields has nothing left to do.
                if (++field == span.lengths.size())
                    break;
                continue;
            }
            if (c != ' ' && c != '\t' && text_.size() - fieldStart < 255)
                text_ += c;
        }
        // Each record gets five closed fields, even when it lacks some, because Field finds a
        // field by adding up the lengths before it.
        for (; field < span.lengths.size(); ++field)
            close();
        // The mode is worked out once per record here, not in each comparison of the sort, and
        // from the type without its blanks.
        span.mode = static_cast<std::uint8_t>(ModeOfType(Field(span, kType)));
        spans_.push_back(span);
    }

    SortKey Key(std::size_t record) const
    {
        // The views in the key point into the shared text, so keys may be taken only after the
        // last Add; a later one could move the text away beneath them.
        const Span& span = spans_[record];
        SortKey key;
        for (std::size_t f = 0; f < key.fields.size(); ++f)
            key.fields[f] = Field(span, f);
        key.mode = span.mode;
        return key;
    }

private:
    struct Span {
        std::size_t start;
        std::array<std::uint8_t, 5> lengths;
        std::uint8_t mode;
    };
    std::string_view Field(const Span& span, std::size_t field) const
    {
        std::size_t at = span.start;
        // Each earlier field takes its length plus one for its NUL. With lengths 3 and 2 before
        // it, the third field starts 7 characters after the start of the record.
        for (std::size_t f = 0; f < field; ++f)
            at += span.lengths[f] + 1u;
        return std::string_view(text_).substr(at, span.lengths[field]);
    }

    std::string text_;
    std::vector<Span> spans_;
};

int CompareKeys(const SortKey& a, const SortKey& b)
{
    if (const int d = CompareNoCase(a.fields[kType], b.fields[kType]))
        return d;
    // Types equal but for case may select different modes; ordering those
    // by mode keeps the order consistent whichever record comes first.
    if (a.mode != b.mode)
        return a.mode < b.mode ? -1 : 1;
    const int mode = b.mode;
    int d = mode == 2 && IsDigit(At(a.fields[kSubType], 0))
                ? CompareNumeric(a.fields[kSubType], b.fields[kSubType])
                : ComparePartTexts(a.fields[kSubType], b.fields[kSubType], mode);
    if (d != 0)
        return d;
    // In mode 2 the description decides last, and part numbers and simulator names are not looked
    // at. Records that tie here keep their reading order, because the sort is stable.
    if (mode == 2)
        return CompareNumeric(a.fields[kDescription], b.fields[kDescription]);
    // Outside mode 2 the order after the sub-type is part number, simulator name, then description
    // without digit rules.
    if ((d = ComparePartTexts(a.fields[kPartNumber], b.fields[kPartNumber], mode)) != 0)
        return d;
    if ((d = ComparePartTexts(a.fields[kSimulatorName], b.fields[kSimulatorName], mode)) != 0)
        return d;
    return CompareNoCase(a.fields[kDescription], b.fields[kDescription]);
}

void PutU32(std::string& out, std::uint32_t v)
{
    // Written byte by byte, lowest first, so the file is the same whatever the byte order of the
    // machine.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU16(std::string& out, std::size_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void PutName(std::string& out, std::string_view name, std::size_t size)
{
    // One byte is held back for a NUL: a name of 20 characters in a field of 16 keeps 15 and gets
    // one NUL, and a shorter name is padded to the full size.
    const std::size_t kept = std::min(name.size(), size - 1);
    out.append(name.substr(0, kept));
    out.append(size - kept, '\0');
}

// The records [first, last) of one group: its sub-groups, as consecutive
// runs of equal sub-types (any case, blanks kept).
bool AppendGroup(const PartRecords& parts, std::size_t first, std::size_t last, std::uint32_t firstOffset,
                 std::string& table, std::string& problem)
{
    const std::array<std::string, 5> head = SplitFields(parts.records[first].text, true);
    std::string subs;
    std::size_t subCount = 0;
    // The offset of a sub-group counts from the first record of its group, whereas the offset of
    // the group counts from the start of the file.
    std::uint32_t offset = 0;
    std::string current;
    for (std::size_t i = first; i < last; ++i) {
        const std::string sub = SplitFields(parts.records[i].text, true)[kSubType];
        // The test for the first record is needed because an empty sub-type would equal the empty
        // start value and open no sub-group.
        if (i == first || !platform::equalsNoCase(sub, current)) {
            PutName(subs, sub, kSubGroupNameSize);
            PutU32(subs, offset);
            ++subCount;
            current = sub;
        }
        offset += static_cast<std::uint32_t>(parts.records[i].text.size());
    }
    // Checked before the table is touched, so a refused group leaves nothing half written in it.
    if (last - first > kMaxCount16 || subCount > kMaxCount16) {
        problem = "too many parts or sub-types of type " + head[kType];
        return false;
    }
    // A group takes 16 bytes of name, 4 of offset, 2 and 2 of counts and 4 zero bytes, 28 in all.
    // Its sub-groups follow at once, 36 bytes each, so a reader needs the sub-group count to find
    // the next group.
    PutName(table, head[kType], kGroupNameSize);
    PutU32(table, firstOffset);
    PutU16(table, last - first);
    PutU16(table, subCount);
    PutU32(table, 0);
    table += subs;
    return true;
}

} // namespace

int ReadLibraryRecords(std::string_view text, const std::string& libraryName, PartRecords& into, BuildReport& report,
                       korvalen::PatternSearch& search)
{
    // The name is added before any entry is read, as the records refer to their library by its
    // position in this list.
    into.libraries.push_back(libraryName);
    const auto library = static_cast<std::uint32_t>(into.libraries.size() - 1);
    std::size_t start = StartsWithNoCase(text, kEntryDelimiter) ? 0 : FindAtLineStart(text, kEntryDelimiter, search);
    while (start != std::string_view::npos) {
        const std::size_t end = FindAtLineStart(text, kEntryDelimiter, search, start + 1);
        // An entry reaches from one delimiter to the next, so text behind the last delimiter gives
        // no record.
        if (end == std::string_view::npos)
            break;
        // The first bad entry ends the reading of this library. Records added before it stay in
        // the list, and the caller has to give up the run on the code.
        if (const int code = ReadEntry(text.substr(start, end - start), library, into, report, search))
            return code;
        start = end;
    }
    return 0;
}

int CheckFieldCounts(const PartRecords& parts, BuildReport& report)
{
    int result = 0;
    for (const PartRecord& r : parts.records) {
        // Five fields need exactly four semicolons. The loop does not stop at the first bad
        // record, so one run logs all of them.
        const auto semis = std::count(r.text.begin(), r.text.end(), ';');
        if (semis == 4)
            continue;
        report.Log(std::string(semis < 4 ? " Too few" : " Too many") + " ';' in " + PartNumberOf(r.text) +
                   " definition in " + parts.libraries[r.library]);
        result = kFieldCounts;
    }
    return result;
}

int CheckDuplicateParts(const PartRecords& parts, BuildReport& report, BuildProgress& progress)
{
    const std::size_t n = parts.records.size();
    FirstOccurrences numbers(parts, kPartNumber, true), names(parts, kSimulatorName, false);
    // Whether the first occurrence of a repeated key was reported already.
    std::vector<bool> numberReported(n), nameReported(n);
    auto reportRepeat = [&](std::size_t first, std::size_t repeat, std::vector<bool>& reported,
                            const std::string& line) {
        // The first repeat reports two lines, one for the library of the first record and one for
        // its own; further repeats add one each. A key in libraries A, B and C thus gives the
        // lines A, B and C, with A named once.
        if (!reported[first]) {
            report.Both(line + parts.libraries[parts.records[first].library]);
            reported[first] = true;
        }
        report.Both(line + parts.libraries[parts.records[repeat].library]);
    };
    int result = 0;
    progress.SetStage(2, 0, static_cast<long>(n), 0.22);
    report.Status("Checking for Duplicates...");
    for (std::size_t i = 0; i < n; ++i) {
        // A repeated part number is only a warning and leaves the result at 0, while a repeated
        // simulator name below sets the code that stops the build.
        if (const std::size_t first = numbers.FirstOf(i); first != i)
            reportRepeat(first, i, numberReported,
                         "-- Warning: Duplicate Part Number " +
                             platform::asciiUpper(FieldView(parts.records[i].text, kPartNumber)) + " in ");
        if (const std::size_t first = names.FirstOf(i); first != i) {
            reportRepeat(first, i, nameReported,
                         "** Error: Duplicate Part Name " +
                             std::string(FieldView(parts.records[i].text, kSimulatorName)) + " in ");
            result = kDuplicateNames;
        }
        if (i % 10 == 0)
            progress.SetPosition(2, static_cast<long>(i));
    }
    progress.CompleteStage(2);
    return result;
}

int ComparePartTexts(std::string_view a, std::string_view b, int mode)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        // Passes over characters that are equal but for case, and stops at a digit so that whole
        // runs of digits are compared by value. "2N9" and "2N10" agree on 2 and N, and then 9
        // against 10 puts "2N9" first.
        while (i < a.size() && j < b.size() && !IsDigit(a[i]) &&
               platform::asciiLower(a[i]) == platform::asciiLower(b[j])) {
            ++i;
            ++j;
        }
        const char ca = At(a, i), cb = At(b, j);
        if (ca == '\0' && cb == '\0')
            return 0;
        // With a digit on one side at most, the characters themselves decide. The end of a text
        // reads as NUL, so the shorter text sorts first.
        if (!IsDigit(ca) || !IsDigit(cb)) {
            const int d = static_cast<unsigned char>(platform::asciiLower(ca)) -
                          static_cast<unsigned char>(platform::asciiLower(cb));
            if (d != 0)
                return d;
            ++i; // equal but for case is impossible here; guard against a stall
            ++j;
            continue;
        }
        const DigitRun ra = ReadRun(a, i);
        const DigitRun rb = ReadRun(b, j);
        // Mode 2 compares runs by value and skips the rules for fractions, decimals and four-digit
        // codes.
        if (mode == 2) {
            if (const int d = CompareRuns(ra.digits, rb.digits))
                return d;
            continue;
        }
        if (mode == 1) {
            int result = 0;
            // The tail is tried before the four-digit code, so "1000/2" is taken as a fraction and
            // not as a code when both texts have the separator.
            if (CompareResistorTail(a, i, b, j, ra.value, rb.value, result)) {
                if (result != 0)
                    return result;
                continue;
            }
            // Both runs must have four digits to be read as codes. "4991" is then 4990 and sorts
            // before "1002", which is 10000, although plain values would give the opposite order.
            if (ra.digits.size() == 4 && rb.digits.size() == 4) {
                if (const int d = Sign(ResistorCode(ra.digits) - ResistorCode(rb.digits)))
                    return d;
                continue;
            }
        }
        if (const int d = CompareRuns(ra.digits, rb.digits))
            return d;
    }
}

int ComparePartRecords(std::string_view a, std::string_view b)
{
    // Goes through the same keys as SortPartRecords, so both give the same order, and the key
    // texts have the NULs that CompareNumeric needs.
    SortKeys keys(2);
    keys.Add(a);
    keys.Add(b);
    return CompareKeys(keys.Key(0), keys.Key(1));
}

bool SortPartRecords(PartRecords& parts, BuildProgress& progress)
{
    const std::size_t n = parts.records.size();
    // An estimate of the number of comparisons, used for the progress display alone. For 1000
    // records it is about 11,770, while the ten merge passes need fewer than 10,000.
    const long stageEnd = static_cast<long>(std::pow(static_cast<double>(n), 1.33)) + 2000;
    progress.SetStage(3, 0, stageEnd, 0.46);
    SortKeys keys(n);
    for (const PartRecord& r : parts.records)
        keys.Add(r.text);
    // The passes move record numbers instead of records; the keys are found by the same numbers,
    // and the records themselves are moved once at the end.
    std::vector<std::size_t> order(n), scratch(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = k;
    long comparisons = 0;
    bool stopped = false;
    // Bottom-up merge sort: stable, n log n on any input, and safe with any
    // answer of the comparison (it only ever picks one of two heads).
    auto before = [&](std::size_t x, std::size_t y) {
        if (++comparisons % 100 == 0 && progress.SetPosition(3, comparisons))
            stopped = true;
        // True only when the right head sorts strictly before the left one. On a tie the left head
        // goes first, which keeps the sort stable. After a stop no more keys are compared, and the
        // current pass just runs out.
        return !stopped && CompareKeys(keys.Key(y), keys.Key(x)) < 0;
    };
    for (std::size_t width = 1; width < n && !stopped; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are cut to the number of records. With 5 records and width 2, the last
            // run starts at 4 and has no partner, so it is copied as it is.
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t x = lo, y = mid, out = lo;
            while (x < mid && y < hi)
                scratch[out++] = before(order[x], order[y]) ? order[y++] : order[x++];
            while (x < mid)
                scratch[out++] = order[x++];
            while (y < hi)
                scratch[out++] = order[y++];
        }
        order.swap(scratch);
    }
    // Up to here only record numbers have changed places, so a stopped sort leaves the records in
    // their old order.
    if (stopped)
        return false;
    std::vector<PartRecord> sorted;
    sorted.reserve(n);
    for (const std::size_t k : order)
        sorted.push_back(std::move(parts.records[k]));
    parts.records.swap(sorted);
    progress.CompleteStage(3);
    return true;
}

bool WritePartDatabase(const PartRecords& parts, std::string& bytes, std::string& problem)
{
    // Four bytes are kept free for the offset of the table, which is known only once all records
    // are in place.
    std::string out(4, '\0');
    out.append(kMagic);
    std::string table;
    std::size_t first = 0;
    std::string groupType;
    std::uint32_t groupOffset = 0;
    std::size_t groups = 0;
    // Runs one step past the last record, so that the last group is closed by the same code as the
    // others. With no records it leaves at once and the table stays empty.
    for (std::size_t i = 0; i <= parts.records.size(); ++i) {
        const std::string type =
            i < parts.records.size() ? SplitFields(parts.records[i].text, true)[kType] : std::string();
        // Groups are runs of neighbouring records of one type, so the records must be sorted; a
        // type split over two runs would get two groups.
        const bool startsGroup = i == 0 || i == parts.records.size() || !platform::equalsNoCase(type, groupType);
        if (i > 0 && startsGroup) {
            if (!AppendGroup(parts, first, i, groupOffset, table, problem))
                return false;
            ++groups;
        }
        if (i == parts.records.size())
            break;
        if (startsGroup) {
            first = i;
            groupType = type;
            groupOffset = static_cast<std::uint32_t>(out.size());
        }
        out += parts.records[i].text;
    }
    if (groups > kMaxPartTypes) {
        problem = "more than " + std::to_string(kMaxPartTypes) + " part types";
        return false;
    }
    const auto tableOffset = static_cast<std::uint32_t>(out.size());
    for (int k = 0; k < 4; ++k)
        out[static_cast<std::size_t>(k)] = static_cast<char>((tableOffset >> (8 * k)) & 0xFF);
    // The output is set only here, so on a failure the caller's bytes are unchanged and the reason
    // is in the problem text.
    bytes = std::move(out) + table;
    return true;
}

std::string BuildErrorLine(int code, const std::string& file)
{
    switch (code) {
    case kErrorOpening: return "** Error opening file " + file;
    case kErrorClosing: return "** Error closing file " + file;
    case kErrorReading: return "** Error reading file " + file;
    case kErrorWriting: return "** Error writing file " + file;
    case kOutOfMemory: return "** Out of memory " + file;
    // An interruption is no error; the empty line makes ReportError stay silent, and
    // CreatePartDatabase writes its own closing line for it.
    case kStoppedWhileReading: return {};
    // Covers the codes for bad entries, field counts and duplicate names, whose details have been
    // reported where they were found.
    default: return "** The input data has errors. See file Catalux.log";
    }
}

namespace {

void ReportError(BuildReport& report, int code, const std::string& file)
{
    const std::string line = BuildErrorLine(code, file);
    if (!line.empty())
        report.Both(line);
}

int ReadPartRecords(LibraryList& list, PartRecords& parts, BuildReport& report, BuildProgress& progress)
{
    report.Status("Reading library files:");
    korvalen::PatternSearch search;
    long opened = 0;
    for (LibraryFile file; list.Next(file, report);) {
        // The stop is looked for before each library is read, so a library once begun is read to
        // its end.
        if (progress.SetPosition(1, opened++))
            return kStoppedWhileReading;
        // Shown as a path of this machine reads ("../PR/a.lib"), whatever
        // form the list stores.
        const std::string shown = platform::shownPath(file.folderToken + "\\" + file.name);
        std::string text;
        // A library that cannot be read is logged and left out, and the build goes on. A bad entry
        // inside a library, in contrast, ends the run below.
        if (!ReadWholeText(list.NativePath(file), text)) {
            report.Log("Unable to open " + shown + ".");
            continue;
        }
        report.Status("  " + shown);
        if (const int code = ReadLibraryRecords(text, file.name, parts, report, search))
            return code;
    }
    progress.CompleteStage(1);
    return 0;
}

int BuildDatabaseFile(const BuildFolders& folders, PartRecords& parts, BuildReport& report, BuildProgress& progress)
{
    // Field counts come first, so that the later steps work on records with all five fields.
    // Duplicates are looked for before the sort, so the first record of a key is the first in
    // reading order.
    if (const int code = CheckFieldCounts(parts, report))
        return code;
    if (const int code = CheckDuplicateParts(parts, report, progress))
        return code;
    report.Status("Sorting the data...");
    if (!SortPartRecords(parts, progress))
        return kStoppedWhileReading;
    report.Status("Building Index...");
    progress.SetStage(4, 0, 1, 0.02);
    std::string bytes, problem;
    if (!WritePartDatabase(parts, bytes, problem)) {
        report.Both("** " + problem);
        return kFieldCounts;
    }
    // The file is written only once the whole content stands ready in memory, so an error or a
    // stop in an earlier step leaves an existing database untouched.
    if (!WriteBuilderFile(folders, kDatabaseName, bytes))
        return kErrorWriting;
    progress.CompleteStage(4);
    return 0;
}

} // namespace

int CreatePartDatabase(const BuildFolders& folders, BuildReport& report, BuildProgress& progress, bool appendLog,
                       std::vector<std::string>* invalidLibraries)
{
    if (!report.OpenLog(folders, appendLog)) {
        // Without a log the message can go to the status list alone, and there is no log to close.
        report.Status(BuildErrorLine(kErrorOpening, kLogName));
        return kErrorOpening;
    }
    report.Both("--- Database ---");
    std::string listText;
    if (!ReadBuilderFile(folders, kLibraryListName, listText)) {
        ReportError(report, kErrorOpening, kLibraryListName);
        report.CloseLog();
        return kErrorOpening;
    }
    LibraryList list(std::move(listText), folders.program);
    const std::size_t libraries = list.Count(report);
    // The last arguments of the four stages, 0.3, 0.22, 0.46 and 0.02, add up to 1; changing one
    // means adjusting another.
    progress.SetStage(1, 0, static_cast<long>(libraries), 0.3);
    PartRecords parts;
    int code = ReadPartRecords(list, parts, report, progress);
    if (code == 0)
        code = BuildDatabaseFile(folders, parts, report, progress);
    if (code != 0)
        ReportError(report, code, code == kErrorWriting ? kDatabaseName : "");
    // After an error neither closing line is written, as ReportError has already given the final
    // message.
    if (code == kStoppedWhileReading || code == 0)
        report.Both(code == 0 && !progress.StopRequested() ? "--- Database Complete ---"
                                                           : "--- Database Interrupted ---");
    if (invalidLibraries != nullptr)
        *invalidLibraries = list.invalidNames();
    report.CloseLog();
    // The internal code, which also stands for a stop during the sort, is turned into the one that
    // callers know.
    return code == kStoppedWhileReading ? kBuildStopped : code;
}

} // namespace dbbuilder
