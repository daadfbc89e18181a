/*
 * Saves the page windows of a drawing to a text file beside it and restores them from there.
 * Saving formats one block of keyword lines per page and a closing TopPage line. Loading reads a
 * bounded amount of text, splits it into lines and passes each complete record to the target as
 * soon as it is read, so windows restored before a damaged line stay. The end of the text is a
 * normal finish, whereas a line that does not match its expected keyword and numbers is damage.
 */
#include "schematic/shell/view_state.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drawing.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace schematic {

// An empty stem gives an empty name, which both loading and saving take as nothing to do.
std::string ViewStateFileName(const std::string& drawingPath)
{
    const std::string stem = PathWithoutExtension(drawingPath);
    return stem.empty() ? std::string() : stem + ".view";
}

std::vector<ViewStateRecord>
RecordsInWritingOrder(const std::vector<std::int32_t>& recentPages,
                      const std::function<std::optional<ViewStateRecord>(std::int32_t page)>& record)
{
    std::vector<ViewStateRecord> out;
    // Walks the list from its end, so the page listed first is written last and is also restored
    // last: {3, 0, 1} gives the records of 1 and then 3. Zero entries and pages without a record
    // are left out.
    for (auto it = recentPages.rbegin(); it != recentPages.rend(); ++it) {
        if (*it == 0)
            continue;
        if (std::optional<ViewStateRecord> r = record(*it))
            out.push_back(*r);
    }
    return out;
}

std::string FormatViewState(const std::vector<ViewStateRecord>& records, std::int32_t topPage)
{
    auto n = [](std::int32_t v) { return std::to_string(v); };
    std::string out;
    for (const ViewStateRecord& r : records) {
        char scale[32];
        // Six significant digits with a decimal point whatever the locale: 1.23456789 becomes
        // 1.23457. to_chars adds no terminator, so the string is built from the end pointer.
        const auto end = std::to_chars(scale, scale + sizeof scale, r.scaleFactor, std::chars_format::general, 6).ptr;
        out += "Page " + n(r.page) + "\r\n";
        out += "showCmd " + n(r.showCmd) + "\r\n";
        out += "ptMinPosition " + n(r.minPosition.x) + "," + n(r.minPosition.y) + "\r\n";
        out += "ptMaxPosition " + n(r.maxPosition.x) + "," + n(r.maxPosition.y) + "\r\n";
        const platform::Rect32& rc = r.normalPosition;
        out += "rcNormalPosition " + n(rc.left) + "," + n(rc.top) + "," + n(rc.right) + "," + n(rc.bottom) + "\r\n";
        out += "scaleFactor " + std::string(scale, end) + "\r\n";
        out += "scrollPosn " + n(r.scroll.x) + "," + n(r.scroll.y) + "\r\n";
    }
    // Written even when there are no records.
    out += "TopPage " + n(topPage) + "\r\n";
    return out;
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

void SkipBlanks(std::string_view& s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
}

bool ScanInt(std::string_view& s, std::int32_t& out)
{
    SkipBlanks(s);
    // from_chars does not accept a leading plus sign, so it is taken off first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    // A number outside 32 bits fails here just as missing digits do, and leaves out unchanged.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec != std::errc())
        return false;
    s.remove_prefix(static_cast<std::size_t>(r.ptr - s.data()));
    return true;
}

// "keyword n" or "keyword n, n[, n, n]": any white space (none included)
// after the keyword and after each comma; what follows the last number is
// not looked at.
bool ScanInts(std::string_view line, std::string_view keyword, std::int32_t* out, int count)
{
    // "scrollPosn 10, -20" with a count of 2 stores 10 and -20. When a later number fails, the
    // earlier ones are already stored, so callers use the values after success.
    if (!line.starts_with(keyword))
        return false;
    line.remove_prefix(keyword.size());
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            SkipBlanks(line);
            if (line.empty() || line.front() != ',')
                return false;
            line.remove_prefix(1);
        }
        if (!ScanInt(line, out[i]))
            return false;
    }
    return true;
}

