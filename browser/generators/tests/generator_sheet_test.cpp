// The "Transient Generators" sheet of a source, run offscreen through the
// source's special edit: the page it opens on, the text each page's OK
// stores, Delete and Cancel, pages that keep their values between openings,
// the PWL page's reports and the File page's path (read beside the drawing
// when relative).
#include "sheet_driver.h"

#include "browser/dialogs/ui/edit_subckt_dialog.h"
#include "browser/generators/pwl_page.h"
#include "browser/generators/ui/file_page_widget.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

using namespace generatorstest;
using browser::genkind::Exp;
using browser::genkind::File;
using browser::genkind::None;
using browser::genkind::Pulse;
using browser::genkind::Pwl;
using browser::genkind::Sin;

namespace {

TEST_F(SheetTest, ExpSourceOpensFilledAndOkStoresItsText)
{
    // The waveform is given with parentheses and without a line end, while the stored text
    // expected below has blanks and a CR LF.
    source.SetGeneratorText("EXP(0 5 1n 2n 3n 4n)");
    // Edit answers the name of the waveform's kind, and the lambda plays the user while the sheet
    // is open.
    EXPECT_EQ(Edit([](CPropShhetDlog& sheet) {
                  EXPECT_EQ(sheet.windowTitle(), "Transient Generators");
                  EXPECT_EQ(Shown(sheet, 3, 1066), "0");
                  EXPECT_EQ(Shown(sheet, 3, 1071), "4n");
                  Press(sheet, 3, 1);
              }),
              "EXP");
    EXPECT_EQ(sheets.openedOn, 3);
    EXPECT_EQ(source.GeneratorText(), "EXP 0 5 1n 2n 3n 4n\r\n");
    EXPECT_EQ(source.GeneratorKind(), Exp);
    EXPECT_EQ(source.GetProperty(browser::Source::kGeneratorRow), "EXP");
    // One OK marks the document as changed exactly once.
    EXPECT_EQ(doc.dirtyMarks, 1);
    // The next waveform sheet reopens where this one was left.
    EXPECT_NE(sheets.placements.generatorSheet.length, 0);
    // Closing the waveform sheet must not touch the placement remembered for the part sheet.
    EXPECT_EQ(sheets.placements.partSheet.length, 0);
}

TEST_F(SheetTest, ReturnInAValueFieldEndsTheSheetAsOk)
{
    source.SetGeneratorText("EXP(0 5 1n 2n 3n 4n)");
    EXPECT_EQ(Edit([](CPropShhetDlog& sheet) {
                  Type(sheet, 3, 1071, "8n");
                  QLineEdit* field = Control<QLineEdit>(sheet, 3, 1071);
                  ASSERT_NE(field, nullptr);
                  // The key goes straight to the field, so this covers Return pressed while
                  // editing, not a press of the OK button.
                  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
                  QApplication::sendEvent(field, &press);
                  EXPECT_FALSE(sheet.isVisible());
                  // The expectation above does not stop the test on failure, so a sheet that is
                  // still open is ended here and its modal run can return.
                  if (sheet.isVisible())
                      sheet.EndSheet(0);
              }),
              "EXP");
    // The 8n typed just before Return is stored, so the field was read as the sheet ended.
    EXPECT_EQ(source.GeneratorText(), "EXP 0 5 1n 2n 3n 8n\r\n");
}

TEST_F(SheetTest, SourceWithoutWaveformOpensOnPulseAndOkFillsZeros)
{
    Edit([](CPropShhetDlog& sheet) {
        EXPECT_EQ(Shown(sheet, 0, 1058), "???");
        EXPECT_EQ(Shown(sheet, 0, 1057), "???");
        Type(sheet, 0, 1058, "0");
        // An emptied field must come out as 0, like the fields that are not touched at all.
        Type(sheet, 0, 1057, "");
        Type(sheet, 0, 1063, "1u");
        Press(sheet, 0, 1);
    });
    EXPECT_EQ(sheets.openedOn, 0);
    EXPECT_EQ(source.GeneratorKind(), Pulse);
    // Searching from the end with position 0 can match only at the start, so this tests a prefix.
    // The typed 1u is the seventh value, after six zeros.
    EXPECT_EQ(source.GeneratorText().rfind("PULSE 0 0 0 0 0 0 1u", 0), 0u) << source.GeneratorText();
}

TEST_F(SheetTest, DeleteClearsTheWaveformAndCancelKeepsIt)
{
    // The first six rows press Delete on each page and the last three press Cancel. The ids differ
    // by page: Delete is 1036 on pages 0 and 2 and 1035 on the others, while Cancel is 1050 on
    // page 0 and 2 on pages 1 and 5.
    struct Case {
        int page;
        int button;
        std::int32_t kind;
        const char* text;
        int dirty;
    } const cases[] = {
        {0, 1036, None, "", 1},
        {1, 1035, None, "", 1},
        {2, 1036, None, "", 1},
        {3, 1035, None, "", 1},
        {4, 1035, None, "", 1},
        {5, 1035, None, "", 1},
        {0, 1050, Sin, "SIN 0 1 1k\r\n", 0},
        {1, 2, Sin, "SIN 0 1 1k\r\n", 0},
        {5, 2, Sin, "SIN 0 1 1k\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.button));
        // The cases share one source, so the waveform and the count of dirty marks are set again
        // before each of them.
        source.SetGeneratorText("SIN 0 1 1k\r\n");
        doc.dirtyMarks = 0;
        const std::string name = Edit([&c](CPropShhetDlog& sheet) {
            // Delete clears the SIN waveform from whichever page it is pressed on, not just from
            // the page of its own kind.
            sheet.SetActivePage(c.page);
            Press(sheet, c.page, c.button);
        });
        EXPECT_EQ(source.GeneratorKind(), c.kind);
        EXPECT_EQ(source.GeneratorText(), c.text);
        EXPECT_EQ(name, browser::GeneratorKindName(c.kind));
        // Delete marks the document once and Cancel not at all.
        EXPECT_EQ(doc.dirtyMarks, c.dirty);
    }
}

TEST_F(SheetTest, PagesKeepWhatTheyHeldBetweenOpenings)
{
    source.SetGeneratorText("SIN 0 1 1k 0 0 0 7 8");
    Edit([](CPropShhetDlog& sheet) {
        EXPECT_EQ(Shown(sheet, 1, 1199), "0");
        sheet.SetActivePage(0);
        // Two words go into one field on purpose: the second opening finds only the first, "7".
        Type(sheet, 0, 1058, "7 8");
        sheet.SetActivePage(1);
        // The sheet ends by Cancel on another page, and page 0 still holds its value at the next
        // opening.
        Press(sheet, 1, 2);
    });
    Edit([](CPropShhetDlog& sheet) {
        sheet.SetActivePage(0);
        EXPECT_EQ(Shown(sheet, 0, 1058), "7");
        EXPECT_EQ(Shown(sheet, 0, 1057), "???");
        Press(sheet, 0, 1050);
    });
    // Both openings ended with Cancel, so the line end was not added by an OK.
    EXPECT_EQ(source.GeneratorText(), "SIN 0 1 1k 0 0 0 7 8\r\n");
}

TEST_F(SheetTest, HelpOpensEachPagesTopic)
{
    Edit([](CPropShhetDlog& sheet) {
        // Ids are not unique across pages: 1035 is Help on page 0 but Delete on page 1, so an id
        // has to be used together with its page.
        const int helpIds[] = {1035, 1036, 1035, 1036, 1607, 1607};
        for (int page = 0; page < 6; ++page) {
            sheet.SetActivePage(page);
            Press(sheet, page, helpIds[page]);
        }
        // Help leaves the sheet open, so a Cancel is needed to end the run.
        Press(sheet, 5, 2);
    });
    // Comparing the whole list checks the page order and also that each press opened one topic.
    EXPECT_EQ(sheets.helpTopics, (std::vector<int>{34, 36, 37, 33, 35, 114}));
}

TEST_F(SheetTest, PwlOkReportsTheBadLineAndSelectsItsTime)
{
    // The times run 0, 2u, 1u, so the third line is the first that does not increase.
    source.SetGeneratorText("PWL 0 0 2u 1 1u 0 r");
    Edit([this](CPropShhetDlog& sheet) {
        Press(sheet, 4, 1);
        EXPECT_TRUE(sheet.isVisible());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, browser::generators::BadTimeMessage(3));
        EXPECT_EQ(messages.shown[0].caption, "Error");
        auto* points = Control<QPlainTextEdit>(sheet, 4, 1028);
        // The offending time is left selected in the editor, ready to be typed over.
        EXPECT_EQ(points->textCursor().selectedText(), "1u");
        // The corrected points say nothing of repeating, yet the stored text ends in "r": the flag
        // was set when the waveform was loaded.
        points->setPlainText("0\t0\n1u\t1\n2u\t0\n");
        Press(sheet, 4, 1);
    });
    EXPECT_EQ(source.GeneratorKind(), Pwl);
    EXPECT_EQ(source.GeneratorText(), "PWL 0 0 1u 1 2u 0 r\r\n");
}

TEST_F(SheetTest, PwlPointsTypedLineByLineAreNormalized)
{
    Edit([](CPropShhetDlog& sheet) {
        sheet.SetActivePage(4);
        auto* points = Control<QPlainTextEdit>(sheet, 4, 1028);
        // Text is inserted at the cursor, so it has to stand behind whatever the editor already
        // holds.
        points->moveCursor(QTextCursor::End);
        points->insertPlainText("0 0\n");
        // Pending events run before the text is read, so a rewrite that the page has queued is
        // done by then.
        QApplication::processEvents();
        EXPECT_EQ(points->toPlainText(), "0\t0\n");
        // The comma typed between time and value turns into a tab, and the line before it stays
        // unchanged.
        points->insertPlainText("1u,5\n");
        QApplication::processEvents();
        EXPECT_EQ(points->toPlainText(), "0\t0\n1u\t5\n");
        Press(sheet, 4, 1);
    });
    EXPECT_EQ(source.GeneratorText(), "PWL 0 0 1u 5\r\n");
}

TEST_F(SheetTest, PwlAxisProblemsAreReportedAtEveryReading)
{
    source.SetGeneratorText("PWL 0 0 1u 1");
    Edit([this](CPropShhetDlog& sheet) {
        // Y min is set to 2 and y max to 1, which CheckAxes rejects.
        Type(sheet, 4, 1603, "2");
        Type(sheet, 4, 1602, "1");
        // Changing a division count makes the page read its axes; one message has been recorded
        // after the three edits.
        Control<QSpinBox>(sheet, 4, 1605)->setValue(5);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "y min must be less than y max.");
        EXPECT_EQ(messages.shown[0].caption, "Data Error");
        // OK reads the axes again, so the same problem is reported a second time and the sheet
        // stays open.
        Press(sheet, 4, 1);
        EXPECT_EQ(messages.shown.size(), 2u);
        EXPECT_TRUE(sheet.isVisible());
        Press(sheet, 4, 2);
    });
    // Leaving by Cancel keeps the waveform the source had before.
    EXPECT_EQ(source.GeneratorText(), "PWL 0 0 1u 1\r\n");
}

