/*
 * Turns the text of model libraries into the two catalogue files. ReadLibraryParts cuts a library
 * into entries at its "*SRC=" lines, takes the descriptive fields from that line and the letter
 * and model name from the entry's first statement. The resulting parts go, unchanged, both to
 * WriteIndex, which makes one text line of each, and to WriteDatabase, which groups them and lays
 * out records followed by a category table. The functions share no state, so the two outputs agree
 * only if the caller passes the same parts to both.
 */
#include "browser/catalog/catalog_writer.h"

#include "browser/parts/part_index.h"
#include "browser/parts/spice_text.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdint>

namespace browser::catalog {

namespace {

// Empty fields are kept, so positions hold: "A;;B" gives "A", "" and "B". Even an empty line gives
// one field, which is why fields[0] may be read unchecked.
std::vector<std::string> SplitFields(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = line.find(';', start);
        fields.emplace_back(
            platform::trimmedView(line.substr(start, semi == std::string_view::npos ? semi : semi - start)));
        if (semi == std::string_view::npos)
            return fields;
        start = semi + 1;
    }
}

bool AtLineStart(std::string_view text, std::size_t at)
{
    return at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
}

// The entry's first ".MODEL"/".SUBCKT" statement gives the part's letter.
bool ReadEntryKind(std::string_view entry, CatalogPart& part)
{
    std::string statement;
    for (std::size_t pos = 0; pos < entry.size();) {
        // The returned length counts from pos, so adding pos gives the place of the next statement
        // in the entry.
        const std::size_t next = pos + GetSpiceStatement(entry.substr(pos), statement, true);
        const char* cursor = statement.c_str();
        std::string keyword, name, kind;
        ReadNetlistToken(cursor, keyword, 1);
        ReadNetlistToken(cursor, name, 1);
        ReadNetlistToken(cursor, kind, 1);
        if (AtLineStart(entry, pos) && platform::equalsNoCase(keyword, ".subckt") && !name.empty()) {
            part.letter = 'X';
            part.subtype = '0';
            part.modelName = name;
            return true;
        }
        if (AtLineStart(entry, pos) && platform::equalsNoCase(keyword, ".model") && !name.empty()) {
            part.modelName = name;
            // The first named ".MODEL" decides: if its kind is not listed the search ends here,
            // and the caller drops the part although modelName is already set.
            return ModelKindLetter(kind, part.letter, part.subtype);
        }
        pos = next;
    }
    return false;
}

// Overwrites four existing bytes, lowest first, so 0x10B is stored as 0B 01 00 00. The string must
// already reach to at + 4.
void PutU32(std::string& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendU32(std::string& out, std::uint32_t v)
{
    out.append(4, '\0');
    PutU32(out, out.size() - 4, v);
}

// Lowest byte first: 300 becomes 2C 01. WriteDatabase checks its counts before they come here, as
// higher bits would be lost.
void AppendI16(std::string& out, int v)
{
    const auto u = static_cast<std::uint16_t>(v);
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

// A name in a zero-terminated field of `size` bytes (cut to fit).
void AppendName(std::string& out, std::string_view name, std::size_t size)
{
    // One byte is held back for the closing zero: with size 16 a name of 20 letters keeps 15.
    const std::size_t kept = std::min(name.size(), size - 1);
    out.append(name.substr(0, kept));
    out.append(size - kept, '\0');
}

// The record's flag byte: every bundled part may be offered on a part's
// Part / Model page; subcircuits are marked so.
char RecordFlags(const CatalogPart& part)
{
    constexpr char kOffered = 1;
    constexpr char kSubcircuit = 2;
    return part.letter == 'X' ? static_cast<char>(kOffered | kSubcircuit) : kOffered;
}

// A category with its sub-categories in the order they first occur; a sub-category's position here
// is the second number of a part's place.
struct Group {
    std::string name;
    std::vector<std::string> subGroups;
};

// An unknown name is added at the end, so a result equal to the former size tells the caller that
// the name is new. Names are compared exactly, case included.
std::size_t IndexOf(std::vector<std::string>& names, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end())
        return static_cast<std::size_t>(it - names.begin());
    names.push_back(name);
    return names.size() - 1;
}

} // namespace

// Upper and lower case are alike, so "pnp" gives 'Q' and '2'. On false, letter and subtype keep
// their values.
bool ModelKindLetter(std::string_view kind, char& letter, char& subtype)
{
    static constexpr struct {
        std::string_view kind;
        char letter;
        char subtype;
    } kKinds[] = {{"NPN", 'Q', '0'}, {"PNP", 'Q', '2'},  {"D", 'D', '0'},   {"NJF", 'J', '0'},
                  {"PJF", 'J', '2'}, {"NMOS", 'M', '0'}, {"PMOS", 'M', '2'}};
    for (const auto& k : kKinds) {
        if (platform::equalsNoCase(kind, k.kind)) {
            letter = k.letter;
            subtype = k.subtype;
            return true;
        }
    }
    return false;
}

std::vector<CatalogPart> ReadLibraryParts(std::string_view text, const std::string& libraryPath,
                                          const std::string& symbolPath)
{
    std::vector<CatalogPart> parts;
    for (std::size_t at = FindNoCaseFrom(text, "*SRC="); at != std::string_view::npos;
         at = FindNoCaseFrom(text, "*SRC=", at + 1)) {
        if (!AtLineStart(text, at))
            continue;
        const std::size_t lineEnd = std::min(text.find_first_of("\r\n", at), text.size());
        // Only a "*****" at a line start closes the entry; one inside a line is passed over.
        // Without a closing line the entry runs to the end of the text.
        std::size_t entryEnd = at;
        do
            entryEnd = FindNoCaseFrom(text, "*****", entryEnd + 1);
        while (entryEnd != std::string_view::npos && !AtLineStart(text, entryEnd));
        const std::vector<std::string> fields = SplitFields(text.substr(at + 5, lineEnd - at - 5));
        CatalogPart part;
        part.partNumber = fields[0];
        // The second field, the model name, is not used: ReadEntryKind takes the name from the
        // statement itself. Fields missing at the end of the line stay empty.
        part.category = fields.size() > 2 ? fields[2] : std::string();
        part.subCategory = fields.size() > 3 ? fields[3] : std::string();
        part.description = fields.size() > 4 ? fields[4] : std::string();
        part.libraryPath = libraryPath;
        part.symbolPath = symbolPath;
        const std::string_view entry =
            text.substr(lineEnd, (entryEnd == std::string_view::npos ? text.size() : entryEnd) - lineEnd);
        if (!part.partNumber.empty() && ReadEntryKind(entry, part))
            parts.push_back(std::move(part));
    }
    return parts;
}

std::string WriteIndex(std::string_view libraryFolder, std::string_view symbolFolder,
                       const std::vector<CatalogPart>& parts)
{
    std::string out;
    out.append(libraryFolder).append("\r\n").append(symbolFolder.empty() ? "?" : symbolFolder).append("\r\n");
    for (const CatalogPart& p : parts) {
        // A name or path of exactly the limit is kept. A longer one leaves the part out of the
        // index, though WriteDatabase still records it.
        if (p.modelName.size() > kPartNameLimit || p.libraryPath.size() > kIndexPathLimit ||
            p.symbolPath.size() > kIndexPathLimit)
            continue;
        out += p.letter;
        out += p.subtype;
        out.append(" ").append(p.modelName).append(" ").append(p.libraryPath).append(" ").append(p.symbolPath);
        out += "\r\n";
    }
    return out;
}

bool WriteDatabase(const std::vector<CatalogPart>& parts, std::string& bytes, std::string& problem)
{
    std::vector<std::string> groupNames;
    std::vector<Group> groups;
    // Holds for each part, by its position in parts, the numbers of its group and sub-group.
    std::vector<std::pair<std::size_t, std::size_t>> place;
    for (const CatalogPart& p : parts) {
        const std::size_t g = IndexOf(groupNames, p.category);
        // groupNames and groups grow in step, so this index means that IndexOf has just added the
        // category.
        if (g == groups.size())
            groups.push_back({p.category, {}});
        place.emplace_back(g, IndexOf(groups[g].subGroups, p.subCategory));
    }
    if (groups.size() > kMaxCategoryGroups) {
        problem = "more than 255 part categories";
        return false;
    }
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Pairs compare by group, then sub-group, and equal places keep the order of parts: places
    // (0,0), (1,0), (0,0) give the order 0, 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return place[a] < place[b]; });

    // These four bytes are filled in with the table's offset once the records are laid out.
    std::string out(4, '\0');
    out.append(kPartDatabaseMagic);
    std::string table;
    for (std::size_t g = 0, i = 0; g < groups.size(); ++g) {
        const auto first = static_cast<std::uint32_t>(out.size());
        std::vector<std::uint32_t> subOffsets(groups[g].subGroups.size(), 0);
        int records = 0;
        for (; i < order.size() && place[order[i]].first == g; ++i, ++records) {
            const CatalogPart& p = parts[order[i]];
            // The first test also keeps order[i - 1] from being read at i = 0. Offsets of
            // sub-groups count from the group's first record, not from the file start.
            if (records == 0 || place[order[i]].second != place[order[i - 1]].second)
                subOffsets[place[order[i]].second] = static_cast<std::uint32_t>(out.size()) - first;
            out.append(p.partNumber).append(";").append(p.modelName).append(";").append(p.category).append(";");
            out.append(p.subCategory).append(";").append(p.description);
            out += RecordFlags(p);
            out += '\r';
        }
        // The record count is stored as a signed 16-bit number, whose largest value is 32767.
        if (records > 32767 || groups[g].subGroups.size() > kMaxSubGroups) {
            problem = "too many parts or sub-categories in category " + groups[g].name;
            return false;
        }
        AppendName(table, groups[g].name, kGroupNameSize);
        AppendU32(table, first);
        AppendI16(table, records);
        AppendI16(table, static_cast<int>(subOffsets.size()));
        table.append(4, '\0');
        for (std::size_t s = 0; s < subOffsets.size(); ++s) {
            AppendName(table, groups[g].subGroups[s], kSubGroupNameSize);
            AppendU32(table, subOffsets[s]);
        }
    }
    // The size must be taken before the table is appended, since it is the table's offset.
    PutU32(out, 0, static_cast<std::uint32_t>(out.size()));
    out += table;
    // A group record of zeros marks the end of the table.
    out.append(kGroupRecordSize, '\0');
    bytes = std::move(out);
    return true;
}

} // namespace browser::catalog
