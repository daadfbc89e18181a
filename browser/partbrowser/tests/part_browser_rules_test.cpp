// The Part Browser's rules over a small catalogue: lists, the chosen part,
// preferred parts, Find, the model tool's shared memory, the preview and
// the help text.
#include "browser/partbrowser/idle_forwarding.h"
#include "browser/partbrowser/model_billboard.h"
#include "browser/partbrowser/part_browser_model.h"
#include "browser/partbrowser/part_find.h"
#include "browser/partbrowser/symbol_preview.h"
#include "browser/partbrowser/tests/catalog_fixture.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace browser;
using namespace browser::testing_catalog;

namespace {

struct Browser {
    CatalogRoot root;
    PartBrowserMemory memory;
    PartBrowserModel model;
    explicit Browser(const std::string& name) : root(name), model(root.catalog(), root.folder, memory) {}
};

} // namespace

TEST(PartBrowserModel, ListsTypesSubTypesAndPartsOfTheDatabase)
{
    platform::ScopedRecordingMessages messages;
    Browser b("pb_lists");
    ASSERT_TRUE(b.model.Open());
    EXPECT_EQ(b.model.TypeNames(), (std::vector<std::string>{"Transistors", "Diodes"}));
    EXPECT_EQ(b.model.SubTypeNames(0), (std::vector<std::string>{"NPN", "PNP"}));
    ASSERT_TRUE(b.model.ShowRemembered());
    EXPECT_EQ(b.model.partTexts(),
              (std::vector<std::string>{"2N2222     NPN general purpose", "2N3904     Small signal NPN",
                                        "BC547      European NPN"}));
    EXPECT_EQ(b.model.partNumber(), "2N2222");
    EXPECT_EQ(b.model.entry().name, "Q2N2222");
    b.model.SelectSubType(1);
    EXPECT_EQ(b.model.partTexts().size(), 2u);
    EXPECT_EQ(b.model.entry().name, "Q2N3906");
    EXPECT_EQ(b.model.entry().subtype, '1');
    b.model.SelectType(1);
    b.model.SelectPart(1);
    EXPECT_EQ(b.model.partNumber(), "1N4001");
    // The libraries are named as this machine names them.
    const std::string libraries = b.model.LibraryText();
    EXPECT_TRUE(libraries.starts_with("SymLib:  /")) << libraries;
    EXPECT_NE(libraries.find(" \r\nModLib:  /"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find('\\'), std::string::npos) << libraries;
    EXPECT_TRUE(messages.shown.empty());
}

TEST(PartBrowserModel, PartWithoutIndexEntryIsNotPlaced)
{
    platform::ScopedRecordingMessages messages;
    Browser b("pb_missing");
    ASSERT_TRUE(b.model.Open());
    b.model.ShowRemembered();
    b.model.SelectSubType(1);
    b.model.SelectPart(1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kPartNotInLibrary);
    EXPECT_FALSE(b.model.partFound());
    EXPECT_EQ(b.model.entry().modelLibrary, kPartNotInLibrary);
    EXPECT_FALSE(b.model.CanPlace());
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(b.model.AddPreferred(), -1);
}

TEST(PartBrowserModel, BrokenCatalogueIsReportedAndRefused)
{
    platform::ScopedRecordingMessages messages;
    Browser b("pb_broken");
    std::ofstream(b.root.folder + kPartDatabaseName, std::ios::binary) << "0000NOTMAGIC";
    EXPECT_FALSE(b.model.Open());
    EXPECT_TRUE(b.model.databaseMissing());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.substr(0, 13), kInvalidFile);
}

TEST(PartBrowserModel, SelectionSurvivesReopeningAndFindOffsetsSelectTheirRecord)
{
    platform::ScopedRecordingMessages messages;
    Browser b("pb_memory");
    ASSERT_TRUE(b.model.Open());
    b.model.ShowRemembered();
    b.model.SelectAtDatabaseOffset(b.root.OffsetOf("1N4001") + 3);
    EXPECT_EQ(b.memory.type, 1);
    EXPECT_EQ(b.memory.part, 1);
    b.model.SelectAtDatabaseOffset(b.root.OffsetOf("2N3906") + 1);
    EXPECT_EQ(b.memory.type, 0);
    EXPECT_EQ(b.memory.subType, 1);
    EXPECT_EQ(b.memory.part, 0);
    PartBrowserModel again(b.root.catalog(), b.root.folder, b.memory);
    ASSERT_TRUE(again.Open());
    ASSERT_TRUE(again.ShowRemembered());
    EXPECT_EQ(again.partNumber(), "2N3906");
    EXPECT_EQ(again.partTexts().size(), 2u);
}

