// Opening a 7.x drawing made by the test: its parts come from a part index of
// a scratch install root (placed with the library symbol, turned as the old
// drawing shows it) or keep their old picture; a continuation and a wire
// join them; the old file is left as it was.
#include "browser/automation/part_browser.h"
#include "browser/parts/part_index.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/editor_shell.h"
#include "schematic/document/old_drawing_parts.h"
#include "schematic/model/art.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "setup/edit_controls.h"
#include "symbols/drav_shape.h"
#include "symbols/shape_line.h"
#include "symbols/shape_pin.h"
#include "symbols/tests/old_symbol_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace schematic;

namespace {

// Points of a converted picture in steps of 2.54 mm (100 old units); the
// old file holds y downwards.
struct GridPoint {
    std::int16_t x, y;
};
constexpr std::int32_t kStep = 254;

std::int16_t OldX(std::int32_t x)
{
    return static_cast<std::int16_t>(x * 100);
}
std::int16_t OldY(std::int32_t y)
{
    return static_cast<std::int16_t>(-y * 100);
}

// The old drawing's nets: IN between R1 and Q1, OUT at the continuation.
constexpr std::int16_t kNodeIn = 1, kNodeOut = 2, kNodeC = 3;

// The picture of a three-pin part: a stroke from pin 0 to the body and the
// pins (on IN, C and ground), the whole turned by an orientation code.
oldsymtest::Records ThreePinPicture(int code, bool extraPin = false)
{
    const std::vector<GridPoint> pins{{0, 0}, {3, 2}, {3, -2}};
    const std::int16_t nodes[] = {kNodeIn, kNodeC, 0};
    oldsymtest::Records r;
    const Point32 a = symbols::OrientPoint(code, 0, 0), b = symbols::OrientPoint(code, 2, 0);
    r.line(OldX(a.x), OldY(a.y), OldX(b.x), OldY(b.y));
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const Point32 q = symbols::OrientPoint(code, pins[i].x, pins[i].y);
        r.pin(OldX(q.x), OldY(q.y), nodes[i]);
    }
    if (extraPin)
        r.pin(OldX(1), OldY(1), kNodeC);
    return r;
}

// A two-pin part from (0, 0) (OUT) to (4, 0) (IN).
oldsymtest::Records TwoPinPicture()
{
    oldsymtest::Records r;
    r.rect(OldX(1), OldY(1), OldX(3), OldY(-1)).pin(0, 0, kNodeOut).pin(OldX(4), 0, kNodeIn);
    return r;
}

void AddEntry(oldsymtest::OldFile& file, const std::string& code, const std::string& name, oldsymtest::Records body,
              GridPoint at, const std::string& attribute = {}, const std::string& text = {})
{
    body.place(OldX(at.x), OldY(at.y));
    file.header(code, name, !attribute.empty(), true).body(body.b);
    if (!text.empty())
        file.textBlock(1, text);
    if (!attribute.empty())
        file.extension(attribute).extensionEnd();
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    return platform::readWholeFile(path);
}

class OldDrawingConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            browser::RegisterBrowserClass();
            return setup::RegisterVantroClass();
        }();
        (void)registered;
        std::string pattern = (fs::temp_directory_path() / "old_drawing_XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        savedRoot_ = platform::installRoot();
        // The scratch root's index names one part, QCONV, and its symbol.
        std::ofstream(folder_ + "/index.@@@", std::ios::binary)
            << "C:\\LIB\r\nC:\\SYM\r\nQ0 QCONV \\conv.lib \\conv.sym\r\n";
        platform::setInstallRoot(folder_);
        browser::PartIndexEntry entry;
        ASSERT_TRUE(browser::LookupPartIndex("QCONV", entry));
        librarySymbolName_ = browser::GetPartSymbolPath(entry);
    }
    void TearDown() override
    {
        app_.Shell().CloseOpenedDrawings();
        platform::setInstallRoot(savedRoot_);
        fs::remove_all(folder_);
    }

    // The library's symbol: the three-pin picture as drawn unturned.
    void AddLibrarySymbol(CDravDrawing& drawing)
    {
        oldsymtest::OldFile file;
        AddEntry(file, "q", "Q9", ThreePinPicture(0), {0, 0}, "QCONV");
        file.dwg();
        symbols::COldSymbol reader;
        std::map<std::string, std::unique_ptr<symbols::CEditSymbol>> pictures;
        int labels = 0;
        ASSERT_TRUE(reader.ConvertDrawingBytes(file.b, pictures, labels));
        ASSERT_TRUE(pictures.count("Q9"));
        drawing.AddLibrarySymbol(librarySymbolName_, pictures["Q9"]->Duplicate());
    }

    // Q1 (turned by the code), R1 from Q1's pin 0 leftwards to a
    // continuation OUT; a wire up from Q1's pin 1 with a voltage test point
    // on it, a ground on Q1's pin 2 and a current test point on R1's body.
    std::string WriteFixture(int code, bool extraPin = false)
    {
        oldsymtest::OldFile file;
        AddEntry(file, "q", "Q1", ThreePinPicture(code, extraPin), {10, -10}, "QCONV");
        AddEntry(file, "r", "R1", TwoPinPicture(), {6, -10});
        oldsymtest::Records flag;
        flag.line(0, 0, OldX(-1), 0).pin(0, 0, kNodeOut);
        AddEntry(file, "z", "OUT", flag, {6, -10});
        AddEntry(file, "w", "", oldsymtest::Records().line(0, 0, 0, OldY(2)), {13, -8});
        AddEntry(file, "o", "", oldsymtest::Records(), {13, -12});
        for (const auto& [name, at] : {std::pair{"TP1", GridPoint{13, -7}}, std::pair{"TP2", GridPoint{8, -10}}})
            AddEntry(file, "y", name, oldsymtest::Records().line(0, 0, OldX(1), OldY(1)).pin(0, 0, 0), at);
        AddEntry(file, "a", "T1", oldsymtest::Records().text(0, 0), {2, -2}, {}, "AMPLIFIER");
        AddEntry(file, "a", "T2", oldsymtest::Records().rect(0, 0, OldX(1), OldY(-1)), {2, -4});
        file.dwg();
        const std::string path = folder_ + "/amp.D1";
        WriteBytes(path, file.b);
        // The control text, so that the conversion asks nothing about it.
        std::ofstream(folder_ + "/amp.cnt", std::ios::binary) << ".tran 1n 1u\r\n";
        return path;
    }

    template <typename Item>
    std::vector<Item*> ItemsOf(CDravDrawing& drawing)
    {
        std::vector<Item*> found;
        for (const auto& item : drawing.Pages().front()->FindLayer(0)->Items())
            if (auto* typed = dynamic_cast<Item*>(item.get()))
                found.push_back(typed);
        return found;
    }

    CDravPart* PartNamed(CDravDrawing& drawing, const std::string& refDes)
    {
        auto* doc = dynamic_cast<browser::PartBrowser*>(drawing.Browser().Object());
        for (CDravPart* p : ItemsOf<CDravPart>(drawing))
            if (doc && doc->partAt(p->m_partId) && doc->partAt(p->m_partId)->refDes == refDes)
                return p;
        return nullptr;
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages_.shown)
            texts.push_back(m.text);
        return texts;
    }

    std::unique_ptr<CDravDrawing> Open(const std::string& path, bool withGroundSymbol = true)
    {
        auto drawing = std::make_unique<CDravDrawing>(app_);
        drawing->OnNewDocument();
        AddLibrarySymbol(*drawing);
        auto ground = std::make_unique<CDravSymbol>();
        ground->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
        ground->m_shapes.push_back(std::make_unique<symbols::CShapeLine>(Point32{-200, -100}, Point32{200, -100}));
        ground->m_bounds = {-200, 0, 200, -100};
        ground->m_loaded = true;
        if (withGroundSymbol)
            drawing->AddLibrarySymbol(BuiltinSymbolPath(kGroundSymbolName), std::move(ground));
        messages_.clear();
        messages_.answer(platform::id::Yes);
        EXPECT_TRUE(drawing->OnOpenDocument(path));
        return drawing;
    }

    std::string folder_;
    std::string savedRoot_;
    std::string librarySymbolName_;
    platform::ScopedRecordingMessages messages_;
    CDravApp app_;
};

