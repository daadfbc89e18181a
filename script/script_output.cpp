// The interpreter's three streams, its writers and the stop and abort flags.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <span>

#include "script/script.h"
#include "script/script_state.h"

namespace script {

namespace {

// Carries the interpreter's text out and keeps its stop flags, all in the session state that
// state() returns. Formatted text is cut to a bounded buffer, then send writes it to the
// redirected file of its stream, or to the session's sink when there is none. output_printf and
// console_printf go straight to the sink and so ignore redirection. io_redirect opens the files a
// command names and strips those words, and io_reset closes them again afterwards. The interrupt
// flag is separate from the abort flag: it is atomic and can be read with no session active.
static_assert(std::atomic<bool>::is_always_lock_free, "an interruption must be safe from a signal handler");

// Formats into buffer, cut to what it holds; nothing when formatting fails.
std::optional<std::string_view> vformat(std::span<char> buffer, const char* format, va_list ap)
    __attribute__((format(printf, 2, 0)));
std::optional<std::string_view> vformat(std::span<char> buffer, const char* format, va_list ap)
{
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, ap);
    if (n < 0)
        return std::nullopt;
    // vsnprintf returns the length the full text would have had, so a longer one is cut to size -
    // 1, the last place being the terminator's: 5000 characters into 4096 bytes give a view of
    // 4095. The view points into the buffer and holds only until that is reused.
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(n), buffer.size() - 1);
    return std::string_view(buffer.data(), length);
}

// A redirected error stream skips the sink and with it the search for "ERROR", so only text that
// goes to the sink can raise the abort flag here. The search heeds case: "Error: stack overflow"
// leaves the flag alone.
void send(Stream stream, std::string_view text)
{
    ScriptContext::State& session = state();
    std::FILE* f = stream == Stream::Err ? session.redirected_err : session.redirected_out;
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
    } else if (stream == Stream::Err) {
        session.sink->error(text);
        if (text.find("ERROR") != std::string_view::npos)
            session.abort_requested = true;
    } else {
        session.sink->output(text);
    }
    // Each write gives the graph hooks a turn at their messages, so code behind the hooks can run
    // before the writer returns.
    script_pump_messages();
}

} // namespace

// Null selects the session's discarding sink, so the writers can use the pointer without a test.
// Only the pointer is stored: the sink must live as long as it is set.
void set_sink(ScriptSink* s)
{
    ScriptContext::State& session = state();
    session.sink = s ? s : &session.discarding_sink;
}

ScriptSink& sink()
{
    return *state().sink;
}

// Null brings back the session's default hooks; graph() and script_pump_messages() dereference the
// pointer unchecked.
void set_graph_hooks(GraphHooks* hooks)
{
    ScriptContext::State& session = state();
    session.graph_hooks = hooks ? hooks : &session.default_graph_hooks;
}

GraphHooks& graph()
{
    return *state().graph_hooks;
}

// Formats into a buffer of the call's own and sends the text to the stream.
static int send_formatted(Stream stream, const char* format, va_list ap)
{
    // Cleared before formatting, so a formatted write resets the flag even when nothing can be
    // formatted. script_fputs and script_fputc do not touch it.
    state().error_flag = 0;
    char buffer[4096];
    std::optional<std::string_view> text = vformat(buffer, format, ap);
    if (!text)
        return 0;
    send(stream, *text);
    return static_cast<int>(text->size());
}

// Returns the number of characters sent, at most 4095, or 0 when formatting fails.
int script_fprintf(Stream stream, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int written = send_formatted(stream, format, ap);
    va_end(ap);
    return written;
}

int script_fputs(std::string_view text, Stream stream)
{
    send(stream, text);
    return 0;
}

void script_fputc(char c, Stream stream)
{
    send(stream, std::string_view(&c, 1));
}

int script_error_flag()
{
    return state().error_flag;
}

void script_error_flag_set(int value)
{
    state().error_flag = value;
}

