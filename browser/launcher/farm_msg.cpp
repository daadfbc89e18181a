/*
 * Turns a message record into bytes and back, and builds the client's requests. One Serialize
 * serves both directions, which keeps the stored and the loaded field order side by side; MsgBytes
 * and ReadMsg wrap it around a memory stream. ReadMsg turns the archive's exceptions into an error
 * text, while a direct caller of Serialize gets them thrown.
 */
#include "browser/launcher/farm_msg.h"

#include "platform/archive.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"

namespace browser {

void Msg::Serialize(platform::Archive& archive)
{
    if (archive.isStoring()) {
        archive << code;
        archive.writeString(text);
        archive.writeCount(extra.size());
        for (const std::string& item : extra)
            archive.writeString(item);
        return;
    }
    archive >> code;
    text = archive.readString();
    // Every string takes at least its one-byte length prefix.
    const std::uint32_t count = archive.readCheckedCount(1);
    // A record loaded into a used Msg replaces its strings rather than adding to them.
    extra.clear();
    extra.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        extra.push_back(archive.readString());
}

std::vector<std::uint8_t> MsgBytes(const Msg& msg)
{
    platform::MemoryStream stream;
    {
        platform::Archive archive(stream, platform::Archive::Store);
        // Serialize also loads and so is not const; the copy lets a const message be stored.
        Msg copy = msg;
        copy.Serialize(archive);
        archive.close();
    }
    return stream.takeData();
}

std::optional<Msg> ReadMsg(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    platform::MemoryStream stream(bytes);
    try {
        platform::Archive archive(stream, platform::Archive::Load);
        Msg msg;
        msg.Serialize(archive);
        const std::uint64_t left = archive.remainingBytes();
        // Left-over bytes refuse the whole message, even though its fields were read without
        // error.
        if (left != 0) {
            error = "the message is followed by " + std::to_string(left) + " more bytes";
            return std::nullopt;
        }
        return msg;
    } catch (const platform::ArchiveError& e) {
        error = std::string("the message cannot be read: ") + e.what();
    } catch (const platform::FileError& e) {
        error = std::string("the message cannot be read: ") + e.what();
    }
    return std::nullopt;
}

Msg FarmCommandMsg(FarmCommand command, const std::string& prefix, const std::string& payload)
{
    Msg msg;
    // The command goes in as one byte of that value: Abort leads with the byte 4, not the digit
    // '4'.
    const std::string lead(1, static_cast<char>(command));
    switch (command) {
    case FarmCommand::Abort: msg.text = prefix + lead + "\n0\nAborting job."; break;
    case FarmCommand::AwaitResults: msg.text = prefix + lead + "-1\n"; break;
    case FarmCommand::Disconnect:
        msg.text = prefix + lead + "Disconnecting";
        msg.code = 1;
        break;
    case FarmCommand::Estimate:
    case FarmCommand::AuthorizedCost: msg.text = prefix + lead + payload; break;
    }
    return msg;
}

} // namespace browser
