// The symbol document: saving into libraries and opening again, the failures
// that must answer FALSE, the model tool's request in the shared block, the
// mode flags, the pin-count check and the save question.
#include "common/model_billboard_layout.h"
#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "platform/shared_memory.h"
#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/symbol_request.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/shape_rect.h"
#include "symbols/tests/old_symbol_file.h"
#include "symbols/tests/scratch_files.h"

#include "symbol_doc_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>

using namespace symedit;

namespace {

namespace fs = std::filesystem;

using symedittest::RecordingDocHost;

class CollectingSink : public SubdrawingSymbolSink {
public:
    void SetSubdrawingSymbol(std::unique_ptr<symbols::CDravSymbol> symbol) override
    {
        // Counted apart from the symbol, because a call that passes null and no call at all both
        // leave received empty.
        ++calls;
        received = std::move(symbol);
    }
    int calls = 0;
    std::unique_ptr<symbols::CDravSymbol> received;
};

class SymbolDocTest : public symedittest::SymbolDocFixture {
protected:
    SymbolDocTest() : SymbolDocFixture("symedit_doc")
    {
        // The user folder lies one level below the scratch root, so a name that climbs out with
        // "../" would land in the root, where the test can look for it.
        fs::create_directories(scratch_.Root() / "MySym");
        settings_.userSymbolFolder = Path("MySym");
    }
    static bool LibraryHolds(const std::string& library, const std::string& stream)
    {
        return symtestfiles::LibraryHolds(library, stream);
    }
};

TEST_F(SymbolDocTest, SavedSymbolsOpenAgainFromTheirLibrary)
{
    const std::string library = Path("parts.sym");
    CSymbolDoc doc(settings_, &host_);
    doc.SetTitle("Amp");
    Draw(doc);
    host_.library = LibraryChoice{library, 2};
    host_.streamName = "amp";
    ASSERT_TRUE(doc.DoSave("", true));
    // The proposal is the title with the library extension added: "Amp" becomes "Amp.SYM".
    EXPECT_EQ(host_.proposals, (std::vector<std::string>{"Amp.SYM"}));
    ASSERT_EQ(host_.questions.size(), 1u);
    EXPECT_EQ(host_.questions[0].prompt, "Symbol Name");
    EXPECT_TRUE(host_.questions[0].saveMode);
    EXPECT_EQ(host_.questions[0].library, library);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.StreamName(), "amp");
    EXPECT_EQ(doc.PathName(), library);
    EXPECT_EQ(doc.Title(), "parts.sym") << "the window names the library it was saved in";
    // The recent entry joins library and stream with a backslash. OnOpenDocument takes the same
    // form further down, so an entry can be opened as it stands.
    EXPECT_EQ(host_.recent, (std::vector<std::string>{library + "\\amp"}));
    EXPECT_EQ(host_.markerQuestions, 1); // both markers were missing
    EXPECT_TRUE(LibraryHolds(library, "amp"));

    // Saving again writes the same stream without any dialog.
    doc.SetModifiedFlag(true);
    // With a path given and the stream name known from the first save, neither dialog appears, and
    // the markers now exist, so all three counts stay at one.
    ASSERT_TRUE(doc.DoSave(doc.PathName(), true));
    EXPECT_EQ(host_.proposals.size(), 1u);
    EXPECT_EQ(host_.questions.size(), 1u);
    EXPECT_EQ(host_.markerQuestions, 1);

    // Opened by its symbol path in a new document.
    RecordingDocHost other;
    // A second host starts its counters at zero, and without a drawing the open has to ask for a
    // new one.
    other.hasDrawing = false;
    CSymbolDoc reopened(settings_, &other);
    ASSERT_TRUE(reopened.OnOpenDocument(library + "\\amp"));
    EXPECT_EQ(reopened.Symbol().m_shapes.size(), 1u);
    EXPECT_EQ(reopened.Symbol().m_pins.size(), 2u);
    // The marker added during the save was stored with the symbol. It is not counted in m_shapes,
    // which still holds just the rectangle.
    EXPECT_TRUE(reopened.Symbol().m_startMarker);
    EXPECT_EQ(reopened.StreamName(), "amp");
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_EQ(other.newDrawings, 1);
    EXPECT_EQ(other.aligned, 1);
    // The text after << is evaluated only when the check fails, which is when shown has an entry,
    // so front() is not called on an empty list.
    EXPECT_TRUE(messages_.shown.empty()) << Texts().front();

