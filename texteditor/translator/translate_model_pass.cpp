// The passes over the translated text that complete element lines from
// their models: PSpice keeps temperature and voltage coefficients and some
// instance parameters on .MODEL lines, the simulator expects them on the
// element lines.
#include "texteditor/translator/pspice_translator.h"

#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <algorithm>

namespace texteditor {

namespace {

// What a model's information says for a capacitor, inductor or resistor.
struct PassiveModel {
    std::string scale = "1";
    bool scaleGiven = false;
    // The temperature the coefficients act at: the model's own (T_ABS),
    // else the simulated one, which the simulator names temper.
    std::string temperature = "temper";
    std::string measured = "27";
    std::string tc1;
    std::string tc2;
    std::string first;  // VC1 or IL1
    std::string second; // VC2 or IL2
    std::string tce;
    std::string multiplier; // the whole word, "M=2"
};

PassiveModel readPassiveModel(const std::string& info)
{
    PassiveModel model;
    for (const std::string& word : SplitTokens(info, " \t(")) {
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = platform::asciiUpper(word.substr(0, equals + 1));
        const std::string value = word.substr(equals + 1);
        if (key == "TC1=")
            model.tc1 = value;
        else if (key == "TC2=")
            model.tc2 = value;
        else if (key == "C=" || key == "L=" || key == "R=") {
            model.scale = value;
            model.scaleGiven = true;
        } else if (key == "VC1=" || key == "IL1=")
            model.first = value;
        else if (key == "VC2=" || key == "IL2=")
            model.second = value;
        else if (key == "T_MEASURED=")
            model.measured = value;
        else if (key == "T_ABS=" || key == "TEMP=")
            model.temperature = value;
        else if (key == "TCE=")
            model.tce = value;
        else if (key == "M=" || key == "SCALE=")
            model.multiplier = word;
    }
    return model;
}

// The value of a C=, L= or R= item without its key and without braces: the
// completed value goes into one pair of braces of its own, in which the
// simulator evaluates parameter names as they are.
std::string bareValue(const std::string& item)
{
    const std::size_t equals = item.find('=');
    std::string value = equals == std::string::npos ? item : item.substr(equals + 1);
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '{' || c == '}'; }), value.end());
    return value;
}

// The factors a capacitor's or inductor's value gets from its model. A
// second-order coefficient without a first-order one, and TC2 without TC1,
// count the missing one as 0, so that every factor opened is closed.
std::string passiveFactors(const PassiveModel& model, const std::string& control)
{
    std::string factors;
    if (!model.first.empty() || !model.second.empty()) {
        factors += "*" + model.scale + "*(1+" + (model.first.empty() ? "0" : model.first) + "*" + control;
        if (!model.second.empty())
            factors += "+" + model.second + "*(" + control + "*" + control + ")";
        factors += ")";
    } else if (model.scaleGiven && model.scale != "1") {
        factors += "*" + model.scale;
    }
    if (!model.tc1.empty() || !model.tc2.empty()) {
        const std::string delta = "(" + model.temperature + "-" + model.measured + ")";
        factors += "*(1+" + (model.tc1.empty() ? "0" : model.tc1) + "*" + delta;
        if (!model.tc2.empty())
            factors += "+" + model.tc2 + "*" + delta + "*" + delta;
        factors += ")";
    }
    return factors;
}

// A capacitor's or inductor's value item completed from its model. The
// temperature coefficients become the element's own TC1 and TC2 (and TEMP
// for the model's T_ABS), which the simulator applies as PSpice does, from
// the nominal temperature; a value with factors besides them (voltage or
// current coefficients, a measuring temperature of the model's own) is an
// expression, which the simulator reads in braces only: it would take the
// number before the first '*' alone.
std::string completedPassiveValue(const std::string& item, char letter, const PassiveModel& model,
                                  const std::string& control)
{
    const bool ownCoefficients =
        model.first.empty() && model.second.empty() && model.measured == PassiveModel().measured;
    PassiveModel factorModel = model;
    if (ownCoefficients)
        factorModel.tc1 = factorModel.tc2 = {};
    const std::string factors = passiveFactors(factorModel, control);
    std::string value = factors.empty() ? item : std::string(1, letter) + "={" + bareValue(item) + factors + "}";
    if (ownCoefficients && (!model.tc1.empty() || !model.tc2.empty())) {
        value += " tc1=" + (model.tc1.empty() ? std::string("0") : model.tc1);
        if (!model.tc2.empty())
            value += " tc2=" + model.tc2;
        if (model.temperature != PassiveModel().temperature)
            value += " temp=" + model.temperature;
    }
    return value;
}

