/*
 * Checks whether a drawing and its .par file obey the rules for DSP code generation. CheckDspRules
 * looks at the parts and the .DSP statement, CheckDspParameters at the limits, references and
 * radix that the node names call for; two wrappers tie them to the project's files. Findings
 * gather in errorText, which goes to the .err file, while messages holds short notices for the
 * caller. CheckDspRulesForProject has to run first: it creates the .err file afresh, and
 * CheckDspParFile appends to an existing one and gives up without it.
 */
#include "browser/dspcode/dsp_checks.h"

#include "browser/dspcode/dsp_plan.h"
#include "browser/dspcode/reduced_matrix.h"
#include "browser/dspcode/text_out.h"
#include "browser/parts/spice_text.h"
#include "common/spice_number.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

namespace browser::dspcode {

namespace {

// Equal lengths turn the prefix test into a full comparison.
bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b.c_str());
}

// The part's letter is lowered before the comparison, so the argument must be lower case. The cast
// keeps a negative char from reaching tolower, where it would be undefined.
bool IsLetter(const DspPart& part, char letter)
{
    return std::tolower(static_cast<unsigned char>(part.letter)) == letter;
}

bool IsDspLetter(const DspPart& part)
{
    return IsLetter(part, 'a') || IsLetter(part, 'b') || IsLetter(part, 'v') || IsLetter(part, 'x');
}

// Channels run from 0 to 8, so '9' is refused, and so is the '\0' that CheckInputNode passes when
// the name ends too early.
bool IsChannelDigit(char c)
{
    return c >= '0' && c <= '8';
}

std::string FirstStatement(const std::string& text)
{
    std::string statement;
    GetSpiceStatement(text, statement, true);
    return statement;
}

// Removes later copies of a name (any case) from the node list, with one
// message per removed copy.
void RemoveDuplicateDspNodes(std::vector<std::string>& nodes, std::string& nodeMessages)
{
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // k stays where it is after an erase, because the next name slides into its place. The
        // first spelling is kept: "a", "A", "a" leaves "a" and two messages.
        for (std::size_t k = i + 1; k < nodes.size();) {
            if (SameNoCase(nodes[i], nodes[k])) {
                Append(nodeMessages, "Duplicate DSP node \"%s\" found\r\n\r\n", nodes[k].c_str());
                nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                ++k;
            }
        }
    }
}

// Used as a set subtraction: after it has run for the accepted parts, what is left in the list is
// names that none of them carries. Case is ignored.
void RemovePartNodes(const DspPart& part, std::vector<std::string>& nodes)
{
    for (const std::string& node : part.nodes) {
        nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                                   [&node](const std::string& listed) { return SameNoCase(listed, node); }),
                    nodes.end());
    }
}

} // namespace

bool ReadWholeText(const std::filesystem::path& path, std::string& text)
{
    // Opening at the end makes tellg return the size. If the open fails, text is left as it was;
    // an empty file counts as read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0)
        return false;
    text.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(text.data(), size));
}

