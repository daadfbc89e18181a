// The page view's Place Subdrawing command (offscreen): a subdrawing of a
// drawing file chosen in the "Subdrawings" browser lands at the current
// point as one undoable placement; an untitled drawing is to be saved first.
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/subdrawing_browser_dialog.h"
#include "schematic/model/config.h"
#include "schematic/model/part.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/view_geometry.h"
#include "symbols/shape_pin.h"

#include "platform/compound_file.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace schematic {
namespace {

constexpr int kPlaceSubdrawing = 33079;
constexpr int kFirstPartId = 7;

// Hands out part ids for subdrawing instances and records the labels it is
// told; every other call answers nothing.
class FakeBrowser : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override { return m_table; }
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        if (id == 65) { // GetNewPartIdX
            instances.push_back(args.at(0).toString() + " " + args.at(1).toString() + " " + args.at(2).toString());
            return platform::Variant::fromInt(kFirstPartId + static_cast<int>(instances.size()) - 1);
        }
        if (id == 51) // SetLabel
            labels[args.at(0).toInt()] = args.at(1).toString();
        return {};
    }
    std::vector<std::string> instances;
    std::map<int, std::string> labels;

private:
    platform::DispatchTable m_table;
};

// A symbol of two pins 1000 units apart, ending at its second pin.
std::unique_ptr<CDravSymbol> TwoPinSymbol()
{
    auto s = std::make_unique<CDravSymbol>();
    for (const Point32 p : {Point32{0, 0}, Point32{1000, 0}})
        s->m_pins.push_back(std::make_unique<symbols::CShapePin>(p));
    s->m_endPoint = {1000, 0};
    s->m_bounds = {-100, 100, 1100, -100};
    s->m_loaded = true;
    return s;
}

// A folder with the drawing "def.DWG" whose configuration is the
// subdrawing "DIV" (its stream as the drawing writes it), and a page view
// over a drawing "use.DWG" of that folder that is not saved yet.
struct SubdrawingFixture : test::RecordedViewWindow {
    SubdrawingFixture()
    {
        namespace fs = std::filesystem;
        folder = (fs::temp_directory_path() / ("place-subdwg-" + std::to_string(::getpid()))).string() + "/";
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteDefiningDrawing();
        NewDrawing(browser);
        Show();
        view->SetPlacePoint(DrawingToView({30000, -30000}, view->GetZoom()));
    }
    ~SubdrawingFixture() { std::filesystem::remove_all(folder); }

    void WriteDefiningDrawing()
    {
        CDravDrawing def(app, nullptr);
        def.OnNewDocument();
        def.CurrentConfig()->SetSubdrawing("DIV", TwoPinSymbol());
        std::unique_ptr<platform::CompoundFile> file;
        ASSERT_EQ(platform::CompoundFile::create(
                      folder + "def.DWG",
                      platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_TRANSACTED, file),
                  platform::stg::S_OK);
        ASSERT_TRUE(def.CurrentConfig()->SaveSubdrawing(*file));
    }

    // The browser's run: the row of def.DWG's "DIV" is chosen with the
    // button, as the user does.
    int ChooseDiv(CSubdrawingBrowserDlg& dialog)
    {
        ++browserRuns;
        auto* list = FindControl<QTreeWidget>(dialog, CSubdrawingBrowserDlg::kList);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == "def.DWG" && list->topLevelItem(i)->text(1) == "DIV")
                list->setCurrentItem(list->topLevelItem(i));
        dialog.OnOpen();
        return dialog.result();
    }

    std::string folder;
    std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>();
    int browserRuns = 0;
};

