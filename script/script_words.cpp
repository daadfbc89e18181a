// The word reader, history references, backquote and brace stages, the
// number reader and the completion keyword store.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "script/script.h"
#include "script/script_state.h"

namespace script {

namespace {

// Splits a script line into words and rewrites word lists in place: history references, backquotes
// and brace groups. A stage that can fail reports it, returns false and leaves one empty word, so
// words[0] still exists. history_subst finds events through history_event, which hands the rest of
// the reference to history_modify; the events, their counter and the substituted flag live in the
// shared session state. glob_words expands braces through the recursive brace_expand and totals
// the size of the whole statement. The number reader scans digits and scale letters without
// touching the position on failure, and the keyword store keeps its words by class in the session
// state.
constexpr std::size_t kMaxWord = 2047;
constexpr std::size_t kMaxLine = 8191;

// Reads the words of one line: blanks, '=', commas outside brackets and
// braces and lone parentheses divide them; quotes hold text together.
class WordReader {
public:
    explicit WordReader(std::string_view text) : text_(text) {}

    // Feeds characters to take until it reports the end of the line, so text after the first
    // newline is not read. The word list is moved out, which makes a reader good for one call.
    Words read()
    {
        while (take(next_char())) {
        }
        // An empty or blank line still gives one empty word, so the result always has a first
        // element.
        if (list_.empty())
            list_.emplace_back();
        return std::move(list_);
    }

private:
    // The next character of the line, with the limits of word and line
    // applied; '\n' at the end of the text.
    int next_char()
    {
        int c = i_ >= text_.size() ? '\n' : static_cast<unsigned char>(text_[i_]);
        // Advances even past the end of the text, so i_ can exceed the size; the other readers of
        // text_ test i_ against the size first.
        ++i_;
        if (c == 27)
            c = '[';
        ++linelen_;
        // The character just read is dropped in favour of a blank, which ends a full word outside
        // parentheses.
        if (word_.size() >= kMaxWord) {
            script_fprintf(Stream::Err, "Warning: word too long.\n");
            c = ' ';
        }
        // Tested after the word limit so that this newline wins. Inside open parentheses a blank
        // does not end a full word, and without this limit an unclosed one at the end of the text
        // would go on yielding blanks.
        if (linelen_ >= kMaxLine) {
            script_fprintf(Stream::Err, "Warning: line too long.\n");
            c = '\n';
        }
        // Must come before the mask below, which would turn 255 into 127.
        if (c == 4 || c == 255) {
            // An end-of-input byte inside a script line ends the line only.
            script_fprintf(Stream::Err, "Error: end-of-input character in a script line, rest of line ignored.\n");
            c = '\n';
        }
        // Plain characters are cut to seven bits, since the high bit is the mark that single
        // quotes and Control-V put on literal characters.
        if (c != '"' && c != '`' && c != '\'')
            c &= 127;
        return c;
    }

    // Ends the current word. An empty one is not stored, so runs of blanks give no empty words.
    void store()
    {
        if (!word_.empty())
            list_.push_back(word_);
        word_.clear();
    }

    // One character; false once the line has ended.
    bool take(int c)
    {
        if (c == 22) { // Control-V: the next character is taken literally
            take_literal();
            return true;
        }
        // An @ opens a new word outside parentheses unless a dot stands before it: a@b reads as a
        // and @b, while a.@b stays one word. The @ itself is then handled below like other text.
        if (c == '@' && !word_.empty() && depth_ == 0 && prev_ != '.')
            store();
        // An equals sign splits even inside parentheses: a=b gives the three words a, = and b.
        if (c == '=') {
            store();
            word_.push_back('=');
            store();
            prev_ = '=';
            return true;
        }
        // Must run before count_nesting: a lone parenthesis leaves depth_ alone, so the blanks of
        // a list such as ( 1 two 3 ) still divide its words.
        if (take_lone_paren(c))
            return true;
        count_nesting(c);
        if (take_divider(c))
            return true;
        if (c == '\n' || c == '\r') {
            store();
            return false;
        }
        if (c == '"' || c == '`' || c == '\'')
            return take_quote(static_cast<char>(c));
        word_.push_back(static_cast<char>(c));
        prev_ = static_cast<char>(c);
        return true;
    }

