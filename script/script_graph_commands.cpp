// The commands that steer the graph document rather than the vector store:
// axis limits and autoscaling, scale types, trace style and colour, labels,
// margins, the active document, vector and data source, the Smith chart and
// the link master. Each checks and converts its words here, so that a
// refusal of the words is the same with or without a document, and hands
// the converted values to one call of the graph hooks.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "script/script.h"

namespace script {

namespace {

using Hooks = GraphHooks;

// The limit a word gives: the first value of its expression; false (after
// the message) when it does not parse, evaluate or give a real value.
bool limit_value(const std::string& word, double& value)
{
    // A plain number is the value the expression of it gives, without a
    // parse tree and a temporary vector (an update sets two limits a trace).
    // An expression has no unary plus: "+3" is left to the parser.
    if (!word.empty() && word[0] != '+' && !settings().debug_parser && numparse_word(word, value))
        return true;
    const ScriptVector* v = evaluate_word(word);
    if (!v || !v->real_data || v->length < 1) {
        script_fprintf(Stream::Err, "Error: Invalid limit '%s'.\n", word.c_str());
        return false;
    }
    value = v->re()[0];
    return true;
}

void set_limits(int axis, const Words& words)
{
    double low = 0, high = 0;
    if (limit_value(words[0], low) && limit_value(words[1], high))
        graph().set_x_limits(axis, low, high);
}

// The fifteen line styles, by code.
constexpr std::array<const char*, 15> kLineStyles = {
    "solidln",  "dashln",   "dotln",    "dashdotln", "dashdotdotln", "rounddot", "squaredot", "diamonddot",
    "triupdot", "tridndot", "fdiagbar", "bdiagbar",  "cdiagbar",     "horzbar",  "crossbar",
};
constexpr std::array<const char*, 4> kTraceWidths = {"thin", "med", "wide", "auto"};

// The index of the word in the list (exact comparison), or -1.
template <std::size_t N>
int word_index(const std::array<const char*, N>& list, const std::string& word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (word == list[i])
            return static_cast<int>(i);
    return -1;
}

struct TraceStyle {
    int style = 0;
    int width = 1;
    bool line = false;
    bool alternate = false;
};

// The style words converted; false (after the message) for a word that is
// not one of its kind.
bool parse_trace_style(const Words& words, TraceStyle& out)
{
    out.style = word_index(kLineStyles, words[0]);
    if (out.style < 0) {
        script_fprintf(Stream::Err, "Error: Invalid trace style '%s'.\n", words[0].c_str());
        return false;
    }
    if (words.size() > 1) {
        out.width = word_index(kTraceWidths, words[1]);
        if (out.width < 0) {
            script_fprintf(Stream::Err, "Error: Invalid trace width '%s'.\n", words[1].c_str());
            return false;
        }
    }
    if (words.size() > 2) {
        const std::string& option = words[2];
        out.line = option == "line" || option == "linealt";
        out.alternate = option == "alt" || option == "linealt";
        if (!out.line && !out.alternate) {
            script_fprintf(Stream::Err, "Error: Invalid trace option '%s'.\n", option.c_str());
            return false;
        }
    }
    return true;
}

// One colour component of "rgb": the word at index i, a whole number from 0
// to 255; false (after the message) when it is missing or out of range.
bool color_component(const Words& words, std::size_t i, const char* name, const char* capitalised, int& value)
{
    if (i >= words.size()) {
        script_fprintf(Stream::Err, "Error: %s color number missing.\n", capitalised);
        return false;
    }
    const std::string& word = words[i];
    int number = word.empty() ? 256 : 0;
    for (char c : word)
        number = c >= '0' && c <= '9' ? std::min(number * 10 + (c - '0'), 256) : 256;
    if (number > 255) {
        script_fprintf(Stream::Err, "Error: Invalid %s color '%s'.\n", name, word.c_str());
        return false;
    }
    value = number;
    return true;
}

// The colour the words name, as red + 256 green + 65536 blue; false (after
// the message) for a colour that is not known or not complete.
bool parse_color(const Words& words, std::uint32_t& rgb)
{
    const std::string& color = words[0];
    int red = 0, green = 0, blue = 0;
    if (color == "red")
        red = 255;
    else if (color == "green")
        green = 128;
    else if (color == "blue")
        blue = 255;
    else if (color == "rgb") {
        if (!color_component(words, 1, "red", "Red", red) || !color_component(words, 2, "green", "Green", green) ||
            !color_component(words, 3, "blue", "Blue", blue))
            return false;
    } else if (color != "black") {
        script_fprintf(Stream::Err, "Error: Invalid color '%s'.\n", color.c_str());
        return false;
    }
    rgb = static_cast<std::uint32_t>(red + 256 * green + 65536 * blue);
    return true;
}

// A label position word: a whole number from 0 to 1000, or -1.
int label_position(const std::string& word)
{
    const int value = word_leading_int(word, -1);
    return value >= 0 && value <= 1000 ? value : -1;
}

} // namespace

int word_leading_int(std::string_view word, int fallback)
{
    std::size_t i = 0;
    while (i < word.size() && std::strchr(" \t\n\v\f\r", word[i]))
        ++i;
    const bool negative = i < word.size() && word[i] == '-';
    if (i < word.size() && (word[i] == '-' || word[i] == '+'))
        ++i;
    if (i >= word.size() || word[i] < '0' || word[i] > '9')
        return fallback;
    long long value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (word[i] - '0'), INT_MAX + 1LL);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void com_setxlimits(const Words& words)
{
    set_limits(0, words);
}

void com_setylimits(const Words& words)
{
    if (!text_prefix_nocase("-a", words[0])) {
        set_limits(1, words);
        return;
    }
    if (text_prefix_nocase("-t", words[1]))
        graph().autoscale(false, true, false);
    else
        graph().autoscale(!text_prefix_nocase("-u", words[1]), false, false);
}

void com_autoscale(const Words& words)
{
    const bool x_axis = words.size() > 1 && words[1] == "xy";
    graph().autoscale(words[0] == "link", words[0] == "tile", x_axis);
}

void com_setautoscale(const Words& words)
{
    graph().set_autoscale_mode(words[0] == "new" ? 0 : words[0] == "all" ? 1 : 2);
}

void com_setscaletype(const Words& words)
{
    for (int axis = 0; axis < 2; ++axis)
        if (words[axis] != "lin" && words[axis] != "log") {
            script_fprintf(Stream::Err, "Error: Invalid %c-axis scale type: '%s'.", axis == 0 ? 'x' : 'y',
                           words[axis].c_str());
            return;
        }
    switch (graph().set_scale_type(words[0] == "log", words[1] == "log")) {
    case Hooks::kScaleXHasZero: script_fprintf(Stream::Err, "Error: The x axis contains 0.\n"); break;
    case Hooks::kScaleYHasZero: script_fprintf(Stream::Err, "Error: The y axis contains 0.\n"); break;
    case Hooks::kScaleNotComplex: script_fprintf(Stream::Err, "Error: Not a single complex waveform.\n"); break;
    default: break;
    }
}

void com_settracestyle(const Words& words)
{
    if (!plot_cur() || !plot_cur()->graph_plot) {
        script_fprintf(Stream::Err, "Error: No active plot.\n");
        return;
    }
    TraceStyle style;
    if (parse_trace_style(words, style))
        graph().set_trace_style(style.style, style.width, style.line, style.alternate);
}

void com_settracecolor(const Words& words)
{
    std::uint32_t rgb = 0;
    if (parse_color(words, rgb))
        graph().set_trace_color(rgb);
}

void com_makelabel(const Words& words)
{
    const std::string& function = words[0];
    if (words.size() < 2 && (function == "comment" || function == "auto")) {
        script_fprintf(Stream::Err, "Error: Too few arguments for a %s label.\n", function.c_str());
        return;
    }
    const std::optional<std::string> text = words.size() > 1 ? std::optional(words[1]) : std::nullopt;
    if (!graph().make_label(function, text))
        script_fprintf(Stream::Err, "Error: Unable to create '%s' label.\n", function.c_str());
}

void com_movelabel(const Words& words)
{
    const int x = label_position(words[0]);
    const int y = label_position(words[1]);
    if (x < 0)
        script_fprintf(Stream::Err, "Error: Invalid x position for movelabel.\n");
    if (y < 0)
        script_fprintf(Stream::Err, "Error: Invalid y position for movelabel.\n");
    if (x >= 0 && y >= 0 && !graph().move_label(x, y))
        script_fprintf(Stream::Err, "Error: There is no label to move.\n");
}

void com_setlabel(const Words& words)
{
    using Property = Hooks::LabelProperty;
    static constexpr std::pair<const char*, Property> kProperties[] = {
        {"border", Property::Border},
        {"transparent", Property::Transparent},
        {"rotated", Property::Rotated},
        {"justify", Property::Justify},
    };
    const auto* found = std::find_if(std::begin(kProperties), std::end(kProperties),
                                     [&](const auto& p) { return words[0] == p.first; });
    if (found == std::end(kProperties)) {
        script_fprintf(Stream::Err, "Error: Invalid property for setlabel.\n");
        return;
    }
    switch (graph().set_label(found->second, words[1])) {
    case Hooks::LabelAnswer::NoLabel: script_fprintf(Stream::Err, "Error: There is no label to set.\n"); break;
    case Hooks::LabelAnswer::ValueRefused:
        script_fprintf(Stream::Err, "Error: Invalid property value for setlabel.\n");
        break;
    default: break;
    }
}

void com_setlabeltype(const Words& words)
{
    const std::string& type = words[0];
    if (type == "richtext" || type == "rich")
        graph().set_label_type(true);
    else if (type == "plaintext" || type == "plain")
        graph().set_label_type(false);
    else
        script_fprintf(Stream::Err, "Error: Invalid argument to setlabeltype.\n");
}

void com_setmargins(const Words& words)
{
    int margins[4] = {};
    for (std::size_t i = 0; i < words.size() && i < 4; ++i)
        margins[i] = word_leading_int(words[i], 0);
    if (!graph().set_margins(margins[0], margins[1], margins[2], margins[3]))
        script_fprintf(Stream::Err, "Error: There no plots in the document.\n");
}

void com_setsource(const Words& words)
{
    if (graph().set_source(words[0]))
        return;
    if (graph().updating() && text_prefix_nocase("constant", words[0]))
        script_fprintf(Stream::Err, "Error: It is not possible to update this trace.");
    else
        script_fprintf(Stream::Err, "Error: Requested source not found.\n");
}

void com_setvec(const Words& words)
{
    const std::string name = alias_expand_word(words[0]);
    if (!graph().set_vector(name))
        script_fprintf(Stream::Err, "Error: The vector '%s' was not found.\n", name.c_str());
}

void com_setdoc(const Words& words)
{
    if (!graph().set_document(words[0]))
        script_fprintf(Stream::Err, "Error: Graph document '%s' was not found.\n", words[0].c_str());
}

void com_linkmaster(const Words&)
{
    std::string plot;
    switch (graph().link_master(plot)) {
    case Hooks::LinkAnswer::NoActivePlot: script_fprintf(Stream::Err, "Error: There is no active plot.\n"); break;
    case Hooks::LinkAnswer::NotEligible:
        script_fprintf(Stream::Err, "Error: %s does not meet the requirements to be a master plot.\n", plot.c_str());
        break;
    default: break;
    }
}

void com_makesmithplot(const Words&)
{
    graph().smith_plot(true);
}

void com_removesmithplot(const Words&)
{
    graph().smith_plot(false);
}

void com_update(const Words&)
{
    graph().update();
}

void com_stopstream(const Words&)
{
    graph().stop_stream();
}

void com_useminmem(const Words&)
{
    settings().useminmem = true;
}

void com_sendscript(const Words& words)
{
    graph().send_script(text_eq_nocase(words[0], "begin") ? 1 : 3);
}

} // namespace script
