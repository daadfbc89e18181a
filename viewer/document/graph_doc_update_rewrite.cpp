// The update rewriter: a document's exported script, line by line, into
// the command lines that rebuild its traces from new data.
#include "viewer/document/graph_doc_update.h"
#include "viewer/document/script_bridge.h"

#include "common/text_utils.h"
#include "script/script.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace graphdoc {
namespace {

bool starts(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Blanks here are spaces and tabs only; Rewrite has already cut the CR LF line ends off.
bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

std::string trim_left(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    return text.substr(i);
}

std::string trim(const std::string& text)
{
    std::string out = trim_left(text);
    while (!out.empty() && is_space(out.back()))
        out.pop_back();
    return out;
}

bool word_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool same_name(const std::string& a, const std::string& b)
{
    return script::text_eq_nocase(a, b);
}

// A name as written in a script: a double-quoted stretch is one name.
std::string unquoted(const std::string& word)
{
    // The size test keeps a lone quote character from passing as a quoted pair, since its front
    // and back are the same character.
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
        return UnquoteString(word.c_str(), true);
    return word;
}

// The first word of the text (a double-quoted stretch is one word), unquoted.
std::string first_word(const std::string& text)
{
    const std::string t = trim_left(text);
    if (!t.empty() && t.front() == '"') {
        // With no closing quote the whole remaining text is taken, and unquoted hands it back with
        // its opening quote still on.
        const std::size_t close = t.find('"', 1);
        return unquoted(t.substr(0, close == std::string::npos ? std::string::npos : close + 1));
    }
    return t.substr(0, t.find_first_of(" \t"));
}

// Whether a name can stand before ".vector" in an expression: a word of
// letters, digits, '_' and '#' that does not begin with a digit. Other plot
// names (blanks, operators, quotes) are never pasted into script text.
bool stands_in_expression(const std::string& name)
{
    // An empty name is refused here too, so a rewriter without a current plot yet never builds a
    // name such as ".v1".
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return word_char(c) || c == '#'; });
}

// The plot part of "plot.vector"; empty when the name has none.
std::string plot_prefix(const std::string& name)
{
    // The first dot splits the name: "tran1.v(out)" gives "tran1". For "v(x.y)" the part before
    // the dot is "v(x", which cannot stand in an expression, so the result is empty.
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    const std::string prefix = name.substr(0, dot);
    return stands_in_expression(prefix) ? prefix : std::string();
}

// Frequency and time plots that fftinit makes for a plot ("%s_f", "%s_t").
bool is_transform_plot(const std::string& name)
{
    // The first '_' must be the last but one character: "tran1_f" qualifies, "my_plot_f" does not
    // because its first '_' comes earlier.
    const std::size_t bar = name.find('_');
    return bar != std::string::npos && bar + 2 == name.size() && (name.back() == 'f' || name.back() == 't');
}

// The side of an assignment up to a '#' followed by a digit.
std::string without_run_index(const std::string& side)
{
    // "v1#3" gives "v1". A '#' followed by a letter is no cut, so "v1#a3" comes back whole.
    for (std::size_t i = 0; i + 1 < side.size(); ++i)
        if (side[i] == '#' && std::isdigit(static_cast<unsigned char>(side[i + 1])))
            return side.substr(0, i);
    return side;
}

// An assignment has '=' after its first character; compose takes its
// range as "start=0 stop=1" and assigns nothing that way.
bool is_assignment(const std::string& line)
{
    // Searching from index 1 means a line that merely begins with '=' is not an assignment.
    // HandleAssignment and RewriteUpdateLine both rely on this test before they split a line at
    // its '='.
    return line.find('=', 1) != std::string::npos && !starts(line, "compose");
}

std::string setplot_name(const std::string& line)
{
    return unquoted(trim(line.substr(7)));
}

} // namespace

bool HoldsNameNoCase(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return same_name(n, name); });
}

