// The "Border and Title Block" dialog offscreen: its fields from a border
// record, the unit buttons, what OK refuses and with which text, the values
// it gives back, the title block preference, Browse and Place on Drawing.
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/ui/border_dialog.h"

#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/page.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/symbol.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// A view that shows the drawing's first page and notes what it was asked
// to redraw.
struct PageView : CDravView {
    // Not owned: points into the drawing's page list, and SetUp fills it before a dialog gets the
    // view.
    CDravPage* page = nullptr;
    // Borrowed pointers in the order of the calls. The placing test finds the new title block
    // through this list, so an entry may be read only while its item is alive.
    std::vector<CDravDrwgItem*> invalidated;
    CDravPage* GetPage() const override { return page; }
    void InvalidateItemInAllPanes(CDravDrwgItem& item) override { invalidated.push_back(&item); }
};

class BorderDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests write the title block preference, so the temporary hive has to be in place
        // first. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(hive.made());
        drawing->OnNewDocument();
        view.page = drawing->Pages().front().get();
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which TearDown deletes whole.
        folder = fs::temp_directory_path() / ("border-dialog-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Shows the dialog without a modal loop, so a test can work the controls, call accept() itself
    // and then read result(). The title block field is filled from the preference by the time this
    // returns; a test that wants a certain title block must write the preference before it calls
    // Open.
    std::unique_ptr<CBorderDlg> Open(int units, BorderRecord record)
    {
        auto dialog = std::make_unique<CBorderDlg>(drawing.get(), &view);
        dialog->SetUnits(units);
        dialog->LoadBorderRecord(record);
        dialog->show();
        return dialog;
    }
    // The cast is unchecked: the id must belong to a line edit here, and to a check box, radio
    // button or push button in ButtonOf.
    static QLineEdit* Edit(CBorderDlg& d, int id) { return static_cast<QLineEdit*>(d.Control(id)); }
    static QAbstractButton* ButtonOf(CBorderDlg& d, int id) { return static_cast<QAbstractButton*>(d.Control(id)); }
    // A dialog that refused OK still has its initial result, Rejected, so this tells a refusal
    // from a close through OK.
    static bool Accepted(const CBorderDlg& d) { return d.result() == QDialog::Accepted; }

    // A symbol library holding one title block of the name.
    std::string MakeLibrary(const std::string& name)
    {
        // EXPECT is used throughout this function, because the ASSERT macros return without a
        // value and do not compile in a function that returns a string.
        const std::string path = (folder / "titles.sym").string();
        CQeOleStorage lib;
        // In transacted mode the writes reach the file with Commit, so it has to come after
        // SaveToLibrary and before Close. The create flag replaces a library left by an earlier
        // call.
        EXPECT_TRUE(lib.Create(path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_CREATE |
                                         platform::STGM_TRANSACTED));
        symbols::CDravSymbol symbol;
        // Recognisable bounds: the placing test compares them with the placed symbol's to prove
        // that it was read from this library.
        symbol.m_bounds = {-3000, 1000, 0, 0};
        EXPECT_TRUE(symbol.SaveToLibrary(lib, name));
        EXPECT_TRUE(lib.Commit());
        lib.Close();
        return path;
    }

    // The order of the members matters, as they are destroyed in reverse: the view that points at
    // a page goes before the drawing, the drawing before the app it was built on, and the
    // temporary hive last.
    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    PageView view;
    fs::path folder;
};

TEST_F(BorderDialogTest, FieldsComeFromTheBorderRecordAndTheTitleBlockPreference)
{
    ASSERT_TRUE(platform::writeProfileString("Drav5", "Preferences", "TitleBlock", "lib.sym /TB"));
    // Distances are hundredths of a millimetre, 2540 to the inch and 1000 to the centimetre: 762
    // reads 0.3 in inches and 0.762 in centimetres. A point is about 34.8 of them, so 35 reads 1,
    // 348 reads 10 and 696 reads 20.
    struct Case {
        int units;
        BorderRecord record;
        const char* distance;
        const char* points;
    } cases[] = {
        {0, {348, 762, true, false}, "0.3", "10"},
        {1, {348, 762, true, true}, "0.762", "10"},
        {0, {35, 1270, false, true}, "0.5", "1"},
        {1, {696, 10160, true, false}, "10.16", "20"},
    };
    for (const Case& c : cases) {
        auto d = Open(c.units, c.record);
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(Edit(*d, CBorderDlg::kDistance)->text(), c.distance);
        EXPECT_EQ(Edit(*d, CBorderDlg::kLineWidth)->text(), c.points);
        EXPECT_EQ(ButtonOf(*d, CBorderDlg::kInches)->isChecked(), c.units == 0);
        EXPECT_EQ(ButtonOf(*d, CBorderDlg::kCentimetres)->isChecked(), c.units == 1);
        EXPECT_EQ(ButtonOf(*d, CBorderDlg::kShowBorder)->isChecked(), c.record.showBorder);
        EXPECT_EQ(ButtonOf(*d, CBorderDlg::kShowCoordinates)->isChecked(), c.record.showCoordinates);
        // Without a border its three fields are greyed.
        for (int id : {CBorderDlg::kDistance, CBorderDlg::kLineWidth, CBorderDlg::kShowCoordinates})
            EXPECT_EQ(d->Control(id)->isEnabled(), c.record.showBorder) << id;
        EXPECT_EQ(Edit(*d, CBorderDlg::kTitleBlock)->text(), "lib.sym /TB");
        // Read-only because the title block is chosen through Browse and not typed.
        EXPECT_TRUE(Edit(*d, CBorderDlg::kTitleBlock)->isReadOnly());
    }
}

