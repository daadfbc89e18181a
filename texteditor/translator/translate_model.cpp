// .MODEL, .IC and .NODESET statements.
#include "texteditor/translator/pspice_translator.h"

#include "common/eng_number.h"
#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace texteditor {

namespace {

// Turns a .MODEL statement into a simulator model line, instance text for the elements that name
// the model, or both, and rewrites .IC and .NODESET lines. ConvertModel splits off name and type,
// takes out quoted texts, then has readParameter cut one complete NAME=value at a time and
// ModelParameter route it by type. All of that gathers in one ModelReading and is written only
// after the last parameter. The instance text goes to modelInfo_ under the current subcircuit
// path, so the subcircuit stack must be right when SetModelInfo and LookupModelInfo run.
// ConvertInitialConditions shares readParameter with narrower delimiters.
constexpr const char* kModelDelimiters = " \t(),";

bool isSeparatorItem(const std::string& item)
{
    return item == "(" || item == ")" || item == ",";
}

// A parameter is complete when it has an "=" after its first character and
// text after the "=".
bool isCompleteParameter(const std::string& item)
{
    const std::size_t equals = item.find('=');
    return equals != std::string::npos && equals > 0 && item.find_first_not_of(" \t", equals + 1) != std::string::npos;
}

// A ")" that closes nothing in the parameter is the model's own and goes.
std::string withoutUnbalancedClose(std::string item)
{
    // Only trailing parentheses go, one for each missing opener: "IS=1e-14)" has depth -1 and
    // becomes "IS=1e-14", while "R=(1+2)" has depth 0 and stays whole.
    int depth = 0;
    for (const char c : item)
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    while (depth < 0 && !item.empty() && item.back() == ')') {
        item.pop_back();
        ++depth;
    }
    return item;
}

// End means the text ran out before a new parameter began, which is the normal way out of the
// callers' loops. Error means a parameter began but never got its "=", its value or its closing
// brace.
enum class ParameterRead { Complete, End, Error };

// A braced value runs to its closing brace over blanks, parentheses and
// commas (VTO={VT0*(1-0.002*(TJ-25))}): what the delimiters cut off is
// taken from rest as it stands. False when the brace is never closed.
bool completeBracedValue(std::string& parameter, std::string_view& rest)
{
    int depth = 0;
    for (const char c : parameter)
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    // Nothing is taken when the braces already balance, so the call can be repeated after each
    // piece is joined on. Otherwise the copy stops right behind the brace that brings the depth to
    // zero, and the next parameter starts there.
    std::size_t taken = 0;
    while (depth > 0 && taken < rest.size()) {
        const char c = rest[taken++];
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    }
    parameter.append(rest.substr(0, taken));
    rest.remove_prefix(taken);
    return depth <= 0;
}

// The next parameter of rest: an item, completed with the items after it
// (taken with continuation delimiters) until it holds "=" and a value.
ParameterRead readParameter(std::string_view& rest, const char* firstDelimiters, const char* moreDelimiters,
                            std::string& parameter)
{
    // Parentheses and commas between parameters carry no meaning here. An empty item is not a
    // separator, so the loop also ends when the text does.
    do {
        parameter = SplitFirstToken(rest, firstDelimiters);
    } while (!parameter.empty() && isSeparatorItem(parameter));
    if (parameter.empty())
        return ParameterRead::End;
    if (!completeBracedValue(parameter, rest))
        return ParameterRead::Error;
    // Joins what blanks around "=" have split: "IS = 1e-14" is read as "IS", then "IS=", then
    // "IS=1e-14". A leading "=" has no name to belong to and is an error.
    while (!isCompleteParameter(parameter)) {
        if (parameter.front() == '=')
            return ParameterRead::Error;
        std::string more;
        do {
            more = SplitFirstToken(rest, moreDelimiters);
        } while (more == ",");
        if (more.empty())
            return ParameterRead::Error;
        // Trailing blanks are cut before joining so that name, "=" and value form one word, which
        // the prefix tests such as "LEVEL=" rely on.
        parameter = platform::trimmedRight(parameter, " \t") + more;
        if (!completeBracedValue(parameter, rest))
            return ParameterRead::Error;
    }
    if (parameter.front() == '=')
        return ParameterRead::Error;
    // For a model, the continuation delimiters leave out parentheses, so a value joined from a
    // later item may carry the model's own closing one.
    parameter = withoutUnbalancedClose(parameter);
    return ParameterRead::Complete;
}

bool oneOf(const std::string& upperType, std::initializer_list<const char*> types)
{
    for (const char* type : types)
        if (upperType == type)
            return true;
    return false;
}

// The value of an ISWITCH current: blanks and the unit letter A go.
bool readSwitchCurrent(std::string text, double& value)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == 'a' || text.back() == 'A'))
        text.pop_back();
    return !text.empty() && ParseEngNumber(text.c_str(), value) == 1;
}