TEST_F(SheetTest, FilePathWithBlankIsQuotedAndReadBack)
{
    const char* tmp = std::getenv("TEST_TMPDIR");
    // The blank in the name is what makes the stored path need quotes.
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/my points.txt";
    std::ofstream(path) << "time value\n0 0\n1e-6 5\n2e-6 0\n";
    Edit([&path](CPropShhetDlog& sheet) {
        sheet.SetActivePage(5);
        Type(sheet, 5, 1609, path.c_str());
        Press(sheet, 5, 1);
    });
    EXPECT_EQ(source.GeneratorKind(), File);
    EXPECT_EQ(source.GeneratorText(), "PWL input_file=\"" + path + "\"\r\n");
    // The second opening starts on the File page, shows the path without its quotes and has
    // already read the file, as the t max of 2.00u shows.
    Edit([&path](CPropShhetDlog& sheet) {
        EXPECT_EQ(sheet.activeIndex(), 5);
        EXPECT_EQ(Shown(sheet, 5, 1609).toStdString(), path);
        EXPECT_EQ(Shown(sheet, 5, 1604), "2.00u");
        Press(sheet, 5, 2);
        // Cancel empties the page's own path field, while the source keeps its File waveform.
        EXPECT_EQ(Shown(sheet, 5, 1609), "");
    });
    EXPECT_EQ(source.GeneratorKind(), File);
}

