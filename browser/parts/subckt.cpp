/*
 * Keeps a document's subcircuit definitions and the parts that call them. A part finds its
 * definition in a library file or in the shared definition list, and parses the first line of its
 * text into a row table: four fixed rows, then nodes, parameters and a user row. Property values
 * are set by row number, so the rows must exist first. Netlist output walks the same rows to write
 * an X line. Part indexes point into the definition list, whose use counts must follow each change
 * of definition. Sub-assemblies build the same row layout from ports and parameters instead of
 * library text.
 */
#include "browser/parts/subckt.h"

#include "browser/parts/part_index.h"

#include "browser/parts/configuration.h"
#include "browser/parts/spice_text.h"
#include "browser/parts/test_point.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cstring>

namespace browser {

// FindFaultPins walks this table up to the null symbol, so that entry must stay last. Names are
// compared with case, against the symbol's file name without folder and extension.
const FaultPins kFaultPinTable[] = {
    {"ACF2101M", 11, 12, 5}, {"AD620", 3, 4, 5},    {"ADAMP", 7, 4, 6},    {"ADBUF2", 2, 3, 4},  {"ADCOMP", 3, 4, 5},
    {"ADCOMP2", 3, 4, 5},    {"ADOPAMP", 3, 4, 5},  {"AMP-01", 9, 8, 6},   {"AMP-2", 7, 4, 6},   {"AMPC15", 4, 5, 3},
    {"AMPC15G", 4, 5, 3},    {"AMPC5", 4, 5, 3},    {"AMPC5G", 4, 5, 3},   {"BBOPAMP", 3, 4, 5}, {"BBOPA2", 3, 4, 5},
    {"BBOPA3", 5, 3, 4},     {"CL400", 4, 5, 3},    {"CL410", 4, 5, 3},    {"CL430", 4, 5, 3},   {"CL510", 4, 5, 3},
    {"CL505", 4, 5, 3},      {"CL425", 4, 5, 3},    {"CL520", 1, 6, 9},    {"C231", 1, 2, 3},    {"C220", 1, 2, 3},
    {"C205", 1, 2, 3},       {"C206", 1, 2, 3},     {"CLC426", 4, 5, 3},   {"CLC431", 4, 5, 3},  {"CL502", 4, 5, 3},
    {"EL2001", 2, 3, 4},     {"EL2002", 2, 3, 4},   {"EL2003", 2, 3, 4},   {"EL2006", 3, 4, 8},  {"EL2022", 3, 5, 7},
    {"EL2157E", 3, 4, 5},    {"EL4089", 8, 6, 7},   {"EL4430E", 4, 3, 7},  {"ELCOMP", 3, 4, 5},  {"ELH0032", 3, 4, 8},
    {"ELH0101", 3, 6, 8},    {"ELOPAMP", 3, 4, 5},  {"FETAMP", 4, 5, 3},   {"HA2539", 4, 5, 3},  {"HA2540", 4, 5, 3},
    {"HA2541", 4, 5, 3},     {"HA2542", 4, 5, 3},   {"HA5004", 4, 5, 3},   {"HA5101", 4, 5, 3},  {"HA5102", 4, 5, 3},
    {"HA5104", 4, 5, 3},     {"HA5112", 4, 5, 3},   {"HA5114", 4, 5, 3},   {"HA5190", 4, 5, 3},  {"HA5190TK", 4, 5, 3},
    {"HA5509", 4, 5, 3},     {"INA101", 3, 4, 5},   {"INA102", 3, 4, 5},   {"INA103", 3, 4, 5},  {"INA105", 3, 4, 5},
    {"INA106", 3, 4, 5},     {"INA110", 3, 4, 5},   {"INA114", 3, 4, 5},   {"INA115", 3, 4, 5},  {"INA117", 3, 4, 5},
    {"INA120", 3, 4, 5},     {"INA131", 3, 4, 5},   {"LF156", 4, 5, 3},    {"LM6310", 4, 5, 3},  {"LM6685", 4, 5, 3},
    {"LTCOMP", 3, 4, 5},     {"LTOPAMP", 3, 4, 5},  {"MAXCOMP", 3, 4, 7},  {"MAXREF", 1, 2, 3},  {"NATCOMP", 4, 5, 3},
    {"NATCOMP2", 4, 5, 3},   {"NATOPAMP", 3, 4, 5}, {"OP07", 4, 5, 3},     {"OP19", 4, 5, 3},    {"OP27", 4, 5, 3},
    {"OPAMP", 4, 5, 3},      {"OPAMP3", 4, 5, 3},   {"PA01", 7, 8, 6},     {"PA09", 4, 5, 6},    {"PA04", 10, 11, 3},
    {"PA10", 4, 5, 3},       {"PA19", 4, 5, 3},     {"PA21", 4, 5, 3},     {"PA30", 11, 12, 4},  {"PA85", 5, 6, 4},
    {"PB50", 5, 6, 4},       {"SGSOPAMP", 4, 5, 2}, {"TIOPAMP6", 3, 4, 5}, {"TICOMP1", 3, 4, 5}, {"TICOMP2", 3, 4, 5},
    {"TLC272", 4, 5, 3},     {"TLC27M2", 4, 5, 3},  {"UA709", 4, 5, 3},    {"UA741", 4, 5, 3},   {"VCA610", 6, 7, 5},
    {"WB05", 2, 8, 4},       {nullptr, 0, 0, 0},
};

namespace {

constexpr std::size_t kMaxSubcktLibraryBytes = 64u << 20;
// Bounds the stored row count, which includes the end entry, before memory is taken for the rows.
constexpr std::int32_t kMaxStoredRows = 100000;

const char* const kEntryMissing = "The model couldn't be extracted from the library\r\nCheck the library for syntax\r\n"
                                  "Make sure entries are delimited by 5 or more asterisks\r\n"
                                  "and check to see that the file begins with asterisks";
const char* const kEntryUnterminated = "The model couldn't be extracted from the library\r\nCheck the library for "
                                       "syntax\r\nMake sure entries are delimited by 5 or more asterisks";

// An empty text becomes "\r\n", and a text ending in a lone LF still gets the full pair.
void EndWithLineBreak(std::string& text)
{
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        text += "\r\n";
}

// Position 0 does not count as following a line break, so a marker at the very start of a library
// text is not recognised.
bool AfterLineBreak(const std::string& text, std::size_t pos)
{
    return pos > 0 && (text[pos - 1] == '\n' || text[pos - 1] == '\r');
}

// The first "*****" at or after from that begins a line.
std::size_t FindEntryEnd(const std::string& text, std::size_t from)
{
    std::size_t pos = from;
    while ((pos = text.find("*****", pos)) != std::string::npos) {
        if (AfterLineBreak(text, pos))
            return pos;
        // A run of stars inside a line is passed over whole, since none of its later stars can
        // follow a line break.
        pos = text.find_first_not_of('*', pos);
        if (pos == std::string::npos)
            return std::string::npos;
    }
    return std::string::npos;
}

} // namespace

// ---- SubCkt and CSubCkt --------------------------------------------------------

KORVALEN_IMPLEMENT_SERIAL(SubCkt, platform::Object, 0)
KORVALEN_IMPLEMENT_DYNAMIC(CSubCkt, platform::Object)

void SubCkt::serialize(platform::Archive& ar)
{
    // An object list kept for the format; always empty.
    platform::ObjectArray<platform::Object> objects;
    platform::serializeObjectArray(ar, objects);
    if (ar.isLoading() && !objects.empty())
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "subcircuit record with objects");
    platform::serializeValue(ar, useCount);
    // The line break is added to the record itself, so storing can change the text held in memory,
    // not just the written copy.
    if (ar.isStoring())
        EndWithLineBreak(text);
    platform::serializeValue(ar, text);
    if (ar.isLoading())
        EndWithLineBreak(text);
    platform::serializeValue(ar, name);
}