// "scaleFactor x": a finite zoom above zero.
bool ScanScale(std::string_view line, double& out)
{
    constexpr std::string_view keyword = "scaleFactor";
    if (!line.starts_with(keyword))
        return false;
    line.remove_prefix(keyword.size());
    SkipBlanks(line);
    if (!line.empty() && line.front() == '+')
        line.remove_prefix(1);
    const auto r = std::from_chars(line.data(), line.data() + line.size(), out, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which the finite test turns away.
    return r.ec == std::errc() && std::isfinite(out) && out > 0;
}

// The lines of the text: each up to the next CR LF; an empty line or text
// without a further CR LF ends them.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_rest(text) {}
    std::optional<std::string_view> Next()
    {
        // Both endings clear the rest, so Empty() becomes true and later calls return nothing. A
        // last line without CR LF is dropped, not returned.
        const std::size_t end = m_rest.find("\r\n");
        if (end == std::string_view::npos || end == 0) {
            m_rest = {};
            return std::nullopt;
        }
        const std::string_view line = m_rest.substr(0, end);
        m_rest.remove_prefix(end + 2);
        return line;
    }
    bool Empty() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

// One record of the file as the reader sees it.
class RecordReader {
public:
    RecordReader(LineReader& lines, ViewStateTarget& target) : m_lines(lines), m_target(target) {}
    enum class Step { Next, Stop, Damaged };
    Step Read();

private:
    Step ReadPageLine(ViewStateRecord& r);
    Step ReadPlacementLines(ViewStateRecord& r);

    LineReader& m_lines;
    ViewStateTarget& m_target;
    // Carried from record to record: showCmd values 1, 3, 1 are applied as 1, 3, 3.
    std::int32_t m_largestShowCmd = 0;
};

RecordReader::Step RecordReader::ReadPageLine(ViewStateRecord& r)
{
    const auto line = m_lines.Next();
    if (!line)
        return Step::Stop;
    // A file with fewer records than the page limit brings its TopPage line here, where the next
    // page line was expected.
    if (ScanInts(*line, "Page", &r.page, 1))
        return Step::Next;
    std::int32_t top = 0;
    if (!ScanInts(*line, "TopPage", &top, 1))
        return Step::Damaged;
    if (top <= 0)
        return Step::Stop;
    // Next lets the caller go on to the placement lines. If TopPage was the last line, that read
    // finds none and stops normally.
    m_target.MakePageCurrent(top);
    return Step::Next;
}

RecordReader::Step RecordReader::ReadPlacementLines(ViewStateRecord& r)
{
    const auto show = m_lines.Next();
    if (!show)
        return Step::Stop;
    if (ScanInts(*show, "showCmd", &r.showCmd, 1))
        m_largestShowCmd = std::max(m_largestShowCmd, r.showCmd);
    else
        return Step::Damaged;
    struct Field {
        std::string_view keyword;
        std::int32_t* values;
        int count;
    };
    std::int32_t minPos[2] = {}, maxPos[2] = {}, normal[4] = {};
    const Field fields[] = {
        {"ptMinPosition", minPos, 2}, {"ptMaxPosition", maxPos, 2}, {"rcNormalPosition", normal, 4}};
    for (const Field& f : fields) {
        // The order of the lines is fixed: a known keyword in the wrong place counts as damage.
        const auto line = m_lines.Next();
        if (!line)
            return Step::Stop;
        if (!ScanInts(*line, f.keyword, f.values, f.count))
            return Step::Damaged;
    }
    r.minPosition = {minPos[0], minPos[1]};
    r.maxPosition = {maxPos[0], maxPos[1]};
    r.normalPosition = {normal[0], normal[1], normal[2], normal[3]};
    return Step::Next;
}

RecordReader::Step RecordReader::Read()
{
    ViewStateRecord r;
    r.showCmd = 0;
    r.scaleFactor = 0;
    if (Step s = ReadPageLine(r); s != Step::Next)
        return s;
    if (Step s = ReadPlacementLines(r); s != Step::Next)
        return s;
    // A record with a page number of zero or less ends after its placement lines and restores
    // nothing.
    if (r.page <= 0)
        return Step::Next;
    const auto scale = m_lines.Next();
    if (!scale)
        return Step::Stop;
    if (!ScanScale(*scale, r.scaleFactor))
        return Step::Damaged;
    const auto scroll = m_lines.Next();
    if (!scroll)
        return Step::Stop;
    std::int32_t xy[2] = {};
    if (!ScanInts(*scroll, "scrollPosn", xy, 2))
        return Step::Damaged;
    r.scroll = {xy[0], xy[1]};
    platform::WindowPlacement placement;
    placement.length = platform::WindowPlacement::kSize;
    placement.flags = 0;
    placement.showCmd = static_cast<std::uint32_t>(m_largestShowCmd);
    placement.minPosition = r.minPosition;
    placement.maxPosition = r.maxPosition;
    placement.normalPosition = r.normalPosition;
    // Reached after all lines of the record have been read, so a record damaged halfway opens no
    // window.
    m_target.RestorePageWindow(r, placement);
    return Step::Next;
}

} // namespace

