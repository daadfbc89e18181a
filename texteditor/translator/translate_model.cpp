// .MODEL, .IC and .NODESET statements.
#include "texteditor/translator/pspice_translator.h"

#include "common/eng_number.h"
#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <cstdio>
#include <cstdlib>

namespace texteditor {

namespace {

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
    int depth = 0;
    for (const char c : item)
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    while (depth < 0 && !item.empty() && item.back() == ')') {
        item.pop_back();
        ++depth;
    }
    return item;
}

enum class ParameterRead { Complete, End, Error };

// The next parameter of rest: an item, completed with the items after it
// (taken with continuation delimiters) until it holds "=" and a value.
ParameterRead readParameter(std::string& rest, const char* firstDelimiters, const char* moreDelimiters,
                            std::string& parameter)
{
    do {
        parameter = SplitFirstToken(rest, firstDelimiters);
    } while (!parameter.empty() && isSeparatorItem(parameter));
    if (parameter.empty())
        return ParameterRead::End;
    while (!isCompleteParameter(parameter)) {
        if (parameter.front() == '=')
            return ParameterRead::Error;
        std::string more;
        do {
            more = SplitFirstToken(rest, moreDelimiters);
        } while (more == ",");
        if (more.empty())
            return ParameterRead::Error;
        parameter = platform::trimmedRight(parameter, " \t") + more;
    }
    if (parameter.front() == '=')
        return ParameterRead::Error;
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
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

} // namespace

// What one parameter of a model becomes.
struct PSpiceTranslator::ModelReading {
    std::string name;
    std::string upperType;
    bool withTce = false;
    std::string modelLine;
    bool writeModelLine = true;
    std::string instanceText;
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
    while (isSeparatorItem(type))
        type = SplitFirstToken(rest, kModelDelimiters);
    if (model.name.empty() || isSeparatorItem(model.name) || type.empty())
        return SyntaxError(line);
    model.upperType = platform::asciiUpper(type);
    if (model.upperType == "CAP" || model.upperType == "IND") {
        // No model line: the parameters go into the values of the element
        // lines that name the model.
        const std::string parameters = platform::trimmed(rest, " \t()");
        SetModelInfo(model.name, parameters.empty() ? std::string("empty") : parameters);
        return true;
    }
    if (model.upperType == "LPNP")
        return Refuse("LPNP Not Supported >> " + line, line, "LPNP Not Supported");
    if (model.upperType == "CORE") {
        AddUnsupported("CORE model");
        NoteFate(StatementFate::Dropped, "magnetic core model");
        return true;
    }
    std::string typeWord = type;
    if (model.upperType == "RES") {
        typeWord = "R";
        model.withTce = FindNoCase(rest, "TCE=", 0) >= 0;
    } else if (model.upperType == "ISWITCH") {
        typeWord = "CSW";
    } else if (model.upperType == "GASFET") {
        typeWord = "NMF";
    }
    model.modelLine = keyword + " " + model.name + " " + typeWord + " ";
    for (;;) {
        std::string parameter;
        const ParameterRead read = readParameter(rest, kModelDelimiters, " \t,", parameter);
        if (read == ParameterRead::End)
            break;
        if (read == ParameterRead::Error)
            return SyntaxError(line);
        bool stop = false;
        if (!ModelParameter(model, parameter, line, stop))
            return stop ? false : SyntaxError(line);
    }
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
    const bool mosLike = oneOf(type, {"NMOS", "PMOS", "NMF", "PMF"});
    const bool otherType = !mosLike && !oneOf(type, {"D", "RES", "ISWITCH"});
    if (otherType && begins("T_MEASURED=")) {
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
        const int level = std::atoi(value.c_str());
        AppendToken(model.modelLine, level == 5                 ? std::string("LEVEL=9")
                                     : level == 6 || level == 7 ? std::string("LEVEL=7")
                                                                : parameter);
    } else if (type == "RES") {
        ResistorModelParameter(model, parameter);
    } else if (type == "ISWITCH" && (begins("ION=") || begins("IOFF="))) {
        (begins("ION=") ? model.switchOn : model.switchOff) = value;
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
        if (level != 1 && level != 2) {
            const std::string caption = "\"" + parameter + "\" Not Supported";
            stop = true;
            Refuse(caption + " >> " + line, line, caption);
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

void PSpiceTranslator::ResistorModelParameter(ModelReading& model, const std::string& parameter)
{
    auto begins = [&parameter](const char* prefix) { return BeginsWithNoCase(parameter, prefix); };
    if (begins("T_ABS")) {
        AppendToken(model.instanceText, "TEMP=" + parameter.substr(std::min<std::size_t>(6, parameter.size())));
    } else if (model.withTce && begins("TCE=")) {
        AppendToken(model.instanceText, parameter);
        model.writeModelLine = false;
    } else if (model.withTce && (begins("T_MEASURED=") || begins("R="))) {
        AppendToken(model.instanceText, parameter);
    } else if (!model.withTce && (begins("TC1=") || begins("TC2="))) {
        AppendToken(model.modelLine, parameter);
    } else if (!model.withTce && begins("T_MEASURED=")) {
        AppendToken(model.modelLine, "TNOM=" + parameter.substr(11));
    } else if (!model.withTce && begins("R=")) {
        // The model's R multiplies the value: the instance's SCALE does so.
        AppendToken(model.instanceText, "SCALE=" + parameter.substr(2));
    } else {
        // Reported rather than dropped without a word.
        AddUnsupported("\"" + parameter + "\" in " + model.name);
    }
}

bool PSpiceTranslator::ConvertInitialConditions(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string rest = parts.statement;
    const std::string command = platform::asciiUpper(SplitFirstToken(rest, " \t"));
    std::string written = command + " ";
    int items = 1;
    for (;;) {
        std::string item;
        const ParameterRead read = readParameter(rest, " \t", " \t", item);
        if (read == ParameterRead::End)
            break;
        if (read == ParameterRead::Error)
            return SyntaxError(line);
        ++items;
        std::string assignment;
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
    modelInfo_[SubcktPath() + platform::asciiUpper(name)] = text;
}

bool PSpiceTranslator::LookupModelInfo(const std::string& name, std::string& text) const
{
    const std::string* found = FindInnermost(modelInfo_, platform::asciiUpper(name));
    if (found)
        text = *found;
    return found != nullptr;
}

} // namespace texteditor
