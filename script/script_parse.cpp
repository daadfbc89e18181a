// The expression lexer and the operator-precedence parser.
#include <cctype>
#include <cmath>
#include <cstring>

#include "script/script.h"
#include "script/script_state.h"

namespace script {

// Turns the words of a command into a list of expression trees. parse_expression_list expands
// aliases, joins and repairs the text, and calls parse_expression until the text is used up. That
// one stacks tokens from lexer_scan and asks the action table whether to shift or to reduce;
// reductions build the operators and calls over their leaves. Lexer and parser share the
// ExpressionLexer of the session state, whose last token decides what the next character means. A
// value after a value ends an expression, which is how one text gives several. The name rewrites
// at the end work on plain strings, apart from the parser.
struct OperatorRecord {
    int token;
    const char* name;
    int operands;
    char opchar; // the operator character handed to the evaluator
};

// T_END is zero because a default Token carries it, and the parser's stack rests on such a token.
// The six relations from T_EQ to T_NE must stay together, since is_relational tests the range.
enum Tok {
    T_END = 0,
    T_PLUS,
    T_MINUS,
    T_TIMES,
    T_MOD,
    T_DIVIDE,
    T_POWER,
    T_UMINUS,
    T_LPAREN,
    T_RPAREN,
    T_COMMA,
    T_VALUE,
    T_EQ,
    T_GT,
    T_LT,
    T_GE,
    T_LE,
    T_NE,
    T_AND,
    T_OR,
    T_NOT,
    T_INDX,
    T_RANGE
};

namespace {

// Tree nodes point at these rows, so the tables must outlive the trees. The evaluator gets a
// single character, so operators of two characters have a letter of their own: ">=" is 'G' and
// "[[" is 'R'.
const OperatorRecord kBinOps[] = {
    {T_PLUS, "+", 2, '+'},   {T_MINUS, "-", 2, '-'}, {T_TIMES, "*", 2, '*'}, {T_MOD, "%", 2, '%'},
    {T_DIVIDE, "/", 2, '/'}, {T_COMMA, ",", 2, ','}, {T_POWER, "^", 2, '^'}, {T_EQ, "=", 2, '='},
    {T_GT, ">", 2, '>'},     {T_LT, "<", 2, '<'},    {T_GE, ">=", 2, 'G'},   {T_LE, "<=", 2, 'L'},
    {T_NE, "<>", 2, 'N'},    {T_AND, "&", 2, '&'},   {T_OR, "|", 2, '|'},    {T_INDX, "[", 2, '['},
    {T_RANGE, "[[", 2, 'R'},
};
const OperatorRecord kUnOps[] = {
    {T_UMINUS, "-", 1, '-'},
    {T_NOT, "~", 1, '~'},
};

// The square brackets are not among these: scan_name tests for them itself, because a name that
// starts with "@" keeps them, as in @m1[id].
const char* const kOpChars = " \t%()-^+*,/|&<>~=";

// '\0' stands for the end of the text, so a word operator or a name at the very end counts as
// followed by an operator character.
bool is_opchar(char c)
{
    return c == '\0' || std::strchr(kOpChars, c) != nullptr;
}

// A lower level binds tighter, and 0 means no operator. Unary minus is tighter than the power, so
// -a^b groups as (-a)^b; the comma is looser than the sums, so a,b+c is a,(b+c).
int level_of(int code)
{
    switch (code) {
    case T_INDX:
    case T_RANGE: return 1;
    case T_UMINUS: return 2;
    case T_POWER: return 3;
    case T_TIMES:
    case T_MOD:
    case T_DIVIDE: return 4;
    case T_PLUS:
    case T_MINUS: return 5;
    case T_COMMA: return 6;
    case T_NOT: return 7;
    case T_EQ:
    case T_GT:
    case T_LT:
    case T_GE:
    case T_LE:
    case T_NE: return 8;
    case T_AND: return 9;
    case T_OR: return 10;
    default: return 0;
    }
}

bool is_relational(int c)
{
    return c >= T_EQ && c <= T_NE;
}

// A_MATCH pushes the token as a shift does, but when a handle is looked for it lets the search go
// on from the ")" to what lies before its "(".
enum Action { A_REDUCE = 1, A_SHIFT = 2, A_MATCH = 3, A_ERROR = 4 };

// Compares the token nearest the top of the stack that is no value (t) with the next one (i).
// parse_expression also asks it about two tokens on the stack, to find where a handle starts. For
// t = T_END it never answers A_REDUCE, so the stack's bottom is never reduced.
int action(int t, int i)
{
    if (t == T_END)
        return (i == T_END || i == T_RPAREN) ? A_ERROR : A_SHIFT;
    if (t == T_LPAREN)
        return i == T_RPAREN ? A_MATCH : (i == T_END ? A_ERROR : A_SHIFT);
    if (t == T_RPAREN)
        return (i == T_LPAREN || i == T_VALUE) ? A_ERROR : A_REDUCE;
    if (t == T_VALUE)
        return i == T_VALUE ? A_ERROR : A_REDUCE;
    // t is an operator
    if (i == T_LPAREN || i == T_VALUE)
        return A_SHIFT;
    if (i == T_RPAREN || i == T_END)
        return A_REDUCE;
    // A prefix operator has no left operand to wait for, so the minus in a*-b is shifted above the
    // "*" and reduced first.
    if (i == T_UMINUS)
        return (t == T_UMINUS || t == T_INDX || t == T_RANGE) ? A_REDUCE : A_SHIFT;
    // "~" may begin the right side of a relation, "&" or "|", as in a&~b. After an operator such
    // as "+" the answer is to reduce, which finds no right operand and ends in a syntax error.
    if (i == T_NOT)
        return (is_relational(t) || t == T_AND || t == T_OR) ? A_SHIFT : A_REDUCE;
    // An index belongs to the value just before it, so a+v[2] indexes v alone. A second index of
    // the same kind reduces the first: v[1][2] is (v[1])[2].
    if (i == T_INDX || i == T_RANGE)
        return (t == T_RANGE || (t == T_INDX && i == T_INDX)) ? A_REDUCE : A_SHIFT;
    int lt = level_of(t), li = level_of(i);
    if (lt < li)
        return A_REDUCE;
    if (lt > li)
        return A_SHIFT;
    // At equal levels a-b-c becomes (a-b)-c. The comma and the power shift instead and group from
    // the right: a^b^c is a^(b^c).
    return (t == T_COMMA || t == T_POWER) ? A_SHIFT : A_REDUCE;
}

// Copies share the tree pointer and no destructor frees it. Whoever takes the tree must null the
// pointer, as leaf_of does; free_token deletes what is left.
struct Token {
    int code = T_END;
    int kind = 0; // 1 number, 2 name or string, 3 subtree
    double number = 0;
    std::string text;
    ParseNode* tree = nullptr;
    // Where the token lies in the lexer's text (for an end token that a
    // value after a value gives, the place of that value), for the
    // messages of a syntax error.
    std::size_t at = 0;
    std::size_t end = 0;
    // The parenthesis that a "[" or "[[" brings with it.
    bool of_bracket = false;
};

// The reader's place in the text being parsed (kept in the active context).
ExpressionLexer& lexer()
{
    return state().lexer;
}

// Tells a minus between two values from a sign, and makes a further value end the expression, so
// that "a b" yields two expressions.
bool after_value()
{
    return lexer().prev_code == T_VALUE || lexer().prev_code == T_RPAREN;
}

void record(const Token& t)
{
    lexer().prev_code = t.code;
    lexer().prev_kind = t.kind;
    if (settings().debug_parser)
        script_fprintf(Stream::Err, "lexer: token %d\n", t.code);
}

// Only permanent vectors count, so a temporary one of the same name is no match.
bool permanent_in(ScriptPlot* pl, const std::string& n)
{
    if (!pl)
        return false;
    for (ScriptVector* v = pl->vectors; v; v = v->next)
        if ((v->flags & VEC_PERMANENT) && text_eq_nocase(v->name, n))
            return true;
    return false;
}

// Whether a vector of that name exists (current plot, a plot named by a
// prefix, the constants), without any message.
bool quiet_vector_exists(const std::string& name)
{
    if (name.empty() || name[0] == '@' || text_prefix_nocase("all.", name))
        return false;
    std::string n = alias_expand_word(name);
    if (permanent_in(plot_cur(), n))
        return true;
    std::size_t dot = n.find('.');
    if (dot != std::string::npos) {
        std::string head = n.substr(0, dot);
        // The first plot whose name matches the prefix settles the matter, even with a no. When no
        // plot matches, the dot is taken as part of the name and the constants are tried.
        for (ScriptPlot* p = plot_list(); p; p = p->next)
            if (plot_name_match(head, p->name))
                return permanent_in(p, n.substr(dot + 1));
    }
    return permanent_in(plot_constants(), n);
}

Token token_of(int code)
{
    Token t;
    t.code = code;
    return t;
}

// A quoted string (up to its closing quote or the end of the text).
Token scan_quoted()
{
    ExpressionLexer& lx = lexer();
    // The position is left where it is, so the string becomes the start of the next expression.
    if (after_value())
        return token_of(T_END);
    const std::string& s = lx.text;
    std::size_t end = s.find('"', lx.pos + 1);
    Token t = token_of(T_VALUE);
    // Quoted text is of the same kind as a name, so it is looked up as a vector and may hold
    // characters that would otherwise be operators.
    t.kind = 2;
    t.text = s.substr(lx.pos + 1, end == std::string::npos ? std::string::npos : end - lx.pos - 1);
    lx.pos = end == std::string::npos ? s.size() : end + 1;
    return t;
}

// The token an operator or bracket character starts; false for any other
// character.
bool scan_punctuation(char c, Token& t)
{
    ExpressionLexer& lx = lexer();
    const std::string& s = lx.text;
    auto single = [&](int code) {
        ++lx.pos;
        t = token_of(code);
        return true;
    };
    // For "<" and ">" the second character that counts is "="; for the others it is the same
    // character again, which matters for "[[" and "]]".
    const bool doubled = lx.pos + 1 < s.size() && s[lx.pos + 1] == (c == '<' || c == '>' ? '=' : c);
    switch (c) {
    case '"': t = scan_quoted(); return true;
    case '%': return single(T_MOD);
    case '&': return single(T_AND);
    case ')': return single(T_RPAREN);
    case '*': return single(T_TIMES);
    case '+': return single(T_PLUS);
    case ',': return single(T_COMMA);
    case '/': return single(T_DIVIDE);
    case '=': return single(T_EQ);
    case '^': return single(T_POWER);
    case '|': return single(T_OR);
    case '~': return single(T_NOT);
    case '(':
        // After a number or a ")" no call is possible, so the "(" starts a new expression: "(a)
        // (b)" is two. After a name it is shifted, and the reduction then sees a call.
        if ((lx.prev_code == T_VALUE && lx.prev_kind == 1) || lx.prev_code == T_RPAREN) {
            t = token_of(T_END);
            return true;
        }
        return single(T_LPAREN);
    case '-': return single(after_value() ? T_MINUS : T_UMINUS);
    case '<':
    case '>':
        if (doubled) {
            ++lx.pos;
            return single(c == '<' ? T_LE : T_GE);
        }
        return single(c == '<' ? T_LT : T_GT);
    case '[':
        // A bracket becomes two tokens, the index operator now and a "(" on the next scan. v[3]
        // thus reaches the parser as v, "[", "(", 3, ")", and the closing bracket needs no token
        // of its own.
        lx.pending_paren = true;
        if (doubled) {
            ++lx.pos;
            return single(T_RANGE);
        }
        return single(T_INDX);
    case ']':
        // "]]" gives a single ")", since "[[" brought a single "(".
        if (doubled)
            ++lx.pos;
        return single(T_RPAREN);
    default: return false;
    }
}

// A number at the position; false when none starts there.
bool scan_number(Token& t)
{
    ExpressionLexer& lx = lexer();
    // The number is read with a copy of the position, so one that turns out to follow a value is
    // not consumed and can open the next expression.
    std::size_t p = lx.pos;
    double v = 0;
    if (!numparse(lx.text, p, v, false))
        return false;
    if (after_value()) {
        t = token_of(T_END);
        return true;
    }
    lx.pos = p;
    t = token_of(T_VALUE);
    t.kind = 1;
    t.number = v;
    if (settings().debug_parser)
        script_fprintf(Stream::Err, "lexer: double %G\n", v);
    return true;
}

// A word operator (gt, and, not...) followed by an operator character;
// false when none is there.
bool scan_word_operator(Token& t)
{
    ExpressionLexer& lx = lexer();
    static const struct {
        const char* word;
        int code;
    } kWordOps[] = {{"gt", T_GT}, {"lt", T_LT}, {"ge", T_GE},   {"le", T_LE},  {"ne", T_NE},
                    {"eq", T_EQ}, {"or", T_OR}, {"and", T_AND}, {"not", T_NOT}};
    const std::string& s = lx.text;
    for (const auto& w : kWordOps) {
        std::size_t n = std::strlen(w.word);
        if (s.compare(lx.pos, n, w.word) == 0) {
            // The character after the word tells the operator in "a or b" from a name such as
            // order.
            char next = lx.pos + n < s.size() ? s[lx.pos + n] : '\0';
            if (is_opchar(next)) {
                lx.pos += n;
                t = token_of(w.code);
                return true;
            }
        }
    }
    return false;
}

// A name written like a call that names an existing vector (such as
// v(out)) is one value: true with its token. no_exception is set when the
// call closes a double bracket, so that its parenthesis is not taken into
// the name that follows.
bool scan_vector_call(Token& t, bool& no_exception)
{
    ExpressionLexer& lx = lexer();
    const std::string& s = lx.text;
    const std::size_t start = lx.pos;
    int depth = 0;
    bool seen = false;
    std::size_t close = std::string::npos;
    // Finds the ")" that balances the first "(", so a call with calls inside it is taken whole.
    for (std::size_t i = start; i < s.size(); ++i) {
        if (s[i] == '(') {
            ++depth;
            seen = true;
        } else if (s[i] == ')') {
            --depth;
            if (seen && depth == 0) {
                close = i;
                break;
            }
        }
    }
    if (close == std::string::npos)
        return false;
    if (s.compare(close, std::string::npos, ")]]") == 0) {
        no_exception = true;
        return false;
    }
    std::size_t e = close + 1;
    // Text glued to the call belongs to the candidate up to one of these characters. In v(a)+v(b)
    // the candidate is "v(a)+v(b"; unless a vector has that name the lookup fails, and scan_name
    // then reads v alone.
    while (e < s.size() && !std::strchr(")[ \t=,", s[e]))
        ++e;
    std::string cand = s.substr(start, e - start);
    if (!quiet_vector_exists(cand))
        return false;
    lx.pos = e;
    t = token_of(T_VALUE);
    t.kind = 2;
    t.text = cand;
    return true;
}

// A built-in function's call followed by an index, as mag(x)[2], is the
// call indexed, not a vector of that name.
bool indexed_call(const std::string& name, char after)
{
    if (after != '[')
        return false;
    const FunctionRecord* f = function_lookup(name);
    return f && f->routine;
}

// A name up to the next operator character; one call's parenthesis that
// holds no other is taken into it (but see indexed_call).
Token scan_name(bool no_exception)
{
    ExpressionLexer& lx = lexer();
    const std::string& s = lx.text;
    const std::size_t start = lx.pos;
    bool at_name = s[start] == '@';
    auto name_end = [&](std::size_t from) {
        std::size_t e = from;
        while (e < s.size() && !is_opchar(s[e]) && (at_name || (s[e] != '[' && s[e] != ']')))
            ++e;
        return e;
    };
    std::size_t e = name_end(start);
    if (!no_exception && e < s.size() && s[e] == '(') {
        std::size_t close = s.find(')', e + 1);
        if (close != std::string::npos) {
            std::size_t second = s.find('(', e + 1);
            char after = close + 1 < s.size() ? s[close + 1] : '\0';
            // The parenthesis joins the name when something other than an operator follows:
            // v(out)[3] gives the name v(out), provided v is no built-in function. In v(out)+1 the
            // name is v, and make_call_node puts the call together later.
            if ((second == std::string::npos || second > close) && !is_opchar(after) && after != ']' && after != '#' &&
                !indexed_call(s.substr(start, e - start), after))
                e = name_end(close + 1);
        }
    }
    if (e == start)
        e = start + 1; // a stray character is a name of its own
    Token t = token_of(T_VALUE);
    t.kind = 2;
    t.text = s.substr(start, e - start);
    lx.pos = e;
    if (settings().debug_parser)
        script_fprintf(Stream::Err, "lexer: string %s\n", t.text.c_str());
    return t;
}

Token lexer_scan_impl()
{
    ExpressionLexer& lx = lexer();
    if (lx.pending_paren) {
        lx.pending_paren = false;
        return token_of(T_LPAREN);
    }
    const std::string& s = lx.text;
    while (lx.pos < s.size() && (s[lx.pos] == ' ' || s[lx.pos] == '\t'))
        ++lx.pos;
    if (lx.pos >= s.size())
        return token_of(T_END);
    Token t;
    // Operators are tried before the check for a preceding value, otherwise "a and b" would end at
    // "and". scan_number and scan_quoted make that check themselves.
    if (scan_punctuation(s[lx.pos], t) || scan_number(t) || scan_word_operator(t))
        return t;
    if (after_value())
        return token_of(T_END);
    bool no_exception = false;
    if (scan_vector_call(t, no_exception))
        return t;
    return scan_name(no_exception);
}

Token lexer_scan()
{
    ExpressionLexer& lx = lexer();
    const bool of_bracket = lx.pending_paren;
    // Taken before the scan moves the position. The "(" that a bracket brings has no text of its
    // own and lies right behind the bracket. At the end of the text find_first_not_of gives npos,
    // which the min turns into the text's length.
    const std::size_t at = of_bracket ? lx.pos : std::min(lx.text.find_first_not_of(" \t", lx.pos), lx.text.size());
    Token t = lexer_scan_impl();
    t.at = at;
    t.end = std::max(at, lx.pos);
    t.of_bracket = of_bracket;
    record(t);
    return t;
}

ParseNode* new_leaf(ScriptVector* v)
{
    auto* n = new ParseNode();
    n->value = v;
    return n;
}

} // namespace

// The node owns its operands. A vector in value is not deleted here; only one held in own_value
// goes with the node. next is not followed either, so deleting one tree leaves the rest of its
// list alive.
ParseNode::~ParseNode()
{
    delete left;
    delete right;
}

// Frees a whole list in a loop, so its length costs no stack. Null is accepted, which
// parse_expression_list needs when its first expression fails.
void free_tree(ParseNode* node)
{
    while (node) {
        ParseNode* n = node->next;
        node->next = nullptr;
        delete node;
        node = n;
    }
}

// The operand count picks the table, because '-' is in both: with 2 it is the difference, with 1
// the sign. The null for an unknown character is accepted by the three readers below.
const OperatorRecord* operator_record(char opchar, int operands)
{
    if (operands == 1) {
        for (const auto& r : kUnOps)
            if (r.opchar == opchar)
                return &r;
        return nullptr;
    }
    for (const auto& r : kBinOps)
        if (r.opchar == opchar)
            return &r;
    return nullptr;
}

char operator_char(const OperatorRecord* op)
{
    return op ? op->opchar : 0;
}

int operator_operands(const OperatorRecord* op)
{
    return op ? op->operands : 0;
}

const char* operator_name(const OperatorRecord* op)
{
    return op ? op->name : "";
}

// Takes over both operands: they go into the node, or are deleted when the code has no row, so the
// caller must not touch them afterwards.
static ParseNode* mkbnode(int code, ParseNode* l, ParseNode* r)
{
    for (const auto& row : kBinOps)
        if (row.token == code) {
            auto* n = new ParseNode();
            n->op = &row;
            n->left = l;
            n->right = r;
            return n;
        }
    script_fprintf(Stream::Err, "mkbnode: Internal Error: no such op num %d\n", code);
    delete l;
    delete r;
    return nullptr;
}

// Takes over its operand as mkbnode does. The operand goes to left, the only side that
// checkvalid_one follows for one operand.
static ParseNode* mkunode(int code, ParseNode* arg)
{
    for (const auto& row : kUnOps)
        if (row.token == code) {
            auto* n = new ParseNode();
            n->op = &row;
            n->left = arg;
            return n;
        }
    script_fprintf(Stream::Err, "mkunode: Internal Error: no such op num %d\n", code);
    delete arg;
    return nullptr;
}

// Gives copies of the vectors found, a fresh zero for an unknown "param", or else a vector without
// data that only carries the name. The last lets the parse go on, and checkvalid can report the
// name afterwards.
static ParseNode* mksnode(const std::string& name)
{
    ScriptVector* found = vec_get(name);
    bool isparam = text_eq_nocase(name, "param");
    if (found) {
        ScriptVector* first = nullptr;
        ScriptVector* last = nullptr;
        for (ScriptVector* v = found; v; v = v->next_match) {
            ScriptVector* c = vec_copy(v);
            c->plot = v->plot ? v->plot : plot_cur();
            // The matches may lie in different plots, so each copy is entered with its own plot
            // current, and the former plot is put back before the next one.
            ScriptPlot* save = plot_cur();
            plot_cur_set(c->plot);
            vec_new(c, v);
            plot_cur_set(save);
            if (last)
                last->next_match = c;
            else
                first = c;
            last = c;
        }
        // A "param" that exists starts from zero too: the first point of the first copy is
        // overwritten.
        if (isparam && first && first->has_data() && first->length > 0) {
            if (first->real_data)
                first->re_mut()[0] = 0;
            else
                first->cx_mut()[0] = 0;
        }
        return new_leaf(first);
    }
    if (isparam) {
        ScriptVector* v = vec_alloc();
        v->name = name;
        v->flags = VEC_REAL | VEC_SINGLE_VALUE;
        vec_set_real(v, RealData{0.0});
        vec_new(v, nullptr);
        return new_leaf(v);
    }
    auto* n = new ParseNode();
    // The node itself owns this vector and no plot gets it, so it vanishes with the tree.
    n->own_value = std::make_unique<ScriptVector>();
    n->own_value->name = name;
    n->own_value->flags = VEC_REAL;
    n->value = n->own_value.get();
    return n;
}

// The leaf of a name that the vector lookup finds with data, or null.
static ParseNode* leaf_with_data(const std::string& name)
{
    ParseNode* leaf = mksnode(name);
    if (leaf && leaf->value && leaf->value->has_data())
        return leaf;
    delete leaf;
    return nullptr;
}

static ParseNode* number_leaf(double value)
{
    ScriptVector* v = vec_alloc();
    char buf[64];
    // The bounds keep the conversion to int in range; other values, NaN among them, are written
    // with %G. The name takes the whole part only: 2.7 is named "2" while its data keeps 2.7.
    if (value < 2147483647.0 && value > -2147483648.0)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    else
        std::snprintf(buf, sizeof buf, "%G", value);
    v->name = buf;
    v->flags = VEC_REAL;
    vec_set_real(v, RealData{value});
    vec_new(v, nullptr);
    return new_leaf(v);
}

// A subtree moves out of the token, whose pointer is cleared, so the free_token after a reduction
// cannot delete it. A second call for the same subtree would give null.
static ParseNode* leaf_of(Token& t)
{
    if (t.kind == 3) {
        ParseNode* n = t.tree;
        t.tree = nullptr;
        return n;
    }
    if (t.kind == 1)
        return number_leaf(t.number);
    return mksnode(t.text);
}

static ScriptVector* single_value_vector(const char* name, double value)
{
    ScriptVector* v = vec_alloc();
    v->name = name;
    v->flags = VEC_REAL | VEC_SINGLE_VALUE;
    vec_set_real(v, RealData{value});
    vec_new(v, nullptr);
    return v;
}

// ngspice's forms of a voltage's magnitude, phase, parts and decibels
// ("vdb(out)") and the functions they stand for.
struct VoltageForm {
    const char* form;
    const char* function;
};
// A row here takes effect twice: make_call_node uses it for a call it cannot resolve otherwise,
// and rewrite_piece for a printed word.
constexpr VoltageForm kVoltageForms[] = {{"vm", "mag"}, {"vp", "ph"}, {"vi", "imag"}, {"vr", "real"}, {"vdb", "db"}};

// The function a voltage form stands for, or nullptr.
static const FunctionRecord* voltage_form_function(const std::string& name)
{
    for (const VoltageForm& f : kVoltageForms)
        if (text_eq_nocase(name, f.form))
            return function_lookup(f.function);
    return nullptr;
}

// Tries the readings in a fixed order: an existing vector of the whole call's name, the forms
// answered while parsing, a built-in function, udf_expand, a voltage form, and last the full
// lookup. A stored vector named mag(x) is therefore used and not computed anew. The argument's
// subtree stays in its token unless leaf_of takes it, and the reduction frees what stays.
static ParseNode* make_call_node(Token& fn, Token& arg)
{
    std::string calltext;
    // The text is built before leaf_of can empty the argument token, because the last lookup and
    // the error message still need it. An argument that is a nameless subtree, such as a sum,
    // gives no text, so the lookups by name are left out.
    bool have_text = true;
    if (arg.kind == 2) {
        calltext = fn.text + "(" + arg.text + ")";
    } else if (arg.kind == 1 && arg.number < 2147483647.0 && arg.number > -2147483648.0) {
        calltext = fn.text + "(" + std::to_string(static_cast<int>(arg.number)) + ")";
    } else if (arg.kind == 3 && arg.tree && arg.tree->has_name) {
        calltext = fn.text + "(" + arg.tree->name + ")";
    } else {
        have_text = false;
    }
    if (have_text && fn.text != "v" && quiet_vector_exists(calltext))
        return mksnode(calltext);
    if (have_text && fn.text == "v" && quiet_vector_exists(calltext))
        return mksnode(calltext);
    if (fn.text != "v") {
        const std::string& f = fn.text;
        // These need the argument's text, or only whether it has data, and are answered while
        // parsing: the tree gets a plain vector and no function node. When parse_time_value gives
        // null, the lookups at the end still follow.
        if (f == "isdisplayed" || f == "isdef" || f == "getparval" || f == "askvalue" || f == "map" || f == "dspsf" ||
            f == "dspsfat") {
            std::string argtext =
                arg.kind == 2 ? arg.text
                              : (arg.kind == 3 && arg.tree && arg.tree->has_name ? arg.tree->name : std::string());
            if (arg.kind == 1) {
                char b[64];
                std::snprintf(b, sizeof b, "%G", arg.number);
                argtext = b;
            }
            if (f == "isdisplayed") {
                std::string a = alias_expand_word(argtext);
                return new_leaf(single_value_vector("tempDisp", graph().is_trace_name(a) ? 1.0 : 0.0));
            }
            if (f == "isdef") {
                // The leaf is built only to see whether it has data, so it is deleted before the
                // answer of 1 or 0 is made.
                ParseNode* sub = leaf_of(arg);
                bool data = sub && sub->value && sub->value->has_data();
                delete sub;
                return new_leaf(single_value_vector("tempDef", data ? 1.0 : 0.0));
            }
            ScriptVector* v = graph().parse_time_value(f, argtext);
            if (v)
                return new_leaf(v);
        } else {
            ParseNode* sub = leaf_of(arg);
            // An argument counts when it has data or is itself an operation with an operand. A
            // bare name without data passes neither test, and the call goes on to the full lookup.
            if (sub && ((sub->value && sub->value->has_data()) || ((sub->op || sub->function) && sub->left))) {
                if (const FunctionRecord* row = function_lookup(f)) {
                    auto* n = new ParseNode();
                    n->function = row;
                    n->left = sub;
                    return n;
                }
                // The argument is deleted as soon as the expansion is there, so the expanded tree
                // must not point into it.
                ParseNode* ex = udf_expand(f, sub);
                if (ex) {
                    delete sub;
                    return ex;
                }
                if (const FunctionRecord* row = voltage_form_function(f)) {
                    auto* n = new ParseNode();
                    n->function = row;
                    n->left = sub;
                    return n;
                }
            }
            delete sub;
        }
    }
    // A call text that names no function may still be a vector that only
    // the full lookup finds: one that the graph document reads from its
    // data source, as "tran.v(out)" in a document's update script.
    if (have_text)
        if (ParseNode* found = leaf_with_data(calltext))
            return found;
    // Modes above 1 put the decision off: the node carries the call's text alone, and
    // checkvalid_one lets it pass because of has_name.
    if (lexer().mode > 1) {
        auto* n = new ParseNode();
        n->name = have_text ? calltext : fn.text;
        n->has_name = true;
        return n;
    }
    script_fprintf(Stream::Err, "Error: Unable to evaluate '%s'.\n", have_text ? calltext.c_str() : fn.text.c_str());
    return nullptr;
}

static void free_token(Token& t)
{
    delete t.tree;
    t.tree = nullptr;
}

// The line that names the range forms, after a syntax error that a range
// written as in "v(out)[100,104]" gives: the comma outside parentheses ended
// the word, so that a value follows the low bound inside the brackets.
// Empty for any other syntax error.
static const char* range_form_hint(const std::vector<Token>& st, std::size_t top, const Token& incoming)
{
    // The lexer gives an end token with text still left when it meets a value where none can
    // stand.
    const bool value_follows_value = incoming.code == T_END && lexer().pos < lexer().text.size();
    if (!value_follows_value || st[top].code != T_LPAREN || top + 1 >= st.size() || top < 1)
        return "";
    if (st[top - 1].code == T_INDX)
        return "A range of points takes parentheses inside the brackets: v(out)[(100,104)] is points 100 to 104.\n";
    if (st[top - 1].code == T_RANGE)
        return "A range of scale values takes parentheses inside the brackets: v(out)[[(1u,2u)]] is the points "
               "from 1u to 2u.\n";
    return "";
}

// The token's text as the expression has it.
static std::string token_text(const Token& t)
{
    const std::string& text = lexer().text;
    if (t.code == T_END) {
        // A value after a value: its text up to the next blank.
        const std::size_t stop = text.find_first_of(" \t", t.at);
        return text.substr(t.at, stop == std::string::npos ? std::string::npos : stop - t.at);
    }
    return text.substr(t.at, t.end - t.at);
}

static std::string quoted(const Token& t)
{
    return "\"" + token_text(t) + "\"";
}

// The line after "Syntax error." that says where the expression went wrong.
static std::string syntax_detail(std::size_t at, const std::string& what)
{
    // Positions are counted from one and refer to the joined and repaired text, not to the words
    // as given; that text is quoted beside them so that the count fits.
    return "At character " + std::to_string(at + 1) + " of \"" + lexer().text + "\": " + what + ".\n";
}

static bool is_operator(int code)
{
    return code != T_END && code != T_LPAREN && code != T_RPAREN && code != T_VALUE;
}

// An opening parenthesis left open: the bracket's own text when it came
// with a "[" or "[[".
static std::string unclosed(const std::vector<Token>& st, std::size_t k)
{
    if (st[k].of_bracket && k > 0)
        return syntax_detail(st[k - 1].at, quoted(st[k - 1]) + " is not closed");
    return syntax_detail(st[k].at, "\"(\" is not closed");
}

// Why the action table refuses the incoming token with the stack's topmost
// non-value at top.
static std::string refusal_detail(const std::vector<Token>& st, std::size_t top, const Token& incoming)
{
    const bool value_follows_value = incoming.code == T_END && incoming.at < lexer().text.size();
    if (value_follows_value)
        return syntax_detail(incoming.at, quoted(incoming) + " follows a value with no operator between them");
    if (st[top].code == T_LPAREN && incoming.code == T_END)
        return unclosed(st, top);
    if (incoming.code == T_RPAREN)
        return syntax_detail(incoming.at, quoted(incoming) + " has no \"(\" before it");
    return syntax_detail(incoming.at, quoted(incoming) + " is out of place");
}

// Why a handle (st[h] to the top) is none of the forms that reduce to a
// value, the incoming token being next.
static std::string handle_detail(const std::vector<Token>& st, std::size_t h, const Token& incoming)
{
    // The handle is read from the left and the first misfit is told. In a+*b the handle is "*" and
    // b with "+" before it, so the message is that "*" cannot follow "+".
    for (std::size_t k = h; k < st.size(); ++k) {
        const Token& t = st[k];
        if (t.code == T_LPAREN && k + 1 < st.size() && st[k + 1].code == T_RPAREN) {
            if (t.of_bracket && k > 0)
                return syntax_detail(st[k - 1].at, "the brackets hold no value");
            return syntax_detail(t.at, "the parentheses hold no value");
        }
        if (!is_operator(t.code))
            continue;
        // k is at least 1, because the stack's bottom is never part of a handle.
        const Token& before = st[k - 1];
        const bool binary = t.code != T_UMINUS && t.code != T_NOT;
        // A prefix operator that opens the handle may well follow another operator, as the minus
        // in a*-b does, so it is refused only further in.
        if (is_operator(before.code) && (binary || k > h))
            return syntax_detail(t.at, quoted(t) + " cannot follow " + quoted(before));
        if (binary && before.code != T_VALUE)
            return syntax_detail(t.at, quoted(t) + " has no value before it");
        // The operator is the last token on the stack. In a*+b the handle is a and "*", and the
        // incoming "+" is named; for "a*" at the end of the text the missing value is.
        if (k + 1 == st.size()) {
            if (is_operator(incoming.code))
                return syntax_detail(incoming.at, quoted(incoming) + " cannot follow " + quoted(t));
            return syntax_detail(t.at, quoted(t) + " has no value after it");
        }
    }
    return syntax_detail(st[h].at, "the expression cannot be read from here");
}

// Returns a tree the caller owns, or null after an error. Reduced parts go back on the stack as
// values of kind 3. In a+b*c the "*" is shifted over the "+", so the end token first reduces b*c,
// then the sum, and one value is left above the bottom.
static ParseNode* parse_expression()
{
    std::vector<Token> st;
    st.reserve(64);
    st.emplace_back(); // bottom, code 0
    auto fail_all = [&]() {
        for (auto& e : st)
            free_token(e);
        return nullptr;
    };
    Token tok = lexer_scan();
    for (;;) {
        // With more than one token above the bottom, the end token first drives the reductions
        // below and comes back here each time. A single value is then the result.
        if (tok.code == T_END && st.size() <= 2) {
            if (st.size() == 1) {
                if (lexer().mode != -1)
                    script_fprintf(Stream::Err, "Syntax error.\n%s",
                                   syntax_detail(tok.at, "there is no value").c_str());
                return nullptr;
            }
            if (st[1].code != T_VALUE) {
                if (lexer().mode != -1)
                    script_fprintf(Stream::Err, "Syntax error.\n%s",
                                   (st[1].code == T_LPAREN ? unclosed(st, 1) : handle_detail(st, 1, tok)).c_str());
                return fail_all();
            }
            return leaf_of(st[1]);
        }
        std::size_t ti = st.size() - 1;
        // The bottom token is no value, so the loop stops there at the latest.
        while (st[ti].code == T_VALUE)
            --ti;
        int act = action(st[ti].code, tok.code);
        if (act == A_ERROR) {
            script_fprintf(Stream::Err, "Syntax error.\n%s%s", range_form_hint(st, ti, tok),
                           refusal_detail(st, ti, tok).c_str());
            free_token(tok);
            return fail_all();
        }
        if (act == A_SHIFT || act == A_MATCH) {
            // At most 199 tokens fit above the bottom. Chains that group from the right count as
            // well as nesting, since a^b^c^d stays on the stack until its end.
            if (st.size() - 1 >= 199) {
                script_fprintf(Stream::Err, "Error: stack overflow\n");
                free_token(tok);
                return fail_all();
            }
            st.push_back(tok);
            tok = lexer_scan();
            continue;
        }
        // Reduce: find the handle.
        std::size_t i = ti;
        // The handle starts behind the nearest lower operator or parenthesis that would shift what
        // is above it. For f(b) the search goes from ")" over the match to "(" and then meets the
        // bottom, so the name is in the handle. For a+(b) it stops at "+" and leaves only the
        // parentheses and b.
        std::size_t j;
        for (;;) {
            j = i - 1;
            while (st[j].code == T_VALUE)
                --j;
            int rel = action(st[j].code, st[i].code);
            if (rel == A_SHIFT || j == 0)
                break;
            i = j;
        }
        std::size_t h = j + 1;
        std::size_t n = st.size() - h;
        ParseNode* node = nullptr;
        bool built = false;
        bool known_form = true;
        auto is_val = [&](std::size_t k) { return st[k].code == T_VALUE; };
        if (n == 1 && is_val(h)) {
            node = leaf_of(st[h]);
            built = node != nullptr;
        } else if (n == 2 && (st[h].code == T_UMINUS || st[h].code == T_NOT) && is_val(h + 1)) {
            ParseNode* a = leaf_of(st[h + 1]);
            node = a ? mkunode(st[h].code, a) : nullptr;
            built = node != nullptr;
        } else if (n == 3 && st[h].code == T_LPAREN && is_val(h + 1) && st[h + 2].code == T_RPAREN) {
            node = leaf_of(st[h + 1]);
            built = node != nullptr;
        } else if (n == 4 && is_val(h) && st[h + 1].code == T_LPAREN && is_val(h + 2) && st[h + 3].code == T_RPAREN &&
                   st[h].kind == 2) {
            node = make_call_node(st[h], st[h + 2]);
            built = node != nullptr;
        } else if (n == 3 && is_val(h) && is_val(h + 2) && st[h + 1].code != T_VALUE && level_of(st[h + 1].code) != 0 &&
                   st[h + 1].code != T_UMINUS && st[h + 1].code != T_NOT) {
            ParseNode* a = leaf_of(st[h]);
            // The right operand is taken only once the left one is there. An operand not taken is
            // still in its token, where fail_all frees it.
            ParseNode* b = a ? leaf_of(st[h + 2]) : nullptr;
            if (a && b)
                node = mkbnode(st[h + 1].code, a, b);
            else
                delete a;
            built = node != nullptr;
        } else {
            known_form = false;
        }
        if (!built) {
            // A form that failed to build has said why; an operator or a
            // parenthesis where none belongs is told here.
            if (!known_form && lexer().mode != -1)
                script_fprintf(Stream::Err, "Syntax error.\n%s", handle_detail(st, h, tok).c_str());
            free_token(tok);
            return fail_all();
        }
        // Subtrees that went into the node have left their tokens. This frees those that did not,
        // such as the argument of a call found as a stored vector.
        for (std::size_t k = h; k < st.size(); ++k)
            free_token(st[k]);
        st.resize(h);
        // The reduced value takes the handle's place, and the next round asks the table again with
        // the same incoming token.
        Token v;
        v.code = T_VALUE;
        v.kind = 3;
        v.tree = node;
        st.push_back(v);
    }
}

// Returns one tree for each expression, linked by next; the caller frees them with free_tree. On
// failure the trees already made are freed and the result is null. Mode 1 checks the names for
// data, modes above 1 let unresolved calls through, and -1 leaves out part of the syntax messages.
ParseNode* parse_expression_list(const Words& given, int mode)
{
    ExpressionLexer& lx = lexer();
    if (given.empty()) {
        script_fprintf(Stream::Err, "Warning: NULL arithmetic expression\n");
        return nullptr;
    }
    Words words = given;
    expand_vector_aliases(words);
    std::string text = words_join(words);
    // Text repairs.
    std::string fixed;
    for (std::size_t i = 0; i < text.size(); ++i) {
        fixed.push_back(text[i]);
        if (text[i] == ']' && i + 1 < text.size() && text[i + 1] == '[')
            fixed.push_back(' ');
    }
    auto replace_all = [](std::string& s, const std::string& a, const std::string& b) {
        std::size_t p = 0;
        while ((p = s.find(a, p)) != std::string::npos) {
            s.replace(p, a.size(), b);
            p += b.size();
        }
    };
    // The lexer joins ">" or "<" with "=" only when they touch, so a blank between them is moved
    // to the front.
    replace_all(fixed, "> =", " >=");
    replace_all(fixed, "< =", " <=");
    replace_all(fixed, "! =", " ne");
    // The lexer has no token for these signs, but knows the word ne when an operator character
    // follows. The blanks supply that character and part the word from the names: a<>b is read as
    // a ne b.
    replace_all(fixed, "<>", " ne ");
    replace_all(fixed, "!=", " ne ");

    // Assigned in place, so lx still refers to it. Text and mode are set afterwards because the
    // reset clears them.
    lexer() = ExpressionLexer{};
    lx.text = fixed;
    lx.mode = mode;
    ParseNode* first = nullptr;
    ParseNode* last = nullptr;
    std::size_t wordi = 0;
    while (true) {
        while (lx.pos < lx.text.size() && (lx.text[lx.pos] == ' ' || lx.text[lx.pos] == '\t'))
            ++lx.pos;
        if (lx.pos >= lx.text.size())
            break;
        // A remembered value would turn the first name of this expression into an end token.
        lx.prev_code = T_END;
        lx.prev_kind = 0;
        lx.pending_paren = false;
        std::size_t before = lx.pos;
        ParseNode* tree = parse_expression();
        if (!tree) {
            free_tree(first);
            return nullptr;
        }
        // Each tree is named after one of the given words, in order, so a word that yields two
        // expressions can leave the last one without a name, which is an error.
        if (wordi >= given.size()) {
            script_fprintf(Stream::Err, "Error, Syntax error using \"%s\".\n", last ? last->name.c_str() : "");
            delete tree;
            free_tree(first);
            return nullptr;
        }
        tree->name = given[wordi++];
        tree->has_name = true;
        if (last)
            last->next = tree;
        else
            first = tree;
        last = tree;
        if (lx.pos == before)
            break; // nothing consumed: stop rather than loop
    }
    if (!first)
        return nullptr;
    if (mode == 1 && !names_have_data(first, true)) {
        free_tree(first);
        return nullptr;
    }
    return first;
}

bool names_have_data(ParseNode* trees, bool report)
{
    // getcursory and isdef take names that need not be vectors.
    const FunctionRecord* f = trees ? trees->function : nullptr;
    if (f && f->name && (std::strcmp(f->name, "getcursory") == 0 || std::strcmp(f->name, "isdef") == 0))
        return true;
    return checkvalid(trees, report) != 0;
}

// Goes down to the leaves and stops at the first without data, so at most one name is reported. An
// absent operand counts as valid, and postrig and negtrig pass without data.
static int checkvalid_one(const ParseNode* n, bool report)
{
    if (!n)
        return 1;
    if (n->value) {
        if (!n->value->has_data() && n->value->name != "postrig" && n->value->name != "negtrig") {
            if (!report)
                return 0;
            if (n->value->name == "all")
                script_fprintf(Stream::Err, "Error: %s: no matching vectors.\n", n->value->name.c_str());
            else
                script_fprintf(Stream::Err, "Error: %s: no such vector.\n", n->value->name.c_str());
            return 0;
        }
        return 1;
    }
    if (n->op) {
        if (!checkvalid_one(n->left, report))
            return 0;
        if (operator_operands(n->op) == 2)
            return checkvalid_one(n->right, report);
        return 1;
    }
    if (n->function)
        return checkvalid_one(n->left, report);
    if (n->has_name)
        return 1; // a deferred call, resolved later
    script_fprintf(Stream::Err, "checkvalid: Internal Error: bad node\n");
    return 0;
}

// An empty list passes. A tree named "param" is skipped whole, without a look at its leaves.
int checkvalid(ParseNode* trees, bool report)
{
    for (ParseNode* t = trees; t; t = t->next) {
        if (t->has_name && text_eq_nocase(t->name, "param"))
            continue;
        if (!checkvalid_one(t, report))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Name rewriting of the print family and the let command

static bool is_sep(char c)
{
    return std::strchr(" ()+-*/~^=;:\n,.", c) != nullptr;
}

// Turns i(m1) into @m1[i], and p(m1) into @m1[p]. The first "i(", or else the first "p(", must
// open the word or follow a separator; a word such as phi(x) therefore comes back unchanged.
std::string device_current_rewrite(const std::string& word)
{
    std::size_t at = word.find("i(");
    if (at == std::string::npos)
        at = word.find("p(");
    if (at == std::string::npos || !(at == 0 || is_sep(word[at - 1])))
        return word;
    std::string w = word;
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == '(' && (w[i - 1] == 'i' || w[i - 1] == 'p')) {
            std::size_t close = w.find(')', i);
            if (close == std::string::npos)
                continue;
            char kind = w[i - 1];
            std::string name = w.substr(i + 1, close - i - 1);
            std::string rep = "@" + name + "[" + kind + "]";
            w.replace(i - 1, close - i + 2, rep);
            // Goes on behind the replacement: the five characters of i(m1) become the six of
            // @m1[i], and i is set to 5, the last of them, before the loop steps on.
            i = i - 1 + rep.size() - 1;
        }
    }
    return w;
}

// For the names in the list, name(device) becomes @device[name]: id(m1) is @m1[id]. A word that
// holds an "@" already is returned as it is.
std::string device_param_rewrite(const std::string& word)
{
    if (word.find('@') != std::string::npos)
        return word;
    static const char* const kParams[] = {"icds", "icgs", "icgd", "ibd", "igd", "ibs", "icc", "iss",
                                          "ib",   "id",   "ie",   "ig",  "is",  "cs",  "i",   "p"};
    std::string w = word;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] != '(')
            continue;
        for (const char* pname : kParams) {
            std::size_t len = std::strlen(pname);
            if (i < len)
                continue;
            std::size_t st = i - len;
            // The name must open the word or follow a separator, so "d(" at the end of a longer
            // name is not split. At most one name fits a given parenthesis, and the order of the
            // list does not matter.
            if (w.compare(st, len, pname) != 0 || (st > 0 && !is_sep(w[st - 1])))
                continue;
            std::size_t close = w.find(')', i);
            if (close == std::string::npos)
                break;
            std::string rep = "@" + w.substr(i + 1, close - i - 1) + "[" + pname + "]";
            w.replace(st, close - st + 1, rep);
            i = st + rep.size() - 1;
            break;
        }
    }
    return w;
}