    // The drawing's automation loads a stream without questions.
    CSymbolDoc loaded(settings_, &other);
    ASSERT_TRUE(loaded.LoadSymbol(library, "amp"));
    EXPECT_EQ(loaded.Symbol().m_pins.size(), 2u);
    EXPECT_EQ(loaded.PathName(), library);
    EXPECT_EQ(loaded.Title(), "parts.sym");
    EXPECT_EQ(other.fitted, 1);
    // Neither a missing stream nor a missing file brings up a message here, and both leave the
    // stream name of the symbol loaded before. The checks below rely on that earlier successful
    // load.
    EXPECT_FALSE(loaded.LoadSymbol(library, "none"));
    EXPECT_FALSE(loaded.LoadSymbol(Path("missing.sym"), "amp"));
    EXPECT_EQ(loaded.StreamName(), "amp");
    EXPECT_TRUE(messages_.shown.empty());
}

// Every failure of a save or an open answers FALSE, with its message, and the
// document stays modified.
TEST_F(SymbolDocTest, FailuresAnswerFalse)
{
    const std::string library = Path("parts.sym");
    struct Case {
        std::string name;
        std::string path;                    // given to DoSave
        std::optional<LibraryChoice> chosen; // the file dialog's answer
        std::optional<std::string> stream;   // the name dialog's answer
        std::string message;                 // empty: none
    };
    // Each path is empty, so each case goes through the dialogs: first the library, then the
    // stream name. The name of 40 characters fails because a compound file allows at most 31 for
    // an entry.
    const std::vector<Case> cases{
        {"library dialog cancelled", "", std::nullopt, "amp", ""},
        {"name dialog cancelled", "", LibraryChoice{library, 1}, std::nullopt, ""},
        {"stream cannot be made", "", LibraryChoice{library, 1}, std::string(40, 'n'), "Unable to open symbol."},
        {"folder missing", "", LibraryChoice{Path("none/parts.sym"), 1}, "amp",
         Path("none/parts.sym") + " does not exist. Unable to continue."},
        {"folder as library", "", LibraryChoice{Path("MySym"), 1}, "amp",
         "Unrecognized error saving " + Path("MySym") + ". Unable to continue."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        // A new document for each case keeps a path or stream name from one case out of the next,
        // which the check for an empty StreamName needs.
        CSymbolDoc doc(settings_, &host_);
        Draw(doc);
        host_.library = c.chosen;
        host_.streamName = c.stream;
        EXPECT_FALSE(doc.DoSave(c.path, true));
        EXPECT_TRUE(doc.IsModified());
        // The name from the dialog is not kept when the save fails, even in the cases where the
        // dialog did give one.
        EXPECT_EQ(doc.StreamName(), "");
        // (The storage's own name check may speak before the document.)
        if (c.message.empty()) {
            EXPECT_TRUE(messages_.shown.empty());
        } else {
            ASSERT_FALSE(messages_.shown.empty());
            EXPECT_EQ(messages_.shown.back().text, c.message);
            EXPECT_EQ(messages_.shown.back().caption, "Symbol Editor");
        }
    }
}

// A write that cannot reach the disk: the library's file may not grow.
TEST_F(SymbolDocTest, AFailedWriteIsNoSave)
{
    const std::string library = Path("full.sym");
    // The library must exist before the limit is set, because the limit is worked out from its
    // size, and its first stream is the content that has to survive.
    ASSERT_TRUE(SaveNewSymbol(library, "first"));
    CSymbolDoc doc(settings_, &host_);
    Draw(doc);
    // Only the stream name changes. The library answer is still the one SaveNewSymbol left in the
    // host, so this save adds a second stream to the same file.
    host_.streamName = "amp";
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error the document can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The copy keeps the hard limit, and only the soft one is lowered, so the old value can be put
    // back without special rights. A library of 4096 bytes would give a limit of 4095.
    rlimit small = old;
    // No file may reach the size of the library as it is: the library with
    // one stream more cannot be written.
    small.rlim_cur = static_cast<rlim_t>(fs::file_size(library) - 1);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so the result is only stored here and checked after
    // the limit and the handler are restored. An ASSERT in between would leave the test early and
    // pass the small limit on to later tests.
    const bool saved = doc.DoSave("", true);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Unable to save symbol."}));
    EXPECT_FALSE(LibraryHolds(library, "amp"));
    // The failed save leaves the earlier stream readable, so a full disk does not cost the user
    // the symbols already in the library.
    EXPECT_TRUE(LibraryHolds(library, "first"));
}

TEST_F(SymbolDocTest, OpeningFailuresAnswerFalse)
{
    const std::string library = Path("parts.sym");
    ASSERT_TRUE(SaveNewSymbol(library, "amp"));
    // Five bytes of text cannot be a compound file, so the open fails on the file itself, before
    // the stream name matters.
    const std::string plain = Write("plain.sym", {'p', 'l', 'a', 'i', 'n'});

    CSymbolDoc doc(settings_, &host_);
    EXPECT_FALSE(doc.OnOpenDocument(plain + "\\amp"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"This is not a compound file."}));

    // A library some other writer holds cannot be opened.
    messages_.clear();
    {
        // The writer lives only in this block. It must be closed before the next open, which needs
        // the library to be readable again.
        CQeOleStorage writer;
        ASSERT_TRUE(writer.Open(library, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE));
        // The host is shared with the save above, so the check compares with the count taken just
        // before the open and not with a fixed number.
        const int activatedBefore = host_.activated;
        EXPECT_FALSE(doc.OnOpenDocument(library + "\\amp"));
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Unable to open library file."}));
        EXPECT_EQ(messages_.shown[0].caption, "Symbol Editor");
        EXPECT_EQ(host_.activated, activatedBefore + 1);
    }
    // A stream the library does not hold, and a cancelled name question.
    messages_.clear();
    // The library opens this time and only the stream is missing, so the message speaks of the
    // symbol and not of the library file.
    EXPECT_FALSE(doc.OnOpenDocument(library + "\\none.x"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Unable to open symbol."}));
    messages_.clear();
    host_.streamName.reset();
    // A path without a stream part makes the document ask for the name, with saveMode false.
    // Cancelling that question fails the open without a message.
    EXPECT_FALSE(doc.OnOpenDocument(library));
    EXPECT_TRUE(messages_.shown.empty());
    ASSERT_FALSE(host_.questions.empty());
    EXPECT_FALSE(host_.questions.back().saveMode);
    // After four failed opens the document is still empty: none of them left part of a symbol
    // behind.
    EXPECT_TRUE(doc.Symbol().m_shapes.empty());
}

TEST_F(SymbolDocTest, DeclinedDefaultMarkersStayForTheNextSave)
{
    CSymbolDoc doc(settings_, &host_);
    Draw(doc);
    host_.acceptMarkers = false;
    host_.library = LibraryChoice{Path("parts.sym"), 3};
    host_.streamName = "amp";
    // The answer no ends the save before the library dialog, hence no proposals, but the default
    // markers are already in the symbol by then.
    EXPECT_FALSE(doc.DoSave("", true));
    EXPECT_TRUE(doc.Symbol().m_startMarker);
    EXPECT_TRUE(doc.Symbol().m_endMarker);
    EXPECT_TRUE(host_.proposals.empty());
    // acceptMarkers is still false. The save passes because both markers now exist and the
    // question is not asked again.
    EXPECT_TRUE(doc.DoSave("", true));
    EXPECT_EQ(host_.markerQuestions, 1);
}

// The model tool's request: served into the user's symbol folder, and only
// under a plain file name.
TEST_F(SymbolDocTest, TheModelToolsRequestIsServedInsideTheUserFolder)
{
    oldsymtest::OldFile old;
    old.libraryHeader().header("r").body(oldsymtest::Records{}.rect(100, 200, 300, 0).pin(100, 100).b).dwg();
    const std::string oldFile = Write("amp.sym", old.b);

    // Without the block: only the import.
    {
        CSymbolDoc doc(settings_, &host_);
        ASSERT_TRUE(doc.OnOpenDocument(oldFile));
        EXPECT_EQ(doc.Symbol().m_shapes.size(), 1u);
        EXPECT_EQ(doc.Symbol().m_pins.size(), 1u);
        // Importing leaves nothing to undo, and the document has no stream name afterwards, since
        // the old file is not a library it could be saved back to under a name.
        EXPECT_TRUE(doc.Symbol().UndoList().empty());
        EXPECT_EQ(doc.StreamName(), "");
        EXPECT_FALSE(doc.MarkModifiedAfterFit());
    }

    // The symbol name runs from behind "*SYM=" to the first space, so this text asks for the
    // stream "OPAMP1" and the remaining words are passed over.
    const std::string text = "*SYM=OPAMP1 and more words";
    platform::SharedMemory block;
    // The size asked for is the fixed part plus the 26 characters of the text; no terminating zero
    // is counted or copied.
    ASSERT_TRUE(block.open(common::model_billboard::kName, common::model_billboard::kFixedSize + text.size()).ok());
    auto put = [&](const std::string& library, std::int32_t request) {
        // The whole block is zeroed first, so the library name ends in a zero and a short name is
        // not followed by the rest of a longer one from the case before.
        std::fill_n(block.data(), block.size(), std::uint8_t{0});
        std::memcpy(block.data() + common::model_billboard::kLibraryOffset, library.data(), library.size());
        std::memcpy(block.data() + common::model_billboard::kTextOffset, text.data(), text.size());
        std::memcpy(block.data() + common::model_billboard::kSymbolRequestOffset, &request, 4);
    };
    auto requestWord = [&] {
        std::int32_t v = 0;
        // Copying the bytes works at any offset, while reading through an int32 pointer would need
        // the block and the offset to be aligned.
        std::memcpy(&v, block.data() + common::model_billboard::kSymbolRequestOffset, 4);
        return v;
    };

    struct Case {
        std::string libraryText;
        std::int32_t request;
        std::string stored; // the file in the user folder; empty: none
        bool markAfterFit;
        bool refused;
    };
    // Request 2 is the one that gets served: "models.lib" is stored as "models.SYM". A relative or
    // an absolute path out of the folder is refused with one message. Request 0 stores nothing and
    // only sets the mark for the first fit.
    const std::vector<Case> cases{
        {"models.lib", 2, "models.SYM", false, false},
        {"../escape.lib", 2, "", false, true},
        {Path("escape.lib"), 2, "", false, true},
        {"models.lib", 0, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.libraryText + " " + std::to_string(c.request));
        // The test compares the complete folder listing, so files of the case before have to go.
        fs::remove_all(settings_.userSymbolFolder);
        fs::create_directories(settings_.userSymbolFolder);
        messages_.clear();
        put(c.libraryText, c.request);
        EXPECT_EQ(IsSymbolRequestPending(), c.request == 2);
        CSymbolDoc doc(settings_, &host_);
        // The request must be in the block before this call, which reads it. The open succeeds
        // even when the request is refused, because the import does not depend on it.
        ASSERT_TRUE(doc.OnOpenDocument(oldFile));
        EXPECT_EQ(doc.MarkModifiedAfterFit(), c.markAfterFit);
        // The first fit to the page takes the mark; a second one finds none.
        const bool modifiedBefore = doc.IsModified();
        doc.TakeMarkModifiedAfterFit();
        EXPECT_EQ(doc.IsModified(), modifiedBefore || c.markAfterFit);
        EXPECT_FALSE(doc.MarkModifiedAfterFit());
        // The word is back at zero whether the request was served or refused, so opening another
        // file does not serve it a second time.
        EXPECT_EQ(requestWord(), 0);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(settings_.userSymbolFolder))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, c.stored.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.stored});
        if (!c.stored.empty()) {
            EXPECT_TRUE(LibraryHolds((fs::path(settings_.userSymbolFolder) / c.stored).string(), "OPAMP1"));
            EXPECT_EQ(doc.StreamName(), "OPAMP1");
        }
        EXPECT_EQ(messages_.shown.size(), c.refused ? 1u : 0u);
        // Both refused names would have ended up here, in the scratch root beside the user folder.
        EXPECT_FALSE(fs::exists(Path("escape.SYM")));
    }
    block.close();

    CSymbolDoc doc(settings_, &host_);
    // The same rule on file names holds when the function is called directly. The document is
    // empty, so the two results differ only because of the name.
    EXPECT_FALSE(doc.SaveToUserLibrary("amp", "../amp.SYM"));
    EXPECT_FALSE(fs::exists(Path("amp.SYM")));
    EXPECT_TRUE(doc.SaveToUserLibrary("amp", "mine.SYM"));
    EXPECT_TRUE(LibraryHolds((fs::path(settings_.userSymbolFolder) / "mine.SYM").string(), "amp"));
}

