/*
 * Searches for good values of one or two placeholders in a netlist, one engine run per value.
 * OptimizerStart reads the *OPT lines, chooses the first values and creates the report. Each run
 * then needs OptimizerWriteStep before it and OptimizerAdvance after it, until `finished` is set;
 * OptimizerFinish gathers the results. The state lives in OptimizerState, but the parameters also
 * pass through a binary table file, which WriteStepNetlist reads back before it puts values into
 * the netlist. Errors collect in `message`, and OptimizerError raises them.
 */
#include "launcher/optimizer_pass.h"

#include "common/ipc_billboard.h"
#include "launcher/error_file.h"
#include "launcher/launcher_utils.h"
#include "launcher/montecarlo_pass.h"
#include "launcher/montecarlo_results.h"
#include "launcher/prep_progress.h"
#include "launcher/prep_run.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace launcher {

namespace {

// A record holds the name in bytes 0 to 15 and four 8-byte numbers at 16, 24, 32 and 40. The table
// has room for two records whatever the count, so the second starts at 48, the count byte stands
// at 96 and the table is 97 bytes long.
constexpr std::size_t kRecordSize = 48;
constexpr std::size_t kTableSize = 2 * kRecordSize + 1;

// Brackets, commas and equals signs count as blanks, so "*OPT(RX=1K TO 10K)" and "*OPT RX 1K TO
// 10K" give the same words.
bool isOptimizerSeparator(char c)
{
    return c == '\n' || c == '\r' || c == ' ' || c == '(' || c == ')' || c == ',' || c == '=';
}

bool sameNoCase(const std::string& text, std::size_t at, const char* word)
{
    std::size_t n = std::strlen(word);
    // Tested before any character is compared, so a word that would run past the end of the text
    // is no match and nothing beyond the text is read.
    if (at + n > text.size())
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (platform::asciiUpper(text[at + i]) != platform::asciiUpper(word[i]))
            return false;
    return true;
}

// Writes the bits lowest byte first through shifts, so the file does not depend on the byte order
// of the machine: 1.0 becomes six zero bytes, then F0 and 3F. getDouble must stay its exact
// mirror.
void putDouble(unsigned char* p, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double getDouble(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// A failure only adds to the message; the caller has to raise it through OptimizerError. The same
// holds for readTable.
bool writeTable(PrepRun& run, OptimizerState& batch, const std::string& name)
{
    unsigned char buf[kTableSize] = {};
    for (std::size_t r = 0; r < 2; ++r) {
        unsigned char* p = buf + r * kRecordSize;
        std::memcpy(p, batch.params[r].name, 16);
        putDouble(p + 16, batch.params[r].start);
        putDouble(p + 24, batch.params[r].end);
        putDouble(p + 32, batch.params[r].step);
        putDouble(p + 40, batch.params[r].current);
    }
    buf[2 * kRecordSize] = static_cast<unsigned char>(batch.count);
    PrepFile f = OpenPrepFile(run, name, "wb");
    if (!f || std::fwrite(buf, 1, kTableSize, f.get()) != kTableSize) {
        AppendOptMessage(batch, "\nCan't open " + name + " for output\n");
        return false;
    }
    return true;
}

bool readTable(PrepRun& run, OptimizerState& batch, const std::string& name)
{
    auto text = ReadPrepFile(run, name);
    if (!text || text->size() < kTableSize) {
        AppendOptMessage(batch, "\nCan't open " + name + " for input\n");
        return false;
    }
    const auto* buf = reinterpret_cast<const unsigned char*>(text->data());
    for (std::size_t r = 0; r < 2; ++r) {
        const unsigned char* p = buf + r * kRecordSize;
        std::memcpy(batch.params[r].name, p, 16);
        // A name that fills all 16 bytes in the file would have no terminator, and names are later
        // used as C strings.
        batch.params[r].name[15] = '\0';
        batch.params[r].start = getDouble(p + 16);
        batch.params[r].end = getDouble(p + 24);
        batch.params[r].step = getDouble(p + 32);
        batch.params[r].current = getDouble(p + 40);
    }
    int count = buf[2 * kRecordSize];
    // The count bounds the loops over the two elements of `params`, so anything but 1 or 2 is
    // refused. The parameters have been overwritten by then, while batch.count still has its
    // former value.
    if (count < 1 || count > 2) {
        AppendOptMessage(batch, "\nCan't open " + name + " for input\n");
        return false;
    }
    batch.count = count;
    return true;
}

// The report has a name from OptimizerStart until OptimizerFinish; outside that span nothing is
// written. A failed write shows a box, but the callers here ignore the result, so the search goes
// on.
bool appendReport(PrepRun& run, OptimizerState& batch, const std::string& text)
{
    if (batch.reportFile.empty())
        return false;
    PrepFile f = OpenPrepFile(run, batch.reportFile, "ab");
    if (!f || std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) {
        platform::messages().show("Error opening file for writing.", batch.reportFile, platform::mb::IconError);
        return false;
    }
    return true;
}

// `format` must take a string and then a floating-point number, in that order. Text beyond 127
// characters is cut off.
std::string formatValue(const char* format, const char* name, double v)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, name, v);
    return buf;
}

bool errorFileFailed(PrepRun& run)
{
    return ReadErrorFile(run) == '1';
}

// The lines the search shows on the launcher's status display as it goes:
// the sweep of a stepped value, the bracket of a searched one, the best
// value a search found and the objective of every run.
void showSweep(PrepRun& run, const OptParameter& p)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "  FOR %s = %1.3e TO %1.3e STEP %1.3e\n", p.name, p.start, p.end, p.step);
    ReportPrepProgress(run, buf);
}

