// Command aliases, vector aliases and user-defined functions.
#include <algorithm>
#include <cstring>

#include "script/script.h"
#include "script/script_state.h"

namespace script {

// Rewrites command lines and expressions from lists that live in the session returned by state().
// The com_ handlers fill and empty these lists; the expand functions read them later. A command
// line passes through expand_command_aliases, which works on one statement between semicolons at a
// time. A function definition is parsed once by com_function and kept as a tree; udf_expand picks
// the entry that fits the call and trcopy builds a new tree with the arguments in place of the
// formals. The renaming helpers keep vector alias texts in step when a vector or plot changes its
// name.
void cp_set_current_event(const Words* words);
bool history_substituted();

namespace {

// Alias names are compared without regard to case; the lengths first, as
// most names in the list differ in length from the one looked for.
bool same_alias_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && text_eq_nocase(a, b);
}

void define_command_alias(const std::string& name, const Words& words)
{
    ScriptContext::State& session = state();
    cp_addkword(1, name);
    CommandAlias a{name, words};
    for (auto& w : a.words)
        text_clear_quotes(w);
    // Keeps the list sorted by name. The scan stops at the first larger name, so an entry with an
    // equal name goes after those already there and the older one is still found first.
    auto it = session.command_aliases.begin();
    while (it != session.command_aliases.end() && !(it->name > name))
        ++it;
    session.command_aliases.insert(it, a);
}

void remove_command_alias(const std::string& name)
{
    ScriptContext::State& session = state();
    keyword_remove(1, name);
    for (auto it = session.command_aliases.begin(); it != session.command_aliases.end(); ++it)
        if (it->name == name) {
            session.command_aliases.erase(it);
            return;
        }
}

void remove_vector_alias_first(const std::string& name)
{
    ScriptContext::State& session = state();
    for (auto it = session.vector_aliases.begin(); it != session.vector_aliases.end(); ++it)
        if (same_alias_name(it->name, name)) {
            session.vector_aliases.erase(it);
            return;
        }
}

} // namespace

// Only one step of expansion is done here: with a standing for v(1), defining b as a stores v(1)
// for b. A later change to a therefore leaves b alone.
void alias_define_vector(const std::string& name, const std::string& text)
{
    // One pass finds the name's definition and the text's expansion. The
    // trace aliases are defined again and again: the old entry moves to the
    // end and takes the new definition in place of an erase and an append.
    std::vector<VectorAlias>& aliases = state().vector_aliases;
    const VectorAlias* expansion = nullptr;
    std::size_t found = aliases.size();
    bool several = false;
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        // Testing the name before the text keeps an alias from being its own expansion: defining a
        // as a stores the plain text a.
        if (same_alias_name(aliases[i].name, name)) {
            several = several || found != aliases.size();
            found = std::min(found, i);
        } else if (!expansion && same_alias_name(aliases[i].name, text)) {
            expansion = &aliases[i];
        }
    }
    // The text has to be copied before the list changes, since expansion points into the vector
    // and the erase, push_back or rotate below would move or destroy what it points at.
    std::string expanded = expansion ? expansion->text : text;
    if (several)
        std::erase_if(aliases, [&name](const VectorAlias& a) { return same_alias_name(a.name, name); });
    // found equal to the old size means the name was absent. After the erase for several entries,
    // found no longer names a valid position, so that case must append too.
    if (several || found == aliases.size()) {
        aliases.push_back({name, std::move(expanded)});
        return;
    }
    // Moves the entry to the end and keeps the others in order: with a, b, c and found 0 the list
    // becomes b, c, a. The last entry is then overwritten.
    std::rotate(aliases.begin() + static_cast<std::ptrdiff_t>(found),
                aliases.begin() + static_cast<std::ptrdiff_t>(found) + 1, aliases.end());
    aliases.back().name = name;
    aliases.back().text = std::move(expanded);
}

std::vector<std::pair<std::string, std::string>> vector_alias_list()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& a : state().vector_aliases)
        out.emplace_back(a.name, a.text);
    return out;
}