TEST_F(BorderDialogTest, ShowBorderGreysAndEnablesItsFields)
{
    // Starts with the border off, so the first click switches it on and the second off again. One
    // field is looked at each way; the table in the test above covers all three.
    auto d = Open(0, {348, 762, false, false});
    ButtonOf(*d, CBorderDlg::kShowBorder)->click();
    EXPECT_TRUE(d->Control(CBorderDlg::kDistance)->isEnabled());
    ButtonOf(*d, CBorderDlg::kShowBorder)->click();
    EXPECT_FALSE(d->Control(CBorderDlg::kLineWidth)->isEnabled());
}

TEST_F(BorderDialogTest, UnitButtonsConvertTheStoredDistanceNotTheTypedText)
{
    auto d = Open(0, {348, 762, true, false});
    // This text is lost on the unit change. Converting it would give 5.08; the 0.762 expected
    // below is the record's 762 in centimetres.
    Edit(*d, CBorderDlg::kDistance)->setText("2");
    ButtonOf(*d, CBorderDlg::kCentimetres)->click();
    EXPECT_EQ(Edit(*d, CBorderDlg::kDistance)->text(), "0.762");
    EXPECT_EQ(d->GetUnits(), 1);
    ButtonOf(*d, CBorderDlg::kCentimetres)->click(); // the same unit again changes nothing
    EXPECT_EQ(Edit(*d, CBorderDlg::kDistance)->text(), "0.762");

    // The other way round: 2540 is 2.54 centimetres, which becomes exactly 1 inch.
    auto e = Open(1, {348, 2540, true, false});
    ButtonOf(*e, CBorderDlg::kInches)->click();
    EXPECT_EQ(Edit(*e, CBorderDlg::kDistance)->text(), "1");
    EXPECT_EQ(e->GetUnits(), 0);
}

TEST_F(BorderDialogTest, OkRefusesBadValuesWithTheirTextAndStaysOpen)
{
    // The limits themselves pass: 1 and 20 points, 0.3 and 4 inches, 0.76 and 10.16 centimetres.
    // The refused rows lie just outside them, or are no numbers at all.
    struct Case {
        int units;
        bool border;
        const char* points;
        const char* distance;
        const char* text; // nullptr: accepted
        const char* caption;
        // Compared only in refused rows with the border on, since a greyed field cannot take the
        // focus.
        int focused;
    } cases[] = {
        {0, true, "0", "0.5", "Please enter an integer between 1 and 20.", "Dravmont", CBorderDlg::kLineWidth},
        {0, true, "21", "0.5", "Please enter an integer between 1 and 20.", "Dravmont", CBorderDlg::kLineWidth},
        {0, true, "ten", "0.5", "Please enter an integer.", "Dravmont", CBorderDlg::kLineWidth},
        {0, true, "10", "half", "Please enter a number.", "Dravmont", CBorderDlg::kDistance},
        {0, true, "10", "0.29", "Please select distance value < 4 and > 0.3", "Border Information",
         CBorderDlg::kDistance},
        // Checked even when no border is shown.
        {0, false, "10", "5", "Please select distance value < 4 and > 0.3", "Border Information",
         CBorderDlg::kDistance},
        {1, true, "10", "0.75", "Please select distance value < 10.16 and > 0.76", "Border Information",
         CBorderDlg::kDistance},
        {1, true, "10", "10.17", "Please select distance value < 10.16 and > 0.76", "Border Information",
         CBorderDlg::kDistance},
        {0, true, "1", "0.3", nullptr, nullptr, 0},
        {0, true, "20", "4", nullptr, nullptr, 0},
        {1, false, "10", "0.76", nullptr, nullptr, 0},
        {1, true, "10", "10.16", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.points) + " / " + c.distance);
        messages.clear();
        // Each row gets a new dialog with a valid record, so the typed texts alone decide between
        // refusal and acceptance.
        auto d = Open(c.units, {348, 1270, c.border, false});
        if (c.border) {
            Edit(*d, CBorderDlg::kLineWidth)->setText(c.points);
            Edit(*d, CBorderDlg::kDistance)->setText(c.distance);
        } else {
            // Greyed fields still hold what the record gave; set through
            // the border box so that they can be typed in.
            ButtonOf(*d, CBorderDlg::kShowBorder)->click();
            Edit(*d, CBorderDlg::kLineWidth)->setText(c.points);
            Edit(*d, CBorderDlg::kDistance)->setText(c.distance);
            ButtonOf(*d, CBorderDlg::kShowBorder)->click();
        }
        // Called directly, as the OK button would. On a refusal it returns with the dialog still
        // open and one message recorded.
        d->accept();
        if (!c.text) {
            EXPECT_TRUE(Accepted(*d));
            EXPECT_TRUE(messages.shown.empty());
            continue;
        }
        EXPECT_FALSE(Accepted(*d));
        EXPECT_TRUE(d->isVisible());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].caption, c.caption);
        if (c.border) {
            // The dialog's own focusWidget() names the child that last asked for the focus, so the
            // check also holds offscreen, where the window need not be active.
            EXPECT_EQ(d->focusWidget(), d->Control(c.focused));
        }
    }
}

