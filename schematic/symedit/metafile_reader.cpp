/*
 * Splits a byte buffer into metafile records. ReadEmfRecords walks the buffer from offset 0 and
 * checks each record's size field before it makes a view of the record's bytes; CheckHeader vets
 * the first record before the walk moves on. The walk ends at the end-of-file record, and a
 * failure leaves an error text and no records. EmfRecord's accessors later decode little-endian
 * fields out of those views without checking bounds themselves.
 */
#include "schematic/symedit/metafile_reader.h"

#include <bit>
#include <cstring>

namespace symedit {

namespace {

std::uint32_t ReadU32(const std::uint8_t* p)
{
    // Putting the value together byte by byte gives the same result on any host byte order and
    // needs no alignment of p: the bytes 20 45 4D 46 give 0x464D4520.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string RecordText(std::size_t index, std::size_t offset)
{
    return "Metafile record " + std::to_string(index) + " at byte " + std::to_string(offset);
}

// The header's own checks; empty when it is usable.
std::string CheckHeader(std::span<const std::uint8_t> data, const EmfRecord& header)
{
    if (header.type != static_cast<std::uint32_t>(EmfType::Header))
        return "Not an enhanced metafile: it does not start with a metafile header.";
    // The fields read below sit at offsets 40 and 48, so this length check has to come first.
    if (header.Size() < kEmfMinHeaderBytes)
        return "Not an enhanced metafile: its header record is too short.";
    if (header.U32(40) != kEmfSignature)
        return "Not an enhanced metafile: the header's signature is missing.";
    const std::uint32_t declared = header.U32(48);
    // Only a shortfall is refused; a buffer longer than the declared size passes.
    if (declared > data.size())
        return "The metafile is truncated: its header gives " + std::to_string(declared) + " bytes, " +
               std::to_string(data.size()) + " are present.";
    return {};
}

} // namespace

std::int32_t EmfRecord::I32(std::size_t off) const
{
    return static_cast<std::int32_t>(U32(off));
}

std::uint32_t EmfRecord::U32(std::size_t off) const
{
    return ReadU32(bytes.data() + off);
}

std::uint16_t EmfRecord::U16(std::size_t off) const
{
    return static_cast<std::uint16_t>(bytes[off] | bytes[off + 1] << 8);
}

std::int16_t EmfRecord::I16(std::size_t off) const
{
    return static_cast<std::int16_t>(U16(off));
}

float EmfRecord::F32(std::size_t off) const
{
    return std::bit_cast<float>(U32(off));
}

EmfReadResult ReadEmfRecords(std::span<const std::uint8_t> data)
{
    EmfReadResult result;
    if (data.size() > kMaxMetafileBytes) {
        result.error = "The metafile is too large (" + std::to_string(data.size()) + " bytes; at most " +
                       std::to_string(kMaxMetafileBytes) + " are converted).";
        return result;
    }
    std::size_t offset = 0;
    while (true) {
        const std::size_t index = result.records.size();
        // offset grows only by sizes checked against the bytes left, so it stays at or below
        // data.size() and the subtraction cannot wrap.
        if (data.size() - offset < 8) {
            result.error = index == 0 ? "Not an enhanced metafile: it is too short."
                                      : "The metafile is truncated: it ends at byte " + std::to_string(offset) +
                                            " without an end-of-file record.";
            break;
        }
        EmfRecord record;
        record.type = ReadU32(data.data() + offset);
        record.offset = offset;
        const std::uint32_t size = ReadU32(data.data() + offset + 4);
        if (size < 8 || size % 4 != 0) {
            result.error = RecordText(index, offset) + " has the invalid size " + std::to_string(size) + ".";
            break;
        }
        if (size > data.size() - offset) {
            result.error = RecordText(index, offset) + " runs past the end: its size is " + std::to_string(size) +
                           ", " + std::to_string(data.size() - offset) + " bytes are left.";
            break;
        }
        record.bytes = data.subspan(offset, size);
        if (index == 0)
            result.error = CheckHeader(data, record);
        if (!result.error.empty())
            break;
        result.records.push_back(record);
        offset += size;
        if (record.type == static_cast<std::uint32_t>(EmfType::Eof))
            return result;
    }
    // Reached only through a break, thus with an error set; the records read so far are dropped so
    // that a caller gets all of them or none.
    result.records.clear();
    return result;
}

} // namespace symedit
