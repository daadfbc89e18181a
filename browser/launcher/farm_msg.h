// The message record of the farm client: a code, a text and a list of further
// strings, in the archive's binary form. The client's requests are texts whose
// first character is a command code; the status window's message list holds
// the scheduler's answers in the same record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Archive;
}

namespace browser {

struct Msg {
    std::string text;
    std::uint16_t code = 0;
    std::vector<std::string> extra;

    // Stores or loads, in order: code (uint16), text, extra (a count, then
    // each string), in the archive's string and count encodings. Loading
    // throws platform::ArchiveError on data that end early or claim more than
    // they hold.
    void Serialize(platform::Archive& archive);

    bool operator==(const Msg&) const = default;
};

// The serialized bytes of one message.
std::vector<std::uint8_t> MsgBytes(const Msg& msg);

// Reads one message that fills `bytes` exactly. Nothing, with `error` saying
// why, when the bytes end early, claim more than they hold or go on past the
// message.
std::optional<Msg> ReadMsg(const std::vector<std::uint8_t>& bytes, std::string& error);

// The command codes that lead the client's request texts.
enum class FarmCommand : char {
    Abort = 4,
    AwaitResults = 5,
    Disconnect = 6,
    Estimate = 8,
    AuthorizedCost = 10,
};

// The request of a command, its text preceded by prefix: Abort
// "<4>\n0\nAborting job.", AwaitResults "<5>-1\n", Disconnect
// "<6>Disconnecting" with code 1, Estimate and AuthorizedCost the code then
// payload.
Msg FarmCommandMsg(FarmCommand command, const std::string& prefix, const std::string& payload = {});

} // namespace browser
