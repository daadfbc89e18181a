// PSpiceTranslator: turns a netlist written for PSpice into the suite's own
// SPICE dialect. One call of TranslateLines reads the source's statements,
// hands each to the handler its first character (or dot command) selects,
// runs the passes over the finished text (directive block, parameters, line
// wrapping) and gives every translated line to the target. What the suite
// cannot take is listed at the end of the text and shown through the
// reporter; a statement that cannot be translated at all is left in its
// place as a comment holding its error line (most often "Syntax Error >>
// <line>"), the rest is translated, and the refused statements are listed
// at the end.
#pragma once

#include "texteditor/translator/translation_io.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace texteditor {

// What became of a source statement that was not translated as written.
enum class StatementFate {
    Dropped, // left out of the target on purpose (the reason says why)
    Refused, // the translation stopped at it
};

struct ReportEntry {
    int lineNumber = 0; // the last source line the statement took, from 1
    StatementFate fate = StatementFate::Dropped;
    std::string reason; // refused: the error line ("Syntax Error >> ...")
    std::string text;
    std::string caption; // refused: the kind of refusal ("Syntax Error in Line", "Not Supported", ...)
};

// The account of one translation.
struct TranslationReport {
    int statements = 0; // non-empty logical lines handled
    int translated = 0; // of them, translated (or carried over unchanged as valid)
    int refused = 0;    // of them, refused: left in the target as comments
    std::vector<ReportEntry> entries;
    std::vector<std::string> unsupportedItems; // ignored parts of translated statements
    bool completed = false;                    // every statement was translated: none refused
    std::string stopMessage;                   // when some were refused: how many, and the first
};

// What a source is: a netlist begins with its title line, which is kept as
// it is; a model library (a file included by netlists) has no title and is
// translated from its first line. A netlist whose first statement is a dot
// command (.SUBCKT, .MODEL, ...) has no title either.
enum class SourceKind { Netlist, Library };

// The kind of a source by its file name: .lib, .mod and .inc files are
// libraries, everything else netlists.
SourceKind SourceKindOfFileName(const std::string& fileName);

// The file name first offered for the translation of a document with this
// title: "-Simtrel" before the first "." (amp.cir gives amp-Simtrel.cir); empty
// when the title has no "." after its first character.
std::string ProposedTranslationName(const std::string& sourceTitle);

class PSpiceTranslator {
public:
    explicit PSpiceTranslator(TranslationReporter& reporter) : reporter_(reporter) {}

    // Translates the whole source into the target. True when every statement
    // was translated; false when some were refused: each is left in its
    // place as a comment holding its error line ("* Syntax Error >> ..."),
    // the rest is translated, and the target ends with the list of the
    // refused statements, also shown in one message.
    bool TranslateLines(StatementSource& source, TranslationTarget& target, SourceKind kind = SourceKind::Netlist);
    const TranslationReport& Report() const { return report_; }

    // Rewrites the PSpice expressions of a text into the suite's form (see
    // translate_expression.cpp). With expand, every call of a function
    // defined by .FUNC and every other call is rewritten as a behavioural
    // source needs it; without, only calls of .FUNC functions are inlined.
    // Empty when the text cannot be converted; kNoSupport when it uses a
    // function the simulator lacks.
    std::string ConvertExpression(std::string text, bool expand);
    // Every braced expression of a statement (its in-line comment taken off
    // first) converted as a parameter's is (ConvertExpression without
    // expand), in its braces; false when a brace is not closed or an
    // expression cannot be converted.
    bool ConvertBracedExpressions(std::string& statement);
    static constexpr const char* kNoSupport = "***NO_SUPPORT***";