void CSubCkt::serialize(platform::Archive& ar)
{
    platform::serializeObjectArray(ar, records_);
}

// An index out of range, including the -1 that stands for no definition, gives null; callers test
// the pointer instead of the index.
SubCkt* CSubCkt::at(int index) noexcept
{
    return index >= 0 && index < count() ? records_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Names are compared with case. Records with a negative use count are free and are passed over,
// but they keep their place so that the indexes held by parts stay valid.
int CSubCkt::FindSubckt(const std::string& wanted) const
{
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i] && records_[i]->useCount >= 0 && records_[i]->name == wanted)
            return static_cast<int>(i);
    return -1;
}

// The name is not checked against existing records; with a duplicate, FindSubckt returns the
// earlier one that is in use.
int CSubCkt::Append(const std::string& name, const std::string& text)
{
    auto record = std::make_unique<SubCkt>();
    record->name = name;
    record->text = text;
    records_.push_back(std::move(record));
    return static_cast<int>(records_.size() - 1);
}

// A new record gets a name but no text, and its use is not counted here; the caller fills in the
// text and raises the count.
int CSubCkt::FindOrAddSubckt(const std::string& wanted)
{
    int found = FindSubckt(wanted);
    if (found >= 0)
        return found;
    auto record = std::make_unique<SubCkt>();
    record->name = wanted;
    records_.push_back(std::move(record));
    return count() - 1;
}

// ---- the row table ----------------------------------------------------------------

KORVALEN_IMPLEMENT_SERIAL(xSubckt, Part, 0)
KORVALEN_IMPLEMENT_SERIAL(xSubAssy, xSubckt, 0)

xSubckt::xSubckt()
{
    letter = 'X';
    // These two rows exist from the start. Other methods take a count of exactly 2 to mean that no
    // definition has been read yet, and TruncateRows(2) brings a part back to that state.
    AddRow(kRowRefDes, ptype::Text, pmode::Instance, "X");
    AddRow(kRowPartNumber, ptype::Text, pmode::Instance, kNone);
    InitPart("Subcircuit");
    partTypeCode = parttype::Subcircuit;
    referencePrefix.assign(1, 'X');
    if (rowLabelKeys_.empty())
        rowLabelKeys_ = {0, 1};
}

// The view holds pointers into the strings of rows_, so it must be rebuilt after any change to
// rows_; old pointers may refer to moved or freed text. The closing null entry marks the end for
// readers of the table and is not part of instanceRowCount.
void xSubckt::RebuildView()
{
    view_.clear();
    view_.reserve(rows_.size() + 1);
    for (const Row& r : rows_)
        view_.push_back(
            {r.hasName ? r.name.c_str() : nullptr, r.type, r.mode, r.hasDefault ? r.defaultText.c_str() : nullptr});
    view_.push_back({nullptr, 0, 0, nullptr});
    instanceRowCount = RowCount();
}

