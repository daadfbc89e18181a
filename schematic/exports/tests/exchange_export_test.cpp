// The exchange file: its four streams in order with the part map read back,
// and each way the export stops.
#include "schematic/exports/tests/exchange_fixture.h"

#include "platform/compound_file.h"
#include "schematic/exports/exchange_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// Reads a little-endian 32-bit value, so 07 00 00 00 gives 7. Bytes past the end count as zero
// instead of being read, and the cast to unsigned char keeps bytes of 0x80 and above from
// spreading their sign into the higher bits.
std::uint32_t Word(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The streams of a compound file in the order their data lie in it: its
// directory entries (128 bytes each, in the sectors chained from the
// header's first directory sector) sorted by their first sector. Small
// streams all lie in the mini stream, so their first sectors compare alike.
std::vector<std::string> StreamsInFileOrder(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    // The header holds the sector size as a 16-bit power of two, hence the mask on the 32-bit
    // read: a shift of 9 means 512 bytes.
    const std::size_t sectorSize = std::size_t{1} << (Word(bytes, 0x1E) & 0xFFFF);
    // The header fills the place of one sector, so sector 0 starts one sector into the file, at
    // 512 when sectors are 512 bytes.
    auto sectorAt = [&](std::uint32_t sector) { return (static_cast<std::size_t>(sector) + 1) * sectorSize; };
    // The first FAT sector is enough for files this small.
    const std::size_t fat = sectorAt(Word(bytes, 0x4C));
    std::vector<std::pair<std::uint32_t, std::string>> streams;
    // Limits the walk to 64 sectors. A damaged chain could loop, and a table read past the end of
    // the file gives 0, which looks like a valid sector.
    int guard = 0;
    // Values from 0xFFFFFFFA up are reserved markers, among them the end of the chain, and not
    // sectors to visit. Each table entry is four bytes and holds the number of the next sector.
    for (std::uint32_t sector = Word(bytes, 0x30); sector < 0xFFFFFFFAu && guard++ < 64;
         sector = Word(bytes, fat + 4 * sector)) {
        for (std::size_t entry = sectorAt(sector); entry + 128 <= sectorAt(sector) + sectorSize; entry += 128) {
            // Type 2 marks a stream; the root, storages and unused entries carry other types and
            // are passed over.
            if (entry + 128 > bytes.size() || bytes[entry + 0x42] != 2)
                continue;
            // The length is in bytes and includes the two-byte terminator.
            const std::size_t nameBytes = (Word(bytes, entry + 0x40) & 0xFFFF);
            std::string name;
            // Takes the low byte of each UTF-16 unit, which is enough for the ASCII names used
            // here, and stops before the terminator: "Browser" has a length of 16, so i runs from
            // 0 to 12 and yields seven letters.
            for (std::size_t i = 0; i + 2 < nameBytes; i += 2)
                name += bytes[entry + i];
            streams.emplace_back(Word(bytes, entry + 0x74), name);
        }
    }
    // The pairs compare by first sector, with the name deciding only between equal sectors.
    std::sort(streams.begin(), streams.end());
    std::vector<std::string> names;
    for (const auto& s : streams)
        names.push_back(s.second);
    return names;
}

// Owns a scratch folder and a drawing for each test. Tests fill the drawing, call Export and then
// look at the result, the recorded messages, the saved request and the file at path; changing path
// beforehand changes the answer the dialog gives.
struct ExchangeTest : ::testing::Test {
    ExchangeTest()
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("exchange-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = (folder / "rc.KXF").string();
    }
    ~ExchangeTest() override
    {
        // The overload with an error code is used so that a failed clean-up does not throw out of
        // the destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Runs the export, answering the dialog with path and noting what it asked.
    ExchangeExportResult Export()
    {
        return ExportBrowserAndEC(*f.drawing, [this](const ExportFileRequest& request) {
            // A count of zero proves that the export stopped before it reached the dialog.
            ++asked;
            request_ = request;
            return std::optional<std::string>(path);
        });
    }
    std::vector<std::uint8_t> StreamBytes(platform::CompoundFile& file, const std::string& name)
    {
        std::unique_ptr<platform::ByteStream> stream;
        EXPECT_EQ(file.openStream(name, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, stream),
                  platform::stg::S_OK)
            << name;
        // A function that returns a value cannot use ASSERT, so a stream that did not open is
        // recorded as a failure above and then read as empty instead of being dereferenced.
        if (!stream)
            return {};
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->length()));
        // Shrinks the buffer to what was really read, so a short read shows up as a difference in
        // size and not as trailing zeros.
        bytes.resize(stream->read(bytes.data(), bytes.size()));
        return bytes;
    }
    std::string ReadString(platform::CompoundFile& file, const std::string& name)
    {
        platform::MemoryStream ms(StreamBytes(file, name));
        symbols::CVersionedArchive ar(ms, platform::Archive::Load);
        return ar.readString();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export runs.
    void WriteOldFile() { std::ofstream(path) << "an older file"; }
    std::string FileText()
    {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test::ExportDrawing f;
    fs::path folder;
    std::string path;
    int asked = 0;
    ExportFileRequest request_;
};

TEST_F(ExchangeTest, OneResistorGivesFourStreamsInOrderAndItsPartMap)
{
    // The proposed file name comes from the drawing's path with its extension changed, so rc.DWG
    // in this folder must lead to a request for rc.KXF.
    f.drawing->SetPathName((folder / "rc.DWG").string(), false);
    f.PlacePart(3, "R1", 0, 0);
    WriteOldFile();
    const ExchangeExportResult result = Export();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_EQ(result.streams, (std::vector<std::string>{"CArchiveEx", "Browser", "EditControls", "PartMap"}));
    EXPECT_EQ(request_.fileName, path);
    EXPECT_EQ(request_.defaultExtension, "KXF");
    EXPECT_EQ(request_.filter, "Exchange Files (*.KXF)|*.KXF||");
    EXPECT_FALSE(request_.confirmOverwrite) << "an existing file is replaced without a question";
    // Both objects must see the archive at version 7, the same number that the CArchiveEx stream
    // holds as four little-endian bytes.
    EXPECT_EQ(f.browser->formatVersionSeen, 7);
    EXPECT_EQ(f.setup->formatVersionSeen, 7);

    std::unique_ptr<platform::CompoundFile> file;
    // The old file was plain text, so opening it as a compound file can succeed only after it has
    // been replaced.
    ASSERT_EQ(platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE, file),
              platform::stg::S_OK)
        << "the older file was replaced";
    std::vector<platform::ElementInfo> elements;
    ASSERT_EQ(file->elements(elements), platform::stg::S_OK);
    EXPECT_EQ(elements.size(), 4u);
    // Checks the file itself, as the list in the result shows only what the export says it wrote.
    EXPECT_EQ(StreamsInFileOrder(path), (std::vector<std::string>{"CArchiveEx", "Browser", "EditControls", "PartMap"}));
    EXPECT_EQ(StreamBytes(*file, "CArchiveEx"), (std::vector<std::uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(ReadString(*file, "Browser"), "browser parts");
    EXPECT_EQ(ReadString(*file, "EditControls"), "set-up statements");

    platform::MemoryStream ms(StreamBytes(*file, "PartMap"));
    symbols::CVersionedArchive ar(ms, platform::Archive::Load);
    CPartMap back;
    back.Serialize(ar);
    ASSERT_EQ(back.m_mapById.size(), 1u);
    EXPECT_EQ(back.m_mapById.at("3")->m_strRefDes, "R1");
    EXPECT_EQ(back.m_mapById.at("3")->m_nPartId, 3);
    // The part does have a name, but the by-name map is left empty in the stream; readers find
    // parts by id.
    EXPECT_TRUE(back.m_mapByName.empty());
    // Nothing may be left over, or writer and reader would disagree on the layout.
    EXPECT_EQ(ar.remainingBytes(), 0u);
}

TEST_F(ExchangeTest, NothingToExportAsksNothingAndWritesNothing)
{
    // A ground and a wire make the drawing non-empty, but neither gives the part map an entry.
    f.PlaceGround(0, 0);
    f.DrawWire(0, 0, 1000, 0);
    const ExchangeExportResult result = Export();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(f.setup->serialized, 0);
}

TEST_F(ExchangeTest, PartsOnlyOnExcludedLayersAreNotExported)
{
    f.PlacePart(3, "R1", 0, 0);
    // The part stays in the drawing; only its layer is switched off in the current configuration.
    f.drawing->CurrentConfig()->SetLayer(f.Layer().m_number, false);
    Export();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ExchangeTest, CancelWritesNothing)
{
    f.PlacePart(3, "R1", 0, 0);
    const ExchangeExportResult result =
        ExportBrowserAndEC(*f.drawing, [](const ExportFileRequest&) { return std::optional<std::string>(); });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.empty());
    EXPECT_TRUE(f.messages.shown.empty());
    // An empty folder also rules out a temporary file left behind by the cancelled export.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(ExchangeTest, AFailedStepIsReportedAndLeavesTheOldFile)
{
    // A false return and an exception must end alike: the same error, one message and no further
    // streams.
    struct Case {
        const char* what;
        bool browserAnswer;
        bool browserThrows;
    } cases[] = {
        {"the browser reports a failed write", false, false},
        {"the browser throws", true, true},
    };
    for (const Case& c : cases) {
        f.PlacePart(3, "R1", 0, 0);
        f.browser->answer = c.browserAnswer;
        f.browser->fail = c.browserThrows;
        // The messages and the set-up count outlive a pass of the loop, so both are reset for the
        // exact counts below to hold.
        f.messages.clear();
        f.setup->serialized = 0;
        WriteOldFile();
        const ExchangeExportResult result = Export();
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.error, "Browser Archive Error") << c.what;
        // Only finished streams are listed, so the failed Browser stream is absent.
        EXPECT_EQ(result.streams, std::vector<std::string>{"CArchiveEx"}) << c.what;
        EXPECT_EQ(f.setup->serialized, 0) << "later streams are not written: " << c.what;
        ASSERT_EQ(f.messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(f.messages.shown[0].text, "Browser Archive Error");
        EXPECT_EQ(f.messages.shown[0].caption, "Archive Error");
        // CArchiveEx had already been written when the browser failed, so the export must not
        // touch the target before all its streams have succeeded.
        EXPECT_EQ(FileText(), "an older file") << c.what;
    }
}

TEST_F(ExchangeTest, AFileThatCannotBeMadeIsReported)
{
    f.PlacePart(3, "R1", 0, 0);
    // The parent folder is never created, so no file can be made at this path.
    path = (folder / "missing" / "rc.KXF").string();
    const ExchangeExportResult result = Export();
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].caption, "Archive Error");
    // Either text passes, since the test does not settle whether the failure appears on creating
    // the file or on committing it.
    EXPECT_TRUE(result.error == "File Creation Error" || result.error == "Error Committing Root Storage")
        << result.error;
    EXPECT_EQ(f.messages.shown[0].text, result.error);
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
} // namespace schematic