    // Marks the character after Control-V with the high bit and appends it directly, so a blank or
    // quote there neither divides nor opens anything. At the end of the text nothing is added.
    void take_literal()
    {
        if (i_ < text_.size()) {
            word_.push_back(static_cast<char>(static_cast<unsigned char>(text_[i_]) | 0x80));
            ++i_;
            ++linelen_;
        }
        prev_ = 22;
    }

    // A parenthesis standing alone between blanks is a word of its own (the
    // list form of set: set x = ( 1 two 3 )).
    bool take_lone_paren(int c)
    {
        if ((c != '(' && c != ')') || !word_.empty())
            return false;
        char nextc = i_ < text_.size() ? text_[i_] : '\n';
        if (nextc != ' ' && nextc != '\t' && nextc != '\n' && nextc != '\r')
            return false;
        list_.push_back(std::string(1, static_cast<char>(c)));
        prev_ = static_cast<char>(c);
        return true;
    }

    // Tracks how deep the reader is inside parentheses and braces, which take_divider consults. A
    // closing brace without an open one is ignored, so braces_ does not go below zero.
    void count_nesting(int c)
    {
        if (c == '(')
            ++depth_;
        else if (c == ')')
            --depth_;
        if (c == '{')
            ++braces_;
        else if (c == '}' && braces_ > 0)
            --braces_;
    }

    // A blank, or a comma outside parentheses and braces (a comma between
    // braces belongs to a brace alternative), ends a word.
    bool take_divider(int c)
    {
        // A comma with no word before it is not a divider but starts the next word: a,,b gives a
        // and then ,b.
        if (c == ',' && depth_ < 1 && braces_ == 0 && !word_.empty()) {
            store();
            prev_ = ',';
            return true;
        }
        // Blanks inside parentheses vanish without ending the word, so f(a, b) becomes the one
        // word f(a,b). Braces do not protect blanks: {a, b} splits into {a, and b}.
        if (c == ' ' || c == '\t') {
            if (!word_.empty() && depth_ == 0)
                store();
            prev_ = static_cast<char>(c);
            return true;
        }
        return false;
    }

    // Double quotes and backquotes stay around their text; single quotes
    // go and mark each character they hold. False when the line ends first.
    bool take_quote(char q)
    {
        const bool single = q == '\'';
        if (!single)
            word_.push_back(q);
        // When the line ends before the closing quote, what was gathered is stored and reading
        // stops. Reaching the limit counts as closed instead, so a double quote or backquote still
        // gets its partner and the rest is read as ordinary text.
        if (take_quoted(q, single ? kMaxWord : 2046, single ? 0x80 : 0)) {
            store();
            return false;
        }
        if (!single)
            word_.push_back(q);
        prev_ = q;
        return true;
    }

    // Takes the quoted text up to the closing quote q (at most limit
    // characters), each character or-ed with mark; true when the line or
    // the text ends first.
    bool take_quoted(char q, std::size_t limit, unsigned char mark)
    {
        std::size_t quoted = 0;
        for (;;) {
            if (i_ >= text_.size() || text_[i_] == '\n')
                return true;
            char d = text_[i_++];
            ++linelen_;
            if (d == q)
                return false;
            // Quoted text bypasses next_char, so neither its mask nor its word limit applies and
            // the quoted count is the bound here. With the mark 0x80 the letter a (0x61) is stored
            // as 0xE1.
            word_.push_back(static_cast<char>(static_cast<unsigned char>(d) | mark));
            if (++quoted >= limit)
                return false;
        }
    }

