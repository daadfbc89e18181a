// Shell variables: the store, the set and unset commands, $ substitution and
// the variables that mean something to the interpreter itself.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "script/script.h"
#include "script/script_state.h"

namespace script {

namespace {

// Looks among the user's own variables only; plot options and names such as curplot come from
// special_variable. The result still belongs to the store and dangles once the variable is
// removed.
ShellVariable* find_user(const std::string& name)
{
    const auto& index = state().variable_index;
    const auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
}

// A new variable at the head of the chain.
void link_user(ShellVariable* var)
{
    // Chain and index must change together, since listing walks the chain and lookup uses the
    // index. The caller must have found no variable of this name, or the index would lose the
    // older one.
    ScriptContext::State& session = state();
    var->next = session.variables;
    session.variables = var;
    session.variable_index[var->name] = var;
}

// Takes the variable out of both index and chain but does not free it; that is left to the caller.
void unlink_user(ShellVariable* var)
{
    ScriptContext::State& session = state();
    const auto indexed = session.variable_index.find(var->name);
    if (indexed != session.variable_index.end() && indexed->second == var)
        session.variable_index.erase(indexed);
    if (session.variables == var) {
        session.variables = var->next;
        return;
    }
    for (ShellVariable* v = session.variables; v; v = v->next)
        if (v->next == var) {
            v->next = var->next;
            return;
        }
}

std::string clear7(std::string s)
{
    text_clear_quotes(s);
    return s;
}

// Appends variables to a chain in order; the first one becomes its head.
class ChainAppender {
public:
    // Keeps a reference to the caller's head pointer, which must therefore outlive the appender
    // and should start as null, because the first append overwrites it. An appended entry must
    // come with a null next, as append does not end the chain itself.
    explicit ChainAppender(ShellVariable*& head) : head_(head) {}
    void append(ShellVariable* v)
    {
        (last_ ? last_->next : head_) = v;
        last_ = v;
    }

private:
    ShellVariable*& head_;
    ShellVariable* last_ = nullptr;
};

// A copy of a chain of variables linked by next, in the same order.
ShellVariable* copy_variable_chain(const ShellVariable* first)
{
    ShellVariable* head = nullptr;
    ChainAppender chain(head);
    for (const ShellVariable* e = first; e; e = e->next)
        chain.append(copy_variable(e));
    return head;
}

// The shell's own switches that set turns on and unset turns off; nullptr
// for any other name.
bool* shell_switch(UserSettings& st, const std::string& name)
{
    const std::pair<const char*, bool UserSettings::*> switches[] = {{"noglob", &UserSettings::noglob},
                                                                     {"nonomatch", &UserSettings::nonomatch},
                                                                     {"noclobber", &UserSettings::noclobber},
                                                                     {"ignoreeof", &UserSettings::ignoreeof}};
    for (const auto& [word, flag] : switches)
        if (name == word)
            return &(st.*flag);
    return nullptr;
}

// A user variable that holds a number (CP_NUM or CP_REAL), or nullptr.
const ShellVariable* find_number(const std::string& name)
{
    const ShellVariable* v = find_user(name);
    return v && (v->kind == CP_NUM || v->kind == CP_REAL) ? v : nullptr;
}

} // namespace

UserSettings& settings()
{
    return state().settings;
}

// Frees the variable and its list, with any lists inside that, but not what next points to, so a
// linked variable must be unlinked first. The list is freed whatever the kind, since a variable
// that was a list and later became a number still holds its entries. Null is accepted.
void free_variable(ShellVariable* v)
{
    if (!v)
        return;
    free_variable_chain(v->list);
    delete v;
}

void free_variable_chain(ShellVariable* first)
{
    while (first) {
        // The link is read first, because the entry is gone after the next call.
        ShellVariable* n = first->next;
        free_variable(first);
        first = n;
    }
}

ShellVariable* copy_variable(const ShellVariable* v)
{
    if (!v)
        return nullptr;
    // The plain copy brings both pointers along. next is cleared and the list copied in depth,
    // otherwise two variables would own the same entries and free them twice.
    auto* c = new ShellVariable(*v);
    c->next = nullptr;
    c->list = copy_variable_chain(v->list);
    return c;
}

void variables_free_all()
{
    // The index is emptied along with the chain, as its pointers would otherwise lead to freed
    // variables. cp_usrset is not called, so settings that the variables changed stay as they are.
    ScriptContext::State& session = state();
    session.variable_index.clear();
    free_variable_chain(session.variables);
    session.variables = nullptr;
}

// Finds or creates the variable, stores the value, carries it into the settings and then lets
// cp_usrset decide what becomes of it. A new variable stays out of the store until that verdict,
// so a refused one can simply be freed; an existing one is changed in place. The list in value is
// copied, so the caller keeps ownership of its own.
void cp_vset(const std::string& given, VarKind kind, const ShellVariable& value)
{
    ScriptContext::State& session = state();
    std::string name = text_unquote(given);
    ShellVariable* v = find_user(name);
    bool fresh = false;
    if (!v) {
        v = new ShellVariable();
        v->name = name;
        fresh = true;
    }
    switch (kind) {
    case CP_BOOL:
        // A false boolean is kept as absence: it goes to cp_remvar, which also turns the matching
        // setting off. This is why cp_getvar_bool need not look at the value.
        if (!value.b) {
            if (fresh)
                delete v;
            cp_remvar(name);
            return;
        }
        v->b = true;
        break;
    case CP_NUM: v->i = value.i; break;
    case CP_REAL: v->r = value.r; break;
    case CP_STRING: v->s = value.s; break;
    case CP_LIST: {
        // The old list goes first, so that a value that is the variable
        // itself leaves an empty list rather than freed entries.
        ShellVariable* old = v->list;
        v->list = nullptr;
        free_variable_chain(old);
        v->list = copy_variable_chain(value.list);
        break;
    }
    default:
        script_fprintf(Stream::Err, "cp_vset: Internal Error: bad variable type %d.\n", static_cast<int>(kind));
        if (fresh)
            delete v;
        return;
    }
    v->kind = kind;
    UserSettings& st = session.settings;
    // Naming one of these switches turns it on whatever kind of value came with it. The history
    // size is taken from both number kinds because value_variable makes a CP_REAL of typed
    // numbers: set history = 50 arrives here as 50.0.
    if (bool* on = shell_switch(st, name))
        *on = true;
    else if (name == "history" && kind == CP_NUM)
        st.history_size = v->i;
    else if (name == "history" && kind == CP_REAL)
        st.history_size = static_cast<int>(v->r);
    else if (name == "prompt" && kind == CP_STRING)
        st.prompt = v->s;
    else if (name == "cpdebug") {
        st.cpdebug = true;
        st.debug_cshpar = true;
        script_fprintf(Stream::Err, "Warning: program not compiled with cshpar debug messages\n");
    } else if (name == "distribution" && kind == CP_STRING)
        st.distribution = v->s;
    // cp_usrset reads kind and value from v, so both must be in place by now. Only the answer 1
    // lets a new variable into the store; 2 means read-only, and 3 means that the work was done
    // there, as for curplot, so a new variable is dropped.
    int r = cp_usrset(v, true);
    switch (r) {
    case 1:
        if (fresh)
            link_user(v);
        break;
    case 2:
        script_fprintf(Stream::Err, "Error: %s is a read-only variable.\n", name.c_str());
        if (fresh)
            free_variable(v);
        break;
    case 3:
        if (fresh)
            free_variable(v);
        break;
    default:
        script_fprintf(Stream::Err, "cp_vset: Internal Error: bad US val %d\n", r);
        if (fresh)
            free_variable(v);
        break;
    }
}

// This helper and the two after it fill only the member that belongs to their kind. The variable
// may live on the stack because cp_vset copies what it keeps.
void cp_vset_bool(const std::string& name, bool value)
{
    ShellVariable v;
    v.b = value;
    cp_vset(name, CP_BOOL, v);
}

void cp_vset_string(const std::string& name, const std::string& value)
{
    ShellVariable v;
    v.s = value;
    cp_vset(name, CP_STRING, v);
}

void cp_vset_real(const std::string& name, double value)
{
    ShellVariable v;
    v.r = value;
    cp_vset(name, CP_REAL, v);
}

// True only for a variable set without a value: set x gives true, while set x = true stores
// something other than a boolean and gives false.
bool cp_getvar_bool(const std::string& name)
{
    ShellVariable* v = find_user(name);
    return v && v->kind == CP_BOOL;
}

// value is left alone when no number of that name exists. A real loses its fraction, so 2.9 gives
// 2 and -2.9 gives -2, and 1e12 gives 2147483647; converting that last one without the clamp would
// be undefined.
bool cp_getvar_int(const std::string& name, int& value)
{
    const ShellVariable* v = find_number(name);
    if (!v)
        return false;
    // A real is cut to an integer, held within the range of an int.
    value = v->kind == CP_NUM ? v->i : static_cast<int>(std::clamp(v->r, -2147483647.0, 2147483647.0));
    return true;
}

bool cp_getvar_real(const std::string& name, double& value)
{
    const ShellVariable* v = find_number(name);
    if (!v)
        return false;
    value = v->kind == CP_REAL ? v->r : v->i;
    return true;
}

// Numbers are turned into text; booleans and lists are refused and leave value unchanged. A real
// gets six decimals here, so 2.5 becomes 2.500000, where cp_varwl writes 2.5.
bool cp_getvar_string(const std::string& name, std::string& value)
{
    ShellVariable* v = find_user(name);
    if (!v)
        return false;
    char buf[64];
    switch (v->kind) {
    case CP_STRING: value = clear7(text_unquote(v->s)); return true;
    case CP_NUM:
        std::snprintf(buf, sizeof buf, "%d", v->i);
        value = buf;
        return true;
    case CP_REAL:
        std::snprintf(buf, sizeof buf, "%f", v->r);
        value = buf;
        return true;
    default: return false;
    }
}

// Takes back a setting even when no such variable is stored. cp_usrset needs a name and a kind to
// read, so a local integer variable of value 0 is passed when nothing was found; a setting such as
// strictnumparse is thus turned off either way.
void cp_remvar(const std::string& name)
{
    ShellVariable* v = find_user(name);
    ShellVariable standin;
    bool found = v != nullptr;
    if (!v) {
        standin.kind = CP_NUM;
        standin.name = name;
        standin.i = 0;
        v = &standin;
    }
    UserSettings& st = state().settings;
    if (bool* on = shell_switch(st, name))
        *on = false;
    else if (name == "cpdebug") {
        st.cpdebug = false;
        st.debug_cshpar = false;
    } else if (name == "prompt")
        st.prompt.clear();
    int r = cp_usrset(v, false);
    switch (r) {
    case 1:
        if (found)
            unlink_user(v);
        break;
    case 2: script_fprintf(Stream::Err, "Error: %s is read-only.\n", name.c_str()); return;
    case 3: break;
    default: script_fprintf(Stream::Err, "cp_remvar: Internal Error: US val %d\n", r); break;
    }
    // Freed last, because name may refer to the variable's own string, and only when it was
    // unlinked above: after the answer 3 it is still in the chain, and the local variable must
    // never be deleted.
    if (found && r == 1)
        free_variable(v);
}

// Gives a value as words, for substitution and for listing. A list is flattened, lists inside it
// included, and an empty list gives no words at all. Reals keep six significant digits, so 1234567
// reads 1.23457E+06. v must not be null.
Words cp_varwl(const ShellVariable* v)
{
    Words w;
    char buf[64];
    switch (v->kind) {
    case CP_BOOL: w.push_back(v->b ? "true" : "false"); break;
    case CP_NUM:
        std::snprintf(buf, sizeof buf, "%d", v->i);
        w.push_back(buf);
        break;
    case CP_REAL:
        std::snprintf(buf, sizeof buf, "%G", v->r);
        w.push_back(buf);
        break;
    case CP_STRING: w.push_back(text_unquote(v->s)); break;
    case CP_LIST:
        for (const ShellVariable* e = v->list; e; e = e->next) {
            Words sub = cp_varwl(e);
            w.insert(w.end(), sub.begin(), sub.end());
        }
        break;
    default: script_fprintf(Stream::Err, "cp_varwl: Internal Error: bad variable type %d\n", static_cast<int>(v->kind));
    }
    return w;
}

// Typed text becomes a real or a string, never a CP_NUM: 3 is stored as 3.0. numparse must have
// used up the whole text, so one that merely begins with a number stays a string. The caller owns
// the result and gives it its name.
static ShellVariable* value_variable(const std::string& text)
{
    auto* v = new ShellVariable();
    double d;
    std::string t = text_unquote(text);
    if (numparse_word(t, d) || [&] {
            std::size_t p = 0;
            return numparse(t, p, d, false) && p == t.size();
        }()) {
        v->kind = CP_REAL;
        v->r = d;
    } else {
        v->kind = CP_STRING;
        v->s = t;
    }
    return v;
}

// The name and value of an assignment at words[i] in any of the forms
// name=value, name= value, name =value and name = value; i moves past it.
// separate tells that the value is a word of its own. False (with a
// message) when no value follows.
static bool read_assignment(const Words& words, std::size_t& i, std::string& name, std::string& value, bool& separate)
{
    // Relies on what parse_set_words has checked: this word contains '=' or the next one begins
    // with it. Without that, the read of the next word further down could run past the end.
    const std::string& w = words[i];
    std::size_t eq = w.find('=');
    separate = false;
    if (eq != std::string::npos) {
        name = w.substr(0, eq);
        value = w.substr(eq + 1);
        ++i;
        // The value may be the following word, as in a= 5. A word that is just "=" is refused even
        // if more words follow, since it carries no name.
        if (value.empty() && i < words.size() && w.size() > 1) {
            value = words[i++];
            separate = true;
        } else if (value.empty()) {
            script_fprintf(Stream::Err, "Error:  (option)%s equals what?.\n", name.c_str());
            return false;
        }
        return true;
    }
    name = w;
    ++i;
    const std::string& e = words[i]; // begins with '='
    ++i;
    if (e.size() > 1) {
        value = e.substr(1);
        return true;
    }
    if (i >= words.size()) {
        script_fprintf(Stream::Err, "Error:  (option)%s equals what?.\n", name.c_str());
        return false;
    }
    value = words[i++];
    separate = true;
    return true;
}

// The words after "(" up to its closing ")" as a list variable; i moves
// past them. Null (with a message) when the list is not closed.
static ShellVariable* read_list_value(const Words& words, std::size_t& i)
{
    // Reading starts behind the opening bracket, hence a depth of 1. Inner brackets are counted so
    // that the right ")" ends the list, and they are kept as entries: ( 1 ( 2 ) 3 ) gives the five
    // entries 1, (, 2, ) and 3.
    auto* v = new ShellVariable();
    v->kind = CP_LIST;
    int depth = 1;
    ChainAppender list(v->list);
    while (i < words.size()) {
        const std::string& e = words[i++];
        if (e == "(")
            ++depth;
        else if (e == ")" && --depth == 0)
            return v;
        list.append(value_variable(e));
    }
    free_variable(v);
    script_fprintf(Stream::Err, "Error: bad set form.\n");
    return nullptr;
}

// Each variable goes to the front of the chain, so the result is in reverse order; the caller owns
// it. Null alone is no sign of failure, since an empty word list gives null too, and only ok tells
// them apart. One bad assignment discards the variables already read.
ShellVariable* parse_set_words(const Words& words, bool& ok)
{
    ok = true;
    ShellVariable* result = nullptr;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string& w = words[i];
        // Looks one word ahead, so that the name in name = value is not taken for a boolean.
        bool next_eq = i + 1 < words.size() && !words[i + 1].empty() && words[i + 1][0] == '=';
        if (w.find('=') == std::string::npos && !next_eq) {
            auto* v = new ShellVariable();
            v->kind = CP_BOOL;
            v->b = true;
            v->name = w;
            v->next = result;
            result = v;
            ++i;
            continue;
        }
        std::string name, value;
        bool separate = false;
        if (!read_assignment(words, i, name, value, separate)) {
            free_variable_chain(result);
            ok = false;
            return nullptr;
        }
        // expand(name) given as a word of its own names a vector of the
        // current plot.
        if (separate && text_prefix("expand(", value) && !value.empty() && value.back() == ')') {
            // "expand(" has seven characters and the closing bracket is one more, which the tests
            // above have made sure of, so taking off 8 cannot go below zero. With a current plot
            // called tran1, expand(v1) gives tran1.v1 and expand() gives tran1.
            std::string inner = value.substr(7, value.size() - 8);
            std::string pn = plot_cur() ? plot_cur()->name : std::string();
            value = inner.empty() ? pn : pn + "." + inner;
        }
        ShellVariable* v = value != "(" ? value_variable(value) : read_list_value(words, i);
        if (!v) {
            free_variable_chain(result);
            ok = false;
            return nullptr;
        }
        v->name = name;
        v->next = result;
        result = v;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Variables with a meaning of their own

namespace {

// Only turns classes on. The names in the empty branch have no flag, but are known and so do not
// draw the warning.
void turn_on_debug_class(UserSettings& st, const std::string& cls)
{
    if (cls == "cshpar")
        st.debug_cshpar = true;
    else if (cls == "parser")
        st.debug_parser = true;
    else if (cls == "eval")
        st.debug_eval = true;
    else if (cls == "vecdb")
        st.debug_vecdb = true;
    else if (cls == "siminterface" || cls == "graf" || cls == "ginterface" || cls == "control" || cls == "async")
        ;
    else
        script_fprintf(Stream::Err, "Warning: no such debug class %s\n", cls.c_str());
}

// debug: on its own every class, else the classes named.
void set_debug(UserSettings& st, const ShellVariable* v, bool isset)
{
    if (v->kind == CP_BOOL) {
        st.debug_cshpar = st.debug_parser = st.debug_eval = st.debug_vecdb = isset;
    } else if (v->kind == CP_STRING) {
        turn_on_debug_class(st, v->s);
    } else if (v->kind == CP_LIST) {
        for (ShellVariable* e = v->list; e; e = e->next) {
            if (e->kind == CP_STRING)
                turn_on_debug_class(st, e->s);
            else
                script_fprintf(Stream::Err, "Error: bad type for debug var\n");
        }
    } else {
        script_fprintf(Stream::Err, "Error: bad type for debug var\n");
    }
    script_fprintf(Stream::Err, "Warning: %s compiled without debug messages\n",
                   st.program.empty() ? "trova" : st.program.c_str());
}

// rawfileprec and numdgt: a number of digits, -1 when unset.
void set_digits(UserSettings& st, const ShellVariable* v, bool isset)
{
    const std::string& n = v->name;
    // The caller passes just two names, so what is not rawfileprec is numdgt. A real is held
    // within 1e9 either way below, because converting a double outside the range of an int is
    // undefined.
    int* target = n == "rawfileprec" ? &st.rawfileprec : &st.numdgt;
    if (v->kind == CP_BOOL && !isset)
        *target = -1;
    else if (v->kind == CP_REAL)
        *target = static_cast<int>(std::max(-1e9, std::min(1e9, v->r)));
    else if (v->kind == CP_NUM)
        *target = v->i;
    else if (n == "rawfileprec")
        script_fprintf(Stream::Err, "Bad 'rawfileprec' \"%s\"\n", n.c_str());
    else
        script_fprintf(Stream::Err, "Excuse me??\n");
}

// curplotname, curplottitle and curplotdate set that text of the current
// plot.
void set_plot_text(const ShellVariable* v)
{
    const std::string& n = v->name;
    ScriptPlot* p = plot_cur();
    if (!p || v->kind != CP_STRING) {
        script_fprintf(Stream::Err, n == "curplotname"    ? "Error: can't set plot name\n"
                                    : n == "curplottitle" ? "Error: can't set plot title\n"
                                                          : "Error: can't set plot date\n");
        return;
    }
    if (n == "curplotname")
        p->type_name = v->s;
    else if (n == "curplottitle")
        p->title = v->s;
    else
        p->date = v->s;
}

// Variables that are accepted and have no effect here.
bool idle_variable(const std::string& n)
{
    static const char* const kIdle[] = {"acct", "dcconv", "tranconv", "noacbiasprint", "noisetemp",
                                        "list", "nopage", "node",     "opts"};
    for (const char* k : kIdle)
        if (n == k)
            return true;
    return false;
}

} // namespace

// Gives a variable its effect on the interpreter and answers what is to become of it: 1 to store
// or remove it as usual, 2 for read-only, 3 for dealt with here and not to be stored. isset is
// true from cp_vset and false from cp_remvar. A name that returns from an earlier branch is not
// looked for among the plot options at the end.
int cp_usrset(ShellVariable* v, bool isset)
{
    UserSettings& st = state().settings;
    const std::string& n = v->name;
    if (n == "debug") {
        set_debug(st, v, isset);
        return 1;
    }
    if (n == "program" || n == "rawfile") {
        if (v->kind == CP_STRING)
            (n == "program" ? st.program : st.rawfile) = v->s;
        return 1;
    }
    if (idle_variable(n))
        return 1;
    if (n == "strictnumparse") {
        st.strictnumparse = isset;
        return 1;
    }
    if (n == "rawfileprec" || n == "numdgt") {
        set_digits(st, v, isset);
        return 1;
    }
    if (n == "unixcom") {
        st.unixcom = isset;
        if (isset && !std::getenv("PATH"))
            script_fprintf(Stream::Err, "Warning: no PATH in environment.\n");
        return 1;
    }
    // Only the first letter counts: d or D selects degrees, while another string, or unsetting,
    // turns them off. A value that is not a string falls through to the tests below.
    if (n == "units" && v->kind == CP_STRING) {
        st.degrees = isset && !v->s.empty() && (v->s[0] == 'd' || v->s[0] == 'D');
        return 1;
    }
    // The choice is handed to setplot and not stored; special_variable builds curplot from the
    // current plot whenever it is read, so no second copy can go stale.
    if (n == "curplot") {
        if (v->kind == CP_STRING)
            setplot(v->s);
        else
            script_fprintf(Stream::Err, "Error: plot name not a string\n");
        return 3;
    }
    if (n == "curplotname" || n == "curplottitle" || n == "curplotdate") {
        set_plot_text(v);
        return 3;
    }
    if (n == "plots")
        return 2;
    // An option of the current plot is read-only under its name, but only while that plot is the
    // current one.
    if (plot_cur())
        for (ShellVariable* o = plot_cur()->options; o; o = o->next)
            if (o->name == n)
                return 2;
    return 1;
}

// Builds a variable for a name that is not in the user's store. The caller must free the result,
// which is why even a plot option is returned as a copy. Without a current plot, only the & form
// can give anything.
ShellVariable* special_variable(const std::string& name)
{
    if (!name.empty() && name[0] == '&') {
        ScriptVector* v = vec_get(name.substr(1));
        if (!v)
            return nullptr;
        if (v->next_match)
            script_fprintf(Stream::Err, "Warning: only one vector may be accessed with the $& notation.\n");
        auto* var = new ShellVariable();
        var->name = v->name;
        // Only real parts are taken. A single point gives a plain number and any other length a
        // list, so a vector without points gives an empty list.
        if (v->length == 1) {
            var->kind = CP_REAL;
            var->r = v->realpart(0);
        } else {
            var->kind = CP_LIST;
            ChainAppender list(var->list);
            for (int i = 0; i < v->length; ++i) {
                auto* e = new ShellVariable();
                e->kind = CP_REAL;
                e->r = v->realpart(i);
                list.append(e);
            }
        }
        return var;
    }
    ScriptPlot* p = plot_cur();
    if (!p)
        return nullptr;
    for (ShellVariable* o = p->options; o; o = o->next)
        if (o->name == name)
            return copy_variable(o);
    auto text = [&](const std::string& s) {
        auto* var = new ShellVariable();
        var->name = name;
        var->kind = CP_STRING;
        var->s = s;
        return var;
    };
    if (name == "curplotname")
        return text(p->type_name);
    if (name == "curplottitle")
        return text(p->title);
    if (name == "curplotdate")
        return text(p->date);
    if (name == "curplot")
        return text(p->name);
    if (name == "plots") {
        auto* var = new ShellVariable();
        var->name = name;
        var->kind = CP_LIST;
        // The plots are collected first because their chain can be walked only forwards, while the
        // list is to begin with the last one.
        std::vector<ScriptPlot*> all;
        for (ScriptPlot* q = plot_list(); q; q = q->next)
            all.push_back(q);
        ChainAppender list(var->list);
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            auto* e = new ShellVariable();
            e->kind = CP_STRING;
            e->s = (*it)->name;
            list.append(e);
        }
        return var;
    }
    return nullptr;
}

std::vector<ShellVariable*> special_variable_list()
{
    std::vector<ShellVariable*> out;
    // com_set counts on these five coming first, to mark them differently from the options. They
    // are present all together or not at all: each has a value when there is a current plot and
    // none otherwise.
    for (const char* n : {"curplotdate", "curplotname", "curplottitle", "curplot", "plots"})
        if (ShellVariable* v = special_variable(n))
            out.push_back(v);
    if (plot_cur())
        for (ShellVariable* o = plot_cur()->options; o; o = o->next)
            out.push_back(copy_variable(o));
    return out;
}

// ---------------------------------------------------------------------------
// $ substitution

static Words range_select(const Words& w, const std::string& range)
{
    // Positions count from 1. Out of a b c d, the range 2-3 gives b c, 2- gives b c d, 3-1 gives c
    // b a, and a plain 2 gives b.
    std::size_t dash = range.find('-');
    int n = static_cast<int>(text_leading_number(range));
    int m;
    if (dash == std::string::npos)
        m = n;
    else if (dash + 1 >= range.size())
        m = static_cast<int>(w.size());
    else
        m = static_cast<int>(text_leading_number(range.substr(dash + 1)));
    Words out;
    int size = static_cast<int>(w.size());
    if (n <= m) {
        // The bounds are cut to the words there are: of the same four words, 0-2 gives a b and 3-9
        // gives c d, and nothing outside the vector is read.
        for (int k = std::max(n, 1); k <= m && k <= size; ++k)
            out.push_back(w[static_cast<std::size_t>(k - 1)]);
    } else {
        for (int k = std::min(n, size); k >= m && k >= 1; --k)
            out.push_back(w[static_cast<std::size_t>(k - 1)]);
    }
    return out;
}

// text is the reference without its leading '$'. The forms with a sign of their own come first. A
// plain name is then looked for among the user's variables, the words of argv if it begins with a
// digit, the special variables and the environment; the first match wins, so a user variable hides
// an environment variable.
bool variable_value(const std::string& text, Words& result)
{
    result.clear();
    if (text.empty()) {
        result.push_back("$");
        return true;
    }
    if (text[0] == '#') {
        std::string name = text.substr(1);
        ShellVariable* v = find_user(name);
        // Set only when the variable was built for this call, so that freeing it below leaves a
        // stored variable alone.
        ShellVariable* sv = nullptr;
        if (!v)
            v = sv = special_variable(name);
        if (!v) {
            script_fprintf(Stream::Err, "Error: %s: no such variable.\n", name.c_str());
            return false;
        }
        int count = 1;
        if (v->kind == CP_LIST) {
            count = 0;
            for (ShellVariable* e = v->list; e; e = e->next)
                ++count;
        } else if (v->kind == CP_BOOL) {
            count = 0;
        }
        free_variable(sv);
        result.push_back(std::to_string(count));
        return true;
    }
    if (text == "$") {
        result.push_back("Process ID not available\n");
        return true;
    }
    if (text == "<") {
        script_fprintf(Stream::Err, "Conole input not supported\n");
        result.emplace_back();
        return true;
    }
    if (text[0] == '?') {
        std::string name = text.substr(1);
        bool exists = find_user(name) != nullptr;
        if (!exists) {
            ShellVariable* sv = special_variable(name);
            exists = sv != nullptr;
            free_variable(sv);
        }
        result.push_back(exists ? "1" : "0");
        return true;
    }
    std::string name = clear7(text);
    std::string range;
    std::size_t br = name.find('[');
    // After & the brackets stay part of the name, so $&v[2] asks vec_get for v[2]. Otherwise they
    // hold a range, and if the closing bracket is absent the range is the rest of the text.
    if (br != std::string::npos && name[0] != '&') {
        std::size_t close = name.find(']', br);
        range = name.substr(br + 1, close == std::string::npos ? std::string::npos : close - br - 1);
        name = name.substr(0, br);
    } else if (br != std::string::npos && name.back() == ']' && name.find('[', br + 1) == std::string::npos && false) {
        range.clear();
    }
    Words value;
    if (ShellVariable* v = find_user(name)) {
        value = cp_varwl(v);
    } else if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) && find_user("argv")) {
        Words all = cp_varwl(find_user("argv"));
        // $1 is the first word of argv. A number outside argv gives no words but still counts as
        // found, so the environment is not tried.
        std::size_t k = static_cast<std::size_t>(text_leading_number(name));
        if (k >= 1 && k <= all.size())
            value.push_back(all[k - 1]);
    } else if (ShellVariable* sv = special_variable(name)) {
        value = cp_varwl(sv);
        free_variable(sv);
    } else if (const char* env = std::getenv(name.c_str())) {
        value.push_back(env);
    } else {
        return false;
    }
    if (!range.empty())
        value = range_select(value, range);
    result = std::move(value);
    return true;
}