TEST(PartBrowserModel, PreferredListEditsTheCallersMenuAndList)
{
    platform::ScopedRecordingMessages messages;
    Browser b("pb_preferred");
    ASSERT_TRUE(b.model.Open());
    b.model.ShowRemembered();
    EditorMenu menu{{"Browse...", "R1K", std::string(40, 'X')}};
    b.model.FillPreferred(menu);
    EXPECT_EQ(b.model.preferred()[1].size(), kPreferredTextLimit);
    EXPECT_EQ(b.model.AddPreferred(), 2);
    EXPECT_EQ(b.model.RemovePreferred(0), 0);
    EXPECT_TRUE(b.model.preferredChanged());
    std::vector<std::string> app(4, "old");
    b.model.UpdatePreferredMenu(menu, app);
    EXPECT_EQ(menu.items, (std::vector<std::string>{"Browse...", std::string(31, 'X'), "2N2222"}));
    EXPECT_EQ(app, (std::vector<std::string>{std::string(31, 'X'), "2N2222", "", ""}));
}

TEST(PartBrowserModel, PartListTextCutsFieldsAndControlBytes)
{
    const struct {
        std::string record;
        std::string text;
    } cases[] = {
        {"R1;RM;R;0;Resistor  \r", "R1         Resistor"},
        {"LONGPARTNUMBER1;M;X;0;\x01"
         "Desc\x05",
         "LONGPARTNUMBER1 Desc"},
        {"ONLY", "ONLY"},
        {"A;B;C;D;" + std::string(300, 'z'), "A          " + std::string(248, 'z')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartListText(c.record), c.text) << c.record;
}

TEST(PartFind, SearchesForwardAndBackwardByRecord)
{
    platform::ScopedRecordingMessages messages;
    CatalogRoot root("pf_search");
    PartFindModel find;
    ASSERT_TRUE(find.Load(root.catalog().database));
    find.searchText = "npn";
    const long first = find.FindFirst();
    EXPECT_EQ(first, root.OffsetOf("2N2222") + static_cast<long>(std::string("2N2222;Q2N2222;Q;0;").size()) + 1);
    EXPECT_EQ(find.foundName().substr(0, 3), "NPN");
    const long second = find.FindNext();
    EXPECT_GT(second, static_cast<long>(root.OffsetOf("2N3904")));
    EXPECT_LT(second, static_cast<long>(root.OffsetOf("BC547")));
    EXPECT_GT(find.FindNext(), static_cast<long>(root.OffsetOf("BC547")));
    const std::uint32_t last = find.position();
    // The last match: Find Next beeps and keeps the position, every time.
    EXPECT_EQ(find.FindNext(), -1);
    EXPECT_EQ(find.FindNext(), -1);
    EXPECT_EQ(find.position(), last);
    EXPECT_EQ(messages.beeps.size(), 2u);
    const long back = find.FindPrevious();
    EXPECT_GT(back, static_cast<long>(root.OffsetOf("2N3904")));
    EXPECT_LT(back, static_cast<long>(root.OffsetOf("BC547")));
    // Never across the end of a record; letters in any case.
    find.searchText = "purpose\r2N3904";
    EXPECT_EQ(find.FindFirst(), -1);
    find.searchText = "RECTIFIER 1a";
    EXPECT_EQ(find.FindFirst(),
              root.OffsetOf("1N4001") + static_cast<long>(std::string("1N4001;D1N4001;D;0;").size()) + 1);
    // From the first record nothing lies before.
    find.searchText = "2N2222";
    EXPECT_GT(find.FindFirst(), 0);
    EXPECT_EQ(find.FindPrevious(), -1);
    find.searchText.clear();
    EXPECT_EQ(find.FindNext(), -1);
}

TEST(PartFind, ShowAtLineTakesThePartNumberAndUnreadableDatabaseSaysSo)
{
    platform::ScopedRecordingMessages messages;
    CatalogRoot root("pf_line");
    PartFindModel find;
    ASSERT_TRUE(find.Load(root.catalog().database));
    find.ShowAtLine(root.OffsetOf("2N2222"), 2, true);
    EXPECT_EQ(find.searchText, "BC547");
    EXPECT_EQ(find.position(), root.OffsetOf("BC547"));
    find.ShowAtLine(0, -1, true);
    EXPECT_EQ(find.position(), root.OffsetOf("BC547"));
    PartFindModel none;
    EXPECT_FALSE(none.Load(root.folder + "absent.@@@"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kCantStartFind);
}

TEST(ModelEditorBillboard, HandshakeAndRefusedSmallBlock)
{
    platform::ScopedRecordingMessages messages;
    const std::string name = "pb_billboard_" + std::to_string(::getpid());
    ModelEditorBillboard browserSide;
    EXPECT_EQ(browserSide.Open(name, 0), 0);
    browserSide.RequestModelEdit(std::string(5000, 'P'), "lib\\bipolar.lib");
    const std::uint8_t* bytes = browserSide.memory().data();
    EXPECT_EQ(browserSide.state(), ModelEditorBillboard::kEditModel);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 4), "lib\\bipolar.lib");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 516).size(), ModelEditorBillboard::kPartSize - 1);
    EXPECT_FALSE(browserSide.TakeDone());
    // The block is the user's own.
    struct stat info {};
    const std::string file =
        platform::SharedMemory::userFolder() + "/" + platform::SharedMemory::systemName(name).substr(1);
    ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::getuid());
    // The model tool reports done; the browser takes it once.
    ModelEditorBillboard toolSide;
    EXPECT_EQ(toolSide.Open(name, 0), 1);
    toolSide.SetState(ModelEditorBillboard::kDone);
    EXPECT_TRUE(browserSide.TakeDone());
    EXPECT_FALSE(browserSide.TakeDone());
    EXPECT_EQ(toolSide.state(), ModelEditorBillboard::kIdle);
    toolSide.Close();
    browserSide.Close();
    // A block some program holds with fewer bytes is refused, not overrun.
    platform::SharedMemory small;
    ASSERT_TRUE(small.open(name, 100).ok());
    ModelEditorBillboard refused;
    EXPECT_EQ(refused.Open(name, 0), -1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kBillboardFailed);
}

