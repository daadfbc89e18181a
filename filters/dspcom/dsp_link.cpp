/*
 * Starts a local program with one end of a socket pair as its input and talks to it over the other
 * end, one text line at a time. A call such as get or set goes through request, which sends a line
 * and then takes one line from pending_, the buffer that readLine fills from the socket. open must
 * succeed before any request, and it counts as successful once readList has taken in the whole
 * variable list. Broken rules and lost connections go through fail, which stores the reason and
 * then closes everything, so callers tell a refused request from a lost link by connected().
 */
#include "filters/dspcom/dsp_link.h"

#include "platform/text.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <set>

namespace filters {

namespace {

bool isIdentifier(const std::string& name)
{
    // The empty test comes first because name[0] is read next. The casts matter: isalpha and
    // isalnum are undefined for negative char values, which bytes above 127 can be.
    if (name.empty() || name.size() > DspLink::kMaxNameBytes ||
        !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// The whole text must be the number: "12x" stops early and is refused, as are "+5" and an empty
// word, since from_chars takes neither. Digits that overflow 32 bits come back as an error in ec,
// not as a wrapped value.
std::optional<std::int32_t> integerIn(std::string_view text, std::int32_t low, std::int32_t high)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// The text of an "error <text>" answer.
std::string reasonOf(const std::string& answer)
{
    // 5 is the length of "error". For "error  busy" the search starts at the first blank and
    // yields "busy"; for a bare "error" it finds nothing.
    const std::size_t start = answer.find_first_not_of(' ', 5);
    return start == std::string::npos ? std::string("no reason given") : answer.substr(start);
}

// Splits at blanks only, and a run of them counts as one. A tab stays part of its word, so the
// later checks refuse it.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

} // namespace

DspLink::~DspLink()
{
    close();
}

bool DspLink::open(const std::string& program)
{
    // An earlier program is ended before the new one is looked at, so a failed open never leaves
    // the old link in place.
    close();
    error_.clear();
    struct stat info {};
    if (program.empty() || ::stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(program.c_str(), X_OK) != 0)
        return fail("the DSP program " + program + " is not a program file that can be started");
    int ends[2];
    // Close-on-exec keeps our end from being inherited by a program that is started.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return fail("no socket for the DSP program");
    platform::StartOptions options;
    options.workingFolder = std::filesystem::path(program).parent_path().string();
    options.inputDescriptor = ends[1];
    std::string why;
    // The path is made absolute because the program runs in its own folder; a relative "bin/dsp"
    // would otherwise be looked for below bin.
    process_ = platform::Process::start(std::filesystem::absolute(program).string(), {}, options, &why);
    ::close(ends[1]);
    // Our copy of the program's end is closed by now in either case. If it stayed open, recv would
    // not see the end of the link when the program exits. On failure ends[0] must be closed by
    // hand, since fd_ does not own it yet.
    if (!process_.started()) {
        ::close(ends[0]);
        return fail("the DSP program " + program + " cannot be started: " + why);
    }
    fd_ = ends[0];
    return readList();
}

bool DspLink::relist()
{
    return connected() && readList();
}

// May be called at any time, also twice. error_ is left alone so that fail can report why the link
// ended. Clearing variables_ makes pointers from find and at invalid.
void DspLink::close()
{
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR); // the program reads the end of its input
        ::close(fd_);
        fd_ = -1;
    }
    // The program gets one answer time to exit by itself after its input has ended; then it is
    // killed and waited for once more.
    if (process_.started() && !process_.finished() && !process_.waitForExit(answerMs_)) {
        process_.kill();
        process_.waitForExit(answerMs_);
    }
    process_ = platform::Process();
    pending_.clear();
    variables_.clear();
}

bool DspLink::fail(const std::string& why)
{
    error_ = why;
    close();
    return false;
}

bool DspLink::send(const std::string& line)
{
    const std::string text = line + "\n";
    std::size_t sent = 0;
    while (sent < text.size()) {
        // A stream socket may take part of the text: if 5 of the 8 bytes of "get 100\n" go out,
        // the next round sends the other 3. MSG_NOSIGNAL turns a vanished peer into an error
        // result, where SIGPIPE would end this process.
        const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("the DSP program no longer takes requests");
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool DspLink::readLine(std::string& line)
{
    // One deadline for the whole line, so a peer that sends a byte now and then cannot stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerMs_);
    for (;;) {
        const std::size_t end = pending_.find('\n');
        // pending_ is searched before waiting, because one recv may have brought several lines. A
        // line break at index 255 is the last one accepted; at 256 or later the size test below
        // ends the link.
        if (end != std::string::npos && end < kMaxAnswerBytes) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        if (pending_.size() >= kMaxAnswerBytes)
            return fail("the DSP program answered a line longer than " + std::to_string(kMaxAnswerBytes) + " bytes");
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd waiting{fd_, POLLIN, 0};
        // poll waits forever on a negative timeout, so a passed deadline must not reach it; it
        // counts as no answer.
        const int ready = left > 0 ? ::poll(&waiting, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return fail("the DSP program did not answer within " + std::to_string(answerMs_) + " ms");
        char buffer[kMaxAnswerBytes];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("the DSP program ended its link");
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool DspLink::request(const std::string& line, std::string& answer)
{
    if (!connected()) {
        // After a broken link the stored reason says more than a general text, so it is kept.
        if (error_.empty())
            error_ = "no DSP program is linked";
        return false;
    }
    return send(line) && readLine(answer);
}

// Collects into local variables and replaces variables_ only once "end" has arrived. The first
// line comes from request and later ones from readLine, so each line has its own answer time.
bool DspLink::readList()
{
    std::string answer;
    if (!request("list", answer))
        return false;
    std::vector<DspVariable> read;
    std::set<std::string> names;
    std::set<std::int32_t> addresses;
    while (answer != "end") {
        const std::vector<std::string> words = wordsOf(answer);
        if (words.size() != 3 || words[0] != "var")
            return fail("the DSP program's list holds \"" + answer + "\", not \"var <name> <address>\"");
        const std::optional<std::int32_t> address = integerIn(words[2], 0, 65535);
        if (!isIdentifier(words[1]) || !address)
            return fail("the DSP program's list names a variable \"" + words[1] + "\" at \"" + words[2] +
                        "\": names are C identifiers, addresses 0 to 65535");
        // find ignores case, so "Gain" and "GAIN" would be ambiguous and count as the same name.
        // Unique addresses do the same for at.
        std::string folded = words[1];
        for (char& c : folded)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!names.insert(folded).second || !addresses.insert(*address).second)
            return fail("the DSP program's list names " + words[1] + " or address " + words[2] + " twice");
        // Tested before adding: 4096 variables are accepted and the next one ends the link.
        if (read.size() == kMaxVariables)
            return fail("the DSP program lists more than " + std::to_string(kMaxVariables) + " variables");
        read.push_back({words[1], *address});
        if (!readLine(answer))
            return false;
    }
    variables_ = std::move(read);
    return true;
}

// An "error" answer gives no value but keeps the link. Any other unexpected answer, such as "value
// 40000", ends it.
std::optional<std::int32_t> DspLink::get(std::int32_t address)
{
    std::string answer;
    if (!request("get " + std::to_string(address), answer))
        return std::nullopt;
    const std::vector<std::string> words = wordsOf(answer);
    if (words.size() >= 1 && words[0] == "error") {
        error_ = "the DSP program refused to read " + std::to_string(address) + ": " + reasonOf(answer);
        return std::nullopt;
    }
    std::optional<std::int32_t> value;
    if (words.size() == 2 && words[0] == "value")
        value = integerIn(words[1], -32768, 32767);
    if (!value)
        fail("the DSP program answered \"" + answer + "\" to a read, not a 16-bit value");
    return value;
}

// The value is sent as given; checking that it fits 16 bits is up to the caller.
bool DspLink::set(std::int32_t address, std::int32_t value)
{
    std::string answer;
    if (!request("set " + std::to_string(address) + " " + std::to_string(value), answer))
        return false;
    if (answer == "ok")
        return true;
    if (answer.rfind("error", 0) == 0) {
        error_ = "the DSP program refused to write " + std::to_string(address) + ": " + reasonOf(answer);
        return false;
    }
    return fail("the DSP program answered \"" + answer + "\" to a write");
}

// The pointer leads into variables_, so it holds until the list is read again or the link closes,
// which a failed request can also cause.
const DspVariable* DspLink::find(const std::string& name) const
{
    for (const DspVariable& variable : variables_)
        if (platform::equalsNoCase(variable.name, name))
            return &variable;
    return nullptr;
}

const DspVariable* DspLink::at(std::int32_t address) const
{
    for (const DspVariable& variable : variables_)
        if (variable.address == address)
            return &variable;
    return nullptr;
}

} // namespace filters
