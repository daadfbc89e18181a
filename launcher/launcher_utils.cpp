/*
 * Small helpers shared by the launcher's parts: length-prefixed text, character tests, error
 * boxes, line reading, argument conversion and a wait that keeps events running. Most keep no
 * state of their own. The batch-abort functions work on a handler stored in the PrepRun they are
 * given, which ShowBatchError fires after its message.
 */
#include "launcher/launcher_utils.h"

#include "launcher/prep_run.h"

#include "platform/message_service.h"
#include "platform/text.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace launcher {

// Puts the length in front as one byte: "amp" becomes the byte 3 followed by "amp". Longer text is
// cut first, and the length kept is returned.
std::size_t ToShortText(std::string& text)
{
    if (text.size() > kShortTextMax)
        text.resize(kShortTextMax);
    std::size_t n = text.size();
    text.insert(text.begin(), static_cast<char>(static_cast<unsigned char>(n)));
    return n;
}

void FromShortText(std::string& buffer)
{
    if (buffer.empty())
        return;
    // The count byte may claim more than is there, so the smaller number wins: a count of 5 before
    // "ab" gives "ab".
    std::size_t n = static_cast<unsigned char>(buffer[0]);
    std::size_t have = buffer.size() - 1;
    buffer = buffer.substr(1, n < have ? n : have);
}

void CopyShortText(const std::string& source, std::string& target)
{
    if (source.empty()) {
        target.clear();
        return;
    }
    std::size_t n = static_cast<unsigned char>(source[0]);
    target = source.substr(0, 1 + (n < source.size() - 1 ? n : source.size() - 1));
}

void BlankControlCharacters(std::string& text)
{
    for (char& c : text) {
        auto u = static_cast<unsigned char>(c);
        // A zero byte is left as it is.
        if (u >= 1 && u <= 31)
            c = ' ';
    }
}

bool DecimalDigitTest(int c)
{
    return c >= '0' && c <= '9';
}
bool VisibleCharacterTest(int c)
{
    // Codes from 128 to 255 pass, so callers need to hand over an unsigned value; a negative char
    // would fail.
    return c > 32 && c != 127;
}
bool AsciiLetterTest(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void LowerCaseInPlace(std::string* text)
{
    if (!text)
        return;
    *text = platform::asciiLower(*text);
}

void ShowLauncherError(const std::string& text)
{
    if (text.empty())
        return;
    platform::messages().show(text, "Marriks Error Message", platform::mb::IconError | platform::mb::SystemModal);
}

void ShowBatchError(PrepRun& run, const std::string& text)
{
    ShowLauncherError(text);
    FireBatchAbort(run);
}

void ArmBatchAbort(PrepRun& run, std::function<void()> handler)
{
    run.batchAbort = std::move(handler);
}
void DisarmBatchAbort(PrepRun& run)
{
    run.batchAbort = nullptr;
}
bool BatchAbortArmed(const PrepRun& run)
{
    return static_cast<bool>(run.batchAbort);
}

void FireBatchAbort(PrepRun& run)
{
    if (!run.batchAbort)
        return;
    // The handler is taken out before it is called, so it runs once per arming and may arm a new
    // one while it runs.
    std::function<void()> handler = std::move(run.batchAbort);
    run.batchAbort = nullptr;
    handler();
}

char PendingMessage::Show() const
{
    if (text_.empty())
        return '\0';
    ShowLauncherError(text_);
    return text_[0];
}

std::optional<std::string> ReadLine(std::FILE* file)
{
    if (!file)
        return std::nullopt;
    std::string line;
    line.reserve(256);
    // An int, so that the byte 255 stays distinct from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    if (line.empty())
        return std::nullopt;
    // Text from the first ';' on is dropped and the newline put back: "R1 1 0 ;load" becomes "R1 1
    // 0 " and a newline. A last line without ';' or newline stays without one.
    std::size_t semi = line.find(';');
    if (semi != std::string::npos) {
        line.resize(semi);
        line.push_back('\n');
    }
    return line;
}

bool MakeFolder(const std::string& nativePath)
{
    if (::mkdir(nativePath.c_str(), 0777) == 0)
        return true;
    struct stat st {};
    // An existing folder counts as success, an existing file does not. errno is tested first
    // because stat may change it.
    return errno == EEXIST && ::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every word is converted and returned even after a problem, and only the first problem is
// described, so callers must test `problem` before using the result.
std::vector<std::string> StoredArguments(const std::vector<std::string>& utf8Words, std::string& problem)
{
    problem.clear();
    std::vector<std::string> stored;
    for (const std::string& word : utf8Words) {
        std::string converted = platform::utf8ToCp1252(word);
        // A word that does not come back unchanged was not UTF-8 or held a
        // character the stored form has no byte for.
        // The message is stored text too: a character it cannot hold shows as '?'.
        if (problem.empty() && platform::cp1252ToUtf8(converted) != word)
            problem = "\"" + converted +
                      "\" cannot be used: it is not UTF-8 text or holds characters outside the "
                      "Windows-1252 set in which netlists and drawings store names.";
        if (problem.empty() && converted.size() > kMaxPathLength)
            problem = "\"" + converted + "\" cannot be used: it is " + std::to_string(converted.size()) +
                      " characters long, and a path may have at most " + std::to_string(kMaxPathLength) + ".";
        stored.push_back(std::move(converted));
    }
    return stored;
}

int WaitKeepingWindowsAlive(const std::function<bool()>& pump, int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    // The pump runs and one 5 ms sleep passes unless it says quit, even for a zero or negative
    // time.
    do {
        if (pump && pump())
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

} // namespace launcher