TEST_F(SymbolDocTest, ModesFlagsAndThePinCount)
{
    CSymbolDoc doc(settings_, &host_);
    // Keep modified holds the flag; a drawing part's replace follows it.
    doc.m_keepModified = true;
    doc.m_editsDrawingPart = true;
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.m_replaceAllowed);
    // With m_keepModified set, the document stays modified, but m_replaceAllowed follows the value
    // passed in and not the flag that is held.
    doc.SetModifiedFlag(false);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.m_replaceAllowed);
    doc.m_keepModified = false;
    doc.SetModifiedFlag(false);
    EXPECT_FALSE(doc.IsModified());

    doc.SetPageSize(30000, 40000);
    EXPECT_EQ(host_.extent, (symbols::Point32{30000, 40000}));
    Draw(doc);
    // The drawn shapes, the two required pins, the page size and the drawing-part mode are all set
    // so that OnNewDocument has something to reset; the checks below go through them.
    doc.ShowEditor(2);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.Symbol().m_shapes.empty());
    EXPECT_TRUE(doc.Symbol().UndoList().empty());
    EXPECT_EQ(doc.PageWidth(), kDefaultPageWidth);
    EXPECT_EQ(doc.RequiredPins(), 0);
    EXPECT_FALSE(doc.m_editsDrawingPart);
    EXPECT_FALSE(doc.IsModified());

    struct Case {
        int required;
        bool make;
        bool answer;
        int calls;
        bool symbol;
        std::size_t messages;
    };
    Draw(doc); // two pins
    // The pin count matters only when a symbol is to be made. With two pins, 2 required and make
    // set passes a symbol to the sink; 3 required shows the message and makes no call. Without
    // make the sink is called with null whatever the count.
    for (const Case& c : {Case{2, true, true, 1, true, 0}, Case{2, false, true, 1, false, 0},
                          Case{3, true, false, 0, false, 1}, Case{3, false, true, 1, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.required) + (c.make ? " make" : ""));
        messages_.clear();
        CollectingSink sink;
        doc.ShowEditor(c.required);
        EXPECT_EQ(doc.CheckPinCount(sink, c.make), c.answer);
        EXPECT_EQ(sink.calls, c.calls);
        EXPECT_EQ(sink.received != nullptr, c.symbol);
        ASSERT_EQ(messages_.shown.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(messages_.shown[0].text, "The subdrawing requires a symbol with 3 pins.\nThis symbol has 2.");
            EXPECT_EQ(messages_.shown[0].caption, "Dravmont Error");
        }
    }
}