std::string printNumber(double value)
{
    // %g keeps six significant digits, so 0.0123456789 is printed as 0.0123457. Its longest output
    // is far below the buffer size.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// What vendors write on a model for their catalogues (maker, kind,
// ratings): no model takes them, and a text value stops the simulator.
// ngspice's PSpice mode ignores them as well.
bool isBookkeepingParameter(const std::string& parameter)
{
    static constexpr std::array<std::string_view, 8> kNames = {"MFG",  "MFR",  "TYPE", "ICRATING",
                                                               "VCEO", "IAVE", "VPK",  "IPK"};
    std::string_view name(parameter);
    // Without an "=" the find gives npos and the whole text counts as the name.
    name = name.substr(0, name.find('='));
    name.remove_prefix(std::min(name.size(), name.find_first_not_of(" \t")));
    // For a blank name find_last_not_of gives npos, and adding 1 wraps it to 0, so the view ends
    // up empty instead of running out of range.
    name.remove_suffix(name.size() - std::min(name.size(), name.find_last_not_of(" \t") + 1));
    // The whole name must match, so a longer name that merely begins with one of these is still
    // handled as a model parameter.
    for (const std::string_view known : kNames)
        if (platform::equalsNoCase(name, known))
            return true;
    return false;
}

// The parameters whose value is a quoted text (MFG="Some Maker"), taken out
// of the parameter text, each as written. The text is built anew in one
// pass, so that a statement of many such parameters takes time in
// proportion to its length.
std::vector<std::string> takeQuotedParameters(std::string& rest)
{
    std::vector<std::string> taken;
    std::string kept;
    std::size_t copied = 0;
    // In BF=100 MFG="Some Maker" IS=1 the quote is found first, then the scan goes back over "="
    // and the name, so MFG="Some Maker" is taken and BF and IS stay. No backward scan passes
    // copied, which keeps text already taken from being taken twice.
    for (std::size_t quote = rest.find('"'); quote != std::string::npos; quote = rest.find('"', copied)) {
        const std::size_t close = rest.find('"', quote + 1);
        // A quote that is never closed takes the rest of the statement with it.
        const std::size_t end = close == std::string::npos ? rest.size() : close + 1;
        std::size_t start = quote;
        while (start > copied && (rest[start - 1] == ' ' || rest[start - 1] == '\t'))
            --start;
        if (start > copied && rest[start - 1] == '=') {
            --start;
            while (start > copied && (rest[start - 1] == ' ' || rest[start - 1] == '\t'))
                --start;
            while (start > copied && (IsAsciiAlnum(rest[start - 1]) || rest[start - 1] == '_'))
                --start;
        } else {
            // With no "=" before it the quoted text is taken alone, and the blanks stepped over
            // are left in place.
            start = quote;
        }
        taken.push_back(rest.substr(start, end - start));
        kept.append(rest, copied, start - copied);
        // The blank stands in for the removed text, so that its neighbours do not run together
        // into one parameter.
        kept += ' ';
        copied = end;
    }
    if (!taken.empty()) {
        kept.append(rest, copied);
        rest.swap(kept);
    }
    return taken;
}

} // namespace