std::string AddRunSuffixFor(const std::string& name, int run_number)
{
    // Only a qualified name such as "tran1.default" is exempt; a bare "default" has no dot and
    // would get a number, so RewriteAssignmentHead keeps that one away from here itself.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && same_name(name.substr(dot + 1), "default"))
        return name;
    const std::string number = std::to_string(run_number);
    std::string out = name;
    bool found = false;
    // With run number 5, "v1#2" becomes "v1#5", "v1#a2" becomes "v1#a5" and "v1" becomes "v1#5".
    // The loop goes on after a replacement, so "a#1-b#2" becomes "a#5-b#5". A '#' at index 0 is
    // not looked at.
    for (std::size_t i = 1; i < out.size(); ++i) {
        if (out[i] != '#')
            continue;
        std::size_t digits = i + 1;
        while (digits < out.size() && std::isalpha(static_cast<unsigned char>(out[digits])))
            ++digits;
        std::size_t end = digits;
        while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end])))
            ++end;
        // Letters without digits after them hold no run number, so "v1#a" counts as unnumbered and
        // ends up as "v1#a#5".
        if (end == digits)
            continue;
        found = true;
        out.replace(digits, end - digits, number);
        // Leaves i on the last digit just written, so the scan resumes behind the new number even
        // when its length differs from the old one.
        i = digits + number.size() - 1;
    }
    return found ? out : out + "#" + number;
}

// fresh_ tells whether the plots must be created by the script. It is false only for an update
// with a positive run number in mode 0 or 1, which selects existing plots instead. It reads
// settings_, which is declared, and therefore initialized, before it.
UpdateScriptRewriter::UpdateScriptRewriter(UpdateRewriteSettings settings)
    : settings_(std::move(settings)),
      fresh_(!(settings_.updating && settings_.run_number > 0 && settings_.update_mode != 2))
{
}

std::string UpdateScriptRewriter::Suffixed(const std::string& name) const
{
    // Outside the adding mode this is the identity, so the rewriting code can call it without
    // asking for the mode.
    return AddingTraces() ? AddRunSuffixFor(name, settings_.run_number) : name;
}

// Output, name lists and line count are members that are not reset here, so a rewriter object
// serves one text. On refusal, lines is left untouched.
bool UpdateScriptRewriter::Rewrite(const std::string& text, std::vector<std::string>& lines, std::string& refusal)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        // A last line without its line end is a line all the same.
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 2;
        // File names and quoted stretches (labels) keep their case.
        LowerCaseScriptLine(line);
        ++line_number_;
        if (linearize_line_ >= 0 && line_number_ - linearize_line_ > 2)
            linearize_line_ = -1;
        if (trim(line).empty())
            continue;
        if (!HandleLine(line, refusal))
            return false;
    }
    lines = output_;
    return true;
}

// The tests go by prefix and the first match wins. "plot " is tested with its blank so that
// "plotref" does not fall into it. What no branch claims, including compose and unknown commands,
// ends in HandleAssignment.
bool UpdateScriptRewriter::HandleLine(const std::string& line, std::string& refusal)
{
    if (starts(line, "halter") || starts(line, "palter"))
        return HandleAlter(line, refusal);
    if (starts(line, "setsource"))
        HandleSetsource(line);
    else if (starts(line, "newplot"))
        HandleNewplot(line);
    else if (starts(line, "setplot"))
        HandleSetplot(line);
    else if (starts(line, "timetofreq"))
        HandleTransform(line, "_f");
    else if (starts(line, "freqtotime"))
        HandleTransform(line, "_t");
    else if (starts(line, "rename"))
        HandleRename(line);
    else if (starts(line, "setxlimits") || starts(line, "setylimits") || starts(line, "setscaletype") ||
             starts(line, "settracestyle") || starts(line, "settracecolor") || starts(line, "setcursor")) {
        if (fresh_ || settings_.updating)
            output_.push_back(line);
    } else if (starts(line, "setunits")) {
        // Goes out even when the same line is already there, unlike lines that pass through
        // RewriteAndAppendUnlessPresent.
        std::string copy = line;
        RewriteUpdateLine(copy);
        output_.push_back(copy);
    } else if (starts(line, "plot ") || (starts(line, "plotref ") && !AddingTraces())) {
        HandlePlot(line);
    } else if (AddingTraces() && (starts(line, "plotref ") || starts(line, "fftinit "))) {
        // The references and transforms stay with the first run.
    } else if (AddingTraces() && starts(line, "rotate ")) {
        // While adding traces, a rotation that names the default vector is dropped, since that
        // vector keeps its name and is shared with the earlier runs.
        if (line.find("default ") == std::string::npos)
            RewriteAndAppendUnlessPresent(line);
    } else if (starts(line, "linearize")) {
        linearize_line_ = line_number_;
        RewriteAndAppendUnlessPresent(line);
    } else {
        HandleAssignment(line);
    }
    return true;
}