    // A view, not a copy: the text must outlive the reader.
    std::string_view text_;
    std::size_t i_ = 0;
    Words list_;
    std::string word_;
    std::size_t linelen_ = 0;
    int depth_ = 0;
    int braces_ = 0;
    // The character handled last, kept so that take can recognise a dot before an @.
    char prev_ = 0;
};

} // namespace

Words cp_readwords(std::string_view text)
{
    return WordReader(text).read();
}

// ---------------------------------------------------------------------------
// History

static bool history_modify(Words& event, std::string_view& rest)
{
    for (;;) {
        std::size_t k = rest.find_first_of(":^$*-%");
        // Modifiers start at the first selector character or a digit after ':'.
        if (rest.empty())
            return true;
        if (rest[0] == ':') {
            rest.remove_prefix(1);
            if (rest.empty())
                return true;
        } else if (k != 0) {
            return true;
        }
        int n = static_cast<int>(event.size());
        char c = rest[0];
        if (c == '$') {
            Words w{event.empty() ? std::string() : event.back()};
            event = w;
            rest.remove_prefix(1);
        } else if (c == '*') {
            // With no words after the first there is nothing to select, and this fails without a
            // message.
            if (n <= 1)
                return false;
            event.erase(event.begin());
            rest.remove_prefix(1);
        } else if (c == '-') {
            rest.remove_prefix(1);
            int m = n - 1;
            if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
                m = static_cast<int>(text_leading_number(rest));
                while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])))
                    rest.remove_prefix(1);
                if (m > n - 1)
                    m = n - 1;
            }
            // Keeps words 0 to m. Because m was limited to the last index, this resize only
            // shrinks the event.
            event.resize(static_cast<std::size_t>(m + 1));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // A range of word numbers counted from 0. For the event print v1 v2 v3, :1-2 gives v1
            // v2 and :2* gives v2 v3. A start past the last word is an error, while an end past it
            // is pulled back to the last word. An end below the start leaves the event empty.
            int kk = static_cast<int>(text_leading_number(rest));
            while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])))
                rest.remove_prefix(1);
            if (kk > n - 1) {
                script_fprintf(Stream::Err, "Error: bad event number %d\n", kk);
                return false;
            }
            int m = kk;
            if (!rest.empty() && rest[0] == '-') {
                rest.remove_prefix(1);
                m = static_cast<int>(text_leading_number(rest));
                while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])))
                    rest.remove_prefix(1);
                if (m > n - 1)
                    m = n - 1;
            } else if (!rest.empty() && rest[0] == '*') {
                rest.remove_prefix(1);
                m = n - 1;
            }
            Words w;
            for (int j = kk; j <= m; ++j)
                w.push_back(event[static_cast<std::size_t>(j)]);
            event = w;
        } else if (c == 'p') {
            // Printing returns false on purpose: history_subst then hands back an empty word, so
            // the event is shown but not passed on.
            wordlist_print(event, Stream::Out);
            script_fputc('\n', Stream::Out);
            return false;
        } else if (c == 's') {
            if (rest.size() < 2) {
                script_fprintf(Stream::Err, "Bad substitute.\n");
                return false;
            }
            // The character after s is the delimiter, whatever it is. The closing one may be
            // missing, in which case the new text runs to the end.
            char d = rest[1];
            std::string_view r = rest.substr(2);
            std::size_t e1 = r.find(d);
            if (e1 == std::string_view::npos) {
                script_fprintf(Stream::Err, "Bad substitute.\n");
                return false;
            }
            std::string oldt(r.substr(0, e1));
            r.remove_prefix(e1 + 1);
            std::size_t e2 = r.find(d);
            std::string newt(r.substr(0, e2));
            rest = e2 == std::string_view::npos ? std::string_view() : r.substr(e2 + 1);
            // Only the first match in the first word containing the old text is replaced. No
            // match, or an empty old text, leaves the event as it is without an error.
            for (auto& w : event) {
                std::size_t at = w.find(oldt);
                if (at != std::string::npos && !oldt.empty()) {
                    w.replace(at, oldt.size(), newt);
                    break;
                }
            }
        } else {
            script_fprintf(Stream::Err, "Error: %s: bad modifier.\n", std::string(rest).c_str());
            return false;
        }
    }
}

