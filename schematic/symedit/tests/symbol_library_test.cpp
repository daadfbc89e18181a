// The symbol document's library commands and imports: renames and deletes
// committed only after OK, defragmenting, and the imports of old symbols,
// library symbols and bitmaps, which mark the document modified only when
// they add something.
#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/tests/metafile_builder.h"
#include "symbols/import_7x.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/shape_rect.h"
#include "symbols/tests/old_symbol_file.h"
#include "symbols/tests/scratch_files.h"

#include "symbol_doc_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace symedit;

namespace {

namespace fs = std::filesystem;

class SymbolLibraryTest : public symedittest::SymbolDocFixture {
protected:
    SymbolLibraryTest() : SymbolDocFixture("symedit_library") {}

    // A library whose streams each hold a rectangle and a pin.
    std::string MakeLibrary(const std::string& name, const std::vector<std::string>& streams) const
    {
        CQeOleStorage storage;
        EXPECT_TRUE(storage.Open(Path(name), platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE));
        for (const std::string& stream : streams) {
            symbols::CDravSymbol symbol;
            symbol.m_shapes.push_back(std::make_unique<symbols::CShapeRect>(symbols::Point32{0, 0}, 1000, -500));
            symbol.m_pins.push_back(std::make_unique<symbols::CShapePin>(symbols::Point32{0, -250}));
            symbol.m_bounds = {0, 0, 1000, -500};
            EXPECT_TRUE(symbol.SaveToLibrary(storage, stream));
        }
        EXPECT_TRUE(storage.Commit());
        return Path(name);
    }
    std::vector<std::string> Streams(const std::string& library) const { return symtestfiles::LibraryStreams(library); }
};

TEST_F(SymbolLibraryTest, RenamesAndDeletesReachTheLibraryOnlyAfterOK)
{
    const std::string library = MakeLibrary("parts.sym", {"a", "b"});
    CSymbolDoc doc(settings_, &host_);
    host_.chosenFile = library;
    for (const bool ok : {false, true}) {
        host_.editStreams = [ok](CQeOleStorage& storage) {
            EXPECT_EQ(storage.RenameStream("a", "c"), platform::stg::S_OK);
            EXPECT_EQ(storage.DeleteStream("b"), platform::stg::S_OK);
            return ok;
        };
        EXPECT_EQ(doc.OnEditLibrary(), ok);
        const std::vector<std::string> expected =
            ok ? std::vector<std::string>{"c"} : std::vector<std::string>{"a", "b"};
        EXPECT_EQ(Streams(library), expected);
    }
    ASSERT_FALSE(host_.fileQuestions.empty());
    EXPECT_EQ(host_.fileQuestions[0].title, "Symbol Library");
    EXPECT_EQ(host_.fileQuestions[0].recentSection, "SymPaths");
    EXPECT_TRUE(messages_.shown.empty());

    host_.chosenFile = Write("plain.sym", {'p'});
    EXPECT_FALSE(doc.OnEditLibrary());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"This is not a compound file."}));
    host_.chosenFile.reset();
    EXPECT_FALSE(doc.OnEditLibrary());
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(SymbolLibraryTest, Defragmenting)
{
    const std::string library = MakeLibrary("parts.sym", {"a", "b", "c"});
    CSymbolDoc doc(settings_, &host_);
    struct Case {
        std::string path;
        bool done;
        std::string message;
    };
    const std::vector<Case> cases{
        {library, true, ""},
        {Path("none.sym"), false, Path("none.sym") + " does not exist. Unable to continue."},
        {Write("plain.sym", {'p'}), false, "\"" + Path("plain.sym") + "\" is not a compound file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        messages_.clear();
        host_.chosenFile = c.path;
        EXPECT_EQ(doc.OnDefragment(), c.done);
        const std::vector<std::string> expected =
            c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message};
        EXPECT_EQ(Texts(), expected);
    }
    EXPECT_EQ(Streams(library), (std::vector<std::string>{"a", "b", "c"}));
    symbols::CDravSymbol kept;
    EXPECT_TRUE(kept.LoadFromLibrary(library, "b", true));
    EXPECT_EQ(kept.m_pins.size(), 1u);
}

