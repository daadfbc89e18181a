// The commands that talk to the user or to the document's data feeds: the
// message box, the beep, the value prompt, printf, the cursor bar's
// accumulator, the vector check of assertvalid and the DSP memory writes.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "script/script.h"

namespace script {

namespace {

using Hooks = GraphHooks;

// The most characters of an answer line's text before its '.' that name a plot.
constexpr std::size_t kPlotNameChars = 31;

// A word read as C's %lg reads it; false when it does not begin with a number.
bool leading_double(const std::string& word, double& value)
{
    const char* start = word.c_str();
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start;
}

// The text without one leading and one trailing double quote.
std::string strip_outer_quotes(std::string text)
{
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}

// What the message box shows: a text in double quotes loses them and has
// its \t, \r and \n escapes turned into characters; any other text has each
// backslash-r-backslash-n turned into a line break.
std::string message_box_text(const std::string& text)
{
    std::string out;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        const std::string inner = text.substr(1, text.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            const char next = i + 1 < inner.size() ? inner[i + 1] : '\0';
            const char escaped = next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : '\0';
            if (inner[i] == '\\' && escaped) {
                out.push_back(escaped);
                ++i;
            } else {
                out.push_back(inner[i]);
            }
        }
        return out;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, "\\r\\n") == 0) {
            out.push_back('\n');
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Makes current the first plot, from the current one up to the constants
// plot, whose name equals head (any case); the current plot stays otherwise.
void select_plot_from_current(const std::string& head)
{
    for (ScriptPlot* p = plot_cur(); p && p != plot_constants(); p = p->next)
        if (text_eq_nocase(p->name, head)) {
            plot_cur_set(p);
            return;
        }
}

// One answer line "name = value" of the value prompt, assigned by let in
// the plot that its name's head names, or in the constants plot.
void assign_answer(const std::string& line)
{
    const std::size_t dot = line.find('.');
    if (dot != std::string::npos)
        select_plot_from_current(line.substr(0, std::min(dot, kPlotNameChars)));
    else
        plot_cur_set(plot_constants());
    bool eof = false;
    Words words = getcommand(line, eof);
    for (std::string& w : words)
        text_clear_quotes(w);
    if (!words.empty() && !words[0].empty())
        com_let(words);
}

// The first real value of a vector as "%lf" writes it; false for a vector
// with no points.
bool first_value_text(const ScriptVector* v, std::string& text)
{
    if (!v->has_data() || v->length < 1)
        return false;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%lf", v->realpart(0));
    text = buffer;
    return true;
}

// The text of one printf conversion (d, f or s) of the argument (none when
// the arguments are used up).
std::string printf_conversion(char conversion, const std::string* arg)
{
    if (!arg)
        return conversion == 'f' ? "not enough arfuments." : "not enough arguments.";
    const ScriptVector* v = vec_find_qualified(*arg);
    if (conversion == 's')
        return v ? v->name : *arg;
    std::string text;
    if (!v || !first_value_text(v, text))
        return *arg + " not a number";
    const std::size_t point = text.find('.');
    if (conversion == 'd')
        return text.substr(0, point);
    const std::size_t digits = static_cast<std::size_t>(std::max(graph().calc_digits(), 0));
    return text.substr(0, point == std::string::npos ? digits : digits + 1);
}

// The line that printf builds from its format and arguments.
std::string printf_text(const Words& words)
{
    const std::string& format = words[0];
    std::size_t next_arg = 1;
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const char conversion = i + 1 < format.size() ? format[i + 1] : '\0';
        if (c != '%' || (conversion != 'd' && conversion != 'f' && conversion != 's')) {
            text.push_back(c);
            continue;
        }
        const std::string* arg = next_arg < words.size() ? &words[next_arg++] : nullptr;
        text += printf_conversion(conversion, arg);
        ++i;
    }
    return strip_outer_quotes(text);
}

} // namespace

