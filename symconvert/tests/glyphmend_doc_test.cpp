// The converter's document: old single-symbol files and old libraries written
// by the test, converted into symbol libraries that are read back.
#include "platform/message_service.h"
#include "schematic/symedit/symbol_doc.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/symbol.h"
#include "symbols/tests/old_symbol_file.h"
#include "symbols/tests/scratch_files.h"
#include "symconvert/glyphmend_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

using namespace symconvert;
using oldsymtest::OldFile;
using oldsymtest::Records;

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh fixture, and with it its own scratch folder object and a message service
// that records messages, so the tests can check their texts and prepare answers.
class GlyphmendDocTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        return scratch_.Write(name, bytes);
    }
    // A single-symbol file of one rectangle.
    std::string WriteSymbolFile(const std::string& name, std::int16_t size) const
    {
        OldFile f;
        // The header's name is "r" for each file, while the tests expect streams called after the
        // files; this shows that the name inside the file is not used. The pin sits on the
        // rectangle's corner at (0, 0).
        f.libraryHeader().header("r").body(Records{}.rect(0, 0, size, size).pin(0, 0).b).dwg();
        return Write(name, f.b);
    }
    bool HasLine(const CGlyphmendDoc& doc, const std::string& line) const
    {
        const auto& log = doc.LogLines();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    std::vector<std::string> Streams(const std::string& library) const { return symtestfiles::LibraryStreams(library); }

    symtestfiles::ScratchFolder scratch_{"glyphmend_doc"};
    platform::ScopedRecordingMessages messages_;
};

