// Update Cache over a drawing of model, subcircuit and code-model parts
// whose libraries change under them.
#include "browser/automation/part_browser.h"
#include "browser/netlist/browser_app.h"
#include "browser/partbrowser/tests/catalog_fixture.h"
#include "browser/partbrowser/update_cache.h"
#include "browser/parts/code_model.h"
#include "browser/parts/component.h"
#include "browser/parts/subckt.h"
#include "browser/tests/fake_drawing.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

using namespace browser;
using namespace browser::testing_catalog;
using platform::CallKind;
using platform::Variant;

namespace {

// The drawing answers CompareSymbols as told and records ReplaceSymbol.
class SymbolDrawing : public browsertest::FakeDrawing {
public:
    // Zero leaves both library parts in the unchanged list. The symbol test sets 2 for a symbol
    // that differs and 3 for one whose pinout differs too.
    int compareAnswer = 0;
    std::vector<std::string> replaced;
    Variant invoke(platform::DispId id, CallKind kind, platform::DispatchArgs args = {}) override
    {
        if (id == 35)
            return Variant::fromInt(compareAnswer);
        if (id == 36) {
            replaced.push_back(args.at(1).toString());
            return Variant::fromInt(1);
        }
        // Other ids keep the base fake's behaviour, so the dirty marks the tests count still come
        // from there.
        return FakeDrawing::invoke(id, kind, std::move(args));
    }
};

// The entry as first placed: two ports and one parameter, gain, with default 1.0.
const char* kCodeModels = "*SRC=LIM1;LIM1;Limiters\r\n*NAME=limit;Limiter;#1 #1\r\n*FAMILY v v\r\n"
                          "*PARAM gain;x;x;1.0;x;no;x;yes\r\n*****\r\n";
// The same entry with a third port, another gain default and an added offset parameter. The *SRC
// line is identical, so a difference shows up as a model change and not as a header change.
const char* kCodeModelsChanged = "*SRC=LIM1;LIM1;Limiters\r\n*NAME=limit;Limiter;#1 #1 #1\r\n*FAMILY v v v\r\n"
                                 "*PARAM gain;x;x;2.0;x;no;x;yes\r\n*PARAM offset;x;x;0;x;no;x;no\r\n*****\r\n";

// A document wired to the fake drawing, holding two library parts (Q1, A1) and two parts without a
// library (Q2, Q3). Members are built in declaration order, so the catalog folder exists before
// the constructor body writes into it.
struct CacheDrawing {
    CatalogRoot root;
    CBrowserApp app;
    browsertest::Drawing d{app};
    std::shared_ptr<SymbolDrawing> drawing = std::make_shared<SymbolDrawing>();
    int transistor = -1;
    int limiter = -1;
    explicit CacheDrawing(const std::string& name) : root(name)
    {
        drawing->browserObject = d.doc.get();
        d.doc->invoke(49, CallKind::Method, {Variant::fromObject(drawing)});
        // The library and its index line must be on disk before Add, which loads the model at
        // once. Each stream is a temporary, closed at the end of its statement, and the index is
        // opened for appending so that the fixture's own entries stay.
        std::ofstream(root.folder + "lib/cm.lib", std::ios::binary) << kCodeModels;
        std::ofstream(root.folder + kPartIndexName, std::ios::binary | std::ios::app)
            << "A0 LIM1 \\cm.lib \\symlib.sym\r\n";
        transistor = Add('Q', "Q2N2222", "..\\lib\\bipolar.lib", "Q1", 1)->partId;
        limiter = Add('A', "LIM1", "..\\lib\\cm.lib", "A1", 0)->partId;
        // An empty library path makes Add skip loading, so the model index is set by hand. Such
        // parts land in notInDatabase, listed under the model's name: Q3 is named "Q" but appears
        // as QN.
        Add('Q', "QLOCAL", "", "Q2", 1)->modelIndex = d.doc->models.FindOrAddModel("QLOCAL");
        // A generic transistor with a model of the drawing's own.
        Add('Q', "Q", "", "Q3", 1)->modelIndex = d.doc->models.FindOrAddModel("QN");
    }
    // The body runs before the members are destroyed, so the drawing's pointer to the document is
    // cleared while the document still exists.
    ~CacheDrawing() { drawing->browserObject = nullptr; }
    // Places a part with the symbol path "old", a value that lets a test see whether Apply wrote a
    // new one. A non-empty library loads the model straight away.
    Part* Add(char letter, const char* name, const char* library, const char* refDes, int modelOnly)
    {
        Part* p = d.doc->CreatePart(letter, 0);
        p->name = name;
        p->libraryPath = library;
        p->refDes = refDes;
        p->symbolPath = "old";
        p->deletedState = 0;
        if (*library)
            p->LoadModelFromLibrary(0, modelOnly);
        return p;
    }
    std::vector<std::string> Texts(const std::vector<CacheEntry>& entries) const
    {
        std::vector<std::string> texts;
        for (const CacheEntry& e : entries)
            texts.push_back(e.text);
        return texts;
    }
};

} // namespace

