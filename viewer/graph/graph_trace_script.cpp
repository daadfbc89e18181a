// The script export of a trace: the lines that re-create its vectors from
// their source texts, then its plot, names, units, scale types, style and
// limits.
#include "common/eng_number.h"
#include "common/text_utils.h"
#include "viewer/graph/graph_trace.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace graph {
namespace {

// SplitSourceLines parts a record's source text at this same pair, so exported lines can be split
// the same way again.
constexpr const char* kEnd = "\r\n";

// One collected source line, taken apart.
struct SourceEntry {
    // The text before " // ", or the whole line without one; its own blanks are kept, since held
    // lines are written from it unchanged.
    std::string line;
    std::string comment; // quoted for scripts; empty when there is none
    bool assignment = false;
    // Filled only when assignment is true. The right side has lost its index suffix, so line is
    // the only place where that survives.
    std::string left, right;
};

std::string trim_right(std::string s)
{
    // The cast matters: isspace is undefined for the negative values a plain char can have.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

std::string trim_left(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The comment after " // ", cut before the first blank from its first ".cir "
// (from its start without one; a blank at the very start does not cut).
std::string source_comment(const std::string& comment)
{
    // Searching for the blank from ".cir " on lets a path contain blanks: "my amp.cir run 2" gives
    // "my amp.cir", while "amp run 2" gives "amp".
    const std::size_t cir = comment.find(".cir ");
    const std::size_t blank = comment.find(' ', cir == std::string::npos ? 0 : cir);
    if (blank == std::string::npos || blank == 0)
        return QuoteForScript(comment);
    return QuoteForScript(comment.substr(0, blank));
}

// The right side without the index suffix of the vector it names.
std::string without_right_suffix(const std::string& right)
{
    const std::size_t hash = right.rfind('#');
    if (hash == std::string::npos || hash == 0 || hash + 1 >= right.size())
        return right;
    const unsigned char next = static_cast<unsigned char>(right[hash + 1]);
    std::string cut;
    // A number after the last '#' goes together with the '#', and the bracket is closed again
    // below: "v(out#12)" becomes "v(out)".
    if (std::isdigit(next)) {
        cut = right.substr(0, hash);
    } else if (std::isalpha(next)) {
        // A word after '#' belongs to the name, so only what follows its letters goes:
        // "i(l1#branch3)" becomes "i(l1#branch)".
        std::size_t end = hash + 1;
        while (end < right.size() && std::isalpha(static_cast<unsigned char>(right[end])))
            ++end;
        cut = right.substr(0, end);
    } else {
        return right;
    }
    const std::size_t close = right.rfind(')');
    if (close != std::string::npos && close > hash)
        cut += ")";
    return cut;
}

SourceEntry parse_source_line(const std::string& text)
{
    SourceEntry e;
    e.line = text;
    // The blanks are part of the mark, so a bare "//" inside a path or name does not start a
    // comment. The comment goes first, which keeps an '=' in it from making the line an
    // assignment.
    const std::size_t slashes = text.find(" // ");
    if (slashes != std::string::npos) {
        e.comment = source_comment(text.substr(slashes + 4));
        e.line = text.substr(0, slashes);
    }
    const std::size_t eq = e.line.find('=');
    if (eq != std::string::npos) {
        e.assignment = true;
        e.left = trim_right(e.line.substr(0, eq));
        e.right = without_right_suffix(trim_left(e.line.substr(eq + 1)));
    }
    return e;
}

// The source lines of the y and then the x record; repeated lines are
// dropped unless they begin with "setplot".
std::vector<SourceEntry> collect_sources(const CGraphTrace& trace)
{
    std::vector<std::string> seen;
    std::vector<SourceEntry> entries;
    // The order counts: for a reference trace ExportScript takes the first entry as y and the
    // second as x.
    for (int index : {1, 0}) {
        const script::ScriptVector* record = trace.GetDvec(index);
        if (!record)
            continue;
        for (const std::string& line : SplitSourceLines(record->source_text)) {
            bool repeated = false;
            // Whole lines are compared, comment included, so one statement with two different
            // comments is kept twice.
            for (const std::string& s : seen)
                repeated = repeated || s == line;
            if (repeated && line.rfind("setplot", 0) != 0)
                continue;
            seen.push_back(line);
            entries.push_back(parse_source_line(line));
        }
    }
    return entries;
}

void add_line(std::string& out, const std::string& line)
{
    out += line;
    out += kEnd;
}

void export_single(std::string& out, const SourceEntry& e, bool reference, const TraceExportContext& context,
                   const CGraphTrace& trace)
{
    if (!e.comment.empty())
        add_line(out, "setsource " + e.comment);
    // The plot area is chosen before the statement here, whereas export_many chooses it after its
    // statements.
    add_line(out, "setplot " + context.plot_area_name);
    if (!e.assignment) {
        // A line that assigns nothing is kept as it is; the plot names the y data.
        add_line(out, e.line);
        add_line(out, (reference ? "plotref " : "plot ") + trace.GetVectorDataName(1));
        return;
    }
    add_line(out, e.left + " = " + e.right);
    add_line(out, (reference ? "plotref " : "plot ") + e.left);
}

void export_many(std::string& out, std::vector<std::string>& held, const std::vector<SourceEntry>& entries,
                 const TraceExportContext& context, const CGraphTrace& trace)
{
    // Stays set once a halter or palter line is held, so that later rename lines wait with it and
    // keep their order; a rename before that is written at once.
    bool alter = false;
    for (const SourceEntry& e : entries) {
        if (!e.comment.empty())
            add_line(out, "setsource " + e.comment);
        if (!e.assignment) {
            if (contains(e.line, "rotate")) {
                held.push_back(e.line);
            } else if (contains(e.line, "halter") || contains(e.line, "palter")) {
                held.push_back(e.line);
                alter = true;
            } else if (alter && contains(e.line, "rename")) {
                held.push_back(e.line);
            } else if (!e.line.empty()) {
                add_line(out, e.line);
            }
            continue;
        }
        // Without its suffix a line may assign a vector to itself: "V(out) = v(out#3)" has equal
        // sides apart from case and is dropped, though its setsource line is already written.
        if (e.left.size() == e.right.size() && strcasecmp(e.left.c_str(), e.right.c_str()) == 0)
            continue;
        // A '[' after the first character means that single elements are assigned. Such a line is
        // held whole, suffix included, and ExportScript writes it after the plot and the renames.
        if (e.left.find('[', 1) == std::string::npos)
            add_line(out, e.left + " = " + e.right);
        else
            held.push_back(e.line);
    }
    // Comes after the loop because the source lines may contain setplot lines of their own, and
    // the plot must go to this trace's area.
    add_line(out, "setplot " + context.plot_area_name);
    std::string plot = "plot " + trace.GetVectorDataName(1);
    const CGraphVector* x = trace.GetVector(0);
    // An implicit x is left out of the plot command; a missing x vector is still named.
    if (!(x && x->ImplicitX()))
        plot += " " + trace.GetVectorDataName(0);
    add_line(out, plot);
}

void export_names_and_units(std::string& out, const CGraphTrace& trace)
{
    // Renames precede the units because setunits addresses each vector by its new name.
    for (int index : {1, 0})
        if (const CGraphVector* v = trace.GetVector(index); v && v->DataName() != v->Name())
            add_line(out, "rename " + v->DataName() + " " + v->Name());
    for (int index : {1, 0})
        if (const CGraphVector* v = trace.GetVector(index); v && v->UnitsText() != v->GetUnitsText())
            add_line(out, "setunits " + v->Name() + " " + v->UnitsText());
}

std::string real_limit(const CGraphTrace& trace, int axis, double stored)
{
    // A log axis keeps its limits as exponents: a stored 3 is written as 1000.
    return FormatEngNumberStr(trace.IsLog(axis) ? std::pow(10.0, stored) : stored, 0, true);
}

void export_style(std::string& out, const CGraphTrace& trace, const TraceExportContext& context)
{
    const TraceStyle& s = trace.Style();
    if (context.updating) {
        char rgb[64];
        // Red is in the lowest byte, so 0x0000FF gives "255 0 0".
        std::snprintf(rgb, sizeof rgb, "settracecolor rgb %d %d %d", static_cast<int>(s.colour & 0xFF),
                      static_cast<int>((s.colour >> 8) & 0xFF), static_cast<int>((s.colour >> 16) & 0xFF));
        add_line(out, rgb);
    }
    add_line(out, std::string("setscaletype ") + (trace.IsLog(0) ? "log " : "lin ") + (trace.IsLog(1) ? "log" : "lin"));
    int style = s.line_style;
    // Only style 0 is replaced, by one that cycles with the update count: counts 0, 3 and 4 give
    // styles 1, 4 and 0.
    if (context.updating && context.update_mode == 1 && style == 0)
        style = (context.update_count + 1) % 5;
    out += "settracestyle " + TraceStyleName(style) + " " + TraceWidthName(s.width) + " ";
    if (s.add_line)
        out += "line";
    if (s.alternate)
        out += "alt";
    out += kEnd;
    out +=
        "setxlimits " + real_limit(trace, 0, trace.AxisMinimum(0)) + " " + real_limit(trace, 0, trace.AxisMaximum(0));
    out += kEnd;
    // The last line gets no line end, so whoever appends to the script must add one first.
    out +=
        "setylimits " + real_limit(trace, 1, trace.AxisMinimum(1)) + " " + real_limit(trace, 1, trace.AxisMaximum(1));
}

} // namespace

std::string CGraphTrace::ExportScript(const TraceExportContext& context) const
{
    // With no source lines nothing is plotted, but names, units, scale types, style and limits are
    // still written.
    const std::vector<SourceEntry> entries = collect_sources(*this);
    const CGraphVector *x = GetVector(0), *y = GetVector(1);
    // One reference vector, x or y, is enough to make the whole trace a reference.
    const bool reference = (x && x->IsReference()) || (y && y->IsReference());
    std::string out;
    std::vector<std::string> held;
    if (entries.size() == 1) {
        export_single(out, entries.front(), reference, context, *this);
    } else if (entries.size() > 1 && reference) {
        add_line(out, "plotref " + entries[0].right + " " + entries[1].right);
    } else if (entries.size() > 1) {
        export_many(out, held, entries, context, *this);
    }
    export_names_and_units(out, *this);
    // Only export_many fills held, and its lines come after the renames.
    if (!reference)
        for (const std::string& line : held)
            add_line(out, line);
    export_style(out, *this, context);
    return out;
}

} // namespace graph