TEST_F(BorderDialogTest, OkGivesTheValuesBackInHundredthsOfAMillimetre)
{
    // 0.5 inch times 2540 and 1.27 centimetres times 1000 both give 1270. 4 inches give 10160, the
    // upper limit; 1 point is 34.8, rounded to 35.
    struct Case {
        int units;
        const char* points;
        const char* distance;
        std::int32_t lineWidth;
        std::int32_t distanceUnits;
    } cases[] = {
        {0, "10", "0.5", 348, 1270},
        {1, "10", "1.27", 348, 1270},
        {0, "1", "4", 35, 10160},
        {1, "20", "0.76", 696, 760},
    };
    for (const Case& c : cases) {
        auto d = Open(c.units, {35, 1270, true, false});
        Edit(*d, CBorderDlg::kLineWidth)->setText(c.points);
        Edit(*d, CBorderDlg::kDistance)->setText(c.distance);
        // The record has the coordinates off, so this click switches them on and
        // GetShowCoordinates() has a change to report.
        ButtonOf(*d, CBorderDlg::kShowCoordinates)->click();
        d->accept();
        ASSERT_TRUE(Accepted(*d)) << c.distance;
        EXPECT_EQ(d->GetLineWidth(), c.lineWidth) << c.points;
        EXPECT_EQ(d->GetDistance(), c.distanceUnits) << c.distance;
        EXPECT_EQ(d->GetUnits(), c.units);
        EXPECT_TRUE(d->GetShowBorder());
        EXPECT_TRUE(d->GetShowCoordinates());
    }
}

TEST_F(BorderDialogTest, AnEmptyTitleBlockLeavesThePreferenceAndAChosenOneIsStored)
{
    auto d = Open(0, {348, 1270, true, false});
    // Written after the dialog opened, so its title block field does not hold this text. OK must
    // not replace the preference with the field's content.
    ASSERT_TRUE(platform::writeProfileString("Drav5", "Preferences", "TitleBlock", "old.sym /OLD"));
    d->accept();
    ASSERT_TRUE(Accepted(*d));
    EXPECT_EQ(platform::getProfileString("Drav5", "Preferences", "TitleBlock", ""), "old.sym /OLD");

    const std::string library = MakeLibrary("TB1");
    auto e = Open(0, {348, 1270, true, false});
    // The two callbacks stand in for the file dialog and the symbol question, so Browse runs
    // without a user. The first one refers to library, which has to outlive the dialog.
    e->SetLibraryChooser([&] { return std::optional<std::string>(library); });
    e->SetStreamNamePrompt([](const CQeOleStorage::StreamNameRequest&) { return std::optional<std::string>("TB1"); });
    e->OnBrowse();
    // The choice is kept as one text: the library's path, a space, a slash and the symbol's name.
    EXPECT_EQ(Edit(*e, CBorderDlg::kTitleBlock)->text().toStdString(), library + " /TB1");
    e->accept();
    ASSERT_TRUE(Accepted(*e));
    EXPECT_EQ(platform::getProfileString("Drav5", "Preferences", "TitleBlock", ""), library + " /TB1");
}