// With nothing changed, Apply gets an empty index list and must return no text, show no message
// and leave the drawing unmarked. The expected lists put A1 before Q1 although Q1 was placed
// first.
TEST(UpdateCache, MatchingDrawingHasNothingToApply)
{
    platform::ScopedRecordingMessages messages;
    CacheDrawing c("uc_match");
    UpdateCacheModel model(*c.d.doc, InstallDirectory());
    model.Classify();
    EXPECT_TRUE(model.changed().empty());
    EXPECT_EQ(c.Texts(model.unchanged()), (std::vector<std::string>{"A1\tLIM1", "Q1\tQ2N2222"}));
    EXPECT_EQ(c.Texts(model.notInDatabase()), (std::vector<std::string>{"Q2\tQLOCAL", "Q3\tQN"}));
    EXPECT_EQ(model.Apply({}, true), "");
    EXPECT_EQ(c.drawing->dirtyMarks, 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(UpdateCache, ChangedCodeModelTakesTheLibrarysPortsAndParameters)
{
    platform::ScopedRecordingMessages messages;
    CacheDrawing c("uc_code");
    // Opening without the append flag truncates the file, so this replaces the library after the
    // part has already taken its model from it.
    std::ofstream(c.root.folder + "lib/cm.lib", std::ios::binary) << kCodeModelsChanged;
    UpdateCacheModel model(*c.d.doc, InstallDirectory());
    model.Classify();
    ASSERT_EQ(c.Texts(model.changed()), (std::vector<std::string>{"m \tA1\tLIM1"}));
    // ItemData holds a code from bit 28 upwards, here 2 for a changed model, and the part id in
    // the bits below.
    EXPECT_EQ(model.changed()[0].ItemData(), (2u << 28) | static_cast<unsigned>(c.limiter));
    const std::string message = model.Apply({0}, true);
    // The gain default and the extra parameter changed as well, but the port count is what gets
    // reported.
    EXPECT_EQ(message, "A1\tNumber of ports have changed\n");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, std::string(kUpdateCacheReport) + message);
    const auto* limiter = dynamic_cast<AcodeModel*>(c.d.doc->partAt(c.limiter));
    ASSERT_NE(limiter, nullptr);
    EXPECT_EQ(limiter->ports.size(), 3u);
    // A second model compares the drawing with the same changed library. An empty list shows that
    // Apply stored the new text and did not merely report it.
    UpdateCacheModel again(*c.d.doc, InstallDirectory());
    again.Classify();
    EXPECT_TRUE(again.changed().empty());
}

// Answer 2 replaces symbols when the always flag is set and leaves them otherwise. Answer 3 adds
// the "p" mark, replaces them even without the flag and reports each part.
TEST(UpdateCache, NewSymbolsAlwaysOrOnlyForANewPinout)
{
    const struct {
        int compare;
        bool always;
        const char* prefix;
        bool replaced;
        std::string message;
    } cases[] = {
        {2, true, "s ", true, ""},
        {2, false, "s ", false, ""},
        {3, false, "s p ", true, "Q1\tSymbol pinout has changed\nA1\tSymbol pinout has changed\n"},
    };
    for (const auto& k : cases) {
        // The trace number joins both inputs: 21, 20 and 30 for the three cases.
        SCOPED_TRACE(k.compare * 10 + k.always);
        platform::ScopedRecordingMessages messages;
        CacheDrawing c("uc_symbols");
        c.drawing->compareAnswer = k.compare;
        UpdateCacheModel model(*c.d.doc, InstallDirectory());
        model.Classify();
        ASSERT_EQ(model.changed().size(), 2u);
        EXPECT_EQ(model.changed()[0].text, std::string(k.prefix) + "\tA1\tLIM1");
        // Entry 0 is A1 and entry 1 is Q1. Passing {1, 0} gives Q1's line first, so the report
        // follows the order of the indexes and not of the list.
        EXPECT_EQ(model.Apply({1, 0}, k.always), k.message);
        EXPECT_EQ(c.drawing->replaced.size(), k.replaced ? 2u : 0u);
        EXPECT_EQ(c.d.doc->partAt(c.transistor)->symbolPath == model.changed()[1].newSymbol, k.replaced);
        // One mark for each Apply call, not one for each part, and it is expected even in the case
        // where no symbol is replaced.
        EXPECT_EQ(c.drawing->dirtyMarks, 1);
    }
}

TEST(UpdateCache, HeaderFieldsThatDifferSetTheirBits)
{
    std::vector<std::string> fields;
    for (int i = 0; i < 30; ++i)
        fields.push_back("f" + std::to_string(i));
    // Joins the thirty fields with semicolons and appends "x" to the one at the given index; -1
    // matches no index and gives the unchanged header.
    const auto header = [&fields](int changed) {
        std::string line = "*SRC=";
        for (int i = 0; i < static_cast<int>(fields.size()); ++i)
            line += (i ? ";" : "") + fields[static_cast<std::size_t>(i)] + (i == changed ? "x" : "");
        return line;
    };
    const std::string amp = "*SRC=AMP1;AMP1;Amps;Generic;op-amp";
    // Field i sets bit 4 + i, so a new fifth field gives 16 << 4. Blanks around a field don't
    // count, missing fields count as different, and an empty header on either side gives 0. Field
    // 22 still has its own bit, 26, while fields 23 and 29 both set bit 27.
    const struct {
        std::string stored, library;
        unsigned bits;
    } cases[] = {
        {amp, amp, 0},
        {amp, "*SRC=AMP1;AMP1;Amps;Generic;new op-amp", 16u << 4},
        {amp, "*SRC=AMP2 ; AMP1;Amps;  Generic ;op-amp", 16u},
        {amp, "*SRC=AMP1;AMP1;Amps", (16u << 3) | (16u << 4)},
        {"", amp, 0},
        {amp, "", 0},
        {header(-1), header(22), 1u << 26},
        {header(-1), header(23), 1u << 27},
        {header(-1), header(29), 1u << 27},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.library);
        const unsigned bits = HeaderFieldBits(k.stored, k.library);
        EXPECT_EQ(bits, k.bits);
        EXPECT_EQ(bits & ~cacheflag::kHeader, 0u);
    }
}