static bool var_char(char c)
{
    // A reference runs on over these characters, '-', '.' and brackets among them: $f.txt asks for
    // a variable f.txt and not for f followed by .txt, while $f/2 ends at the slash.
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("$-_<#?@.[]&", c) != nullptr;
}

void report_statement_too_long(StatementLimit limit)
{
    const int line = state().running_line;
    const std::string where = line > 0 ? "line " + std::to_string(line) + ": the statement" : "the statement";
    const std::string most = limit == StatementLimit::Bytes ? std::to_string(kMaxStatementBytes) + " bytes (" +
                                                                  std::to_string(kMaxStatementBytes >> 20) + " MiB)"
                                                            : std::to_string(kMaxStatementWords) + " words";
    script_fprintf(Stream::Err,
                   "Error: %s grows past %s, the most one statement may hold once its variables and braces are "
                   "expanded; the script is stopped.\n",
                   where.c_str(), most.c_str());
    // The script is stopped from here, so the callers have only to return false.
    abort_flag_set(true);
}

namespace {

// The bytes and words of one statement as it is substituted, against
// kMaxStatementBytes and kMaxStatementWords: each piece is counted before
// it is appended, so a statement that would pass a limit is never built.
class StatementSize {
public:
    // False (with the message) when more bytes would pass the limit.
    bool take_bytes(std::size_t more)
    {
        // Compares with the room left and not with a sum, which could overflow; bytes_ never
        // exceeds the limit, so the subtraction cannot wrap. Were the limit 10 with 8 bytes taken,
        // 2 more would fit and 3 would not.
        if (more > kMaxStatementBytes - bytes_) {
            report_statement_too_long(StatementLimit::Bytes);
            return false;
        }
        bytes_ += more;
        return true;
    }
    // A new word of the given size.
    bool take_word(std::size_t size)
    {
        if (words_ == kMaxStatementWords) {
            report_statement_too_long(StatementLimit::Words);
            return false;
        }
        ++words_;
        return take_bytes(size);
    }

private:
    std::size_t bytes_ = 0;
    std::size_t words_ = 0;
};

// The end of the reference that begins with the '$' at i: "$$" is one
// reference; otherwise the run stops at the next '$'.
std::size_t reference_end(const std::string& word, std::size_t i)
{
    // "$$" ends two characters on. var_char accepts '$' too, so the loop tests for it separately,
    // and $a$b gives a and then b. A '$' at the end of a word gives an empty reference, which
    // variable_value turns back into "$".
    std::size_t j = i + 1;
    if (j < word.size() && word[j] == '$')
        return j + 1;
    while (j < word.size() && var_char(word[j]) && word[j] != '$')
        ++j;
    return j;
}

// The value isdef gives a reference: whether its variable exists.
const char* defined_mark(const std::string& ref)
{
    const std::string name = ref.substr(0, std::min(ref.find_first_of("[]"), ref.size()));
    return find_user(name) != nullptr ? "1.0" : "0.0";
}

// Substitutes one word's references into out; each piece is appended once,
// so the work is linear in what the word becomes.
bool substitute_word(const std::string& word, Words& out, StatementSize& size)
{
    // In such a word a reference becomes a mark and not a value: isdef($x) turns into isdef(1.0)
    // or isdef(0.0), and an unset variable is no error. Either mark is three bytes long, the
    // number counted below.
    const bool isdef_word = text_prefix_nocase("isdef", word);
    // The word is counted while still empty, and its bytes follow piece by piece. It stays even if
    // its references yield nothing, so $x with an empty list leaves an empty word.
    if (!size.take_word(0))
        return false;
    out.emplace_back();
    std::size_t i = 0;
    while (i < word.size()) {
        const std::size_t dollar = std::min(word.find('$', i), word.size());
        if (!size.take_bytes(dollar - i))
            return false;
        out.back().append(word, i, dollar - i);
        if (dollar == word.size())
            break;
        const std::size_t j = reference_end(word, dollar);
        const std::string ref = word.substr(dollar + 1, j - dollar - 1);
        i = j;
        if (isdef_word) {
            if (!size.take_bytes(3))
                return false;
            out.back() += defined_mark(ref);
            continue;
        }
        Words val;
        // An unknown variable is reported and its reference left out, but the word goes on: a$q/b
        // becomes a/b. A false return is kept for a passed limit.
        if (!variable_value(ref, val)) {
            script_fprintf(Stream::Err, "Error: %s: no such variable.\n", ref.c_str());
            continue;
        }
        // The first word of the value joins the text before the reference, and the last one takes
        // the text after it. With x set to ( 1 2 ), a$x/b becomes the two words a1 and 2/b.
        for (std::size_t k = 0; k < val.size(); ++k) {
            if (!(k == 0 ? size.take_bytes(val[k].size()) : size.take_word(val[k].size())))
                return false;
            if (k == 0)
                out.back() += val[k];
            else
                out.push_back(std::move(val[k]));
        }
    }
    return true;
}

} // namespace