bool UpdateScriptRewriter::HandleAlter(const std::string& line, std::string& refusal)
{
    // Both modes work in the current document. The plain form and mode 2 pass the line on; a
    // refusal here ends the whole rewrite.
    if (settings_.updating && (settings_.update_mode == 0 || settings_.update_mode == 1)) {
        refusal = kRefusal;
        return false;
    }
    RewriteAndAppendUnlessPresent(line);
    return true;
}

void UpdateScriptRewriter::HandleSetsource(const std::string& line)
{
    if (!last_setsource_.empty() && line == last_setsource_)
        return;
    if (!output_.empty() && starts(output_.back(), "setsource")) {
        // Two sources in a row: only the later one selects anything.
        output_.pop_back();
        // With the pending source gone, the one before it is in force again. For A, a trace, B, A
        // the second A finds B last in the output, removes it, falls back to the first A and is
        // itself not needed.
        last_setsource_ = NearestSetsource();
    } else if (last_setsource_.empty()) {
        last_setsource_ = NearestSetsource();
    }
    if (line != last_setsource_) {
        output_.push_back(line);
        last_setsource_ = line;
    }
}

void UpdateScriptRewriter::HandleNewplot(const std::string& line)
{
    const std::string name = first_word(line.substr(7));
    if (name.empty()) {
        output_.push_back(line);
        return;
    }
    if (IsHidden(name)) {
        // Outside mode 0 a hidden plot is left out. In mode 0 it is taken off the hidden list
        // instead, so that later lines for it are no longer dropped by HandleSetplot or stripped
        // by RemoveHiddenPrefixes.
        if (settings_.update_mode != 0)
            return;
        auto& hidden = settings_.hidden_plots;
        hidden.erase(
            std::remove_if(hidden.begin(), hidden.end(), [&](const std::string& h) { return same_name(h, name); }),
            hidden.end());
    }
    if (HoldsNameNoCase(seen_plots_, name))
        return;
    seen_plots_.push_back(name);
    // The plot is recorded as seen, because HandleTransform looks for it there, but no line is
    // written and the current plot stays: fftinit makes this plot when the script runs.
    if (is_transform_plot(name))
        return;
    current_plot_ = name;
    // An existing plot is selected rather than made again.
    output_.push_back(fresh_ ? line : "setplot " + QuoteForScript(name));
}

void UpdateScriptRewriter::HandleSetplot(const std::string& line)
{
    const std::string name = setplot_name(line);
    if (same_name(name, current_plot_) || IsHidden(name))
        return;
    // Nothing was written between the two selections, so the earlier one has no effect and goes.
    if (!output_.empty() && starts(output_.back(), "setplot"))
        output_.pop_back();
    // Must be set before the linearize return below: the line is swallowed, but the names that
    // follow still have to be qualified with this plot.
    current_plot_ = name;
    if (linearize_line_ >= 0 && line_number_ == linearize_line_ + 1)
        return;
    if (!is_transform_plot(name)) {
        AddSeen(name);
        if (fresh_)
            output_.push_back("newplot " + QuoteForScript(name));
    }
    output_.push_back(line);
}

void UpdateScriptRewriter::HandleTransform(const std::string& line, const char* ending)
{
    // The line is handled once for each seen plot with this ending. AppendUnlessPresent keeps
    // identical results to one output line; the passes still matter when adding traces, since
    // RewriteCommandHead then registers the vector under each of those plots. The last match stays
    // the current plot, and without a match the line is dropped.
    const std::vector<std::string> seen = seen_plots_;
    for (const std::string& name : seen) {
        if (name.size() < 2 || name.compare(name.size() - 2, 2, ending) != 0)
            continue;
        current_plot_ = name;
        RewriteAndAppendUnlessPresent(line);
    }
}

void UpdateScriptRewriter::HandleRename(const std::string& line)
{
    std::string copy = line;
    RewriteUpdateLine(copy);
    // Only the latest of equal renames stays, at the end of the output. A reverse iterator's base
    // lies one element behind it, hence the step with next before erasing.
    const auto earlier = std::find(output_.rbegin(), output_.rend(), copy);
    if (earlier != output_.rend())
        output_.erase(std::next(earlier).base());
    output_.push_back(copy);
}