// The two ends may come in either order: the search passes its upper bound `a` first and its lower
// bound `b` second.
void showRange(PrepRun& run, const char* name, double from, double to)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "      RANGE OF  %s = %1.3e TO %1.3e \n", name, std::min(from, to),
                  std::max(from, to));
    ReportPrepProgress(run, buf);
}

void showBest(PrepRun& run, const char* name, double value)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "          BEST %s = %1.3e\n\n", name, value);
    ReportPrepProgress(run, buf);
}

void showObjective(PrepRun& run, double value)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "          OBJECTIVE FUNCTION = %1.3e\n", value);
    ReportPrepProgress(run, buf);
}

// A parameter's value passes its end once it lies beyond it by more than a
// rounding error of the accumulated steps.
bool passedEnd(const OptParameter& p)
{
    // With a step of 0.1 the margin is 1e-10, so a current value of 1.5000000000000002 still
    // counts as lying at an end of 1.5 and gets its run.
    return p.current > p.end + std::fabs(p.step) * 1e-9;
}

// Moves parameter 1 on by its step; the search is over once it passes its
// end. A first parameter without a step is searched at its one value only.
void advanceFirst(OptimizerState& batch)
{
    OptParameter& p1 = batch.params[0];
    if (p1.step == 0) {
        batch.finished = true;
        return;
    }
    p1.current += p1.step;
    if (passedEnd(p1))
        batch.finished = true;
}

// Reads one word of an *OPT line; false past the end of the text.
bool nextWord(const std::string& t, std::size_t& p, std::string& word)
{
    // `p` is left just behind the word, so that calls can be chained. At the end of the text
    // `word` keeps its former content.
    while (p < t.size() && isOptimizerSeparator(t[p]))
        ++p;
    if (p >= t.size())
        return false;
    std::size_t b = p;
    while (p < t.size() && !isOptimizerSeparator(t[p]))
        ++p;
    word = t.substr(b, p - b);
    return true;
}

