/*
 * Loads and stores vectors of plain values and strings through an Archive. Two templates do the
 * numeric work: one writes element by element, the other rebuilds the values from bytes read in
 * fixed-size blocks. The public functions choose the element type, and the serialize variants let
 * isStoring() pick the direction. Byte arrays are written in one call but read through the same
 * block reader, while strings have loops of their own.
 */
#include "platform/object_containers.h"

#include <array>

namespace platform {

namespace {

template <class T>
void writeValues(Archive& ar, const std::vector<T>& values)
{
    ar.writeCount(values.size());
    for (T v : values)
        ar << v;
}

// Reads a counted run of little-endian values in blocks, after checking that
// the data hold them all.
template <class T>
void readValues(Archive& ar, std::vector<T>& values)
{
    values.clear();
    std::uint32_t n = ar.readCheckedCount(sizeof(T));
    // The count has been checked by now, so the full size can be allocated at once. Had the check
    // thrown, the vector would stay empty.
    values.resize(n);
    std::array<std::uint8_t, 4096> block;
    constexpr std::size_t perBlock = block.size() / sizeof(T);
    std::size_t done = 0;
    while (done < n) {
        // With 4-byte values a block holds 1024, so 2500 values are read as 1024, 1024 and 452.
        std::size_t take = std::min<std::size_t>(perBlock, n - done);
        try {
            ar.readExact(block.data(), take * sizeof(T));
        } catch (...) {
            values.resize(done); // keep what was read
            throw;
        }
        for (std::size_t i = 0; i < take; ++i) {
            std::uint64_t v = 0;
            // Building the value by shifts makes the result independent of the host's byte order:
            // the bytes 34 12 give 0x1234 for a 16-bit element.
            for (std::size_t k = 0; k < sizeof(T); ++k)
                v |= static_cast<std::uint64_t>(block[i * sizeof(T) + k]) << (8 * k);
            values[done + i] = static_cast<T>(v);
        }
        done += take;
    }
}

} // namespace

void writeDWordArray(Archive& ar, const std::vector<std::uint32_t>& values)
{
    writeValues(ar, values);
}
void readDWordArray(Archive& ar, std::vector<std::uint32_t>& values)
{
    readValues(ar, values);
}
void serializeDWordArray(Archive& ar, std::vector<std::uint32_t>& values)
{
    ar.isStoring() ? writeValues(ar, values) : readValues(ar, values);
}

void writeDWordArray(Archive& ar, const std::vector<std::int32_t>& values)
{
    writeValues(ar, values);
}
void readDWordArray(Archive& ar, std::vector<std::int32_t>& values)
{
    readValues(ar, values);
}
void serializeDWordArray(Archive& ar, std::vector<std::int32_t>& values)
{
    ar.isStoring() ? writeValues(ar, values) : readValues(ar, values);
}

void writeWordArray(Archive& ar, const std::vector<std::uint16_t>& values)
{
    writeValues(ar, values);
}
void readWordArray(Archive& ar, std::vector<std::uint16_t>& values)
{
    readValues(ar, values);
}
void serializeWordArray(Archive& ar, std::vector<std::uint16_t>& values)
{
    ar.isStoring() ? writeValues(ar, values) : readValues(ar, values);
}

void writeByteArray(Archive& ar, const std::vector<std::uint8_t>& values)
{
    ar.writeCount(values.size());
    ar.write(values.data(), values.size());
}
void readByteArray(Archive& ar, std::vector<std::uint8_t>& values)
{
    readValues(ar, values);
}
void serializeByteArray(Archive& ar, std::vector<std::uint8_t>& values)
{
    ar.isStoring() ? writeByteArray(ar, values) : readValues(ar, values);
}

void writeStringArray(Archive& ar, const std::vector<std::string>& values)
{
    ar.writeCount(values.size());
    for (const auto& s : values)
        ar.writeString(s);
}

void readStringArray(Archive& ar, std::vector<std::string>& values)
{
    values.clear();
    std::uint32_t n = ar.readCheckedCount(1);
    // A count of 100000 reserves 4096 slots; the vector grows past that only as strings are really
    // read.
    values.reserve(std::min<std::size_t>(n, detail::kReserveLimit));
    for (std::uint32_t i = 0; i < n; ++i)
        values.push_back(ar.readString());
}

void serializeStringArray(Archive& ar, std::vector<std::string>& values)
{
    ar.isStoring() ? writeStringArray(ar, values) : readStringArray(ar, values);
}

} // namespace platform