TEST_F(SheetTest, BrowsedMultiValuedFileIsPlottedWithOneWarning)
{
    const char* tmp = std::getenv("TEST_TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/multi.txt";
    // The time 1e-6 occurs with the values 1 and -2, so the file is multi-valued and y min has to
    // reach -2.
    std::ofstream(path) << "0 0\n1e-6 1\n1e-6 -2\n";
    Edit([this, &path](CPropShhetDlog& sheet) {
        sheet.SetActivePage(5);
        auto* page = static_cast<browser::generators::FilePageWidget*>(sheet.page(5));
        // Supplies the path that the browse button would otherwise ask the user for.
        page->choosePath = [&path] { return path; };
        Press(sheet, 5, 1608);
        EXPECT_EQ(Shown(sheet, 5, 1609).toStdString(), path);
        EXPECT_EQ(Shown(sheet, 5, 1604), "1.00u");
        EXPECT_EQ(Shown(sheet, 5, 1603), "-2.000");
        // Grabbing the widget renders it, so the page is painted at least once before the messages
        // are counted.
        page->grab();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, browser::generators::kMultiValuedWarning);
        EXPECT_EQ(messages.shown[0].caption, "Warning");
        Press(sheet, 5, 1);
    });
    EXPECT_EQ(source.GeneratorKind(), File);
}