bool has_vector_alias(const std::string& name)
{
    for (const auto& a : state().vector_aliases)
        if (same_alias_name(a.name, name))
            return true;
    return false;
}

std::string alias_expand_word(const std::string& word)
{
    for (const auto& a : state().vector_aliases)
        if (same_alias_name(a.name, word))
            return a.text;
    return word;
}

// The reverse lookup gives the first alias in list order. If a and b both stand for v(1), a wins
// until it is defined again, which moves it behind b.
std::string alias_name_of(const std::string& text)
{
    for (const auto& a : state().vector_aliases)
        if (same_alias_name(a.text, text))
            return a.name;
    return text;
}

// There is no break after a match, so a rewritten word is still compared with the aliases further
// down. With a standing for b and then b for c, the word a can end as c; in the reverse list order
// it would stop at b.
void expand_vector_aliases(Words& words)
{
    for (auto& w : words)
        for (const auto& a : state().vector_aliases)
            if (same_alias_name(a.name, w))
                w = spice_name_rewrite(a.text);
}

// Follows a vector's rename inside the alias texts. An unqualified name means the current plot:
// with tran1 current, renaming out to vout changes out and tran1.out but leaves tran2.out. A
// qualified name such as tran1.out must match the whole text, so a bare out stays as it is.
void alias_rename_vector(const std::string& name, const std::string& new_name)
{
    std::size_t dot = name.find('.');
    std::string vpart = dot == std::string::npos ? name : name.substr(dot + 1);
    for (auto& a : state().vector_aliases) {
        std::size_t adot = a.text.find('.');
        std::string avec = adot == std::string::npos ? a.text : a.text.substr(adot + 1);
        if (!text_eq_nocase(avec, vpart))
            continue;
        if (dot == std::string::npos) {
            // A qualified text is skipped when there is no current plot, since nothing then ties
            // the bare name to that plot.
            if (adot != std::string::npos && !(plot_cur() && text_eq_nocase(a.text.substr(0, adot), plot_cur()->name)))
                continue;
        } else if (!text_eq_nocase(a.text, name)) {
            continue;
        }
        // Puts back the plot prefix with its dot, so new_name must come without one.
        a.text = (adot == std::string::npos ? std::string() : a.text.substr(0, adot + 1)) + new_name;
    }
}

void alias_rename_plot(const std::string& plot, const std::string& new_plot)
{
    for (auto& a : state().vector_aliases) {
        std::size_t dot = a.text.find('.');
        if (dot != std::string::npos && text_eq_nocase(a.text.substr(0, dot), plot))
            a.text = new_plot + "." + a.text.substr(dot + 1);
    }
}

// With -v the command aliases are handled: alone it lists them, with a name it prints that one,
// with more words it defines one. Without -v the same three forms work on vector aliases, and the
// equals sign is optional.
void com_alias(const Words& words)
{
    ScriptContext::State& session = state();
    if (!words.empty() && words[0] == "-v") {
        if (words.size() == 1) {
            for (const auto& a : session.command_aliases)
                script_fprintf(Stream::Out, "%s\t%s\n", a.name.c_str(), words_join(a.words).c_str());
        } else if (words.size() == 2) {
            for (const auto& a : session.command_aliases)
                if (a.name == words[1]) {
                    wordlist_print(a.words, Stream::Out);
                    script_fputc('\n', Stream::Out);
                }
        } else {
            const std::string& name = words[1];
            // The unalias removal by name applies to the new name first.
            if (!name.empty() && name[0] == '-')
                remove_command_alias(name.substr(1));
            else
                remove_vector_alias_first(name);
            define_command_alias(name, Words(words.begin() + 2, words.end()));
        }
        return;
    }
    if (words.empty()) {
        for (const auto& a : session.vector_aliases)
            script_fprintf(Stream::Out, "%s = %s\n", a.name.c_str(), a.text.c_str());
        return;
    }
    const std::string& name = words[0];
    std::size_t first = 1;
    if (first < words.size() && words[first] == "=")
        ++first;
    // Nothing after the name, or only an equals sign, is a request to show the alias. This comes
    // before the number check, which guards definitions only.
    if (first >= words.size()) {
        std::string line = name + " = ";
        for (const auto& a : session.vector_aliases)
            if (a.name == name)
                line += a.text + " ";
        script_fprintf(Stream::Out, "%s\n", line.c_str());
        return;
    }
    // The test looks at the characters, not at whether they form a number: 1e-3 is refused, and so
    // is a name made of e alone.
    if (name.find_first_not_of("0123456789.+-e") == std::string::npos) {
        script_fprintf(Stream::Err, "Error: The number '%s' cannot be aliased.\n", name.c_str());
        return;
    }
    // Joins the words from the definition on: first is 2 for "a = b" and 1 for "a b".
    std::string text = words_join(words, first);
    text_remove_blanks(text);
    alias_define_vector(name, text);
}