TEST_F(BorderDialogTest, BrowseRefusesWhatIsNoLibraryAndKeepsTheChoiceOnCancel)
{
    const std::string library = MakeLibrary("TB1");
    const std::string text = (folder / "plain.sym").string();
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // Browse opens it.
    std::ofstream(text) << "not a library";
    ASSERT_TRUE(platform::writeProfileString("Drav5", "Preferences", "TitleBlock", "old.sym /OLD"));
    auto d = Open(0, {348, 1270, true, false});
    // Both callbacks read these variables by reference, so the loop changes the answers without
    // installing new callbacks.
    std::optional<std::string> chosen;
    std::optional<std::string> answer;
    d->SetLibraryChooser([&] { return chosen; });
    d->SetStreamNamePrompt([&](const CQeOleStorage::StreamNameRequest&) { return answer; });

    // One dialog goes through all the steps, so each one starts from what the step before left
    // behind. A missing file gets the same message as a file that is no library.
    struct Step {
        std::optional<std::string> file;
        std::optional<std::string> symbol;
        const char* message; // nullptr: none
    } steps[] = {
        {std::nullopt, std::string("TB1"), nullptr}, // the file dialog cancelled
        {text, std::string("TB1"), "This is not a compound file."},
        {(folder / "missing.sym").string(), std::string("TB1"), "This is not a compound file."},
        {library, std::nullopt, nullptr}, // the symbol question cancelled
    };
    for (const Step& step : steps) {
        messages.clear();
        chosen = step.file;
        answer = step.symbol;
        d->OnBrowse();
        EXPECT_EQ(Edit(*d, CBorderDlg::kTitleBlock)->text(), "old.sym /OLD");
        if (step.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, step.message);
            EXPECT_EQ(messages.shown[0].caption, "Border Dialog");
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
    }
}

TEST_F(BorderDialogTest, PlaceOnDrawingPutsTheTitleBlockInTheLowerRightCornerOnce)
{
    drawing->m_pageWidth = 27940;
    drawing->m_pageHeight = 21590;
    const std::string library = MakeLibrary("TB1");
    ASSERT_TRUE(platform::writeProfileString("Drav5", "Preferences", "TitleBlock", library + " /TB1"));
    auto d = Open(0, {348, 762, true, false});
    // Typed over the record's 762, because placing goes by the field: the expected point below
    // needs 1270.
    Edit(*d, CBorderDlg::kDistance)->setText("0.5");
    CDravPage& page = *view.page;
    // Without an undo step here, the one found after the click is known to come from the placing.
    ASSERT_FALSE(page.HasUndo());

    ButtonOf(*d, CBorderDlg::kPlaceOnDrawing)->click();
    ASSERT_EQ(view.invalidated.size(), 1u);
    auto* art = platform::objectCast<CDravArt>(view.invalidated[0]);
    ASSERT_NE(art, nullptr);
    // The lower right corner of the border: the drawing area starts at 25400, and y falls down the
    // page. x is 25400 + 27940 - 1270 = 52070, and y is -25400 - 21590 + 1270 = -45720.
    EXPECT_EQ(art->m_x, 52070);
    EXPECT_EQ(art->m_y, -45720);
    EXPECT_EQ(art->m_layer, page.CurrentLayer());
    ASSERT_NE(art->m_symbol, nullptr);
    EXPECT_EQ(art->m_symbol->m_bounds, (Rect32{-3000, 1000, 0, 0}));
    EXPECT_TRUE(page.HasUndo());
    // The button is greyed after a placing, which keeps a second click from adding another title
    // block.
    EXPECT_FALSE(d->Control(CBorderDlg::kPlaceOnDrawing)->isEnabled());
    EXPECT_TRUE(messages.shown.empty());

    // Undone, the title block leaves the page.
    ASSERT_TRUE(page.Undo(&view));
    // One Undo empties the list, so the placing is a single undo step.
    EXPECT_FALSE(page.HasUndo());
}

TEST_F(BorderDialogTest, PlaceOnDrawingWithoutATitleBlockBrowsesAndStopsWhenNoneIsChosen)
{
    auto d = Open(0, {348, 1270, true, false});
    int asked = 0;
    // Counts the calls and answers like a cancelled file dialog. No symbol prompt is set, because
    // the command has to stop before that question.
    d->SetLibraryChooser([&] {
        ++asked;
        return std::optional<std::string>();
    });
    ButtonOf(*d, CBorderDlg::kPlaceOnDrawing)->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(view.invalidated.empty());
    EXPECT_FALSE(view.page->HasUndo());
    // Nothing was placed, so the button stays usable for another try.
    EXPECT_TRUE(d->Control(CBorderDlg::kPlaceOnDrawing)->isEnabled());
}

} // namespace
} // namespace schematic

// Qt widgets can be built only while a QApplication exists, hence this application class.
KORVALEN_TEST_APPLICATION(QApplication);