// What one parameter of a model becomes.
struct PSpiceTranslator::ModelReading {
    // One reading lives for a whole .MODEL statement and is filled parameter by parameter.
    std::string name;
    // The type as the source gives it, in upper case. The rules are chosen by this and not by the
    // type word written out.
    std::string upperType;
    bool withTce = false;
    std::string modelLine;
    bool writeModelLine = true;
    // What the model line cannot hold: assignments meant for the element lines that name the
    // model.
    std::string instanceText;
    // The two ISWITCH currents wait here as text until both have been read.
    std::string switchOn;
    std::string switchOff;
};

bool PSpiceTranslator::ConvertModel(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string rest = parts.statement;
    ModelReading model;
    const std::string keyword = SplitFirstToken(rest, kModelDelimiters);
    model.name = SplitFirstToken(rest, kModelDelimiters);
    std::string type = SplitFirstToken(rest, kModelDelimiters);
    // The parenthesis may stand before the type as well as after it, so separators in front of the
    // type are skipped.
    while (isSeparatorItem(type))
        type = SplitFirstToken(rest, kModelDelimiters);
    if (model.name.empty() || isSeparatorItem(model.name) || type.empty())
        return SyntaxError(line);
    model.upperType = platform::asciiUpper(type);
    if (model.upperType == "CAP" || model.upperType == "IND") {
        // No model line: the parameters go into the values of the element
        // lines that name the model.
        const std::string parameters = platform::trimmed(rest, " \t()");
        // The word "empty" marks a model that is known but has nothing to add, which a lookup can
        // tell from a name that was never defined.
        SetModelInfo(model.name, parameters.empty() ? std::string("empty") : parameters);
        return true;
    }
    if (model.upperType == "LPNP")
        return Refuse("LPNP Not Supported >> " + line, "LPNP Not Supported");
    if (model.upperType == "CORE") {
        AddUnsupported("CORE model");
        NoteFate(StatementFate::Dropped, "magnetic core model");
        return true;
    }
    std::string typeWord = type;
    if (model.upperType == "RES") {
        typeWord = "R";
        // Looked up before any parameter is read, because it changes how the others are treated,
        // even those in front of it: R=2 stays R=2 with a TCE and becomes SCALE=2 without one.
        model.withTce = FindNoCase(rest, "TCE=", 0) >= 0;
    } else if (model.upperType == "ISWITCH") {
        typeWord = "CSW";
    } else if (model.upperType == "GASFET") {
        typeWord = "NMF";
    }
    model.modelLine = keyword + " " + model.name + " " + typeWord + " ";
    // This has to come before the parameters are split, since blanks or commas inside a quoted
    // text would otherwise be read as delimiters.
    for (const std::string& quoted : takeQuotedParameters(rest))
        AddUnsupported("\"" + quoted + "\" in " + model.name + ": a text, no model parameter");
    std::string_view parameters(rest);
    for (;;) {
        std::string parameter;
        const ParameterRead read = readParameter(parameters, kModelDelimiters, " \t,", parameter);
        if (read == ParameterRead::End)
            break;
        if (read == ParameterRead::Error)
            return SyntaxError(line);
        // A braced value is an expression as in a parameter: its functions
        // keep their meaning.
        if (const std::size_t open = parameter.find('{'); open != std::string::npos) {
            // Everything from the first brace on is converted and the name in front is kept. An
            // empty result or one holding the no-support mark rejects the whole statement.
            const std::string value = ConvertExpression(parameter.substr(open), false);
            if (value.empty() || value.find(kNoSupport) != std::string::npos)
                return SyntaxError(line);
            parameter = parameter.substr(0, open) + value;
        }
        bool stop = false;
        if (!ModelParameter(model, parameter, line, stop))
            return stop ? false : SyntaxError(line);
    }
    // Writing waits until every parameter has been accepted, so an error return above leaves
    // neither a partial model line nor model info behind.
    if (model.writeModelLine)
        Write(parts.comment.empty() ? model.modelLine : model.modelLine + parts.comment);
    SetModelInfo(model.name, model.instanceText.empty() ? std::string("empty") : model.instanceText);
    return true;
}