void UpdateScriptRewriter::HandlePlot(const std::string& line)
{
    // The plot line two lines after a linearize is left out, as is the setplot between them in
    // HandleSetplot.
    if (linearize_line_ >= 0 && line_number_ == linearize_line_ + 2)
        return;
    const std::size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank + 1);
    const std::string argument = trim(line.substr(blank + 1));
    std::string plot_line = line;
    const std::string prefix = plot_prefix(argument);
    // A trace that HandleAssignment moved into the current plot must be plotted from there. With
    // current plot "tran2", "plot tran1.v1" becomes "plot tran2.v1" if "tran2.v1" was assigned and
    // "tran1.v1" was not.
    if (!prefix.empty() && !IsAssigned(argument)) {
        const std::string moved = InCurrentPlot(argument.substr(prefix.size() + 1));
        if (IsAssigned(moved))
            plot_line = command + moved;
    }
    RewriteUpdateLine(plot_line);
    if (!PlotLineAlreadyRun(plot_line))
        output_.push_back(plot_line);
}

void UpdateScriptRewriter::HandleAssignment(std::string line)
{
    // Compares the line as exported; the check in AppendUnlessPresent later compares it as
    // rewritten.
    if (OutputHolds(line))
        return;
    if (is_assignment(line)) {
        if (line.find('.') != std::string::npos)
            RemoveHiddenPrefixes(line);
        const std::size_t eq = line.find('=', 1);
        std::string left = trim(line.substr(0, eq));
        std::string right = trim(line.substr(eq + 1));
        const std::string prefix = plot_prefix(left);
        // The target is moved to the plot being rebuilt: with current plot "tran2", "tran1.x = v1"
        // becomes "tran2.x = v1". Only the left side changes, so the data still comes from where
        // it was read.
        if (!prefix.empty() && !current_plot_.empty() && !same_name(prefix, current_plot_)) {
            left = InCurrentPlot(left.substr(prefix.size() + 1));
            line = left + " = " + right;
        }
        if (!settings_.use_original_analysis)
            ReplaceSelectedAnalysis(left, right, line);
        // The right side is already plotted directly, so a vector made from it would only repeat
        // that trace.
        if (OutputHolds("plot " + right))
            return;
        // Drops copies between runs of one vector: for "v1#2 = v1#3" both sides shorten to "v1".
        // Such a line carries no expression to rebuild from.
        if (line.find('#', 1) != std::string::npos && without_run_index(left) == without_run_index(right))
            return;
    }
    RewriteAndAppendUnlessPresent(line);
}

void UpdateScriptRewriter::RewriteAndAppendUnlessPresent(std::string line)
{
    RewriteUpdateLine(line);
    AppendUnlessPresent(line);
}

// ---------------------------------------------------------------------------
// One line

void UpdateScriptRewriter::RewriteUpdateLine(std::string& line)
{
    std::string head, rest, target;
    if (is_assignment(line)) {
        RewriteAssignmentHead(line, head, rest, target);
        // An empty head means the line stays as it is; RewriteAssignmentHead has then registered
        // the target itself.
        if (head.empty())
            return;
    } else if (!AddingTraces() || !RewriteCommandHead(line, head, rest)) {
        return;
    }
    // Example for run 2 in plot "tran1": "v1 = v(out)" becomes "tran1.v1#2 = v(out)" and registers
    // "tran1.v1"; a following "gain = v1*2" then becomes "tran1.gain#2 = tran1.v1#2*2".
    ReplaceAssignedNames(rest);
    line = head + rest;
    // The line's own target joins the assigned names only now: the right
    // side names the data the new vector is made from, not the new vector.
    AddAssigned(target);
}

void UpdateScriptRewriter::RewriteAssignmentHead(const std::string& line, std::string& head, std::string& rest,
                                                 std::string& assigned)
{
    const std::size_t eq = line.find('=', 1);
    std::string target = trim(line.substr(0, eq));
    std::string bracket;
    const std::size_t open = target.find('[');
    const bool has_bracket = open != std::string::npos;
    // The index is split off so that the target is registered and numbered without it; it is put
    // back behind the new name below.
    if (has_bracket) {
        const std::size_t close = target.find(']', open);
        bracket = target.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        target = trim(target.substr(0, open));
    }
    if (target.find('.') == std::string::npos && target != "default")
        target = InCurrentPlot(target);
    if (!starts(target, "default")) {
        // Without new names there is nothing to rewrite, but the target still has to be
        // registered, since HandlePlot asks for it.
        if (!AddingTraces()) {
            AddAssigned(target);
            return;
        }
        // Registered under the name without the new run number, because that is how later lines
        // refer to it.
        assigned = target;
        target = Suffixed(target);
    }
    head = target;
    if (has_bracket) {
        // An index is changed only if it is itself an assigned vector: for run 2 in "tran1",
        // "v1[idx]" becomes "tran1.v1#2[tran1.idx#2]" once "idx" was assigned, while "v1[0]" keeps
        // its 0.
        if (bracket.find('.') == std::string::npos && IsAssigned(InCurrentPlot(bracket)))
            bracket = InCurrentPlot(bracket);
        if (IsAssigned(bracket))
            bracket = Suffixed(bracket);
        head += "[" + bracket + "]";
    }
    head += " = ";
    rest = trim_left(line.substr(eq + 1));
}

