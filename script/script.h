// The viewer's command-script interpreter: words, expressions, vectors and
// plots, control blocks, variables, aliases, user functions and raw files.
// The interpreter has no window: its Output goes to a ScriptSink and its
// questions to platform::messages(). Its state is a ScriptContext's, which
// runs on one thread at a time.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/huge_pages.h"
#include "script/graph_hooks.h"
#include "script/units/units.h"

namespace script {

using cplx = std::complex<double>;
using Words = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Memory, strings and word lists

// Raised by the allocation routines when memory runs out; the command loop
// reports it and goes on with the next line.
struct ScriptNoMemory {
    std::size_t bytes;
};

void* mem_calloc(std::size_t size);
void* mem_calloc_n(std::size_t count, std::size_t size);
void* mem_realloc(void* block, std::size_t size);
void mem_free(void** block);
char* mem_strdup(const char* text);
void mem_copy(const void* source, void* destination, std::size_t count);
void mem_zero(void* block, long count);
// Reports a failed allocation of the given size on the error stream.
void report_no_memory(std::size_t bytes);
// The most memory that data arrays may take at once, in bytes.
std::size_t data_memory_limit();
// Checks a request for count values of value_size bytes each, made before
// anything is allocated: a count that no vector can hold (past a vector's
// length limit or the memory that data may take) raises ScriptNoMemory with
// the bytes the request asked for. The count as a vector length otherwise.
int checked_length(double count, std::size_t value_size);

bool text_eq_nocase(std::string_view a, std::string_view b);
bool text_prefix_nocase(std::string_view a, std::string_view b);
bool text_prefix(std::string_view a, std::string_view b);
bool text_contains(std::string_view needle, std::string_view text);
void text_lower(std::string& text);
void text_append_char(std::string& text, char c);
long text_leading_number(std::string_view text);
void text_remove_blanks(std::string& text);
void text_clear_quotes(std::string& text);
std::string text_unquote(std::string_view text);
// Reads the next argument word at pos; false at the end of the text.
bool next_arg_word(std::string_view text, std::size_t& pos, std::string& word);

// A doubly linked list of words (one node per word; a node may hold no word).
struct WordList {
    std::string word;
    bool has_word = true;
    WordList* next = nullptr;
    WordList* previous = nullptr;
};

void wordlist_free(WordList* list);
WordList* wordlist_copy(const WordList* list);
int wordlist_length(const WordList* list);
WordList* wordlist_from_array(const char* const* texts);
WordList* wordlist_from_words(const Words& words);
Words wordlist_to_words(const WordList* list);
WordList* wordlist_append(WordList* a, WordList* b);
WordList* wordlist_splice(WordList* node, WordList* list);
WordList* wordlist_reverse(WordList* list);
std::string wordlist_flatten(const WordList* list);
WordList* wordlist_nth(int n, WordList* list);
WordList* wordlist_range(WordList* list, int from, int to);
WordList* wordlist_insert_after(WordList* node, std::string word);
WordList* wordlist_first(WordList* node);
WordList* wordlist_split(std::string_view text, std::string_view separators);

std::string words_join(const Words& words, std::size_t from = 0);

// ---------------------------------------------------------------------------
// Streams and output

// Where the interpreter's text goes: the viewer's Output window, and the
// process's own standard output for the few texts written there.
class ScriptSink {
public:
    virtual ~ScriptSink() = default;
    virtual void output(std::string_view text) = 0;
    virtual void error(std::string_view text) = 0;
    virtual void console(std::string_view text) = 0;
};

// A sink that keeps everything, in order, in one transcript.
class StringSink : public ScriptSink {
public:
    void output(std::string_view text) override { transcript.append(text); }
    void error(std::string_view text) override { transcript.append(text); }
    void console(std::string_view text) override { transcript.append(text); }
    std::string transcript;
};

enum class Stream { Out, Err, In };

// The active context's sink (null: its text is dropped).
void set_sink(ScriptSink* sink);
ScriptSink& sink();

// Formatted output; the format is always the program's own text.
int script_fprintf(Stream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int script_fputs(std::string_view text, Stream stream);
void script_fputc(char c, Stream stream);
int script_error_flag();
void script_error_flag_set(int value);
// The warning of a function that could not compute and gave a stand-in
// result (zeros) in place of a value: written to the error stream like any
// warning and counted in the active context, so that a runner can say that
// values are missing.
void warn_no_value(const char* format, ...) __attribute__((format(printf, 1, 2)));
// How many such warnings the active context has written.
int no_value_warnings();
// Whether a text of the error stream reports a failure (an error, a refused
// command or request) rather than a warning, a progress note or a user's own
// message.
bool is_failure_report(std::string_view text);
void output_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text for the process's standard output.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void word_to_upper(std::string& text);
void script_pump_messages();
void wordlist_print(const Words& words, Stream stream);
bool abort_flag();
void abort_flag_set(bool value);
// Interruption of a running script (see ScriptContext::request_interrupt):
// whether the active context has a request, and taking it back.
bool interrupt_pending() noexcept;
void interrupt_clear() noexcept;
// What went wrong with a file, in words, from the errno value of the call
// that failed (for messages such as "can't write x.raw: <text>").
std::string file_problem_text(int err);

void io_reset();
// Removes redirection words from a statement; false after an error.
bool io_redirect(Words& words);

// ---------------------------------------------------------------------------
// Line reader and words

Words cp_readwords(std::string_view text);
bool history_subst(Words& words);
void history_add(int event, const Words& words);
void history_drop_last();
void backquote_subst(Words& words);
bool glob_words(Words& words);
// Reads a number at text[pos]; moves pos past it. whole: nothing may follow.
bool numparse(std::string_view text, std::size_t& pos, double& value, bool whole);
bool numparse_word(std::string_view text, double& value);
void cp_addkword(int kclass, const std::string& word);
void keyword_remove(int kclass, const std::string& word);

// ---------------------------------------------------------------------------
// Units: the units of measure of the graph model. The rules that name
// derived units belong to the context: a host loads them with
// unit_rules().LoadUnitRules(folder); without them units show unsimplified.

using ScriptUnits = graph::CUnits;
graph::UnitRules& unit_rules();

// ---------------------------------------------------------------------------
// Vectors and plots

constexpr std::uint16_t VEC_REAL = 0x0001;
constexpr std::uint16_t VEC_COMPLEX = 0x0002;
constexpr std::uint16_t VEC_MIN_GIVEN = 0x0020;
constexpr std::uint16_t VEC_MAX_GIVEN = 0x0040;
constexpr std::uint16_t VEC_PERMANENT = 0x0080;
constexpr std::uint16_t VEC_SINGLE_VALUE = 0x0200;
constexpr std::uint16_t VEC_DETACHED = 0x1000;
constexpr std::uint16_t VEC_REFERENCE = 0x2000;
constexpr std::uint16_t VEC_DSP_VALUE = 0x4000;

constexpr double CURSOR_UNSET = 2.2250738585072014e-308;
constexpr int MAXDIMS = 8;

// What a vector's values are, by number. A vector keeps a number that has no
// name here (one the engine gives) as it was given.
enum class VectorType : std::int32_t {
    None = 0,
    Time = 1,
    Frequency = 2,
    Voltage = 3,
    Current = 4,
    OutputNoiseDensity = 5,
    OutputNoise = 6,
    InputNoiseDensity = 7,
    InputNoise = 8,
    Pole = 9,
    Zero = 10,
    SParam = 11,
    Power = 12,
    Phase = 13,
    String = 14,
    // A parameter reference made by a function call: no value of its own to print.
    ParameterReference = 20,
};

// The grid and the plot style of a vector: numbers of a raw file's "grid="
// and "plot=" fields, kept as read.
constexpr std::int32_t GRID_NONE = 0;
constexpr std::int32_t GRID_LINEAR = 1;
constexpr std::int32_t GRID_LOGLOG = 2;
constexpr std::int32_t GRID_XLOG = 3;
constexpr std::int32_t GRID_YLOG = 4;
constexpr std::int32_t GRID_POLAR = 5;
constexpr std::int32_t GRID_SMITH = 6;
constexpr std::int32_t GRID_PROBABILITY = 7;
constexpr std::int32_t GRID_HISTOGRAM = 8;
constexpr std::int32_t PLOT_LINEAR = 0;
constexpr std::int32_t PLOT_COMB = 1;
constexpr std::int32_t PLOT_POINT = 2;

struct ScriptPlot;
struct ShellVariable;

// Storage of the large data arrays: big blocks lie on huge pages
// (platform/huge_pages.h) and are kept for reuse when freed (up to a bounded
// total); requests beyond data_memory_limit() fail.
void* data_block_alloc(std::size_t bytes);
void data_block_free(void* block, std::size_t bytes) noexcept;

// platform's large-array allocator, within data_memory_limit().
template <typename T>
struct DataAllocator : platform::LargeArrayAllocator<T> {
    DataAllocator() noexcept = default;
    template <typename U>
    DataAllocator(const DataAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(data_block_alloc(n * sizeof(T))); }
    // Freed the way it was taken: a block from 1 MiB up came as whole huge
    // pages, and may be kept for reuse.
    void deallocate(T* p, std::size_t n) noexcept { data_block_free(p, n * sizeof(T)); }
};

using RealData = std::vector<double, DataAllocator<double>>;
using ComplexData = std::vector<cplx, DataAllocator<cplx>>;

struct ScriptVector {
    std::string name;
    VectorType type = VectorType::None;
    std::uint16_t flags = 0;
    // Data arrays are shared between copies and copied before a change.
    std::shared_ptr<RealData> real_data;
    std::shared_ptr<ComplexData> complex_data;
    double min_value = 0;
    double max_value = 0;
    std::int32_t grid_type = GRID_NONE;
    std::int32_t plot_type = PLOT_LINEAR;
    std::int32_t length = 0;
    std::shared_ptr<const std::string> color;
    std::int32_t num_dims = 0;
    std::int32_t dims[MAXDIMS] = {};
    ScriptPlot* plot = nullptr;
    ScriptVector* next = nullptr;
    ScriptVector* next_match = nullptr;
    ScriptVector* scale = nullptr;
    std::unique_ptr<ScriptUnits> units;
    GraphLink graph_link = 0;
    std::string source_text;

    bool has_data() const { return real_data || complex_data; }
    bool is_real() const { return (flags & VEC_REAL) != 0; }
    const double* re() const { return real_data ? real_data->data() : nullptr; }
    const cplx* cx() const { return complex_data ? complex_data->data() : nullptr; }
    // Writable data (copied first when shared with another vector).
    double* re_mut();
    cplx* cx_mut();
    // The real value of point i (real part of a complex point).
    double realpart(int i) const;
    // Point i as a complex value (imaginary part 0 for a real vector).
    cplx cxpart(int i) const;
};

struct ScriptPlot {
    std::string title;
    std::string date;
    std::string type_name;
    std::string name;
    ScriptVector* vectors = nullptr;
    ScriptVector* default_scale = nullptr;
    ScriptPlot* next = nullptr;
    Words commands;
    ShellVariable* options = nullptr;
    std::vector<std::string> keywords;
    std::int32_t saved = 0;
    double x_start = 0, x_stop = 0, x_step = 0;
    std::vector<double> cursors;
    double x_low = 0, x_high = 0;
    DocumentRef document = 0;
    GraphPlotRef graph_plot = 0;
    ScriptPlot* freq_twin = nullptr;
    ScriptPlot* time_twin = nullptr;
    std::int32_t fft_size = 0;
};

// The name a raw file gives the type: empty for a number without a name
// (up to 127), null beyond.
const char* vector_type_name(VectorType type);
const char* vector_type_units(VectorType type);
// The type a raw file's name stands for; None for a name it does not know.
VectorType vector_type_code(std::string_view name);
const char* plot_type_prefix(std::string_view type_name);

// Units services used by the store.
void vec_init_units(ScriptVector* v, const ScriptVector* model);
void vec_free_units(ScriptVector* v);
std::string vec_get_units_text(const ScriptVector* v);
void vec_set_units_text(ScriptVector* v, std::string_view text);
std::string vec_units_raw_text(const ScriptVector* v);
void vec_units_add_raw_word(const std::string& word, ScriptVector* v, int part);
void units_binary_result(ScriptVector* result, const ScriptVector* left, const ScriptVector* right, char op);
void units_function_result(ScriptVector* v, int code, const char* fname);

ScriptVector* vec_alloc();
void vec_new(ScriptVector* v, const ScriptVector* model = nullptr);
ScriptVector* vec_get(const std::string& name);
ScriptVector* vec_copy(const ScriptVector* v);
int vec_free(ScriptVector* v);
void vec_gc();
ScriptVector* vec_find_in_plot(ScriptPlot* plot, const std::string& name);
ScriptVector* vec_sort_matches(ScriptVector* first);
int vec_equal(const ScriptVector* a, const ScriptVector* b);
ScriptPlot* plot_alloc(const std::string& type_name);
void plot_link(ScriptPlot* plot);
void plot_install(ScriptPlot* plot);
bool setplot(const std::string& name);
// Two cursors at the ends of the scale (the real parts of a complex one),
// and that range as the plot's cursor range; the scale has points.
void plot_cursors_at_ends(ScriptPlot& plot, const ScriptVector& scale);
void plot_destroy(ScriptPlot* plot, bool force);
void plot_destroy_named(const Words* words);
ScriptVector* plot_default_scale(ScriptPlot* plot);
bool plot_name_match(std::string_view given, std::string_view plot_name);
std::string plot_date_now();
std::string plot_name(const std::string& type_name);
ScriptPlot* plot_find_match(const std::string& name);
// The first plot of the list with exactly that name, or null.
ScriptPlot* plot_named(const std::string& name);
void vec_set_real(ScriptVector* v, RealData data);
void vec_set_complex(ScriptVector* v, ComplexData data);

ScriptPlot* plot_list();
ScriptPlot*& plot_list_ref();
ScriptPlot* plot_cur();
// Makes the plot current and tells the graph hooks (plot_made_current).
void plot_cur_set(ScriptPlot* plot);
ScriptPlot* plot_constants();
void plot_constants_set(ScriptPlot* plot);

// ---------------------------------------------------------------------------
// Expressions

struct FunctionRecord;
struct OperatorRecord;

struct ParseNode {
    std::string name;
    bool has_name = false;
    ScriptVector* value = nullptr;
    const FunctionRecord* function = nullptr;
    const OperatorRecord* op = nullptr;
    ParseNode* left = nullptr;
    ParseNode* right = nullptr;
    ParseNode* next = nullptr;
    // A function row copied for a user-function body, owned by the node.
    std::unique_ptr<FunctionRecord> own_function;
    // A vector owned by the leaf: a data-less name, or a user function's
    // private copy of the data it captured.
    std::unique_ptr<ScriptVector> own_value;
    ~ParseNode();
};

void free_tree(ParseNode* node);
// Frees a tree list when it goes out of scope (also when a command is
// abandoned by an exception).
struct TreeGuard {
    ParseNode* tree;
    explicit TreeGuard(ParseNode* t) : tree(t) {}
    TreeGuard(const TreeGuard&) = delete;
    TreeGuard& operator=(const TreeGuard&) = delete;
    ~TreeGuard() { free_tree(tree); }
};
const OperatorRecord* operator_record(char opchar, int operands);
char operator_char(const OperatorRecord* op);
int operator_operands(const OperatorRecord* op);
const char* operator_name(const OperatorRecord* op);
ParseNode* parse_expression_list(const Words& words, int mode);
int checkvalid(ParseNode* trees, bool report = true);
// Whether every name the trees use has data, as a mode-1 parse checks it;
// with report, each name without data is reported.
bool names_have_data(ParseNode* trees, bool report);
ScriptVector* ft_evaluate(ParseNode* node);
// The vector that one word, parsed as an expression, gives; null when it
// does not parse or gives none (parsed, when given, says whether it parsed).
ScriptVector* evaluate_word(const std::string& word, bool* parsed = nullptr);
ScriptVector* null_vector();
bool null_vector_is(const ScriptVector* v);
void null_vector_dropped(const ScriptVector* v);
ScriptVector* constant_vector(double value);
// SPICE output-variable rewriting of the print family.
std::string spice_name_rewrite(const std::string& word);
std::string node_pair_rewrite(const std::string& word);
std::string device_param_rewrite(const std::string& word);
// @r1[i] becomes i(r1); tran1.@q2[ib] becomes tran1.ib(q2).
std::string param_ref_rewrite(const std::string& text);
// The names the function command has defined (case counts), for the host.
bool function_name_known(const std::string& name);
void function_names_free();

// Whether data are real or complex numbers; None: no data (a failed routine).
enum class DataKind { None, Real, Complex };

// Data handed to and from the routines of the function table.
struct DataArray {
    DataKind type = DataKind::None;
    int length = 0;
    std::shared_ptr<RealData> re;
    std::shared_ptr<ComplexData> cx;
    bool ok() const { return type != DataKind::None; }
};

struct CallArgs {
    const double* re = nullptr;
    const cplx* cx = nullptr;
    DataKind type = DataKind::Real;
    int length = 0;
    const ScriptVector* v = nullptr;
    const ScriptVector* x = nullptr; // second argument of the *wrt functions
    ScriptPlot* arg_plot = nullptr;
    ScriptPlot* cur_plot = nullptr;
    int cursor = 0;
    double ripple = 1.0;
    double attenuation = 40.0;
    const char* fname = "";
};

using FunctionRoutine = DataArray (*)(const CallArgs&);

struct FunctionRecord {
    const char* name;
    FunctionRoutine routine;
    int units_rule;
};

const FunctionRecord* function_lookup(std::string_view name);
const FunctionRecord* function_table();
int function_table_size();
const FunctionRecord& minus_record();
const FunctionRecord& not_record();

DataArray make_real(int n);
DataArray make_complex(int n);
bool degree_mode();
// Engineering text of a value (1.23k, 470n) with `digits` digits beyond the
// first three significant ones (fewer when negative), the viewer's number
// formatting.
std::string number_text(int digits, double value);

// Element routines of the operators: both arrays hold n values.
using ElemRoutine = DataArray (*)(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_add(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_subtract(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_multiply(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_divide(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_mod(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_power(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_comma(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_eq(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_gt(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_lt(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_ge(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_le(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_ne(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_and(const void* a, const void* b, DataKind ta, DataKind tb, int n);
DataArray elem_or(const void* a, const void* b, DataKind ta, DataKind tb, int n);
// a = a op b over n real values for op '+', '-' or '*'; false for another op.
bool elem_arith_in_place(char op, double* a, const double* b, int n);
DataArray elem_negate(const CallArgs& args);
DataArray elem_not(const CallArgs& args);
cplx complex_exp(cplx z);
bool complex_ln(cplx z, cplx& out);
cplx complex_mul(cplx a, cplx b);
bool complex_div(cplx num, cplx den, cplx& out);

ScriptVector* evaluate_call(const FunctionRecord* row, ParseNode* arg);
int condition_holds(const Words& words);

// ---------------------------------------------------------------------------
// Shell variables

enum VarKind : std::uint8_t { CP_BOOL = 1, CP_NUM = 2, CP_REAL = 3, CP_STRING = 4, CP_LIST = 5 };

struct ShellVariable {
    VarKind kind = CP_BOOL;
    std::string name;
    bool b = false;
    int i = 0;
    double r = 0;
    std::string s;
    ShellVariable* list = nullptr; // first element of a list value
    ShellVariable* next = nullptr;
};

void free_variable(ShellVariable* v);
// Frees a chain of variables linked by next.
void free_variable_chain(ShellVariable* first);
ShellVariable* copy_variable(const ShellVariable* v);
void cp_vset(const std::string& name, VarKind kind, const ShellVariable& value);
void cp_vset_bool(const std::string& name, bool value);
void cp_vset_string(const std::string& name, const std::string& value);
void cp_vset_real(const std::string& name, double value);
bool cp_getvar_bool(const std::string& name);
bool cp_getvar_int(const std::string& name, int& value);
bool cp_getvar_real(const std::string& name, double& value);
bool cp_getvar_string(const std::string& name, std::string& value);
void cp_remvar(const std::string& name);
Words cp_varwl(const ShellVariable* v);
ShellVariable* parse_set_words(const Words& words, bool& ok);
bool variable_value(const std::string& text, Words& result);
// The most text (the bytes of all its words) and the most words that one
// statement may hold once its variables and braces are expanded. A string or
// a list that doubles on every turn of a loop would otherwise grow until
// memory runs out, each turn slower than the last; the statement that would
// pass a limit is not run and the script stops.
inline constexpr std::size_t kMaxStatementBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxStatementWords = std::size_t{1} << 18;
enum class StatementLimit { Bytes, Words };
// Substitutes the words' variable references in place. False, after the
// message that names the line and the limit (and with the script stopped),
// when the words would pass a limit above.
bool variable_substitution(Words& words);
// The message of a statement that would pass a limit, naming its line; it
// stops the script (the abort flag).
void report_statement_too_long(StatementLimit limit);
int cp_usrset(ShellVariable* v, bool isset);
ShellVariable* special_variable(const std::string& name);
std::vector<ShellVariable*> special_variable_list();

// Settings kept by the user-settable variables.
struct UserSettings {
    bool debug_cshpar = false, debug_parser = false, debug_eval = false, debug_vecdb = false;
    bool debug_other[5] = {};
    std::string program;
    std::string rawfile = "rawspice.raw";
    bool strictnumparse = false;
    int rawfileprec = -1;
    int numdgt = 6;
    bool unixcom = false;
    bool degrees = true;
    // Assignments as ngspice makes them (the engine's commands): "let a = b"
    // copies b rather than naming it, vectors made while no analysis has
    // run live in the constants plot, where every later plot finds them, and
    // an assignment to a name that only the constants plot holds changes it
    // there.
    bool ngspice_let = false;
    bool noglob = false, nonomatch = false, noclobber = false, ignoreeof = false, cpdebug = false;
    int history_size = 1000;
    std::string prompt, distribution;
    // Set by useminmem: no source scripts, no copies of them.
    bool useminmem = false;
};
UserSettings& settings();
// The program's own switch for the operating-system escape (from the
// user's preferences, never from script text), one per context; off by
// default. With it on,
// the script variable unixcom hands unknown command words to the program
// they name, started directly with its arguments (no shell).
void set_os_escape_allowed(bool allowed);
bool os_escape_allowed();
// Runs a program with arguments, its output to the Output window; the exit
// status, or -1 when it could not be started.
int run_program(const Words& argv);

// ---------------------------------------------------------------------------
// Aliases and user functions

Words expand_command_aliases(const Words& words);
std::string alias_expand_word(const std::string& word);
std::string alias_name_of(const std::string& text);
void expand_vector_aliases(Words& words);
bool has_vector_alias(const std::string& name);
void alias_rename_vector(const std::string& name, const std::string& new_name);
void alias_rename_plot(const std::string& plot, const std::string& new_plot);
void alias_define_vector(const std::string& name, const std::string& text);
std::vector<std::pair<std::string, std::string>> vector_alias_list();

// Source scripts of vectors made by let.
ScriptVector* vec_find_qualified(const std::string& name);
const std::string* source_text_for_name(const std::string& name);
void split_subexpressions(Words& words);
void collect_source_texts(std::string& holder, const Words& words);
bool replace_vector_aliases(std::string& word);
bool warn_vector_function(const Words& words);

struct UserFunction {
    std::string header; // name and formal arguments, each ended by a NUL
    std::int32_t arg_count = 0;
    ParseNode* body = nullptr;
    UserFunction* next = nullptr;
};

UserFunction* udf_list_get();
UserFunction* udf_list_set(UserFunction* list);
void udf_list_free(UserFunction* list = nullptr);
ParseNode* udf_expand(const std::string& name, ParseNode* args);
ParseNode* trcopy(ParseNode* body, const std::vector<std::string>& formals, ParseNode* args);
const char* udf_body_name(const std::string& name);
std::string udf_text(const std::string& name, bool& found);
std::string tree_text(const ParseNode* node);

// ---------------------------------------------------------------------------
// Control blocks

void control_push();
void cp_popcontrol();
void control_reset();
int control_depth();

// ---------------------------------------------------------------------------
// Commands

int cp_evloop(std::string_view line);
// The word list of one line (history and command aliases applied).
Words getcommand(std::string_view line, bool& eof);
void docommand(Words words);
int command_category(std::string_view word);

struct ScriptCommand {
    const char* name;
    void (*handler)(const Words& args);
    std::int32_t one_string;
    std::int32_t sim_only;
    std::int32_t reserved;
    std::int32_t arg_classes[4];
    std::int32_t env;
    std::int32_t min_args;
    std::int32_t max_args;
    void (*prompt)(const Words& args, const ScriptCommand& row);
    const char* usage;
    std::int32_t category;
};

const ScriptCommand* command_table();
const ScriptCommand* command_lookup(std::string_view word);

void com_let(const Words& words);
// One line per plot: "Current " for the current one, its name, title and type.
void list_plots();
void com_print(const Words& words);
// Re-samples the named vectors (every vector when none) of the current plot
// onto the even points of its linearize range, in a transient plot that
// becomes current.
void com_linearize(const Words& names);
// The linearize row: the number of points, then vector names; sets the
// current plot's linearize range over its whole scale first.
void com_linearize_points(const Words& words);
void com_set(const Words& words);
void com_unset(const Words& words);
void com_alias(const Words& words);
void com_unalias(const Words& words);
void com_function(const Words& words);
void com_functionundef(const Words& words);
void com_echo(const Words& words);
void com_compose(const Words& words);
void com_save(const Words& words);
void com_write(const Words& words);
void com_load(const Words& words);
void com_display(const Words& words);
void com_unlet(const Words& words);
void com_setplot(const Words& words);
void com_probe_csdf(const Words& words);

// What an entry of the save list names: one output, or every output ("all").
enum class SaveKind : std::uint8_t { Output = 7, All = 8 };

// The save list of the save command.
struct SaveEntry {
    std::int32_t id = 0;
    SaveKind kind = SaveKind::Output;
    std::string name;
};
std::vector<std::string> save_list_names();
const std::vector<SaveEntry>& save_list();

// ---------------------------------------------------------------------------
// Raw files

bool raw_write(const std::string& path, ScriptPlot* plot, bool append, bool binary);
ScriptPlot* raw_read(const std::string& path);
bool load_raw_file(const std::string& path);
// The sizes as "2,3,4"; empty for none.
std::string dims_format(const int* sizes, int count);
// A hash table keeping one shared copy of each text (texts from mem_strdup).
struct TextTable;
TextTable* text_table_new(int size);
void text_table_free(TextTable* table);
int text_table_hash(const char* text, int size);
// 0 when the text was added (the table takes it over); 2 when an equal text
// was there: the caller's copy is freed and *place becomes the stored one.
int text_table_insert(char** place, TextTable* table);
int dims_parse(const char* text, int* sizes, int* count);

// ---------------------------------------------------------------------------
// Simulator-output entry

// The data types of the simulator's outputs (sim_begin_plot), its numbers.
constexpr int OUTPUT_REAL = 4;
constexpr int OUTPUT_COMPLEX = 8;

struct OutputItem {
    std::string name;
    int data_type = OUTPUT_REAL;
    int node_flag = 1;
    int index = -1;
    ScriptVector* vector = nullptr;
};

struct OutputRun {
    void* circuit = nullptr;
    void* analysis = nullptr;
    std::string circuit_name;
    std::string analysis_name;
    int ref_index = -1;
    std::vector<OutputItem> outputs;
    ScriptPlot* plot = nullptr;
    bool is_complex = false;
};

int sim_begin_plot(void* circuit, void* analysis, const std::string& analysis_name, const std::string* ref_name,
                   int ref_type, int count, const std::vector<std::string>& names, int data_type,
                   std::unique_ptr<OutputRun>& run);
// The kinds of a simulator message (bits of sim_message's type).
constexpr int MESSAGE_WARNING = 1;
constexpr int MESSAGE_FATAL = 2;
constexpr int MESSAGE_PANIC = 4;
constexpr int MESSAGE_NOTE = 8;
int sim_message(int type, const std::string& text, const std::vector<std::string>& args);
void sim_mark_runs();
void sim_request_csdf();

// ---------------------------------------------------------------------------
// The simulator behind the interpreter

// A program that runs the interpreter next to a simulator (the engine)
// offers it every statement first: the simulator's own commands (analyses,
// alter, show, ...) are the simulator's to run. Without such a program the
// interpreter runs every statement itself.
class SimulatorHooks {
public:
    virtual ~SimulatorHooks() = default;
    // The statement after substitutions, its words unquoted. True when the
    // simulator has run it; false when the interpreter is to run it (the
    // hook may have rewritten its words first).
    virtual bool command(Words& statement) = 0;
};
// The active context's simulator; null: none.
void set_simulator_hooks(SimulatorHooks* hooks);
SimulatorHooks* simulator_hooks();

// ---------------------------------------------------------------------------
// The interpreter as a whole

// One interpreter session: its plots (the constants plot first), variables
// and settings, aliases, user functions, control blocks, history, save
// list, streams, hooks and the data blocks it keeps for reuse. The program
// (a runner's main, a graph document, a test) makes and owns it; the
// interpreter's functions work on the context made active by an
// ActiveScriptContext. A fresh context holds the constants plot and empty
// lists, with the given sink and graph-document hooks (either may be null
// for the defaults); its end frees everything it holds.
class ScriptContext {
public:
    explicit ScriptContext(ScriptSink* sink = nullptr, GraphHooks* hooks = nullptr);
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // Asks a script running in this context to end: loops look at the
    // request on every turn and a run ends at its next line, saying so; the
    // run that ends takes the request back. Safe from any thread and from a
    // signal handler: a request is one lock-free atomic store.
    void request_interrupt() noexcept;

    // What the session holds (script_state.h, for the interpreter's own files).
    struct State;
    State& state() noexcept { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// Makes a context the one the interpreter works on (on this thread) until
// the end of the scope, when the one active before comes back. A context
// outlives every guard that names it.
class ActiveScriptContext {
public:
    explicit ActiveScriptContext(ScriptContext& context) noexcept;
    ~ActiveScriptContext();
    ActiveScriptContext(const ActiveScriptContext&) = delete;
    ActiveScriptContext& operator=(const ActiveScriptContext&) = delete;

private:
    ScriptContext* previous_;
};

// The context active on this thread, or null.
ScriptContext* active_script_context() noexcept;
// Makes a context (or none) active on this thread without a scope, for a
// host that switches between sessions as its windows are activated; returns
// the one active before. The host gives that one back itself.
ScriptContext* make_script_context_active(ScriptContext* context) noexcept;

// A context made and kept active for the life of this object: a program or
// a test that runs one session from start to end on one thread.
class ScriptSession {
public:
    explicit ScriptSession(ScriptSink* sink = nullptr, GraphHooks* hooks = nullptr) : context(sink, hooks) {}
    ScriptContext context;

private:
    ActiveScriptContext use_{context};
};

// Runs a script text line by line as the graph document does; false when the
// run was stopped by an error.
bool run_script_text(std::string_view text);
// Queues a script text (in place of one queued before) to run when the
// outermost line or script text being run has ended.
void queue_script_text(const std::string& text);
// A file name that starts with %name% gets the folder that name stands for
// (the script environment, else a text shell variable) in its place; false
// with a message when the name is improper or unknown.
bool expand_file_folder(const std::string& given, const char* command, std::string& path);

// ---------------------------------------------------------------------------
// Graph, label and dialog commands (script_graph_commands.cpp,
// script_dialog_commands.cpp)

void com_setxlimits(const Words& words);
void com_setylimits(const Words& words);
void com_autoscale(const Words& words);
void com_setautoscale(const Words& words);
void com_setscaletype(const Words& words);
void com_settracestyle(const Words& words);
void com_settracecolor(const Words& words);
void com_makelabel(const Words& words);
void com_movelabel(const Words& words);
void com_setlabel(const Words& words);
void com_setlabeltype(const Words& words);
void com_setmargins(const Words& words);
void com_setsource(const Words& words);
void com_setvec(const Words& words);
void com_setdoc(const Words& words);
void com_linkmaster(const Words& words);
void com_makesmithplot(const Words& words);
void com_removesmithplot(const Words& words);
void com_update(const Words& words);
void com_stopstream(const Words& words);
void com_useminmem(const Words& words);
void com_sendscript(const Words& words);
void com_loadaccumulator(const Words& words);
void com_askvalues(const Words& words);
void com_assertvalid(const Words& words);
void com_writedspmem(const Words& words);
void com_msgbox(const Words& words);
void com_beep(const Words& words);
void com_printf(const Words& words);
// Writes a DSP variable (words: name, value text) without messages: the
// filter's answer (GraphHooks::kDspWritten ...), kDspNotANumber when the
// value text is no number.
int dsp_write_words(const Words& words);
// A word read as C's %d reads it (blanks, sign, digits; what follows is
// ignored); fallback when it does not begin with a number.
int word_leading_int(std::string_view word, int fallback);

// ---------------------------------------------------------------------------
// Plot and vector commands (script_plot_commands.cpp)

// The store's side of setplot: an optional "-f" or "-t", then an optional
// plot name; after "-t" or "-f" the time or frequency twin of the current
// plot becomes current when it has one. Without words, the plots are listed.
// False when the named plot does not exist.
bool setplot_words(const Words& words);
// The store's side of nameplot: without words the plots are listed, else the
// current plot gets the name and, when given, the type name.
void nameplot_words(const Words& words);
// The store's copy of a vector or a whole plot into the current plot, as
// "%s#%s" (name, plot name) copies on the current plot's scale.
void copy_words(const Words& words);
// Adds a line to a vector's source text (not in the memory-saving mode).
void vec_append_source_line(ScriptVector& v, const std::string& line);
// Same kind (real or complex), same length and equal values.
bool vec_same_data(const ScriptVector& a, const ScriptVector& b);
// The first vector of the plot, other than v, with v's data; or null.
ScriptVector* plot_find_same_vector(ScriptPlot* plot, const ScriptVector* v);
void com_destroy(const Words& words);
void com_destroyvec(const Words& words);
void com_nameplot(const Words& words);
void com_plotlist(const Words& words);
void com_plot(const Words& words);
void com_plotref(const Words& words);
void com_plotf(const Words& words);
void com_copytodoc(const Words& words);
void com_rename(const Words& words);
void com_renamefrommap(const Words& words);
void com_setunits(const Words& words);
void com_printunits(const Words& words);

// ---------------------------------------------------------------------------
// Transforms (FFT and wavelets) and newplot

// Runs an assignment "name = expression" (its words) through the core of
// let: no source text, no warnings.
void let_assign(const Words& words);
// The numeric argument of a command: the value of a one-point vector named
// by the second word, else that word read as a number with scale suffixes;
// without a second word, the cursor bar's accumulator.
double numericArgument(const Words& words);
// Sets the most memory that data arrays of the active context may take.
void set_data_memory_limit(std::size_t bytes);
// The store's newplot: a plot whose type name is the first word, from the
// reference expression of the second and the template vector of the third;
// the new plot, or null after a message.
ScriptPlot* newplot_body(const Words& words);
void com_newplot(const Words& words);
void com_fftinit(const Words& words);
void com_timetofreq(const Words& words);
void com_freqtotime(const Words& words);
// Frees every transform plan of the active context.
void fft_free_all();
void com_timetowave(const Words& words);
void com_wavetotime(const Words& words);
void com_wavefilter(const Words& words);

// ---------------------------------------------------------------------------
// Cursor commands (script_cursors.cpp)

void com_homecursors(const Words& words);
void com_setcursor(const Words& words);
void com_movecursorright(const Words& words);
void com_movecursorleft(const Words& words);
void com_settrigger(const Words& words);
void com_setnthtrigger(const Words& words);
void com_settriggera(const Words& words);
void com_setnthtriggera(const Words& words);
void com_printcursors(const Words& words);

} // namespace script