// A word that indexes a node's voltage or a current, as "v(out)[3]" or
// "v(out)[(2,4)]": its values are printed as they are.
static bool indexes_voltage_or_current(const std::string& word)
{
    const std::size_t close = word.find(')');
    return (text_prefix_nocase("v(", word) || text_prefix_nocase("i(", word)) && close != std::string::npos &&
           close + 1 < word.size() && word[close + 1] == '[';
}

// Handles a word that begins with a voltage: v(a,b) becomes v(a)-v(b), vdb(out) becomes
// db(v(out)), and what follows the ")" is carried over. With ac a plain v(x) becomes mag(v(x)).
// Other words come back unchanged.
static std::string rewrite_piece(const std::string& word, bool ac)
{
    auto inside = [&](std::size_t open) {
        std::size_t close = word.find(')', open);
        return word.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    };
    if (indexes_voltage_or_current(word))
        return word;
    auto rest = [&](std::size_t open) {
        std::size_t c = word.find(')', open);
        return c == std::string::npos ? std::string() : word.substr(c + 1);
    };
    if (text_prefix_nocase("v(", word)) {
        std::string in = inside(1);
        std::size_t comma = in.find(',');
        if (comma != std::string::npos) {
            std::string a = in.substr(0, comma), b = in.substr(comma + 1);
            // Node 0 is the ground, at zero volts, so its term is dropped: v(0,b) is -v(b).
            if (a == "0")
                return "-v(" + b + ")" + rest(1);
            if (b == "0")
                return "v(" + a + ")" + rest(1);
            return "v(" + a + ")-v(" + b + ")" + rest(1);
        }
        if (ac)
            return "mag(v(" + in + "))" + rest(1);
        return word;
    }
    for (const VoltageForm& f : kVoltageForms) {
        const std::string prefix = std::string(f.form) + "(";
        if (text_prefix_nocase(prefix, word)) {
            std::size_t open = prefix.size() - 1;
            return std::string(f.function) + "(v(" + inside(open) + "))" + rest(open);
        }
    }
    return word;
}

