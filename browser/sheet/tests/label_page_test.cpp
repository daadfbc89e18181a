// The part sheet as the user meets it: a real part's Label page in the
// sheet that the part's DoLabel opens through the widget service.
#include "browser/parts/behavioral_source.h"
#include "browser/parts/help_topics.h"
#include "browser/parts/part.h"
#include "browser/parts/part_document.h"
#include "browser/sheet/ui/label_page.h"
#include "browser/sheet/ui/part_sheet_service.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace browser {
namespace {

using korvalen::FindControl;

void Key(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Types text as keys into the widget.
void Type(QWidget* target, const QString& text)
{
    for (QChar c : text)
        Key(target, c.toUpper().unicode(), QString(c));
}

struct LabelSheetFixture : ::testing::Test {
    LabelSheetFixture() { doc.sheets = &service; }

    Part& AddPart(char letter)
    {
        Part& part = doc.Add(CreatePartForLetter(letter, 0));
        part.SetRefDesText("5", 1);
        return part;
    }
    // Runs the part's sheet, doing `inside` on its Label page once it shows.
    int RunSheet(Part& part, const std::function<void(CPropShhetDlog&, D_Label&)>& inside)
    {
        bool ran = false;
        service.onSheetShown = [&](CPropShhetDlog& sheet) {
            ran = true;
            auto* label = dynamic_cast<D_Label*>(sheet.page(0));
            if (!label) {
                ADD_FAILURE() << "no Label page";
                sheet.EndSheet(sheetend::Cancel);
                return;
            }
            inside(sheet, *label);
            if (sheet.isVisible())
                sheet.EndSheet(99);
        };
        const int code = part.DoLabel("");
        EXPECT_TRUE(ran);
        return code;
    }
    int Row(D_Label& page, const char* name)
    {
        const EditListRules& rules = page.rules().params;
        for (int i = 0; i < rules.rowCount(); ++i)
            if (rules.row(i)->cells[0] == name)
                return i;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // Opens the text editor on a row's value cell and types into it.
    QLineEdit* TypeIntoRow(D_Label& page, int row, const QString& text)
    {
        page.parameterList().SetCurrentCell(row, 1);
        QLineEdit* editor = page.parameterList().textEditor();
        editor->selectAll();
        Type(editor, text);
        return editor;
    }

    platform::ScopedRecordingMessages messages;
    SheetPlacements placements;
    WidgetPartSheets service{placements};
    BasicPartDocument doc;
};

TEST_F(LabelSheetFixture, ReturnAfterTypingAValueAppliesItToThePartAndItsNetlistLine)
{
    Part& resistor = AddPart('R');
    resistor.SetNodes({"1", "0"}, 0);
    const int code = RunSheet(resistor, [&](CPropShhetDlog&, D_Label& page) {
        EXPECT_EQ(resistor.labelPage, &page);
        QLineEdit* editor = TypeIntoRow(page, 1, "1k");
        EXPECT_TRUE(page.editPending);
        // While typed, the part's netlist text already reads the cell.
        Key(editor, Qt::Key_Tab);
        EXPECT_NE(page.rules().preview.find("1k"), std::string::npos) << page.rules().preview;
        page.parameterList().SetCurrentCell(1, 1);
        editor->selectAll();
        Type(editor, "2k");
        Key(editor, Qt::Key_Return);
    });
    EXPECT_EQ(code, sheetend::Ok);
    EXPECT_EQ(resistor.GetProperty(1), "2k");
    std::string line;
    resistor.GetNetlistText(line, resistor.runIndex);
    EXPECT_NE(line.find("R5 1 0 2k"), std::string::npos) << line;
    EXPECT_EQ(resistor.labelPage, nullptr);
    EXPECT_EQ(resistor.activePage, nullptr);
}

TEST_F(LabelSheetFixture, TabFollowsTheCellsEditingModes)
{
    Part& resistor = AddPart('R');
    RunSheet(resistor, [&](CPropShhetDlog& sheet, D_Label& page) {
        CEditListCtrl& list = page.parameterList();
        list.SetCurrentCell(Row(page, "Type"), 1);
        const struct {
            const char* row;
            QWidget* editor;
        } stops[] = {{".Model", list.choiceEditor()},
                     {"Temp", list.textEditor()},
                     {"L", list.textEditor()},
                     {"W", list.textEditor()},
                     {"i current", list.yesNoEditor()}};
        for (const auto& stop : stops) {
            Key(list.OpenEditor(), Qt::Key_Tab);
            EXPECT_EQ(list.rules().currentRow, Row(page, stop.row)) << stop.row;
            EXPECT_EQ(list.OpenEditor(), stop.editor) << stop.row;
            EXPECT_FALSE(stop.editor->isHidden()) << stop.row;
        }
        // Shift+Tab goes back past the node rows.
        Key(list.OpenEditor(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
        EXPECT_EQ(list.rules().currentRow, Row(page, "W"));
        // A typed value is committed by the Tab that leaves it.
        Type(list.textEditor(), "3u");
        Key(list.textEditor(), Qt::Key_Tab);
        EXPECT_EQ(list.rules().CellText(Row(page, "W"), 1), "3u");
        // Return in the yes/no editor commits and reopens it on the same cell.
        QListWidget* yesNo = list.yesNoEditor();
        yesNo->setCurrentRow(1);
        Key(yesNo, Qt::Key_Return);
        EXPECT_EQ(list.rules().CellText(Row(page, "i current"), 1), "no");
        EXPECT_EQ(list.OpenEditor(), yesNo);
        EXPECT_TRUE(sheet.isVisible());
    });
}

TEST_F(LabelSheetFixture, GeometryWithoutSheetResistanceEndsWith1113AndKeepsThePart)
{
    Part& mosfet = AddPart('M');
    const int code = RunSheet(mosfet, [&](CPropShhetDlog&, D_Label& page) {
        QLineEdit* editor = TypeIntoRow(page, Row(page, "RSH"), "-");
        Key(editor, Qt::Key_Tab);
        editor = TypeIntoRow(page, Row(page, "L"), "2u");
        Key(editor, Qt::Key_Tab);
        FindControl<QPushButton>(page, 1049)->click();
    });
    EXPECT_EQ(code, sheetend::ApplyFailed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "If you set 'L' and/or 'W' you must also set 'RSH'.");
    EXPECT_EQ(mosfet.GetProperty(9), "unknown");
    EXPECT_EQ(mosfet.GetModel(), nullptr);
}

TEST_F(LabelSheetFixture, CloseBoxAndCancelAnswerTwoAndLeaveThePart)
{
    Part& resistor = AddPart('R');
    resistor.SetProperty(1, "10k");
    EXPECT_EQ(RunSheet(resistor,
                       [&](CPropShhetDlog& sheet, D_Label& page) {
                           TypeIntoRow(page, 1, "5k");
                           sheet.reject();
                       }),
              sheetend::Cancel);
    EXPECT_EQ(
        RunSheet(resistor, [&](CPropShhetDlog&, D_Label& page) { FindControl<QPushButton>(page, 1050)->click(); }),
        sheetend::Cancel);
    EXPECT_EQ(resistor.GetProperty(1), "10k");
}

TEST_F(LabelSheetFixture, NextAndPreviousPartApplyAndAnswerTheirCodes)
{
    Part& resistor = AddPart('R');
    EXPECT_EQ(RunSheet(resistor,
                       [&](CPropShhetDlog&, D_Label& page) {
                           TypeIntoRow(page, 1, "4k");
                           Key(page.parameterList().textEditor(), Qt::Key_Tab);
                           FindControl<QPushButton>(page, 1053)->click();
                       }),
              sheetend::NextPart);
    EXPECT_EQ(resistor.GetProperty(1), "4k");
    EXPECT_EQ(
        RunSheet(resistor, [&](CPropShhetDlog&, D_Label& page) { FindControl<QPushButton>(page, 1054)->click(); }),
        sheetend::PrevPart);
}

// The page's Help button and F1 wherever the focus is in the sheet (the
// in-place text editor, the list) open the topic of the page's template;
// other keys with F1 do not.
TEST_F(LabelSheetFixture, HelpAndF1OpenTheTopicOfThePagesTemplate)
{
    std::vector<int> topics;
    service.pageHelp = [&topics](int topic) { topics.push_back(topic); };
    Part& resistor = AddPart('R');
    Part& source = AddPart('B');
    const std::function<void(D_Label&)> asks[] = {
        [](D_Label& page) { FindControl<QPushButton>(page, 57670)->click(); },
        [](D_Label& page) { Key(page.parameterList().textEditor(), Qt::Key_F1); },
        [](D_Label& page) { Key(&page.parameterList(), Qt::Key_F1); },
    };
    for (const auto& ask : asks) {
        topics.clear();
        for (Part* part : {&resistor, &source})
            RunSheet(*part, [&](CPropShhetDlog&, D_Label& page) { ask(page); });
        EXPECT_EQ(topics, (std::vector<int>{help::kLabelPage, help::kSourceLabelPage}));
    }
    topics.clear();
    RunSheet(resistor, [&](CPropShhetDlog&, D_Label& page) {
        Key(page.parameterList().textEditor(), Qt::Key_F1, {}, Qt::ShiftModifier);
    });
    EXPECT_TRUE(topics.empty());
}

// A sheet opens with the text editor over the "Value" cell (the row edited
// most, wherever its table puts it), its whole text selected so that typing
// replaces it; a part without a "Value" row opens on its main value.
TEST_F(LabelSheetFixture, ASheetOpensEditingTheValueWithItsTextSelected)
{
    const struct {
        char letter;
        const char* row;
    } cases[] = {{'R', "Value"}, {'C', "Value"}, {'Q', "Part number"}, {'Y', "pos node"}};
    for (const auto& c : cases) {
        Part& part = AddPart(c.letter);
        RunSheet(part, [&](CPropShhetDlog&, D_Label& page) {
            EXPECT_EQ(page.rules().params.currentRow, Row(page, c.row)) << c.letter;
            QLineEdit* editor = page.parameterList().textEditor();
            ASSERT_TRUE(editor->isVisible()) << c.letter;
            EXPECT_EQ(editor->text().toStdString(), page.rules().params.CellText(Row(page, c.row), 1)) << c.letter;
            EXPECT_FALSE(editor->text().isEmpty()) << c.letter;
            EXPECT_EQ(editor->selectedText(), editor->text()) << c.letter;
        });
    }
}

TEST_F(LabelSheetFixture, OtherPagesJoinThroughTheirMakersAndTheRememberedPageFollows)
{
    struct Stub : CPropertyPageBase {
        Stub() : CPropertyPageBase(300) {}
        Kind kind() const override { return Kind::Tolerance; }
        void InitializePage() override
        {
            CPropertyPageBase::InitializePage();
            initialized = true;
        }
    };
    service.SetPageMaker(SheetPageKind::PartModel, [](Part&) { return std::make_unique<Stub>(); });
    service.SetPageMaker(SheetPageKind::Tolerance, [](Part&) { return std::make_unique<Stub>(); });
    Part& resistor = AddPart('R');
    RunSheet(resistor, [&](CPropShhetDlog& sheet, D_Label&) {
        EXPECT_EQ(sheet.pageCount(), 3);
        EXPECT_NE(resistor.tolerancePage, nullptr);
        sheet.SetActivePage(2);
        sheet.reject();
    });
    EXPECT_EQ(doc.rememberedSheetPage, 2);
    RunSheet(resistor, [&](CPropShhetDlog& sheet, D_Label&) {
        EXPECT_EQ(sheet.activeIndex(), 2);
        sheet.SetActivePage(1);
        sheet.reject();
    });
    // Closing on the Part / Model page leaves the remembered page.
    EXPECT_EQ(doc.rememberedSheetPage, 2);
    EXPECT_NE(placements.partSheet.length, 0);
}

TEST_F(LabelSheetFixture, ReturnPressesTheShownPagesOwnDefaultButton)
{
    // A later page with its own default button, and a button the dialog
    // would take as default on showing, as a page of plain buttons has.
    struct PageWithButtons : CPropertyPageBase {
        PageWithButtons() : CPropertyPageBase(300)
        {
            auto* first = new QPushButton("Browse", this);
            auto* ok = new QPushButton("Replace", this);
            first->move(0, 0);
            ok->move(0, 40);
            SetDefaultButton(ok);
            connect(ok, &QPushButton::clicked, this, [this] { EndSheet(77); });
        }
        Kind kind() const override { return Kind::PartModel; }
        void InitializePage() override
        {
            CPropertyPageBase::InitializePage();
            initialized = true;
        }
    };
    service.SetPageMaker(SheetPageKind::PartModel, [](Part&) { return std::make_unique<PageWithButtons>(); });
    Part& resistor = AddPart('R');
    const int code = RunSheet(resistor, [&](CPropShhetDlog& sheet, D_Label& page) {
        ASSERT_EQ(sheet.pageCount(), 2);
        QLineEdit* editor = TypeIntoRow(page, 1, "3k3");
        Key(editor, Qt::Key_Return, "\r");
    });
    EXPECT_EQ(code, sheetend::Ok);
    EXPECT_EQ(resistor.GetProperty(1), "3k3");
    // On the other page Return presses that page's button.
    const int other = RunSheet(resistor, [&](CPropShhetDlog& sheet, D_Label&) {
        sheet.SetActivePage(1);
        Key(sheet.page(1), Qt::Key_Return, "\r");
    });
    EXPECT_EQ(other, 77);
}

TEST_F(LabelSheetFixture, BehaviouralSourceLinksItsCommentToTheExpression)
{
    auto& source = static_cast<Behavioral&>(AddPart('B'));
    source.expression = "V(1)";
    const int code = RunSheet(source, [&](CPropShhetDlog& sheet, D_Label& page) {
        EXPECT_NE(dynamic_cast<d_label_src*>(&page), nullptr);
        EXPECT_EQ(sheet.pageCount(), 1);
        auto* expression = FindControl<QTextEdit>(page, 1028);
        ASSERT_NE(expression, nullptr);
        expression->setPlainText("V(1)>0 ? 5 : 0");
        auto* link = FindControl<QCheckBox>(page, 1382);
        link->setChecked(false);
        link->click();
        EXPECT_EQ(page.rules().comment, "V(1)>0 ?\r\n5 :\r\n0");
        FindControl<QPushButton>(page, 1049)->click();
    });
    EXPECT_EQ(code, sheetend::Ok);
    EXPECT_EQ(source.expression, "V(1)>0 ? 5 : 0");
    EXPECT_EQ(source.labelComment, "V(1)>0 ?\r\n5 :\r\n0");
}

// "Enter" asks the document for the text: Enter Data for a value row,
// Enter Expression for a behavioural source's expression.
TEST_F(LabelSheetFixture, EnterAsksForTheValueOrTheExpression)
{
    Part& resistor = AddPart('R');
    resistor.SetNodes({"1", "0"}, 0);
    std::vector<std::string> asked;
    doc.enterData = [&](std::string& text) {
        asked.push_back("data " + text);
        text = "4k7";
        return true;
    };
    doc.enterExpression = [&](std::string& text) {
        asked.push_back("expression " + text);
        text = "V(2)*3";
        return true;
    };
    EXPECT_EQ(RunSheet(resistor,
                       [&](CPropShhetDlog&, D_Label& page) {
                           QLineEdit* editor = TypeIntoRow(page, 1, "1k");
                           QFocusEvent focusIn(QEvent::FocusIn);
                           QCoreApplication::sendEvent(editor, &focusIn); // as a click into the cell gives it
                           FindControl<QPushButton>(page, 1373)->click();
                           FindControl<QPushButton>(page, 1049)->click();
                       }),
              sheetend::Ok);
    EXPECT_EQ(resistor.GetProperty(1), "4k7");
    auto& source = static_cast<Behavioral&>(AddPart('B'));
    source.expression = "V(1)";
    EXPECT_EQ(RunSheet(source,
                       [&](CPropShhetDlog&, D_Label& page) {
                           auto* enter = FindControl<QPushButton>(page, 1373);
                           EXPECT_TRUE(enter->isEnabled());
                           enter->click();
                           FindControl<QPushButton>(page, 1049)->click();
                       }),
              sheetend::Ok);
    EXPECT_EQ(source.expression, "V(2)*3");
    EXPECT_EQ(asked, (std::vector<std::string>{"data 1k", "expression V(1)"}));
}

TEST(EditListCtrl, ANamesListFollowsTheValuesListItDrives)
{
    EditListRules nameRules, valueRules;
    for (EditListRules* rules : {&nameRules, &valueRules}) {
        rules->InsertColumn("Parameter", columnkind::InPlace);
        rules->InsertColumn("Value", columnkind::InPlace);
        rules->lastColumn = 1;
        for (int i = 0; i < 60; ++i)
            rules->SetCell(i, 0, "row" + std::to_string(i), i, '1', rowmode::Instance);
    }
    QWidget window;
    CEditListCtrl names(nameRules, &window), values(valueRules, &window);
    values.hideNames = true;
    values.SetLinkedList(&names);
    names.Refresh();
    values.Refresh();
    names.setGeometry(0, 0, 150, 200);
    values.setGeometry(150, 0, 150, 200);
    window.show();
    values.SetCurrentCell(50, 1);
    EXPECT_GT(values.verticalScrollBar()->value(), 0);
    EXPECT_EQ(names.verticalScrollBar()->value(), values.verticalScrollBar()->value());
    EXPECT_TRUE(values.item(3, 0)->text().isEmpty());
}

// A sheet's run serves the event loop; a second part sheet asked for there
// (by a call served in that loop) is refused while the first one is open,
// whichever part it is for, and the first sheet ends as usual with its pages.
TEST_F(LabelSheetFixture, ASheetAskedForWhileAnotherIsOpenIsRefused)
{
    Part& resistor = AddPart('R');
    Part& capacitor = AddPart('C');
    struct NestedCase {
        const char* name;
        Part* nested;
    };
    for (const NestedCase& nested : {NestedCase{"same part", &resistor}, NestedCase{"other part", &capacitor}}) {
        SCOPED_TRACE(nested.name);
        int depth = 0;
        int nestedCode = 0;
        const int code = RunSheet(resistor, [&](CPropShhetDlog& sheet, D_Label& page) {
            if (++depth > 1)
                return; // a nested sheet that was not refused ends at once
            nestedCode = nested.nested->DoLabel("");
            EXPECT_EQ(sheet.page(0), &page);
            EXPECT_EQ(resistor.labelPage, &page);
            sheet.EndSheet(sheetend::Ok);
        });
        EXPECT_EQ(nestedCode, PartSheetService::kRefusedWhileOpen);
        EXPECT_EQ(code, sheetend::Ok);
        EXPECT_EQ(resistor.labelPage, nullptr);
    }
    // Once the first sheet has ended, a sheet runs again.
    EXPECT_EQ(RunSheet(capacitor, [](CPropShhetDlog& sheet, D_Label&) { sheet.EndSheet(sheetend::Ok); }), sheetend::Ok);
}

// The pages belong to their creator: a sheet that ends without its run having
// ended (destroyed with its pages still in its tabs) leaves them alive and
// without a parent, so that their owner deletes them once.
TEST_F(LabelSheetFixture, ASheetDestroyedWithItsPagesInsideLeavesThemToTheirOwner)
{
    Part& resistor = AddPart('R');
    auto page = std::make_unique<D_Label>(resistor);
    const QPointer<QWidget> watched(page.get());
    {
        CPropShhetDlog sheet("Label", nullptr, 0, nullptr);
        sheet.AddPage(*page, "Label");
        ASSERT_NE(page->parentWidget(), nullptr);
    }
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(page->parentWidget(), nullptr);
}

} // namespace
} // namespace browser

KORVALEN_TEST_APPLICATION(QApplication);