TEST(OldSymbolNames, KindAndValue)
{
    EXPECT_EQ(MakeOldSymbolName("r", ""), "*r");
    EXPECT_EQ(MakeOldSymbolName("q", "QCONV"), "*q.QCONV");
}

// Every orientation of the old picture is found, and the part's pins land
// where the old drawing had them.
TEST_F(OldDrawingConversion, PartsTakeTheLibrarySymbolTurnedAsDrawn)
{
    for (int code : {0, 1, 2, 3, 5, 6, 7, 8}) {
        SCOPED_TRACE(code);
        const std::string path = WriteFixture(code);
        const std::vector<std::uint8_t> before = ReadBytes(path);
        std::unique_ptr<CDravDrawing> drawing = Open(path);
        CDravPart* q = PartNamed(*drawing, "Q1");
        ASSERT_TRUE(q);
        EXPECT_EQ(drawing->GetSymbolName(q->m_symbol), librarySymbolName_);
        EXPECT_EQ(q->m_orientation, code);
        const Point32 origin{25400 + 10 * kStep, -25400 - 10 * kStep};
        const std::vector<GridPoint> pins{{0, 0}, {3, 2}, {3, -2}};
        ASSERT_EQ(q->GetPinCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const Point32 turned = symbols::OrientPoint(code, pins[i].x * kStep, pins[i].y * kStep);
            EXPECT_EQ(q->GetPinPoint(i, false), (Point32{origin.x + turned.x, origin.y + turned.y})) << "pin " << i;
        }
        for (const std::string& text : MessageTexts())
            EXPECT_EQ(text.find("orientation"), std::string::npos) << text;
        EXPECT_EQ(ReadBytes(path), before);
        drawing.reset();
        app_.Shell().CloseOpenedDrawings();
    }
}