ViewStateReading ApplyViewState(std::string_view text, std::int32_t highestPage, ViewStateTarget& target)
{
    text = text.substr(0, std::min(text.size(), kViewStateReadLimit));
    // Text after the first NUL is ignored. Without a NUL, find returns npos and the minimum keeps
    // the full length.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    if (highestPage <= 0)
        return ViewStateReading::Complete;
    LineReader lines(text);
    RecordReader records(lines, target);
    // Reads at most highestPage records, even if the text holds more.
    for (std::int32_t k = 0; k < highestPage && !lines.Empty(); ++k) {
        const RecordReader::Step step = records.Read();
        if (step == RecordReader::Step::Damaged)
            return ViewStateReading::Damaged;
        if (step == RecordReader::Step::Stop)
            return ViewStateReading::Complete;
        // When the file has a record for each possible page, the loop ends before a further Read
        // could meet TopPage, so it is read here. With highestPage 2 and two records this happens
        // at k = 1. A missing or unreadable line here is passed over, not reported as damage.
        if (k == highestPage - 1) {
            std::int32_t top = 0;
            if (const auto line = lines.Next(); line && ScanInts(*line, "TopPage", &top, 1) && top > 0)
                target.MakePageCurrent(top);
        }
    }
    return ViewStateReading::Complete;
}

void LoadDrawingViewState(const std::string& drawingPath, std::int32_t highestPage, ViewStateTarget& target)
{
    const std::string name = ViewStateFileName(drawingPath);
    if (name.empty() || highestPage <= 0)
        return;
    // Binary mode keeps the CR LF pairs that LineReader searches for. A file that cannot be opened
    // is no error: the drawing simply has no saved layout.
    std::ifstream file(platform::nativePathFor(name), std::ios::binary);
    if (!file)
        return;
    std::string text(kViewStateReadLimit, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the limit makes read fail, but gcount still tells how much arrived; the
    // buffer is cut to that.
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (ApplyViewState(text, highestPage, target) == ViewStateReading::Damaged)
        platform::messages().show("The window layout file " + name +
                                      " is damaged.\r\nThe drawing opens with the windows read before the damage.",
                                  "Dravmont", platform::mb::IconWarning);
}

// True tells the caller to go on: the file was written, there was no name to write to, or the user
// answered Yes after a failure.
bool SaveDrawingViewState(const std::string& drawingPath, const std::vector<ViewStateRecord>& records,
                          std::int32_t topPage)
{
    const std::string name = ViewStateFileName(drawingPath);
    if (name.empty())
        return true;
    const std::string native = platform::nativePathFor(name);
    std::error_code ignored;
    // With the error code the call does not throw, and a file that does not exist yet is no
    // obstacle.
    std::filesystem::remove(native, ignored);
    const std::string text = FormatViewState(records, topPage);
    std::ofstream file(native, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The flush pushes buffered text out now, so a write that fails late is still noticed before
    // success is returned.
    if (file && file.flush())
        return true;
    return platform::messages().show("Failed to open " + name + ".", "Quit Anyway?",
                                     platform::mb::YesNo | platform::mb::IconInformation) == platform::id::Yes;
}

} // namespace schematic