TEST_F(GlyphmendDocTest, SymbolFilesBecomeStreamsNamedAfterTheFiles)
{
    // The two sizes differ so that the streams can be told apart when they are read back: 100 must
    // come out 254 wide and 200 must come out 508 wide, both 2.54 times the size in the file.
    const std::string a = WriteSymbolFile("a.sym", 100);
    const std::string b = WriteSymbolFile("b.sym", 200);
    const std::string plain = Write("plain.sym", {'n', 'o', 't', ' ', 'o', 'l', 'd'});
    const std::string library = Path("new.sym");

    CGlyphmendDoc doc;
    std::vector<std::string> heard;
    doc.SetLineListener([&](const std::string& line) { heard.push_back(line); });
    // The unusable file stands between two good ones, so the test also shows that the loop goes on
    // after it and that it does not turn the outcome into Failed.
    EXPECT_EQ(doc.ConvertSymbolFiles({a, plain, b}, library), ConversionOutcome::Finished);
    EXPECT_EQ(Streams(library), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(HasLine(doc, a + " has been converted."));
    EXPECT_TRUE(HasLine(doc, "***" + plain + " is not a QeDravmont4 symbol file. ***"));
    EXPECT_TRUE(HasLine(doc, "a has been saved to " + library + "\\a"));
    // The skipped file is not counted.
    EXPECT_TRUE(HasLine(doc, "2 symbols have been converted and saved."));
    EXPECT_EQ(doc.SavedCount(), 2);
    EXPECT_EQ(doc.LogLines().back(), "");
    // The listener must have heard the same lines in the same order, the empty closing line
    // included.
    EXPECT_EQ(heard, doc.LogLines());

    // Each stream loads as a symbol with the file's rectangle and pin.
    for (const auto& [name, width] : {std::pair{"a", 254}, std::pair{"b", 508}}) {
        symbols::CDravSymbol symbol;
        ASSERT_TRUE(symbol.LoadFromLibrary(library, name, true)) << name;
        // Asserted rather than expected, because the next line takes the first element.
        ASSERT_EQ(symbol.m_shapes.size(), 1u);
        const auto* rect = platform::objectCast<symbols::CShapeRect>(symbol.m_shapes[0].get());
        ASSERT_TRUE(rect);
        const symbols::Rect32 r = rect->GetBoundingRect();
        EXPECT_EQ(r.right - r.left, width) << name;
        EXPECT_EQ(symbol.m_pins.size(), 1u);
    }

    // Converting again finds both streams and leaves them alone.
    doc.ClearLog();
    // The log was emptied just before, so the lines looked for below can only come from this
    // second run.
    EXPECT_EQ(doc.ConvertSymbolFiles({a, b}, library), ConversionOutcome::Finished);
    EXPECT_TRUE(HasLine(doc, "a is existing stream."));
    EXPECT_TRUE(HasLine(doc, "b is existing stream."));
    EXPECT_TRUE(HasLine(doc, "Converting finished."));
    EXPECT_TRUE(HasLine(doc, "0 symbols have been converted and saved."));
    EXPECT_EQ(doc.LogLines().front(), "CONVERT Dravmont4 SYMBOL FILE...... ");
    // Neither run may have shown a message: an unusable input file and an existing stream are
    // matters for the log alone.
    EXPECT_TRUE(messages_.shown.empty());

    // Nothing to convert: nothing stored, a failure.
    EXPECT_EQ(doc.ConvertSymbolFiles({plain}, Path("other.sym")), ConversionOutcome::Failed);
    // The log still holds the second run's lines, but that run ended with "Converting finished.",
    // so this line must be from the last one.
    EXPECT_TRUE(HasLine(doc, "Converting Failed."));
}

TEST_F(GlyphmendDocTest, LibraryEntriesBecomeStreamsNamedByTheirCodes)
{
    OldFile f;
    f.header("R1").body(Records{}.rect(0, 0, 100, 50).pin(0, 25).pin(100, 25).b);
    // The two lines meet at (10, 0); further down they are expected back as a single polyline
    // shape.
    f.header("C").body(Records{}.line(0, 0, 10, 0).line(10, 0, 10, 10).b);
    // Neither this entry nor the Q after it may leave a stream: the list expected below holds just
    // C and R.1.
    f.header("\xff").body(Records{}.rect(0, 0, 9, 9).b);
    f.header("Q").body(Records{}.rect(0, 0, 9, 9).b).dwg();
    const std::string old = Write("old.lib", f.b);
    const std::string library = Path("converted.sym");

    CGlyphmendDoc doc;
    EXPECT_EQ(doc.ConvertLibraryFile(old, library), ConversionOutcome::Finished);
    EXPECT_EQ(Streams(library), (std::vector<std::string>{"C", "R.1"}));
    // The log names the entry by its code R1, while the path at the end of the line carries the
    // stream name R.1.
    EXPECT_TRUE(HasLine(doc, "R1 has been saved to " + library + "\\R.1"));
    EXPECT_TRUE(HasLine(doc, "Converting Finished."));
    symbols::CDravSymbol r1;
    ASSERT_TRUE(r1.LoadFromLibrary(library, "R.1", true));
    EXPECT_EQ(r1.m_pins.size(), 2u);
    // The symbol editor opens the converted symbols by their symbol paths.
    symedit::CSymbolDoc editor(symedit::SymbolDocSettings{});
    ASSERT_TRUE(editor.OnOpenDocument(library + "\\R.1"));
    EXPECT_EQ(editor.StreamName(), "R.1");
    EXPECT_EQ(editor.Symbol().m_shapes.size(), 1u);
    EXPECT_EQ(editor.Symbol().m_pins.size(), 2u);
    ASSERT_TRUE(editor.OnOpenDocument(library + "\\C"));
    ASSERT_EQ(editor.Symbol().m_shapes.size(), 1u);
    EXPECT_TRUE(platform::objectCast<symbols::CShapePolyLn>(editor.Symbol().m_shapes[0].get()));
    EXPECT_TRUE(messages_.shown.empty());

    // Again: the streams exist and stay.
    EXPECT_EQ(doc.ConvertLibraryFile(old, library), ConversionOutcome::Finished);
    EXPECT_TRUE(HasLine(doc, "R.1 is existing stream."));
    // The count belongs to the latest write only; the two streams of the first run are not carried
    // over.
    EXPECT_EQ(doc.SavedCount(), 0);
}

TEST_F(GlyphmendDocTest, RefusalsAndTheirMessages)
{
    CGlyphmendDoc doc;
    const std::string plain = Write("plain.lib", {'x', 'y'});
    // The input is checked before the target is opened, which is why no out.sym may exist
    // afterwards.
    EXPECT_EQ(doc.ConvertLibraryFile(plain, Path("out.sym")), ConversionOutcome::NotOldLibrary);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, plain + " is not Dravmont4 Symbol Lib file.");
    // The document is new, so the whole log can be compared: heading, result and the empty closing
    // line.
    EXPECT_EQ(doc.LogLines(),
              (std::vector<std::string>{"CONVERT Dravmont4 LIB FILE...... ", "Converting Failed.", ""}));
    EXPECT_FALSE(fs::exists(Path("out.sym")));

    // A target that is no compound file, and the question answered No: the
    // file keeps its bytes and nothing is converted.
    const std::string a = WriteSymbolFile("a.sym", 100);
    const std::string notes = Write("notes.sym", {'k', 'e', 'e', 'p'});
    messages_.clear();
    messages_.answer(platform::id::No);
    EXPECT_EQ(doc.ConvertSymbolFiles({a}, notes), ConversionOutcome::Failed);
    // The first message is the question about converting the target, the second the report that it
    // could not be opened.
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[1].text, "Unable to open library file.");
    // The four bytes written above, so the refused target has kept its length.
    EXPECT_EQ(fs::file_size(notes), 4u);
    // A folder as the target.
    messages_.clear();
    EXPECT_EQ(doc.ConvertSymbolFiles({a}, Path("")), ConversionOutcome::Failed);
    // Only the last message is checked; how many come before it is left open.
    ASSERT_FALSE(messages_.shown.empty());
    EXPECT_EQ(messages_.shown.back().text, "Unable to open library file.");

    // A file given as its own target is skipped.
    const std::string self = WriteSymbolFile("self.sym", 100);
    // Failed is right either way: a target that does not open ends the write, and one that does
    // has its single entry skipped, so nothing is stored.
    EXPECT_EQ(doc.ConvertSymbolFiles({self}, self), ConversionOutcome::Failed);
}