void xSubckt::AddRow(const char* rowName, std::int32_t type, std::int32_t mode, const char* defaultText)
{
    // The texts are copied, so callers may pass the c_str() of a temporary. The two flags keep a
    // null pointer apart from an empty text, which RebuildView needs to give null back.
    rows_.push_back({rowName ? rowName : "", rowName != nullptr, type, mode, defaultText ? defaultText : "",
                     defaultText != nullptr});
    RebuildView();
}

void xSubckt::SetRow(int n, const char* rowName, std::int32_t type, std::int32_t mode, const char* defaultText)
{
    if (n < 0)
        return;
    // A number past the end appends at the end and leaves no gap: SetRow(7, ...) on five rows
    // creates row 5.
    if (n >= RowCount()) {
        AddRow(rowName, type, mode, defaultText);
        return;
    }
    rows_[static_cast<std::size_t>(n)] = {rowName ? rowName : "",         rowName != nullptr,    type, mode,
                                          defaultText ? defaultText : "", defaultText != nullptr};
    RebuildView();
}

void xSubckt::TruncateRows(int n)
{
    if (n >= 0 && n < RowCount()) {
        rows_.resize(static_cast<std::size_t>(n));
        RebuildView();
    }
}

int xSubckt::FindRowByName(const std::string& text) const
{
    // Unnamed rows are passed over, so an empty search text cannot match them.
    for (int i = 0; i < RowCount(); ++i)
        if (rows_[static_cast<std::size_t>(i)].hasName &&
            platform::equalsNoCase(rows_[static_cast<std::size_t>(i)].name, text))
            return i;
    return -1;
}

// The pointer holds until the next RebuildView, so it should not be kept across a change of rows.
const PartPropertyEntry* xSubckt::GetInstanceTable() const
{
    return view_.data();
}
std::vector<std::uint32_t>* xSubckt::GetClassKeys() const
{
    return &rowLabelKeys_;
}

void xSubckt::BeginLabelKeysFromEditorTemplate()
{
    ApplyLabelTemplate(rowLabelKeys_, ReadEditorPreferences(LabelTemplateEntry(*this)));
}

void xSubckt::serialize(platform::Archive& ar)
{
    Part::serialize(ar);
    platform::serializeDWordArray(ar, rowLabelKeys_);
    platform::serializeStringArray(ar, nodeFamilies);
    // The stored count includes the end entry of the view: six rows are written as 7, and loading
    // takes the one off again.
    std::int32_t count = RowCount() + 1;
    platform::serializeValue(ar, count);
    platform::serializeValue(ar, currentIndex);
    platform::serializeValue(ar, privateIndex);
    platform::serializeValue(ar, libraryIndex);
    platform::serializeValue(ar, privateName);
    if (ar.isStoring()) {
        for (Row& r : rows_) {
            std::string n = r.hasName ? r.name : std::string();
            std::string d = r.hasDefault ? r.defaultText : std::string();
            ar << n << r.type << r.mode << d;
        }
        return;
    }
    // The check comes before the vector is sized, so a damaged count neither wraps below zero nor
    // asks for huge memory.
    if (count < 1 || count > kMaxStoredRows)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "subcircuit part with a bad row count");
    // -1 means no definition, and any lower stored value is brought to it.
    for (std::int32_t* index : {&currentIndex, &privateIndex, &libraryIndex})
        if (*index < -1)
            *index = -1;
    // Rows are read into a separate vector, so the present table stays whole if the archive throws
    // midway.
    std::vector<Row> loaded(static_cast<std::size_t>(count - 1));
    for (Row& r : loaded)
        ar >> r.name >> r.type >> r.mode >> r.defaultText;
    rows_ = std::move(loaded);
    RebuildView();
}

// ---- reading definitions ---------------------------------------------------------------

bool xSubckt::ReadLibraryFile(std::string& lib)
{
    const std::string path = ExpandInstallPath(libraryPath);
    if (ReadStoredFile(path, lib, kMaxSubcktLibraryBytes))
        return true;
    if (document)
        document->conversionMessages() +=
            "Failed to open " + path +
            " to read subcircuit model. The file does not exist or the MARRIKSdir environment variable is "
            "not set correctly.\r\n";
    return false;
}

