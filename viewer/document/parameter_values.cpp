/*
 * Supplies values by name to scripts, from the project's parameter file or from the user.
 * CTrovaScriptGetParamValue tries the open project's .PAR file first and prompts only when that
 * yields no number, passing on the reason. CTrovaScriptAskValue always prompts and also accepts
 * complex numbers; both hand their result to NewValueVector. CTrovaScriptAskValues prompts for
 * several values at once and returns them as text lines. A cancelled prompt ends each of them with
 * an empty result.
 */
#include "viewer/document/parameter_values.h"

#include "common/eng_number.h"
#include "platform/paths.h"
#include "script/script.h"
#include "viewer/document/suite_link.h"
#include "viewer/document/viewer_program.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace graphdoc {

namespace {

// The cast to unsigned char in the lambda matters: tolower is undefined for negative char values
// other than EOF.
std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim_value_view(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A floating-point number at the start of text after blanks, as "%lg"
// reads one, without regard to the process's locale.
std::optional<double> leading_double(std::string_view text)
{
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos)
        return std::nullopt;
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (text[at] == '+')
        ++at;
    double value = 0;
    // Text after the number is ignored, so "4.7 ohm" gives 4.7; a number out of double's range
    // counts as none.
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// One open of the file, locked shared without waiting.
int open_unlocked(const std::string& native)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; read_whole then
    // refuses anything that is not a regular file.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // The lock fails at once while another process holds an exclusive one, which the caller treats
    // like a failed open and tries again. Closing the descriptor releases it.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::string> read_whole(int fd)
{
    struct stat info {};
    // The size limit is checked before the buffer is allocated.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kMaxParameterFileSize)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0)
            return std::nullopt;
        // The file can shrink after fstat; the text is then cut to what was read. Bytes added
        // meanwhile are not read.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

} // namespace

// Finds the line "name = value" without regard to case. For "R1 = 4.7E3" the "=" is at 3, the
// value starts at 5 and the result is 4700. A line whose value is no number gives neither a value
// nor a reason.
ParameterLookup FindParameterValue(std::string_view file_text, std::string_view name)
{
    std::string text = lower(file_text);
    // The added newline guarantees that the search for the line's end succeeds, even on a last
    // line without one.
    text += '\n';
    const std::string key = lower(name);
    const std::size_t at = text.find("\n" + key + " = ");
    if (at == std::string::npos)
        return {std::nullopt, kReasonNotInFile};
    const std::size_t start = at + 1;
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::string_view line = std::string_view(text).substr(start, end - start);
    const std::size_t equals = line.find('=');
    // The character after the "=" is the blank the launcher writes.
    const std::string_view value = line.substr(std::min(line.size(), equals + 2));
    return {leading_double(value), {}};
}

// Retries only the open and lock, up to kParameterOpenAttempts times; a missing file is retried
// like a locked one. Once a descriptor is obtained, the outcome of the read is final.
std::optional<std::string> ReadParameterFile(const std::string& stored_path,
                                             const std::function<void()>& between_attempts)
{
    const std::string native = platform::nativePathFor(stored_path);
    for (int attempt = 1; attempt <= kParameterOpenAttempts; ++attempt) {
        const int fd = open_unlocked(native);
        if (fd >= 0) {
            std::optional<std::string> text = read_whole(fd);
            ::close(fd);
            return text;
        }
        // No pause follows the last attempt, so between_attempts runs at most
        // kParameterOpenAttempts - 1 times.
        if (attempt == kParameterOpenAttempts)
            break;
        if (between_attempts)
            between_attempts();
        else
            ::sched_yield();
    }
    return std::nullopt;
}

std::optional<double> ParseRealAnswer(std::string_view text)
{
    // Copied into a string because ParseEngNumber takes a C string and a view need not end in a
    // null.
    const std::string trimmed(trim_value_view(text));
    double value = 0;
    if (trimmed.empty() || !ParseEngNumber(trimmed.c_str(), value))
        return std::nullopt;
    return value;
}

// Takes a plain real number or a pair in parentheses: "(1, 2)" gives 1 + 2i. The flag behind
// complex is written only on success, and the pointer may be null.
std::optional<std::complex<double>> ParseValueAnswer(std::string_view text, bool* complex)
{
    const std::size_t open = text.find('(');
    const std::size_t comma = text.find(',');
    const std::size_t close = text.find(')');
    constexpr std::size_t npos = std::string_view::npos;
    if (open == npos && comma == npos && close == npos) {
        const std::optional<double> re = ParseRealAnswer(text);
        if (!re)
            return std::nullopt;
        if (complex)
            *complex = false;
        return std::complex<double>(*re, 0.0);
    }
    // A single one of the three marks is not enough, so "1,5" is refused rather than read as 1.
    if (open == npos || comma == npos || close == npos || open > comma || comma > close)
        return std::nullopt;
    const std::optional<double> re = ParseRealAnswer(text.substr(open + 1, comma - open - 1));
    const std::optional<double> im = ParseRealAnswer(text.substr(comma + 1, close - comma - 1));
    if (!re || !im)
        return std::nullopt;
    if (complex)
        *complex = true;
    return std::complex<double>(*re, *im);
}

script::ScriptVector* NewValueVector(const std::string& name, std::complex<double> value, bool complex)
{
    // Without a current plot no vector is made, and the callers return null.
    if (!script::plot_cur())
        return nullptr;
    script::ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->flags = script::VEC_SINGLE_VALUE;
    if (complex)
        script::vec_set_complex(v, script::ComplexData{value});
    else
        script::vec_set_real(v, script::RealData{value.real()});
    script::vec_new(v, nullptr);
    return v;
}

script::ScriptVector* CTrovaScriptGetParamValue(ViewerShell& shell, std::string name,
                                                const std::function<void()>& between_attempts)
{
    // Both the prompt and the resulting vector use the lower-case name, whereas
    // CTrovaScriptAskValue keeps the name as given.
    name = lower(name);
    // This reason stands when there is no link, the link is not open or it gives no file path;
    // later steps replace it.
    ParameterLookup found{std::nullopt, kReasonNoProject};
    const SuiteLink* link = shell.GetSuiteLink();
    const std::optional<std::string> path = link && link->IsOpen() ? link->ProjectFilePath(".PAR") : std::nullopt;
    if (path) {
        const std::optional<std::string> text = ReadParameterFile(*path, between_attempts);
        found = text ? FindParameterValue(*text, name) : ParameterLookup{std::nullopt, kReasonCantOpen};
    }
    std::optional<double> value = found.value;
    if (!value) {
        std::string typed;
        if (!shell.PromptParameterValue(name, found.reason, typed))
            return nullptr;
        value = ParseRealAnswer(typed);
        if (!value)
            return nullptr;
    }
    return NewValueVector(name, *value, false);
}

script::ScriptVector* CTrovaScriptAskValue(ViewerShell& shell, const std::string& name)
{
    std::string typed;
    if (!shell.PromptValue(name, typed))
        return nullptr;
    bool complex = false;
    const std::optional<std::complex<double>> value = ParseValueAnswer(typed, &complex);
    return value ? NewValueVector(name, *value, complex) : nullptr;
}

std::optional<std::string> CTrovaScriptAskValues(ViewerShell& shell,
                                                 const std::vector<std::pair<std::string, std::string>>& pairs)
{
    if (pairs.empty())
        return std::nullopt;
    std::vector<std::string> names, prompts, answers;
    for (const auto& [name, prompt] : pairs) {
        names.push_back(name);
        prompts.push_back(prompt);
    }
    if (!shell.PromptValues(names, prompts, answers))
        return std::nullopt;
    std::string lines;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Missing answers become empty values, so every name still gets its line.
        std::string value = i < answers.size() ? answers[i] : std::string();
        // Line breaks inside an answer become blanks; otherwise one answer could spill into a
        // further line of the result.
        std::replace_if(
            value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        lines += names[i] + " = " + value + "\n";
    }
    return lines;
}

} // namespace graphdoc
