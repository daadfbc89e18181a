/*
 * Reads and changes one property of a compound file's summary stream by parsing the stream into a
 * SummarySet, editing its map and writing the whole stream anew. The byte-level functions work on
 * vectors alone; ReadSummaryComment and WriteSummaryComment put file access around them. Values
 * other than the comment pass through as raw bytes, so a rewrite needs no knowledge of their
 * types.
 */
#include "helpcomment/summary_comment.h"

#include "platform/byte_stream.h"
#include "platform/compound_file.h"
#include "platform/errors.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

namespace helpcomment {

namespace {

// The identifier as stored: its first three fields are little-endian, so F29F85E0 appears as E0 85
// 9F F2.
constexpr std::array<std::uint8_t, 16> kSummaryFormat = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                         0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr std::uint16_t kByteOrderMark = 0xFFFE;
constexpr std::uint16_t kTypeLpstr = 0x001E;
constexpr std::size_t kHeaderSize = 28;        // byte order, version, system, class id, set count
constexpr std::size_t kFormatEntrySize = 20;   // format identifier and offset
constexpr std::size_t kSectionHeaderSize = 8;  // size and property count
constexpr std::uint32_t kMaxProperties = 4096; // far beyond any summary set

std::uint32_t readU32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // No bounds check here: the caller must know that four bytes from at exist. Building the
    // number byte by byte makes it independent of the host's byte order.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t readU16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void putU32(std::vector<std::uint8_t>& b, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putU16(std::vector<std::uint8_t>& b, std::uint16_t value)
{
    b.push_back(static_cast<std::uint8_t>(value));
    b.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A property set of one summary section, as read: the stream's header and
// each property's value bytes by identifier.
struct SummarySet {
    std::vector<std::uint8_t> header; // the first 28 bytes
    // Each value keeps its type tag and padding. Being a map, it makes a rewrite list properties
    // by ascending identifier, whatever order they were read in.
    std::map<std::uint32_t, std::vector<std::uint8_t>> values;
};

// The checks are ordered so that each read falls in a range already proven; the first mismatch
// rejects the whole stream.
std::optional<SummarySet> readSummarySet(const std::vector<std::uint8_t>& b)
{
    // The length test comes first: with 48 bytes present, every fixed field before the section can
    // be read.
    if (b.size() < kHeaderSize + kFormatEntrySize || readU16(b, 0) != kByteOrderMark || readU32(b, 24) != 1)
        return std::nullopt;
    if (!std::equal(kSummaryFormat.begin(), kSummaryFormat.end(), b.begin() + kHeaderSize))
        return std::nullopt;
    const std::size_t section = readU32(b, kHeaderSize + 16);
    // Written as a subtraction, after section is known not to exceed the size, so a huge offset
    // cannot wrap round.
    if (section > b.size() || b.size() - section < kSectionHeaderSize)
        return std::nullopt;
    const std::size_t size = readU32(b, section);
    const std::uint32_t count = readU32(b, section + 4);
    // The entry table must fit in the section: one property needs 8 + 8 = 16 bytes.
    if (size > b.size() - section || count > kMaxProperties || kSectionHeaderSize + 8 * std::size_t{count} > size)
        return std::nullopt;
    std::vector<std::pair<std::size_t, std::uint32_t>> places; // offset in the section, identifier
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = section + kSectionHeaderSize + 8 * std::size_t{i};
        const std::size_t offset = readU32(b, entry + 4);
        // A value may start neither in the entry table nor past the section; with one property the
        // lowest offset is 16.
        if (offset < kSectionHeaderSize + 8 * std::size_t{count} || offset >= size)
            return std::nullopt;
        places.emplace_back(offset, readU32(b, entry));
    }
    // No value length is taken from the entries, so each value runs to the next higher offset, the
    // last to the section's end. With values at 24 and 40 in a section of 52 bytes, the first gets
    // 16 bytes and the second 12.
    std::sort(places.begin(), places.end());
    SummarySet set;
    set.header.assign(b.begin(), b.begin() + kHeaderSize);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::size_t end = i + 1 < places.size() ? places[i + 1].first : size;
        auto from = b.begin() + static_cast<std::ptrdiff_t>(section + places[i].first);
        auto to = b.begin() + static_cast<std::ptrdiff_t>(section + end);
        if (!set.values.emplace(places[i].second, std::vector<std::uint8_t>(from, to)).second)
            return std::nullopt; // one identifier twice
    }
    return set;
}

// Builds a value as type, two zero bytes, length, text, null and padding. "Hi" gives length 3 and
// 12 bytes in all.
std::vector<std::uint8_t> lpstrValue(std::string_view text)
{
    std::vector<std::uint8_t> value;
    putU16(value, kTypeLpstr);
    putU16(value, 0);
    // The length counts the closing null but not the padding.
    putU32(value, static_cast<std::uint32_t>(text.size() + 1));
    value.insert(value.end(), text.begin(), text.end());
    value.push_back(0);
    while (value.size() % 4 != 0)
        value.push_back(0);
    return value;
}

// Offsets are worked out in one pass and the values placed in a later one, so both must use the
// same order and the same rounding to 4. For the single comment "Hi" the value is at offset 16 and
// the section size is 8 + 8 + 12 = 28.
std::vector<std::uint8_t> writeSummarySet(const SummarySet& set)
{
    std::vector<std::uint8_t> out = set.header;
    out.insert(out.end(), kSummaryFormat.begin(), kSummaryFormat.end());
    putU32(out, static_cast<std::uint32_t>(kHeaderSize + kFormatEntrySize));
    std::size_t size = kSectionHeaderSize + 8 * set.values.size();
    for (const auto& [id, value] : set.values)
        size += (value.size() + 3) / 4 * 4;
    putU32(out, static_cast<std::uint32_t>(size));
    putU32(out, static_cast<std::uint32_t>(set.values.size()));
    std::size_t offset = kSectionHeaderSize + 8 * set.values.size();
    for (const auto& [id, value] : set.values) {
        putU32(out, id);
        putU32(out, static_cast<std::uint32_t>(offset));
        offset += (value.size() + 3) / 4 * 4;
    }
    for (const auto& [id, value] : set.values) {
        out.insert(out.end(), value.begin(), value.end());
        // Alignment is measured from the section's start, as the offsets are.
        while ((out.size() - kHeaderSize - kFormatEntrySize) % 4 != 0)
            out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> readWhole(platform::ByteStream& stream)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.length()));
    // A short read trims the vector, so the parser sees only bytes actually delivered.
    bytes.resize(stream.read(bytes.data(), bytes.size()));
    return bytes;
}

} // namespace