// Works in two steps: a "*SRC=" line naming the part selects the place in the library, then the
// search from there looks for the ".subckt" line naming the model. Needs libraryPath, name and
// modelName to be set. With parseOnly the rows are rebuilt but the definition list and its use
// counts stay as they are.
void xSubckt::LoadModelFromLibrary(int matchMode, int parseOnly)
{
    std::string lib;
    if (!ReadLibraryFile(lib))
        return;
    // The entry whose "*SRC=" field (the first, or in mode 1 the second)
    // names the part.
    std::size_t field = std::string::npos;
    std::size_t pos = 0;
    while ((pos = FindNoCaseFrom(lib, "*SRC=", pos)) != std::string_view::npos) {
        if (AfterLineBreak(lib, pos)) {
            std::size_t b = pos + 5;
            std::size_t lineEnd = lib.find_first_of("\r\n", b);
            if (lineEnd == std::string::npos)
                lineEnd = lib.size();
            // For "*SRC=A1;B2;x", mode 0 compares "A1" and mode 1 compares "B2". Without a
            // semicolon on the line, b becomes lineEnd and the test below fails.
            if (matchMode == 1) {
                std::size_t semi = lib.find(';', b);
                b = semi != std::string::npos && semi < lineEnd ? semi + 1 : lineEnd;
            }
            std::size_t e = lib.find(';', b);
            // A semicolon found on a later line does not belong to this field, so the line end
            // closes it.
            if (e == std::string::npos || e > lineEnd)
                e = lineEnd;
            if (b < lineEnd &&
                platform::equalsNoCase(platform::trimmed(std::string_view(lib).substr(b, e - b)), name)) {
                field = b;
                break;
            }
        }
        pos += 5;
    }
    if (field == std::string::npos) {
        // The second field is tried first and the first field as a fallback. The nested call runs
        // in mode 0, so it cannot recurse again, and it is the one that reports a missing entry.
        if (matchMode == 1)
            LoadModelFromLibrary(0, parseOnly);
        else
            platform::messages().show(kEntryMissing, "", platform::mb::Ok);
        return;
    }
    // The ".subckt" line that names the model.
    std::size_t search = field;
    std::size_t nameAt = std::string::npos;
    std::size_t entryEnd = std::string::npos;
    for (;;) {
        std::size_t sub = FindNoCaseFrom(lib, ".subckt", search);
        if (sub == std::string_view::npos)
            return;
        // The entry must be closed by a line of stars even when its name does not match, because
        // the search goes on behind that line.
        std::size_t stars = FindEntryEnd(lib, sub);
        if (stars == std::string::npos) {
            platform::messages().show(kEntryUnterminated, "", platform::mb::Ok);
            return;
        }
        // 7 is the length of ".subckt"; the loop then passes the blanks and tabs before the name.
        std::size_t n = sub + 7;
        while (n < lib.size() && (lib[n] == ' ' || lib[n] == '\t'))
            ++n;
        // The distance test allows at most four blanks or tabs before the name, as 7 + 4 is 11.
        // The character behind the name must be a blank or control character, so "OP2" does not
        // match "OP27"; the unsigned cast keeps bytes above 127 from counting as control
        // characters.
        const bool named =
            n - sub < 12 && n + modelName.size() <= lib.size() &&
            platform::equalsNoCase(std::string_view(lib).substr(n, modelName.size()), modelName) &&
            (n + modelName.size() == lib.size() || static_cast<unsigned char>(lib[n + modelName.size()]) <= 32);
        if (named && !modelName.empty()) {
            nameAt = n;
            entryEnd = stars;
            break;
        }
        // One ".subckt" is tried per entry; the search then moves on into the next entry.
        search = stars + 5;
    }
    // Starts behind the name and the one character that follows it. From ".SUBCKT OP27 1 2 {G=5}"
    // the text begins with "1 2 {G=5}", the form ParseSubcktText expects.
    std::size_t textStart = std::min(nameAt + modelName.size() + 1, entryEnd);
    std::string text = lib.substr(textStart, entryEnd - textStart);
    if (parseOnly) {
        ParseSubcktText(text, &lib);
        lastLibraryText = text;
        return;
    }
    ApplySubcktText(text, 0, &lib);
    // The pinout data get the whole entry from the matched field on, including the comment lines
    // in front of ".subckt".
    if (document)
        document->ReadPinoutAndSwap(lib.substr(field, entryEnd - field), modelName + ":" + name);
}

// With keep at 0 the text is entered in the definition list and one use is counted. EditSpecial
// passes 1 because it has already chosen the record and moved the count; entering it again would
// count the use twice.
void xSubckt::ApplySubcktText(const std::string& text, int keep, const std::string* libraryText)
{
    if (!keep && subcktList) {
        currentIndex = subcktList->FindOrAddSubckt(modelName);
        libraryIndex = currentIndex;
        // The private copy's name: the model name, "_" and the reference
        // designator, made unique among the document's definitions.
        privateName = modelName + "_" + refDes;
        for (int i = 0; i < 100 && subcktList->FindSubckt(privateName) >= 0; ++i)
            privateName += 'x';
        // The record is shared by name, so its new text holds for the other parts using this model
        // as well.
        if (SubCkt* record = subcktList->at(currentIndex)) {
            record->text = text;
            ++record->useCount;
        }
    }
    // Parsing comes first because it creates row 2 and the rows behind it, which are given values
    // below.
    ParseSubcktText(text, libraryText);
    SetProperty(0, refDes);
    SetProperty(1, name);
    SetProperty(2, modelName);
    for (int i = 3; i < RowCount(); ++i) {
        const Row& r = rows_[static_cast<std::size_t>(i)];
        if (i != modelNameRow && r.hasDefault && platform::equalsNoCase(r.defaultText, kRequired))
            SetProperty(i, kRequired);
    }
}

