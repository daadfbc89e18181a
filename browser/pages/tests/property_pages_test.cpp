// The three pages as widgets in a real part sheet, offscreen: a resistor's
// sheet opened by the part itself, driven through the pages' controls.
#include "browser/dialogs/ui/failure_dialogs.h"
#include "browser/pages/ui/failure_page.h"
#include "browser/pages/ui/page_controls.h"
#include "browser/pages/ui/part_model_page.h"
#include "browser/pages/ui/property_pages.h"
#include "browser/pages/ui/tolerance_page.h"
#include "browser/parts/help_topics.h"
#include "browser/parts/resistor.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>

namespace browser::pages {
namespace {

// One number serves as the property index on the part and as the row in the grids, so a test can
// type into a row and read the result back with GetTolerance or GetProperty.
constexpr int kValueRow = 1;
// A pin's row in the failure grid; the stored failure item carries the same number as its key.
constexpr int kPositivePin = 4;
constexpr int kCurrentOutput = 11; // "i current", a yes/no row

// The order of the members matters: sheets is built from placements, doc is given the address of
// sheets, and part refers to an object handed to doc. Declared later, doc is also destroyed before
// the sheets it points to.
struct SheetFixture : ::testing::Test {
    SheetFixture()
    {
        doc.sheets = &sheets;
        // These values come back in the preview: R1 on nodes 1 and 2 with 1k gives the "R1 1 2 1k"
        // that the tolerance test looks for.
        part.SetRefDesText("1", 1);
        part.refNumber = 1;
        part.SetNodes({"1", "2"}, 0);
        part.SetProperty(kValueRow, "1k");
        // Installed without a catalogue. The tests of the Part Model page install the pages again
        // with one, or set a page maker that has one.
        InstallPropertyPages(sheets, nullptr);
    }
    // Opens the part's sheet and runs drive inside it; returns its end code.
    int Run(const std::function<void(CPropShhetDlog&)>& drive)
    {
        // The callback has to be in place before DoLabel, which returns the end code and so comes
        // back only when the sheet has ended.
        sheets.onSheetShown = drive;
        return part.DoLabel("");
    }
    // Shows the sheet's page of a kind (the Label page may come first).
    template <class Page>
    Page* Show(CPropShhetDlog& sheet)
    {
        for (int i = 0; i < sheet.pageCount(); ++i)
            if (auto* page = dynamic_cast<Page*>(sheet.page(i))) {
                EXPECT_TRUE(sheet.SetActivePage(i));
                return page;
            }
        // A fatal ASSERT cannot be used in a function that returns a value. The sheet is ended
        // too, so that Run returns instead of waiting for someone to close it; callers leave on
        // the null pointer.
        ADD_FAILURE() << "no such page";
        sheet.EndSheet(sheetend::Cancel);
        return nullptr;
    }
    // Opens a cell's editor, enters the text and commits it as leaving the
    // editor does.
    static void Type(CPropertyPageBase& page, CEditListCtrl& grid, int row, int column, const char* text)
    {
        // Selecting the cell comes first, because the editor type read next is that of the current
        // cell.
        grid.SetCurrentCell(row, column);
        const int editor = grid.rules().editorType;
        // The yes/no list has "no" in row 1, so a text other than "no" picks row 0, which is yes.
        if (editor == editortype::Choice)
            grid.choiceEditor()->setCurrentText(QString::fromUtf8(text));
        else if (editor == editortype::YesNo || editor == editortype::YesNoAlt)
            grid.yesNoEditor()->setCurrentRow(std::string(text) == "no" ? 1 : 0);
        else
            grid.textEditor()->setText(QString::fromUtf8(text));
        // The flags are set by hand because filling an editor does not always signal:
        // setCurrentText emits no activated, and setText emits no textChanged when the text is
        // already there. With editPending false or editorLeft true, the failure page's
        // CommitCellEdit returns without storing.
        page.editPending = true;
        page.editorLeft = false;
        page.CommitCellEdit();
    }
    static void Click(QWidget& page, int id)
    {
        // A failed ASSERT leaves only this helper, not the calling test. click() has no effect on
        // a disabled button, so a test has to check what the click did.
        auto* button = korvalen::FindControl<QPushButton>(page, id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    static void PressReturn(QWidget& widget)
    {
        // sendEvent delivers before it returns, so the event can live on the stack and its effect
        // can be checked on the next line. The widget needs no keyboard focus for it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
    }

    // Takes the place of message boxes: replies queued with answer() are used up in order, and the
    // texts collect in shown.
    platform::ScopedRecordingMessages messages;
    SheetPlacements placements;
    WidgetPartSheets sheets{placements};
    BasicPartDocument doc;
    Part& part = doc.Add(std::make_unique<Resistor>());
};

TEST_F(SheetFixture, TolerancePagePreviewsTheTolLineAndOkStoresIt)
{
    std::string preview;
    const int code = Run([&](CPropShhetDlog& sheet) {
        auto* shown = Show<d_monte>(sheet);
        if (!shown)
            return;
        auto& page = *shown;
        EXPECT_TRUE(page.initialized);
        EXPECT_EQ(part.activePage, &page);
        // The Lot cell becomes LOT= and the Case cell DEV= in the .TOL line, so 5% and 1% give
        // "LOT=5% DEV=1%".
        Type(page, page.grid(), kValueRow, montecol::Lot, "5%");
        Type(page, page.grid(), kValueRow, montecol::Case, "1%");
        // Copied while the sheet is open and before the refused entry below, then checked after
        // Run.
        preview = page.previewText();
        Type(page, page.grid(), kValueRow, montecol::Lot, "3-");
        EXPECT_EQ(page.grid().rules().CellText(kValueRow, montecol::Lot), "5%") << "the refused text is not kept";
        page.grid().SetCurrentCell(kValueRow, montecol::Lot);
        PressReturn(*page.grid().textEditor());
        EXPECT_TRUE(sheet.isVisible()) << "Return does not end the sheet";
        EXPECT_NE(page.grid().rules().currentRow, kValueRow) << "Return moves on to the next cell";
        Click(page, pageid::Ok);
    });
    EXPECT_EQ(code, sheetend::Ok);
    EXPECT_NE(preview.find("R1 1 2 1k Tol=R1Value"), std::string::npos) << preview;
    EXPECT_NE(preview.find(".TOL R1Value LOT=5% DEV=1%"), std::string::npos) << preview;
    // One message for the whole run: neither the Return press nor OK may try the refused text
    // again.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Invalid Spice Value");
    EXPECT_EQ(part.GetTolerance(kValueRow, 0), "5%") << "the refused text left the cell as it was";
    EXPECT_EQ(part.GetTolerance(kValueRow, 1), "1%");
    EXPECT_EQ(part.tolerancePage, nullptr) << "the sheet forgets its pages";
}

// The OK buttons of the two edited pages are not pressed here; their edits have to reach the part
// through the OK of a third page.
TEST_F(SheetFixture, OkOnTheLabelPageKeepsWhatTheGridPagesEdited)
{
    const int code = Run([&](CPropShhetDlog& sheet) {
        auto* tolerance = Show<d_monte>(sheet);
        if (!tolerance)
            return;
        Type(*tolerance, tolerance->grid(), kValueRow, montecol::Lot, "4%");
        auto* failures = Show<d_failed>(sheet);
        if (!failures)
            return;
        // The resistor comes with one mode of its own in column 1, so Add opens column 2, which
        // ends up as failures[1].
        Click(*failures, 1035); // Add
        Type(*failures, failures->grid(), kPositivePin, 2, "Stuck");
        ASSERT_TRUE(sheet.SetActivePage(0));
        ASSERT_TRUE(sheet.page(0)->IsLabelPage());
        Click(*sheet.page(0), 1049); // the Label page's OK
    });
    EXPECT_EQ(code, sheetend::Ok);
    EXPECT_EQ(part.GetTolerance(kValueRow, 0), "4%");
    ASSERT_EQ(part.failures.size(), 2u);
    ASSERT_EQ(part.failures[1]->items.size(), 1u);
    EXPECT_EQ(part.failures[1]->items[0]->kind, fkind::Stuck);
}

TEST_F(SheetFixture, ApplyToSimilarPartsAsksThenNextPartStores)
{
    Part& other = doc.Add(std::make_unique<Resistor>());
    // The first click on the apply button gets No, the second Yes.
    messages.answer(platform::id::No);
    messages.answer(platform::id::Yes);
    const int code = Run([&](CPropShhetDlog& sheet) {
        auto* page = Show<d_monte>(sheet);
        if (!page)
            return;
        Type(*page, page->grid(), kValueRow, montecol::Lot, "6%");
        Click(*page, 1375); // answered No
        // "-" is what GetTolerance gives for a tolerance that has not been set.
        EXPECT_EQ(other.GetTolerance(kValueRow, 0), "-");
        Click(*page, 1375); // answered Yes
        // Ends the sheet with its own code instead of Ok; by then the shown part must hold 6% as
        // well as the other one.
        Click(*page, pageid::NextPart);
    });
    EXPECT_EQ(code, sheetend::NextPart);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Apply these lot and case tolerances to all parts of this type?");
    EXPECT_EQ(other.GetTolerance(kValueRow, 0), "6%");
    EXPECT_EQ(part.GetTolerance(kValueRow, 0), "6%");
}

TEST_F(SheetFixture, CancelLeavesThePartAsItWas)
{
    const int code = Run([&](CPropShhetDlog& sheet) {
        auto* shown = Show<d_monte>(sheet);
        if (!shown)
            return;
        auto& page = *shown;
        // Type commits the text on the page. The part must still read "-" after Cancel, so a
        // committed cell may not be written through to the part.
        Type(page, page.grid(), kValueRow, montecol::Lot, "5%");
        Click(page, pageid::Cancel);
    });
    EXPECT_EQ(code, sheetend::Cancel);
    EXPECT_EQ(part.GetTolerance(kValueRow, 0), "-");
}

TEST_F(SheetFixture, FailureModesAddedAndRemovedReachThePart)
{
    std::string preview;
    const int code = Run([&](CPropShhetDlog& sheet) {
        auto* shown = Show<d_failed>(sheet);
        if (!shown)
            return;
        auto& page = *shown;
        EXPECT_EQ(part.activePage, &page);
        EXPECT_EQ(page.grid().horizontalHeaderItem(1)->text(), "Open");
        Click(page, 1035); // Add
        // Shorting both pins yields a single .1 resistor between nodes 1 and 2, the "Rshort_1   1
        // 2   .1" line checked below.
        Type(page, page.grid(), kPositivePin, 2, "Short");
        Type(page, page.grid(), kPositivePin + 1, 2, "Short");
        Type(page, page.grid(), kCurrentOutput, 2, "no");
        EXPECT_EQ(page.grid().rules().CellText(kCurrentOutput, 2), "no") << "the yes/no list's choice";
        preview = page.previewText();
        auto* names = korvalen::FindControl<QTableWidget>(page, 1068);
        ASSERT_NE(names, nullptr);
        // The small size makes the grid scroll, and processEvents lets the resize and the
        // scrolling take effect before the rows are compared.
        sheet.resize(700, 420);
        page.grid().scrollToBottom();
        QApplication::processEvents();
        // rowAt takes a height in pixels, not a row number: 10 pixels from the top, both tables
        // must show the same row.
        EXPECT_EQ(names->rowAt(10), page.grid().rowAt(10)) << "the names stay level with the grid's rows";
        EXPECT_EQ(names->item(kPositivePin, 0)->text(), "positive node");
        // Del works on the mode of the current column, so this cell selects what is removed. The
        // added mode then moves from column 2 to column 1, and header 2 shows just its number
        // again.
        page.grid().SetCurrentCell(kValueRow, 1);
        Click(page, 1072); // Del: the resistor's own open mode
        EXPECT_EQ(page.grid().horizontalHeaderItem(2)->text().trimmed(), "2");
        Click(page, pageid::Ok);
    });
    EXPECT_EQ(code, sheetend::Ok);
    EXPECT_NE(preview.find("Rshort_1   1   2   .1"), std::string::npos) << preview;
    ASSERT_EQ(part.failures.size(), 1u);
    // The surviving mode is the added one, with an item for each edited row: pins 4 and 5, then
    // row 11.
    ASSERT_EQ(part.failures[0]->items.size(), 3u);
    EXPECT_EQ(part.failures[0]->items[0]->kind, fkind::Short);
    EXPECT_EQ(part.failures[0]->items[0]->key, kPositivePin);
    EXPECT_EQ(part.failures[0]->items[2]->kind, fkind::ParamChange);
    EXPECT_EQ(part.failures[0]->items[2]->text2, "no");
}

TEST_F(SheetFixture, FailureHeaderClickEditsTheModesParameters)
{
    // The page is made here so that its dialog can be swapped for a lambda before the sheet is
    // shown.
    sheets.SetPageMaker(SheetPageKind::Failure, [&](Part& p) {
        auto page = std::make_unique<d_failed>(p);
        page->editParameters = [](FailureParameters& parameters) {
            // Accepts only the mode named "Open"; for the nameless mode added below, the lambda
            // acts as a cancelled dialog.
            if (parameters.name != "Open")
                return false; // cancelled
            parameters.name = "blown";
            parameters.openResistance = "1G";
            return true;
        };
        return page;
    });
    std::string preview;
    Run([&](CPropShhetDlog& sheet) {
        auto* page = Show<d_failed>(sheet);
        if (!page)
            return;
        QHeaderView& header = *page->grid().horizontalHeader();
        // Emitting the signal runs the page's header handler directly, without a simulated mouse
        // click.
        emit header.sectionClicked(1);
        EXPECT_EQ(page->grid().horizontalHeaderItem(1)->text(), "blown");
        preview = page->previewText();
        // One mode exists, so the next free column is 2. A click on 3 still adds a single mode,
        // and that mode takes column 2.
        emit header.sectionClicked(3);
        EXPECT_EQ(page->rules().ModesShown(), 2) << "a click beyond the next column adds one mode";
        emit header.sectionClicked(2);
        EXPECT_EQ(page->grid().horizontalHeaderItem(2)->text().trimmed(), "2") << "cancelled: unchanged";
        Click(*page, pageid::Ok);
    });
    EXPECT_NE(preview.find("Ropen_1   1_open   1   1G"), std::string::npos) << preview;
    ASSERT_EQ(part.failures.size(), 2u);
    EXPECT_EQ(part.failures[0]->name, "blown");
    EXPECT_EQ(part.failures[0]->items[0]->text1, "1G") << "the pin takes the mode's new resistance";
    EXPECT_EQ(part.failures[1]->name, "") << "a mode made by Add has no name";
}

TEST_F(SheetFixture, FailureHeaderClickOpensTheFailureParametersDialog)
{
    std::string header;
    Run([&](CPropShhetDlog& sheet) {
        auto* page = Show<d_failed>(sheet);
        if (!page)
            return;
        bool opened = false;
        // The header click blocks in the dialog's own event loop, so the work on the dialog is
        // queued first. The zero timer fires inside that loop, fills in the fields and accepts,
        // and only then does the emit return.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CFailureParamsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "a mode's header opens Failure Parameters";
            opened = true;
            auto* name = korvalen::FindControl<QLineEdit>(*dialog, CFailureParamsDlg::kName);
            EXPECT_EQ(name->text(), "Open");
            name->setText("lifted");
            korvalen::FindControl<QLineEdit>(*dialog, CFailureParamsDlg::kOpenResistance)->setText("2G");
            dialog->accept();
        });
        emit page->grid().horizontalHeader()->sectionClicked(1);
        EXPECT_TRUE(opened);
        header = page->grid().horizontalHeaderItem(1)->text().toStdString();
        Click(*page, pageid::Ok);
    });
    EXPECT_EQ(header, "lifted");
    ASSERT_EQ(part.failures.size(), 1u);
    // The dialog rewrites the typed value, so 2G is stored as 2.000G. In the test above, where a
    // lambda replaces the dialog, 1G stays as given.
    EXPECT_EQ(part.failures[0]->openResistance, "2.000G");
    EXPECT_EQ(part.failures[0]->items[0]->text1, "2.000G") << "the open pin takes the new resistance";
}

// A catalogue of one resistor group: a plain part and a subcircuit.
struct TwoPartCatalog : PartCatalog {
    TwoPartCatalog()
    {
        text = std::string(4, '\0') + "MACVN1\r";
        // Taken after the header and before the records: 4 zero bytes and the 7 bytes of
        // "MACVN1\r" make 11.
        const auto first = static_cast<std::uint32_t>(text.size());
        text += "RN55;RRN55;R;1;metal film\x01\r";
        text += "RNET8;XRNET8;X;1;network\x03\r";
        // The last number is the length of the two records, 27 + 26 = 53 bytes, so it can be
        // computed only after both are appended.
        group = {"Resistors", first, 0, {{"Metal film", 0}}, static_cast<std::uint32_t>(text.size() - first)};
    }
    bool LoadRecords(std::string& out) override
    {
        out = text;
        return true;
    }
    std::vector<CatalogGroup> LoadCategories() override { return {group}; }
    bool OpenIndex() override { return true; }
    // Finds whatever model is asked for. The first letter picks the kind: XRNET8 gives 'X', RRN55
    // gives 'R'. The library comes from a member so that a test can name its own file.
    bool Lookup(const std::string& model, PartIndexEntry& entry) override
    {
        entry = {model[0] == 'X' ? 'X' : 'R', '0', model, library, "..\\DV\\SYMBOL.LIB"};
        return true;
    }
    std::string SymbolPath(const PartIndexEntry& entry) override
    {
        return (symbolFile.empty() ? entry.symbolLibrary : symbolFile) + "\\x";
    }
    std::string text;
    CatalogGroup group;
    std::string library = "..\\PR\\RES.LIB";
    std::string symbolFile; // stored path of a symbol library, when given
};

TEST_F(SheetFixture, PartModelPageReplacesByASubcircuit)
{
    TwoPartCatalog catalog;
    std::string replacedBy;
    sheets.SetPageMaker(SheetPageKind::PartModel, [&](Part& p) {
        auto page = std::make_unique<D_PartModel>(p, catalog);
        // Records the choice in place of making a new part; after the true result the sheet is
        // expected to end with Ok.
        page->replaceByNewPart = [&](Part&, const PartModelRules::ReplaceChoice& choice) {
            replacedBy = choice.partName + " " + choice.symbolReference;
            return true;
        };
        return page;
    });
    bool warned = false;
    const int code = Run([&](CPropShhetDlog& sheet) {
        auto* shown = Show<D_PartModel>(sheet);
        if (!shown)
            return;
        auto& page = *shown;
        EXPECT_EQ(korvalen::FindControl<QLineEdit>(page, 1618)->text(), "none");
        auto* subTypes = korvalen::FindControl<QListWidget>(page, 1012);
        EXPECT_EQ(subTypes->currentRow(), -1);
        auto* find = korvalen::FindControl<QLineEdit>(page, 1612);
        // "network" is the description in the second record, so the search must land on row 1.
        find->setText("network");
        PressReturn(*find);
        EXPECT_TRUE(sheet.isVisible()) << "Return runs the search, not Replace";
        EXPECT_EQ(korvalen::FindControl<QListWidget>(page, 1013)->currentRow(), 1) << "found by Return";
        subTypes->setCurrentRow(0);
        korvalen::FindControl<QListWidget>(page, 1013)->setCurrentRow(1);
        // isVisibleTo tells whether the label would show if the page did, so the answer does not
        // depend on the page's own visibility.
        warned = korvalen::FindControl<QLabel>(page, 1616)->isVisibleTo(&page);
        Click(page, 1049);
    });
    EXPECT_EQ(code, sheetend::Ok);
    EXPECT_TRUE(warned);
    EXPECT_EQ(replacedBy, "RNET8 x");
}

TEST_F(SheetFixture, PartModelShowsTheChosenPartsSymbol)
{
    TwoPartCatalog catalog;
    // A library file from the source tree, because this test needs a symbol that can be loaded and
    // drawn.
    catalog.symbolFile = platform::toStoredPath(std::string(KORVALEN_ROOT_DIR) + "/dv/symlib.sym");
    // The pages are given the catalogue's address, so it has to live until Run has returned.
    InstallPropertyPages(sheets, &catalog);
    bool before = true, after = false;
    Run([&](CPropShhetDlog& sheet) {
        auto* page = Show<D_PartModel>(sheet);
        if (!page)
            return;
        before = page->SymbolShown();
        korvalen::FindControl<QListWidget>(*page, 1012)->setCurrentRow(0);
        korvalen::FindControl<QListWidget>(*page, 1013)->setCurrentRow(0);
        after = page->SymbolShown();
        // grab() paints the page into a pixmap, which runs the drawing code even offscreen.
        EXPECT_FALSE(page->grab().isNull()) << "the symbol draws into its button";
        sheet.EndSheet(sheetend::Cancel);
    });
    EXPECT_FALSE(before) << "no part chosen, no symbol";
    EXPECT_TRUE(after) << "the subcircuit symbol x of the built-in library";
}

TEST_F(SheetFixture, PartModelReplaceLoadsTheModelAndReturnsToTheLabelPage)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "pages_res.lib";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the page reads it. Its .instance line is what turns the value from 1k into 10k.
    std::ofstream(file, std::ios::binary) << "*SRC=RN55;RRN55;Resistors\r\n.model RRN55 R TC1=0.002\r\n"
                                             ".instance Value=10k\r\n*****\r\n";
    TwoPartCatalog catalog;
    catalog.library = platform::toStoredPath(file.string());
    InstallPropertyPages(sheets, &catalog);
    int shownAfter = -1;
    bool reloadConsumed = false;
    Run([&](CPropShhetDlog& sheet) {
        auto* page = Show<D_PartModel>(sheet);
        if (!page)
            return;
        korvalen::FindControl<QListWidget>(*page, 1012)->setCurrentRow(0);
        korvalen::FindControl<QListWidget>(*page, 1013)->setCurrentRow(0);
        Click(*page, 1049);
        shownAfter = sheet.activeIndex();
        reloadConsumed = !sheet.rules().labelReload;
        // The sheet is cancelled after Replace, yet the part is expected to hold the new model:
        // Replace takes effect at once and Cancel does not take it back.
        sheet.EndSheet(sheetend::Cancel);
    });
    std::filesystem::remove(file);
    EXPECT_EQ(shownAfter, 0) << "the sheet goes back to its first page";
    EXPECT_TRUE(reloadConsumed) << "the Label page reloaded from the part";
    EXPECT_EQ(part.partNumber, "RN55");
    EXPECT_EQ(part.GetProperty(kValueRow), "10k");
    EXPECT_EQ(part.symbolPath, "..\\DV\\SYMBOL.LIB\\x");
}

// Help, and F1 anywhere on the page, open the page's topic; a page without
// Help (Failure Modes) answers F1 with nothing.
TEST_F(SheetFixture, HelpOnThePartModelAndTolerancePagesOpensTheirTopics)
{
    std::vector<int> topics;
    sheets.pageHelp = [&topics](int topic) { topics.push_back(topic); };
    TwoPartCatalog catalog;
    InstallPropertyPages(sheets, &catalog);
    const auto pressF1 = [](QWidget& page) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(&page, &press);
    };
    Run([&](CPropShhetDlog& sheet) {
        if (auto* page = Show<D_PartModel>(sheet)) {
            Click(*page, pageid::Help);
            pressF1(*page);
        }
        // A topic opened here would appear as an extra entry between those of the other two pages.
        if (auto* page = Show<d_failed>(sheet))
            pressF1(*page);
        if (auto* page = Show<d_monte>(sheet)) {
            Click(*page, pageid::Help);
            pressF1(*page);
            // Without a Tolerance Definitions dialog its button is not offered.
            auto* tolerance = korvalen::FindControl<QPushButton>(*page, 1345);
            ASSERT_NE(tolerance, nullptr);
            EXPECT_FALSE(tolerance->isEnabled());
        }
        EXPECT_TRUE(sheet.isVisible()) << "Help leaves the sheet open";
        sheet.EndSheet(sheetend::Cancel);
    });
    // Two entries for each page with Help, the first from the button and the second from F1.
    EXPECT_EQ(topics, (std::vector<int>{help::kPartModelPage, help::kPartModelPage, help::kTolerancePage,
                                        help::kTolerancePage}));
}

// Given the drawing's Tolerance Definitions, the page offers "Tolerance"
// and runs it for the shown part.
TEST_F(SheetFixture, TheToleranceButtonRunsTheDrawingsToleranceDefinitions)
{
    std::vector<const Part*> asked;
    sheets.toleranceDefinitions = [&asked](Part& shown) { asked.push_back(&shown); };
    InstallPropertyPages(sheets, nullptr);
    Run([&](CPropShhetDlog& sheet) {
        if (auto* page = Show<d_monte>(sheet)) {
            auto* tolerance = korvalen::FindControl<QPushButton>(*page, 1345);
            ASSERT_NE(tolerance, nullptr);
            EXPECT_TRUE(tolerance->isEnabled());
            Click(*page, 1345);
        }
        sheet.EndSheet(sheetend::Cancel);
    });
    // Comparing addresses shows that the hook ran once, and for the very part whose sheet is open.
    EXPECT_EQ(asked, (std::vector<const Part*>{&part}));
}

} // namespace
} // namespace browser::pages

// The tests create widgets, which Qt allows only once a QApplication exists.
KORVALEN_TEST_APPLICATION(QApplication);