TEST_F(SymbolDocTest, TheSaveQuestion)
{
    struct Case {
        int answer;
        bool noCancel;
        bool chooses; // the file dialog gives a library
        bool mayGo;
    };
    // Cancel keeps the user in the document, and No lets him go unsaved. Yes depends on the save:
    // with a library he may go, with the file dialog cancelled he may not. Under noCancel he may
    // go even though that save failed.
    const std::vector<Case> cases{
        {platform::id::Cancel, false, true, false}, {platform::id::No, false, true, true},
        {platform::id::Yes, false, true, true},     {platform::id::Yes, false, false, false},
        {platform::id::Yes, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.noCancel ? " noCancel" : "") + (c.chooses ? " chooses" : ""));
        messages_.clear();
        CSymbolDoc doc(settings_, &host_);
        doc.SetTitle("Amp");
        Draw(doc);
        // Both branches need a common type, and nullopt does not convert to a LibraryChoice, so
        // the choice is wrapped in an optional by hand.
        host_.library = c.chooses ? std::optional<LibraryChoice>(LibraryChoice{Path("q.sym"), 1}) : std::nullopt;
        host_.streamName = "amp";
        messages_.answer(c.answer);
        const int activatedBefore = host_.activated;
        EXPECT_EQ(doc.SaveModifiedPrompt(c.noCancel), c.mayGo);
        // The frame is brought to the front only when the user has to stay with this document.
        EXPECT_EQ(host_.activated, activatedBefore + (c.mayGo ? 0 : 1));
        ASSERT_FALSE(messages_.shown.empty());
        EXPECT_EQ(messages_.shown[0].text, "Save changes to Amp?");
        // The style may carry more than the buttons, so the mask picks out the button bits before
        // they are compared.
        EXPECT_EQ(messages_.shown[0].style & platform::mb::ButtonMask,
                  c.noCancel ? platform::mb::YesNo : platform::mb::YesNoCancel);
    }
    CSymbolDoc clean(settings_, &host_);
    messages_.clear();
    EXPECT_TRUE(clean.SaveModifiedPrompt(false));
    EXPECT_TRUE(messages_.shown.empty());

    // The name the question shows.
    clean.SetTitle("Title");
    EXPECT_EQ(clean.PromptName(), "Title");
    // Once a path is set, its file name is shown in place of the title. With both empty the name
    // falls back to "Untitled".
    clean.SetPathName("/lib/parts.sym");
    EXPECT_EQ(clean.PromptName(), "parts.sym");
    clean.SetTitle("");
    clean.SetPathName("");
    EXPECT_EQ(clean.PromptName(), "Untitled");
}

} // namespace
