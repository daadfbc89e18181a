// The farm message record: its bytes at every length and count boundary, the
// client's command texts, and data that end early or claim too much.
#include "browser/launcher/farm_msg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace browser;

namespace {

using FarmBytes = std::vector<std::uint8_t>;

// Encodes the whole message and keeps its first n bytes; n is capped at the encoded size, so
// asking for too much gives the full encoding.
FarmBytes FarmMsgHead(const Msg& msg, std::size_t n)
{
    const FarmBytes all = MsgBytes(msg);
    return FarmBytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())));
}

} // namespace

TEST(FarmMsg, TextLengthPrefixes)
{
    struct Row {
        std::size_t length;
        FarmBytes prefix; // after the two code bytes
    };
    // The prefix grows in three steps: one byte through 254, then 0xFF and a 16-bit low-byte-first
    // length through 0xFFFD, then three 0xFF bytes and a 32-bit length. A length of 255 needs the
    // second form because 0xFF is the escape, and 0xFFFE already takes the third.
    const Row rows[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Row& row : rows) {
        Msg msg;
        // The two halves differ, so a code written high byte first would fail the byte checks
        // below.
        msg.code = 0x1234;
        msg.text.assign(row.length, 'x');
        const FarmBytes bytes = MsgBytes(msg);
        // code, prefix, the characters, an empty list's count.
        ASSERT_EQ(bytes.size(), 2 + row.prefix.size() + row.length + 2) << row.length;
        EXPECT_EQ(bytes[0], 0x34);
        EXPECT_EQ(bytes[1], 0x12);
        EXPECT_EQ(FarmBytes(bytes.begin() + 2, bytes.begin() + 2 + static_cast<std::ptrdiff_t>(row.prefix.size())),
                  row.prefix)
            << row.length;
        std::string error;
        const auto back = ReadMsg(bytes, error);
        // Must be an ASSERT: the next line dereferences the result.
        ASSERT_TRUE(back) << row.length << ": " << error;
        EXPECT_EQ(*back, msg);
    }
}

TEST(FarmMsg, ListCountPrefixes)
{
    struct Row {
        std::size_t count;
        FarmBytes prefix;
    };
    // Unlike a text length, a count starts at 16 bits. 0xFFFF is its escape to a 32-bit count, so
    // 0xFFFF strings already need six bytes.
    const Row rows[] = {
        {0, {0x00, 0x00}},
        {2, {0x02, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        Msg msg;
        msg.text = "t";
        msg.extra.assign(row.count, std::string());
        // The other rows hold empty strings; this one mixes a one-byte and a three-byte length
        // prefix, so the round trip also covers strings of different prefix widths within the
        // list.
        if (row.count == 2)
            msg.extra = {"ab", std::string(300, 'q')};
        const FarmBytes bytes = MsgBytes(msg);
        const auto at = bytes.begin() + 4; // code, "\x01t"
        EXPECT_EQ(FarmBytes(at, at + static_cast<std::ptrdiff_t>(row.prefix.size())), row.prefix) << row.count;
        std::string error;
        const auto back = ReadMsg(bytes, error);
        ASSERT_TRUE(back) << row.count << ": " << error;
        EXPECT_EQ(*back, msg);
    }
}

TEST(FarmMsg, CommandTexts)
{
    struct Row {
        FarmCommand command;
        const char* payload;
        std::string text;
        std::uint16_t code;
    };
    // The literals are split where the payload starts with a hex digit: "\x06" followed directly
    // by "D" would be read as one longer escape. "\x05-1" needs no split.
    const Row rows[] = {
        {FarmCommand::Abort, "", std::string("\x04\n0\nAborting job."), 0},
        {FarmCommand::AwaitResults, "", std::string("\x05-1\n"), 0},
        {FarmCommand::Disconnect, "",
         std::string("\x06"
                     "Disconnecting"),
         1},
        {FarmCommand::Estimate, "1.0,2.0",
         std::string("\x08"
                     "1.0,2.0"),
         0},
        {FarmCommand::AuthorizedCost, "12.5",
         std::string("\x0A"
                     "12.5"),
         0},
    };
    for (const Row& row : rows) {
        const Msg msg = FarmCommandMsg(row.command, "", row.payload);
        EXPECT_EQ(msg.text, row.text) << static_cast<int>(row.command);
        EXPECT_EQ(msg.code, row.code);
        EXPECT_TRUE(msg.extra.empty());
        // The prefix goes in front of the command byte, not between it and the payload.
        EXPECT_EQ(FarmCommandMsg(row.command, "P:", row.payload).text, "P:" + row.text);
    }
}

TEST(FarmMsg, TruncatedDataIsRefusedAtEveryLength)
{
    Msg msg;
    msg.code = 7;
    msg.text.assign(300, 'a'); // a three-byte length prefix
    // The encoding is 2 + 303 + 2 + 4 + 1 + 7 + 70000 = 70319 bytes. The last string's seven-byte
    // prefix fills offsets 312 to 318, so cuts below 320 cover all the prefixes.
    msg.extra = {"one", "", std::string(70000, 'z')};
    const std::size_t full = MsgBytes(msg).size();
    // Every cut inside the prefixes and at a few places in the long strings.
    std::vector<std::size_t> cuts;
    for (std::size_t n = 0; n < 320; ++n)
        cuts.push_back(n);
    for (std::size_t n : {full - 70000 - 7, full - 70000, full - 1})
        cuts.push_back(n);
    for (std::size_t n : cuts) {
        std::string error;
        EXPECT_FALSE(ReadMsg(FarmMsgHead(msg, n), error)) << n;
        EXPECT_NE(error.find("cannot be read"), std::string::npos) << n << ": " << error;
    }
}

TEST(FarmMsg, ClaimsBeyondTheDataAndTrailingBytes)
{
    struct Row {
        const char* what;
        FarmBytes bytes;
        const char* error;
    };
    // Each row starts with code 1. The first claims 0xFEFFFFFF characters and holds two; the
    // fourth counts three strings but has bytes for two empty ones; the last is a complete message
    // plus one byte, which must be refused too.
    const Row rows[] = {
        {"text of 4 G characters", {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 'a', 'b'}, "beyond the end"},
        {"text of 64 K characters", {0x01, 0x00, 0xFF, 0xFD, 0xFF, 'a'}, "beyond the end"},
        {"list of 4 G strings", {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "beyond the end"},
        {"list longer than its strings", {0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, "cannot be read"},
        {"bytes after the message", {0x01, 0x00, 0x00, 0x00, 0x00, 0x2A}, "followed by 1 more bytes"},
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_FALSE(ReadMsg(row.bytes, error)) << row.what;
        EXPECT_NE(error.find(row.error), std::string::npos) << row.what << ": " << error;
    }
}