// A word with a leading minus removes a command alias, any other word a vector alias. A leading
// star empties the command aliases only; the words after it are still handled.
void com_unalias(const Words& words)
{
    std::size_t i = 0;
    if (!words.empty() && words[0] == "*") {
        while (!state().command_aliases.empty())
            remove_command_alias(state().command_aliases.front().name);
        i = 1;
    }
    for (; i < words.size(); ++i) {
        if (!words[i].empty() && words[i][0] == '-')
            remove_command_alias(words[i].substr(1));
        else
            remove_vector_alias_first(words[i]);
    }
}

// The pointer leads into the session's list and holds only until that alias is removed.
static const CommandAlias* find_command_alias(const std::string& word)
{
    for (const auto& a : state().command_aliases)
        if (a.name == word)
            return &a;
    return nullptr;
}

// Replaces the first word until it is no alias. Returns false only when the replacements do not
// settle; an empty statement counts as done.
static bool expand_statement(Words& st)
{
    int changes = 0;
    for (;;) {
        if (st.empty())
            return true;
        std::string& cw = st[0];
        // A leading backslash asks for the plain command: \ls becomes ls and is not looked up.
        if (!cw.empty() && cw[0] == '\\') {
            cw.erase(0, 1);
            return true;
        }
        const CommandAlias* a = find_command_alias(cw);
        if (!a)
            return true;
        // The statement has to be registered before history_subst runs on a copy of the alias
        // words, so that the stored alias stays unchanged.
        cp_set_current_event(&st);
        Words expanded = a->words;
        history_subst(expanded);
        // If the alias used a history reference, it has placed the arguments itself. Otherwise
        // they are appended: with ll standing for ls -l, "ll foo" becomes "ls -l foo".
        if (!history_substituted())
            expanded.insert(expanded.end(), st.begin() + 1, st.end());
        std::string prev = st[0];
        st = expanded;
        // An alias that begins with its own name ends here, so ls can stand for ls -l without
        // looping.
        if (st.empty() || st[0] == prev)
            return true;
        // Twenty changes of the first word are allowed; the twenty-first is taken for a cycle such
        // as a to b to a.
        if (++changes >= 21) {
            script_fprintf(Stream::Err, "Error: alias loop.\n");
            return false;
        }
    }
}

// Semicolons are kept in the output. Only the first word of each typed statement is looked up, so
// commands after a semicolon inside an alias body are not expanded. On a loop the original words
// come back with the first one emptied, which is the caller's sign of failure.
Words expand_command_aliases(const Words& words)
{
    Words out;
    std::size_t i = 0;
    while (i < words.size() && words[i] == ";")
        out.push_back(words[i++]);
    while (i < words.size()) {
        Words st;
        while (i < words.size() && words[i] != ";")
            st.push_back(words[i++]);
        if (!expand_statement(st)) {
            // The registered event points at the local st, so it must be cleared before returning,
            // here and at the end.
            cp_set_current_event(nullptr);
            Words bad = words;
            if (!bad.empty())
                bad[0].clear();
            return bad;
        }
        out.insert(out.end(), st.begin(), st.end());
        if (i < words.size())
            out.push_back(words[i++]);
    }
    cp_set_current_event(nullptr);
    return out;
}