// Handles one parameter by the model type's rules. False with stop set when
// the translation ends here (the line was written and shown); false without
// it for a syntax error.
bool PSpiceTranslator::ModelParameter(ModelReading& model, const std::string& parameter, const std::string& line,
                                      bool& stop)
{
    const std::string& type = model.upperType;
    auto unsupported = [&] { AddUnsupported("\"" + parameter + "\" in " + model.name); };
    auto begins = [&parameter](const char* prefix) { return BeginsWithNoCase(parameter, prefix); };
    const std::string value = parameter.substr(parameter.find('=') + 1);
    // GASFET is not in this list although it is written as NMF: it follows the otherType rules, so
    // its T_MEASURED becomes TNOM, and has its own branches further down.
    const bool mosLike = oneOf(type, {"NMOS", "PMOS", "NMF", "PMF"});
    const bool otherType = !mosLike && !oneOf(type, {"D", "RES", "ISWITCH"});
    // The order of the branches matters, as the first match wins. The general renames and refusals
    // stand before the SupportsParameter checks, and what no branch claims is copied to the model
    // line unchanged.
    if (isBookkeepingParameter(parameter)) {
        AddUnsupported("\"" + parameter + "\" in " + model.name + ": a maker's note, no model parameter");
    } else if (otherType && begins("T_MEASURED=")) {
        AppendToken(model.modelLine, "TNOM=" + value);
    } else if (otherType && begins("T_ABS=")) {
        AppendToken(model.instanceText, "TEMP=" + value);
    } else if (otherType && begins("T_REL_")) {
        unsupported();
    } else if (type == "D" && begins("TIKF")) {
        unsupported();
    } else if (mosLike && (begins("L=") || begins("W="))) {
        AppendToken(model.instanceText, parameter);
    } else if (mosLike && (begins("N=") || begins("NRG") || begins("NRB") || begins("RG"))) {
        unsupported();
    } else if ((type == "NMOS" || type == "PMOS") && begins("LEVEL=")) {
        // LEVEL=5 becomes LEVEL=9, and 6 and 7 both become LEVEL=7. Other levels stay as written,
        // as does a value without leading digits, for which atoi gives 0.
        const int level = std::atoi(value.c_str());
        AppendToken(model.modelLine, level == 5                 ? std::string("LEVEL=9")
                                     : level == 6 || level == 7 ? std::string("LEVEL=7")
                                                                : parameter);
    } else if (type == "RES") {
        ResistorModelParameter(model, parameter);
    } else if (type == "ISWITCH" && (begins("ION=") || begins("IOFF="))) {
        (begins("ION=") ? model.switchOn : model.switchOff) = value;
        // The pair is written once both are known, in whichever order they came: ION=0.01A and
        // IOFF=0.001A give "IT=0.01 IH=0.001". A current that cannot be read as a number makes the
        // statement a syntax error.
        if (!model.switchOn.empty() && !model.switchOff.empty()) {
            double on = 0;
            double off = 0;
            if (!readSwitchCurrent(model.switchOn, on) || !readSwitchCurrent(model.switchOff, off))
                return false;
            AppendToken(model.modelLine, "IT=" + printNumber(on) + " IH=" + printNumber(off));
            model.switchOn.clear();
            model.switchOff.clear();
        }
    } else if (oneOf(type, {"PNP", "NPN"}) && !SupportsParameter('Q', parameter)) {
        unsupported();
    } else if (oneOf(type, {"NJF", "PJF"}) && !SupportsParameter('J', parameter)) {
        unsupported();
    } else if (type == "GASFET" && begins("LEVEL=")) {
        const int level = std::atoi(value.c_str());
        // Levels 1 and 2 are both written as LEVEL=1. Any other value, including one atoi reads as
        // 0, ends the translation, and stop keeps the caller from reporting a syntax error on top.
        if (level != 1 && level != 2) {
            const std::string caption = "\"" + parameter + "\" Not Supported";
            stop = true;
            Refuse(caption + " >> " + line, caption);
            return false;
        }
        AppendToken(model.modelLine, "LEVEL=1");
    } else if (type == "GASFET" && !SupportsParameter('B', parameter)) {
        unsupported();
    } else {
        AppendToken(model.modelLine, parameter);
    }
    return true;
}

