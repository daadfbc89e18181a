/*
 * Lets a user edit one parameter of a code model by moving its value between the model text and a
 * dialog supplied from outside. A caller asks queryParam whether a plug-in handles a parameter,
 * then getParam for the new value. The piecewise-linear plug-in picks the other values out of the
 * ".model" statement, lays the table out two numbers to a line, shows the dialog and folds the
 * edited table back into one line. The transfer plug-in hands its value straight to the editor. An
 * empty string from getParam means there is nothing to store, for instance after Cancel.
 */
#include "browser/codemodels/code_model_plugins.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <utility>

namespace browser::codemodels {

namespace {

constexpr std::string_view kDelimiterMark = "<Delimiters>";
// The order must match the enumerators of PwlParameter, because PwlParameterNamed casts an index
// in this array to that type.
constexpr std::array<const char*, 3> kPwlParameters = {"xy_array", "input_domain", "fraction"};
constexpr std::array<const char*, 2> kTransferParameters = {"num_coeff", "den_coeff"};

// Text made only of blanks gives an empty string. Past that check a last non-blank must exist, so
// the length cannot wrap.
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The length does not change, so a position found in the lowered copy is valid in the original
// text too. Callers rely on this to search without regard to case and then cut from the original.
std::string Lowered(std::string text)
{
    // Taking the character as unsigned keeps bytes above 127 in the range std::tolower accepts.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

template <std::size_t N>
bool Names(const std::array<const char*, N>& names, const std::string& parameter)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return platform::equalsNoCase(parameter, name); });
}

std::optional<PwlParameter> PwlParameterNamed(const std::string& name)
{
    for (std::size_t i = 0; i < kPwlParameters.size(); ++i)
        if (platform::equalsNoCase(name, kPwlParameters[i]))
            return static_cast<PwlParameter>(i);
    return std::nullopt;
}

} // namespace

// Blanks after the mark are kept, since a blank may itself be a delimiter: "<Delimiters>,;" gives
// ",;". A file that cannot be opened fails the first read and gives an empty string.
std::string ReadPwlDelimiters(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, kDelimiterMark.size(), kDelimiterMark) == 0) {
            line.erase(0, kDelimiterMark.size());
            // The file is read as binary, so a CR LF ending leaves its CR on the line; kept, it
            // would count as a delimiter.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
    return {};
}

// In ".model m pwl(xy_array=[0 0 1 1] input_domain=0.01)", the table xy_array gives "0 0 1 1" and
// the single value input_domain gives "0.01", ended by the ")".
std::string ModelParamValue(const std::string& statement, const std::string& name, bool table)
{
    const std::size_t at = Lowered(statement).find(Lowered(name));
    // An empty name would be found at position 0 and yield the value after the first "=", so it is
    // refused explicitly.
    if (name.empty() || at == std::string::npos)
        return {};
    std::size_t pos = statement.find('=', at + name.size());
    if (pos == std::string::npos)
        return {};
    pos = statement.find_first_not_of(" \t\r\n", pos + 1);
    if (pos == std::string::npos)
        return {};
    // Without a "[" the rest of the statement is taken as the table; a "[" that is never closed
    // gives an empty one.
    if (table) {
        const std::size_t open = statement.find('[', pos);
        if (open == std::string::npos)
            return Trimmed(statement.substr(pos));
        const std::size_t close = statement.find(']', open + 1);
        return close == std::string::npos ? std::string() : Trimmed(statement.substr(open + 1, close - open - 1));
    }
    const std::size_t end = statement.find_first_of("\r )", pos);
    return Trimmed(statement.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
}

std::string TableToLines(const std::string& table)
{
    std::string out;
    std::size_t pos = 0;
    int count = 0;
    const char* separators = " \r\n+";
    while ((pos = table.find_first_not_of(separators, pos)) != std::string::npos) {
        const std::size_t end = table.find_first_of(separators, pos);
        // The separator goes in front of a number, so none trails at the end. For "1 2 3 4" the
        // counts 1, 2 and 3 put a blank, a CR LF and a blank before 2, 3 and 4.
        if (count > 0)
            out += count % 2 == 1 ? " " : "\r\n";
        out += table.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        ++count;
        pos = end == std::string::npos ? table.size() : end;
    }
    return out;
}

std::string TableFromLines(const std::string& lines, const std::string& delimiters)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char c = lines[i];
        // The pair is taken before the delimiter test and always adds a blank, even after another
        // one. With "," as delimiter, "1,,2" becomes "1 2", but "1," CR LF "2" gets two blanks. A
        // CR or LF on its own is kept unless it is a delimiter.
        if (c == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (delimiters.find(c) != std::string::npos) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The editor is held by reference and not owned, so it must outlive the plug-in.
PwlPlugin::PwlPlugin(PwlEditor& editor, std::string delimiterFile)
    : editor_(editor), delimiterFile_(std::move(delimiterFile))
{
}

std::int32_t PwlPlugin::queryParam(const std::string& parameter)
{
    return Names(kPwlParameters, parameter) ? 1 : 0;
}

// Only the edited parameter uses the value passed in; the other two are read from the model
// statement for display.
std::string PwlPlugin::getParam(const std::string& parameter, const std::string& value, const std::string& modelText)
{
    const std::optional<PwlParameter> edited = PwlParameterNamed(parameter);
    const std::size_t model = Lowered(modelText).find(".model");
    // The ".model" statement must have text in front of it, which becomes the heading; a text that
    // starts with it is turned down without showing the dialog.
    if (!edited || model == std::string::npos || model == 0)
        return {};
    // Read again on each edit, so a changed delimiter file takes effect without creating the
    // plug-in anew.
    const std::string delimiters = ReadPwlDelimiters(delimiterFile_);
    const std::string statement = modelText.substr(model);
    PwlEdit shown;
    shown.edited = *edited;
    shown.heading = modelText.substr(0, model);
    shown.table = TableToLines(*edited == PwlParameter::Table ? value : ModelParamValue(statement, "xy_array", true));
    shown.inputDomain =
        *edited == PwlParameter::InputDomain ? value : ModelParamValue(statement, "input_domain", false);
    // Any text other than "true", in whatever case, shows as unchecked, including an absent
    // parameter.
    shown.fraction = platform::equalsNoCase(
        *edited == PwlParameter::Fraction ? value : ModelParamValue(statement, "fraction", false), "true");
    const std::optional<PwlEdit> result = editor_.Edit(shown);
    if (!result)
        return {};
    // Just the edited field is returned; changes the editor makes to the other fields are dropped.
    switch (*edited) {
    case PwlParameter::Table: return Trimmed(TableFromLines(result->table, delimiters));
    case PwlParameter::InputDomain: return Trimmed(result->inputDomain);
    case PwlParameter::Fraction: return result->fraction ? "true" : "false";
    }
    return {};
}

TransferPlugin::TransferPlugin(TransferEditor& editor) : editor_(editor) {}

std::int32_t TransferPlugin::queryParam(const std::string& parameter)
{
    return Names(kTransferParameters, parameter) ? 1 : 0;
}

std::string TransferPlugin::getParam(const std::string& parameter, const std::string& value, const std::string&)
{
    // Unknown parameters are turned away before the dialog appears. Unlike the piecewise-linear
    // plug-in, this one returns the edited text untrimmed.
    if (!Names(kTransferParameters, parameter))
        return {};
    return editor_.Edit(parameter, value).value_or(std::string());
}

} // namespace browser::codemodels