TEST(SymbolPreview, DrawsTheLibrarySymbolFitted)
{
    platform::ScopedRecordingMessages messages;
    Browser b("pb_preview");
    ASSERT_TRUE(b.model.Open());
    b.model.ShowRemembered();
    const PartBrowserModel::PreviewSymbol symbol = b.model.PreviewSymbolOf();
    EXPECT_EQ(symbol.name, "q");
    SymbolPreview preview;
    ASSERT_TRUE(preview.Load(symbol.library, symbol.name, ""));
    QImage picture(200, 160, QImage::Format_RGB32);
    picture.fill(Qt::white);
    double scale = 0;
    {
        QPainter painter(&picture);
        scale = preview.Paint(painter, picture.rect(), 96);
    }
    EXPECT_GT(scale, 0);
    EXPECT_LE(scale, 2.0);
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += picture.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(ink, 50);
    EXPECT_FALSE(preview.Load(symbol.library, "nosuchsymbol", b.root.folder + "absent.sym"));
    EXPECT_TRUE(preview.empty());
}

TEST(PartBrowserModel, EveryBundledPartHasItsEntryAndSymbol)
{
    platform::ScopedRecordingMessages messages;
    const std::string previous = platform::installRoot();
    platform::setInstallRoot(std::string(KORVALEN_ROOT_DIR) + "/");
    {
        PartBrowserMemory memory;
        PartBrowserModel model(InstalledCatalog(), InstallDirectory(), memory);
        ASSERT_TRUE(model.Open());
        ASSERT_TRUE(model.ShowRemembered());
        int parts = 0;
        for (int t = 0; t < static_cast<int>(model.TypeNames().size()); ++t) {
            model.SelectType(t);
            for (int s = 0; s < std::max<int>(1, static_cast<int>(model.SubTypeNames(t).size())); ++s) {
                model.SelectSubType(s);
                for (int p = 0; p < static_cast<int>(model.partTexts().size()); ++p, ++parts) {
                    model.SelectPart(p);
                    SCOPED_TRACE(model.partNumber());
                    EXPECT_TRUE(model.partFound());
                    const PartBrowserModel::PreviewSymbol symbol = model.PreviewSymbolOf();
                    SymbolPreview preview;
                    EXPECT_TRUE(preview.Load(symbol.library, symbol.name, ""));
                    EXPECT_GT(preview.FitScale(200, 160, 96), 0);
                }
            }
        }
        EXPECT_GE(parts, 10);
    }
    platform::setInstallRoot(previous);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(IdleForwarding, ForwardsCountsInTurnUntilTheDrawingHasNoMoreWork)
{
    const struct {
        int busySteps; // how many steps answer that more remains
        std::vector<int> counts;
    } cases[] = {
        {0, {0}},
        {2, {0, 1, 2}},
        {4, {0, 1, 2, 3, 4}},
        {9, {0, 1, 2, 3, 4}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.busySteps);
        std::vector<int> counts;
        int busy = k.busySteps;
        IdleForwarding idle([&](int count) {
            counts.push_back(count);
            return busy-- > 0;
        });
        EXPECT_TRUE(idle.active());
        EXPECT_EQ(idle.Kick(), static_cast<int>(k.counts.size()));
        EXPECT_EQ(counts, k.counts);
    }
}

TEST(IdleForwarding, StoppedOrWithoutADrawingForwardsNothing)
{
    int calls = 0;
    IdleForwarding idle([&](int) { return ++calls > 0; });
    idle.Stop();
    EXPECT_FALSE(idle.active());
    EXPECT_EQ(idle.Kick(), 0);
    EXPECT_EQ(calls, 0);
    IdleForwarding none({});
    EXPECT_FALSE(none.active());
    EXPECT_EQ(none.Kick(), 0);
}

KORVALEN_TEST_APPLICATION(QGuiApplication);