std::optional<std::string> CommentOfSummaryStream(const std::vector<std::uint8_t>& stream)
{
    const std::optional<SummarySet> set = readSummarySet(stream);
    if (!set)
        return std::nullopt;
    const auto found = set->values.find(kCommentProperty);
    if (found == set->values.end())
        return std::nullopt;
    const std::vector<std::uint8_t>& value = found->second;
    // Type and length take 8 bytes; this test also keeps the subtraction below from wrapping.
    if (value.size() < 8 || readU16(value, 0) != kTypeLpstr)
        return std::nullopt;
    const std::size_t length = readU32(value, 4);
    if (length > value.size() - 8)
        return std::nullopt;
    const auto text = value.begin() + 8;
    // The text stops at the first null within its length, or takes the full length if there is
    // none. A length of 0 gives an empty comment, not none.
    const auto end = std::find(text, text + static_cast<std::ptrdiff_t>(length), std::uint8_t{0});
    return std::string(text, end);
}

std::vector<std::uint8_t> NewSummaryStream(std::string_view comment)
{
    SummarySet set;
    putU16(set.header, kByteOrderMark);
    putU16(set.header, 0);                 // version
    putU32(set.header, 0x00020006);        // the system that wrote it, as Windows writes it
    // Zeros fill bytes 8 to 23, so that the set count lands at byte 24, where readSummarySet looks
    // for it.
    set.header.resize(kHeaderSize - 4, 0); // no class identifier
    putU32(set.header, 1);
    set.values[kCommentProperty] = lpstrValue(comment);
    return writeSummarySet(set);
}

std::optional<std::vector<std::uint8_t>> SummaryStreamWithComment(const std::vector<std::uint8_t>& stream,
                                                                  std::string_view comment)
{
    std::optional<SummarySet> set = readSummarySet(stream);
    if (!set)
        return std::nullopt;
    // Replaces property 6 even when it held another type, and adds it when absent.
    set->values[kCommentProperty] = lpstrValue(comment);
    return writeSummarySet(*set);
}

std::optional<std::string> ReadSummaryComment(const std::string& path)
{
    std::unique_ptr<platform::CompoundFile> file;
    if (platform::stg::failed(
            platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE, file)))
        return std::nullopt;
    std::unique_ptr<platform::ByteStream> stream;
    if (platform::stg::failed(
            file->openStream(kSummaryStreamName, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, stream)))
        return std::nullopt;
    return CommentOfSummaryStream(readWhole(*stream));
}

bool WriteSummaryComment(const std::string& path, std::string_view comment)
{
    if (comment.empty())
        return false;
    std::unique_ptr<platform::CompoundFile> file;
    // Transacted mode holds changes back until the commit at the end, which is what lets the steps
    // between simply return false.
    if (platform::stg::failed(platform::CompoundFile::open(
            path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_TRANSACTED, file)))
        return false;
    std::vector<std::uint8_t> bytes;
    if (file->contains(kSummaryStreamName)) {
        // Scoped to this block so that the exclusive reader is gone before the stream is created
        // again under the same name.
        std::unique_ptr<platform::ByteStream> old;
        if (platform::stg::failed(
                file->openStream(kSummaryStreamName, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, old)))
            return false;
        std::optional<std::vector<std::uint8_t>> replaced = SummaryStreamWithComment(readWhole(*old), comment);
        // An unreadable set is refused; starting a fresh one would lose its other properties.
        if (!replaced)
            return false;
        bytes = std::move(*replaced);
    } else {
        bytes = NewSummaryStream(comment);
    }
    std::unique_ptr<platform::ByteStream> stream;
    // The stream is created anew, not overwritten in place, so a shorter comment leaves no old
    // bytes behind it.
    if (platform::stg::failed(file->createStream(
            kSummaryStreamName, platform::STGM_CREATE | platform::STGM_WRITE | platform::STGM_SHARE_EXCLUSIVE, stream)))
        return false;
    try {
        stream->write(bytes.data(), bytes.size());
    } catch (const platform::FileError&) {
        return false; // the transacted file is left as it was
    }
    // The writer is released before the commit so that no stream is still open on the file.
    stream.reset();
    return platform::stg::succeeded(file->commit()) && platform::stg::succeeded(file->close());
}

} // namespace helpcomment