    // The simulator's piecewise-linear function of input over a table's
    // points (x1, y1, x2, y2, ...), the input held to the table's ends so
    // that the output stays at the end values beyond them, as PSpice keeps
    // it; a one-point table is its constant.
    static std::string PiecewiseLinear(const std::string& input, const std::vector<std::string>& points);
    // A text with an operator outside parentheses, put in parentheses (so
    // that it keeps its meaning beside another operator).
    static std::string Parenthesised(const std::string& text);

    // Generated names, numbered from 1 in every translation.
    std::string NewName();
    std::string NewElementName(char letter);

    // Whether a model parameter (Q, J, B) or an option (O) is one the suite
    // takes.
    static bool SupportsParameter(char letter, const std::string& token);

    // The .FUNC definitions the first pass found: qualified upper-case name to
    // "<count>\t<arg>\t...<body>".
    const std::unordered_map<std::string, std::string>& FunctionDefinitions() const { return functions_; }
    // Parses a .FUNC line and stores its definition under the open
    // subcircuits' path, as the first pass does.
    enum class FunctionDefinition { Stored, InvalidHead, InvalidBody };
    FunctionDefinition DefineFunction(const std::string& funcLine);

    // What a .MODEL left for the element lines that use the model, under the
    // model name qualified by the open subcircuits; the lookup tries the
    // innermost enclosing subcircuit first.
    void SetModelInfo(const std::string& name, const std::string& text);
    bool LookupModelInfo(const std::string& name, std::string& text) const;
    // Further .MODEL statements a model asks for, each "<name>\t<type and
    // parameters>", under the qualified model name as the information.
    void AddModelVariant(const std::string& name, const std::string& entry);
    bool LookupModelVariants(const std::string& name, std::vector<std::string>& entries) const;

    // The coefficients of a polynomial in s, indexed by the power, each with
    // its sign ("-2" for a term -2*s); returns their count (highest power
    // plus one). Powers between the terms get "0".
    static std::size_t ParsePolynomial(const std::string& text, std::vector<std::string>& coefficients);

    // The passes that complete element lines from their models, callable
    // alone on a text of lines: the variants of a model become .MODEL
    // statements of their own, then every element line that names a model
    // gets what the model left for it (an undefined model is marked on the
    // line and listed in one message). firstElementLine skips a title.
    void ExpandModelVariants(std::vector<std::string>& lines);
    void UpdateLinesFromModels(std::vector<std::string>& lines, std::size_t firstElementLine);

    // The open subcircuits, each followed by ":", outermost first.
    std::string SubcktPath() const;
    void OpenSubckt(const std::string& name) { subcktStack_.push_back(name); }
    void CloseSubckt();

    // The passes over the finished text, callable alone on a text of lines.
    void WrapLongLines(std::vector<std::string>& lines, std::size_t width) const;
    void ConvertParameters(std::vector<std::string>& lines);
    // declaredKeys: the parameters declared so far, each upper case under its
    // subcircuit path.
    std::string BraceParameterNames(const std::unordered_set<std::string>& declaredKeys,
                                    const std::string& expression) const;

private:
    using Handler = bool (PSpiceTranslator::*)(const std::string& line);
    struct DotCommand {
        const char* keyword;
        Handler handler;
    };
    static const std::vector<DotCommand>& DotCommands();
    Handler HandlerForLetter(char first) const;

    void ClearTables();
    void TranslateStatements(StatementSource& source, SourceKind kind);
    bool TranslateStatement(const std::string& line);
    // How far the lists a handler adds to reached before a statement, so that
    // a refused statement's additions can be taken back.
    struct ListSizes {
        std::size_t lines;
        std::size_t unsupportedItems;
        std::size_t directiveLines;
        std::size_t controlLines;
    };
    ListSizes CurrentListSizes() const;
    void LeaveRefused(const std::string& line, const ListSizes& before);
    void RunPostPasses();
    void WriteUnsupportedItems();
    void WriteRefusedStatements();