TEST(PlaceSubdrawing, TheChosenSubdrawingIsPlacedAtTheCurrentPointAndOneUndoTakesItAway)
{
    SubdrawingFixture f;
    f.drawing->SetPathName(f.folder + "use.DWG", false);
    f.view->runSubdrawingBrowser = [&f](CSubdrawingBrowserDlg& dialog) { return f.ChooseDiv(dialog); };
    EXPECT_TRUE(f.view->UpdateViewCommand(kPlaceSubdrawing).enabled);
    const Point32 place = f.view->PlacePoint();

    ASSERT_TRUE(f.view->OnViewCommand(kPlaceSubdrawing));
    EXPECT_EQ(f.browserRuns, 1);
    EXPECT_TRUE(f.messages.shown.empty()) << "a titled drawing is not asked to be saved";
    const std::vector<CDravSubdrawing*> placed = test::ItemsOf<CDravSubdrawing>(f.Page());
    ASSERT_EQ(placed.size(), 1u);
    CDravSubdrawing& item = *placed[0];
    EXPECT_EQ(item.GetPinCount(), 2);
    EXPECT_EQ(item.m_fileName, "def.DWG") << "kept relative to the using drawing";
    EXPECT_EQ(item.m_configName, "DIV");
    EXPECT_EQ(item.m_partId, kFirstPartId);
    EXPECT_EQ(f.drawing->SymbolUseCount(item.m_symbol), 1) << "one instance uses the subdrawing's symbol once";
    EXPECT_EQ(f.browser->instances, std::vector<std::string>{"DIV def.DWG DIV.SUBDWG"});
    ASSERT_EQ(f.browser->labels.count(kFirstPartId), 1u);
    EXPECT_EQ(f.browser->labels[kFirstPartId], "");
    EXPECT_EQ((Point32{item.m_x, item.m_y}), ViewToDrawing(place, f.view->GetZoom()));
    EXPECT_TRUE(item.m_selected);
    EXPECT_EQ(f.app.LastPlacedItem(), &item);
    EXPECT_EQ(f.view->PlacePoint(), (Point32{place.x + DrawingToView({1000, 0}, f.view->GetZoom()).x, place.y}))
        << "the current point moves on by the symbol's end point";

    f.view->OnViewCommand(test::edit_commands::kUndo);
    EXPECT_TRUE(test::ItemsOf<CDravSubdrawing>(f.Page()).empty());
    EXPECT_TRUE(f.Page().AllItems().empty()) << "the placement was one undo group";
}

TEST(PlaceSubdrawing, AnUntitledDrawingIsAskedToBeSavedUntilTheUserCancels)
{
    SubdrawingFixture f;
    f.view->runSubdrawingBrowser = [&f](CSubdrawingBrowserDlg& dialog) { return f.ChooseDiv(dialog); };
    // OK: the save finds no file name (no file dialog here) and fails, so
    // the question comes again; Cancel ends the command.
    f.messages.answer(platform::id::Ok);
    f.messages.answer(platform::id::Cancel);

    f.view->OnViewCommand(kPlaceSubdrawing);
    ASSERT_EQ(f.messages.shown.size(), 2u);
    for (const auto& m : f.messages.shown) {
        EXPECT_EQ(m.text, "Before placing a subdrawing you must save the current drawing.");
        EXPECT_EQ(m.caption, "Dravmont");
        EXPECT_EQ(m.style, platform::mb::IconWarning | platform::mb::OkCancel);
    }
    EXPECT_EQ(f.browserRuns, 0);
    EXPECT_TRUE(f.Page().AllItems().empty());
    EXPECT_TRUE(f.browser->instances.empty());
}

TEST(PlaceSubdrawing, ABrowserClosedWithoutAChoicePlacesNothing)
{
    SubdrawingFixture f;
    f.drawing->SetPathName(f.folder + "use.DWG", false);
    std::string startFolder;
    f.view->runSubdrawingBrowser = [&startFolder](CSubdrawingBrowserDlg& dialog) {
        startFolder = FindControl<QLineEdit>(dialog, CSubdrawingBrowserDlg::kFolder)->text().toStdString();
        return 0;
    };
    f.view->OnViewCommand(kPlaceSubdrawing);
    EXPECT_EQ(startFolder, f.folder) << "the browser starts in the drawing's folder";
    EXPECT_TRUE(f.Page().AllItems().empty());
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