// Expects the text behind the model name, starting with the node list. The first line gives nodes
// up to "{" or "params:", then pairs of keyword and value. For "1 2 {G=5}" without a family line,
// the new rows are "Node 1", "Node 2" and "G = 5", followed by the user row.
void xSubckt::ParseSubcktText(const std::string& text, const std::string* libraryText)
{
    std::string clean = CleanSpiceText(text);
    nodeFamilies.clear();
    // The family line stands behind the first line, so it has to be read before clean is cut down
    // to that line.
    for (std::size_t pos = 0; (pos = clean.find("*FAMILY", pos)) != std::string::npos; ++pos) {
        if (pos == 0 || clean[pos - 1] == '\n' || clean[pos - 1] == '\r') {
            std::string statement;
            GetSpiceStatement(std::string_view(clean).substr(pos + 7), statement, false);
            const char* c = statement.c_str();
            std::string word;
            while (ReadNetlistToken(c, word, 1), !word.empty())
                nodeFamilies.push_back(word);
            break;
        }
    }
    // Cutting at the closing brace as well lets the parameter loop end at the end of the text. The
    // search starts at 1, so a break at the very beginning does not empty the text.
    std::size_t cut = clean.find_first_of("\r\n}", 1);
    if (cut != std::string::npos)
        clean.resize(cut);
    if (RowCount() == 2) {
        AddRow(".SUBCKT", ptype::Special, pmode::Instance, kRequired);
        AddRow(kRowType, ptype::Text, pmode::InstanceType, kNone);
    }
    // True when there are more than the four fixed rows, meaning the nodes were set up before;
    // node rows are then overwritten from row 4 on instead of being added a second time.
    const bool update = RowCount() + 1 > 5;
    const char* cursor = clean.c_str();
    std::string token;
    bool braced = false;
    for (int i = 0;; ++i) {
        const char* before = cursor;
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            break;
        if (token[0] == '{') {
            if (token.size() > 1) {
                // The token has taken the first parameter name along with the brace, as in "{G".
                // The cursor goes back to just behind the brace, so the loop below reads "G" and
                // "5".
                cursor = std::strchr(before, '{') + 1;
                braced = true;
            }
            break;
        }
        if (platform::equalsNoCase(token, "params:")) {
            braced = true;
            break;
        }
        // Families are matched to nodes by position. With the one family "DIG" and nodes 1 and 2,
        // the labels are "DIG 1" and "Node 2"; GetNextNode later reports "Node" as "ANALOG".
        std::string label =
            (static_cast<std::size_t>(i) < nodeFamilies.size() ? nodeFamilies[static_cast<std::size_t>(i)]
                                                               : std::string("Node")) +
            " " + token;
        const std::int32_t mode = label[0] == '#' ? pmode::OptionalNode : pmode::Node;
        if (update)
            SetRow(4 + i, label.c_str(), ptype::Number, mode, kNone);
        else
            AddRow(label.c_str(), ptype::Number, mode, kNone);
    }
    if (braced) {
        std::string keyword, value;
        for (;;) {
            ReadNetlistToken(cursor, keyword, 1);
            if (keyword.empty())
                break;
            ReadNetlistToken(cursor, value, 1);
            // A "tol" pair makes no row of its own but applies to the row added last. In "R=10k
            // tol=5%" the row "R = 10k" gets the tolerance "5%" and, from the text behind " = ",
            // the value "10k".
            if (platform::equalsNoCase(keyword, "tol")) {
                AddLibraryToleranceLine(libraryText, value);
                const int last = RowCount() - 1;
                if (last >= 0) {
                    SetTolerance(last, kNone, value);
                    const std::string& rowName = rows_[static_cast<std::size_t>(last)].name;
                    std::size_t eq = rowName.find(" = ");
                    if (eq != std::string::npos)
                        SetProperty(last, rowName.substr(eq + 3));
                }
                continue;
            }
            // A given value becomes part of the row name, as in "G = 5". A required one leaves the
            // bare keyword as the name and kRequired as the default, which ApplySubcktText then
            // sets as the row's value.
            if (value != kRequired)
                AddRow((keyword + " = " + value).c_str(), ptype::TextLt, pmode::Instance, kNone);
            else
                AddRow(keyword.c_str(), ptype::TextLt, pmode::Instance, kRequired);
            if (value.empty())
                break;
        }
    }
    // The user row is added last, after the parameters. ParseInstanceLine relies on this, since it
    // stops at that row when it looks for a keyword.
    if (!update)
        AddRow(kRowUser, ptype::TextLt, pmode::Instance, kNone);
}

// The current index counts if it matches the private or the library index; otherwise the library
// definition goes before the private one.
int xSubckt::GetSubcktIndex() const
{
    if (currentIndex >= 0 && (currentIndex == privateIndex || currentIndex == libraryIndex))
        return currentIndex;
    if (libraryIndex >= 0)
        return libraryIndex;
    if (privateIndex >= 0)
        return privateIndex;
    return -1;
}

int xSubckt::FindFaultPins(int& positive, int& negative, int& output) const
{
    std::string file = symbolPath;
    // The folder is removed before the extension, so a dot in a folder name is not mistaken for
    // the extension. "parts\AD620.sym" becomes "AD620" and gives the pins 3, 4 and 5.
    std::size_t slash = file.find_last_of("\\/");
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    std::size_t dot = file.rfind('.');
    if (dot != std::string::npos)
        file.resize(dot);
    for (const FaultPins* f = kFaultPinTable; f->symbol; ++f)
        if (file == f->symbol) {
            positive = f->positive;
            negative = f->negative;
            output = f->output;
            return 3;
        }
    // The three results are left untouched when the symbol is not in the table.
    return 0;
}