// Resolves the text after an exclamation mark to an event and copies its words, modified, to out.
// ev points into the history list, so the list must not change before the words are copied.
static bool history_event(std::string_view text, Words& out)
{
    ScriptContext::State& session = state();
    const HistoryEvent* ev = nullptr;
    if (!text.empty() && text[0] == '!') {
        if (session.history.empty()) {
            script_fprintf(Stream::Err, "0: event not found.\n");
            return false;
        }
        ev = &session.history.back();
        text.remove_prefix(1);
    } else if (text.empty()) {
        // A bare exclamation mark at the end of a word stands for itself.
        out = Words{"!"};
        session.history_substituted = false;
        return true;
    } else if (text[0] == '-' && text.size() > 1 && std::isdigit(static_cast<unsigned char>(text[1]))) {
        int n = static_cast<int>(text_leading_number(text.substr(1)));
        text.remove_prefix(1);
        while (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
            text.remove_prefix(1);
        // The counter holds the number of the next event, so -1 is the latest: with the counter at
        // 8 it selects event 7.
        for (auto& e : session.history)
            if (e.number == session.event_counter - n)
                ev = &e;
        if (!ev) {
            script_fprintf(Stream::Err, "%d: event not found.\n", session.event_counter - n);
            return false;
        }
    } else if (text[0] == '?') {
        text.remove_prefix(1);
        std::size_t close = text.find('?');
        std::string pat(text.substr(0, close));
        if (pat.empty()) {
            script_fprintf(Stream::Err, "Bad pattern specification.\n");
            return false;
        }
        // Searches from the newest event back; the inner break leaves only the words loop, and the
        // test of ev ends the outer one.
        for (auto it = session.history.rbegin(); it != session.history.rend() && !ev; ++it)
            for (auto& w : it->words)
                if (w.find(pat) != std::string::npos) {
                    ev = &*it;
                    break;
                }
        if (!ev) {
            script_fprintf(Stream::Err, "%s: event not found.\n", pat.c_str());
            return false;
        }
        // Without a closing question mark the pattern has taken all the text, so there are no
        // modifiers to apply.
        if (close == std::string_view::npos) {
            out = ev->words;
            return true;
        }
        text.remove_prefix(close + 1);
    } else if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        int n = static_cast<int>(text_leading_number(text));
        while (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
            text.remove_prefix(1);
        for (auto& e : session.history)
            if (e.number == n)
                ev = &e;
        if (!ev) {
            script_fprintf(Stream::Err, "%d: event not found.\n", n);
            return false;
        }
    } else {
        // The prefix ends at the first selector character. It is empty when the reference starts
        // with one, and then the newest event is taken: !$ gives the last word of the latest
        // event.
        std::size_t end = text.find_first_of(":^$*-%");
        std::string prefix(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
        for (auto it = session.history.rbegin(); it != session.history.rend(); ++it)
            if (prefix.empty() || (!it->words.empty() && text_prefix(prefix, it->words[0]))) {
                ev = &*it;
                break;
            }
        if (!ev) {
            if (prefix.empty())
                script_fprintf(Stream::Err, "Event not found.\n");
            else
                script_fprintf(Stream::Err, "%s: event not found.\n", prefix.c_str());
            return false;
        }
    }
    out = ev->words;
    session.history_substituted = true;
    if (!history_modify(out, text))
        return false;
    // Text the modifiers did not use joins the last word: after print v, the reference !!x gives
    // print vx.
    if (!text.empty() && !out.empty())
        out.back() += std::string(text);
    return true;
}

// Acts only on a line whose first word begins with ^; other lines return unchanged, exclamation
// marks included. With print v1 as the last event, ^v1^v2 becomes !!:s^v1^v2 and results in print
// v2.
bool history_subst(Words& words)
{
    state().history_substituted = false;
    if (words.empty() || words[0].empty() || words[0][0] != '^')
        return true;
    words[0] = std::string("!!:s") + words[0];
    Words result;
    for (const auto& w : words) {
        std::size_t bang = w.find('!');
        if (bang == std::string::npos) {
            result.push_back(w);
            continue;
        }
        Words ev;
        if (!history_event(std::string_view(w).substr(bang + 1), ev)) {
            words.clear();
            words.emplace_back();
            return false;
        }
        if (ev.empty())
            ev.emplace_back();
        // Text before the exclamation mark is glued to the first word of the event, which is why
        // an empty event gets one empty word above.
        ev[0] = w.substr(0, bang) + ev[0];
        result.insert(result.end(), ev.begin(), ev.end());
    }
    words = result;
    return true;
}

// Numbers the event from the session counter and ignores the argument. The oldest events go first
// once the list exceeds the setting by more than one: a size of 100 keeps 101, and a negative size
// counts as 0 and keeps one.
void history_add(int /*event*/, const Words& words)
{
    ScriptContext::State& session = state();
    session.history.push_back({session.event_counter, words});
    int maxlen = settings().history_size;
    if (maxlen < 0)
        maxlen = 0;
    while (static_cast<int>(session.history.size()) > maxlen + 1)
        session.history.erase(session.history.begin());
    ++session.event_counter;
}

// Removes the newest event but leaves the counter alone, so the next event does not reuse its
// number.
void history_drop_last()
{
    if (!state().history.empty())
        state().history.pop_back();
}

bool history_substituted()
{
    return state().history_substituted;
}

// Removes the backquote characters and keeps the text between them; nothing is run. The number of
// words stays the same, even if a word becomes empty.
void backquote_subst(Words& words)
{
    for (auto& w : words) {
        if (w.find('`') == std::string::npos)
            continue;
        std::string out;
        for (char c : w)
            if (c != '`')
                out.push_back(c);
        w.swap(out);
    }
}

namespace {

// Alternatives inside alternatives are expanded by recursion, one level of
// it per brace: deeper nesting is refused before it can use up the stack.
constexpr int kMaxBraceNesting = 64;
// A runaway expansion stops growing past this many words.
constexpr std::size_t kMaxBraceWords = 100000;

// The words of a brace expansion while it grows. Every byte it builds, the
// words of each step included, counts against the most one statement may
// hold: a word of many groups would otherwise rebuild its words once per
// group, without end in sight.
class BraceWords {
public:
    // Starts with one empty word rather than none, because append and combine can only extend
    // words that exist.
    Words words{std::string()};

    // Appends text to every word; false (with the message) past the limit.
    bool append(std::string_view text)
    {
        if (!grow(text.size() * words.size()))
            return false;
        for (auto& w : words)
            w.append(text);
        return true;
    }

    // Each word followed by each alternative in turn.
    bool combine(const Words& alternatives)
    {
        Words next;
        for (const auto& p : words)
            for (const auto& e : alternatives) {
                // The break leaves only the inner loop, but the size test then stops each later
                // pass at once. The growth halts at 100001 words and still succeeds; glob_words
                // makes the final check.
                if (next.size() > kMaxBraceWords)
                    break;
                if (!grow(p.size() + e.size()))
                    return false;
                next.push_back(p + e);
            }
        words.swap(next);
        return true;
    }

private:
    bool grow(std::size_t more)
    {
        // Compares by subtraction so that the sum cannot overflow; bytes_ never exceeds the limit,
        // so the difference does not wrap. For a{b,c} the append of a costs 1 byte and the
        // combination ab, ac costs 4, 5 in total.
        if (more > kMaxStatementBytes - bytes_) {
            report_statement_too_long(StatementLimit::Bytes);
            return false;
        }
        bytes_ += more;
        return true;
    }

    std::size_t bytes_ = 0;
};

// The alternatives of the brace group that opens at word[i]; end is left at
// its closing brace. False (with the message) when it is not closed.
bool brace_alternatives(const std::string& word, std::size_t i, Words& alts, std::size_t& end)
{
    int depth = 0;
    std::string cur;
    for (end = i; end < word.size(); ++end) {
        char d = word[end];
        if (d == '{') {
            if (depth > 0)
                cur.push_back(d);
            ++depth;
        } else if (d == '}') {
            --depth;
            if (depth == 0)
                break;
            cur.push_back(d);
        } else if (d == ',' && depth == 1) {
            alts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(d);
        }
    }
    if (end >= word.size()) {
        script_fprintf(Stream::Err, "Error: missing }.\n");
        return false;
    }
    alts.push_back(std::move(cur));
    return true;
}

// Alternates between plain text, appended to every partial word, and groups, whose alternatives
// are expanded first and then combined. a{b,c{d,e}}f grows from a to ab, acd, ace and ends as abf,
// acdf, acef. out is assigned only on success.
bool brace_expand(const std::string& word, Words& out, int nesting)
{
    if (nesting > kMaxBraceNesting) {
        script_fprintf(Stream::Err, "Error: braces nested more than %d deep.\n", kMaxBraceNesting);
        return false;
    }
    BraceWords partial;
    std::size_t i = 0;
    while (i < word.size()) {
        const std::size_t open = std::min(word.find('{', i), word.size());
        if (!partial.append(std::string_view(word).substr(i, open - i)))
            return false;
        if (open == word.size())
            break;
        Words alts;
        std::size_t close = open;
        if (!brace_alternatives(word, open, alts, close))
            return false;
        Words expanded;
        // Each alternative yields at least one word, an empty one included, so combine never
        // receives an empty list that would wipe out the partial words.
        for (const auto& a : alts) {
            Words sub;
            if (!brace_expand(a, sub, nesting + 1))
                return false;
            expanded.insert(expanded.end(), std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
        }
        if (!partial.combine(expanded))
            return false;
        i = close + 1;
    }
    out = std::move(partial.words);
    return true;
}

} // namespace

// Expands the braces of each word in order; words without an opening brace are moved over
// unchanged. The limits apply to the running totals of the statement, so many modest words can
// fail together.
bool glob_words(Words& words)
{
    Words result;
    std::size_t bytes = 0;
    for (auto& w : words) {
        Words ex;
        bool expanded = true;
        if (w.find('{') == std::string::npos)
            ex.push_back(std::move(w));
        else
            expanded = brace_expand(w, ex, 1);
        for (auto& e : ex) {
            bytes += e.size();
            result.push_back(std::move(e));
        }
        // Skipped when brace_expand has failed, as it has already printed its own message.
        if (expanded && (bytes > kMaxStatementBytes || result.size() > kMaxStatementWords)) {
            report_statement_too_long(bytes > kMaxStatementBytes ? StatementLimit::Bytes : StatementLimit::Words);
            expanded = false;
        }
        if (!expanded) {
            words.clear();
            words.emplace_back();
            return false;
        }
    }
    words.swap(result);
    return true;
}

static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads sign, digits, fraction, scale letter or exponent, then unit letters. pos and value are
// written only on success, so a caller can try another reading from the same place. With whole
// set, nothing may follow the scale: 10k passes and 10kohm does not.
bool numparse(std::string_view s, std::size_t& pos, double& value, bool whole)
{
    std::size_t p = pos;
    double sign = 1.0;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        if (s[p] == '-')
            sign = -1.0;
        ++p;
    }
    // At least one digit is required, directly or after a dot, so a lone sign or dot is refused;
    // 5. is accepted.
    if (!(p < s.size() && (is_digit(s[p]) || (s[p] == '.' && p + 1 < s.size() && is_digit(s[p + 1])))))
        return false;
    double mant = 0;
    while (p < s.size() && is_digit(s[p]))
        mant = mant * 10 + (s[p++] - '0');
    if (p < s.size() && s[p] == '.') {
        ++p;
        double scale = 0.1;
        while (p < s.size() && is_digit(s[p])) {
            mant += (s[p++] - '0') * scale;
            scale /= 10;
        }
    }
    double expo = 0;
    bool suffix = false;
    if (p < s.size()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[p])));
        auto rest3 = [&](const char* w) { return p + 3 <= s.size() && text_eq_nocase(s.substr(p, 3), w); };
        switch (c) {
        case 't':
            expo = 12;
            ++p;
            suffix = true;
            break;
        case 'g':
            expo = 9;
            ++p;
            suffix = true;
            break;
        case 'k':
            expo = 3;
            ++p;
            suffix = true;
            break;
        case 'u':
            expo = -6;
            ++p;
            suffix = true;
            break;
        case 'n':
            expo = -9;
            ++p;
            suffix = true;
            break;
        case 'p':
            expo = -12;
            ++p;
            suffix = true;
            break;
        case 'f':
            expo = -15;
            ++p;
            suffix = true;
            break;
        case 'm':
            // The three-letter forms are tried before the single m, which means milli in either
            // case. 2meg is 2e6, 2M is 0.002 and 2mil is 2 * 25.4 * 1e-6 = 5.08e-5.
            if (rest3("meg")) {
                expo = 6;
                p += 3;
            } else if (rest3("mil")) {
                mant *= 25.4;
                expo = -6;
                p += 3;
            } else {
                expo = -3;
                ++p;
            }
            suffix = true;
            break;
        case 'e': {
            // Looks ahead with q and commits p only when a digit follows, so 2e stays 2 with a
            // unit e. The exponent may have a fraction, and a scale letter after it has no effect:
            // 1e3k is 1000.
            std::size_t q = p + 1;
            double esign = 1;
            if (q < s.size() && (s[q] == '+' || s[q] == '-')) {
                if (s[q] == '-')
                    esign = -1;
                ++q;
            }
            if (q < s.size() && is_digit(s[q])) {
                double e = 0;
                while (q < s.size() && is_digit(s[q]))
                    e = e * 10 + (s[q++] - '0');
                if (q < s.size() && s[q] == '.') {
                    ++q;
                    double sc = 0.1;
                    while (q < s.size() && is_digit(s[q])) {
                        e += (s[q++] - '0') * sc;
                        sc /= 10;
                    }
                }
                expo = esign * e;
                p = q;
                suffix = true;
            } else {
                // a bare 'e' is a unit letter and is skipped below
            }
            break;
        }
        default: break;
        }
    }
    if (p < s.size() && s[p] == ':')
        return false;
    if (whole && p < s.size())
        return false;
    (void)suffix;
    // In strict mode a unit directly after a digit needs an underscore: 10V is refused, 10_V and
    // 10kohm are read. At least one digit was consumed, so p - 1 is a valid index.
    if (settings().strictnumparse && p < s.size()) {
        if (is_digit(s[p - 1])) {
            if (s[p] != '_')
                return false;
        }
    }
    while (p < s.size() && (std::isalpha(static_cast<unsigned char>(s[p])) || s[p] == '_'))
        ++p;
    value = sign * mant * std::pow(10.0, expo);
    if (settings().debug_parser)
        script_fprintf(Stream::Err, "numparse: got %e, left = %s\n", value, std::string(s.substr(p)).c_str());
    pos = p;
    return true;
}

bool numparse_word(std::string_view text, double& value)
{
    std::size_t pos = 0;
    return numparse(text, pos, value, true);
}

// Classes run from 1 to 31. The check protects the direct indexing of keyword_classes, and a bad
// class is reported and changes nothing.
void cp_addkword(int kclass, const std::string& word)
{
    if (kclass < 1 || kclass > 31) {
        script_fprintf(Stream::Err, "cp_addkword: Internal Error: bad class %d\n", kclass);
        return;
    }
    state().keyword_classes[kclass].insert(word);
}

void keyword_remove(int kclass, const std::string& word)
{
    if (kclass < 1 || kclass > 31) {
        script_fprintf(Stream::Err, "cp_addkword: Internal Error: bad class %d\n", kclass);
        return;
    }
    state().keyword_classes[kclass].erase(word);
}

} // namespace script
