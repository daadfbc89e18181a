/*
 * Expands "*DEFINE" text macros in a netlist held as one string. ExpandDefines reads and folds the
 * file, ApplyDefinesToText runs a DefinePass over the string, and the pass edits it in place. It
 * first settles the block path and region of the definitions, then applies them from the deepest
 * block level outwards. These edits move text, so the offsets in records_, which the steps share,
 * must be shifted with each one. An error puts a marker into the text and ends the pass by
 * exception; ExpandDefines still writes the marked text.
 */
#include "launcher/define_pass.h"

#include "common/pattern_search.h"
#include "launcher/error_file.h"
#include "launcher/netlist_case.h"
#include "launcher/prep_files.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iostream>

namespace launcher {

namespace {

constexpr std::size_t kMaxName = 80;
constexpr std::size_t kMaxValue = 1590;
// Counted from the line start to the name: an occurrence at distance 256 is still replaced, one at
// 257 ends the pass.
constexpr std::size_t kMaxColumn = 256;
// Deeper nesting is only reported; going over one of the three limits above ends the pass.
constexpr std::size_t kMaxDepth = 8;

// Carries nothing, because reportAt fills `report` before it throws; ApplyDefinesToText turns the
// exception into the return value 4.
struct DefineStop {};

// '\0' is in the set because replaceOccurrences uses it for the place before the first character
// of the text.
bool isSeparator(char c)
{
    return c == '\0' || c == '\n' || c == ' ' || c == '(' || c == ')' || c == ',';
}

bool continuesWord(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Line starts of ".SUBCKT" and ".ENDS" in text order.
struct BlockEvent {
    std::size_t offset;
    bool opens;
};

class DefinePass {
public:
    DefinePass(PrepRun& run, std::string& text, const std::string& outputName)
        : run_(run), text_(text), outputName_(outputName)
    {
    }

    std::string report;

    void run()
    {
        checkLastSubcktClosed();
        applyAll();
    }

private:
    // Compares upper case exactly, unlike the case-blind FindLineStart, so a block line in lower
    // case gives no event. Starting at 1 leaves out the title line.
    std::vector<BlockEvent> blockEvents() const
    {
        std::vector<BlockEvent> events;
        for (std::size_t i = 1; i < text_.size(); ++i) {
            if (text_[i - 1] != '\n')
                continue;
            if (text_.compare(i, 7, ".SUBCKT") == 0)
                events.push_back({i, true});
            else if (text_.compare(i, 5, ".ENDS") == 0)
                events.push_back({i, false});
        }
        return events;
    }

    // Numbers the blocks in text order from 2 and never reuses a number, so equal paths mean the
    // same block. With a first block holding a nested one and a second block after it, the paths
    // are {2}, {2, 3} and {4}. An .ENDS without an open block is ignored.
    std::vector<int> pathAt(const std::vector<BlockEvent>& events, std::size_t place)
    {
        std::vector<int> path;
        int counter = 1;
        for (const auto& e : events) {
            if (e.offset >= place)
                break;
            if (e.opens) {
                ++counter;
                if (path.size() >= kMaxDepth) {
                    if (!nestingReported_) {
                        AppendErrorText(run_, "Subckts nested more than 8 levels");
                        nestingReported_ = true;
                    }
                }
                // Pushed even beyond the eighth level, so that the matching .ENDS removes this
                // block and not an outer one.
                path.push_back(counter);
            } else if (!path.empty()) {
                path.pop_back();
            }
        }
        return path;
    }

    // One .ENDS anywhere after the last .SUBCKT is enough here. Blocks that hold definitions are
    // matched individually in applyAll.
    void checkLastSubcktClosed()
    {
        std::size_t last = std::string::npos;
        for (std::size_t p = FindLineStart(text_, 0, text_.size(), ".SUBCKT"); p != std::string::npos;
             p = FindLineStart(text_, p + 1, text_.size(), ".SUBCKT"))
            last = p;
        if (last != std::string::npos && FindLineStart(text_, last + 1, text_.size(), ".ENDS") == std::string::npos)
            reportAt(last, "No .ENDS for .SUBCKT");
    }

    void applyAll()
    {
        // These offsets fit only the unedited text. Paths and region ends must therefore all be
        // settled before the first applyRegion; from then on only the offsets in records_ are kept
        // current.
        auto events = blockEvents();
        for (std::size_t p = FindLineStart(text_, 0, text_.size(), "*DEFINE"); p != std::string::npos;
             p = FindLineStart(text_, p + 1, text_.size(), "*DEFINE")) {
            DefineRecord r;
            // Cannot wrap below zero, as FindLineStart never returns offset 0.
            r.regionStart = p - 1;
            r.path = pathAt(events, p);
            records_.push_back(std::move(r));
        }
        std::size_t deepest = 0;
        for (auto& r : records_) {
            deepest = std::max(deepest, r.path.size());
            r.regionEnd = text_.size();
            if (r.path.empty())
                continue;
            bool found = false;
            for (const auto& e : events) {
                if (e.opens || e.offset <= r.regionStart)
                    continue;
                // pathAt stops short of the event at the given place, so the path at an .ENDS
                // still includes the block it closes. The first .ENDS with the record's own path
                // is thus its end, and the 5 steps over the keyword.
                if (pathAt(events, e.offset) == r.path) {
                    r.regionEnd = e.offset + 5;
                    found = true;
                    break;
                }
            }
            if (!found)
                reportAt(r.regionStart + 1, "Unmatched .ENDS ");
        }
        // Inner blocks go first so that their own definition of a name wins: its occurrences there
        // are already replaced when an outer definition of the same name is applied. With
        // `deepest` 2 the levels run 2, 1, 0.
        for (std::size_t level = deepest + 1; level-- > 0;) {
            for (std::size_t i = 0; i < records_.size(); ++i) {
                if (records_[i].applied || records_[i].path.size() != level)
                    continue;
                applyRegion(i);
                records_[i].applied = true;
            }
        }
    }

    // An offset equal to `at` moves too, since its character is pushed right. The regionStart of a
    // statement being commented out is at - 1 and stays on the line end.
    void shiftRegions(std::size_t at, std::ptrdiff_t delta)
    {
        for (auto& r : records_) {
            if (r.regionStart >= at)
                r.regionStart = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.regionStart) + delta);
            if (r.regionEnd >= at)
                r.regionEnd = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.regionEnd) + delta);
        }
    }

    void insert(std::size_t at, const std::string& s)
    {
        text_.insert(at, s);
        shiftRegions(at, static_cast<std::ptrdiff_t>(s.size()));
    }

    std::size_t lineStartOf(std::size_t place) const
    {
        std::size_t nl = place == 0 ? std::string::npos : text_.rfind('\n', place - 1);
        return nl == std::string::npos ? 0 : nl + 1;
    }

    // Reads the name and value of the statement whose "*DEFINE" is at `at`.
    // Returns the offset of the line end that ends the statement.
    std::size_t parseDefine(std::size_t at, std::string& name, std::string& value, bool& slashForm)
    {
        std::size_t p = at + 7;
        std::size_t skipped = 0;
        while (p < text_.size() && isSeparator(text_[p]) && text_[p] != '\n') {
            ++p;
            ++skipped;
        }
        // Only logged: parsing goes on, whereas the reportAt calls below end the pass.
        if (skipped > 10)
            AppendErrorText(run_, "Bad Define\r");
        if (p >= text_.size() || text_[p] == '\n')
            reportAt(at, "Bad Define");
        // The slash stays part of the name, and applyRegion does not comment out such a statement.
        slashForm = text_[p] == '/';
        if (std::isdigit(static_cast<unsigned char>(text_[p])))
            reportAt(p, "Bad Define\r");
        std::size_t lineEnd = text_.find('\n', p);
        if (lineEnd == std::string::npos)
            lineEnd = text_.size();
        std::size_t eq = text_.find('=', p);
        if (eq == std::string::npos || eq > lineEnd)
            reportAt(p, "Bad Define\r");
        if (eq - p > kMaxName)
            reportAt(p, "Bad Define\r");
        name = text_.substr(p, eq - p);
        std::size_t v = eq + 1;
        std::size_t e = v;
        // A line end followed by '+' belongs to the value and is kept in it, so a value written
        // over two lines is inserted with its line break and '+'.
        for (;;) {
            e = text_.find('\n', e);
            if (e == std::string::npos) {
                e = text_.size();
                break;
            }
            if (e + 1 < text_.size() && text_[e + 1] == '+') {
                ++e;
                continue;
            }
            break;
        }
        if (e - v > kMaxValue)
            reportAt(v, "Bad Define\r");
        value = text_.substr(v, e - v);
        if (value.empty())
            reportAt(at, "Bad Define");
        return e;
    }

    // Handles the definition of this record and any further one still at a line start in its
    // region. The end is read anew on each turn because the edits move it.
    void applyRegion(std::size_t index)
    {
        std::size_t pos = records_[index].regionStart;
        for (;;) {
            std::size_t end = records_[index].regionEnd;
            std::size_t at = FindLineStart(text_, pos, end, "*DEFINE");
            if (at == std::string::npos || at >= end)
                return;
            std::string name, value;
            bool slashForm = false;
            std::size_t stmtEnd = parseDefine(at, name, value, slashForm);
            if (!slashForm) {
                // Comment the statement out, continuation lines included.
                std::size_t p = at;
                insert(p, "* ");
                stmtEnd += 2;
                // `stmtEnd` is a local offset that insert does not shift, so it grows by 2 here
                // for each mark. A statement with two continuation lines grows by 6 in all. The
                // search resumes at q + 3, the '+' that was just pushed right.
                for (std::size_t q = text_.find("\n+", p); q != std::string::npos && q < stmtEnd;
                     q = text_.find("\n+", q + 3)) {
                    insert(q + 1, "* ");
                    stmtEnd += 2;
                }
            }
            replaceOccurrences(index, stmtEnd, name, value);
            pos = stmtEnd;
            if (pos >= records_[index].regionEnd)
                return;
        }
    }

    void replaceOccurrences(std::size_t index, std::size_t from, const std::string& name, const std::string& value)
    {
        std::size_t s = from;
        while (s < records_[index].regionEnd) {
            std::size_t occ = FindText(text_, s, name, records_[index].regionEnd - s);
            if (occ == std::string::npos || occ >= records_[index].regionEnd)
                return;
            char before = occ == 0 ? '\0' : text_[occ - 1];
            std::size_t after = occ + name.size();
            char next = after < text_.size() ? text_[after] : '\0';
            std::size_t lineStart = lineStartOf(occ);
            // With RL defined as 10K, "R=RL" becomes "R=10K", while "RL1" and "5*RL" stay. Lines
            // that begin with '*' are skipped, which also keeps the first line of later
            // definitions unchanged.
            bool replace = (isSeparator(before) || before == '=') && !continuesWord(next) && text_[lineStart] != '*';
            if (!replace) {
                s = occ + 1;
                continue;
            }
            if (occ - lineStart > kMaxColumn)
                reportAt(occ, "Bad Define\r");
            text_.replace(occ, name.size(), value);
            // Signed, because a value shorter than the name moves the offsets back.
            std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(value.size()) - static_cast<std::ptrdiff_t>(name.size());
            for (auto& r : records_) {
                if (r.regionStart > occ)
                    r.regionStart = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.regionStart) + delta);
                if (r.regionEnd > occ)
                    r.regionEnd = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.regionEnd) + delta);
            }
            // Continues behind the inserted value, so a value that contains its own name is not
            // expanded again without end.
            s = occ + value.size();
        }
    }

    // Inserts the marker at `place`, builds the report line and leaves by exception. Offsets in
    // records_ are not shifted, so nothing may use them afterwards.
    [[noreturn]] void reportAt(std::size_t place, const std::string& message)
    {
        std::string marker = " ***ERROR*** " + message + "->";
        text_.insert(place, marker);
        std::size_t from = place >= 10 ? place - 10 : 0;
        std::string snippet = text_.substr(from, 65);
        for (char& c : snippet) {
            unsigned char u = static_cast<unsigned char>(c);
            if (u <= 32 || u == 127)
                c = ' ';
        }
        int line =
            1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(place), '\n'));
        AppendErrorText(run_, "**** Define Error ****");
        char buf[512];
        // The name is cut to 260 characters and the snippet holds at most 65, so the line fits the
        // buffer.
        std::snprintf(buf, sizeof buf, "\nJob aborted, see error message in line %d of %s\r   %s", line,
                      outputName_.substr(0, 260).c_str(), snippet.c_str());
        report = buf;
        throw DefineStop{};
    }

    PrepRun& run_;
    std::string& text_;
    const std::string& outputName_;
    std::vector<DefineRecord> records_;
    // pathAt runs many times over the same blocks; without this flag the nesting message would be
    // repeated.
    bool nestingReported_ = false;
};