// Parses the *OPT line that follows `p`; false after a message.
bool parseOptLine(OptimizerState& batch, const std::string& t, std::size_t p, OptParameter& out, const char* which)
{
    std::string word;
    auto bad = [&]() {
        AppendOptMessage(batch, std::string("\nBad *OPT declaration for ") + which + " statement\n ");
        return false;
    };
    // Reads the next word as a number and moves the shared `p` and `word` on, so the calls must
    // follow the order of the fields in the declaration.
    auto value = [&](double& v) {
        if (!nextWord(t, p, word))
            return bad();
        if (word.size() > 32) {
            AppendOptMessage(batch, "\nparam " + word.substr(0, 32) + " has too many characters\n");
            return false;
        }
        if (!ReadOptNumber(word, v)) {
            AppendOptMessage(batch, "\nCan't convert " + word + " to a value");
            return false;
        }
        return true;
    };
    if (!nextWord(t, p, word))
        return bad();
    BlankControlCharacters(word);
    if (word.size() > 7) {
        AppendOptMessage(batch, "\nparam " + word + " has too many characters\n");
        return false;
    }
    // Starting from an empty record leaves `step` at 0 when no STEP follows, which later selects a
    // search instead of a sweep. It also leaves zero bytes behind the name, at most 7 characters,
    // and so terminates it.
    out = OptParameter{};
    std::memcpy(out.name, word.data(), word.size());
    if (!value(out.start))
        return false;
    if (!nextWord(t, p, word))
        return bad();
    // Unlike the "*OPT" mark, the keywords TO and STEP are matched in upper case only.
    if (word != "TO") {
        AppendOptMessage(batch, "\n Can't find TO keyword in *OPT line\n");
        return false;
    }
    if (!value(out.end))
        return false;
    // STEP is looked for on the same line only.
    std::size_t lineEnd = t.find_first_of("\r\n", p);
    std::string rest = t.substr(p, lineEnd == std::string::npos ? std::string::npos : lineEnd - p);
    std::size_t q = 0;
    if (nextWord(rest, q, word) && word == "STEP") {
        // `q` counts from the start of `rest`, which was cut out at `p`, so the sum is the place
        // behind STEP in the whole text.
        p += q;
        if (!value(out.step))
            return false;
    }
    out.current = out.start;
    return true;
}

} // namespace

std::string OptBaseName(const std::string& netlist)
{
    std::size_t dot = netlist.rfind('.');
    std::size_t sep = netlist.find_last_of("\\/");
    // A dot in front of the last separator belongs to a folder: "sub/amp.cir" gives "sub/amp", but
    // "lib.v2/amp" stays as it is.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return netlist;
    return netlist.substr(0, dot);
}

std::string OptTableName(const std::string& netlist)
{
    return OptBaseName(netlist) + ".opp";
}
std::string OptStepNetlistName(const std::string& netlist)
{
    return OptBaseName(netlist) + ".opt";
}
std::string OptReportName(const std::string& netlist)
{
    return OptBaseName(netlist) + ".O1";
}

// A piece is taken whole or not at all. One that would bring the message to 255 characters or more
// is dropped, and two tones tell of it.
void AppendOptMessage(OptimizerState& batch, const std::string& piece)
{
    std::string p = piece;
    BlankControlCharacters(p);
    if (batch.message.size() + p.size() < 255) {
        batch.message += p;
    } else {
        platform::messages().tone(400, 200);
        platform::messages().tone(400, 200);
    }
}

// Digits build an integer mantissa, and a single power of ten is applied at the end: "2.5K" gives
// mantissa 25, one fraction digit and exponent 3, so 25 * 10^2 = 2500. An empty text is accepted
// as 0; a leading '+' is not accepted. On failure `value` is 0.
bool ReadOptNumber(const std::string& text, double& value)
{
    value = 0;
    std::size_t p = 0;
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    if (text.empty())
        return true;
    bool negative = false;
    if (at(p) == '-') {
        negative = true;
        ++p;
    }
    if (!DecimalDigitTest(at(p)) && at(p) != '.')
        return false;
    std::int64_t mantissa = 0;
    int fraction = 0;
    auto addDigit = [&](char c) {
        // A mantissa below 10^17 can take one more digit and stay below 10^18, well inside 64
        // bits. Digits after that are dropped.
        if (mantissa < 100000000000000000LL)
            mantissa = mantissa * 10 + (c - '0');
    };
    while (DecimalDigitTest(at(p)))
        addDigit(at(p++));
    if (at(p) == '.') {
        ++p;
        while (DecimalDigitTest(at(p))) {
            // Digits after the eighth decimal place are read over without effect: 0.123456789
            // becomes 0.12345678.
            if (fraction < 8) {
                addDigit(at(p));
                ++fraction;
            }
            ++p;
        }
    }
    int exponent = 0;
    char c = at(p);
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        ++p;
        bool negExp = false;
        // An underscore counts as a minus sign here, so "1E_3" is 0.001.
        if (at(p) == '+' || at(p) == '-' || at(p) == '_') {
            negExp = at(p) != '+';
            ++p;
        }
        while (DecimalDigitTest(at(p))) {
            exponent = exponent * 10 + (at(p) - '0');
            // Clamped inside the loop so that a long row of digits cannot overflow the int:
            // "1E400" reads as 1E30.
            if (exponent > 30)
                exponent = 30;
            ++p;
        }
        if (negExp)
            exponent = -exponent;
    } else {
        switch (platform::asciiUpper(c)) {
        case 'F':
            exponent = -15;
            ++p;
            break;
        case 'P':
            exponent = -12;
            ++p;
            break;
        case 'N':
            exponent = -9;
            ++p;
            break;
        case 'U':
            exponent = -6;
            ++p;
            break;
        case 'M':
            // M alone is milli, while ME or MEG is mega, so the letter behind the M must be looked
            // at first: "5M" is 0.005 and "5MEG" is 5000000.
            if (platform::asciiUpper(at(p + 1)) == 'E') {
                exponent = 6;
                p += 2;
                if (platform::asciiUpper(at(p)) == 'G')
                    ++p;
            } else {
                exponent = -3;
                ++p;
            }
            break;
        case 'K':
            exponent = 3;
            ++p;
            break;
        case 'G':
            exponent = 9;
            ++p;
            break;
        default: break;
        }
    }
    // Letters left behind the scale factor are taken as a unit and ignored, so "5UF" is 5e-6. An
    // arithmetic sign makes the text an expression, which is refused, as in "5U*2". Text after a
    // blank or a carriage return is not looked at.
    for (; p < text.size(); ++p) {
        char t = text[p];
        if (t == ' ' || t == '\r')
            break;
        if (t == '*' || t == '+' || t == '-' || t == '/')
            return false;
    }
    value = static_cast<double>(mantissa) * std::pow(10.0, exponent - fraction);
    if (negative)
        value = -value;
    return true;
}