TEST_F(SheetTest, RelativePointsPathIsReadBesideTheDrawing)
{
    const char* tmp = std::getenv("TEST_TMPDIR");
    // The sheet has to find the relative name through the document's folder.
    doc.folder = tmp ? tmp : "/tmp";
    std::ofstream(doc.folder + "/beside.txt") << "0 0\n3e-6 1\n";
    source.SetGeneratorText("PWL input_file=beside.txt");
    Edit([](CPropShhetDlog& sheet) {
        EXPECT_EQ(sheet.activeIndex(), 5);
        EXPECT_EQ(Shown(sheet, 5, 1604), "3.00u");
        Press(sheet, 5, 1);
    });
    // A failed read would have left a message here.
    EXPECT_TRUE(messages.shown.empty());
    // The path is stored as it was given, still relative, and without quotes because it holds no
    // blank.
    EXPECT_EQ(source.GeneratorText(), "PWL input_file=beside.txt\r\n");
}

TEST_F(SheetTest, MissingPointsFileIsReportedWhenThePageOpens)
{
    source.SetGeneratorText("PWL input_file=/nonexistent/points.txt");
    // The kind follows from the text alone; whether the file exists does not matter.
    EXPECT_EQ(source.GeneratorKind(), File);
    // Cancel is the only button pressed, so the report comes from opening the page.
    Edit([](CPropShhetDlog& sheet) { Press(sheet, 5, 2); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open file /nonexistent/points.txt.");
}

// The waveform sheet and the Edit Subcircuit dialog open from a part sheet's
// Label page, and their modal runs serve the event loop. While one is open,
// a second of either and a part sheet (asked for by a call served in that
// loop) are refused and change nothing; the open one ends as usual, and once
// it has ended each opens again.
TEST_F(SheetTest, DialogsAskedForWhileASpecialEditIsOpenAreRefused)
{
    // DialogKinds comes last and serves as the number of dialogs, which sizes the two arrays.
    enum Dialog { WaveformSheet, EditSubcircuit, PartSheet, DialogKinds };
    const char* const names[DialogKinds] = {"waveform sheet", "Edit Subcircuit", "part sheet"};
    int opened[DialogKinds] = {};
    // What runs inside the next dialog that opens; every dialog is counted
    // and then closed.
    std::function<void()> inside;
    const auto runInside = [&inside] {
        // The exchange empties inside before calling it, so a dialog opened from within cannot run
        // it again. A value left over afterwards means that the outer dialog never opened.
        if (auto run = std::exchange(inside, nullptr))
            run();
    };
    sheets.script = [&](CPropShhetDlog&) {
        ++opened[WaveformSheet];
        runInside();
    };
    sheets.onSheetShown = [&](CPropShhetDlog& sheet) {
        ++opened[PartSheet];
        runInside();
        // The part sheet is closed at once, since its modal run would otherwise wait for a user.
        sheet.EndSheet(browser::sheetend::Cancel);
    };
    QTimer editSubcircuitShown;
    editSubcircuitShown.setSingleShot(true);
    // With an interval of 0 the timer fires as soon as the dialog's own event loop runs, when the
    // dialog is the active modal widget.
    editSubcircuitShown.setInterval(0);
    QObject::connect(&editSubcircuitShown, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<browser::CEditSubcktDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ++opened[EditSubcircuit];
        runInside();
        dialog->reject();
    });
    // Asks for a dialog as the part's special edit or DoLabel would; answers
    // what the service answered.
    browser::PartSheetService::EditSubcktFields fields;
    const auto ask = [&](Dialog kind) {
        std::string text;
        switch (kind) {
        case WaveformSheet: return sheets.RunGeneratorSheet(source, 0, "", text);
        // The timer has to be started first, because the call does not return until the dialog has
        // closed.
        case EditSubcircuit: editSubcircuitShown.start(); return sheets.RunEditSubckt(source, fields);
        default: return source.DoLabel("");
        }
    };
    // Two outer dialogs with three nested ones make six combinations, and a refusal is expected in
    // all of them.
    for (const Dialog outer : {WaveformSheet, EditSubcircuit}) {
        for (const Dialog nested : {WaveformSheet, EditSubcircuit, PartSheet}) {
            SCOPED_TRACE(std::string(names[nested]) + " inside " + names[outer]);
            std::fill(std::begin(opened), std::end(opened), 0);
            int nestedCode = 0;
            inside = [&] {
                nestedCode = ask(nested);
                // The source's own special edit is refused the same way.
                std::string name;
                if (nested == WaveformSheet)
                    source.EditSpecial(name, browser::Source::kGeneratorRow);
            };
            // The outer dialog must still end with its usual Cancel after refusing the nested one.
            EXPECT_EQ(ask(outer), browser::sheetend::Cancel);
            // A refused Edit Subcircuit has already started its timer. Left running, it could fire
            // in a later event loop and find no such dialog.
            editSubcircuitShown.stop();
            EXPECT_EQ(inside, nullptr) << "the outer dialog did not open";
            EXPECT_EQ(nestedCode, browser::PartSheetService::kRefusedWhileOpen);
            // The outer dialog is counted once and the other kinds not at all; a second dialog of
            // the outer kind would make its count 2.
            for (int kind = 0; kind < DialogKinds; ++kind)
                EXPECT_EQ(opened[kind], kind == outer ? 1 : 0) << names[kind] << " opened";
            // A refused request leaves the source without a waveform and the document unmarked.
            EXPECT_EQ(source.GeneratorKind(), None);
            EXPECT_EQ(doc.dirtyMarks, 0);
        }
    }
    std::fill(std::begin(opened), std::end(opened), 0);
    // With nothing open any more, each kind must open once and end as Cancel, so no refusal
    // outlasts the dialog that caused it.
    for (const Dialog kind : {WaveformSheet, EditSubcircuit, PartSheet}) {
        EXPECT_EQ(ask(kind), browser::sheetend::Cancel) << names[kind];
        EXPECT_EQ(opened[kind], 1) << names[kind];
    }
}

} // namespace

// The sheets are widgets, and Qt requires a QApplication to exist before a widget is created.
KORVALEN_TEST_APPLICATION(QApplication);
