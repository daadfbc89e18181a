// The link to a DSP stand-in: a local program that holds the variables of a
// generated DSP routine (its state record) and serves them over its
// standard input, a socket on which it also answers. Requests and answers
// are text lines ended by "\n":
//
//   list                 ->  "var <name> <address>" per variable, then "end"
//   get <address>        ->  "value <integer>"  or  "error <text>"
//   set <address> <int>  ->  "ok"               or  "error <text>"
//
// Values are 16-bit words (-32768..32767). The peer is not trusted: every
// answer must come within the answer time and fit a line of
// kMaxAnswerBytes; names must be C identifiers of at most kMaxNameBytes,
// addresses 0..65535, both unique (names ignoring case), at most kMaxVariables of them. An answer
// that breaks a rule, comes late or does not come ends the link (the
// program is ended), and the reason is kept for the caller.
#pragma once

#include "platform/process.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace filters {

struct DspVariable {
    std::string name;
    std::int32_t address = 0;
};

class DspLink {
public:
    static constexpr std::size_t kMaxAnswerBytes = 256;
    static constexpr std::size_t kMaxNameBytes = 63;
    static constexpr std::size_t kMaxVariables = 4096;
    static constexpr int kDefaultAnswerMs = 2000;

    explicit DspLink(int answerMs = kDefaultAnswerMs) : answerMs_(answerMs) {}
    ~DspLink();
    DspLink(const DspLink&) = delete;
    DspLink& operator=(const DspLink&) = delete;

    // Starts the program (a regular executable file, started in its own
    // folder with an argument vector) and reads its variables. False with
    // the reason in error().
    bool open(const std::string& program);
    // The variables again (the program's map may have changed); false ends
    // the link.
    bool relist();
    void close();
    bool connected() const { return fd_ >= 0; }

    std::optional<std::int32_t> get(std::int32_t address);
    // False with the reason in error(); a refusal by the program ("error")
    // keeps the link.
    bool set(std::int32_t address, std::int32_t value);

    const std::vector<DspVariable>& variables() const { return variables_; }
    // By name, ignoring case (script text reaches the filter lower-cased).
    const DspVariable* find(const std::string& name) const;
    const DspVariable* at(std::int32_t address) const;
    const std::string& error() const { return error_; }

private:
    // Sends a request and reads one answer line; false (the link ended)
    // when the peer does not answer by the rules.
    bool request(const std::string& line, std::string& answer);
    bool send(const std::string& line);
    bool readLine(std::string& line);
    bool fail(const std::string& why);
    bool readList();

    int answerMs_;
    int fd_ = -1;
    platform::Process process_;
    std::string pending_; // bytes read after the last answer line
    std::vector<DspVariable> variables_;
    std::string error_;
};

} // namespace filters