// Abandoning the batch comes last, so the error file is marked and the message shown and emptied
// before control may leave this function.
void OptimizerError(PrepRun& run, OptimizerState& batch)
{
    MarkErrorFileFailed(run);
    ShowLauncherError(batch.message);
    batch.message.clear();
    FireBatchAbort(run);
}

// Fills `params` and `count` from the netlist and writes the first table. The table is written
// only after every check has passed, so a refused netlist does not replace it.
int RunOptimizerPass(PrepRun& run, OptimizerState& batch, const std::string& netlist)
{
    run.selected = PrepFolder::Project;
    batch.params = {};
    batch.count = 0;
    auto fail = [&run, &batch] {
        OptimizerError(run, batch);
        return 1;
    };
    auto text = ReadPrepFile(run, netlist);
    if (!text) {
        AppendOptMessage(batch, "\n Can't open " + netlist + "  for input\n");
        return fail();
    }
    if (text->empty()) {
        AppendOptMessage(batch, "\nNothing in the file\n");
        return fail();
    }
    if (text->size() >= kOptTextLimit) {
        AppendOptMessage(batch, "\nFiles must be less than 32K \n");
        return fail();
    }
    const std::string& t = *text;
    int found = 0;
    // Starts at 1 because a line must have a line end before it; an "*OPT" at the very start of
    // the file, in the title line, is thus never taken.
    for (std::size_t i = 1; i < t.size(); ++i) {
        if ((t[i - 1] != '\n' && t[i - 1] != '\r') || !sameNoCase(t, i, "*OPT"))
            continue;
        // Leaves the loop before a third line could index past `params`. This is a warning only:
        // the pass goes on with the first two lines.
        if (found == 2) {
            AppendOptMessage(batch, "\nWarning, more than two *OPT lines\n");
            break;
        }
        if (!parseOptLine(batch, t, i + 4, batch.params[static_cast<std::size_t>(found)],
                          found == 0 ? "first" : "second"))
            return fail();
        ++found;
    }
    if (found == 0) {
        AppendOptMessage(batch, "\nFile has no *OPT line\n");
        return fail();
    }
    batch.count = found;
    // Both parameters are checked before failing, so that one error box can name several faults.
    bool bad = false;
    for (int r = 0; r < found; ++r) {
        const OptParameter& p = batch.params[static_cast<std::size_t>(r)];
        if (p.start > p.end) {
            AppendOptMessage(batch, "min parameter > max parameter\n");
            bad = true;
        }
        if (p.step < 0) {
            AppendOptMessage(batch, "STEP must be positive\n");
            bad = true;
        }
    }
    if (bad)
        return fail();
    if (!writeTable(run, batch, OptTableName(netlist)))
        return fail();
    return 0;
}