void xSubckt::InitFailureModes()
{
    faultsOn = 1;
    // Old modes are removed before the lookup, so a part whose symbol is not in the table ends up
    // with none.
    failures.clear();
    int positive = 0, negative = 0, output = 0;
    if (!FindFaultPins(positive, negative, output))
        return;
    // A part with fewer pins than its symbol's table names gets no modes:
    // an item must always name one of its node rows.
    for (int pin : {positive, negative, output})
        if (GetNodeRow(pin) >= instanceRowCount)
            return;
    struct Mode {
        const char* name;
        std::int32_t kind;
        int pins[2];
    };
    // A short needs an item for each of its two pins; an open has one, and the 0 in second place
    // ends its pin list.
    const Mode modes[] = {{"shortVcc", fkind::Short, {output, positive}},
                          {"shortVee", fkind::Short, {output, negative}},
                          {"openOut", fkind::Open, {output, 0}}};
    for (const Mode& m : modes) {
        auto f = std::make_unique<Failure>();
        f->weight = "1.0";
        for (int pin : m.pins) {
            if (pin == 0)
                break;
            // Passing the present item count as the index puts the new item behind those already
            // there.
            Failed_params* item = NewFailureItem(*f, static_cast<int>(f->items.size()));
            item->kind = m.kind;
            item->key = GetNodeRow(pin);
            item->text1 = m.kind == fkind::Short ? f->shortResistance : f->openResistance;
        }
        f->name = m.name;
        failures.push_back(std::move(f));
    }
}

// ---- node names -------------------------------------------------------------------------

std::string xSubckt::MapNodeName(const std::string& node)
{
    if (!document)
        return node;
    for (int i = 0; i < document->partCount(); ++i) {
        auto* probe = dynamic_cast<yixTestPoint*>(document->partAt(i));
        if (!probe || probe->attachedPart != partId || probe->attachedPin < 0)
            continue;
        // Pins are counted from 0 here, and node rows begin behind the four fixed rows, so pin 0
        // is row 4.
        const int row = probe->attachedPin + 4;
        if (row < instanceRowCount && GetParamText(row, 1, -1) == node)
            return refDes + "_" + node;
    }
    return node;
}

// Made for a loop: start with after = -1 and pass the returned row back in until -1 comes. At the
// end family and node keep their last values.
int xSubckt::GetNextNode(std::string& family, std::string& node, int after)
{
    for (int i = std::max(after + 1, 0); i < RowCount(); ++i) {
        const Row& r = rows_[static_cast<std::size_t>(i)];
        if (!IsNodeMode(r.mode))
            continue;
        node = GetProperty(i);
        family = std::string(RowKeyword(r.name.c_str()));
        if (family == "Node")
            family = "ANALOG";
        return i;
    }
    return -1;
}