TEST(GlyphmendStreamNames, CodesGetAPointBeforeALastDigit)
{
    // Besides the usual codes, the cases cover a digit with nothing before it, an empty code,
    // codes without a digit, and 0 as the digit.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"R1", "R.1"}, {"C", "C"}, {"Q2", "Q.2"}, {"1", ".1"}, {"", ""}, {"AB", "AB"}, {"D0", "D.0"}};
    for (const auto& [code, stream] : cases)
        EXPECT_EQ(CGlyphmendDoc::StreamNameForCode(code), stream) << code;
}

// Damaged libraries convert what they can and never crash.
TEST_F(GlyphmendDocTest, DamagedLibrariesNeverCrash)
{
    // The undamaged library mixes many kinds of records, so that the changed bytes can fall into
    // different parts of the reader.
    OldFile f;
    f.header("R1", {}, true).body(Records{}.text(1, 2).line(0, 0, 10, 0).pin(0, 0).rect(0, 0, 5, 5).b);
    f.textBlock(2, "T").extension("v").extensionEnd();
    f.header("C").body(Records{}.fixed(1, 26, 0, 0, 50, 50).fixed(2, 10, 0, 0, 30, 0).b).dwg();
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 150; ++round) {
        // Each round starts from the intact bytes, so damage does not pile up.
        std::vector<std::uint8_t> bytes = f.b;
        // Changes at most six bytes, as a position may be drawn twice. The index stays below size
        // - 3, which leaves the last three bytes untouched.
        for (int k = 0; k < 6; ++k)
            bytes[rng() % (bytes.size() - 3)] = static_cast<std::uint8_t>(rng());
        const std::string old = Write("damaged.lib", bytes);
        // A target of its own for each round, so that streams of an earlier round cannot be found
        // as existing.
        const std::string library = Path("damaged_" + std::to_string(round) + ".sym");
        CGlyphmendDoc doc;
        const ConversionOutcome outcome = doc.ConvertLibraryFile(old, library);
        // Finished and Failed are both accepted; the damage must only not make the file pass for
        // something other than an old library.
        EXPECT_NE(outcome, ConversionOutcome::NotOldLibrary);
        // Two entries were written, so no more than two symbols may be saved.
        EXPECT_LE(doc.SavedCount(), 2);
        // When no target was created this does nothing, as fs::remove only returns false for a
        // missing file.
        fs::remove(library);
    }
}

} // namespace