// Copies the netlist to the ".opt" file with each placeholder name replaced by its current value.
// The values come from the table file, which overwrites `params`, so the table must have been
// written before the call; the netlist itself stays unchanged and serves for every step.
int WriteStepNetlist(PrepRun& run, OptimizerState& batch, const std::string& netlist)
{
    run.selected = PrepFolder::Project;
    auto text = ReadPrepFile(run, netlist);
    if (!text) {
        AppendOptMessage(batch, "\n Can't open " + netlist + "  for input\n");
        OptimizerError(run, batch);
        return 1;
    }
    if (text->size() >= kOptTextLimit) {
        AppendOptMessage(batch, "\nFiles must be less than 32K \n");
        OptimizerError(run, batch);
        return 1;
    }
    if (!readTable(run, batch, OptTableName(netlist))) {
        OptimizerError(run, batch);
        return 1;
    }
    std::string t = *text;
    for (int r = 0; r < batch.count; ++r) {
        const OptParameter& prm = batch.params[static_cast<std::size_t>(r)];
        std::string name = prm.name;
        if (name.empty())
            continue;
        std::string value = FormatSpiceNumber(prm.current);
        // Stretches begin at each line that does not begin with '*' (the
        // title line excluded) and run to the next such line.
        std::size_t lineStart = t.find('\n');
        // npos until the first stretch opens, so comment lines between the title and the first
        // statement are in no stretch and stay as they are. Empty lines and comment lines further
        // down belong to the stretch before them.
        std::size_t stretch = std::string::npos;
        // Replaces only the first match between `from` and `to`, in any case of letters. Finding
        // none is no error; false means that the text would grow beyond the limit.
        auto substitute = [&](std::size_t from, std::size_t to) -> bool {
            for (std::size_t i = from; i + name.size() <= to; ++i) {
                if (sameNoCase(t, i, name.c_str())) {
                    if (t.size() - name.size() + value.size() > kOptTextLimit)
                        return false;
                    t.replace(i, name.size(), value);
                    return true;
                }
            }
            return true;
        };
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
        while (lineStart != std::string::npos && lineStart + 1 <= t.size()) {
            std::size_t s = lineStart + 1;
            if (s < t.size() && t[s] != '*' && t[s] != '\r' && t[s] != '\n') {
                if (stretch != std::string::npos)
                    stretches.emplace_back(stretch, s);
                stretch = s;
            }
            lineStart = t.find('\n', s);
        }
        if (stretch != std::string::npos)
            stretches.emplace_back(stretch, t.size());
        // Replace from the last stretch back so that earlier offsets hold.
        for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
            if (!substitute(it->first, it->second)) {
                AppendOptMessage(batch, "\nOutput file too long\n");
                OptimizerError(run, batch);
                return 1;
            }
        }
    }
    std::string out = OptStepNetlistName(netlist);
    PrepFile f = OpenPrepFile(run, out, "wb");
    if (!f || std::fwrite(t.data(), 1, t.size(), f.get()) != t.size()) {
        AppendOptMessage(batch, "\nCan't open " + out + " for output\n");
        OptimizerError(run, batch);
        return 1;
    }
    return 0;
}

// Resets the search, reads the *OPT lines and sets the first value to run. It must precede
// OptimizerWriteStep, which uses the report name and parameters left here.
int OptimizerStart(PrepRun& run, OptimizerState& batch, const std::string& netlist)
{
    run.selected = PrepFolder::Project;
    batch.sweepMode = true;
    batch.iteration = 0;
    batch.finished = false;
    batch.evaluatingX2 = true;
    batch.reportFile = OptReportName(netlist);
    {
        // The inner block closes the report before later steps open it again. The two bytes
        // written are what reportStartLength counts, so the first cut of the report keeps them.
        PrepFile f = OpenPrepFile(run, batch.reportFile, "wb");
        if (!f || std::fwrite("\r\n", 1, 2, f.get()) != 2) {
            AppendOptMessage(batch, "Can't open " + batch.reportFile + " file\n");
            OptimizerError(run, batch);
            return 1;
        }
        batch.reportStartLength = 2;
    }
    PrepFile tmp = OpenPrepFile(run, "tmp2.tmp", "wb");
    tmp.reset();
    if (RunOptimizerPass(run, batch, netlist) != 0) {
        // RunOptimizerPass has already raised its error, so raising another here would show an
        // empty message.
        platform::messages().tone(400, 200);
        return 1;
    }
    if (errorFileFailed(run))
        platform::messages().tone(400, 200);
    if (!readTable(run, batch, OptTableName(netlist))) {
        OptimizerError(run, batch);
        return 1;
    }
    OptParameter& p1 = batch.params[0];
    OptParameter& p2 = batch.params[1];
    batch.sweep1 = p1.step != 0;
    batch.sweep2 = p2.step != 0;
    // A second parameter without a step is searched afresh for each value of the first. The search
    // opens at its upper inner point: for a range of 0 to 10 that is about 6.18. A single
    // parameter starts the same way but leaves sweepMode on, so each of its runs is reported.
    if (batch.count == 2 && !batch.sweep2) {
        batch.sweepMode = false;
        p2.current = p2.start + (p2.end - p2.start) * kGoldenRatio;
    } else if (batch.count == 1 && !batch.sweep1) {
        p1.current = p1.start + (p1.end - p1.start) * kGoldenRatio;
    }
    for (int i = 0; i < batch.count && i < 2; ++i) {
        const OptParameter& p = batch.params[static_cast<std::size_t>(i)];
        if (p.step != 0)
            showSweep(run, p);
        else
            showRange(run, p.name, p.start, p.end);
    }
    return 0;
}