bool writeText(std::FILE* out, const std::string& text)
{
    for (std::size_t p = 0; p < text.size(); p += 32000) {
        std::size_t n = std::min<std::size_t>(32000, text.size() - p);
        if (std::fwrite(text.data() + p, 1, n, out) != n)
            return false;
    }
    // Flushing here brings out write errors that buffering would otherwise hide until the file is
    // closed.
    return std::fflush(out) == 0;
}

} // namespace

std::size_t FindText(const std::string& text, std::size_t place, std::string_view pattern, std::size_t length)
{
    if (place >= text.size() || pattern.empty())
        return std::string::npos;
    bool lineStart = pattern[0] == '\n';
    std::string_view rest = lineStart ? pattern.substr(1) : pattern;
    if (rest.empty()) {
        std::size_t nl = text.find('\n', place);
        return nl < place + length ? nl : std::string::npos;
    }
    std::size_t limit = std::min(length, text.size() - place);
    std::string_view view(text.data() + place, text.size() - place);
    korvalen::PatternSearch search(korvalen::kNetlistPatternRules);
    std::size_t start = 0;
    while (start < limit) {
        long hit = search.Find(view.substr(start), limit - start, rest);
        if (hit < 0)
            return std::string::npos;
        // Find counts its hits from 1, relative to `start`.
        std::size_t at = place + start + static_cast<std::size_t>(hit - 1);
        if (!lineStart || (at > 0 && text[at - 1] == '\n'))
            return at;
        start = at - place + 1;
    }
    return std::string::npos;
}

