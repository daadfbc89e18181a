// Control blocks: while, dowhile, repeat, foreach, if/else, break,
// continue, label and goto, built line by line and run when complete.
#include "script/script.h"
#include "script/script_state.h"

namespace script {

enum BlockKind {
    CO_UNFILLED = 0,
    CO_STATEMENT = 1,
    CO_WHILE = 2,
    CO_DOWHILE = 3,
    CO_IF = 4,
    CO_FOREACH = 5,
    CO_BREAK = 6,
    CO_CONTINUE = 7,
    CO_LABEL = 8,
    CO_GOTO = 9,
    CO_REPEAT = 10
};

struct ControlBlock {
    std::int32_t kind = CO_UNFILLED;
    Words condition;
    std::string loop_variable;
    std::int32_t count = 0;
    // The count a repeat was given, so that it runs its count every time it
    // is entered (also in the later passes of an enclosing loop).
    std::int32_t initial_count = 0;
    // The line of the script text the block was read from (0: none).
    int line = 0;
    Words text;
    ControlBlock* parent = nullptr;
    ControlBlock* children = nullptr;
    ControlBlock* else_part = nullptr;
    ControlBlock* next = nullptr;
    ControlBlock* previous = nullptr;
};

namespace {

enum StatusKind { ST_NORMAL, ST_BREAK, ST_CONTINUE, ST_LABEL };

struct Status {
    StatusKind kind = ST_NORMAL;
    int level = 0;
    std::string label;
};

constexpr int kLevels = kControlLevels;
// Blocks run by recursion, one level of it per nested block: deeper nesting
// than this is refused, with its message, before it can use up the stack.
constexpr int kMaxNesting = 1000;

using Level = ControlLevel;

void free_blocks(ControlBlock* b)
{
    while (b) {
        ControlBlock* n = b->next;
        free_blocks(b->children);
        free_blocks(b->else_part);
        delete b;
        b = n;
    }
}

// The words with their braces, backquotes and variables substituted; none
// when the substitution stopped the script.
Words substituted(const Words& w)
{
    Words c = w;
    glob_words(c);
    backquote_subst(c);
    if (!variable_substitution(c))
        c.clear();
    return c;
}

// The block's condition, evaluated as a statement read from its line.
bool block_condition_holds(const ControlBlock* b)
{
    state().running_line = b->line;
    return condition_holds(b->condition) != 0;
}

ControlBlock* find_label(const std::string& name, ControlBlock* list)
{
    for (ControlBlock* b = list; b; b = b->next)
        if (b->kind == CO_LABEL && !b->text.empty() && b->text[0] == name)
            return b;
    return nullptr;
}

Status doblock(ControlBlock* b);

// Between two turns of a loop (and before a goto jumps back): the values
// that the turn made and no statement took are freed (a loop whose body runs
// no command would otherwise keep every value of its condition), the host
// may serve its requests, and an interruption ends the loop.
bool next_turn_allowed()
{
    vec_gc();
    graph().serve_requests();
    return !interrupt_pending();
}

// Runs a list of blocks; a loop's body when in_loop.
Status run_list(ControlBlock* list)
{
    ControlBlock* b = list;
    while (b) {
        Status s = doblock(b);
        script_pump_messages();
        if (abort_flag() || interrupt_pending())
            return s;
        if (s.kind == ST_LABEL) {
            if (!next_turn_allowed())
                return s;
            ControlBlock* target = find_label(s.label, list);
            if (!target)
                return s;
            b = target;
            continue;
        }
        if (s.kind != ST_NORMAL)
            return s;
        b = b->next;
    }
    return Status{};
}

// Interprets a loop body status; true when the loop must end, with the
// status to hand up in out.
bool loop_status(const Status& s, Status& out)
{
    out = Status{};
    if (abort_flag() || !next_turn_allowed())
        return true;
    switch (s.kind) {
    case ST_BREAK:
        if (s.level >= 2) {
            out.kind = ST_BREAK;
            out.level = s.level - 1;
        }
        return true;
    case ST_CONTINUE:
        if (s.level >= 2) {
            out.kind = ST_CONTINUE;
            out.level = s.level - 1;
            return true;
        }
        return false;
    case ST_LABEL: out = s; return true;
    default: return false;
    }
}

Status doblock(ControlBlock* b)
{
    Status out;
    state().running_line = b->line;
    switch (b->kind) {
    case CO_UNFILLED: script_fprintf(Stream::Err, "Warning: ignoring previous error\n"); return out;
    case CO_STATEMENT: docommand(b->text); return out;
    case CO_WHILE:
        if (b->condition.empty())
            return out;
        while (block_condition_holds(b)) {
            Status s = run_list(b->children);
            if (loop_status(s, out))
                return out;
        }
        return out;
    case CO_DOWHILE:
        do {
            Status s = run_list(b->children);
            if (loop_status(s, out))
                return out;
        } while (!b->condition.empty() && block_condition_holds(b));
        return out;
    case CO_REPEAT:
        b->count = b->initial_count;
        while (b->count > 0 || b->count == -1) {
            if (b->count > 0)
                --b->count;
            Status s = run_list(b->children);
            if (loop_status(s, out))
                return out;
        }
        return out;
    case CO_IF: {
        ControlBlock* part = block_condition_holds(b) ? b->children : b->else_part;
        return run_list(part);
    }
    case CO_FOREACH: {
        if (b->loop_variable.empty())
            return out;
        Words values = substituted(b->text);
        for (const auto& v : values) {
            cp_vset_string(b->loop_variable, v);
            Status s = run_list(b->children);
            if (loop_status(s, out))
                return out;
        }
        return out;
    }
    case CO_BREAK:
    case CO_CONTINUE:
        if (b->count >= 1) {
            out.kind = b->kind == CO_BREAK ? ST_BREAK : ST_CONTINUE;
            out.level = b->count;
        } else {
            script_fprintf(Stream::Err,
                           b->kind == CO_BREAK ? "Warning: break %d a no-op\n" : "Warning: continue %d a no-op\n",
                           b->count);
        }
        return out;
    case CO_LABEL: return out;
    case CO_GOTO: {
        Words t = substituted(b->text);
        if (t.empty())
            return out;
        out.kind = ST_LABEL;
        out.label = t[0];
        return out;
    }
    default: script_fprintf(Stream::Err, "doblock: Internal Error: bad block type %d\n", b->kind); return out;
    }
}

int nesting_of(const ControlBlock* b)
{
    int depth = 0;
    for (; b && depth <= kMaxNesting; b = b->parent)
        ++depth;
    return depth;
}

// Opens the body of a block; a block nested too deep is refused, and the
// run that built it stops.
void open_body(Level& lv, ControlBlock* b)
{
    if (nesting_of(b) > kMaxNesting) {
        script_fprintf(Stream::Err, "Error: blocks are nested more than %d deep; the script is stopped.\n",
                       kMaxNesting);
        b->kind = CO_UNFILLED;
        script_error_flag_set(1);
        return;
    }
    auto* child = new ControlBlock();
    child->parent = b;
    b->children = child;
    lv.current = child;
}

void unlink_block(ControlBlock* b)
{
    if (b->previous)
        b->previous->next = b->next;
    else if (b->parent) {
        if (b->parent->children == b)
            b->parent->children = b->next;
        else if (b->parent->else_part == b)
            b->parent->else_part = b->next;
    }
    if (b->next)
        b->next->previous = b->previous;
    b->next = b->previous = nullptr;
}

// The block a new line fills: the current level's unfilled block, else a
// new one after the current block.
ControlBlock* block_for_line(Level& lv)
{
    const int line = state().reading_line;
    if (!lv.current) {
        auto* b = new ControlBlock();
        b->line = line;
        lv.first = lv.current = b;
        return b;
    }
    if (lv.current->kind == CO_UNFILLED) {
        lv.current->line = line;
        return lv.current;
    }
    auto* b = new ControlBlock();
    b->line = line;
    b->parent = lv.current->parent;
    b->previous = lv.current;
    lv.current->next = b;
    lv.current = b;
    return b;
}

// while, dowhile and if: a condition and a body that follows.
void fill_conditional(Level& lv, ControlBlock* b, std::int32_t kind, const Words& rest, const char* keyword)
{
    b->kind = kind;
    b->condition = rest;
    if (rest.empty())
        script_fprintf(Stream::Err, "Error: missing %s condition.\n", keyword);
    open_body(lv, b);
}

// The count of a repeat line: -1 (for ever) without one, 0 after a message
// for one that is no count.
std::int32_t repeat_count(const Words& words)
{
    if (words.size() < 2)
        return -1;
    Words c = substituted(words);
    double d = 0;
    std::size_t pos = 0;
    const std::string arg = c.size() > 1 ? c[1] : std::string();
    if (c.size() < 2 || !numparse(arg, pos, d, false)) {
        script_fprintf(Stream::Err, "Error: bad repeat argument %s\n", arg.c_str());
        return 0;
    }
    if (d < 0) {
        script_fprintf(Stream::Err, "Error: can't repeat a negative number of times\n");
        return 0;
    }
    return d > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(d);
}

void fill_foreach(Level& lv, ControlBlock* b, const Words& rest)
{
    b->kind = CO_FOREACH;
    if (rest.empty()) {
        script_fprintf(Stream::Err, "Error: missing foreach variable.\n");
    } else {
        b->loop_variable = rest[0];
        Words vals(rest.begin() + 1, rest.end());
        glob_words(vals);
        b->text = vals;
    }
    open_body(lv, b);
}

// label and goto: one label word.
void fill_label_line(ControlBlock* b, const std::string& w0, const Words& rest)
{
    b->kind = w0 == "label" ? CO_LABEL : CO_GOTO;
    b->text = rest;
    if (w0 == "label" && !rest.empty())
        cp_addkword(15, rest[0]);
    if (rest.size() > 1)
        script_fprintf(Stream::Err, "Warning: ignored extra junk after %s.\n", w0.c_str());
    else if (rest.empty())
        script_fprintf(Stream::Err, "Error: missing label.\n");
}

// continue and break: the number of loops they leave (1 when not given).
void fill_loop_exit(ControlBlock* b, const std::string& w0, const Words& rest)
{
    b->kind = w0 == "break" ? CO_BREAK : CO_CONTINUE;
    b->count = rest.empty() ? 1 : static_cast<int>(text_leading_number(rest[0]));
    if (rest.size() > 1)
        script_fprintf(Stream::Err, "Warning: ignored extra junk after %s %d.\n", w0.c_str(), b->count);
}

// end closes the body the line is in; the line's own block goes.
void end_body(Level& lv, ControlBlock* b)
{
    if (!b->parent) {
        script_fprintf(Stream::Err, "Error: no block to end.\n");
        b->kind = CO_UNFILLED;
        return;
    }
    ControlBlock* parent = b->parent;
    unlink_block(b);
    free_blocks(b);
    lv.current = parent;
}

// else starts the other body of the if the line is in.
void start_else(Level& lv, ControlBlock* b)
{
    ControlBlock* parent = b->parent;
    if (!parent || parent->kind != CO_IF || parent->else_part) {
        script_fprintf(Stream::Err, "Error: misplaced else.\n");
        b->kind = CO_UNFILLED;
        return;
    }
    unlink_block(b);
    b->parent = parent;
    parent->else_part = b;
    lv.current = b;
}

void fill_block(Level& lv, ControlBlock* b, const Words& words)
{
    const std::string& w0 = words.empty() ? std::string() : words[0];
    Words rest = words.size() > 1 ? Words(words.begin() + 1, words.end()) : Words();
    if (w0 == "while") {
        fill_conditional(lv, b, CO_WHILE, rest, "while");
    } else if (w0 == "dowhile") {
        fill_conditional(lv, b, CO_DOWHILE, rest, "dowhile");
    } else if (w0 == "repeat") {
        b->kind = CO_REPEAT;
        b->count = b->initial_count = repeat_count(words);
        open_body(lv, b);
    } else if (w0 == "if") {
        fill_conditional(lv, b, CO_IF, rest, "if");
    } else if (w0 == "foreach") {
        fill_foreach(lv, b, rest);
    } else if (w0 == "label" || w0 == "goto") {
        fill_label_line(b, w0, rest);
    } else if (w0 == "continue" || w0 == "break") {
        fill_loop_exit(b, w0, rest);
    } else if (w0 == "end") {
        end_body(lv, b);
    } else if (w0 == "else") {
        start_else(lv, b);
    } else {
        b->kind = CO_STATEMENT;
        b->text = words;
    }
}

// Runs the blocks from the level's current one when it is at the top.
void run_complete_blocks(Level& lv)
{
    ScriptContext::State& session = state();
    ControlBlock* cur = lv.current;
    if (cur->parent)
        return;
    ControlBlock* x = cur;
    int level_at_start = session.control_top;
    while (x) {
        Status s = doblock(x);
        script_pump_messages();
        if (abort_flag() || interrupt_pending() || session.control_top != level_at_start)
            break;
        if (s.kind == ST_BREAK) {
            script_fprintf(Stream::Err, "Error: break not in loop or too many break levels given\n");
        } else if (s.kind == ST_CONTINUE) {
            script_fprintf(Stream::Err, "Error: continue not in loop or too many continue levels given\n");
        } else if (s.kind == ST_LABEL) {
            ControlBlock* target = find_label(s.label, session.control_levels[session.control_top].first);
            if (!target || !next_turn_allowed())
                break;
            x = target;
        }
        x = x->next;
    }
}

} // namespace

int control_depth()
{
    return state().control_top;
}

// Builds the line's block on the current level and runs what is complete.
void control_add_line(const Words& words)
{
    ScriptContext::State& session = state();
    Level& lv = session.control_levels[session.control_top];
    // A repeat count is substituted as its line is read.
    session.running_line = session.reading_line;
    fill_block(lv, block_for_line(lv), words);
    run_complete_blocks(lv);
}

void control_push()
{
    ScriptContext::State& session = state();
    if (session.control_top < kLevels - 1) {
        if (settings().debug_cshpar)
            script_fprintf(Stream::Err, "push: stackp: %d -> %d\n", session.control_top, session.control_top + 1);
        ++session.control_top;
        session.control_levels[session.control_top] = Level{};
    } else {
        script_fprintf(Stream::Err, "Error: stack overflow -- max depth = %d\n", kLevels);
        session.control_top = 0;
    }
}

void cp_popcontrol()
{
    ScriptContext::State& session = state();
    if (settings().debug_cshpar)
        script_fprintf(Stream::Err, "pop: stackp: %d -> %d\n", session.control_top, session.control_top - 1);
    if (session.control_top > 0) {
        free_blocks(session.control_levels[session.control_top].first);
        session.control_levels[session.control_top] = Level{};
        --session.control_top;
    } else {
        script_fprintf(Stream::Err, "cp_popcontrol: Internal Error: stack empty\n");
    }
}

void control_reset()
{
    ScriptContext::State& session = state();
    Level& lv = session.control_levels[session.control_top];
    if (lv.current && lv.current->parent)
        script_fprintf(Stream::Err, "Warning: EOF before block terminated\n");
    for (int i = session.control_top; i > 0; --i) {
        free_blocks(session.control_levels[i].first);
        session.control_levels[i] = Level{};
    }
    free_blocks(session.control_levels[0].first);
    session.control_levels[0] = Level{};
    session.control_top = 0;
}

} // namespace script
