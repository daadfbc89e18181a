// One script line from text to command: normalising, words, history and
// aliases, substitutions, ';' statements, redirection and the command table.
#include <cstring>
#include <new>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "script/script.h"
#include "script/script_state.h"

// Takes script text to running commands. run_script_text walks a text line by line through
// cp_evloop; evloop_line tidies the line, gets its words from getcommand and passes them to
// control_add_line. docommand takes words through the substitutions, cuts them at ';' and gives
// the statements to run_statement, which finds the table row and calls its handler. The depth
// counts in the shared state tell the outermost run from a nested one, and queued text waits until
// both are zero.
extern "C" char** environ;

namespace script {

void control_add_line(const Words& words);

namespace {

const char* const kCallForm[] = {
    "setcursor", "movecursorright", "movecursorleft", "settrigger", "setnthtrigger", "settriggera", "setnthtriggera",
    "fftinit",   "timetofreq",      "freqtotime",     "timetowave", "wavetotime",    "pwl",         "poly",
    "filter",    "wavefilter",      "rotate"};

bool debug_on()
{
    return settings().debug_cshpar || settings().cpdebug;
}

// Splits "rotate(a, b)" into rotate, a and b. A ')' does not end a word, so "pwl(v(1), 2)" keeps
// v(1) whole; just the last word gives up one ')', the call's own.
Words call_form_split(std::string_view line, std::size_t start, const std::string& cmd)
{
    Words w{cmd};
    std::size_t p = start;
    bool call = false;
    if (p < line.size() && line[p] == '(') {
        call = true;
        ++p;
    }
    auto skip_before = [&]() {
        while (p < line.size() && std::strchr(" \t),=", line[p]))
            ++p;
    };
    skip_before();
    while (p < line.size()) {
        std::size_t s = p;
        while (p < line.size() && !std::strchr(" \t,=", line[p]))
            ++p;
        w.emplace_back(line.substr(s, p - s));
        while (p < line.size() && std::strchr(" \t=),", line[p]))
            ++p;
    }
    if (call && w.size() > 1 && !w.back().empty() && w.back().back() == ')')
        w.back().pop_back();
    return w;
}

} // namespace

void set_simulator_hooks(SimulatorHooks* hooks)
{
    state().simulator = hooks;
}

SimulatorHooks* simulator_hooks()
{
    return state().simulator;
}

void set_os_escape_allowed(bool allowed)
{
    state().os_escape_allowed = allowed;
}

bool os_escape_allowed()
{
    return state().os_escape_allowed;
}

// Copies what the program prints, errors included, to the script's output. Gives its exit status,
// or -1 when it could not be started or was ended by a signal.
int run_program(const Words& words)
{
    if (words.empty() || words[0].empty())
        return -1;
    // argv points into these copies, so args must not change or go away before the spawn.
    std::vector<std::string> args(words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While this process held the write end, the read loop below would never see the end of the
    // output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buf[4096];
    ssize_t n;
    // Reading comes before waitpid: a child that fills the pipe blocks until it is emptied, and
    // waiting first would then never end.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        script_fputs(std::string_view(buf, static_cast<std::size_t>(n)), Stream::Out);
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the pointer, not a copy: the words must stay alive as long as it is set.
void cp_set_current_event(const Words* words)
{
    state().current_event = words;
}

// version, setquery and printevent serve a linked simulator, which this
// interpreter does not have: they do nothing.
void com_simulator_only(const Words&) {}

void prompt_which(const Words& words, const ScriptCommand& row)
{
    if (!words.empty())
        return;
    const char* prompt = std::strcmp(row.name, "let") == 0 ? "which vector" : "which variable";
    script_fprintf(Stream::Out, "%s: ", prompt);
}

// Runs the handler in spite of the missing arguments, so the handler must cope with them.
void prompt_pass(const Words& words, const ScriptCommand& row)
{
    if (row.handler)
        row.handler(words);
}

void prompt_empty(const Words&, const ScriptCommand&) {}

// The first word, cut at a blank, bracket, comma or '=', decides how the whole line is split. The
// history is given the words from before alias expansion.
Words getcommand(std::string_view line, bool& eof)
{
    eof = false;
    if (debug_on())
        script_fprintf(Stream::Err, "calling getcommand %s\n", std::string(line).c_str());
    std::size_t p = 0;
    while (p < line.size() && std::strchr(" \t(),=", line[p]))
        ++p;
    std::size_t e = p;
    while (e < line.size() && !std::strchr(" \t(),=", line[e]))
        ++e;
    std::string first(line.substr(p, e - p));
    Words words;
    bool callform = false;
    for (const char* c : kCallForm)
        if (first == c)
            callform = true;
    if (callform)
        words = call_form_split(line, e, first);
    else
        words = cp_readwords(line);
    if (words.empty() || words[0].empty())
        return words;
    if (!history_subst(words))
        return words;
    if (!words.empty() && !words[0].empty())
        history_add(0, words);
    words = expand_command_aliases(words);
    history_drop_last();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Joins an argument list that was split at its comma: "getcursory(a" and "b)" become
        // "getcursory(a,b)". The joined word is cut to 127 characters.
        if (text_prefix("getcursory", w) && !text_prefix("getcursory0", w) && !text_prefix("getcursory1", w) &&
            w.find(',') == std::string::npos && i + 1 < words.size()) {
            std::string joined = w + "," + words[i + 1];
            if (joined.size() > 127)
                joined.resize(127);
            words[i] = joined;
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
    if (debug_on()) {
        script_fputs("getcommand ", Stream::Out);
        wordlist_print(words, Stream::Out);
        script_fputc('\n', Stream::Out);
    }
    return words;
}

static void debug_words(const char* stage, const Words& words)
{
    if (!debug_on())
        return;
    std::string s = std::string(stage) + " : [ ";
    for (const auto& w : words)
        s += w + " ";
    s += "]\n";
    script_fputs(s, Stream::Err);
}

// st must not be empty, as its first word is read at once. The linked simulator is asked first;
// assignments, unknown words and the table's handlers follow in that order.
static void run_statement(Words st)
{
    // Ends the redirection of the statement before, so that in "a > f; b" the output of b does not
    // go to f.
    io_reset();
    if (st[0] != "stop" && !io_redirect(st))
        return;
    for (auto& w : st)
        text_clear_quotes(w);
    if (SimulatorHooks* simulator = simulator_hooks(); simulator && simulator->command(st))
        return;
    if (st.empty())
        return;
    const ScriptCommand* row = command_lookup(st[0]);
    Words args(st.begin() + 1, st.end());
    // "gain = 5" assigns when gain is no command with a handler; com_let gets the whole statement,
    // name included.
    if (!row->handler && !args.empty() && args[0] == "=") {
        com_let(st);
        return;
    }
    // An unknown word is tried as a program if both switches allow it. Unless that ends with
    // status 0, the statement is printed as an expression: "v(1) + 2" reaches com_print as the
    // single word "v(1)+2".
    if (!row->name) {
        std::string joined = words_join(st);
        if (settings().unixcom && os_escape_allowed() && run_program(st) == 0)
            return;
        // A leading '.' is passed over silently unless a digit follows: ".tran 1n" prints nothing,
        // ".5*2" is printed.
        if (joined.size() > 0 && joined[0] == '.' && !(joined.size() > 1 && joined[1] >= '0' && joined[1] <= '9'))
            return;
        text_remove_blanks(joined);
        com_print(Words{joined});
        return;
    }
    if (!row->handler) {
        if (row->sim_only)
            script_fprintf(Stream::Err, "%s: command available only in spice\n", st[0].c_str());
        return;
    }
    int n = static_cast<int>(args.size());
    // Such a handler gets exactly one word, and neither the argument counts nor "?" are looked at.
    if (row->one_string) {
        row->handler(Words{words_join(args)});
        return;
    }
    if (n < row->min_args) {
        if (row->prompt)
            row->prompt(args, *row);
        else
            script_fprintf(Stream::Err, "%s: too few args.\n", st[0].c_str());
        return;
    }
    // A max_args of 1000 means no upper limit.
    if (row->max_args != 1000 && n > row->max_args) {
        script_fprintf(Stream::Err, "%s: too many args.\n", st[0].c_str());
        return;
    }
    if (n > 0 && args[0] == "?") {
        script_fprintf(Stream::Out, "Syntax is: %s\n", row->usage);
        return;
    }
    row->handler(args);
}

void docommand(Words words)
{
    if (debug_on()) {
        script_fputs("docommand ", Stream::Err);
        wordlist_print(words, Stream::Err);
        script_fputc('\n', Stream::Err);
    }
    // These two go straight to their handler: no substitution, redirection or argument count
    // applies.
    if (!words.empty() && (words[0] == "homecursors" || words[0] == "printcursors")) {
        const ScriptCommand* row = command_lookup(words[0]);
        if (row->handler)
            row->handler(Words(words.begin() + 1, words.end()));
        return;
    }
    vec_gc();
    if (!variable_substitution(words)) {
        io_reset();
        return;
    }
    debug_words("After variable substitution", words);
    backquote_subst(words);
    debug_words("After backquote substitution", words);
    if (!glob_words(words))
        return;
    debug_words("After globbing", words);
    if (words.empty() || words[0].empty()) {
        io_reset();
        return;
    }
    // The cut comes after the substitutions, so a ';' word that one of them yields separates
    // statements too. Empty statements, as in "a ; ; b", are passed over.
    std::size_t i = 0;
    while (i < words.size()) {
        Words st;
        while (i < words.size() && words[i] != ";")
            st.push_back(words[i++]);
        if (i < words.size())
            ++i; // the ';'
        if (st.empty())
            continue;
        run_statement(st);
    }
    io_reset();
}

bool run_text_lines(std::string_view text, bool nested);
int evloop_line(std::string_view given);

namespace {

// Texts that runs queued run when the outermost line or text has ended, one
// after the other, never nested in the command that queued them.
void run_queued_scripts()
{
    ScriptContext::State& st = state();
    // run_script_text calls this function too, with its own count already lowered again;
    // running_queued is what keeps the text started below from emptying the queue in a nested
    // loop.
    if (st.evloop_depth > 0 || st.text_depth > 0 || st.running_queued)
        return;
    st.running_queued = true;
    // A script that runs itself would go round for ever.
    constexpr int kMostQueuedRuns = 1000;
    for (int runs = 0; !st.queued_script.empty() && !interrupt_pending(); ++runs) {
        if (runs == kMostQueuedRuns) {
            script_fprintf(Stream::Err, "Error: runs was asked %d times in one script; the rest was not run.\n",
                           kMostQueuedRuns);
            break;
        }
        // The queue is emptied before the run, since the text may queue its successor.
        std::string text = std::move(st.queued_script);
        st.queued_script.clear();
        // A script that failed does not go on into what it queued.
        if (!run_script_text(text))
            break;
    }
    st.queued_script.clear();
    st.running_queued = false;
}

} // namespace

void queue_script_text(const std::string& text)
{
    // There is room for one text: a second request before the first has run replaces it.
    state().queued_script = text;
}

// evloop_line has lowered its depth by now. For a line of a longer text, text_depth still holds
// the queue back until that text ends.
int cp_evloop(std::string_view given)
{
    const int said = evloop_line(given);
    run_queued_scripts();
    return said;
}

namespace {

// A ';' outside quotes separates two statements of one line: it becomes a
// word of its own, at which docommand splits the line, so that "echo a;echo
// b" runs both. Inside quotes it is text.
std::string separate_statements(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    char quote = 0;
    for (char c : line) {
        if (quote != 0) {
            // Just the mark that opened the quote closes it, so an apostrophe inside double quotes
            // is text. The ';' in "a;b" stays, while one after the closing mark separates.
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else if (c == ';') {
            out += " ; ";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

int evloop_line(std::string_view given)
{
    ++state().evloop_depth;
    // Lowers the depth on early returns and exceptions too; left raised, it would hold back queued
    // texts.
    struct Depth {
        ~Depth() { --state().evloop_depth; }
    } depth_guard;
    try {
        std::string line(given);
        std::size_t p = 0;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r' || line[p] == '\n'))
            ++p;
        if (p >= line.size())
            return 0;
        if (line[p] == '*' || line[p] == ';')
            return 0;
        line = separate_statements(line);
        // ") )" -> "))"
        std::size_t at = line.find(") )");
        if (at != std::string::npos)
            line.erase(at + 1, 1);
        // Blanks inside [ ] pairs are removed.
        {
            // "x[ 0, 3 ]" becomes "x[0,3]", so blanks do not break up the index when the line is
            // split.
            std::string out;
            int inside = 0;
            for (char c : line) {
                if (c == '[')
                    ++inside;
                else if (c == ']' && inside > 0)
                    --inside;
                if (inside > 0 && c == ' ')
                    continue;
                out.push_back(c);
            }
            line = out;
        }
        for (;;) {
            std::size_t b = line.find(") [");
            if (b == std::string::npos)
                break;
            line.erase(b + 1, 1);
        }
        // Has to happen before run_statement, where io_redirect would meet the '<' and '>'.
        at = line.find("<>");
        if (at != std::string::npos)
            line.replace(at, 2, "!=");
        {
            std::size_t q = line.find_first_not_of(" \t");
            // The brackets round a condition are blanked: "while (v(1) > 2)" leaves v(1) > 2,
            // since the line's last ')' is taken. In "if a > (b)" the '(' does not come first
            // after the keyword, so nothing changes.
            for (const char* kw : {"while", "if", "dowhile", "foreach"}) {
                std::size_t n = std::strlen(kw);
                if (q != std::string::npos && text_prefix_nocase(kw, std::string_view(line).substr(q)) &&
                    q + n <= line.size()) {
                    std::size_t r = line.find_first_not_of(" \t", q + n);
                    if (r != std::string::npos && r > q + n - 1 && line[r] == '(' && (r > q + n || true) &&
                        (q + n == r || line[q + n] == ' ' || line[q + n] == '\t' || line[q + n] == '(')) {
                        std::size_t last = line.rfind(')');
                        if (last != std::string::npos && last > r) {
                            line[r] = ' ';
                            line[last] = ' ';
                        }
                    }
                    break;
                }
            }
        }
        bool eof = false;
        Words words = getcommand(line, eof);
        if (words.empty() || words[0].empty())
            return 0;
        // Device-current rewrite of the first word.
        std::string& w0 = words[0];
        // "i(r1)" becomes "@r1[i]" and "p(r1)" becomes "@r1[p]". The character before decides: in
        // "phi(x)" the "i(" follows a letter, so the word is left alone.
        std::size_t ip = w0.find("i(");
        if (ip == std::string::npos)
            ip = w0.find("p(");
        if (ip != std::string::npos && (ip == 0 || std::strchr(" ()+-*/~^=;:\n,.", w0[ip - 1]))) {
            std::string w = w0;
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i] == '(' && (w[i - 1] == 'i' || w[i - 1] == 'p')) {
                    std::size_t close = w.find(')', i);
                    if (close == std::string::npos)
                        continue;
                    std::string rep = "@" + w.substr(i + 1, close - i - 1) + "[" + w[i - 1] + "]";
                    w.replace(i - 1, close - i + 2, rep);
                    // Moves to the last character of the replacement, so that the scan goes on
                    // behind it.
                    i = i - 1 + rep.size() - 1;
                }
            }
            w0 = w;
        }
        control_add_line(words);
    } catch (const ScriptNoMemory& e) {
        io_reset();
        report_no_memory(e.bytes);
    } catch (const std::bad_alloc&) {
        // A plain bad_alloc does not tell the size asked for, hence the 0. It has to be caught
        // ahead of std::exception, its base.
        io_reset();
        report_no_memory(0);
    } catch (const std::exception& e) {
        io_reset();
        script_fprintf(Stream::Err, "Error: the line could not be run (%s).\n", e.what());
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The interpreter as a whole

bool run_script_text(std::string_view text)
{
    bool ok;
    {
        // The inner block ends the count before run_queued_scripts, which does nothing while a
        // text is being run.
        ++state().text_depth;
        struct Depth {
            ~Depth() { --state().text_depth; }
        } depth_guard;
        ok = run_text_lines(text, state().evloop_depth > 0);
    }
    run_queued_scripts();
    return ok;
}

bool run_text_lines(std::string_view text, bool nested)
{
    ScriptContext::State& session = state();
    // A text run from inside another numbers its own lines; the outer
    // text's line number comes back when it ends.
    const int outer_line = session.reading_line;
    struct LineGuard {
        ScriptContext::State& session;
        int outer_line;
        ~LineGuard() { session.reading_line = outer_line; }
    } line_guard{session, outer_line};
    bool ok = true;
    std::size_t p = 0;
    // p may equal the size: a text that ends in a line break gives a last empty line, on which
    // evloop_line does nothing.
    for (int number = 1; p <= text.size(); ++number) {
        std::size_t e = text.find('\n', p);
        std::string_view line = text.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        session.reading_line = number;
        cp_evloop(line);
        // A nested run leaves the request pending, so the enclosing runs stop as well.
        if (interrupt_pending()) {
            // The outermost run takes the request back and says so.
            if (!nested) {
                interrupt_clear();
                script_fprintf(Stream::Err, "Error: the script was interrupted; the rest of it was not run.\n");
            }
            ok = false;
            break;
        }
        // Unlike an interrupt, an abort is taken back here at any depth; the caller learns of it
        // from the false result.
        if (abort_flag()) {
            abort_flag_set(false);
            ok = false;
            break;
        }
        if (script_error_flag()) {
            ok = false;
            break;
        }
        if (e == std::string_view::npos)
            break;
        p = e + 1;
    }
    // A nested text must not reset the control state under the line that started it.
    if (!nested)
        control_reset();
    return ok;
}

} // namespace script