// The count goes up before the text is formatted, so a message that cannot be formatted still
// counts.
void warn_no_value(const char* format, ...)
{
    ++state().no_value_warnings;
    va_list ap;
    va_start(ap, format);
    send_formatted(Stream::Err, format, ap);
    va_end(ap);
}

int no_value_warnings()
{
    return state().no_value_warnings;
}

bool is_failure_report(std::string_view text)
{
    // Text of nothing but blanks and line ends is no failure. A leading "warning" wins over the
    // marks below: "Warning: x not found" is not a failure, "Error: x not found" is. The marks
    // must be in lower case, as they are looked for in a lowered copy.
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    text.remove_prefix(start);
    if (text_prefix_nocase("warning", text))
        return false;
    // The interpreter's other reports of a refused statement; they do not
    // all say "error".
    static constexpr std::string_view kFailureMarks[] = {
        "error",          "not enough memory", "too few args",  "too many args", "not found",
        "bad substitute", "bad pattern",       "only in spice", "excuse me",
    };
    std::string lower(text);
    text_lower(lower);
    return std::any_of(std::begin(kFailureMarks), std::end(kFailureMarks),
                       [&](std::string_view mark) { return lower.find(mark) != std::string::npos; });
}

bool abort_flag()
{
    return state().abort_requested;
}

void abort_flag_set(bool value)
{
    state().abort_requested = value;
}

// Goes through active_state(), which may be null; the answer is then false. The relaxed load
// orders nothing else, so a caller that sees true may not conclude that other data written before
// the flag is visible.
bool interrupt_pending() noexcept
{
    const ScriptContext::State* s = active_state();
    return s && s->interrupt_requested.load(std::memory_order_relaxed);
}

void interrupt_clear() noexcept
{
    if (ScriptContext::State* s = active_state())
        s->interrupt_requested.store(false);
}

// Formats into a buffer kept in the session, which the next call overwrites, and bypasses send, so
// neither redirection nor the message pump applies.
void output_printf(const char* format, ...)
{
    ScriptContext::State& session = state();
    va_list ap;
    va_start(ap, format);
    std::optional<std::string_view> text = vformat(session.output_format_buffer, format, ap);
    va_end(ap);
    if (text)
        session.sink->output(*text);
}

void console_printf(const char* format, ...)
{
    char buffer[4096];
    va_list ap;
    va_start(ap, format);
    std::optional<std::string_view> text = vformat(buffer, format, ap);
    va_end(ap);
    if (text)
        state().sink->console(*text);
}

// Each character is first cut to seven bits, so the byte 0xE1 becomes 0x61, 'a', and ends as 'A'.
// What is then neither printable nor white space becomes '_'.
void word_to_upper(std::string& text)
{
    for (char& c : text) {
        unsigned char u = static_cast<unsigned char>(c) & 0x7F;
        if (!std::isspace(u) && !std::isprint(u))
            u = '_';
        else if (u >= 'a' && u <= 'z')
            u = static_cast<unsigned char>(u - 'a' + 'A');
        c = static_cast<char>(u);
    }
}

void script_pump_messages()
{
    state().graph_hooks->pump_messages();
}

// Quotes are cleared on a copy, so the caller's words keep theirs. The text goes out in one write,
// with no line end added.
void wordlist_print(const Words& words, Stream stream)
{
    std::string s;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i)
            s.push_back(' ');
        std::string w = words[i];
        text_clear_quotes(w);
        s += w;
    }
    script_fputs(s, stream);
}

void io_reset()
{
    ScriptContext::State& session = state();
    std::FILE*& cur_in = session.redirected_in;
    std::FILE*& cur_out = session.redirected_out;
    std::FILE*& cur_err = session.redirected_err;
    if (cur_in) {
        std::fclose(cur_in);
        cur_in = nullptr;
    }
    if (cur_out) {
        // After ">&" both streams hold the same file; dropping the error pointer first keeps it
        // from being closed twice.
        if (cur_err == cur_out)
            cur_err = nullptr;
        std::fclose(cur_out);
        cur_out = nullptr;
    }
    if (cur_err) {
        std::fclose(cur_err);
        cur_err = nullptr;
    }
    session.err_is_out_file = false;
}