int OptimizerWriteStep(PrepRun& run, OptimizerState& batch, const std::string& netlist)
{
    const OptParameter& p1 = batch.params[0];
    const OptParameter& p2 = batch.params[1];
    // When the second parameter is searched, nothing is reported for the single runs;
    // OptimizerAdvance writes one result per value of the first.
    if (batch.count == 2 && batch.sweep2)
        appendReport(run, batch,
                     formatValue("%s = %1.5e\r\n", p1.name, p1.current) +
                         formatValue("%s = %1.5e\n", p2.name, p2.current));
    else if (batch.count == 1)
        appendReport(run, batch, formatValue("%s = %1.5e\n", p1.name, p1.current));
    // Has to come before WriteStepNetlist, which takes the current values from this file and not
    // from memory.
    if (!writeTable(run, batch, OptTableName(netlist))) {
        OptimizerError(run, batch);
        return 1;
    }
    if (WriteStepNetlist(run, batch, netlist) != 0)
        return 1;
    if (errorFileFailed(run))
        platform::messages().tone(400, 200);
    return 0;
}

void OptimizerAdvance(PrepRun& run, OptimizerState& batch, const IpcBillboard& billboard)
{
    OptimizerAdvance(run, batch, billboard.text(IpcBillboard::kObjectiveValue));
}