namespace {

// The description becomes the fifth header field. In the pinout a semicolon separates sections:
// "AMP 1 2" makes one, "AMP 1 2;3 4" two.
std::string AmpLibrary(const std::string& description, const std::string& pinout)
{
    return "*****\r\n*SRC=AMP1;AMP1;Amplifiers;Generic;" + description + "\r\n*pinout " + pinout +
           "\r\n.SUBCKT AMP1 IN OUT\r\nR1 IN OUT 1k\r\n.ENDS\r\n*****\r\n";
}

// A subcircuit call placed from amps.lib whose stored listing keeps its
// entry's header as a comment line, as an older drawing holds it.
xSubckt& PlaceAmplifier(CacheDrawing& c)
{
    std::ofstream(c.root.folder + "lib/amps.lib", std::ios::binary) << AmpLibrary("op-amp", "AMP 1 2");
    std::ofstream(c.root.folder + kPartIndexName, std::ios::binary | std::ios::app)
        << "X0 AMP1 \\amps.lib \\symlib.sym\r\n";
    // The cast is unchecked and relies on the letter X creating an xSubckt.
    auto& x = *static_cast<xSubckt*>(c.d.doc->CreatePart('X', 0));
    x.name = x.modelName = "AMP1";
    x.libraryPath = "..\\lib\\amps.lib";
    x.refDes = "X1";
    x.refNumber = 1;
    x.symbolPath = "old";
    x.deletedState = 0;
    x.LoadModelFromLibrary(0, 0);
    // The qualified name calls SpiceDoc's own version, whatever the document's class may override.
    // It comes after the load, so that the part has its model when it is set up.
    c.d.doc->SpiceDoc::SetupNewPart(x, nullptr, -1);
    SubCkt* record = c.d.doc->subckts.at(x.currentIndex);
    if (record) {
        // The header goes in as the second line of the listing. If the text had no line break,
        // npos + 1 would wrap to 0 and the header would go to the front.
        const std::size_t firstLine = record->text.find('\n') + 1;
        record->text.insert(firstLine, "*SRC=AMP1;AMP1;Amplifiers;Generic;op-amp\r\n");
    }
    return x;
}

// Counts the gates of the package the part belongs to; 0 means that it has no component instance.
std::size_t Sections(CacheDrawing& c, const Part& part)
{
    const ComponentInstance* instance = c.d.doc->InstanceOf(part);
    return instance ? instance->gateParts.size() : 0;
}

} // namespace

