// The source scripts that let records on the vectors it makes: qualified
// lookups, sub-expression splitting and the dependency collection.
#include <cstring>
#include <set>

#include "platform/message_service.h"
#include "script/script.h"

namespace script {

// Resolves names to vectors and to the source texts kept on them, and gathers the definitions an
// expression depends on. The gathering runs through collect_source_texts: split_subexpressions
// breaks the words into smaller pieces, source_text_for_name or the function table supplies a text
// for a piece, and put_in_front stacks the texts so that later finds come first. The remaining
// functions work on their own, on a vector name, on aliases within a word, or on a line that mixes
// vector calls with arithmetic. Lookups depend on the plot list and the current plot at the time
// of the call, and they return pointers into the plots' own data.
ScriptVector* vec_find_qualified(const std::string& given)
{
    std::string name = alias_expand_word(given);
    std::size_t dot = name.find('.');
    std::size_t br = name.find('[');
    ScriptPlot* pl = plot_cur();
    bool prefixed = false;
    // A dot marks a plot prefix only when it stands before any '[', so the dot in v[1.5] is left
    // alone. When no plot has the prefix as its name, the whole dotted name is sought in the
    // current plot.
    if (dot != std::string::npos && (br == std::string::npos || dot < br)) {
        std::string head = name.substr(0, dot);
        for (ScriptPlot* p = plot_list(); p; p = p->next)
            if (p->name == head) {
                pl = p;
                name = name.substr(dot + 1);
                prefixed = true;
                break;
            }
    }
    // Searched afresh because removing the prefix shifts the positions. The index is cut off, so
    // tran1.v[3] ends up as v when a plot tran1 exists.
    br = name.find('[');
    if (br != std::string::npos)
        name.resize(br);
    // The name after a plot prefix goes through the vector aliases as a
    // lookup of it does.
    if (prefixed)
        name = alias_expand_word(name);
    if (!pl)
        return nullptr;
    // Tested before the vector list, so this word gives the plot's scale even if a vector has the
    // same name.
    if (text_eq_nocase(name, "default"))
        return pl->default_scale;
    for (ScriptVector* v = pl->vectors; v; v = v->next)
        if (v->name == name)
            return v;
    return nullptr;
}

// Passes over vectors with an empty source text, so a later vector of the same name can still
// supply one. Accepts a null plot, which lets the caller pass a selection that found nothing.
static const std::string* source_in(ScriptPlot* p, const std::string& name)
{
    if (!p)
        return nullptr;
    for (ScriptVector* v = p->vectors; v; v = v->next)
        if (!v->source_text.empty() && text_eq_nocase(v->name, name))
            return &v->source_text;
    return nullptr;
}

// Returns a pointer to the text inside the vector, valid only while that vector and its text stay
// unchanged. Names that don't start with a letter, such as numbers, are refused at once.
const std::string* source_text_for_name(const std::string& given)
{
    if (given.empty() || !std::isalpha(static_cast<unsigned char>(given[0])))
        return nullptr;
    std::string name = given;
    std::string rest;
    ScriptPlot* sel = nullptr;
    std::size_t dot = name.find('.');
    bool prefixed = false;
    if (dot != std::string::npos) {
        std::string head = name.substr(0, dot);
        rest = name.substr(dot + 1);
        prefixed = true;
        // A match on a plot's type name wins over a match on its name: the second loop runs only
        // if the first left sel null.
        for (ScriptPlot* p = plot_list(); p && !sel; p = p->next)
            if (text_eq_nocase(p->type_name, head))
                sel = p;
        for (ScriptPlot* p = plot_list(); p && !sel; p = p->next)
            if (text_eq_nocase(p->name, head))
                sel = p;
    }
    // Search order decides which text wins when several plots hold the name: the selected plot,
    // the current one, the last of the list, then those following the current one.
    auto search = [&](const std::string& n) -> const std::string* {
        if (const std::string* s = source_in(sel, n))
            return s;
        if (const std::string* s = source_in(plot_cur(), n))
            return s;
        ScriptPlot* oldest = plot_list();
        while (oldest && oldest->next)
            oldest = oldest->next;
        if (const std::string* s = source_in(oldest, n))
            return s;
        for (ScriptPlot* p = plot_cur() ? plot_cur()->next : nullptr; p; p = p->next)
            if (const std::string* s = source_in(p, n))
                return s;
        return nullptr;
    };
    // The full name goes first, since a vector's own name may contain a dot; only then is the part
    // after the dot tried.
    if (const std::string* s = search(name))
        return s;
    if (prefixed)
        return search(rest);
    return nullptr;
}

// Appends the pieces of each word to the same list, so the loop reaches them later and splits them
// again. For a+f(b)*c it adds a, f(b) and c; f(b) in turn adds f() and b.
void split_subexpressions(Words& words)
{
    static const char* const kOps = "[+-*,/%^'";
    for (std::size_t wi = 0; wi < words.size(); ++wi) {
        // Copied, not referenced, because push_back may move the list's storage while the word is
        // still being read.
        const std::string w = words[wi];
        std::size_t before = words.size();
        std::size_t s = 0;
        int depth = 0;
        bool call = false;
        for (std::size_t i = 0; i < w.size(); ++i) {
            char c = w[i];
            // An opening bracket directly after text marks a call, which is kept whole until its
            // closing bracket; operators inside brackets don't split.
            if (c == '(') {
                if (s < i)
                    call = true;
                ++depth;
            } else if (c == ')') {
                --depth;
                if (depth < 0) {
                    script_fprintf(Stream::Err, "Error: Missing '(' in '%s'\n", w.c_str());
                } else if (depth == 0 && call) {
                    std::string piece = w.substr(s, i + 1 - s);
                    // With s at 0 the piece starts the word; queuing a word that is one whole call
                    // would make it produce itself again without end.
                    if (s != 0 && piece.find_first_not_of(" \t") != std::string::npos)
                        words.push_back(piece);
                    s = i + 1;
                    call = false;
                }
            } else if (depth == 0 && std::strchr(kOps, c)) {
                if ((c == '+' || c == '-') && i >= 2 && w[i - 1] == 'e' &&
                    std::isdigit(static_cast<unsigned char>(w[i - 2])) && i - 1 != s + 1) {
                    s = i + 1;
                    continue;
                }
                if (i > s)
                    words.push_back(w.substr(s, i - s));
                s = i + 1;
            }
        }
        if (depth > 0) {
            script_fprintf(Stream::Err, "Error: Missing ')' in '%s'\n", w.c_str());
        } else if (s != 0 && s < w.size() && w.substr(s).find_first_not_of(" \t") != std::string::npos) {
            words.push_back(w.substr(s));
        }
        // Nothing was split off, so the outer brackets are opened instead. The "()" form marks a
        // function name for collect_source_texts. An empty pair adds nothing, which ends the
        // descent.
        if (words.size() == before) {
            std::size_t o = w.find('('), c = w.rfind(')');
            if (o != std::string::npos && c != std::string::npos && c > o + 1) {
                std::string fname = w.substr(0, o);
                words.push_back(fname + "()");
                if (const char* body = udf_body_name(fname))
                    words.push_back(body);
                std::string inner = w.substr(o + 1, c - o - 1);
                if (inner.find_first_not_of(" \t") != std::string::npos)
                    words.push_back(inner);
            }
        }
        // Checked after a whole word is done, so the list can end slightly above this number.
        if (words.size() > 4096)
            break; // a runaway split stops here
    }
}

// Drops the holder's text when the new item already contains it, so it isn't repeated. Otherwise
// the item goes first: holder "b" and item "a" give "a", a line break, then "b".
static void put_in_front(std::string& holder, const std::string& item)
{
    if (item.empty())
        return;
    if (!holder.empty() && item.find(holder) != std::string::npos)
        holder.clear();
    holder = holder.empty() ? item : item + "\r\n" + holder;
}

// Works on a copy of the words and adds to whatever the holder already has. Duplicates are
// skipped, and the search stops after 2048 different words.
void collect_source_texts(std::string& holder, const Words& given)
{
    Words words = given;
    split_subexpressions(words);
    std::set<std::string> seen;
    for (const auto& w : words) {
        if (seen.size() >= 2048)
            break;
        if (!seen.insert(w).second)
            continue;
        std::string item;
        bool udf = false;
        if (w.find("()") != std::string::npos) {
            std::string fname = w.substr(0, w.find("()"));
            bool found = false;
            std::string t = udf_text(fname, found);
            if (!found)
                continue;
            item = "function " + t;
            udf = true;
        } else if (const std::string* s = source_text_for_name(w)) {
            item = *s;
        } else {
            continue;
        }
        std::size_t cmt = item.find("//");
        std::size_t at = item.find("current");
        // Only occurrences before a "//" start the replacement, leaving the word alone inside
        // comments.
        if (at != std::string::npos && (cmt == std::string::npos || at < cmt)) {
            std::string cur = alias_expand_word("current");
            if (cur != "current")
                for (std::size_t p = item.find("current");
                     p != std::string::npos && (cmt == std::string::npos || p < cmt);
                     p = item.find("current", p + cur.size()))
                    item.replace(p, 7, cur);
        }
        put_in_front(holder, item);
        std::string units;
        // Put in after the function's text and therefore placed ahead of it, so the setting comes
        // before the definition when the holder is read from the top.
        if (udf && cp_getvar_string("units", units)) {
            Words uw = cp_readwords(units);
            put_in_front(holder, "set units = " + (uw.empty() ? std::string() : uw[0]));
        }
    }
}

// Aliases are applied in list order to the same word, so a later alias also sees the text an
// earlier one put in.
bool replace_vector_aliases(std::string& word)
{
    static const char* const kDelims = "(),.+-*/%^=";
    bool any = false;
    for (const auto& [name, text] : vector_alias_list()) {
        std::size_t p = word.find(name);
        if (p == std::string::npos)
            continue;
        // Both neighbours must be a delimiter or the word's edge: an alias "in" leaves "vin" alone
        // because 'v' precedes it.
        bool start_ok = p == 0 || std::strchr(kDelims, word[p - 1]);
        std::size_t e = p + name.size();
        bool end_ok = e == word.size() || std::strchr(kDelims, word[e]);
        if (start_ok && end_ok) {
            word.replace(p, name.size(), text);
            any = true;
        }
    }
    return any;
}

// Judges by the positions of the name, the brackets and the last operator. vector(10)*2 warns
// since the name precedes the bracket; abs(vector(5)+1) doesn't, as the last ')' follows the
// operator.
bool warn_vector_function(const Words& words)
{
    std::string t = words_join(words);
    std::size_t v1 = t.find("vector"), v2 = t.find("Vector");
    std::size_t v = std::string::npos;
    if (v1 != std::string::npos && v2 != std::string::npos)
        v = std::max(v1, v2);
    else
        v = v1 != std::string::npos ? v1 : v2;
    std::size_t o = t.find('(');
    std::size_t c = t.rfind(')');
    std::size_t p = std::string::npos;
    // Stops at index 1, so a sign at the very start isn't taken for an operator.
    for (std::size_t i = t.size(); i-- > 1;)
        if (std::strchr("+-*/", t[i])) {
            p = i;
            break;
        }
    if (v == std::string::npos || p == std::string::npos)
        return false;
    bool warn = o != std::string::npos && ((o < v && v < p && c != std::string::npos && c < p) || v < o);
    if (!warn)
        return false;
    platform::messages().beep(platform::mb::IconInformation);
    script_fprintf(Stream::Out,
                   "WARNING: For repeatability\nput the \"vectors\" function\non a separate line from\nany math "
                   "operations as:\nvecn=vector(1000)\nthen use vecn to perform\nthe vector math\n");
    return true;
}

} // namespace script
