// Analysis, option, include and comment lines.
#include "texteditor/translator/pspice_translator.h"

#include "common/eng_number.h"
#include "common/text_utils.h"
#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

namespace texteditor {

// Rewrites PSpice analysis, option, include and comment statements in the form the suite takes. A
// converter typically splits off the in-line comment, builds the new statement token by token in a
// local string and writes it only at the end, so a refused line leaves no partial output. What the
// suite cannot take goes to AddUnsupported, Refuse or SyntaxError. ConvertAC and ConvertNoise
// share state: the sweep of the latest .AC line is kept for the .NOISE lines after it, while
// earlier .NOISE lines wait in pendingNoise_ for the first .AC, or for ReportPendingNoise.
bool PSpiceTranslator::ConvertAC(const std::string& line)
{
    Write(line);
    const CommentedText parts = SplitInlineComment(line);
    std::string sweep = parts.statement;
    SplitFirstToken(sweep, " \t");
    acSweep_ = sweep;
    // Must be set before the loop below: ConvertNoise would otherwise put each line back into
    // pendingNoise_ while that list is being walked.
    haveAcSweep_ = true;
    // Every .NOISE line that waited for a sweep gets this one.
    for (const LogicalLine& noise : pendingNoise_) {
        ConvertNoise(noise.text);
        ++report_.translated;
    }
    pendingNoise_.clear();
    return true;
}

// PSpice gives the sweep on the .AC line and a print interval on the .NOISE
// line; the suite's .NOISE carries the sweep, with the interval after it
// (points per summary).
bool PSpiceTranslator::ConvertNoise(const std::string& line)
{
    // With no sweep known yet, the line is stored with its line number and nothing is written.
    if (!haveAcSweep_) {
        // Counted when a later .AC line writes it, reported when none does.
        pendingNoise_.push_back({line, currentLine_});
        fateNoted_ = true;
        return true;
    }
    const CommentedText parts = SplitInlineComment(line);
    std::vector<std::string> tokens = SplitTokens(parts.statement, " \t");
    std::string written;
    for (std::size_t i = 0; i < tokens.size() && i < 3; ++i)
        AppendToken(written, tokens[i]);
    // The sweep is joined without a separator, so acSweep_ has to bring its own leading blank.
    // With ".AC DEC 10 1 1G", the line ".NOISE V(5) VIN 30" becomes ".NOISE V(5) VIN DEC 10 1 1G
    // 30".
    written = platform::trimmedRight(written, " ") + acSweep_;
    for (std::size_t i = 3; i < tokens.size(); ++i)
        written += " " + tokens[i];
    Write(WithComment(written, parts.comment));
    return true;
}

// To be called once all lines are converted: a .NOISE reported here is dropped and can no longer
// take a sweep from a later .AC. The list is cleared, so a second call reports nothing twice.
void PSpiceTranslator::ReportPendingNoise()
{
    for (const LogicalLine& noise : pendingNoise_) {
        AddUnsupported("\"" + noise.text + "\" without a later .AC line");
        report_.entries.push_back(
            {noise.lastLineNumber, StatementFate::Dropped, ".NOISE without a later .AC sweep", noise.text, {}});
    }
    pendingNoise_.clear();
}

bool PSpiceTranslator::ConvertDC(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string written;
    int counted = 0;
    for (const std::string& token : SplitTokens(parts.statement, " \t")) {
        // LIN is left out without being counted, so the positions tested below are the same with
        // and without it.
        if (counted == 1 && platform::equalsNoCase(token, "LIN"))
            continue;
        ++counted;
        if (counted == 2 && (platform::equalsNoCase(token, "OCT") || platform::equalsNoCase(token, "DEC")))
            return Refuse("\"" + token + "\" Not Supported >> " + line, "Parameter Not Supported");
        // Each sweep takes four items after the keyword: source, start, stop and step. In ".DC V1
        // 0 5 1 V2 0 3 1" the sources are items 2 and 6, and both give 2 modulo 4. Only voltage
        // and current sources can be swept.
        if (counted % 4 == 2) {
            const char first = token.front();
            if (first != 'V' && first != 'v' && first != 'I' && first != 'i')
                return Refuse("\"" + token + "\" Not Supported >> " + line, "Sweep Type Not Supported");
        }
        AppendToken(written, token);
    }
    // The keyword and one complete sweep make five items.
    if (counted < 5 || written.empty())
        return SyntaxError(line);
    Write(WithComment(written, parts.comment));
    return true;
}

bool PSpiceTranslator::ConvertFour(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string written;
    int counted = 0;
    int least = 3;
    for (const std::string& token : SplitTokens(parts.statement, " \t")) {
        double harmonics = 0;
        // A number in third place, as the 5 in ".FOUR 1k 5 V(1)", is reported and left out. It has
        // still been counted, so the least count rises to 4 to keep requiring an output variable.
        if (++counted == 3 && ParseEngNumber(token.c_str(), harmonics) == 1) {
            AddUnsupported("\"" + token + "\" in .FOUR");
            least = 4;
            continue;
        }
        AppendToken(written, token);
    }
    if (counted < least || written.empty())
        return SyntaxError(line);
    Write(WithComment(written, parts.comment));
    return true;
}

bool PSpiceTranslator::ConvertTemp(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string rest = parts.statement;
    SplitFirstToken(rest, " \t");
    const std::string temperature = SplitFirstToken(rest, " \t");
    bool result = true;
    if (temperature.empty())
        result = SyntaxError(line);
    else
        Write(WithComment(".OPTIONS TEMP=" + temperature, parts.comment));
    // Only the first temperature is written: ".TEMP 27 50 100" gives ".OPTIONS TEMP=27", and the
    // others are reported.
    if (!platform::trimmedLeft(rest, " \t").empty())
        AddUnsupported("\"" + rest + "\" in .TEMP");
    return result;
}

bool PSpiceTranslator::ConvertTran(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    std::string written;
    int counted = 0;
    for (std::string token : SplitTokens(parts.statement, " \t")) {
        if (++counted == 1) {
            // Cuts a suffix off the keyword, so that ".TRAN/OP" becomes ".TRAN".
            if (const std::size_t slash = token.find('/'); slash != std::string::npos && slash > 0)
                token.erase(slash);
        } else if (platform::equalsNoCase(token, "SKIPBP")) {
            token = "UIC";
        }
        AppendToken(written, token);
    }
    if (counted < 3)
        return SyntaxError(line);
    Write(WithComment(written, parts.comment));
    return true;
}

bool PSpiceTranslator::ConvertOptions(const std::string& line)
{
    const CommentedText parts = SplitInlineComment(line);
    const std::vector<std::string> tokens = SplitTokens(parts.statement, " \t");
    std::string written;
    bool kept = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i == 0) {
            AppendToken(written, tokens[i]);
        } else if (!SupportsParameter('O', tokens[i])) {
            AddUnsupported("\"" + tokens[i] + "\" in .OPTIONS");
        } else {
            kept = true;
            AppendToken(written, platform::equalsNoCase(tokens[i], "EXPAND") ? std::string("LIST") : tokens[i]);
        }
    }
    // The keyword alone does not count as kept: when every option was refused, no bare .OPTIONS
    // line is written and the statement is noted as dropped.
    if (kept)
        Write(WithComment(written, parts.comment));
    else
        NoteFate(StatementFate::Dropped, "no option the suite takes");
    return true;
}

