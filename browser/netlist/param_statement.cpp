#include "browser/netlist/param_statement.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/configuration.h"
#include "browser/parts/spice_text.h"
#include "platform/text.h"

namespace browser {

namespace {

// The value of a parameter whose value was left out; the simulator rejects it.
constexpr std::string_view kMissingValue = "???";

// Wraps the ".param" line on its own: the free text keeps its lines as
// typed, because a comment line broken into a "+" line would hand its tail
// to the statement before it.
std::string WrappedParamLine(const CConfig& c)
{
    std::string line = ".param";
    for (std::size_t i = 0; i < c.parameterNames.size(); ++i)
        line += " " + c.parameterNames[i] + "=" +
                (i < c.parameterValues.size() ? c.parameterValues[i] : std::string(kMissingValue));
    line += "\r\n";
    WrapSpiceLine(60, line, 65535);
    return line;
}

} // namespace

std::string BuildParamStatement(const SpiceDoc& doc, int config)
{
    if (!doc.paramOverride.empty())
        return platform::trimmedRight(doc.paramOverride) + "\r\n";
    const CConfig* c = doc.FindConfig(config);
    if (!c || c->parameterNames.empty())
        return {};
    return platform::trimmedRight(WrappedParamLine(*c) + c->extraParameterText) + "\r\n";
}

ParameterList ReadParameterText(std::string_view text)
{
    ParameterList list;
    // Line by line, so that the token reader, which passes over line ends,
    // never takes the next line's name for the value of a name alone.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(at, end - at));
        at = end + 1;
        const char* cursor = line.c_str();
        std::string name;
        ReadNetlistToken(cursor, name, 1);
        if (name.empty())
            continue;
        list.names.push_back(std::move(name));
        list.values.emplace_back(*cursor ? std::string_view(cursor) : kMissingValue);
    }
    return list;
}

std::string ParameterEditText(const CConfig& config)
{
    std::string text;
    for (std::size_t i = 0; i < config.parameterNames.size(); ++i)
        text += config.parameterNames[i] + " = " +
                (i < config.parameterValues.size() ? config.parameterValues[i] : std::string(kMissingValue)) + "\r\n";
    return text;
}

void StoreParameterText(CConfig& config, std::string_view parameterText, std::string extraText)
{
    ParameterList list = ReadParameterText(platform::trimmedView(parameterText));
    config.extraParameterText = std::move(extraText);
    config.parameterNames = std::move(list.names);
    config.parameterValues = std::move(list.values);
}

void AdoptLegacyParamText(SpiceDoc& doc, const std::vector<CConfig*>& listed)
{
    if (doc.paramOverride.empty())
        return;
    for (CConfig* c : listed)
        if (c)
            c->extraParameterText = doc.paramOverride;
    doc.paramOverride.clear();
}

} // namespace browser