// ---------------------------------------------------------------------------
// User-defined functions

static std::string udf_name(const UserFunction* f)
{
    return std::string(f->header.c_str());
}

// Walks the packed header by string lengths. For f with x and y the positions are 2 and 4;
// arg_count ends the walk and the size check keeps it inside the header.
static std::vector<std::string> udf_formals(const UserFunction* f)
{
    std::vector<std::string> out;
    std::size_t p = std::strlen(f->header.c_str()) + 1;
    for (int k = 0; k < f->arg_count && p < f->header.size(); ++k) {
        std::string a(f->header.c_str() + p);
        out.push_back(a);
        p += a.size() + 1;
    }
    return out;
}

// Does not touch the list links: the caller must unlink the entry or save its next pointer first.
static void free_udf(UserFunction* f)
{
    free_tree(f->body);
    delete f;
}

UserFunction* udf_list_get()
{
    return state().user_functions;
}

// Swaps the lists without freeing anything; the caller becomes responsible for the returned one.
UserFunction* udf_list_set(UserFunction* list)
{
    UserFunction* old = state().user_functions;
    state().user_functions = list;
    return old;
}

// Null means the session's own list. The session pointer is reset only if that list was the one
// freed, so a list set aside through udf_list_set can be freed on its own.
void udf_list_free(UserFunction* list)
{
    ScriptContext::State& session = state();
    bool current = list == nullptr || list == session.user_functions;
    if (!list)
        list = session.user_functions;
    while (list) {
        UserFunction* n = list->next;
        keyword_remove(12, udf_name(list));
        free_udf(list);
        list = n;
    }
    if (current)
        session.user_functions = nullptr;
}

// Operands are put in parentheses whatever the precedence: a+b gives (a)+(b) and a negated a gives
// -(a).
std::string tree_text(const ParseNode* n)
{
    if (!n)
        return "<something strange>";
    if (n->value)
        return n->value->name;
    if (n->function)
        return std::string(n->function->name) + " (" + tree_text(n->left) + ")";
    if (n->op) {
        if (operator_operands(n->op) == 2)
            return "(" + tree_text(n->left) + ")" + operator_name(n->op) + "(" + tree_text(n->right) + ")";
        return std::string(operator_name(n->op)) + "(" + tree_text(n->left) + ")";
    }
    return "<something strange>";
}

// Makes every leaf with data own a private copy of its vector.
static void snapshot(ParseNode* n)
{
    if (!n)
        return;
    // Leaves without data, such as the formals, keep only their names so that trcopy can replace
    // them. The copy is cut loose from plot and list because the node alone owns it, and the body
    // no longer depends on the original vector.
    if (n->value && !n->own_value && (n->value->has_data() || n->value->name == "list")) {
        ScriptVector* c = vec_copy(n->value);
        c->plot = nullptr;
        c->next = nullptr;
        n->own_value.reset(c);
        n->value = c;
    }
    snapshot(n->left);
    snapshot(n->right);
}