TEST(UpdateCache, AnEqualStoredHeaderLeavesThePartUnchanged)
{
    platform::ScopedRecordingMessages messages;
    CacheDrawing c("uc_header_same");
    PlaceAmplifier(c);
    UpdateCacheModel model(*c.d.doc, InstallDirectory());
    model.Classify();
    EXPECT_TRUE(model.changed().empty()) << "the header line is not model text";
    EXPECT_EQ(c.Texts(model.unchanged()), (std::vector<std::string>{"A1\tLIM1", "Q1\tQ2N2222", "X1\tAMP1"}));
}

TEST(UpdateCache, AChangedHeaderFieldIsListedAndApplyReattachesThePart)
{
    platform::ScopedRecordingMessages messages;
    CacheDrawing c("uc_header_changed");
    xSubckt& x = PlaceAmplifier(c);
    ASSERT_EQ(Sections(c, x), 1u);
    // Two things change at once: the description, which is the header's fifth field, and the
    // pinout, which grows to a second section.
    std::ofstream(c.root.folder + "lib/amps.lib", std::ios::binary) << AmpLibrary("dual op-amp", "AMP 1 2;3 4");
    UpdateCacheModel model(*c.d.doc, InstallDirectory());
    model.Classify();
    ASSERT_EQ(c.Texts(model.changed()), (std::vector<std::string>{"f \tX1\tAMP1"}));
    EXPECT_EQ(model.changed()[0].flags & cacheflag::kHeader, 16u << 4);
    // A header change carries the code 6 where the code-model change above carried 2.
    EXPECT_EQ(model.changed()[0].ItemData(), (6u << 28) | static_cast<unsigned>(x.partId));
    EXPECT_EQ(model.Apply({0}, false), "");
    EXPECT_EQ(Sections(c, x), 2u) << "the part's package follows the library's new pinout";
    // The part was placed with a relative path and now holds the entry's path. Reading x here
    // relies on Apply updating the same part object.
    EXPECT_EQ(x.libraryPath, model.changed()[0].library);
    UpdateCacheModel again(*c.d.doc, InstallDirectory());
    again.Classify();
    EXPECT_TRUE(again.changed().empty()) << "the stored listing is the library's now";
}