// Takes the redirections out of a command's words: "print x >> log" leaves "print x" and appends
// the output to log. The first word is kept whatever it is. On failure the words are untouched,
// but a file opened before the failure stays in the session state until io_reset.
bool io_redirect(Words& words)
{
    ScriptContext::State& session = state();
    bool gotinput = false, gotoutput = false, goterror = false;
    Words kept;
    if (!words.empty())
        kept.push_back(words[0]);
    std::size_t i = 1;
    while (i < words.size()) {
        const std::string& w = words[i];
        if (!w.empty() && w[0] == '<') {
            if (gotinput) {
                script_fprintf(Stream::Err, "Error: ambiguous input redirect.\n");
                return false;
            }
            gotinput = true;
            if (i + 1 >= words.size()) {
                script_fprintf(Stream::Err, "Error: missing name for input.\n");
                return false;
            }
            const std::string& nm = words[i + 1];
            if (nm.empty() || nm[0] != '<') {
                std::string path = text_unquote(nm);
                text_clear_quotes(path);
                std::FILE* f = std::fopen(path.c_str(), "r");
                if (!f) {
                    script_fprintf(Stream::Err, "Error: can't read %s: %s.\n", path.c_str(),
                                   file_problem_text(errno).c_str());
                    return false;
                }
                if (session.redirected_in)
                    std::fclose(session.redirected_in);
                session.redirected_in = f;
            }
            i += 2;
            continue;
        }
        if (!w.empty() && w[0] == '>') {
            if (gotoutput) {
                script_fprintf(Stream::Err, "Error: ambiguous output redirect.\n");
                return false;
            }
            gotoutput = true;
            // The operator word may hold the whole operator: ">>" appends and
            // ">&" (or ">>&") also sends the error stream, as "> >" and "> &" do.
            std::size_t k = 1;
            bool append = k < w.size() && w[k] == '>';
            k += append ? 1 : 0;
            bool toerr = k < w.size() && w[k] == '&';
            goterror = goterror || toerr;
            ++i;
            if (i >= words.size()) {
                script_fprintf(Stream::Err, "Error: missing name for output.\n");
                return false;
            }
            // Only a bare ">" looks to the next word for the rest of its operator.
            if (!append && !toerr && !words[i].empty() && words[i][0] == '>') {
                append = true;
                ++i;
                if (i >= words.size()) {
                    script_fprintf(Stream::Err, "Error: missing name for output.\n");
                    return false;
                }
            }
            if (!words[i].empty() && words[i][0] == '&') {
                if (goterror) {
                    script_fprintf(Stream::Err, "Error: ambiguous error redirect.\n");
                    return false;
                }
                goterror = true;
                toerr = true;
                ++i;
                if (i >= words.size()) {
                    script_fprintf(Stream::Err, "Error: missing name for output.\n");
                    return false;
                }
            }
            std::string path = text_unquote(words[i]);
            text_clear_quotes(path);
            // "w+" empties an existing file at once, before the command has run.
            std::FILE* f = std::fopen(path.c_str(), append ? "a" : "w+");
            if (!f) {
                // On the process's standard error: the script's error stream may be
                // the file that failed.
                std::fprintf(stderr, "Error: can't write %s: %s.\n", path.c_str(), file_problem_text(errno).c_str());
                return false;
            }
            if (session.redirected_out)
                std::fclose(session.redirected_out);
            session.redirected_out = f;
            // Both streams share one FILE, so their texts land in the order of writing; io_reset
            // relies on finding the two pointers equal.
            if (toerr) {
                session.redirected_err = f;
                session.err_is_out_file = true;
            }
            ++i;
            continue;
        }
        kept.push_back(w);
        ++i;
    }
    words.swap(kept);
    return true;
}

} // namespace script