// Words are collected up to the first closing parenthesis, so "f(x," and "y)x*y" give the header
// f(x,y) and the body x*y. Without a closing parenthesis nothing is defined: the functions of that
// name are printed, or the whole list if no name is given.
void com_function(const Words& words)
{
    ScriptContext::State& session = state();
    std::string header;
    std::size_t i = 0;
    bool closed = false;
    Words body;
    for (; i < words.size(); ++i) {
        std::size_t close = words[i].find(')');
        if (close == std::string::npos) {
            header += words[i];
            continue;
        }
        header += words[i].substr(0, close) + ")";
        std::string rest = words[i].substr(close + 1);
        if (!rest.empty())
            body.push_back(rest);
        ++i;
        closed = true;
        break;
    }
    if (!closed) {
        std::string want = words.empty() ? std::string() : words[0].substr(0, words[0].find('('));
        for (UserFunction* f = session.user_functions; f; f = f->next) {
            if (!want.empty() && udf_name(f) != want)
                continue;
            std::vector<std::string> formals = udf_formals(f);
            std::string args;
            for (std::size_t k = 0; k < formals.size(); ++k)
                args += (k ? ", " : "") + formals[k];
            script_fprintf(Stream::Out, "%s (%s) = %s\n", udf_name(f).c_str(), args.c_str(),
                           tree_text(f->body).c_str());
        }
        return;
    }
    body.insert(body.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
    std::string name = header.substr(0, header.find_first_of(" ("));
    if (function_lookup(name)) {
        script_fprintf(Stream::Err, "Error: %s is a predefined function.\n", name.c_str());
        return;
    }
    if (body.empty()) {
        script_fprintf(Stream::Err, "Warning: NULL arithmetic expression\n");
        return;
    }
    ParseNode* tree = parse_expression_list(body, 0);
    if (!tree)
        return;
    // Only the first parsed expression becomes the body. The link must be cleared so that the tree
    // does not point at freed nodes.
    free_tree(tree->next);
    tree->next = nullptr;
    snapshot(tree);
    // Split the header into the name and the formal arguments.
    std::string packed;
    int count = 0;
    std::size_t open = header.find('(');
    packed = header.substr(0, open);
    packed.push_back('\0');
    if (open != std::string::npos) {
        std::string inside = header.substr(open + 1);
        if (!inside.empty() && inside.back() == ')')
            inside.pop_back();
        // An empty list has to be caught here, or f() would count as one formal with an empty name
        // instead of none.
        if (!inside.empty()) {
            std::size_t p = 0;
            // For f(a,b) this packs f, a and b, each followed by a zero byte, and count ends at 2,
            // the layout udf_formals reads.
            for (;;) {
                std::size_t c = inside.find(',', p);
                std::string a = inside.substr(p, c == std::string::npos ? std::string::npos : c - p);
                text_remove_blanks(a);
                packed += a;
                packed.push_back('\0');
                ++count;
                if (c == std::string::npos)
                    break;
                p = c + 1;
            }
        }
    }
    if (!function_name_known(name))
        session.user_function_names.push_back(name);
    // Name and argument count together identify a function. f(x) and f(x,y) live side by side, and
    // only a matching pair has its body replaced in place.
    for (UserFunction* f = session.user_functions; f; f = f->next)
        if (udf_name(f) == name && f->arg_count == count) {
            free_tree(f->body);
            f->header = packed;
            f->body = tree;
            return;
        }
    auto* f = new UserFunction();
    f->header = packed;
    f->arg_count = count;
    f->body = tree;
    f->next = session.user_functions;
    session.user_functions = f;
    cp_addkword(12, name);
}

bool function_name_known(const std::string& name)
{
    const auto& names = state().user_function_names;
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Undefining a function does not take its name off this list; com_functionundef and udf_list_free
// leave it alone.
void function_names_free()
{
    state().user_function_names.clear();
}

void com_functionundef(const Words& words)
{
    if (!words.empty() && !words[0].empty() && words[0][0] == '*') {
        udf_list_free(nullptr);
        return;
    }
    for (const auto& w : words) {
        // Holding the address of the link lets the head and a later entry be unlinked in the same
        // way. Each word removes one entry, the newest, as definitions are added at the front.
        UserFunction** link = &state().user_functions;
        while (*link) {
            if (udf_name(*link) == w) {
                UserFunction* f = *link;
                *link = f->next;
                keyword_remove(12, w);
                free_udf(f);
                break;
            }
            link = &(*link)->next;
        }
    }
}

static ParseNode* copy_node(const ParseNode* n)
{
    auto* c = new ParseNode();
    c->name = n->name;
    c->has_name = n->has_name;
    return c;
}

// Copies a body and puts the arguments in for the formals. Arguments form a comma chain nested to
// the right, so a,b,c is a comma node with a on its left and b,c on its right. The input trees are
// not changed, and the caller owns the result.
ParseNode* trcopy(ParseNode* body, const std::vector<std::string>& formals, ParseNode* args)
{
    if (!body)
        return nullptr;
    if (body->value) {
        if (!body->value->has_data() && body->value->name != "list") {
            for (std::size_t k = 0; k < formals.size(); ++k) {
                if (body->value->name != formals[k])
                    continue;
                ParseNode* a = args;
                // Goes k commas to the right, then takes the left side if still on a comma. For
                // a,b,c, k=1 lands on b,c and takes b, while k=2 lands on c itself.
                for (std::size_t s = 0; s < k && a && a->op && operator_char(a->op) == ','; ++s)
                    a = a->right;
                if (a && a->op && operator_char(a->op) == ',')
                    a = a->left;
                // The argument is copied with no formals, so its own names are not replaced again:
                // for f(x,y) called as f(y,1), x becomes the caller's y and not 1.
                return trcopy(a, {}, nullptr);
            }
        }
        ParseNode* c = copy_node(body);
        // A nameable leaf without data gets its own vector when the body owns one. Otherwise the
        // copy only borrows the pointer, snapshots included, so it must not outlive the vector it
        // was taken from.
        if (body->own_value && !body->value->has_data()) {
            c->own_value = std::make_unique<ScriptVector>();
            c->own_value->name = body->value->name;
            c->own_value->flags = body->value->flags;
            c->value = c->own_value.get();
        } else {
            c->value = body->value;
        }
        return c;
    }
    if (body->function) {
        ParseNode* c = copy_node(body);
        c->own_function = std::make_unique<FunctionRecord>(*body->function);
        c->function = c->own_function.get();
        c->left = trcopy(body->left, formals, args);
        return c;
    }
    if (body->op) {
        ParseNode* c = copy_node(body);
        c->op = body->op;
        c->left = trcopy(body->left, formals, args);
        if (operator_operands(body->op) == 2)
            c->right = trcopy(body->right, formals, args);
        return c;
    }
    if (body->has_name) {
        ParseNode* c = copy_node(body);
        return c;
    }
    script_fprintf(Stream::Err, "trcopy: Internal Error: bad parse node\n");
    return nullptr;
}

// Returns null both for an unknown name, silently, and for a wrong argument count, with a warning.
// Two commas mean three arguments, and null args mean none.
ParseNode* udf_expand(const std::string& name, ParseNode* args)
{
    int count = 0;
    if (args) {
        count = 1;
        for (ParseNode* a = args; a && a->op && operator_char(a->op) == ','; a = a->right)
            ++count;
    }
    // Starts at -1 so that a function with zero formals still brings the warning.
    int last_count = -1;
    for (UserFunction* f = state().user_functions; f; f = f->next) {
        if (udf_name(f) != name)
            continue;
        if (f->arg_count == count)
            return trcopy(f->body, udf_formals(f), args);
        last_count = f->arg_count;
    }
    if (last_count >= 0)
        script_fprintf(Stream::Err, "Warning: the user-defined function %s has %d args\n", name.c_str(), last_count);
    return nullptr;
}

// The pointer leads into the stored body and is good only until that function is redefined or
// removed.
const char* udf_body_name(const std::string& name)
{
    for (UserFunction* f = state().user_functions; f; f = f->next)
        if (udf_name(f) == name && f->body)
            return f->body->name.c_str();
    return nullptr;
}

// If several argument counts share the name, the first in the list is described. found tells an
// unknown name apart, for which the text is empty.
std::string udf_text(const std::string& name, bool& found)
{
    found = false;
    for (UserFunction* f = state().user_functions; f; f = f->next)
        if (udf_name(f) == name) {
            found = true;
            std::vector<std::string> formals = udf_formals(f);
            std::string s = name + "(";
            for (std::size_t k = 0; k < formals.size(); ++k)
                s += (k ? "," : "") + formals[k];
            return s + ") " + (f->body ? f->body->name : std::string());
        }
    return {};
}

} // namespace script
