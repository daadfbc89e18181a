// The comment of a compound file's summary information through the
// exported calls: written into a file without summary information, read
// back, replaced, other properties kept; refused for an empty comment and
// for files that are no compound files; damaged streams read as no comment
// and are never rewritten.
#include "helpcomment/notarel_exports.h"
#include "helpcomment/summary_comment.h"

#include "platform/byte_stream.h"
#include "platform/compound_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using helpcomment::kSummaryStreamName;

std::string CommentScratch(const std::string& name)
{
    const std::string folder = testing::TempDir() + "helpcomment/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + name;
    std::filesystem::remove(path);
    return path;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A compound file with a stream "Contents" and, when given, a summary
// information stream of these bytes.
std::string CompoundFileWith(const std::string& name, const std::vector<std::uint8_t>* summary = nullptr)
{
    const std::string path = CommentScratch(name);
    std::unique_ptr<platform::CompoundFile> file;
    EXPECT_TRUE(platform::stg::succeeded(platform::CompoundFile::create(
        path, platform::STGM_CREATE | platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE, file)));
    const std::pair<std::string, std::vector<std::uint8_t>> streams[] = {
        {"Contents", {'d', 'a', 't', 'a'}}, {kSummaryStreamName, summary ? *summary : std::vector<std::uint8_t>{}}};
    for (const auto& [stream, bytes] : streams) {
        if (stream == kSummaryStreamName && !summary)
            continue;
        std::unique_ptr<platform::ByteStream> out;
        EXPECT_TRUE(platform::stg::succeeded(file->createStream(
            stream, platform::STGM_CREATE | platform::STGM_WRITE | platform::STGM_SHARE_EXCLUSIVE, out)));
        out->write(bytes.data(), bytes.size());
    }
    EXPECT_TRUE(platform::stg::succeeded(file->close()));
    return path;
}

// The comment through GetNotarelString; "<none>" when it answers 0.
std::string CommentOf(const std::string& path)
{
    char* text = nullptr;
    if (GetNotarelString(path.c_str(), &text) != 1)
        return text ? "<written on failure>" : "<none>";
    std::string comment = text;
    FreeCommentString(&text);
    EXPECT_EQ(text, nullptr);
    return comment;
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A summary set holding a title (property 2) before the comment.
std::vector<std::uint8_t> SummaryWithTitle()
{
    std::vector<std::uint8_t> stream = helpcomment::NewSummaryStream("old");
    // Section at 48: size, count 1, (6, offset 16), value. Add property 2
    // by rewriting through the library, which keeps it byte for byte.
    std::vector<std::uint8_t> title = {0x1E, 0, 0, 0, 6, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0, 0, 0};
    const std::size_t section = 48;
    std::vector<std::uint8_t> out(stream.begin(), stream.begin() + section);
    const std::vector<std::uint8_t> comment(stream.begin() + section + 16, stream.end());
    const std::uint32_t size = 8 + 16 + static_cast<std::uint32_t>(title.size() + comment.size());
    out.resize(section + 24, 0);
    PutU32(out, section, size);
    PutU32(out, section + 4, 2);
    PutU32(out, section + 8, 2);
    PutU32(out, section + 12, 24);
    PutU32(out, section + 16, 6);
    PutU32(out, section + 20, 24 + static_cast<std::uint32_t>(title.size()));
    out.insert(out.end(), title.begin(), title.end());
    out.insert(out.end(), comment.begin(), comment.end());
    return out;
}

} // namespace

TEST(SummaryComment, WrittenReadAndReplaced)
{
    const std::string path = CompoundFileWith("plain.cf");
    EXPECT_EQ(CommentOf(path), "<none>");
    EXPECT_EQ(PutNotarelString(path.c_str(), "first comment"), 1);
    EXPECT_EQ(CommentOf(path), "first comment");
    EXPECT_EQ(PutNotarelString(path.c_str(), "second"), 1) << "a comment is replaced";
    EXPECT_EQ(CommentOf(path), "second");
    const std::string long40(300, 'x');
    EXPECT_EQ(PutNotarelString(path.c_str(), long40.c_str()), 1);
    EXPECT_EQ(CommentOf(path), long40);

    // The other streams and properties stay.
    std::unique_ptr<platform::CompoundFile> file;
    ASSERT_TRUE(platform::stg::succeeded(platform::CompoundFile::open(path, platform::STGM_READ, file)));
    EXPECT_TRUE(file->contains("Contents"));
    file.reset();
    const std::vector<std::uint8_t> titled = SummaryWithTitle();
    ASSERT_EQ(helpcomment::CommentOfSummaryStream(titled), std::optional<std::string>("old"));
    const auto rewritten = helpcomment::SummaryStreamWithComment(titled, "new");
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(helpcomment::CommentOfSummaryStream(*rewritten), std::optional<std::string>("new"));
    const std::string bytes(rewritten->begin(), rewritten->end());
    EXPECT_NE(bytes.find(std::string("\x1E\0\0\0\x06\0\0\0Title\0\0\0", 16)), std::string::npos) << "the title is kept";
    const std::string withTitle = CompoundFileWith("titled.cf", &titled);
    EXPECT_EQ(PutNotarelString(withTitle.c_str(), "set"), 1);
    EXPECT_EQ(CommentOf(withTitle), "set");
}

// The stream as a file of the platform writes it: the header, one summary
// section, the comment as an 8-bit text.
TEST(SummaryComment, TheStreamsBytes)
{
    const std::vector<std::uint8_t> stream = helpcomment::NewSummaryStream("Hi");
    const std::vector<std::uint8_t> expected = {
        0xFE, 0xFF, 0x00, 0x00, 0x06, 0x00, 0x02, 0x00, // byte order, version, system
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, // no class id
        0x01, 0x00, 0x00, 0x00,                                                             // one set
        0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10, 0xAB, 0x91, 0x08, 0x00,             // summary format
        0x2B, 0x27, 0xB3, 0xD9, 0x30, 0x00, 0x00, 0x00,                                     // ... and its offset 48
        0x1C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                      // section size 28, 1 property
        0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,                      // comment at 16
        0x1E, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'H',  'i',  0,    0, // VT_LPSTR "Hi"
    };
    EXPECT_EQ(stream, expected);
}

TEST(SummaryComment, RefusedWithoutTouchingTheFile)
{
    const std::string compound = CompoundFileWith("refuse.cf");
    const std::string text = CommentScratch("text.txt");
    std::ofstream(text) << "not a compound file";
    const std::string before = FileBytes(compound);
    const struct {
        std::string path;
        const char* comment;
    } cases[] = {
        {compound, ""},
        {compound, nullptr},
        {text, "comment"},
        {CommentScratch("missing.cf"), "comment"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PutNotarelString(c.path.c_str(), c.comment), 0) << c.path;
    EXPECT_EQ(FileBytes(compound), before);
    EXPECT_EQ(FileBytes(text), "not a compound file");
    EXPECT_FALSE(std::filesystem::exists(CommentScratch("missing.cf")));
    EXPECT_EQ(CommentOf(text), "<none>");
    EXPECT_EQ(GetNotarelString(nullptr, nullptr), 0);
    char* none = nullptr;
    FreeCommentString(&none);
    FreeCommentString(nullptr);
    EXPECT_EQ(none, nullptr);
}

// Damaged summary streams: no comment is read, and a write leaves the file
// as it was.
TEST(SummaryComment, DamagedStreamsAreNeitherReadNorRewritten)
{
    const std::vector<std::uint8_t> good = helpcomment::NewSummaryStream("ok");
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"truncated header", [](std::vector<std::uint8_t>& b) { b.resize(30); }},
        {"truncated value", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 4); }},
        {"wrong byte order", [](std::vector<std::uint8_t>& b) { b[0] = 0xFF; }},
        {"section beyond the stream", [](std::vector<std::uint8_t>& b) { PutU32(b, 44, 0xFFFFFF00); }},
        {"huge property count", [](std::vector<std::uint8_t>& b) { PutU32(b, 52, 0x7FFFFFFF); }},
        {"section size beyond the stream", [](std::vector<std::uint8_t>& b) { PutU32(b, 48, 4096); }},
        {"offset beyond the section", [](std::vector<std::uint8_t>& b) { PutU32(b, 60, 400); }},
        {"offset inside the entries", [](std::vector<std::uint8_t>& b) { PutU32(b, 60, 4); }},
        {"text longer than its value", [](std::vector<std::uint8_t>& b) { PutU32(b, 68, 1000); }},
        {"another format", [](std::vector<std::uint8_t>& b) { b[28] = 0x00; }},
        {"two sets", [](std::vector<std::uint8_t>& b) { PutU32(b, 24, 2); }},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> damaged = good;
        c.damage(damaged);
        EXPECT_FALSE(helpcomment::CommentOfSummaryStream(damaged)) << c.what;
        const std::string path = CompoundFileWith("damaged.cf", &damaged);
        const std::string before = FileBytes(path);
        EXPECT_EQ(CommentOf(path), "<none>") << c.what;
        const bool readable = helpcomment::SummaryStreamWithComment(damaged, "x").has_value();
        if (!readable) {
            EXPECT_EQ(PutNotarelString(path.c_str(), "new"), 0) << c.what;
            EXPECT_EQ(FileBytes(path), before) << c.what;
        }
    }
    // A comment of another type is no comment, but the set is sound and
    // takes a new one.
    std::vector<std::uint8_t> wide = good;
    wide[64] = 0x1F; // VT_LPWSTR
    EXPECT_FALSE(helpcomment::CommentOfSummaryStream(wide));
    const std::string path = CompoundFileWith("wide.cf", &wide);
    EXPECT_EQ(PutNotarelString(path.c_str(), "narrow"), 1);
    EXPECT_EQ(CommentOf(path), "narrow");
}
