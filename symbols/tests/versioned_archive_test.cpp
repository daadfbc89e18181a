/*
 * Checks that an archive can carry a version and a transfer flag down to the objects it
 * serializes, and that both change the stored layout. A probe object asks for the two settings
 * while it is written and records the table form it chose. The store helper turns a probe into
 * bytes under given settings, and the load helper reads them back without a version. The tests
 * compare byte counts and the values read back, and check the defaults of both archive kinds.
 */
#include "symbols/versioned_archive.h"

#include "platform/object_containers.h"

#include <gtest/gtest.h>

using platform::Archive;
using platform::MemoryStream;
using symbols::CVersionedArchive;

namespace {

// Stores a flag word except on the clipboard, and a table whose form depends
// on the version being written (words from 7, bytes for 5 and 6, none below),
// with the form recorded so that reading does not depend on the version.
class VersionProbe : public platform::Object {
    KORVALEN_DECLARE_SERIAL(VersionProbe)
public:
    void serialize(Archive& ar) override
    {
        // Asked in both directions: the flag word is absent from a transfer stream, so a reader
        // with the wrong setting would take the form for the flag word.
        const bool transfer = symbols::isTransferArchive(ar);
        if (ar.isStoring()) {
            if (!transfer)
                ar << flagWord;
            std::int32_t version = symbols::archiveVersion(ar);
            // An unset version is -1 and falls into form 0, so no table is written then.
            std::int32_t form = version >= 7 ? 2 : version >= 5 ? 1 : 0;
            ar << form;
            if (form == 2) {
                platform::writeWordArray(ar, table);
            } else if (form == 1) {
                // Each entry is cut to its low byte, so only values up to 255 survive this form.
                std::vector<std::uint8_t> narrow(table.begin(), table.end());
                platform::writeByteArray(ar, narrow);
            }
        } else {
            if (!transfer)
                ar >> flagWord;
            std::int32_t form = 0;
            ar >> form;
            // Form 0 has no table in the stream; clearing first makes it read back as empty.
            table.clear();
            if (form == 2) {
                platform::readWordArray(ar, table);
            } else if (form == 1) {
                std::vector<std::uint8_t> narrow;
                platform::readByteArray(ar, narrow);
                table.assign(narrow.begin(), narrow.end());
            }
        }
    }
    std::int32_t flagWord = 0;
    std::vector<std::uint16_t> table;
};
KORVALEN_IMPLEMENT_SERIAL(VersionProbe, platform::Object, 0)

std::vector<std::uint8_t> storeProbe(const VersionProbe& probe, std::int32_t version, std::int32_t transfer)
{
    MemoryStream ms;
    CVersionedArchive ar(ms, Archive::Store | Archive::NoFlushOnDelete, 4096);
    // Both settings must be in place before the object is written, because serialize() asks for
    // them during the call.
    ar.version = version;
    ar.transfer = transfer;
    ar << &probe;
    // The archive is closed before the stream hands out its bytes.
    ar.close();
    return ms.takeData();
}

// Leaves the version at its default, so a table that reads back correctly was recognised by its
// stored form alone.
std::unique_ptr<VersionProbe> loadProbe(const std::vector<std::uint8_t>& bytes, std::int32_t transfer)
{
    MemoryStream ms(bytes);
    CVersionedArchive ar(ms, Archive::Load, 4096);
    ar.transfer = transfer;
    return ar.readOwnedObject<VersionProbe>();
}

} // namespace

TEST(VersionedArchive, DefaultsInEveryMode)
{
    for (unsigned mode :
         {unsigned(Archive::Load), unsigned(Archive::Store), unsigned(Archive::Store | Archive::NoFlushOnDelete)}) {
        SCOPED_TRACE(mode);
        MemoryStream ms;
        CVersionedArchive ar(ms, mode);
        EXPECT_EQ(ar.version, -1);
        EXPECT_EQ(ar.transfer, 0);
        EXPECT_EQ(ar.objectMapGrowth(), 1024u);
        EXPECT_EQ(ar.isLoading(), (mode & Archive::Load) != 0);
        EXPECT_EQ(symbols::archiveVersion(ar), -1);
        EXPECT_FALSE(symbols::isTransferArchive(ar));
    }
    MemoryStream ms;
    // The helpers also accept a plain archive, which has neither setting, and answer with the same
    // defaults.
    Archive plain(ms, Archive::Store);
    EXPECT_EQ(symbols::archiveVersion(plain), -1);
    EXPECT_FALSE(symbols::isTransferArchive(plain));
}

TEST(VersionedArchive, VersionAndTransferSwitchTheLayout)
{
    VersionProbe probe;
    probe.flagWord = 1;
    // All three values fit in a byte, so the byte form returns them unchanged.
    probe.table = {3, 9, 200};

    struct Case {
        std::int32_t version;
        std::size_t tableBytes; // count plus entries
        std::vector<std::uint16_t> readBack;
    } cases[] = {
        {4, 0, {}},
        {-1, 0, {}},
        {5, 2 + 3, {3, 9, 200}},
        {7, 2 + 6, {3, 9, 200}},
    };
    // Three two-byte words and the 12 letters of the class name, 18 bytes, come before the
    // object's own data.
    const std::size_t header = 2 + 2 + 2 + std::string("VersionProbe").size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto file = storeProbe(probe, c.version, 0);
        auto clip = storeProbe(probe, c.version, 1);
        // Flag word and form take 4 bytes each: version 7 gives 18 + 4 + 4 + 8 = 34 bytes, version
        // 5 gives 31, and version 4 gives 26.
        EXPECT_EQ(file.size(), header + 4 + 4 + c.tableBytes);
        EXPECT_EQ(clip.size() + 4, file.size()); // the clipboard leaves out the flag word

        auto fromFile = loadProbe(file, 0); // read with the version unset
        EXPECT_EQ(fromFile->flagWord, 1);
        EXPECT_EQ(fromFile->table, c.readBack);
        auto fromClip = loadProbe(clip, 1);
        // The probe was stored with 1; 0 is the initial value of a new object, left alone because
        // the stream holds no flag word.
        EXPECT_EQ(fromClip->flagWord, 0);
        EXPECT_EQ(fromClip->table, c.readBack);
    }
}
