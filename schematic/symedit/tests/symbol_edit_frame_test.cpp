// The symbol editor's window used as a user does: tools chosen from the
// menu, shapes drawn, a pin and a text placed with mouse and key events,
// the symbol saved to a library and opened again in a new window, the page
// printed to PDF, the wizard run, and the subdrawing's quit question.
#include "schematic/symedit/ui/symbol_edit_frame.h"
#include "schematic/symedit/ui/symbol_edit_view.h"
#include "schematic/symedit/ui/symbol_wizard_dialog.h"

#include "platform/message_service.h"
#include "schematic/symedit/clipboard_paste.h"
#include "symbols/shape_line.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_text.h"
#include "symbols/symbol_clipboard.h"
#include "symbols/tests/scratch_files.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

using namespace symedit;

namespace {

KORVALEN_TEST_APPLICATION(QApplication);

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, keys);
    QApplication::sendEvent(target, &event);
}

class SymbolFrameTest : public ::testing::Test {
protected:
    SymbolFrameTest() : scratch_("symedit_frame")
    {
        std::filesystem::create_directories(SymlibFolder());
        SymbolDocSettings docSettings;
        docSettings.symbolLibraryFolder = SymlibFolder() + "/";
        frame_ = std::make_unique<CSymbolEditFrame>(docSettings, settings_);
        frame_->resize(900, 700);
        frame_->show();
        QApplication::processEvents();
        frame_->View().OnInitialUpdate();
    }

    // Where the built-in library "symlib.sym" is found.
    std::string SymlibFolder() const { return scratch_.Path("symlib"); }
    QPoint Pixel(Point32 drawing) { return frame_->View().DrawingToPixel(drawing); }
    void DragWith(int tool, Point32 from, Point32 to)
    {
        frame_->Command(tool)->trigger();
        QWidget* port = frame_->View().viewport();
        SendMouse(port, QEvent::MouseButtonPress, Pixel(from), Qt::LeftButton);
        SendMouse(port, QEvent::MouseMove, Pixel(to), Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, Pixel(to), Qt::NoButton);
    }
    std::string DrawLinePinAndText()
    {
        DragWith(static_cast<int>(SymbolTool::Line), {27940, -27940}, {30480, -27940});
        DragWith(static_cast<int>(SymbolTool::Pin), {27940, -27940}, {27940, -27940});
        DragWith(static_cast<int>(SymbolTool::Text), {28448, -28956}, {28448, -28956});
        // The in-place editor over the new text (whether or not the window has the focus).
        QWidget* editor = frame_->View().viewport()->findChild<QPlainTextEdit*>();
        EXPECT_NE(editor, nullptr);
        if (editor)
            for (const char c : std::string("VCC")) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
                QApplication::sendEvent(editor, &key);
            }
        frame_->Command(static_cast<int>(SymbolTool::Select))->trigger();
        return scratch_.Path("mine.sym");
    }

    testsupport::TemporaryHive hive_; // the window reads the preferences of this profile
    platform::ScopedRecordingMessages messages_;
    symtestfiles::ScratchFolder scratch_;
    SymbolEditorSettings settings_;
    std::unique_ptr<CSymbolEditFrame> frame_;
};