// True leaves head and rest for the caller, which replaces the assigned names in rest and joins
// the two. False means that line is already final and must not go through the replacement. Called
// only while adding traces.
bool UpdateScriptRewriter::RewriteCommandHead(std::string& line, std::string& head, std::string& rest)
{
    const auto qualified = [this](const std::string& name) {
        return name.find('.') == std::string::npos ? InCurrentPlot(name) : name;
    };
    if (starts(line, "plot ")) {
        head = "plot ";
        rest = line.substr(5);
    } else if (starts(line, "timetofreq") || starts(line, "freqtotime")) {
        const std::string argument = first_word(line.substr(10));
        if (!argument.empty())
            AddAssigned(qualified(argument));
        // The number is put into the whole line, so it lands on the argument at its end:
        // "timetofreq v1" becomes "timetofreq v1#2" for run 2.
        line = Suffixed(line);
        return false;
    } else if (starts(line, "compose")) {
        const std::string all = trim_left(line.substr(7));
        const std::size_t blank = all.find_first_of(" \t");
        const std::string name = all.substr(0, blank);
        const std::string tail = blank == std::string::npos ? std::string() : trim_left(all.substr(blank));
        AddAssigned(qualified(name));
        // Only the vector's name is numbered; the range behind it is passed on as written:
        // "compose x start=0 stop=1" becomes "compose x#2 start=0 stop=1".
        line = "compose " + Suffixed(name) + " " + tail;
        return false;
    } else if (starts(line, "rename ")) {
        const std::string all = trim_left(line.substr(7));
        const std::size_t blank = all.find_first_of(" \t");
        const std::string old_name = all.substr(0, blank);
        const std::string new_name = blank == std::string::npos ? std::string() : first_word(all.substr(blank));
        head = "rename ";
        rest = old_name + " " + new_name;
        // Registered before the caller replaces names, unlike an assignment's target, so the new
        // name is numbered in this very line: for run 2 in "tran1", "rename a b" becomes "rename
        // tran1.a#2 tran1.b#2" if "a" was assigned before.
        AddAssigned(InCurrentPlot(new_name));
    } else {
        // For other commands head stays empty and the assigned names are replaced throughout the
        // line.
        rest = line;
    }
    return true;
}

void UpdateScriptRewriter::ReplaceAssignedNames(std::string& rest) const
{
    for (const std::string& assigned : assigned_)
        ReplaceOneName(rest, assigned);
}

// Replaces whole-word uses of one assigned vector, bare or qualified with its own plot, by its
// qualified and numbered name. When not adding traces this merely qualifies bare names, which
// happens for lines that assign the default vector.
void UpdateScriptRewriter::ReplaceOneName(std::string& rest, const std::string& assigned) const
{
    const std::size_t dot = assigned.find('.');
    const std::string plot = dot == std::string::npos ? std::string() : assigned.substr(0, dot);
    const std::string word = dot == std::string::npos ? assigned : assigned.substr(dot + 1);
    if (word.empty())
        return;
    const std::string replacement = Suffixed(assigned);
    std::size_t pos = 0;
    while ((pos = rest.find(word, pos)) != std::string::npos) {
        const std::size_t end = pos + word.size();
        // A '(' makes the word a function, as "v" in "v(out)"; a word character makes it the start
        // of a longer name; a '#' marks a name with a run number. The last case also protects
        // names replaced a moment ago from another pass.
        if (end < rest.size() && (rest[end] == '(' || rest[end] == '#' || word_char(rest[end]))) {
            ++pos;
            continue;
        }
        std::size_t from = pos;
        if (pos > 0 && rest[pos - 1] == '.') {
            // Only the assigned vector's own plot may qualify it.
            from = pos - 1;
            while (from > 0 && word_char(rest[from - 1]))
                --from;
            // With "tran1.v1" assigned, "tran2.v1" is another plot's data and stays.
            if (plot.empty() || rest.compare(from, pos - 1 - from, plot) != 0) {
                pos = end;
                continue;
            }
        } else if (pos > 0 && word_char(rest[pos - 1])) {
            pos = end;
            continue;
        }
        rest.replace(from, end - from, replacement);
        // Resumes behind the inserted text, which contains the word itself and would otherwise be
        // found again.
        pos = from + replacement.size();
    }
}