    // Report helpers. Each failing one writes its error line, notes the
    // caption of the refusal and returns false (the driver leaves the
    // statement out and lists it).
    bool SyntaxError(const std::string& line);
    bool Refuse(const std::string& targetLine, const std::string& caption);
    void NoteFate(StatementFate fate, const std::string& reason);
    void AddUnsupported(const std::string& item) { unsupportedItems_.push_back(item); }
    void Write(std::string line) { out_.push_back(std::move(line)); }

    // First pass and hierarchy (translate_hierarchy.cpp).
    void ScanSubcktsAndFunctions(StatementSource& source);
    bool ConvertSubckt(const std::string& line);
    bool ConvertEnds(const std::string& line);
    bool ConvertFunc(const std::string& line);
    std::string WriteAssignments(const std::string& list, std::unordered_set<std::string>& declaredKeys);
    std::string WriteBracedValues(const std::string& line, std::size_t assign,
                                  const std::unordered_set<std::string>& declaredKeys) const;

    // Analysis, option, include and comment lines (translate_analysis.cpp).
    bool ConvertAC(const std::string& line);
    bool ConvertNoise(const std::string& line);
    bool ConvertDC(const std::string& line);
    bool ConvertFour(const std::string& line);
    bool ConvertTemp(const std::string& line);
    bool ConvertTran(const std::string& line);
    bool ConvertOptions(const std::string& line);
    bool ConvertInclude(const std::string& line);
    bool ConvertComment(const std::string& line);
    void ReportPendingNoise();

    // .MODEL, .IC and .NODESET (translate_model.cpp).
    struct ModelReading;
    bool ConvertModel(const std::string& line);
    bool ModelParameter(ModelReading& model, const std::string& parameter, const std::string& line, bool& stop);
    void ResistorModelParameter(ModelReading& model, const std::string& parameter);
    bool ConvertInitialConditions(const std::string& line);

    // Output commands and the directive block (translate_output.cpp).
    bool ConvertPrint(const std::string& line);
    bool ConvertProbe(const std::string& line);
    bool ConvertWatch(const std::string& line);
    bool ConvertSens(const std::string& line);
    bool ConvertText(const std::string& line);
    void InsertControlBlock();

    // Element lines (translate_elements.cpp).
    enum class ValueKind { Missing, Plain, Expression, Model, Invalid };
    ValueKind ReadElementValue(std::string& item, std::string& rest);
    std::string ElementName(const std::string& item, char letter);
    struct ItemRules {
        const char* delimiters;
        char newLetter; // 0: the name keeps its letter
        bool prefix;    // newLetter goes in front of the name
        std::size_t fewest;
        std::size_t most;
    };
    bool WriteItemCountedElement(const std::string& line, const ItemRules& rules);
    bool ConvertGaAsFet(const std::string& line);
    bool ConvertCapacitor(const std::string& line);
    bool ConvertDiode(const std::string& line);
    bool ConvertIndependentSource(const std::string& line);
    bool ConvertCoupling(const std::string& line);
    bool ConvertInductor(const std::string& line);
    bool ConvertChargeCapacitor(const std::string& line, const std::string& name, const std::string& positive,
                                const std::string& negative, std::string charge, const std::string& comment);
    bool ConvertMosfet(const std::string& line);
    bool ConvertBjt(const std::string& line);
    bool ConvertResistor(const std::string& line);
    bool ConvertResistorCoefficients(const std::string& line, const std::string& element, const std::string& model,
                                     std::string first, std::string& rest, const std::string& comment);
    bool ConvertVoltageSwitch(const std::string& line);
    bool ConvertTransmissionLine(const std::string& line);
    bool ConvertCurrentSwitch(const std::string& line);
    bool ConvertSubcktCall(const std::string& line);
    bool CopyElement(const std::string& line);

    // Model-driven passes (translate_model_pass.cpp): each returns the model
    // a line names (empty: none) and sets updated to the completed line, left
    // empty when the model is undefined.
    std::string UpdatePassiveLine(const std::string& line, char letter, std::string& updated);
    std::string UpdateResistorLine(const std::string& line, std::string& updated);
    std::string UpdateModelledLine(const std::string& line, char letter, std::string& updated);