// False means only that a limit was passed; words is then emptied, since some of them have already
// been moved out. Substituted text is not searched again, so a '$' inside a value stays as it is.
bool variable_substitution(Words& words)
{
    Words out;
    out.reserve(words.size());
    StatementSize size;
    for (auto& word : words) {
        bool fits = true;
        if (word.find('$') != std::string::npos)
            fits = substitute_word(word, out, size);
        else if ((fits = size.take_word(word.size())))
            out.push_back(std::move(word));
        if (!fits) {
            words.clear();
            return false;
        }
    }
    words.swap(out);
    return true;
}

// ---------------------------------------------------------------------------
// set and unset

void com_set(const Words& words)
{
    if (words.empty()) {
        struct Item {
            std::string name;
            char mark;
            const ShellVariable* v;
        };
        // The items below only borrow these variables, so they are freed after the last line is
        // printed.
        std::vector<ShellVariable*> specials = special_variable_list();
        std::vector<Item> items;
        for (ShellVariable* v = state().variables; v; v = v->next)
            items.push_back({v->name, ' ', v});
        std::size_t nspecial = 5;
        for (std::size_t k = 0; k < specials.size(); ++k)
            items.push_back({specials[k]->name, k < nspecial ? '*' : '+', specials[k]});
        // The mark decides between equal names, and a space sorts before '*' and '+'. As only the
        // first item of a name is printed, the user's own variable hides a plot option of the same
        // name.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.name != b.name)
                return a.name < b.name;
            return a.mark < b.mark;
        });
        std::string prev;
        bool first = true;
        for (const auto& it : items) {
            if (!first && it.name == prev)
                continue;
            first = false;
            prev = it.name;
            if (it.v->kind == CP_BOOL) {
                output_printf("%c %s\n", it.mark, it.name.c_str());
                continue;
            }
            output_printf("%c %s\t", it.mark, it.name.c_str());
            std::string joined = words_join(cp_varwl(it.v));
            if (it.v->kind == CP_LIST)
                output_printf("( %s )\n", joined.c_str());
            else
                output_printf("%s\n", joined.c_str());
        }
        for (ShellVariable* s : specials)
            free_variable(s);
        return;
    }
    bool ok;
    // All words are parsed before the first variable is set, so a mistake in a later assignment
    // leaves the earlier ones unset too.
    ShellVariable* vars = parse_set_words(words, ok);
    if (!ok)
        return;
    // parse_set_words gives them in reverse order.
    std::vector<ShellVariable*> list;
    for (ShellVariable* v = vars; v; v = v->next)
        list.push_back(v);
    // Typed order matters when a name occurs twice: after set a=1 a=2 the value 2 has to remain.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        cp_vset((*it)->name, (*it)->kind, **it);
    while (vars) {
        ShellVariable* n = vars->next;
        free_variable(vars);
        vars = n;
    }
}

void com_unset(const Words& words)
{
    ScriptContext::State& session = state();
    if (!words.empty() && words[0] == "*") {
        while (session.variables) {
            // The name is copied, because cp_remvar frees the variable that holds it.
            std::string n = session.variables->name;
            ShellVariable* before = session.variables;
            cp_remvar(n);
            // Without this step a variable that cp_usrset does not release would stay at the head
            // and the loop would never end.
            if (session.variables == before) { // not removable: take it out anyway
                unlink_user(before);
                free_variable(before);
            }
        }
        return;
    }
    // "*" has its meaning only as the first word. Here each name goes its own way, and one refusal
    // does not hold up the rest.
    for (const auto& w : words)
        cp_remvar(w);
}

} // namespace script