// Takes the objective of the run just made and sets the values for the next one, or sets
// `finished`. A stepped parameter moves on by its step; one without a step narrows a bracket
// around the largest objective.
void OptimizerAdvance(PrepRun& run, OptimizerState& batch, const std::string& objectiveText)
{
    double objective = 0;
    std::string t = objectiveText;
    while (!t.empty() && (t[0] == ' ' || t[0] == '\t'))
        t.erase(0, 1);
    // Only the first line of the text counts, and a text that is no number stands for an objective
    // of 0.
    if (!ReadOptNumber(t.substr(0, t.find_first_of("\r\n")), objective))
        objective = 0;
    batch.lastObjective = objective;
    showObjective(run, objective);
    const bool two = batch.count == 2;
    // The innermost parameter, the one that changes from run to run: the second when there are
    // two, otherwise the only one.
    OptParameter& p = batch.params[two ? 1 : 0];
    OptParameter& p2 = batch.params[1];
    bool reportBlock = batch.sweepMode && (!two || batch.sweep2);
    if (reportBlock)
        appendReport(run, batch, formatValue("%s = %1.5e\n", "OBJECTIVE", objective));
    if (p.step != 0) {
        if (two) {
            // Works as a nested loop with the second parameter inside: for 1 to 2 and 0 to 1, both
            // in steps of 1, the runs are (1,0), (1,1), (2,0), (2,1), and then the search is
            // finished.
            p2.current += p2.step;
            if (passedEnd(p2)) {
                p2.current = p2.start;
                advanceFirst(batch);
            }
        } else {
            advanceFirst(batch);
        }
    } else {
        int& i = batch.iteration;
        const double g = kGoldenRatio;
        // The first run measured x1, the point OptimizerStart or the end of the previous inner
        // search chose. From here on `b` is the lower bound, `a` the upper, and b < x2 < x1 < a
        // unless the range is empty. A range of 0 to 10 gives x1 = 6.18 and x2 = 3.82.
        if (i == 0) {
            batch.a = p.end;
            batch.b = p.start;
            batch.x1 = p.current;
            batch.f1 = objective;
            batch.x2 = batch.b + (batch.x1 - batch.b) * g;
            batch.evaluatingX2 = true;
        } else {
            // evaluatingX2 still describes the run that has just ended, so the objective must be
            // stored before the branches below set it for the next run.
            if (batch.evaluatingX2)
                batch.f2 = objective;
            else
                batch.f1 = objective;
            // The larger value at the lower point puts the peak below x1, so the upper part is cut
            // off. The old x2 becomes x1 together with its objective, and only one new point needs
            // a run: from 0 to 10 the bracket shrinks to 0 to 6.18, with x1 = 3.82 and x2 = 2.36.
            if (batch.f2 > batch.f1) {
                batch.a = batch.x1;
                batch.x1 = batch.x2;
                batch.f1 = batch.f2;
                batch.x2 = batch.b + g * (batch.x2 - batch.b);
                batch.evaluatingX2 = true;
            } else {
                // The mirror case, also taken on a tie: the part below x2 is cut off. From 0 to 10
                // the bracket becomes 3.82 to 10, with x2 = 6.18 and a new x1 of 7.64. x2 and f2
                // must be copied before x1 is replaced.
                batch.b = batch.x2;
                batch.x2 = batch.x1;
                batch.f2 = batch.f1;
                batch.x1 = batch.b + (batch.a - batch.b) * g;
                batch.evaluatingX2 = false;
            }
        }
        p.current = batch.evaluatingX2 ? batch.x2 : batch.x1;
        showRange(run, p.name, batch.a, batch.b);
        if (!two) {
            // `i` counts from 0, so a single searched parameter gets ten runs.
            if (i == 9) {
                batch.finished = true;
                showBest(run, p.name, batch.f2 > batch.f1 ? batch.x2 : batch.x1);
            }
            ++i;
        } else {
            batch.best = p.current;
            if (i < 8) {
                ++i;
            } else if (!batch.sweepMode) {
                // Reached after the ninth run of an inner search. The report is cut back to the
                // length noted when the previous one ended, or to its first two bytes, and the
                // value of parameter 1 is added. Setting sweepMode and `i` to 9 leads the next
                // call, after the tenth run, to the branch below.
                batch.sweepMode = true;
                auto old = ReadPrepFile(run, batch.reportFile);
                std::string head =
                    old ? old->substr(
                              0, std::min<std::size_t>(old->size(), static_cast<std::size_t>(batch.reportStartLength)))
                        : std::string();
                if (head.size() > 30976)
                    head.resize(30976);
                PrepFile f = OpenPrepFile(run, batch.reportFile, "wb");
                std::string line = head + formatValue("%s = %1.5e", batch.params[0].name, batch.params[0].current);
                if (!f || std::fwrite(line.data(), 1, line.size(), f.get()) != line.size())
                    platform::messages().show("Error opening file for writing.", batch.reportFile,
                                              platform::mb::IconError);
                i = 9;
            } else {
                appendReport(run, batch, formatValue("%s = %1.5e\r\n\r\n", p2.name, batch.best));
                showBest(run, p2.name, batch.best);
                // Measured after the result has been appended, so that the cut in the next inner
                // search keeps this result.
                if (auto now = ReadPrepFile(run, batch.reportFile))
                    batch.reportStartLength = static_cast<long>(now->size());
                batch.sweepMode = false;
                // Puts the second parameter back to its first inner point before the first one
                // moves on; with `i` at 0 the next call builds a new bracket from the full range.
                p2.current = p2.start + (p2.end - p2.start) * g;
                advanceFirst(batch);
                i = 0;
            }
        }
    }
    if (reportBlock)
        appendReport(run, batch, "\r\n");
}

void OptimizerFinish(PrepRun& run, OptimizerState& batch, const std::string& prepared)
{
    if (!batch.reportFile.empty())
        CollectMonteCarloResults(run, "Optimizer", batch.reportFile, prepared, false);
    // With the name gone, a second call does not gather the results again and appendReport writes
    // nothing.
    batch.reportFile.clear();
    AppendOptMessage(batch, "Optimizer Finished");
}

} // namespace launcher