// A line that begins exactly at `from` is found, as the line end before it is checked in the whole
// text. Callers looking for the next line must therefore pass p + 1.
std::size_t FindLineStart(const std::string& text, std::size_t from, std::size_t to, std::string_view keyword)
{
    if (to > text.size())
        to = text.size();
    if (from >= to)
        return std::string::npos;
    std::string pattern = "\n";
    pattern += keyword;
    return FindText(text, from, pattern, to - from);
}

int ApplyDefinesToText(PrepRun& run, std::string& text, const std::string& outputName, std::string* report)
{
    DefinePass pass(run, text, outputName);
    try {
        pass.run();
        return 0;
    } catch (const DefineStop&) {
        if (report)
            *report = pass.report;
        SetPassErrorCode(run, 1);
        return 4;
    }
}

int ExpandDefines(PrepRun& run, const std::string& inputPath, const std::string& outputPath)
{
    run.selected = PrepFolder::Project;
    PrepFile in = OpenPrepFile(run, inputPath, "rb");
    for (int retry = 0; !in && retry < 20; ++retry) {
        sched_yield();
        in = OpenPrepFile(run, inputPath, "rb");
    }
    if (!in) {
        AppendErrorText(run, "Can't open " + inputPath + " for input");
        return 2;
    }
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0)
        text.append(buf, n);
    // Closed before the output is opened, since both names may mean one file and "wb" empties it.
    in.reset();
    RefuseNonAsciiStatements(run, text, inputPath, true);
    FoldNetlistCase(text);
    PrepFile out = OpenPrepFile(run, outputPath, "wb");
    if (!out) {
        const int error = errno; // before the path lookup can change it
        RaisePassErrorWith(run, 1, FileFailureText("write", PrepNativePath(run, outputPath), error));
    }
    std::string report;
    int result = ApplyDefinesToText(run, text, outputPath, &report);
    if (result != 0)
        std::cout << report << std::flush;
    if (!writeText(out.get(), text)) {
        const int error = errno;
        RaisePassErrorWith(run, 1, FileFailureText("write", PrepNativePath(run, outputPath), error));
    }
    return result;
}

} // namespace launcher