TEST_F(SymbolFrameTest, DrawSaveAndReopen)
{
    const std::string library = DrawLinePinAndText();
    const symbols::CEditSymbol& symbol = frame_->Document().Symbol();
    ASSERT_EQ(symbol.m_shapes.size(), 2u) << "a line and a text";
    ASSERT_EQ(symbol.m_pins.size(), 1u);
    const auto* line = dynamic_cast<const symbols::CShapeLine*>(symbol.m_shapes[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_origin, (Point32{27940, -27940}));
    EXPECT_EQ(line->End(), (Point32{30480, -27940}));
    EXPECT_EQ(symbol.m_pins[0]->m_origin, (Point32{27940, -27940}));
    const auto* text = dynamic_cast<const symbols::CShapeText*>(symbol.m_shapes[1].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "VCC");
    EXPECT_TRUE(frame_->Document().IsModified());
    EXPECT_NE(frame_->windowTitle().indexOf("*"), -1) << "the title shows the change";

    frame_->libraryAnswer = [&](const std::string&) { return LibraryChoice{library, 1}; };
    frame_->streamNameAnswer = [](const StreamNameQuestion&) { return std::optional<std::string>("MINE"); };
    frame_->Command(kCmdSaveSymbol)->trigger();
    EXPECT_FALSE(frame_->Document().IsModified());
    EXPECT_EQ(frame_->windowTitle().indexOf("*"), -1);
    const QImage picture = frame_->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // A picture to look at when the variable names a file.
    if (const char* keep = std::getenv("SYMBOL_FRAME_PICTURE"))
        picture.save(QString::fromUtf8(keep));

    CSymbolEditFrame reopened(SymbolDocSettings{}, settings_);
    reopened.show();
    ASSERT_TRUE(reopened.OpenSymbol(library + "\\MINE"));
    EXPECT_EQ(reopened.Document().Symbol().m_shapes.size(), 2u);
    EXPECT_EQ(reopened.Document().Symbol().m_pins.size(), 1u);
    EXPECT_EQ(reopened.Document().StreamName(), "MINE");
    EXPECT_NE(reopened.windowTitle().indexOf("MINE"), -1);
}

// The library dialog of a save as the user sees it: its title, one filter
// line per archive version, the recent symbol folders with the built-in
// library's folder, where it starts; the third line writes version 4 (a
// text keeps no line ends there), and the window then names the library.
TEST_F(SymbolFrameTest, TheLibraryDialogsThirdLineSavesVersionFour)
{
    const std::string library = DrawLinePinAndText();
    frame_->streamNameAnswer = [](const StreamNameQuestion&) { return std::optional<std::string>("OLD"); };
    QString title, startFolder;
    QStringList filters, recentFolders;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        startFolder = dialog->directory().absolutePath();
        if (const auto* recent = dialog->findChild<QComboBox*>("recentFolders"))
            for (int i = 0; i < recent->count(); ++i)
                recentFolders << recent->itemText(i);
        if (filters.size() == 3)
            dialog->selectNameFilter(filters[2]);
        dialog->selectFile(QString::fromStdString(library));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answer.start();
    frame_->Command(kCmdSaveSymbol)->trigger();
    EXPECT_EQ(title, "Symbol Library");
    EXPECT_EQ(startFolder.toStdString(), SymlibFolder());
    EXPECT_TRUE(recentFolders.contains(QString::fromStdString(SymlibFolder())))
        << recentFolders.join(",").toStdString();
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith("Symbol Libraries 8.x.5 (")) << filters[0].toStdString();
    EXPECT_TRUE(filters[2].startsWith("Symbol Libraries 8.x.1 (")) << filters[2].toStdString();
    EXPECT_EQ(filters[2].count("*.sym", Qt::CaseInsensitive), 2) << "each pattern once in either case";
    ASSERT_FALSE(frame_->Document().IsModified()) << "saved";
    EXPECT_EQ(frame_->windowTitle().toStdString(), "mine.sym\\OLD - Dravmont Symbol Editor");

    CSymbolEditFrame reopened(SymbolDocSettings{}, settings_);
    ASSERT_TRUE(reopened.OpenSymbol(library + "\\OLD"));
    const auto& shapes = reopened.Document().Symbol().m_shapes;
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1]->m_penWidth, symbols::kLineEndsNone) << "the text as archive version 4 stores it";
}