// A part not in the index keeps its old picture; the continuation and the
// parts share the nets the old drawing drew; labels are the old names.
TEST_F(OldDrawingConversion, PartsWithoutLibraryEntryKeepTheirPictureAndNets)
{
    std::unique_ptr<CDravDrawing> drawing = Open(WriteFixture(0));
    CDravPart* q = PartNamed(*drawing, "Q1");
    CDravPart* r = PartNamed(*drawing, "R1");
    ASSERT_TRUE(q);
    ASSERT_TRUE(r);
    EXPECT_EQ(drawing->GetSymbolName(r->m_symbol), "*r");
    EXPECT_EQ(drawing->Browser().GetPartSymbol(r->m_partId), "*r");
    EXPECT_EQ(r->m_orientation, 0);
    EXPECT_EQ(r->GetPinPoint(1, false), q->GetPinPoint(0, false));
    const std::vector<CDravContinue*> flags = ItemsOf<CDravContinue>(*drawing);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0]->GetPinPoint(0, false), r->GetPinPoint(0, false));
    EXPECT_EQ(drawing->GetSymbolName(flags[0]->m_symbol), "*z");
    // Pins on the same point share a net, the two ends of R1 do not.
    EXPECT_EQ(r->GetPinNode(1, false), q->GetPinNode(0, false));
    EXPECT_EQ(flags[0]->GetPinNode(0, false), r->GetPinNode(0, false));
    EXPECT_NE(r->GetPinNode(0, false), r->GetPinNode(1, false));
    EXPECT_GT(r->GetPinNode(0, false), 0);
    EXPECT_GT(r->GetPinNode(1, false), 0);
    EXPECT_NE(q->GetPinNode(1, false), r->GetPinNode(1, false));
    // The ground holds Q1's pin 2; the voltage test point reads the wire's
    // node (Q1's pin 1), the current test point is R1's.
    EXPECT_EQ(q->GetPinNode(2, false), 0);
    const std::vector<CDravGround*> grounds = ItemsOf<CDravGround>(*drawing);
    ASSERT_EQ(grounds.size(), 1u);
    EXPECT_EQ(drawing->SymbolUseCount(grounds[0]->m_symbol), 1);
    EXPECT_LT(grounds[0]->m_rect.left, grounds[0]->m_rect.right);
    const std::vector<CDravTestPoint*> probes = ItemsOf<CDravTestPoint>(*drawing);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->GetPinNode(0, false), q->GetPinNode(1, false));
    EXPECT_GT(probes[0]->GetPinNode(0, false), 0);
    // The old control text reached the set-up object.
    EXPECT_NE(drawing->Setup().GetEditControlsText("").find(".tran 1n 1u"), std::string::npos)
        << drawing->Setup().GetEditControlsText("");
    // Both test points are in the netlist under their old names.
    const std::string netlist = drawing->Browser().GetDravmont(drawing->CurrentConfigNumber(), 0);
    EXPECT_NE(netlist.find("\r\n*#alias tp1 "), std::string::npos) << netlist;
    EXPECT_NE(netlist.find("\r\n*#alias itp2 "), std::string::npos) << netlist;
    const std::vector<CDravCPTestPt*> currents = ItemsOf<CDravCPTestPt>(*drawing);
    ASSERT_EQ(currents.size(), 1u);
    EXPECT_EQ(currents[0]->m_part, r);
    // Nothing but the question whether to convert.
    ASSERT_EQ(MessageTexts().size(), 1u) << MessageTexts().back();
    EXPECT_NE(MessageTexts()[0].find("Do you want to convert it?"), std::string::npos);
    // The old text became a free label in its font, the old drawing an art item.
    std::vector<CDravLabel*> texts;
    for (CDravLabel* label : ItemsOf<CDravLabel>(*drawing))
        if (label->m_kind == kLabelFree)
            texts.push_back(label);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetShownText(), "AMPLIFIER");
    EXPECT_EQ(texts[0]->GetFont()->height, -150);
    EXPECT_EQ((Point32{texts[0]->m_x, texts[0]->m_y}), (Point32{25400 + 2 * kStep, -25400 - 2 * kStep}));
    const std::vector<CDravArt*> art = ItemsOf<CDravArt>(*drawing);
    ASSERT_EQ(art.size(), 1u);
    EXPECT_EQ(art[0]->m_symbol->m_shapes.size(), 1u);
    ASSERT_TRUE(r->GetPartLabel());
    EXPECT_EQ(drawing->m_overridePath, folder_ + "/amp.DWG");
}

// An old picture that fits the library symbol in no orientation: the user is
// told, and the part keeps the picture as drawn so its pins stay in place.
TEST_F(OldDrawingConversion, PictureThatFitsNoOrientationIsReportedAndKept)
{
    std::unique_ptr<CDravDrawing> drawing = Open(WriteFixture(1, true));
    CDravPart* q = PartNamed(*drawing, "Q1");
    ASSERT_TRUE(q);
    EXPECT_EQ(drawing->GetSymbolName(q->m_symbol), "*q.QCONV");
    EXPECT_EQ(q->m_orientation, 0);
    EXPECT_EQ(q->GetPinCount(), 4);
    const std::vector<std::string> texts = MessageTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Part 'Q1' has wrong orientation.\r\nPlease rotate it manually."),
              texts.end());
}

// Without a ground symbol the grounds cannot be drawn: the user is told
// which drawing lost them, and the rest is converted.
TEST_F(OldDrawingConversion, MissingGroundSymbolIsReported)
{
    const std::string path = WriteFixture(0);
    std::unique_ptr<CDravDrawing> drawing = Open(path, false);
    EXPECT_TRUE(ItemsOf<CDravGround>(*drawing).empty());
    EXPECT_TRUE(PartNamed(*drawing, "Q1"));
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "The ground symbol cannot be loaded: the grounds of\r\n" + path +
                            "\r\nare left out. Please place them again.");
}

} // namespace