void com_loadaccumulator(const Words& words)
{
    std::optional<std::string> label;
    if (words.size() > 1)
        label = strip_outer_quotes(words[1]);
    const std::string& word = words[0];
    const ScriptVector* v = evaluate_word(spice_name_rewrite(word));
    if (!v) {
        script_fprintf(Stream::Err, "Error: The vector %s was not found.", word.c_str());
        return;
    }
    if (!v->has_data() || v->length < 1) {
        script_fprintf(Stream::Err, "Error: The vector %s has no data.", word.c_str());
        return;
    }
    if (v->length != 1) {
        script_fprintf(Stream::Err, "Error: The vector %s has nore than one element.", word.c_str());
        return;
    }
    // Nine significant digits. A complex point gives its real part, so that
    // the field still reads as a number.
    const std::string text =
        number_text(9 - 3, v->realpart(0)) + " " + vec_get_units_text(v) + " " + label.value_or(v->name);
    graph().load_accumulator(text);
}

void com_askvalues(const Words& words)
{
    if (words.size() % 2 != 0) {
        script_fprintf(Stream::Err, "Error: Invalid 'askvalues' statement.");
        return;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2)
        pairs.emplace_back(words[i], text_unquote(words[i + 1]));
    const std::optional<std::string> answer = graph().ask_values(pairs);
    if (!answer) {
        script_fprintf(Stream::Err, "Error: Input not provided for 'askvalues'.");
        return;
    }
    ScriptPlot* remembered = plot_cur();
    std::size_t start = 0;
    while (start < answer->size()) {
        std::size_t end = answer->find('\n', start);
        if (end == std::string::npos)
            end = answer->size();
        std::string line = answer->substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            assign_answer(line);
        start = end + 1;
    }
    plot_cur_set(remembered);
}

void com_assertvalid(const Words& words)
{
    for (const std::string& word : words) {
        if (vec_find_qualified(word))
            continue;
        graph().set_update_flag(1);
        const ScriptVector* v = vec_get(word);
        graph().set_update_flag(0);
        if (!v) {
            script_fprintf(Stream::Err, "Error: no such vector %s\n", word.c_str());
            return;
        }
    }
}

int dsp_write_words(const Words& words)
{
    double value = 0;
    if (words.size() < 2 || !leading_double(words[1], value))
        return Hooks::kDspNotANumber;
    return graph().write_dsp(words[0], value);
}

void com_writedspmem(const Words& words)
{
    double value = 0;
    if (!leading_double(words[1], value))
        return;
    const std::string& name = words[0];
    graph().set_update_flag(1);
    const int answer = graph().write_dsp(name, value);
    graph().set_update_flag(0);
    switch (answer) {
    case Hooks::kDspNoSuchName:
        script_fprintf(Stream::Err, "Error: %s is not a valid memory name.\n", name.c_str());
        break;
    case Hooks::kDspNotWritten: script_fprintf(Stream::Err, "Error: The DSP memory could not be written.\n"); break;
    case Hooks::kDspReadOnly:
        script_fprintf(Stream::Err, "Error: The variable \"%s\" is Read Only.\n", name.c_str());
        break;
    default: break;
    }
}

void com_msgbox(const Words& words)
{
    std::string text = words_join(words);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!graph().message_box(message_box_text(text)))
        abort_flag_set(true);
}

void com_beep(const Words& words)
{
    using Kind = Hooks::BeepKind;
    static constexpr std::pair<const char*, Kind> kKinds[] = {
        {"que", Kind::Question},
        {"exc", Kind::Exclamation},
        {"sta", Kind::Asterisk},
        {"sto", Kind::Hand},
    };
    Kind kind = Kind::Default;
    if (!words.empty()) {
        const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                         [&](const auto& k) { return text_prefix(k.first, words[0]); });
        if (found != std::end(kKinds))
            kind = found->second;
    }
    graph().beep(kind);
}

void com_printf(const Words& words)
{
    sink().output(printf_text(words) + "\r\n");
    script_pump_messages();
}

} // namespace script