std::string xSubckt::NodesWithProbes(int run)
{
    std::string nodes = GetNodesText(run);
    std::string out;
    std::size_t pos = 0;
    while ((pos = nodes.find_first_not_of(' ', pos)) != std::string::npos) {
        std::size_t e = nodes.find(' ', pos);
        // Every name is written with a blank in front, so the list can follow the designator
        // directly.
        out += ' ' + MapNodeName(nodes.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
        pos = e == std::string::npos ? nodes.size() : e;
    }
    return out;
}

// ---- X lines --------------------------------------------------------------------------------

void xSubckt::WriteLine(std::string& out, int run, const std::string& calledName, bool monteCarlo)
{
    // The given run is made current while the texts are fetched and is put back at the end.
    const std::int32_t saved = runIndex;
    runIndex = run;
    std::string text = GetParamText(0, 1, -1) + NodesWithProbes(run);
    std::string bridges;
    // The configuration gets the line while it holds just the designator and the nodes, before the
    // called name is added. The text it returns goes behind the finished line.
    if (CConfig* config = document ? document->currentConfig() : nullptr)
        bridges = config->BridgeLineNodes(text, *this);
    // No blank is added here, so calledName must bring its own, as the sub-assembly version does.
    text += calledName;
    bool any = false;
    for (int i = 1; i < RowCount(); ++i) {
        const Row& r = rows_[static_cast<std::size_t>(i)];
        if (r.type != ptype::TextLt)
            continue;
        std::string piece;
        if (r.name == kRowUser) {
            // The user text goes in as written, with line breaks turned to blanks; a bare break
            // would end the X line early.
            const std::string& user = GetProperty(i);
            if (user != kNone && user != kUnknown && !user.empty())
                piece = " " + FlattenLineBreaks(user);
        } else {
            piece = GetParamText(i, 0, 0);
        }
        if (piece.empty())
            continue;
        // The brace is opened by the first piece that has text, so rows without output do not
        // leave an empty pair.
        if (!any)
            text += " {";
        any = true;
        text += piece;
    }
    if (any)
        text += " }";
    else if (!document || document->subcktParameterEvaluation())
        text += " {  }";
    text += "\r\n";
    // Wrapping comes before the fault, bridge and tolerance texts are added, as these are separate
    // statements and must not be joined to the X line by "+".
    WrapSpiceLine(60, text, 65535);
    text += GetFaultText(run);
    text += bridges;
    if (any && monteCarlo)
        text += GetToleranceLines();
    runIndex = saved;
    out = std::move(text);
}

void xSubckt::GetNetlistText(std::string& out, int run)
{
    WriteLine(out, run, GetParamText(2, 1, 0), true);
}

// Rows other than 2 are handed back unchanged. A cancelled dialog clears text and returns 2; a
// finished edit returns -3.
int xSubckt::EditSpecial(std::string& text, int row)
{
    if (row != 2)
        return row;
    PartSheetService* sheets = Sheets();
    SubCkt* library = subcktList ? subcktList->at(libraryIndex) : nullptr;
    SubCkt* own = subcktList && privateIndex >= 0 ? subcktList->at(privateIndex) : nullptr;
    const bool usingPrivate = privateIndex >= 0 && currentIndex == privateIndex;
    PartSheetService::EditSubcktFields fields;
    fields.libraryText = library ? library->text : std::string();
    // Without a private copy the editor starts from the library text, so a first private version
    // begins as a copy of it.
    fields.privateText = own ? own->text : fields.libraryText;
    fields.libraryHeader = ".SUBCKT " + modelName;
    fields.privateHeader = ".SUBCKT " + privateName;
    fields.usePrivate = usingPrivate;
    if (!sheets || sheets->RunEditSubckt(*this, fields) != 1) {
        text.clear();
        return 2;
    }
    text = modelName;
    std::string candidate = modelName + refDes;
    auto uses = [&](const std::string& n) { return document ? document->SubcktUseCount(n) : 0; };
    // A private name used by another part as well, or one in use while this part follows the
    // library, calls for a new name; up to ten "x" are appended to avoid names in use.
    if ((usingPrivate && uses(privateName) > 1) || (!usingPrivate && uses(privateName) > 0))
        for (int i = 0; i < 10 && uses(candidate) > 0; ++i)
            candidate += "x";
    if (document) {
        document->DropSubcktUse(usingPrivate ? privateName : modelName);
        document->AddSubcktUse(candidate);
    }
    privateName = candidate;
    // The library record is shared, so this edit reaches the other parts of the same model.
    if (library)
        library->text = fields.libraryText;
    if (!subcktList)
        return -3;
    privateIndex = subcktList->FindOrAddSubckt(privateName);
    if (SubCkt* record = subcktList->at(privateIndex))
        record->text = fields.privateText;
    // The count of the old record goes down before currentIndex changes, and that of the chosen
    // one goes up afterwards. If both are the same record, its count ends where it began.
    if (SubCkt* inUse = subcktList->at(currentIndex))
        --inUse->useCount;
    currentIndex = fields.usePrivate ? privateIndex : libraryIndex;
    if (fields.usePrivate)
        text = privateName;
    SubCkt* chosen = subcktList->at(currentIndex);
    if (chosen)
        ++chosen->useCount;
    // Back to two rows, so that parsing builds the nodes and parameters of the edited text afresh
    // instead of overwriting the old ones.
    TruncateRows(2);
    if (chosen)
        ApplySubcktText(chosen->text, 1, nullptr);
    return -3;
}

void xSubckt::ParseInstanceLine(const std::string& statement, int, std::string&)
{
    // "X1 1 2 OP27 {G=5}" splits at the brace: the last word in front of it, "OP27", is the called
    // name, and the first word is the designator. Without braces or "params:" the whole statement
    // is the head.
    std::size_t start = statement.find('{');
    if (start == std::string::npos)
        start = statement.find("params:");
    if (start == std::string::npos)
        start = statement.find("PARAMS:");
    const std::size_t paramStart = start == std::string::npos ? statement.size() : start;
    std::string head = statement.substr(0, paramStart);
    while (!head.empty() && std::strchr(" \t\r\n", head.back()))
        head.pop_back();
    std::size_t wordStart = head.find_last_of(" \t\r\n");
    const std::string called = wordStart == std::string::npos ? head : head.substr(wordStart + 1);
    // The designator is the first word.
    std::size_t desEnd = statement.find_first_of(" \t\r\n");
    SetRefDesText(statement.substr(0, desEnd), 1);
    const std::string previous = modelName;
    modelName = called;
    currentIndex = subcktList ? subcktList->FindSubckt(called) : -1;
    PartIndexEntry entry;
    // A part still without a definition, calling a name the document does not know, is looked up
    // in the part index and set up from its library.
    if (RowCount() == 2 && called != previous && currentIndex < 0 && called.size() > 1 &&
        LookupPartIndex(called, entry)) {
        InitFailureModes();
        // LoadModelFromLibrary reads modelName, libraryPath and name, so these have to be filled
        // in from the index entry before it is called.
        modelName = entry.name;
        libraryPath = entry.modelLibrary;
        symbolPath = GetPartSymbolPath(entry);
        symbolVariant = entry.subtype - '0';
        name = modelName;
        if (document)
            refNumber = document->NextRefNumber(entry.letter);
        LoadModelFromLibrary(1, 0);
        if (document)
            document->SetupNewPart(*this);
        OnModelLevelChanged();
        healthy = 1;
    } else if (RowCount() == 2 && currentIndex >= 0) {
        // The definition is already in the document: its stored text builds the rows, and with
        // keep at 0 this part is counted as a further user.
        if (SubCkt* record = subcktList->at(currentIndex))
            ApplySubcktText(record->text, 0, nullptr);
    }
    SetProperty(2, called);
    if (start == std::string::npos)
        return;
    // Skips one character for "{" or the seven of "params:". The return above makes sure that
    // paramStart lies inside the statement.
    std::string params = statement.substr(paramStart + (statement[paramStart] == '{' ? 1 : 7));
    std::size_t brace = params.find('}', 1);
    // With the brace turned into a blank, the last value of "G=5}" is read as "5" and not "5}".
    if (brace != std::string::npos)
        params[brace] = ' ';
    const char* cursor = params.c_str();
    std::string keyword, value;
    bool firstUser = true;
    for (;;) {
        ReadNetlistToken(cursor, keyword, 1);
        if (keyword.empty())
            return;
        ReadNetlistToken(cursor, value, 1);
        // A keyword without a value ends the reading with a message; values assigned before it
        // stay.
        if (value.empty()) {
            platform::messages().show("Error parsing component with reference designator " + refDes +
                                          ". The netlist line is not formatted correctly.",
                                      "", platform::mb::Ok);
            return;
        }
        for (int i = 0; i < RowCount(); ++i) {
            const Row& r = rows_[static_cast<std::size_t>(i)];
            // Reaching the user row means that no parameter row in front of it has this keyword,
            // so the pair is collected there. The first such pair replaces the old user text and
            // later ones are added behind a blank, giving "A=1 B=2".
            if (r.name == kRowUser) {
                std::string user = firstUser ? std::string() : GetProperty(i) + " ";
                SetProperty(i, user + keyword + "=" + value);
                firstUser = false;
                break;
            }
            if (platform::equalsNoCase(RowKeyword(r.name.c_str()), keyword)) {
                SetProperty(i, value);
                break;
            }
        }
    }
    (void)previous;
}

// Takes over the rows of other while keeping this part's values where the row names agree. Names
// without a match are added to missing, each behind a tab, and make the result 0, but the new
// table is adopted all the same.
int xSubckt::AdoptRowTable(xSubckt& other, std::string& missing)
{
    int result = 1;
    for (int i = 0; i < other.RowCount(); ++i) {
        const int match = FindRowByName(other.rows_[static_cast<std::size_t>(i)].name);
        if (match < 0) {
            missing += "\t" + other.rows_[static_cast<std::size_t>(i)].name;
            result = 0;
            continue;
        }
        // Values are first written into other, whose row numbers are those of the new table; after
        // the swap its instanceValues fit this part's rows.
        std::string value = GetProperty(match);
        other.SetProperty(i, value == kUnknown ? std::string(kNone) : value);
    }
    std::swap(rows_, other.rows_);
    // Swapping the rows leaves each view pointing at the other part's strings, so both must be
    // rebuilt.
    RebuildView();
    other.RebuildView();
    instanceValues = other.instanceValues;
    nodeFamilies = other.nodeFamilies;
    return result;
}

// ---- sub-assemblies ------------------------------------------------------------------------

xSubAssy::xSubAssy()
{
    // The title is taken before InitPart is called for the second time, then put behind
    // "SubAssembly".
    const std::string recorded = sheetTitle;
    InitPart("SubAssembly");
    sheetTitle = "SubAssembly" + recorded;
    partTypeCode = parttype::Subcircuit;
    BeginLabelKeysFromEditorTemplate();
}

void xSubAssy::SetChildDocument(PartDocument* child)
{
    // Pointer and life watch are set together, so the watch belongs to the child now pointed to;
    // without a child the watch is an empty one.
    childDocument_ = child;
    childWatch_ = child ? child->LifeWatch() : platform::LifeToken::Watch();
}

// The child document and the hierarchy prefix are not written here; SetChildDocument and
// SetNodeNames supply them.
void xSubAssy::serialize(platform::Archive& ar)
{
    xSubckt::serialize(ar);
    platform::serializeValue(ar, configurationNumber);
    platform::serializeValue(ar, configurationName);
    platform::serializeValue(ar, childHeader);
}

// The enclosing names {"X1", "X2"} give the prefix "X1_X2_"; an empty list gives an empty prefix.
void xSubAssy::SetNodeNames(const std::vector<std::string>& enclosing)
{
    hierarchyPrefix.clear();
    for (const std::string& s : enclosing)
        hierarchyPrefix += s + "_";
}

// Does nothing, so the library search is not run for a sub-assembly, whose rows come from
// BuildFromConfiguration.
void xSubAssy::LoadModelFromLibrary(int, int) {}

// Keeps the row order of xSubckt: model name in row 2, type in row 3, nodes from row 4, then
// parameters and the user row. Code that counts nodes from row 4 depends on this.
void xSubAssy::BuildFromConfiguration(const std::vector<Port>& ports, const std::vector<Parameter>& parameters)
{
    TruncateRows(2);
    AddRow(".SUBCKT", ptype::Text, pmode::ModelKind, configurationName.c_str());
    AddRow(kRowType, ptype::Text, pmode::InstanceType, kNone);
    modelName = configurationName;
    for (const Port& p : ports) {
        // A "#" in front of the family marks an optional node and is taken off the label: family
        // "#DIG" with name "7" gives the row "DIG 7".
        const bool hidden = !p.family.empty() && p.family[0] == '#';
        const std::string label = (hidden ? p.family.substr(1) : p.family) + " " + p.name;
        AddRow(label.c_str(), ptype::Number, hidden ? pmode::OptionalNode : pmode::Node, kNone);
    }
    for (const Parameter& p : parameters)
        AddRow(p.name.c_str(), ptype::TextLt, pmode::Instance, p.defaultText.c_str());
    AddRow(kRowUser, ptype::TextLt, pmode::Instance, kNone);
    // The values follow once the rows are in place; rows 1 and 2 both get the configuration name.
    SetProperty(0, refDes);
    SetProperty(1, modelName);
    SetProperty(2, modelName);
}

void xSubAssy::GetNetlistText(std::string& out, int run)
{
    // With prefix "X1_", designator "X2" and the name "AMP" in row 2, the called name is "
    // X1_X2_AMP", so equal configurations at different places are called by different names. The
    // false leaves out the tolerance lines.
    std::string called = " " + hierarchyPrefix + refDes + "_" + GetProperty(2);
    WriteLine(out, run, called, false);
}

} // namespace browser