// Splits a resistor model's parameters between model line and instance text, depending on whether
// the statement has a TCE anywhere.
void PSpiceTranslator::ResistorModelParameter(ModelReading& model, const std::string& parameter)
{
    auto begins = [&parameter](const char* prefix) { return BeginsWithNoCase(parameter, prefix); };
    if (begins("T_ABS")) {
        // Six characters are "T_ABS=", so T_ABS=50 gives TEMP=50. The minimum keeps substr from
        // throwing on a shorter text.
        AppendToken(model.instanceText, "TEMP=" + parameter.substr(std::min<std::size_t>(6, parameter.size())));
    } else if (model.withTce && begins("TCE=")) {
        AppendToken(model.instanceText, parameter);
        // With a TCE the accepted parameters all go to the instance text, so no model line is
        // written for this model.
        model.writeModelLine = false;
    } else if (model.withTce && (begins("T_MEASURED=") || begins("R="))) {
        AppendToken(model.instanceText, parameter);
    } else if (!model.withTce && (begins("TC1=") || begins("TC2="))) {
        AppendToken(model.modelLine, parameter);
    } else if (!model.withTce && begins("T_MEASURED=")) {
        // Eleven is the length of "T_MEASURED=", so T_MEASURED=27 gives TNOM=27.
        AppendToken(model.modelLine, "TNOM=" + parameter.substr(11));
    } else if (!model.withTce && begins("R=")) {
        // The model's R multiplies the value: the instance's SCALE does so.
        AppendToken(model.instanceText, "SCALE=" + parameter.substr(2));
    } else {
        // Reported rather than dropped without a word.
        AddUnsupported("\"" + parameter + "\" in " + model.name);
    }
}

// Rewrites the assignments of an .IC or .NODESET line one by one, keeping those for voltages and
// reporting the others as unsupported.
bool PSpiceTranslator::ConvertInitialConditions(const std::string& line)
{
    CommentedText parts = SplitInlineComment(line);
    if (!ConvertBracedExpressions(parts.statement))
        return SyntaxError(line);
    std::string_view rest(parts.statement);
    const std::string command = platform::asciiUpper(SplitFirstToken(rest, " \t"));
    std::string written = command + " ";
    // Counts the command word too, so a value below 2 at the end means the line had no assignment
    // at all. Unsupported items count as well.
    int items = 1;
    for (;;) {
        std::string item;
        // Only blanks delimit here, so the parentheses and commas of a node pair such as V(1,2)=3
        // stay inside the item.
        const ParameterRead read = readParameter(rest, " \t", " \t", item);
        if (read == ParameterRead::End)
            break;
        if (read == ParameterRead::Error)
            return SyntaxError(line);
        ++items;
        std::string assignment;
        // Square brackets are dropped wherever they stand: V(1)=[5] becomes V(1)=5. A complete
        // item holds at least its "=", so front() below has a character to read.
        for (const char c : item)
            if (c != '[' && c != ']')
                assignment += c;
        if (assignment.front() == 'V' || assignment.front() == 'v')
            AppendToken(written, assignment);
        else
            AddUnsupported("\"" + assignment + "\" in " + command);
    }
    if (items < 2)
        return SyntaxError(line);
    Write(parts.comment.empty() ? written : written + parts.comment);
    return true;
}

void PSpiceTranslator::SetModelInfo(const std::string& name, const std::string& text)
{
    // The path in the key lets subcircuits hold models of the same name side by side. A second
    // definition in the same scope replaces the first.
    modelInfo_[SubcktPath() + platform::asciiUpper(name)] = text;
}

bool PSpiceTranslator::LookupModelInfo(const std::string& name, std::string& text) const
{
    // The name is put in upper case just as SetModelInfo does, so the case used in the element
    // line does not matter. When nothing is found, text keeps what the caller had in it.
    const std::string* found = FindInnermost(modelInfo_, platform::asciiUpper(name));
    if (found)
        text = *found;
    return found != nullptr;
}

} // namespace texteditor
