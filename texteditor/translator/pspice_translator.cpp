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
constexpr const char* kHeaderLine = "* Translated from PSpice to Simtrel format by Lexmo5";
constexpr const char* kUnsupportedHeading =
    "The following items were ignored, because they are not supported in Simtrel:";

} // namespace

std::string ProposedTranslationName(const std::string& sourceTitle)
{
    const std::size_t dot = sourceTitle.find('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return sourceTitle.substr(0, dot) + "-Simtrel" + sourceTitle.substr(dot);
}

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
    nameCounter_ = 1;
    elementNameCounter_ = 1;
}

bool PSpiceTranslator::TranslateLines(StatementSource& source, TranslationTarget& target)
{
    ClearTables();
    bool result = ScanSubcktsAndFunctions(source);
    if (result) {
        nameCounter_ = 1;
        elementNameCounter_ = 1;
        result = TranslateStatements(source);
    }
    if (result) {
        ReportPendingNoise();
        RunPostPasses();
        WriteUnsupportedItems();
        // Long lines are cut last, so that the list is cut as well: its
        // heading alone is wider than a line.
        WrapLongLines(out_, kLineWidth);
    } else {
        subcktStack_.clear();
    }
    report_.completed = result;
    // After a stop the ignored items are not reported: the stop is the news.
    if (result)
        report_.unsupportedItems = unsupportedItems_;
    for (const std::string& line : out_)
        target.AddTextLine(line);
    // The target holds the text now; the working copy goes.
    std::vector<std::string>().swap(out_);
    return result;
}

bool PSpiceTranslator::TranslateStatements(StatementSource& source)
{
    source.Rewind();
    bool titlePending = true;
    LogicalLine logical;
    while (source.NextStatement(logical)) {
        currentLine_ = logical.lastLineNumber;
        const std::string line = platform::trimmedLeft(logical.text, " \t");
        if (line.empty()) {
            Write(line);
            continue;
        }
        ++report_.statements;
        if (titlePending && FindNoCase(line, ".SUBCKT", 0) < 0) {
            Write(line);
            Write(kHeaderLine);
            firstElementLine_ = out_.size();
            titlePending = false;
            ++report_.translated;
            continue;
        }
        fateNoted_ = false;
        if (!TranslateStatement(line)) {
            report_.entries.push_back(
                {currentLine_, StatementFate::Refused, out_.empty() ? std::string() : out_.back(), line});
            report_.stopMessage = report_.entries.back().reason;
            return false;
        }
        if (!fateNoted_)
            ++report_.translated;
    }
    return true;
}

bool PSpiceTranslator::TranslateStatement(const std::string& line)
{
    char first = line.front();
    if (first >= 'a' && first <= 'z')
        first = static_cast<char>(first - 'a' + 'A');
    if (first == '.') {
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
    if (!modelVariants_.empty())
        ExpandModelVariants(out_);
    ConvertParameters(out_);
    if (!modelInfo_.empty())
        UpdateLinesFromModels(out_, firstElementLine_);
    if (!controlLines_.empty() || !directiveLines_.empty())
        InsertControlBlock();
}

void PSpiceTranslator::WriteUnsupportedItems()
{
    if (unsupportedItems_.empty())
        return;
    Write(std::string("* ") + kUnsupportedHeading);
    std::string message = kUnsupportedHeading;
    for (const std::string& item : unsupportedItems_) {
        if (item.empty())
            continue;
        Write("* " + item);
        message += "\r\n" + item;
    }
    reporter_.ShowMessage(message, "Unsupported Items");
}

bool PSpiceTranslator::SyntaxError(const std::string& line)
{
    return Refuse("Syntax Error >> " + line, line, "Syntax Error in Line");
}

bool PSpiceTranslator::Refuse(const std::string& targetLine, const std::string& text, const std::string& caption)
{
    Write(targetLine);
    reporter_.ShowMessage(text, caption);
    return false;
}

void PSpiceTranslator::NoteFate(StatementFate fate, const std::string& reason)
{
    fateNoted_ = true;
    report_.entries.push_back({currentLine_, fate, reason, {}});
}

bool PSpiceTranslator::ReportUnsupported(const std::string& line, const char* message)
{
    const std::string caption = message ? message : "Not Supported";
    return Refuse(caption + " >> " + line, line, caption);
}

bool PSpiceTranslator::DropLine(const std::string& line)
{
    NoteFate(StatementFate::Dropped, "no statement begins with this character");
    report_.entries.back().text = line;
    return true;
}

bool PSpiceTranslator::ConvertOtherDotLine(const std::string& line)
{
    const std::string converted = ConvertExpression(line, false);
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
    return std::string(1, letter) + "Korvalen" + std::to_string(elementNameCounter_++);
}

bool PSpiceTranslator::SupportsParameter(char letter, const std::string& token)
{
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
    auto beginsWithAny = [&token](const auto& names) {
        for (const char* name : names)
            if (BeginsWithNoCase(token, name))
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

std::string PSpiceTranslator::SubcktPath() const
{
    std::string path;
    for (const std::string& name : subcktStack_)
        path += name + ":";
    return path;
}

void PSpiceTranslator::CloseSubckt()
{
    if (!subcktStack_.empty())
        subcktStack_.pop_back();
}

} // namespace texteditor