// The item of a line at 1-based position, items split at the delimiters with
// separator items left out; empty when there is none.
std::string itemAt(const std::string& text, const char* delimiters, std::size_t position)
{
    std::size_t count = 0;
    for (const std::string& item : SplitTokens(text, delimiters)) {
        if (item == "(" || item == ")" || item == "[" || item == "]")
            continue;
        if (++count == position)
            return item;
    }
    return {};
}

// The next item of a capacitor or inductor line from pos, at blanks, tabs
// and parentheses; a braced part runs to its "}".
std::string nextPassiveItem(const std::string& text, std::size_t& pos)
{
    pos = text.find_first_not_of(" \t()", pos);
    if (pos == std::string::npos) {
        pos = text.size();
        return {};
    }
    std::size_t end = pos;
    int braces = 0;
    while (end < text.size() &&
           (braces > 0 || (text[end] != ' ' && text[end] != '\t' && text[end] != '(' && text[end] != ')'))) {
        braces += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
        ++end;
    }
    std::string item = text.substr(pos, end - pos);
    pos = end;
    return item;
}

// A model's information for a line; false when the model is undefined (no
// information, or an empty one).
bool knownInformation(const PSpiceTranslator& translator, const std::string& model, std::string& info)
{
    return translator.LookupModelInfo(model, info) && !info.empty();
}

std::string withKept(const std::string& rest, const std::string& comment)
{
    std::string kept = rest.empty() ? std::string() : " " + rest;
    return comment.empty() ? kept : kept + " " + comment;
}

} // namespace

void PSpiceTranslator::AddModelVariant(const std::string& name, const std::string& entry)
{
    modelVariants_[SubcktPath() + platform::asciiUpper(name)].push_back(entry);
}

bool PSpiceTranslator::LookupModelVariants(const std::string& name, std::vector<std::string>& entries) const
{
    const std::vector<std::string>* found = FindInnermost(modelVariants_, platform::asciiUpper(name));
    if (found)
        entries = *found;
    return found != nullptr;
}

void PSpiceTranslator::ExpandModelVariants(std::vector<std::string>& lines)
{
    subcktStack_.clear();
    std::vector<std::string> expanded;
    expanded.reserve(lines.size());
    for (std::string& line : lines) {
        if (BeginsWithNoCase(line, ".SUBCKT")) {
            OpenSubckt(itemAt(line, kItemBlanks, 2));
        } else if (BeginsWithNoCase(line, ".ENDS")) {
            CloseSubckt();
        } else if (BeginsWithNoCase(line, ".MODEL")) {
            std::string rest = line;
            SplitFirstToken(rest, kItemBlanks);
            const std::string name = SplitFirstToken(rest, kItemBlanks);
            std::vector<std::string> variants;
            if (LookupModelVariants(name, variants)) {
                std::string info;
                LookupModelInfo(name, info);
                SplitFirstToken(rest, kItemBlanks); // the PSpice type goes
                const std::string parameters = platform::trimmedRight(rest, kItemBlanks);
                for (const std::string& variant : variants) {
                    const std::size_t tab = variant.find('\t', 1);
                    if (tab == std::string::npos)
                        continue;
                    const std::string variantName = variant.substr(0, tab);
                    expanded.push_back(
                        ".MODEL " + variantName + " " + variant.substr(tab + 1) +
                        (parameters.empty() ? "" : " " + platform::trimmedLeft(parameters, kItemBlanks)));
                    SetModelInfo(variantName, info);
                }
                continue;
            }
        }
        expanded.push_back(std::move(line));
    }
    lines.swap(expanded);
    subcktStack_.clear();
}

void PSpiceTranslator::UpdateLinesFromModels(std::vector<std::string>& lines, std::size_t firstElementLine)
{
    subcktStack_.clear();
    std::vector<std::string> undefined;
    bool inControl = false;
    for (std::size_t index = firstElementLine; index < lines.size(); ++index) {
        std::string& line = lines[index];
        if (line.empty())
            continue;
        if (BeginsWithNoCase(line, ".SUBCKT"))
            OpenSubckt(itemAt(line, kItemBlanks, 2));
        else if (BeginsWithNoCase(line, ".ENDS"))
            CloseSubckt();
        else if (BeginsWithNoCase(line, ".CONTROL"))
            inControl = true;
        else if (BeginsWithNoCase(line, ".ENDC"))
            inControl = false;
        if (inControl)
            continue;
        const char letter = platform::asciiUpper(line.front());
        std::string model;
        std::string updated;
        switch (letter) {
        case 'C':
        case 'L': model = UpdatePassiveLine(line, letter, updated); break;
        case 'R': model = UpdateResistorLine(line, updated); break;
        case 'D':
        case 'J':
        case 'W':
        case 'Z':
        case 'M':
        case 'S':
        case 'O':
        case 'T':
        case 'Q': model = UpdateModelledLine(line, letter, updated); break;
        default: continue;
        }
        if (model.empty())
            continue;
        if (updated.empty()) {
            undefined.push_back(model);
            updated = platform::trimmedRight(line, kItemBlanks) + "; << UNDEFINED MODEL: \"" + model + "\"";
        }
        line = std::move(updated);
    }
    subcktStack_.clear();
    if (!undefined.empty()) {
        std::string message = "The following model or models are undefined:";
        for (const std::string& name : undefined)
            message += "\r\n" + name;
        reporter_.ShowMessage(message, "Undefined Models");
    }
}

