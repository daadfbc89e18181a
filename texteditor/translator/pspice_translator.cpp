// The translator's driver: tables, the main loop, the passes after it and
// the report.
#include "texteditor/translator/pspice_translator.h"

#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <array>
#include <cstdio>

namespace texteditor {

namespace {

// The widest line of the translated text.
constexpr std::size_t kLineWidth = 75;
// Marks the text as translated. It becomes the first line of a library, or of a netlist that
// begins with a dot command, and otherwise follows the title.
constexpr const char* kHeaderLine = "* Translated from PSpice to Simtrel format by Lexmo5";
constexpr const char* kUnsupportedHeading =
    "The following items were ignored, because they are not supported in Simtrel:";
constexpr const char* kRefusedHeading = "The following statements were refused and left out as comments:";

bool hasLibraryExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    // Both kinds of slash count, and a dot before the last one belongs to a directory:
    // "models.lib/amp" has its dot at 6 and its slash at 10, so it has no extension.
    const std::size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string extension = platform::asciiUpper(fileName.substr(dot + 1));
    return extension == "LIB" || extension == "MOD" || extension == "INC";
}

} // namespace

// Splits at the first dot, not the last, so "amp.v2.cir" gives "amp-Simtrel.v2.cir". A title that
// starts with its dot has no stem to extend and gives an empty name.
std::string ProposedTranslationName(const std::string& sourceTitle)
{
    const std::size_t dot = sourceTitle.find('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return sourceTitle.substr(0, dot) + "-Simtrel" + sourceTitle.substr(dot);
}

SourceKind SourceKindOfFileName(const std::string& fileName)
{
    return hasLibraryExtension(fileName) ? SourceKind::Library : SourceKind::Netlist;
}

// Built once, at the first call, and shared by all translators. Only the beginning of a line is
// compared, so a keyword that extends another one needs a place above it to get a handler of its
// own.
const std::vector<PSpiceTranslator::DotCommand>& PSpiceTranslator::DotCommands()
{
    // Tested in this order: a keyword that begins with an earlier one takes
    // the earlier one's handler (".INCLUDE" is an ".INC" line).
    static const std::vector<DotCommand> kCommands = {
        {".MODEL", &PSpiceTranslator::ConvertModel},
        {".SUBCKT", &PSpiceTranslator::ConvertSubckt},
        {".ENDS", &PSpiceTranslator::ConvertEnds},
        {".AC", &PSpiceTranslator::ConvertAC},
        {".DC", &PSpiceTranslator::ConvertDC},
        {".FOUR", &PSpiceTranslator::ConvertFour},
        {".FUNC", &PSpiceTranslator::ConvertFunc},
        {".IC", &PSpiceTranslator::ConvertInitialConditions},
        {".INC", &PSpiceTranslator::ConvertInclude},
        {".LIB", &PSpiceTranslator::ConvertInclude},
        {".NODESET", &PSpiceTranslator::ConvertInitialConditions},
        {".NOISE", &PSpiceTranslator::ConvertNoise},
        {".OPTIONS", &PSpiceTranslator::ConvertOptions},
        {".PRINT", &PSpiceTranslator::ConvertPrint},
        {".PROBE", &PSpiceTranslator::ConvertProbe},
        {".SENS", &PSpiceTranslator::ConvertSens},
        {".TEMP", &PSpiceTranslator::ConvertTemp},
        {".TEXT", &PSpiceTranslator::ConvertText},
        {".TRAN", &PSpiceTranslator::ConvertTran},
        {".WATCH", &PSpiceTranslator::ConvertWatch},
        {".STEP", &PSpiceTranslator::ReportNotSupported},
        {".MC", &PSpiceTranslator::ReportNotSupported},
        {".DISTRIBUTION", &PSpiceTranslator::ReportNotSupported},
        {".LOADBIAS", &PSpiceTranslator::ReportNotSupported},
        {".EXTERNAL", &PSpiceTranslator::ReportNotSupported},
        {".VECTOR", &PSpiceTranslator::ReportNotSupported},
        {".WCASE", &PSpiceTranslator::ReportNotSupported},
        {".SAVEBIAS", &PSpiceTranslator::ReportNotSupported},
        {".STIMULUS", &PSpiceTranslator::ReportNotSupported},
    };
    return kCommands;
}

// Expects an upper-case letter, which TranslateStatement provides; a lower-case one would fall
// through to the default and lose the statement.
PSpiceTranslator::Handler PSpiceTranslator::HandlerForLetter(char first) const
{
    switch (first) {
    case '*':
    case ';': return &PSpiceTranslator::ConvertComment;
    case '.': return &PSpiceTranslator::ConvertOtherDotLine; // the dot table is asked first
    case 'B': return &PSpiceTranslator::ConvertGaAsFet;
    case 'C': return &PSpiceTranslator::ConvertCapacitor;
    case 'D': return &PSpiceTranslator::ConvertDiode;
    case 'E':
    case 'G': return &PSpiceTranslator::ConvertControlledSource;
    case 'F':
    case 'H':
    case 'J': return &PSpiceTranslator::CopyElement;
    case 'I':
    case 'V': return &PSpiceTranslator::ConvertIndependentSource;
    case 'K': return &PSpiceTranslator::ConvertCoupling;
    case 'L': return &PSpiceTranslator::ConvertInductor;
    case 'M': return &PSpiceTranslator::ConvertMosfet;
    case 'Q': return &PSpiceTranslator::ConvertBjt;
    case 'R': return &PSpiceTranslator::ConvertResistor;
    case 'S': return &PSpiceTranslator::ConvertVoltageSwitch;
    case 'T': return &PSpiceTranslator::ConvertTransmissionLine;
    case 'W': return &PSpiceTranslator::ConvertCurrentSwitch;
    case 'X': return &PSpiceTranslator::ConvertSubcktCall;
    case 'A':
    case 'P':
    case 'Y': return &PSpiceTranslator::ReportNotSupported;
    case 'N':
    case 'O':
    case 'U': return &PSpiceTranslator::ReportDigital;
    case 'Z': return &PSpiceTranslator::ReportIgbt;
    default: return &PSpiceTranslator::DropLine;
    }
}

// Lets one translator handle several sources in turn: models, collected directives and name
// numbers of the last run must not leak into the next. The reference that Report() returns shows
// the emptied report from here on.
void PSpiceTranslator::ClearTables()
{
    report_ = {};
    out_.clear();
    subcktStack_.clear();
    unsupportedItems_.clear();
    modelInfo_.clear();
    modelVariants_.clear();
    firstElementLine_ = 0;
    directiveLines_.clear();
    controlLines_.clear();
    acSweep_.clear();
    haveAcSweep_ = false;
    pendingNoise_.clear();
    firstPassRefusals_.clear();
    refusedStatements_.clear();
    nameCounter_ = 1;
    elementNameCounter_ = 1;
}

// The source is read twice: the first pass gathers .FUNC definitions and the statements to refuse,
// the second fills out_. The target gets nothing until the later passes and the lists are done, so
// until then any line can still be changed or taken back.
bool PSpiceTranslator::TranslateLines(StatementSource& source, TranslationTarget& target, SourceKind kind)
{
    ClearTables();
    ScanSubcktsAndFunctions(source);
    // The written names must start at 1 again, whatever numbers the first pass may have used up.
    nameCounter_ = 1;
    elementNameCounter_ = 1;
    TranslateStatements(source, kind);
    // Only after the last statement is it certain that no .AC line will follow for the .NOISE
    // lines still waiting.
    ReportPendingNoise();
    RunPostPasses();
    // Both lists come after the passes over the finished text, which work on the whole of out_ and
    // would otherwise run over the list lines too.
    WriteUnsupportedItems();
    WriteRefusedStatements();
    // Long lines are cut last, so that the lists are cut as well: their
    // headings alone are wider than a line.
    WrapLongLines(out_, kLineWidth);
    // Only refusals count against completion; dropped statements and ignored items leave it true.
    report_.completed = refusedStatements_.empty();
    report_.unsupportedItems = unsupportedItems_;
    for (const std::string& line : out_)
        target.AddTextLine(line);
    // The target holds the text now; the working copy goes.
    std::vector<std::string>().swap(out_);
    return report_.completed;
}

void PSpiceTranslator::TranslateStatements(StatementSource& source, SourceKind kind)
{
    source.Rewind();
    bool titlePending = true;
    if (kind == SourceKind::Library) {
        Write(kHeaderLine);
        firstElementLine_ = out_.size();
        titlePending = false;
    }
    LogicalLine logical;
    while (source.NextStatement(logical)) {
        currentLine_ = logical.lastLineNumber;
        const std::string line = platform::trimmedLeft(logical.text, " \t");
        // Blank lines keep their place but are not counted, and they do not use up the title.
        if (line.empty()) {
            Write(line);
            continue;
        }
        ++report_.statements;
        if (titlePending) {
            titlePending = false;
            // A first statement that is a dot command begins a library.
            Write(line.front() == '.' ? std::string(kHeaderLine) : line);
            // A title is copied as it stands and never reaches a handler, so "R1 divider" is not
            // read as a resistor. A dot command goes on below and is translated like any other
            // statement.
            if (line.front() != '.') {
                Write(kHeaderLine);
                firstElementLine_ = out_.size();
                ++report_.translated;
                continue;
            }
            firstElementLine_ = out_.size();
        }
        fateNoted_ = false;
        refusalCaption_.clear();
        // Taken after the title and header are written, so that taking back a refused statement
        // cannot remove them.
        const ListSizes before = CurrentListSizes();
        // A handler that succeeds but noted a fate, as DropLine does, adds to neither the
        // translated nor the refused count.
        if (!TranslateStatement(line))
            LeaveRefused(line, before);
        else if (!fateNoted_)
            ++report_.translated;
    }
}

PSpiceTranslator::ListSizes PSpiceTranslator::CurrentListSizes() const
{
    // The order must match the members of ListSizes: all four have the same type, so the compiler
    // would accept a swap.
    return {out_.size(), unsupportedItems_.size(), directiveLines_.size(), controlLines_.size()};
}

// A refused statement leaves nothing of what its handler began (lines,
// ignored items, collected directives such as a .TEXT statement's
// definitions before its bad item): its error line stays in its place as a
// comment, and the translation goes on.
void PSpiceTranslator::LeaveRefused(const std::string& line, const ListSizes& before)
{
    // Has to be read before the lines are cut back. The second form serves a handler that returned
    // false without writing anything.
    const std::string errorLine = out_.size() > before.lines ? out_.back() : "Syntax Error >> " + line;
    out_.resize(before.lines);
    // The minimum keeps resize from padding a list with empty strings: with 5 items before and 3
    // now, it stays at 3. Name numbers are not given back, so generated names may have gaps.
    unsupportedItems_.resize(std::min(before.unsupportedItems, unsupportedItems_.size()));
    directiveLines_.resize(std::min(before.directiveLines, directiveLines_.size()));
    controlLines_.resize(std::min(before.controlLines, controlLines_.size()));
    Write("* " + errorLine);
    const std::string caption = refusalCaption_.empty() ? std::string("Syntax Error in Line") : refusalCaption_;
    ReportEntry entry{currentLine_, StatementFate::Refused, errorLine, line, caption};
    // Copied here and moved on the next line; in the other order the report would get an emptied
    // entry.
    report_.entries.push_back(entry);
    refusedStatements_.push_back(std::move(entry));
    ++report_.refused;
}

bool PSpiceTranslator::TranslateStatement(const std::string& line)
{
    // Asked before any handler, so that a .SUBCKT, .ENDS or .FUNC line the first pass refused
    // cannot change the open subcircuits or the definitions now.
    if (const auto refused = firstPassRefusals_.find(currentLine_); refused != firstPassRefusals_.end())
        return Refuse(refused->second.errorLine, refused->second.caption);
    // The line must not be empty; TranslateStatements has already passed over blank ones.
    char first = line.front();
    if (first >= 'a' && first <= 'z')
        first = static_cast<char>(first - 'a' + 'A');
    if (first == '.') {
        // The first match wins. ".END" is shorter than ".ENDS" and matches no entry, so it goes on
        // to ConvertOtherDotLine through the letter switch.
        for (const DotCommand& command : DotCommands())
            if (BeginsWithNoCase(line, command.keyword))
                return (this->*command.handler)(line);
    }
    return (this->*HandlerForLetter(first))(line);
}

// The passes over the finished text: the model variants, the parameters,
// the element lines completed from their models, the directive block. The
// model pass goes after the parameter pass: the values it completes are
// expressions in one pair of braces, which the simulator reads as they are
// (and would not read with the parameter names braced inside); and before
// the block moves lines, as it starts at the first element line.
void PSpiceTranslator::RunPostPasses()
{
    // Goes first, so that the .MODEL statements it adds pass through the parameter pass with the
    // rest.
    if (!modelVariants_.empty())
        ExpandModelVariants(out_);
    ConvertParameters(out_);
    if (!modelInfo_.empty())
        UpdateLinesFromModels(out_, firstElementLine_);
    if (!controlLines_.empty() || !directiveLines_.empty())
        InsertControlBlock();
}

// The refused statements listed at the end of the target and in one
// message, each with its source line.
void PSpiceTranslator::WriteRefusedStatements()
{
    if (refusedStatements_.empty())
        return;
    const ReportEntry& first = refusedStatements_.front();
    report_.stopMessage = std::to_string(refusedStatements_.size()) +
                          (refusedStatements_.size() == 1 ? " statement" : " statements") +
                          " refused, the first in line " + std::to_string(first.lineNumber) + ": " + first.reason;
    Write(std::string("* ") + kRefusedHeading);
    std::string message = kRefusedHeading;
    for (const ReportEntry& entry : refusedStatements_) {
        const std::string item = "line " + std::to_string(entry.lineNumber) + ": " + entry.reason;
        Write("* " + item);
        message += "\r\n" + item;
    }
    reporter_.ShowMessage(message, "Statements Refused");
}

void PSpiceTranslator::WriteUnsupportedItems()
{
    if (unsupportedItems_.empty())
        return;
    Write(std::string("* ") + kUnsupportedHeading);
    std::string message = kUnsupportedHeading;
    std::size_t length = message.size();
    // The 2 is for the "\r\n" before each item; empty items are counted too, which only reserves a
    // little more than needed.
    for (const std::string& item : unsupportedItems_)
        length += item.size() + 2;
    message.reserve(length);
    for (const std::string& item : unsupportedItems_) {
        // Empty items are passed over here but remain in the report's list.
        if (item.empty())
            continue;
        Write("* " + item);
        message += "\r\n";
        message += item;
    }
    reporter_.ShowMessage(message, "Unsupported Items");
}

bool PSpiceTranslator::SyntaxError(const std::string& line)
{
    return Refuse("Syntax Error >> " + line, "Syntax Error in Line");
}

// The error line is the handler's last line; the driver turns it into a
// comment and lists the statement (the text is the statement itself).
bool PSpiceTranslator::Refuse(const std::string& targetLine, const std::string& caption)
{
    // Nothing may be written after this line for the same statement: LeaveRefused takes the last
    // line of out_ as the reason.
    Write(targetLine);
    refusalCaption_ = caption;
    return false;
}

void PSpiceTranslator::NoteFate(StatementFate fate, const std::string& reason)
{
    // Keeps the main loop from counting the statement as translated. The entry's text stays empty
    // unless the caller fills it in.
    fateNoted_ = true;
    report_.entries.push_back({currentLine_, fate, reason, {}, {}});
}

bool PSpiceTranslator::ReportUnsupported(const std::string& line, const char* message)
{
    // The message serves as both caption and start of the error line: a null one gives "Not
    // Supported >> " and the statement.
    const std::string caption = message ? message : "Not Supported";
    return Refuse(caption + " >> " + line, caption);
}

// Returns true, so the statement is not refused: it leaves no line in the target, only a report
// entry.
bool PSpiceTranslator::DropLine(const std::string& line)
{
    NoteFate(StatementFate::Dropped, "no statement begins with this character");
    // The last entry is the one NoteFate has just added.
    report_.entries.back().text = line;
    return true;
}

bool PSpiceTranslator::ConvertOtherDotLine(const std::string& line)
{
    const std::string converted = ConvertExpression(line, false);
    // The marker can stand anywhere in the converted text, hence the search instead of a
    // comparison.
    if (converted.empty() || converted.find(kNoSupport) != std::string::npos)
        return SyntaxError(line);
    Write(converted);
    return true;
}

std::string PSpiceTranslator::NewName()
{
    return "Korvalen" + std::to_string(nameCounter_++);
}

std::string PSpiceTranslator::NewElementName(char letter)
{
    // The letter comes first because SPICE tells an element's type by it. The counter is separate
    // from NewName's, so "Korvalen1" and "RKorvalen1" can both occur.
    return std::string(1, letter) + "Korvalen" + std::to_string(elementNameCounter_++);
}

// The lists for Q, J and B name what is not taken, the one for O what is taken. An unknown BJT
// parameter therefore passes, while an unknown option fails; an empty token behaves the same way.
bool PSpiceTranslator::SupportsParameter(char letter, const std::string& token)
{
    // The "=" ends the name, so "ISS=0" is turned down and "IS=1e-15" passes. The token must have
    // its "=" right after the name.
    static constexpr std::array kBipolar = {
        "CN=",          "D=",    "GAMMA=", "ISS=",   "NL=",   "NS=",   "QCO=",  "QUASIMOD=", "RCO=",
        "TRB1=",        "TRB2=", "TRC1=",  "TRC2=",  "TRE1=", "TRE2=", "TRM1=", "TRM2=",     "T_REL_GLOBAL=",
        "T_REL_LOCAL=", "VG=",   "VO=",    "XCJC2=", "XCJS="};
    static constexpr std::array kJfet = {
        "ALPHA=", "BETATCE=", "ISR=", "M=", "NR=", "T_REL_GLOBAL=", "T_REL_LOCAL=", "VK=", "VTOTC=", "XTI="};
    static constexpr std::array kGaAsFet = {
        "BETATCE=",     "EG=",  "N=",     "RG=",  "TRD1=", "TRG1=", "TRS1=",   "T_REL_GLOBAL=",
        "T_REL_LOCAL=", "VBI=", "VTOTC=", "XTI=", "M=",    "TAU=",  "VDELTA=", "VMAX="};
    static constexpr std::array kOptions = {
        "ACCT",  "EXPAND", "OPTS",  "ABSTOL=", "CHGTOL=", "DEFAD=",  "DEFAS=",  "DEFL=",   "DEFW=", "GMIN=", "ITL1=",
        "ITL2=", "ITL4=",  "ITL5=", "LIMPTS=", "NUMDGT=", "PIVREL=", "PIVTOL=", "RELTOL=", "TNOM=", "VNTOL="};
    // The first letter rules out most names before they are compared.
    const char first = token.empty() ? '\0' : platform::asciiUpper(token.front());
    // Generic because each array has its own length and so its own type. The names must be in
    // upper case, since their first letter is compared with the upper-case one.
    auto beginsWithAny = [&token, first](const auto& names) {
        for (const char* name : names)
            if (name[0] == first && BeginsWithNoCase(token, name))
                return true;
        return false;
    };
    switch (letter) {
    case 'Q': return !beginsWithAny(kBipolar);
    case 'J': return !beginsWithAny(kJfet);
    case 'B': return !beginsWithAny(kGaAsFet);
    case 'O': return beginsWithAny(kOptions);
    default: return false;
    }
}

// Gives "AMP:STAGE:" inside STAGE within AMP and an empty text at the top level, so a name can be
// appended directly. FindInnermost builds its keys in the same form, and the two must stay alike.
std::string PSpiceTranslator::SubcktPath() const
{
    std::string path;
    for (const std::string& name : subcktStack_)
        path += name + ":";
    return path;
}

void PSpiceTranslator::CloseSubckt()
{
    // Without the test an .ENDS too many would call pop_back on an empty vector, which is
    // undefined.
    if (!subcktStack_.empty())
        subcktStack_.pop_back();
}

} // namespace texteditor