// Imports add to the symbol and mark it modified; a cancelled or refused
// import leaves the document as it was.
TEST_F(SymbolLibraryTest, ImportsMarkTheDocumentModifiedOnlyWhenTheyAdd)
{
    oldsymtest::OldFile old;
    old.libraryHeader().header("r").body(oldsymtest::Records{}.rect(0, 0, 100, 100).pin(0, 50).b).dwg();
    const std::string oldFile = Write("amp.sym", old.b);
    const std::string library = MakeLibrary("parts.sym", {"npn"});
    const std::string plain = Write("plain.txt", {'n', 'o'});
    const std::string metafile =
        Write("two.emf", symedittest::MetafileBuilder().Record(43, {0, 0, 9, 9}).Record(42, {0, 0, 9, 9}).Bytes());
    const std::string noShapes = Write("none.emf", symedittest::MetafileBuilder().Record(17, {8}).Bytes());
    const std::string truncated =
        Write("cut.emf", symedittest::MetafileBuilder().Record(43, {0, 0, 9, 9}).BytesWithoutEnd());

    enum class Kind { Old, Library, Bitmap, Metafile };
    struct Case {
        std::string name;
        Kind kind;
        std::optional<std::string> file;
        std::optional<std::string> stream;
        bool imported;
        std::size_t shapes, pins;
        std::string message;
    };
    const std::vector<Case> cases{
        {"old symbol", Kind::Old, oldFile, {}, true, 1, 1, ""},
        {"old symbol cancelled", Kind::Old, std::nullopt, {}, false, 0, 0, ""},
        {"not an old symbol", Kind::Old, plain, {}, false, 0, 0, "Not Dravmont7.x symbol file."},
        {"library symbol", Kind::Library, library, "npn", true, 1, 1, ""},
        {"library cancelled", Kind::Library, std::nullopt, "npn", false, 0, 0, ""},
        {"stream cancelled", Kind::Library, library, std::nullopt, false, 0, 0, ""},
        {"no library", Kind::Library, plain, "npn", false, 0, 0, "This is not a compound file."},
        {"bitmap cancelled", Kind::Bitmap, std::nullopt, {}, false, 0, 0, ""},
        {"not a bitmap", Kind::Bitmap, plain, {}, false, 0, 0, "Not Bitmap format file. "},
        {"metafile", Kind::Metafile, metafile, {}, true, 2, 0, ""},
        {"metafile cancelled", Kind::Metafile, std::nullopt, {}, false, 0, 0, ""},
        {"metafile without shapes", Kind::Metafile, noShapes, {}, false, 0, 0, ""},
        {"metafile missing",
         Kind::Metafile,
         Path("gone.emf"),
         {},
         false,
         0,
         0,
         "Open " + Path("gone.emf") + " failed."},
        {"not a metafile", Kind::Metafile, plain, {}, false, 0, 0, "Not an enhanced metafile: it is too short."},
        {"truncated metafile",
         Kind::Metafile,
         truncated,
         {},
         false,
         0,
         0,
         "The metafile is truncated: it ends at byte 112 without an end-of-file record."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        CSymbolDoc doc(settings_, &host_);
        host_.chosenFile = c.file;
        host_.streamName = c.stream;
        bool imported = false;
        switch (c.kind) {
        case Kind::Old: imported = doc.OnImport7xSymbol(); break;
        case Kind::Library: imported = doc.OnImport8xSymbol(); break;
        case Kind::Bitmap: imported = doc.OnImportBitmap(); break;
        case Kind::Metafile: imported = doc.OnImportMetafile(); break;
        }
        EXPECT_EQ(imported, c.imported);
        EXPECT_EQ(doc.IsModified(), c.imported);
        EXPECT_EQ(doc.Symbol().m_shapes.size(), c.shapes);
        EXPECT_EQ(doc.Symbol().m_pins.size(), c.pins);
        if (c.message.empty())
            EXPECT_TRUE(messages_.shown.empty()) << Texts().front();
        else
            EXPECT_EQ(Texts(), (std::vector<std::string>{c.message}));
    }
}

TEST_F(SymbolLibraryTest, ALibrarySymbolImportedTwiceUndoesOneCopyAtATime)
{
    const std::string library = MakeLibrary("parts.sym", {"npn"});
    CSymbolDoc doc(settings_, &host_);
    host_.chosenFile = library;
    host_.streamName = "npn";
    ASSERT_TRUE(doc.OnImport8xSymbol());
    ASSERT_TRUE(doc.OnImport8xSymbol());
    EXPECT_EQ(doc.Symbol().m_shapes.size(), 2u);
    EXPECT_EQ(doc.Symbol().m_pins.size(), 2u);
    EXPECT_TRUE(doc.Symbol().m_shapes[1]->m_selected);
    EXPECT_TRUE(doc.Symbol().m_pins[1]->m_selected);
    EXPECT_EQ(host_.fittedIfOutside, 2);
    ASSERT_EQ(host_.questions.size(), 2u);
    EXPECT_EQ(host_.questions[0].prompt, "Symbol Name");
    EXPECT_FALSE(host_.questions[0].saveMode);
    ASSERT_TRUE(doc.Symbol().Undo());
    EXPECT_EQ(doc.Symbol().m_shapes.size(), 1u);
    EXPECT_EQ(doc.Symbol().m_pins.size(), 1u);

    // The old symbol import adds no undo records.
    oldsymtest::OldFile old;
    old.libraryHeader().header("r").body(oldsymtest::Records{}.rect(0, 0, 10, 10).b).dwg();
    CSymbolDoc fresh(settings_, &host_);
    symbols::COldSymbol reader;
    ASSERT_TRUE(fresh.ImportOldSymbol(Write("one.sym", old.b), reader));
    EXPECT_EQ(fresh.Symbol().m_shapes.size(), 1u);
    EXPECT_TRUE(fresh.Symbol().UndoList().empty());
}

} // namespace