int PdfPages(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF"))
        return -1;
    return static_cast<int>(QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

TEST_F(SymbolFrameTest, PrintsToPdfOnTheSheetsThePageNeeds)
{
    DrawLinePinAndText();
    struct Case {
        std::int32_t pageWidth;
        bool fit;
        int pages;
    };
    const Case cases[] = {{21590, false, 1}, {43180, false, 2}, {43180, true, 1}};
    for (const Case& c : cases) {
        frame_->Document().SetPageSize(c.pageWidth, 27940);
        const std::string pdf = scratch_.Path("sheet" + std::to_string(c.pageWidth) + (c.fit ? "fit" : "") + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        frame_->PrintSymbol(printer, c.fit);
        EXPECT_EQ(PdfPages(pdf), c.pages) << c.pageWidth << (c.fit ? " fit" : "");
    }
}

TEST_F(SymbolFrameTest, WizardCommandBuildsTheBox)
{
    symbols::BoxSymbolDescription box = symbols::AutomaticBoxDescription({"IN", "OUT", "EN"});
    box.outline = symbols::BoxOutline::RoundRectangle;
    frame_->wizardAnswer = [&](const std::vector<std::string>&) { return std::optional(box); };
    frame_->Command(kCmdSymbolWizard)->trigger();
    EXPECT_EQ(frame_->Document().Symbol().m_pins.size(), 3u);
    EXPECT_TRUE(frame_->Document().IsModified());
    EXPECT_GT(frame_->View().Zoom(), 1.0) << "the box is fitted into the window";
}

TEST_F(SymbolFrameTest, WizardDialogWithPresetNames)
{
    SymbolWizardDialog wizard({"A", "B", "C"});
    wizard.show();
    for (int page = 0; page < 3; ++page)
        wizard.next();
    EXPECT_EQ(wizard.currentId(), 3) << "every page accepted its values";
    wizard.button(QWizard::FinishButton)->click();
    const symbols::BoxSymbolDescription box = wizard.Model().Description();
    ASSERT_EQ(box.pins.size(), 3u);
    EXPECT_EQ(box.pins[2].name, "C");
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 1);
    EXPECT_EQ(box.startPin, 0);
    EXPECT_EQ(box.endPin, 2);
    EXPECT_TRUE(symbols::IsValidBoxDescription(box));
}

TEST_F(SymbolFrameTest, ZoomCommandsAndTheirStates)
{
    struct Case {
        int command;
        double zoom;
    };
    const Case cases[] = {{33023, 1},       {33021, 0.25}, {33025, 4},          {kCmdZoomIn, 8},    {kCmdZoomIn, 16},
                          {kCmdZoomIn, 16}, {33022, 0.5},  {kCmdZoomOut, 0.25}, {kCmdZoomOut, 0.25}};
    for (const Case& c : cases) {
        QAction* action = frame_->Command(c.command);
        ASSERT_NE(action, nullptr) << c.command;
        action->setEnabled(true);
        action->trigger();
        EXPECT_DOUBLE_EQ(frame_->View().Zoom(), c.zoom) << c.command;
        frame_->RefreshCommands();
        EXPECT_EQ(frame_->Command(kCmdZoomIn)->isEnabled(), c.zoom < 16) << c.command;
        EXPECT_EQ(frame_->Command(kCmdZoomOut)->isEnabled(), c.zoom > 0.25) << c.command;
    }
}

TEST_F(SymbolFrameTest, LaterWindowsOpenWhereTheLastOneClosed)
{
    std::optional<Rect32> remembered;
    const QRect mainWindow(100, 80, 700, 500);
    {
        CSymbolEditFrame first(SymbolDocSettings{}, settings_);
        first.PlaceWindow(remembered, mainWindow);
        ASSERT_TRUE(remembered);
        EXPECT_GT(remembered->left, 100) << "one caption height to the right";
        EXPECT_EQ(remembered->left - 100, remembered->top - 80) << "and as far down";
        first.show();
        first.setGeometry(300, 200, 640, 480);
        first.close();
    }
    EXPECT_EQ(remembered, (Rect32{300, 200, 940, 680}));
    CSymbolEditFrame second(SymbolDocSettings{}, settings_);
    second.PlaceWindow(remembered, mainWindow);
    EXPECT_EQ(second.geometry(), QRect(300, 200, 640, 480));
}

TEST_F(SymbolFrameTest, FirstPinComesOntoTheGridWithEverythingElse)
{
    struct Case {
        Point32 pin, expectedPin;
    };
    const Case cases[] = {{{30500, -30470}, {30480, -30480}}, {{30480, -30480}, {30480, -30480}}};
    // At 0.7 and 1/3 a snap in view units would leave the pin 1 or 2 units off.
    for (const double zoom : {1.0, 0.7, 1.0 / 3})
        for (const Case& c : cases) {
            symbols::CEditSymbol& symbol = frame_->Document().Symbol();
            frame_->Document().OnNewDocument();
            symbol.AddShape(std::make_unique<symbols::CShapeLine>(c.pin, 500, 0), false, nullptr);
            symbol.AddShape(std::make_unique<symbols::CEditPin>(c.pin, 3), true, nullptr);
            frame_->View().ZoomTo(zoom, false);
            frame_->AlignFirstPinToGrid();
            EXPECT_EQ(symbol.m_pins[0]->m_origin, c.expectedPin) << c.pin.x << " zoom " << zoom;
            EXPECT_EQ(symbol.m_shapes[0]->m_origin, c.expectedPin) << "the line moved with the pin";
        }
}

// Ctrl+W and Ctrl+Q close the editor while the drawing area has the
// focus; the menu names Ctrl+W.
TEST_F(SymbolFrameTest, CloseKeysWorkFromTheDrawingArea)
{
    for (const Qt::Key key : {Qt::Key_W, Qt::Key_Q}) {
        frame_->show();
        frame_->activateWindow();
        QApplication::setActiveWindow(frame_.get());
        frame_->View().viewport()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(frame_->isVisible());
        QTest::keyClick(frame_->View().viewport(), key, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_FALSE(frame_->isVisible()) << "Ctrl+" << QKeySequence(key).toString().toStdString();
    }
    const QList<QAction*> actions = frame_->findChildren<QAction*>();
    const auto close = std::find_if(actions.begin(), actions.end(),
                                    [](const QAction* a) { return a->text().startsWith("&Close Symbol Editor"); });
    ASSERT_NE(close, actions.end());
    EXPECT_EQ((*close)->shortcut(), QKeySequence("Ctrl+W"));
}

class FrameTestSink : public SubdrawingSymbolSink {
public:
    void SetSubdrawingSymbol(std::unique_ptr<symbols::CDravSymbol> symbol) override
    {
        ++calls;
        received = std::move(symbol);
    }
    int calls = 0;
    std::unique_ptr<symbols::CDravSymbol> received;
};

TEST_F(SymbolFrameTest, SubdrawingQuitQuestion)
{
    struct Case {
        bool hadSymbol;
        int answer;
        bool stays;
        const char* question;
    };
    const Case cases[] = {
        {false, platform::id::No, true, "Are you sure you want to quit without defining a symbol?"},
        {true, platform::id::Yes, false, "Are you sure you want to quit without editing the symbol?"},
    };
    for (const Case& c : cases) {
        FrameTestSink sink;
        CSymbolEditFrame frame(SymbolDocSettings{}, settings_);
        frame.show();
        frame.SetSubdrawingMode(&sink, c.hadSymbol);
        messages_.clear();
        messages_.answer(c.answer);
        frame.close();
        ASSERT_FALSE(messages_.shown.empty());
        EXPECT_EQ(messages_.shown[0].text, c.question);
        EXPECT_EQ(frame.isVisible(), c.stays) << c.question;
        EXPECT_EQ(sink.calls, c.stays ? 0 : 1);
        EXPECT_EQ(sink.received, nullptr) << "quitting hands over no symbol";
    }
}

QMimeData* DrawingItemsMimeData()
{
    auto* drawingItems = new QMimeData;
    drawingItems->setData(QString::fromStdString(symbols::ClipboardMimeType(kDrawingItemsFormat)), "x");
    drawingItems->setData(QString::fromStdString(symbols::ClipboardMimeType(symbols::kSymbolFormat)), "x");
    return drawingItems;
}

// Copy and Paste through the system clipboard: the copied items come back
// selected at the paste point, as one undo step; the schematic editor's own
// items on the clipboard paste nothing, and do not enable Paste before
// anything was copied.
TEST_F(SymbolFrameTest, CopyAndPasteThroughTheClipboard)
{
    symbols::CEditSymbol& symbol = frame_->Document().Symbol();
    QGuiApplication::clipboard()->setMimeData(DrawingItemsMimeData());
    frame_->RefreshCommands();
    EXPECT_FALSE(frame_->Command(kCmdPaste)->isEnabled()) << "the drawing's items are not the symbol's";

    DrawLinePinAndText();
    frame_->RefreshCommands();
    EXPECT_FALSE(frame_->Command(kCmdCopy)->isEnabled()) << "nothing selected";
    EXPECT_FALSE(frame_->Command(kCmdCut)->isEnabled());
    symbol.SelectAll(true, nullptr);
    frame_->RefreshCommands();
    ASSERT_TRUE(frame_->Command(kCmdCopy)->isEnabled());
    ASSERT_TRUE(frame_->Command(kCmdCut)->isEnabled());
    frame_->Command(kCmdCopy)->trigger();
    frame_->RefreshCommands();
    ASSERT_TRUE(frame_->Command(kCmdPaste)->isEnabled()) << "the symbol formats are on the clipboard";
    frame_->Command(kCmdPaste)->trigger();
    EXPECT_EQ(symbol.m_shapes.size(), 4u) << "the line and the text again";
    EXPECT_EQ(symbol.m_pins.size(), 2u);
    EXPECT_TRUE(symbol.m_shapes[3]->m_selected);
    EXPECT_FALSE(symbol.m_shapes[0]->m_selected);
    frame_->RunEditCommand(SymbolEditCommand::Undo);
    EXPECT_EQ(symbol.m_shapes.size(), 2u) << "one undo step takes the whole paste";
    EXPECT_EQ(symbol.m_pins.size(), 1u);

    symbol.SelectAll(true, nullptr);
    frame_->RefreshCommands();
    frame_->Command(kCmdCut)->trigger();
    EXPECT_TRUE(symbol.m_shapes.empty()) << "cut: the selection went to the clipboard and left the symbol";
    EXPECT_TRUE(symbol.m_pins.empty());
    EXPECT_TRUE(frame_->Document().IsModified());

    QGuiApplication::clipboard()->setMimeData(DrawingItemsMimeData());
    frame_->RefreshCommands();
    EXPECT_TRUE(frame_->Command(kCmdPaste)->isEnabled()) << "once something was copied Paste stays available";
    frame_->RunClipboardCommand(kCmdPaste);
    EXPECT_TRUE(symbol.m_shapes.empty());
    EXPECT_TRUE(symbol.m_pins.empty());
}

// Cut goes through Clear: a pin cut from a symbol that can still replace
// the part's symbol on the drawing brings the pin count warning first.
TEST_F(SymbolFrameTest, CutOfAPinWarnsAboutThePinCount)
{
    DrawLinePinAndText();
    symbols::CDravSymbol original;
    original.m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
    CSymbolDoc& doc = frame_->Document();
    doc.m_sourceSymbol = &original;
    doc.m_replaceAllowed = true;
    doc.Symbol().SelectAll(true, nullptr);
    messages_.clear();
    frame_->RunClipboardCommand(kCmdCut);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].caption, "Warning!");
    EXPECT_TRUE(doc.Symbol().m_pins.empty());
    doc.m_sourceSymbol = nullptr;
}

} // namespace