    // Behavioural and controlled sources (translate_sources.cpp).
    struct SourceLine;
    bool ConvertControlledSource(const std::string& line);
    bool ConvertValueSource(SourceLine& source);
    bool ReadSourceInput(const SourceLine& source, std::size_t keywordLength, std::string& rest, std::string& input);
    bool ConvertTableSource(SourceLine& source);
    bool ConvertFreqSource(SourceLine& source);
    bool ConvertTableValue(std::string& value);
    bool ConvertLaplaceSource(SourceLine& source);
    bool ConvertPolySource(SourceLine& source);
    bool ConvertLinearSource(SourceLine& source);

    // Lines that have no translation of their own.
    bool ConvertOtherDotLine(const std::string& line);
    bool ReportUnsupported(const std::string& line, const char* message);
    bool ReportNotSupported(const std::string& line) { return ReportUnsupported(line, nullptr); }
    bool ReportDigital(const std::string& line) { return ReportUnsupported(line, "Digital Parts Not Supported"); }
    bool ReportIgbt(const std::string& line) { return ReportUnsupported(line, "IGBT Line Not Convertable"); }
    bool DropLine(const std::string& line);

    // Expressions (translate_expression.cpp).
    std::string ExpandFunctionCalls(const std::string& text);
    std::string ExpandFunctionCall(const std::string& name, std::vector<std::string> arguments);
    std::string ExpandDefinedCalls(const std::string& text);
    const std::string* FindFunction(const std::string& upperName) const;

    // The entry of a map keyed by qualified upper-case names that the open
    // subcircuits see, the innermost first; null when none.
    template <class Map>
    const typename Map::mapped_type* FindInnermost(const Map& map, const std::string& upperName) const
    {
        for (std::size_t open = subcktStack_.size() + 1; open-- > 0;) {
            std::string key;
            for (std::size_t i = 0; i < open; ++i)
                key += subcktStack_[i] + ":";
            if (auto it = map.find(key + upperName); it != map.end())
                return &it->second;
        }
        return nullptr;
    }

    TranslationReporter& reporter_;
    TranslationReport report_;
    std::vector<std::string> out_;         // the target's lines while they are written
    std::vector<std::string> subcktStack_; // outermost first
    int nameCounter_ = 1;
    int elementNameCounter_ = 1;
    std::vector<std::string> unsupportedItems_;
    std::vector<std::string> directiveLines_;
    std::vector<std::string> controlLines_;
    std::unordered_map<std::string, std::string> functions_;
    std::unordered_map<std::string, std::string> modelInfo_;
    std::unordered_map<std::string, std::vector<std::string>> modelVariants_;
    std::size_t firstElementLine_ = 0; // the title, when one was written, is line 0
    // The .AC sweep seen so far (empty: none), and the .NOISE lines waiting
    // for one, with their line numbers.
    std::string acSweep_;
    bool haveAcSweep_ = false;
    std::vector<LogicalLine> pendingNoise_;
    // Statements the first pass refused (unbalanced .SUBCKT and .ENDS, bad
    // .FUNC lines), by their last source line: the error line and the
    // caption; the main loop refuses them where they stand.
    struct FirstPassRefusal {
        std::string errorLine;
        std::string caption;
    };
    std::unordered_map<int, FirstPassRefusal> firstPassRefusals_;
    std::vector<ReportEntry> refusedStatements_;
    int currentLine_ = 0;        // last source line of the statement being handled
    bool fateNoted_ = false;     // the handler noted what became of its statement
    std::string refusalCaption_; // the caption of the refusal the handler wrote
    int expansionDepth_ = 0;     // nesting of function expansions
    bool expansionFailed_ = false;
};

} // namespace texteditor