// ---------------------------------------------------------------------------
// Output and name lists

bool UpdateScriptRewriter::OutputHolds(const std::string& line) const
{
    return std::find(output_.begin(), output_.end(), line) != output_.end();
}

void UpdateScriptRewriter::AppendUnlessPresent(const std::string& line)
{
    if (!OutputHolds(line))
        output_.push_back(line);
}

bool UpdateScriptRewriter::IsHidden(const std::string& name) const
{
    return HoldsNameNoCase(settings_.hidden_plots, name);
}

bool UpdateScriptRewriter::IsAssigned(const std::string& name) const
{
    return HoldsNameNoCase(assigned_, name);
}

void UpdateScriptRewriter::AddAssigned(const std::string& name)
{
    // The empty check lets RewriteUpdateLine pass its target on even when there is none, as for
    // commands and default vectors.
    if (!name.empty() && !IsAssigned(name))
        assigned_.push_back(name);
}

void UpdateScriptRewriter::AddSeen(const std::string& name)
{
    if (!HoldsNameNoCase(seen_plots_, name))
        seen_plots_.push_back(name);
}

std::string UpdateScriptRewriter::InCurrentPlot(const std::string& name) const
{
    // With no current plot the name stays bare as well, since an empty name cannot stand in an
    // expression.
    return stands_in_expression(current_plot_) ? current_plot_ + "." + name : name;
}

// The same plot line may be needed in several plots, so it counts as a repeat only if a setplot to
// the current plot comes somewhere before its latest occurrence in the output.
bool UpdateScriptRewriter::PlotLineAlreadyRun(const std::string& line) const
{
    const auto same = std::find(output_.rbegin(), output_.rend(), line);
    if (same == output_.rend())
        return false;
    return std::any_of(std::next(same), output_.rend(), [this](const std::string& earlier) {
        return starts(earlier, "setplot") && same_name(setplot_name(earlier), current_plot_);
    });
}

std::string UpdateScriptRewriter::NearestSetsource() const
{
    const auto found =
        std::find_if(output_.rbegin(), output_.rend(), [](const std::string& l) { return starts(l, "setsource"); });
    // Empty when no source has been written, which HandleSetsource takes as none being in force.
    return found == output_.rend() ? std::string() : *found;
}

// Names of hidden plots lose their plot on the right side, so they are looked up in the plot that
// is current: with "tran3" hidden, "x = tran3.v1+v2" becomes "x = v1+v2".
void UpdateScriptRewriter::RemoveHiddenPrefixes(std::string& line) const
{
    const int eq = static_cast<int>(line.find('=', 1));
    for (const std::string& hidden : settings_.hidden_plots) {
        const std::string pattern = hidden + ".";
        int from = 0;
        for (int pos; (pos = FindNoCase(line, pattern.c_str(), from)) >= 0;) {
            // Matches come from left to right, so one before the '=' is found first and ends the
            // work for this plot with both sides unchanged.
            if (pos < eq)
                break;
            // The match is the tail of a longer plot name, as "tran3." in "mytran3.v1".
            if (pos > 0 && word_char(line[static_cast<std::size_t>(pos) - 1])) {
                from = pos + 1;
                continue;
            }
            line.erase(static_cast<std::size_t>(pos), pattern.size());
            from = pos;
        }
    }
}

void UpdateScriptRewriter::ReplaceSelectedAnalysis(std::string& left, std::string& right, std::string& line) const
{
    const std::string prefix = plot_prefix(right);
    const std::string& selected = settings_.selected_analysis;
    if (prefix.empty() || !HoldsNameNoCase(settings_.analyses, prefix) || same_name(prefix, selected) ||
        !stands_in_expression(selected))
        return;
    // The substring keeps the dot: with "tran2" selected, "tran1.v(out)" becomes "tran2.v(out)".
    // The line is rebuilt along with it because HandleAssignment goes on with both.
    right = selected + right.substr(prefix.size());
    line = left + " = " + right;
}

} // namespace graphdoc