std::string PSpiceTranslator::UpdatePassiveLine(const std::string& line, char letter, std::string& updated)
{
    // name, node, node, C= or L= value, model; the rest stays as it is.
    std::size_t pos = 0;
    std::string items[5];
    for (std::string& item : items)
        item = nextPassiveItem(line, pos);
    const std::string& model = items[4];
    if (!BeginsWithNoCase(items[3], letter == 'C' ? "C=" : "L=") || model.empty() || model.front() == ';' ||
        FindNoCase(model, "IC", 0) >= 0 || model.find('=') != std::string::npos)
        return {};
    std::string info;
    if (!knownInformation(*this, model, info))
        return model;
    const PassiveModel reading = readPassiveModel(info);
    const std::string control = letter == 'C' ? "V(" + items[1] + "," + items[2] + ")" : "I(" + items[0] + ")";
    updated = items[0] + " " + items[1] + " " + items[2] + " " +
              completedPassiveValue(items[3], letter, reading, control) + line.substr(pos);
    return model;
}

std::string PSpiceTranslator::UpdateResistorLine(const std::string& line, std::string& updated)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string rest = parts.statement;
    std::string items[5];
    for (std::string& item : items)
        item = SplitFirstToken(rest, kItemBlanks);
    const std::string& model = items[4];
    if (model.empty())
        return {};
    std::string info;
    if (!knownInformation(*this, model, info))
        return model;
    const PassiveModel reading = readPassiveModel(info);
    const std::string value = bareValue(items[3]);
    const std::string head = items[0] + " " + items[1] + " " + items[2] + " ";
    // What follows the model (further parameters, the comment) stays.
    const std::string kept = withKept(platform::trimmedRight(rest, kItemBlanks), parts.comment);
    // The simulator reads a braced value after the model name only.
    const bool braced = items[3].find('{') != std::string::npos;
    const std::string valueAndModel = braced ? model + " R={" + value + "}" : items[3] + " " + model;
    if (!reading.tce.empty()) {
        updated = head + "R={" + value + "*" + reading.scale + "*pwr(1.01," + reading.tce + "*(" + reading.temperature +
                  "-" + reading.measured + "))}" + kept;
    } else if (!reading.multiplier.empty()) {
        updated = head + valueAndModel + " " + reading.multiplier +
                  (reading.temperature == PassiveModel().temperature ? std::string() : " TEMP=" + reading.temperature) +
                  kept;
    } else {
        updated = braced ? head + valueAndModel + kept : line;
    }
    return model;
}

std::string PSpiceTranslator::UpdateModelledLine(const std::string& line, char letter, std::string& updated)
{
    std::string model;
    std::string info;
    if (letter == 'Q') {
        const std::string fifth = itemAt(line, " \t[]", 5);
        const std::string sixth = itemAt(line, " \t[]", 6);
        if (!fifth.empty() && knownInformation(*this, fifth, info))
            model = fifth;
        else if (!sixth.empty() && knownInformation(*this, sixth, info))
            model = sixth;
        else
            model = !sixth.empty() && !IsAsciiDigit(sixth.front()) && sixth.find('=') == std::string::npos &&
                            sixth.front() != ';'
                        ? sixth
                        : fifth;
    } else {
        const std::size_t position = letter == 'D' ? 4 : (letter == 'J' || letter == 'W' || letter == 'Z') ? 5 : 6;
        model = itemAt(line, " \t()", position);
        if ((position == 6 && model.find('=') != std::string::npos) || (!model.empty() && model.front() == ';'))
            return {};
    }
    if (model.empty())
        return {};
    if (info.empty() && !knownInformation(*this, model, info))
        return model;
    // The words go before the in-line comment, not into it.
    const CommentedText parts = SplitInlineComment(line);
    updated = parts.statement;
    for (const std::string& word : SplitTokens(info, " \t(")) {
        if (word != "empty" && word != "(")
            updated += " " + word;
    }
    if (!parts.comment.empty())
        updated += " " + parts.comment;
    return model;
}

} // namespace texteditor