std::string spice_name_rewrite(const std::string& word)
{
    // The first letter of the current plot's name decides about magnitudes. With nospice2 set it
    // has no effect, since only device currents and parameters are rewritten then.
    bool ac = plot_cur() && !plot_cur()->name.empty() && plot_cur()->name[0] == 'a';
    if (cp_getvar_bool("nospice2")) {
        if (word.find('@') != std::string::npos)
            return word;
        return device_param_rewrite(device_current_rewrite(word));
    }
    // The comma of a range of points (v(out)[(2,4)]) is no node pair.
    if (ac && word.find(',') != std::string::npos && !indexes_voltage_or_current(word)) {
        std::string out, piece;
        for (char c : word) {
            if (std::strchr(")/+-*^", c) && !piece.empty()) {
                out += rewrite_piece(piece, ac);
                piece.clear();
            }
            piece.push_back(c);
        }
        out += rewrite_piece(piece, ac);
        return out;
    }
    return rewrite_piece(word, ac);
}

// Turns each v(a,b) within a word into v(a)-v(b) and copies the rest. For v(a,b) alone the comma
// is at 3 and the ")" at 5: "v(a" is followed by ")-v(" and then by "b)".
std::string node_pair_rewrite(const std::string& word)
{
    if (word.find("v(") == std::string::npos)
        return word;
    std::string out;
    std::size_t i = 0;
    while (i < word.size()) {
        std::size_t at = word.find("v(", i);
        if (at == std::string::npos) {
            out += word.substr(i);
            break;
        }
        std::size_t close = word.find(')', at);
        std::size_t comma = word.find(',', at);
        std::size_t nextv = word.find('(', at + 2);
        // A "v(" without a comma before its ")", or with another "(" inside, is copied up to its
        // parenthesis, and the search goes on within it, so a pair further in is still found.
        if (close == std::string::npos || comma == std::string::npos || comma > close ||
            (nextv != std::string::npos && nextv < close)) {
            out += word.substr(i, at + 2 - i);
            i = at + 2;
            continue;
        }
        out += word.substr(i, comma - i);
        out += ")-v(";
        out += word.substr(comma + 1, close - comma);
        i = close + 1;
    }
    return out;
}

} // namespace script