bool PSpiceTranslator::ConvertInclude(const std::string& line)
{
    std::string rest = line;
    const std::string keyword = platform::asciiUpper(SplitFirstToken(rest, " \t"));
    const bool isLib = keyword == ".LIB";
    std::string output = keyword == ".INC" ? ".INCLUDE" : "*INCLUDE";
    std::string error;
    if (platform::trimmedLeft(rest, " \t").empty())
        error = "Must Specify File";
    // Counting starts at 2 because the keyword was item 1; a semicolon is thus taken as the start
    // of a comment only after a file name. An error ends the loop, and the whole line is then
    // refused.
    for (int counted = 2; error.empty(); ++counted) {
        std::string token = SplitFirstToken(rest, " \t");
        if (token.empty())
            break;
        if (counted >= 3 && token.front() == ';') {
            output += " ;" + token.substr(1) + rest;
            break;
        }
        const std::string after = platform::trimmedLeft(rest, " \t");
        if (token.front() == '"') {
            // Tokens are split at blanks, so a quoted name containing one arrives here without its
            // closing quote.
            if (token.size() < 2 || token.back() != '"') {
                error = "No Spaces Allowed";
                break;
            }
            token = UnquoteString(token.c_str(), true);
        } else if (!after.empty() && after.front() != ';') {
            // An in-line comment is not more text: only another word is.
            error = "Syntax error";
            break;
        }
        if (isLib) {
            const std::size_t dot = token.rfind('.');
            // The name needs something before its last dot: "models.lib" passes in either case,
            // ".lib" does not.
            if (dot == std::string::npos || dot == 0 || !platform::equalsNoCase(token.substr(dot + 1), "LIB")) {
                error = ".LIB File Only";
                break;
            }
        }
        output += " " + token;
    }
    if (!error.empty())
        return Refuse(error + " >> " + line, "Error in line");
    Write(output);
    return true;
}

bool PSpiceTranslator::ConvertComment(const std::string& line)
{
    if (line.rfind("*$", 0) == 0) {
        Write("*****");
        return true;
    }
    std::string text = line;
    // Breaks up runs of asterisks so that no four stay together: eight become "*** *** ". The
    // "*****" written above returns before this loop and stays whole.
    for (std::size_t pos = text.find("****"); pos != std::string::npos; pos = text.find("****", pos + 3)) {
        text[pos + 3] = ' ';
    }
    Write(text);
    return true;
}

} // namespace texteditor
