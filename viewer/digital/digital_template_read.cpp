// Reading a ".DDT" template: a reader that expects the keys in the written
// order, reports a line that is out of place and moves on.
#include "viewer/digital/digital_template.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace digital {

namespace {

constexpr std::size_t kMaxLineLength = 1023;
// Reading stops at this many misplaced lines. Messages about bad counts or values are not included
// in the tally.
constexpr int kMaxReports = 11;
constexpr const char* kFormatCaption = "Template Format Error";
constexpr const char* kInvalidCaption = "Invalid Template";

// The order must match kTexts in key_text, which is indexed by the enumerator's value.
enum class Key {
    Clock,
    Trans,
    BusCount,
    BusName,
    Encode,
    Display,
    LogicType,
    Level0,
    Level1,
    Invert,
    NodeCount,
    NodeName
};

const char* key_text(Key key)
{
    static constexpr const char* kTexts[] = {"CLOCK",     "TRANS",  "BUSCOUNT", "BUSNAME", "ENCODE",    "DISPLAY",
                                             "LOGICTYPE", "LEVEL0", "LEVEL1",   "INVERT",  "NODECOUNT", "NODENAME"};
    return kTexts[static_cast<int>(key)];
}

// The key expected after a line that did not match.
Key key_after_mismatch(Key key)
{
    // The mismatched line is used up, not tried again against the new key. If TRANS is missing,
    // the BUSCOUNT line is reported in its place, and the line after that is then reported because
    // BUSCOUNT is expected, so one lost line can cause a chain of reports.
    switch (key) {
    case Key::Clock: return Key::Trans;
    case Key::Trans: return Key::BusCount;
    case Key::BusCount: return Key::BusName;
    case Key::BusName: return Key::Encode;
    case Key::Display: return Key::LogicType;
    case Key::Invert: return Key::NodeCount;
    case Key::NodeCount: return Key::NodeName;
    case Key::NodeName: return Key::BusName;
    default: return key; // ENCODE, LOGICTYPE, LEVEL0 and LEVEL1 stay expected
    }
}

template <class... Args>
std::string printf_text(const char* pattern, Args... args)
{
    const int n = std::snprintf(nullptr, 0, pattern, args...);
    // A failed measurement counts as length 0, leaving room for the terminator alone.
    std::string text(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    return text;
}

// The text's lines as a line reader of 1023 characters would give them,
// trailing white space removed.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        std::size_t length = std::min(stop - at, kMaxLineLength);
        std::string line = text.substr(at, length);
        // The line feed is skipped only when the piece reached it; otherwise the remainder becomes
        // a line of its own. A line of 1500 characters gives pieces of 1023 and 477, and both
        // count in the reported line numbers.
        at = at + length == stop ? stop + 1 : at + length;
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// An integer read as atoi reads it (0 for no number), held within int.
long long read_integer(const std::string& text)
{
    // strtoll saturates on overflow and the clamp narrows the result further, so the later casts
    // to int keep the value.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

double read_real(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

bool starts_with(const std::string& line, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the line is
    // not scanned.
    return line.rfind(prefix, 0) == 0;
}

std::string value_of(const std::string& line)
{
    // Only the first equals sign splits the line, so a value may contain more of them. A line
    // without one is returned whole.
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

// A state machine over the lines: expected_ names the next key, while bus_ and node_ select the
// slot its value fills. Once the last node of the last bus is read, control passes to the table
// section, which has its own state and does not return to the bus keys. Values go straight into
// the set-up, so those already read remain when reading stops early.
class TemplateReader {
public:
    TemplateReader(DigitalSetup& setup, TemplateReadResult& result) : setup_(setup), result_(result) {}
    void Read(const std::vector<std::string>& lines);

private:
    // Stop ends the whole read. Tables says that the buses are complete and the remaining lines
    // belong to the mnemonic tables.
    enum class Step { Continue, Stop, Tables };
    Step ReadComment(const std::string& line);
    Step ReadLine(const std::string& line);
    Step Apply(Key key, const std::string& value);
    Step ApplyBusField(Key key, const std::string& value, BusSetup& bus);
    Step AfterNode();
    void ReadTables(const std::vector<std::string>& lines, std::size_t from);
    bool ReadTableLine(const std::string& line);
    void Report(const std::string& text, const char* caption) { result_.messages.push_back({text, caption}); }
    // Null once bus_ has passed the last bus, so the result needs a check before use.
    BusSetup* Bus() { return bus_ < setup_.buses.size() ? &setup_.buses[bus_] : nullptr; }

    DigitalSetup& setup_;
    TemplateReadResult& result_;
    Key expected_ = Key::Clock;
    std::size_t bus_ = 0;
    std::size_t node_ = 0;
    int line_number_ = 0;
    int reports_ = 0;
    bool header_seen_ = false;
    // The table section.
    std::string table_name_;
    // The prefix wanted next in the table section, going from MNEMONICMAP to MAPSIZE to MAP( and
    // back for the next table.
    std::string table_expected_ = "MNEMONICMAP";
    // Points into setup_.tables, so it is fetched again after each Set, which may move the
    // entries.
    MnemonicTable* table_ = nullptr;
};

void TemplateReader::Read(const std::vector<std::string>& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        line_number_ = static_cast<int>(i + 1);
        const std::string& line = lines[i];
        // Starred lines are taken out before the key check, so comments may stand between keys
        // without disturbing expected_. An empty line goes to ReadLine and counts as a mismatch.
        const Step step = !line.empty() && line[0] == '*' ? ReadComment(line) : ReadLine(line);
        if (step == Step::Stop)
            return;
        if (step == Step::Tables) {
            ReadTables(lines, i + 1);
            return;
        }
    }
    // Reached only when the lines run out before the last bus is complete, since a stop or the
    // switch to the tables returns from inside the loop.
    Report(printf_text("Unexpected end of file.\r\n%s expected in Line Number %d", key_text(expected_), line_number_),
           kInvalidCaption);
}

TemplateReader::Step TemplateReader::ReadComment(const std::string& line)
{
    // Stars and spaces are skipped alike, so a comment's own indentation is lost.
    const std::size_t start = line.find_first_not_of("* ");
    const std::string text = start == std::string::npos ? std::string() : line.substr(start);
    // Only the first starred line is compared with the header; later ones are collected as
    // comments. Their line break was trimmed by split_lines, so CR LF is put back.
    if (!header_seen_) {
        header_seen_ = true;
        if (text != kTemplateHeader) {
            Report("This is not a valid Digital-Data Viewer template file.", kInvalidCaption);
            result_.header_ok = false;
            return Step::Stop;
        }
        return Step::Continue;
    }
    setup_.comments += text + "\r\n";
    return Step::Continue;
}

TemplateReader::Step TemplateReader::ReadLine(const std::string& line)
{
    // INVERT is accepted where LOGICTYPE is due, without a report. The bus then gets logic type 0
    // and zero levels, and reading goes on with NODECOUNT.
    if (expected_ == Key::LogicType && starts_with(line, "INVERT")) {
        if (BusSetup* b = Bus()) {
            b->logic_type = 0;
            b->level0 = b->level1 = 0.0;
            b->invert = read_integer(value_of(line)) != 0;
        }
        expected_ = Key::NodeCount;
        return Step::Continue;
    }
    // Only the key's prefix is compared. The numbers in brackets are not read, so BUSNAME(7)=A
    // names whichever bus the reader has reached.
    if (starts_with(line, key_text(expected_)))
        return Apply(expected_, value_of(line));
    Report(printf_text("%s expected in Line Number %d", key_text(expected_), line_number_), kFormatCaption);
    expected_ = key_after_mismatch(expected_);
    return ++reports_ >= kMaxReports ? Step::Stop : Step::Continue;
}

TemplateReader::Step TemplateReader::Apply(Key key, const std::string& value)
{
    switch (key) {
    case Key::Clock:
        setup_.clock_node = value;
        expected_ = Key::Trans;
        return Step::Continue;
    case Key::Trans:
        // Any nonzero number becomes 1, and text without a number counts as 0, so the transition
        // ends up as one of the two values FindClockEdges acts on.
        setup_.transition = read_integer(value) != 0 ? 1 : 0;
        expected_ = Key::BusCount;
        return Step::Continue;
    case Key::BusCount: {
        const long long count = read_integer(value);
        // Without a usable count the lines that follow cannot be assigned to buses, so reading
        // stops at once and the present buses stay as they were.
        if (count < 1 || count > kMaxBuses) {
            Report(printf_text("BUSCOUNT in Line Number %d must be from 1 to %d.", line_number_, kMaxBuses),
                   kFormatCaption);
            return Step::Stop;
        }
        // Buses that survive the resize keep their old fields until a line replaces them, so a
        // field whose line is misplaced retains its earlier value. Nodes are emptied now, and
        // NODECOUNT sizes them again.
        setup_.buses.resize(static_cast<std::size_t>(count));
        for (BusSetup& b : setup_.buses)
            b.nodes.clear();
        bus_ = 0;
        expected_ = Key::BusName;
        return Step::Continue;
    }
    default: break;
    }
    BusSetup* b = Bus();
    if (!b)
        return Step::Tables; // no bus left to fill
    return ApplyBusField(key, value, *b);
}

TemplateReader::Step TemplateReader::ApplyBusField(Key key, const std::string& value, BusSetup& b)
{
    switch (key) {
    case Key::BusName:
        b.name = value;
        expected_ = Key::Encode;
        break;
    case Key::Encode:
        b.encoding = static_cast<int>(read_integer(value));
        expected_ = Key::Display;
        break;
    case Key::Display:
        b.display = value;
        expected_ = Key::LogicType;
        break;
    case Key::LogicType:
        b.logic_type = static_cast<int>(read_integer(value));
        // Only type 1 has levels. Other types clear any left from before and go directly to
        // INVERT.
        if (b.logic_type != 1)
            b.level0 = b.level1 = 0.0;
        expected_ = b.logic_type == 1 ? Key::Level0 : Key::Invert;
        break;
    case Key::Level0:
        b.level0 = read_real(value);
        expected_ = Key::Level1;
        break;
    case Key::Level1:
        b.level1 = read_real(value);
        expected_ = Key::Invert;
        break;
    case Key::Invert:
        b.invert = read_integer(value) != 0;
        expected_ = Key::NodeCount;
        break;
    case Key::NodeCount: {
        const long long count = read_integer(value);
        if (count < 1 || count > kMaxNodes) {
            Report(printf_text("NODECOUNT in Line Number %d must be from 1 to %d.", line_number_, kMaxNodes),
                   kFormatCaption);
            return Step::Stop;
        }
        // The list gets its full size before the names arrive, because AfterNode compares node_
        // with this size to tell when the bus is finished.
        b.nodes.resize(static_cast<std::size_t>(count));
        node_ = 0;
        expected_ = Key::NodeName;
        break;
    }
    case Key::NodeName:
        // After a misplaced NODECOUNT the list is still empty and there is no slot to fill.
        // AfterNode then finds the bus finished and moves on to the next.
        if (node_ < b.nodes.size())
            b.nodes[node_] = value;
        return AfterNode();
    default: break;
    }
    return Step::Continue;
}

TemplateReader::Step TemplateReader::AfterNode()
{
    // For a bus of two nodes node_ goes 0, 1 and back to 0 as bus_ advances. Leaving the last bus
    // starts the table section, so a template without tables is complete at that point.
    ++node_;
    if (node_ < setup_.buses[bus_].nodes.size())
        return Step::Continue;
    node_ = 0;
    if (++bus_ >= setup_.buses.size())
        return Step::Tables;
    expected_ = Key::BusName;
    return Step::Continue;
}

void TemplateReader::ReadTables(const std::vector<std::string>& lines, std::size_t from)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        line_number_ = static_cast<int>(i + 1);
        if (!ReadTableLine(lines[i]))
            return;
    }
    // The tables are optional, and so are the entries of each one. The end of the text is an error
    // only while a MAPSIZE is still awaited.
    if (table_expected_ == "MAPSIZE")
        Report(printf_text("Unexpected end of file.\r\n%s expected in Line Number %d", "MAPSIZE", line_number_),
               kInvalidCaption);
}

bool TemplateReader::ReadTableLine(const std::string& line)
{
    // Undefined values have no line, so the number of entries cannot be foreseen and a new
    // MNEMONICMAP may come at any point among them. This has to precede the prefix test, which
    // would otherwise pass the line over.
    if (table_expected_ == "MAP(" && starts_with(line, "MNEMONICMAP"))
        table_expected_ = "MNEMONICMAP";
    // Lines that do not fit are passed over without a message here, unlike in the bus section.
    if (!starts_with(line, table_expected_.c_str()))
        return true;
    const std::string value = value_of(line);
    if (table_expected_ == "MNEMONICMAP") {
        table_name_ = value;
        table_expected_ = "MAPSIZE";
        return true;
    }
    if (table_expected_ == "MAPSIZE") {
        const long long size = read_integer(value);
        if (size > kMaxMapSize) {
            Report(printf_text("MAPSIZE in Line Number %d must not be above %d.", line_number_, kMaxMapSize),
                   kFormatCaption);
            return true;
        }
        if (size > 0 && !table_name_.empty()) {
            // Each value starts undefined, which is how entries left out by the writer regain
            // their meaning.
            setup_.tables.Set(table_name_, MnemonicTable(static_cast<std::size_t>(size), kUndefinedMnemonic));
            table_ = setup_.tables.Find(table_name_);
            table_expected_ = "MAP(";
        }
        return true;
    }
    // The number after VALUE( selects the entry; the map number in front is not read.
    // MAP(1)VALUE(5)=RUN sets entry 5 of the table last opened, and 6 is the length of the
    // searched text.
    const std::size_t at = line.find("VALUE(");
    if (at == std::string::npos || !table_)
        return true;
    char* end = nullptr;
    const char* digits = line.c_str() + at + 6;
    const long long v = std::strtoll(digits, &end, 10);
    if (end == digits)
        return true;
    // Values count from 0, so a table of 4 takes 0 to 3; anything else is reported and the table
    // is left unchanged.
    if (v < 0 || v >= static_cast<long long>(table_->size())) {
        Report(printf_text("VALUE in Line Number %d is outside the table of %d values.", line_number_,
                           static_cast<int>(table_->size())),
               kFormatCaption);
        return true;
    }
    (*table_)[static_cast<std::size_t>(v)] = value;
    return true;
}

} // namespace

TemplateReadResult ReadTemplate(const std::string& text, DigitalSetup& setup)
{
    TemplateReadResult result;
    setup.comments.clear();
    // The reader works on references to both objects, so the set-up is filled in place and result
    // gathers the messages and the header verdict.
    TemplateReader reader(setup, result);
    reader.Read(split_lines(text));
    return result;
}

} // namespace digital