namespace {

// The input-node rules: "ind" + channel with its reference and limits, or
// "in" at the end or followed by a channel.
std::string CheckInputNode(const std::string& node, const ParameterFile& parameters)
{
    std::string out;
    // "ind" is tried before "in" because a name with "ind" contains "in" as well. The search is
    // case-sensitive and looks at the first occurrence. "ind3" calls for ref3, LIMIT_HI_ind3 and
    // LIMIT_LO_ind3; without a channel digit the other checks are skipped.
    const std::size_t ind = node.find("ind");
    if (ind != std::string::npos) {
        const char channel = ind + 3 < node.size() ? node[ind + 3] : '\0';
        if (!IsChannelDigit(channel)) {
            Append(out,
                   "An embedded \"ind\" string for node \"%s\" must have a postfix char \r\nbetween 0 and 8 in order "
                   "to identify the A/D input channel\r\n\r\n",
                   node.c_str());
            return out;
        }
        if (!parameters.has(std::string("ref") + channel))
            Append(out,
                   "\r\nAn embedded \"ind%c\" string for node \"%s\" must have a corresponding \r\n\"ref%c\" "
                   "parameter in the .par file \r\n\r\n",
                   channel, node.c_str(), channel);
        if (!parameters.has("LIMIT_HI_" + node))
            Append(out, "Input node \"%s\" has no LIMIT_HI_\r\n\r\n", node.c_str());
        if (!parameters.has("LIMIT_LO_" + node))
            Append(out, "Input node \"%s\" has no LIMIT_LO_\r\n\r\n", node.c_str());
        return out;
    }
    // The caller passes names that contain "in", so this search succeeds. "vin" and "in2" pass,
    // while "input" fails on the 'p'.
    const std::size_t in = node.find("in");
    const std::size_t after = in + 2;
    if (after < node.size() && !IsChannelDigit(node[after]))
        Append(out,
               "An embedded \"in\" string for node \"%s\" must have a postfix char \r\nbetween 0 and 8 in order to "
               "identify the A/D input channel\r\n\r\n",
               node.c_str());
    return out;
}

// Expects a name that contains "pwm". Unlike a plain "in", "pwm" at the end of the name is an
// error. The three checks are independent, so one node can collect three findings.
std::string CheckPwmNode(const std::string& node, const ParameterFile& parameters)
{
    std::string out;
    const std::size_t after = node.find("pwm") + 3;
    if (after >= node.size() || !IsChannelDigit(node[after]))
        Append(out,
               "An embedded pwm string for node \"%s\" must have a postfix char \r\nbetween 0 and 8 in order to "
               "identify the DSP pwm channel\r\n\r\n",
               node.c_str());
    if (!parameters.has("LIMIT_HI_" + node))
        Append(out, "Pwm node \"%s\" has no LIMIT_HI_\r\n\r\n", node.c_str());
    if (!parameters.has("LIMIT_LO_" + node))
        Append(out, "Pwm node \"%s\" has no LIMIT_LO_\r\n\r\n", node.c_str());
    return out;
}

std::string CheckRadix(const ParameterFile& parameters)
{
    if (!parameters.has("RADIX"))
        return "\r\nThere must be a radix parameter in the .par file\r\r";
    double radix = 0;
    // The fraction is dropped before the range test, so 15.9 passes as 15 and 16 fails. The range
    // is written as a negated "inside" test so that a NaN is refused too.
    if (!ParseSpiceValue(parameters.value("RADIX"), radix) || !(std::trunc(radix) >= 0 && std::trunc(radix) <= 15))
        return "The radix parameter is not between 0 and 15\r\nin the .par file\r\r";
    return {};
}

// Compares exactly, including case, unlike the node list helpers above.
bool Listed(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

// Swaps the drawing's extension, so that amp.dwg with ".par" gives amp.par in the same folder.
std::filesystem::path ProjectFile(const std::filesystem::path& drawingPath, const char* extension)
{
    std::filesystem::path path = drawingPath;
    path.replace_extension(extension);
    return path;
}

// A wrong model ends the check at once. Otherwise the first node is the input and the second the
// output, and a missing node is treated as an empty name.
std::string CheckZDelayPart(const DspPart& part)
{
    std::string out;
    const char* reference = part.reference.c_str();
    if (!SameNoCase(part.model, "ZDELAY")) {
        Append(out, "Only ZDELAY parts are legal, %s is %s\r\n", reference, part.model.c_str());
        return out;
    }
    const std::string input = part.nodes.empty() ? std::string() : part.nodes[0];
    const std::string output = part.nodes.size() < 2 ? std::string() : part.nodes[1];
    if (!StartsWithNoCase(input, "zi"))
        Append(out, "Input node, %s of %s must have a prefix of \"zi\"\r\n", input.c_str(), reference);
    if (!StartsWithNoCase(output, "zo"))
        Append(out, "Output node, %s of %s must have a prefix of \"zo\"\r\n", output.c_str(), reference);
    // Both prefixes are known to be present here, so substr(2) stays in range. The input may add
    // to the output's suffix: zo1 goes with zi1 or zi1a, but not with zi2.
    if (out.empty()) {
        const std::string suffix = output.substr(2);
        if (!StartsWithNoCase(input.substr(2), suffix.c_str()))
            Append(out, "Node name of %s input must begin with  zi%s\r\n", reference, suffix.c_str());
    }
    return out;
}

// Steps through the statements after the first and stops at the first one that is not a comment, a
// dot command or a B-element, so a part gives at most one message. An empty definition passes.
std::string CheckBehaviouralSubckt(const DspPart& part)
{
    const std::string_view text = part.subcircuitDefinition;
    std::string statement;
    std::size_t at = GetSpiceStatement(text, statement, false); // the ".SUBCKT" line
    while (at < text.size()) {
        const std::size_t used = GetSpiceStatement(text.substr(at), statement, false);
        // No progress ends the loop, which would otherwise spin on the same text.
        if (used == 0)
            break;
        at += used;
        if (statement.empty())
            continue;
        const char first = statement[0];
        if (first != '*' && first != '.' && first != 'B' && first != 'b') {
            std::string out;
            Append(out, "Part %s can only contain B-elements\r\n", part.reference.c_str());
            return out;
        }
    }
    return {};
}

// Nodes named in the .DSP statement are crossed off as accepted parts are met, and those left over
// are reported as not found. A control block ends the check with a message and an empty errorText,
// which CheckDspRulesForProject takes as a sign to stop.
DspCheckResult CheckDspRules(const DspRuleInput& input)
{
    DspCheckResult result;
    if (input.hasControlBlock) {
        result.messages.push_back("Can't use .control with .DSP analysis\r\n");
        return result;
    }
    const std::string statement = FirstStatement(input.setupStatements);
    std::vector<std::string> dspNodes = StatementTokens(statement);
    // The first token is the command itself, not a node.
    if (!dspNodes.empty())
        dspNodes.erase(dspNodes.begin());
    std::string nodeMessages;
    RemoveDuplicateDspNodes(dspNodes, nodeMessages);
    const bool dspStatement = statement.size() >= 4 && StartsWithNoCase(statement, ".dsp");
    std::string illegal, aMessages, xMessages;
    for (const DspPart& part : input.parts) {
        if (IsLetter(part, 'a')) {
            aMessages += CheckZDelayPart(part);
        } else if (IsLetter(part, 'x')) {
            xMessages += CheckBehaviouralSubckt(part);
        } else if (!IsLetter(part, 'b') && !IsLetter(part, 'v')) {
            if (illegal.empty())
                illegal = "The following parts are illegal for .DSP Analysis\r\n";
            Append(illegal, "%s \r\n", part.reference.c_str());
            // Skips the removal below, so a node that is found on illegal parts alone is also
            // reported as missing.
            continue;
        }
        RemovePartNodes(part, dspNodes);
    }
    for (const std::string& node : dspNodes)
        Append(nodeMessages, "Node \"%s\" in DSP list not found\r\n\r\n", node.c_str());
    // Fixes the order of the report, whatever the order of the parts: illegal parts, delay parts,
    // subcircuits, the missing statement, then the nodes.
    result.errorText = illegal + aMessages + xMessages;
    if (!dspStatement)
        result.errorText += "\r\nThere must be \".DSP\" Analysis in the first line of \r\nthe Simulation Setup dialog "
                            "User Statements block\r\n";
    result.errorText += nodeMessages;
    result.passed = result.errorText.empty();
    return result;
}

DspCheckResult CheckDspRulesForProject(const DspRuleInput& input, const std::filesystem::path& drawingPath)
{
    DspCheckResult result = CheckDspRules(input);
    if (!result.messages.empty())
        return result; // the check stopped before looking at the drawing
    if (drawingPath.empty()) {
        result.messages.push_back("Can't identify a project file\r\nPlease save your work and try again\r\n");
        result.passed = false;
        return result;
    }
    // Truncating even when there is nothing to report clears the findings of an earlier run and
    // leaves the file that CheckDspParFile requires.
    std::ofstream file(ProjectFile(drawingPath, ".err"), std::ios::binary | std::ios::trunc);
    if (!file) {
        result.messages.push_back("Can't open  .err file to write");
        result.passed = false;
        return result;
    }
    if (!result.errorText.empty()) {
        file << result.errorText;
        result.messages.push_back("DSP Errors werre found, see the project .err file\r\n");
    }
    // Closing flushes the buffer, so a write that fails late still shows up in fail().
    file.close();
    if (file.fail()) {
        result.messages.push_back("Can't open  .err file to write");
        result.passed = false;
    }
    return result;
}

// Runs three checks, on input nodes, PWM nodes and the radix, and these decide passed. Limits for
// nodes that no DSP part has are reported as warnings and do not make the check fail.
DspCheckResult CheckDspParameters(const std::vector<DspPart>& parts, const ParameterFile& parameters)
{
    DspCheckResult result;
    std::vector<std::string> highLimits = parameters.limitNodes(true);
    std::vector<std::string> lowLimits = parameters.limitNodes(false);
    std::vector<std::string> inputs, pwms;
    for (const DspPart& part : parts) {
        if (!IsDspLetter(part))
            continue;
        RemovePartNodes(part, highLimits);
        RemovePartNodes(part, lowLimits);
        for (const std::string& node : part.nodes) {
            // The two tests are independent, so a name that contains both "pwm" and "in" goes into
            // both lists.
            if (node.find("pwm") != std::string::npos)
                pwms.push_back(node);
            if (node.find("in") != std::string::npos)
                inputs.push_back(node);
        }
    }
    std::vector<std::string> reported, noPwmCheck;
    bool failed = false;
    for (const std::string& node : inputs) {
        // A node joins this list once it has findings. One without findings is checked again when
        // it recurs, which adds nothing to the report.
        if (Listed(reported, node))
            continue;
        const std::string findings = CheckInputNode(node, parameters);
        if (findings.empty())
            continue;
        result.errorText += findings;
        reported.push_back(node);
        // Matches the wording of CheckInputNode's message, so the two must change together;
        // otherwise such a node would have its missing high limit reported twice.
        if (findings.find("has no LIMIT_HI_") != std::string::npos)
            noPwmCheck.push_back(node);
        failed = true;
    }
    // A node shared by several parts is listed once per part: each PWM node
    // is reported once, and not again when its missing high limit was.
    for (const std::string& node : pwms) {
        if (Listed(noPwmCheck, node))
            continue;
        const std::string findings = CheckPwmNode(node, parameters);
        if (findings.empty())
            continue;
        result.errorText += findings;
        noPwmCheck.push_back(node);
        failed = true;
    }
    if (const std::string radix = CheckRadix(parameters); !radix.empty()) {
        result.errorText += radix;
        failed = true;
    }
    if (!highLimits.empty()) {
        result.errorText += "Warning: the following nodes do not exist and have param LIMIT_HI values\r\n";
        for (const std::string& node : highLimits)
            result.errorText += node + "\r\n";
    }
    if (!lowLimits.empty()) {
        result.errorText += "Warning the following nodes do not exist and have param LIMIT_LO values\r\n";
        for (const std::string& node : lowLimits)
            result.errorText += node + "\r\n";
    }
    if (!highLimits.empty() || !lowLimits.empty())
        result.messages.push_back("See .err File for LIMIT warnings\r\n");
    result.passed = !failed;
    return result;
}

// Adds the parameter findings to the .err file after those of the rule check. An unsaved drawing,
// or an .err file that cannot be opened, ends it before the parameters are checked.
DspCheckResult CheckDspParFile(const std::vector<DspPart>& parts, const std::filesystem::path& drawingPath)
{
    DspCheckResult result;
    if (drawingPath.empty()) {
        result.messages.push_back("Can't find current project, Save, close and re-open you drawing");
        return result;
    }
    std::string parText;
    // A failed read is noted but does not stop the check, which goes on with whatever text was
    // read.
    if (!ReadWholeText(ProjectFile(drawingPath, ".par"), parText))
        result.messages.push_back("Can't open  .par file to read");
    const std::filesystem::path errPath = ProjectFile(drawingPath, ".err");
    std::error_code missing;
    std::ofstream file;
    // The existence test comes first because append mode would create a missing file. The
    // error_code overload reports trouble as "not there" instead of throwing.
    if (std::filesystem::exists(errPath, missing))
        file.open(errPath, std::ios::binary | std::ios::app);
    if (!file.is_open()) {
        result.messages.push_back("Can't open  .err file to write");
        return result;
    }
    DspCheckResult findings = CheckDspParameters(parts, ParameterFile::FromText(parText));
    file << findings.errorText;
    file.close();
    // Puts the note about the .par file ahead of the messages from the parameter check.
    findings.messages.insert(findings.messages.begin(), result.messages.begin(), result.messages.end());
    if (file.fail()) {
        findings.messages.push_back("Can't open  .err file to write");
        findings.passed = false;
    }
    return findings;
}

} // namespace browser::dspcode
