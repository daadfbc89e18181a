// The editor's windows driven as a user drives them, offscreen: keys and
// mouse into the view, the clipboard, the search commands, printing into a
// PDF file, and a file changed on disk.
#include "platform/file_comment.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "testsupport/test_main.h"
#include "texteditor/app/ui/about_box.h"
#include "texteditor/app/ui/main_frame.h"
#include "texteditor/dialogs/ui/search_dialogs.h"
#include "texteditor/view/view_search.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Runs a real main frame inside the test process and reads the results back from the document
// store, the editor's selection, the recorded messages and the files. The fixture gives a test a
// fresh frame and folder; Open writes bytes to a file there and opens it, and Key, Type and Click
// send events straight to the view, which has handled them when the helper returns. A test that
// expects a message declares its ScopedRecordingMessages before the step that shows it, and
// answers to questions are queued before the question is asked.
KORVALEN_TEST_APPLICATION(QApplication);

namespace texteditor {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the carriage returns, so that the tests can compare line ends byte for byte. A
// file that cannot be opened gives an empty string.
std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the bytes are in the file before the caller opens it.
void WriteWholeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The output of a command line (pdfinfo, pdftotext).
std::string CommandOutput(const std::string& command)
{
    std::string out;
    // Reads standard output alone; what the command writes to standard error goes where the test's
    // own does. A command that prints nothing gives an empty string, which the callers' searches
    // then report.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The page count pdfinfo reports, -1 when it reports none.
int PdfPageCount(const std::string& pdf)
{
    const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    const std::size_t at = info.find("Pages:");
    // The 6 is the length of "Pages:", and atoi skips the blanks behind it: "Pages:          3"
    // gives 3.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Tests also change shared_ while the frame is alive: one sets the search text there and expects
// the view to find it, another sees a view's new font size arrive in it. It therefore has to
// outlive the frame.
class LexmoWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("lexmo_windows_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        shared_.defaultFont.setFamily(QStringLiteral("Monospace"));
        shared_.defaultFont.setStyleHint(QFont::TypeWriter);
        // A fixed pixel size, since tests count from it: the wheel test expects 13 + 4 = 17, and
        // the page counts of the printing tests rest on how many lines of this height fit on a
        // page.
        shared_.defaultFont.setPixelSize(13);
        frame_ = std::make_unique<CMainFrame>(shared_);
        frame_->resize(800, 600);
        frame_->show();
    }
    void TearDown() override
    {
        // The frame and its windows go first, while the files they show still exist.
        frame_.reset();
        fs::remove_all(folder_);
    }
    // Writes the file anew even when the name was used before in the test. The events are worked
    // off before returning, so that the window is laid out when a test asks for positions or
    // pixels.
    CChildFrame& Open(const std::string& name, const std::string& bytes)
    {
        WriteWholeFile(folder_ / name, bytes);
        CChildFrame* child = frame_->OpenDocumentFile((folder_ / name).string());
        EXPECT_NE(child, nullptr);
        QApplication::processEvents();
        return *child;
    }
    // Sends the press alone, without a release, to the view itself and not its viewport. The event
    // goes past Qt's shortcut handling, so keys that belong to a menu cannot be tested with it.
    static void Key(CLexmo5View& view, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&view, &press);
    }
    static void Type(CLexmo5View& view, const QString& text)
    {
        // The key code is 0 and the character travels in the event's text, so the view has to
        // insert from the text and not from the key.
        for (const QChar c : text)
            Key(view, 0, Qt::NoModifier, QString(c));
    }
    // Mouse events go to the viewport, where a scroll area receives them. A double click is sent
    // as press, release and then the double click event, so the view first handles a plain click
    // at the same point; no second release follows.
    static void Click(CLexmo5View& view, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier, bool twice = false)
    {
        QWidget* port = view.viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, port->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(port, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, mods);
        QApplication::sendEvent(port, &release);
        if (twice) {
            // The button counts as held again, as it did for the press; the release before it
            // named no button as held.
            QMouseEvent dbl(QEvent::MouseButtonDblClick, at, port->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            mods);
            QApplication::sendEvent(port, &dbl);
        }
    }
    // Client point of a position (the view's own mapping).
    static QPoint At(CLexmo5View& view, TextPos pos)
    {
        const QFontMetrics m(view.DisplayFont());
        const std::string_view line = view.Editor().Store().LineText(pos.line);
        const int x = kTextMargin + m.horizontalAdvance(QString::fromLatin1(line.data(), pos.column)) + 1;
        return {x, pos.line * view.LineHeight() + view.LineHeight() / 2};
    }

    fs::path folder_;
    // Declared before frame_, so that it is destroyed after it.
    TextViewShared shared_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(LexmoWindowsTest, TheViewPaintsTheTextOfTheFile)
{
    CChildFrame& child = Open("rc.cir", "* RC\r\nR1 in out 1k\r\nC1 out 0 1u\r\n.end\r\n");
    CLexmo5View& view = child.View();
    // Takes the viewport without the scroll bars, so that x and y below count from the corner of
    // the text area.
    const QImage picture = view.viewport()->grab().toImage();
    const QColor base = view.palette().color(QPalette::Base);
    // Counts the pixels that differ from the background, line by line, from the text margin to x =
    // 199. No glyph shapes are compared, so the test does not depend on the face the system
    // supplies.
    int inkOnLine[4] = {};
    for (int line = 0; line < 4; ++line)
        for (int y = line * view.LineHeight(); y < (line + 1) * view.LineHeight(); ++y)
            for (int x = kTextMargin; x < 200; ++x)
                if (picture.pixelColor(x, y) != base)
                    ++inkOnLine[line];
    for (int line = 0; line < 4; ++line)
        EXPECT_GT(inkOnLine[line], 20) << "line " << line << " shows its text";
    int inkBelow = 0;
    for (int y = 5 * view.LineHeight(); y < 8 * view.LineHeight(); ++y)
        for (int x = kTextMargin; x < 200; ++x)
            if (picture.pixelColor(x, y) != base)
                ++inkBelow;
    EXPECT_EQ(inkBelow, 0) << "nothing below the text";
}

// A netlist asked for by a name in another case than the file's (the
// launcher names a project's netlist "rc.cir", the examples' is "rc.CIR")
// opens the file that is there; a name that matches nothing in any case is
// refused with a message, and nothing is made.
TEST_F(LexmoWindowsTest, ANameInAnotherCaseOpensTheFileThatIsThere)
{
    WriteWholeFile(folder_ / "rc.CIR", "* rc\r\nR1 1 0 1k\r\n");
    CChildFrame* child = frame_->OpenDocumentFile((folder_ / "rc.cir").string());
    ASSERT_NE(child, nullptr);
    // The document takes the name found on disk, not the one asked for, so that a save goes back
    // to the same file instead of making a second one in another case.
    EXPECT_EQ(child->Document().PathName(), (folder_ / "rc.CIR").string());
    // Asked for again by either name, the same window comes to the front.
    EXPECT_EQ(frame_->OpenDocumentFile((folder_ / "RC.cir").string()), child);

    // Set up only now, so that the count of one belongs to the refused name alone.
    platform::ScopedRecordingMessages messages;
    EXPECT_EQ(frame_->OpenDocumentFile((folder_ / "amp.cir").string()), nullptr);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(fs::exists(folder_ / "amp.cir"));
}

TEST_F(LexmoWindowsTest, KeysMouseAndClipboardEditTheText)
{
    CChildFrame& child = Open("amp.cir", "R1 in out 1k\r\nC1 out 0 1u\r\n");
    CLexmo5View& view = child.View();
    // The clicks and keys below change one document step by step, and every expected text builds
    // on the one before; a step put in between shifts all that follow.
    view.setFocus();
    // Double click on "in " and type over it: one blank stays after the new word.
    Click(view, At(view, {0, 4}), Qt::NoModifier, true);
    // Had the double click selected nothing, typing would insert into the old word, and the
    // comparison of the text below would fail with a less plain cause.
    ASSERT_TRUE(view.Editor().HasSelection());
    Type(view, QStringLiteral("n1"));
    // SavedBytes is compared with the line ends in it, so a lost or doubled carriage return shows
    // as well.
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 n1 out 1k\r\nC1 out 0 1u\r\n");
    EXPECT_TRUE(child.Document().IsModified());
    // Shift+End selects the rest of the line; copy and paste it at the end.
    Key(view, Qt::Key_Home);
    // Home went to column 0, so this selects columns 0 to 12, the line without its line break.
    // That is why the clipboard text below has none.
    Key(view, Qt::Key_End, Qt::ShiftModifier);
    view.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("R1 n1 out 1k"));
    // The end of the text is the empty line after the last line break, so the paste makes a third
    // line and leaves it without a break of its own.
    Key(view, Qt::Key_End, Qt::ControlModifier);
    view.Paste();
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 n1 out 1k\r\nC1 out 0 1u\r\nR1 n1 out 1k");
    // Pasted line breaks become the file's own.
    QApplication::clipboard()->setText(QStringLiteral("\nX1 a b sub\n"));
    // The caret stands behind the text pasted before. Both bare line feeds have to arrive as
    // "\r\n": the first ends the third line, the second ends the new fourth one.
    view.Paste();
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 n1 out 1k\r\nC1 out 0 1u\r\nR1 n1 out 1k\r\nX1 a b sub\r\n");
    // Undo all: the file's bytes again, and not modified.
    while (child.Document().Store().CanUndo())
        view.Undo();
    // The loop undoes until nothing is left and does not count the steps, so how typed letters are
    // grouped into undo steps is left open here.
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 in out 1k\r\nC1 out 0 1u\r\n");
    EXPECT_FALSE(child.Document().IsModified());
}

TEST_F(LexmoWindowsTest, TabIndentsTheSelectedLinesAsOneUndo)
{
    CChildFrame& child = Open("sub.cir", ".subckt amp a b\r\nR1 a b 1k\r\nC1 b 0 1u\r\n.ends\r\n");
    CLexmo5View& view = child.View();
    Click(view, At(view, {1, 0}));
    Click(view, At(view, {3, 0}), Qt::ShiftModifier);
    Key(view, Qt::Key_Tab);
    EXPECT_EQ(child.Document().Store().SavedBytes(), ".subckt amp a b\r\n\tR1 a b 1k\r\n\tC1 b 0 1u\r\n.ends\r\n");
    // Takes one tab off each of the two lines again, which shows that the selection outlived the
    // first command.
    Key(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(child.Document().Store().SavedBytes(), ".subckt amp a b\r\nR1 a b 1k\r\nC1 b 0 1u\r\n.ends\r\n");
    // The first undo brings the tabs back and the second removes them. Had Tab made one step for
    // each line, the tabs would still be there after two undos.
    view.Undo();
    view.Undo();
    EXPECT_EQ(child.Document().Store().SavedBytes(), ".subckt amp a b\r\nR1 a b 1k\r\nC1 b 0 1u\r\n.ends\r\n");
    // Needed beside the comparison of bytes: after Shift+Tab the text already equalled the file's,
    // so the bytes would match even if neither undo did anything.
    EXPECT_FALSE(child.Document().IsModified()) << "two actions, two undos";
}

TEST_F(LexmoWindowsTest, SearchCommandsFindReplaceAndSave)
{
    platform::ScopedRecordingMessages messages;
    CChildFrame& child = Open("net.cir", "R1 a b 1k\r\nR2 b c 1k\r\nR3 c 0 2k\r\n");
    CLexmo5View& view = child.View();
    // The view takes its search text from the shared state, so no dialog has to be opened for
    // FindAgain.
    shared_.lastSearchText = "1k";
    EXPECT_TRUE(view.FindAgain(true));
    // "R1 a b 1k" has the match in columns 7 and 8, and the end of a range is the column behind
    // it, hence 9.
    EXPECT_EQ(view.Editor().Selection(), (TextRange{{0, 7}, {0, 9}}));
    EXPECT_TRUE(view.FindAgain(true));
    EXPECT_EQ(view.Editor().Selection(), (TextRange{{1, 7}, {1, 9}}));
    EXPECT_FALSE(view.FindAgain(true));
    EXPECT_EQ(messages.beeps.size(), 1u) << "no further match beeps";
    EXPECT_TRUE(view.ShowAll());
    EXPECT_EQ(view.Editor().Highlights().size(), 2u);
    view.Search().replaceText = "10k";
    view.Editor().CollapseSelection({0, 7});
    view.Editor().ExtendSelection({0, 9});
    view.ReplaceAndStop();
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 a b 10k\r\nR2 b c 1k\r\nR3 c 0 2k\r\n");
    // The save puts the state with "10k" on disk; the undo further down returns to just this
    // state.
    ASSERT_TRUE(child.Save(false));
    EXPECT_EQ(ReadWholeFile(folder_ / "net.cir"), "R1 a b 10k\r\nR2 b c 1k\r\nR3 c 0 2k\r\n");
    EXPECT_FALSE(child.Document().IsModified());
    // The Replace dialog proposes the selected text and replaces every match.
    view.Editor().CollapseSelection({1, 7});
    view.Editor().ExtendSelection({1, 9});
    // The selection has to be made before this call, since the dialog takes its search text from
    // it.
    frame_->OnReplace();
    CFindReplaceDlg& replace = child.ReplaceDialog();
    EXPECT_EQ(replace.FindEdit()->text(), QStringLiteral("1k"));
    replace.ReplaceEdit()->setText(QStringLiteral("2k"));
    // Moves away from the selected match once the dialog has its text, so that the replacement is
    // not tied to that selection.
    view.Editor().CollapseSelection({0, 0});
    replace.OnReplaceAll();
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 a b 10k\r\nR2 b c 2k\r\nR3 c 0 2k\r\n");
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "1 instance of has been replaced:\n\n1k");
    // A single undo takes back the whole Replace All.
    view.Undo();
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 a b 10k\r\nR2 b c 1k\r\nR3 c 0 2k\r\n");
    EXPECT_TRUE(frame_->OpenAtText((folder_ / "net.cir").string(), "R3"));
    EXPECT_EQ(view.Editor().Selection(), (TextRange{{2, 0}, {2, 2}})) << "an open file is shown, not opened twice";
    EXPECT_EQ(frame_->Children().size(), 1u);
}

TEST_F(LexmoWindowsTest, AFileChangedOnDiskIsReloadedWhenTheUserAgrees)
{
    platform::ScopedRecordingMessages messages;
    CChildFrame& child = Open("out.cir", "R1 a b 1k\r\n");
    // Sets the file's time ten seconds back and has the document read it again, so that the write
    // below surely gives the file another time. Two writes in quick succession could carry the
    // same one, and the change might go unnoticed.
    fs::last_write_time(folder_ / "out.cir", fs::last_write_time(folder_ / "out.cir") - std::chrono::seconds(10));
    child.Document().OnOpenDocument((folder_ / "out.cir").string());
    WriteWholeFile(folder_ / "out.cir", "R1 a b 2k\r\nR2 b 0 1k\r\n");
    // The answer is queued before the check that asks the question.
    messages.answer(platform::id::Button3); // No
    frame_->CheckDocumentsForChanges();
    // The refusal leaves the old text in the window, and it holds for that one check: the next
    // check finds the same change and asks again.
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 a b 1k\r\n");
    messages.answer(platform::id::Button1); // Yes: asked again
    frame_->CheckDocumentsForChanges();
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 a b 2k\r\nR2 b 0 1k\r\n");
    // One question for each of the two checks.
    EXPECT_EQ(messages.custom_shown.size(), 2u);
}

TEST_F(LexmoWindowsTest, PrintingToPdfHasTheHeaderAndThePages)
{
    // Every line carries its own number twice, so that a line found in the printed text tells
    // which one it is.
    std::string text;
    for (int i = 1; i <= 150; ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i) + " 0 1k\r\n";
    CChildFrame& child = Open("long.cir", text);
    const fs::path pdf = folder_ / "long.pdf";
    // Makes a new printer for each call, so that the whole document and the selection go into
    // separate files and the first job leaves no setting behind for the second.
    auto printTo = [&](const fs::path& file, bool selection) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file.string()));
        printer.setPageSize(QPageSize(QPageSize::A4));
        EXPECT_TRUE(frame_->PrintActive(printer, selection));
    };
    printTo(pdf, false);
    // The "-" sends the text to standard output, where CommandOutput reads it; -layout keeps the
    // words of a line side by side, so that whole netlist lines can be searched for.
    const std::string all = CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
    // A4 at 13 pixels (about 10 points): some 60 lines a page, so 150 lines
    // and the empty last line take three pages.
    EXPECT_EQ(PdfPageCount(pdf.string()), 3);
    // The header names the file, its leading folders given up when too wide.
    const std::string firstLine = all.substr(0, all.find('\n'));
    EXPECT_NE(firstLine.find("long.cir ("), std::string::npos) << firstLine;
    // Either form is accepted, because the length of the temporary folder's path, and with it the
    // need to shorten it, differs between systems.
    EXPECT_TRUE(firstLine.find(folder_.string()) != std::string::npos || firstLine.find("...") != std::string::npos)
        << firstLine;
    EXPECT_NE(all.find("Page 3"), std::string::npos);
    // The last and the first line of the netlist: neither the end of the last page nor the header
    // on the first may cost a line.
    EXPECT_NE(all.find("R150 n150 0 1k"), std::string::npos);
    EXPECT_NE(all.find("R1 n1 0 1k"), std::string::npos);
    // The selection alone: two lines, one page.
    child.View().Editor().CollapseSelection({10, 0});
    // Lines count from 0, so {10, 0} to {12, 0} holds R11 and R12. The end lies at column 0 of the
    // R13 line, so nothing of that line is selected.
    child.View().Editor().ExtendSelection({12, 0});
    const fs::path part = folder_ / "part.pdf";
    printTo(part, true);
    const std::string partText = CommandOutput("pdftotext -layout '" + part.string() + "' -");
    EXPECT_EQ(PdfPageCount(part.string()), 1);
    EXPECT_NE(partText.find("R11 n11"), std::string::npos);
    EXPECT_NE(partText.find("R12 n12"), std::string::npos);
    EXPECT_EQ(partText.find("R13 n13"), std::string::npos) << "the line the selection ends at column 0 of is left out";
    EXPECT_TRUE(child.View().Editor().HasSelection()) << "the selection stays after printing";
}

// A file whose comment asks for a face the system lacks opens in the
// default font after the "Missing Font" message; an installed face is taken
// without a word; the comment stays with the file either way.
TEST_F(LexmoWindowsTest, AFontThatIsNotInstalledGivesWayToTheDefault)
{
    // Takes whatever family the system lists first, so the test needs no certain font to be
    // installed.
    const std::string installed = QFontDatabase::families().value(0).toStdString();
    ASSERT_FALSE(installed.empty()) << "the test needs one installed font family";
    struct FontCase {
        std::string comment;
        std::string shownFamily; // the family the view shows
        bool message;
    };
    // Read before any file is opened, so that it is the default the frame started with.
    const std::string defaultFamily = shared_.defaultFont.family().toStdString();
    const std::vector<FontCase> cases = {
        {"font: No Such Face Here: 11", defaultFamily, true},
        {"font: " + installed + ": 11: bold", installed, false},
    };
    int number = 0;
    // A file of its own for each case, so that OpenDocumentFile really opens it instead of
    // bringing an open window to the front.
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.comment);
        const fs::path path = folder_ / ("font" + std::to_string(++number) + ".cir");
        WriteWholeFile(path, "* netlist\r\nR1 1 0 1k\r\n");
        // The comment has to be on the file before it is opened. The test stops here when the
        // comment cannot be written, as in a temporary folder whose file system does not take it.
        ASSERT_TRUE(platform::writeFileComment(path.string(), c.comment));
        // Made anew in each round, so that the message of the first case is not counted in the
        // second.
        platform::ScopedRecordingMessages messages;
        CChildFrame* child = frame_->OpenDocumentFile(path.string());
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->View().DisplayFont().family().toStdString(), c.shownFamily);
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].caption, "Missing Font");
            EXPECT_EQ(messages.shown[0].text, "The font \"No Such Face Here\" is not installed on this computer.\r\n"
                                              "The default font \"" +
                                                  defaultFamily + "\" will be used instead.");
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        // Showing the text in another font than the comment names is no change to the document, so
        // closing the window has nothing to save.
        EXPECT_FALSE(child->Document().IsModified());
        EXPECT_EQ(platform::readFileComment(path.string()), c.comment);
    }
}

// Help Contents and Help Index open the editor's own page of the install
// tree's help folder, at its start and at its index of keys.
TEST_F(LexmoWindowsTest, HelpOpensTheEditorsOwnPage)
{
    platform::ScopedRecordingMessages messages;
    std::vector<QUrl> opened;
    // Takes the place of opening a browser and records the address. Returning true reports the
    // page as opened. The function refers to the local vector while the frame lives on until
    // TearDown, so help must not be opened after this test's body ends.
    frame_->openHelpUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    frame_->OpenEditorHelp(0);
    // The number becomes the fragment of the address, while the 0 of the call before gives an
    // address without one.
    frame_->OpenEditorHelp(kEditorHelpIndex);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(opened.size(), 2u);
    // Both sides are compared in canonical form, so links and ".." in the install path do not
    // matter. canonical throws when the file does not exist, so a missing page fails the test as
    // well.
    const fs::path page = fs::path(platform::installFolderPath(platform::InstallFolder::Help)) / kEditorHelpPage;
    for (const QUrl& url : opened)
        EXPECT_EQ(fs::canonical(url.toLocalFile().toStdString()), fs::canonical(page));
    EXPECT_TRUE(opened[0].fragment().isEmpty());
    EXPECT_EQ(opened[1].fragment().toStdString(), std::to_string(kEditorHelpIndex));
    // A browser shows the top of the page when a fragment has no target, so the page itself is
    // searched for the places that help can jump to.
    const std::string html = ReadWholeFile(page);
    EXPECT_NE(html.find("id=\"contents\""), std::string::npos);
    EXPECT_NE(html.find("id=\"" + std::to_string(kEditorHelpIndex) + "\""), std::string::npos);
}

// The places of the windows: three document windows save three places in
// document order; a later start puts the main window and each document
// window, as it opens, where its number was; a maximized window makes every
// place say maximized, and the next start's windows open maximized.
TEST_F(LexmoWindowsTest, WindowPlacesAreKeptAndTakenByNumber)
{
    // The three differ in position and in size, so that a place given to the wrong window shows.
    const std::vector<QRect> places = {{0, 0, 300, 200}, {40, 30, 320, 220}, {80, 60, 340, 240}};
    for (int i = 0; i < 3; ++i) {
        CChildFrame& child = Open("place" + std::to_string(i) + ".cir", "R1 1 0 1k\r\n");
        // Brought to the normal state before it gets its place, because a maximized window's
        // geometry is the filled area and not its normal place.
        child.showNormal();
        child.setGeometry(places[static_cast<std::size_t>(i)]);
    }
    // Within the offscreen screen (800 x 600), which the place must fit.
    frame_->setGeometry(70, 40, 500, 400);
    // Lets the moves and sizes take effect before they are read back.
    QApplication::processEvents();
    LexmoPreferences saved = frame_->CurrentPreferences();
    ASSERT_EQ(saved.documentWindows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const platform::Rect32& r = saved.documentWindows[i].normalPosition;
        // The number of a saved place is the number of the document in order of opening. Rect32 is
        // read by its left and top corner, width and height, which is the form QRect takes.
        EXPECT_EQ(QRect(r.left, r.top, r.width(), r.height()), places[i]);
        EXPECT_EQ(saved.documentWindows[i].showCmd, kShowNormal);
    }
    ASSERT_TRUE(saved.mainWindow);
    // Kept now, because the frame it is read from is replaced below.
    const QRect mainPlace = frame_->geometry();

    // The next start: the main window where it was, the first document
    // filling the area until a second one opens, then both at their places.
    frame_ = std::make_unique<CMainFrame>(shared_);
    // Comes before show and before any file is opened, since each document window looks for its
    // place as it opens.
    frame_->ApplyPreferences(saved);
    frame_->show();
    EXPECT_EQ(frame_->geometry(), mainPlace);
    // The first window alone may fill the area, yet it must not count as maximized, or the next
    // places saved would all say so.
    CChildFrame& first = Open("place0.cir", "R1 1 0 1k\r\n");
    EXPECT_FALSE(first.isMaximized());
    EXPECT_FALSE(frame_->ChildrenMaximized());
    // The second window sends the first one to its place too. Two windows take places 0 and 1; the
    // third saved place stays without a window.
    CChildFrame& second = Open("place1.cir", "R1 1 0 1k\r\n");
    EXPECT_EQ(first.geometry(), places[0]);
    EXPECT_EQ(second.geometry(), places[1]);

    // A maximized window: every place says so, and the windows of the next
    // start open maximized.
    second.showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(frame_->ChildrenMaximized());
    saved = frame_->CurrentPreferences();
    // Two, not three: the places follow the windows open now, and what was read from the earlier
    // start is not carried along.
    ASSERT_EQ(saved.documentWindows.size(), 2u);
    // Only the second window was maximized, yet both places have to say so.
    for (const platform::WindowPlacement& place : saved.documentWindows)
        EXPECT_EQ(place.showCmd, kShowMaximized);
    EXPECT_EQ(saved.documentWindows[1].normalPosition.left, places[1].left()) << "the normal place is kept";
    // The new frame is made before the assignment destroys the old one. The saved places are plain
    // values and do not depend on either.
    frame_ = std::make_unique<CMainFrame>(shared_);
    frame_->ApplyPreferences(saved);
    frame_->show();
    EXPECT_TRUE(Open("place0.cir", "R1 1 0 1k\r\n").isMaximized());
    EXPECT_TRUE(Open("place1.cir", "R1 1 0 1k\r\n").isMaximized());
    // Cascade clears the state.
    for (CChildFrame* child : frame_->Children())
        child->showNormal();
    QApplication::processEvents();
    // With no window maximized any more, the frame must forget the state, or windows opened later
    // would still come up filling the area.
    EXPECT_FALSE(frame_->ChildrenMaximized());
}

// "/p FILE" prints a file that no window shows: its pages with the header;
// a file that cannot be read says why.
TEST_F(LexmoWindowsTest, AFileIsPrintedWithoutAWindow)
{
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "C" + std::to_string(i) + " n" + std::to_string(i) + " 0 1n\r\n";
    const fs::path netlist = folder_ / "printed.cir";
    WriteWholeFile(netlist, text);
    const fs::path pdf = folder_ / "printed.pdf";
    // This printer is still alive when the PDF file is read below, so PrintFile itself has to
    // finish the print job.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    std::string error;
    ASSERT_TRUE(frame_->PrintFile(netlist.string(), printer, error)) << error;
    // Printing must not leave a document window behind, nor open one for the purpose.
    EXPECT_TRUE(frame_->Children().empty());
    // 100 lines and the empty last one make 101; at some 60 lines a page that is more than one
    // page and less than two full ones.
    EXPECT_EQ(PdfPageCount(pdf.string()), 2);
    const std::string printed = CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(printed.find("printed.cir"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Page 2"), std::string::npos);
    EXPECT_NE(printed.find("C100 n100 0 1n"), std::string::npos);
    // The text comes from a file on disk, so the header must not mark it as unsaved.
    EXPECT_EQ(printed.find("(Not Saved)"), std::string::npos);
    // The reason comes back in error, from which the caller can report it; no messages are
    // recorded in this test.
    EXPECT_FALSE(frame_->PrintFile((folder_ / "missing.cir").string(), printer, error));
    EXPECT_NE(error.find("missing.cir"), std::string::npos) << error;
}

// Alt and a menu's underlined letter open that menu while the text view
// has the keyboard: the view leaves those keys to the menu bar and types
// nothing.
TEST_F(LexmoWindowsTest, AltAndAMenuLetterOpenTheMenuFromTheView)
{
    CChildFrame& child = Open("menus.cir", "R1 1 0 1k\r\n");
    // Qt gives the keyboard focus to a widget of the active window, so the frame has to be active
    // before setFocus can work.
    QApplication::setActiveWindow(frame_.get());
    child.View().setFocus();
    QApplication::processEvents();
    // Without the focus the keys below would not show what the view does with them.
    ASSERT_TRUE(child.View().hasFocus());
    // In each title the letter behind the ampersand is the one pressed with Alt, and the popup's
    // title is compared with the ampersand in it.
    const struct {
        Qt::Key key;
        const char* menu;
    } cases[] = {{Qt::Key_F, "&File"},    {Qt::Key_E, "&Edit"},   {Qt::Key_S, "&Search"}, {Qt::Key_O, "&Options"},
                 {Qt::Key_A, "&Actions"}, {Qt::Key_W, "&Window"}, {Qt::Key_H, "&Help"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        // QTest::keyClick offers the key to Qt's shortcut handling first, as a real key press
        // does; the fixture's Key would skip that and no menu could open.
        QTest::keyClick(&child.View(), c.key, Qt::AltModifier);
        QApplication::processEvents();
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->title().toStdString(), c.menu);
        // An open menu takes the keyboard, so it is closed and the view gets the focus back before
        // the next letter.
        popup->close();
        QApplication::processEvents();
        child.View().setFocus();
    }
    // Had the view typed any of the seven letters, the line would be longer than the file's.
    EXPECT_EQ(child.Document().Store().LineText(0), "R1 1 0 1k");
    EXPECT_FALSE(child.Document().IsModified());
}

TEST_F(LexmoWindowsTest, GoToLineKeepsItsDialogOpenOutsideTheText)
{
    platform::ScopedRecordingMessages messages;
    CChildFrame& child = Open("go.cir", "a\r\nb\r\nc");
    // The text has three lines and no line break at its end, so 1 to 3 are the valid numbers. The
    // dialog is never shown; the test calls accept itself, as the OK button would.
    CGoToLineDlg dialog(child.Document().Store(), 1, frame_.get());
    auto* number = dialog.findChild<QLineEdit*>();
    ASSERT_NE(number, nullptr);
    // Below the range, above it, not a number, and nothing at all.
    for (const char* wrong : {"0", "4", "x", ""}) {
        number->setText(QString::fromLatin1(wrong));
        dialog.accept();
        // Rejected is also the result of a dialog that has not ended yet, so this tells that
        // accept returned without closing it.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << wrong;
        ASSERT_FALSE(messages.shown.empty()) << wrong;
        EXPECT_EQ(messages.shown.back().text, GoToLineRangeMessage(child.Document().Store())) << wrong;
    }
    number->setText(QStringLiteral("3"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Line(), 3);
    child.View().GoToLine(dialog.Line());
    EXPECT_EQ(child.View().Editor().InsertionPoint(), (TextPos{2, 0}));
}

TEST_F(LexmoWindowsTest, CtrlWheelSizesTheFontOfEveryNewWindow)
{
    CChildFrame& child = Open("wheel.cir", "R1 a b 1k\r\n");
    CLexmo5View& view = child.View();
    // Qt reports 120 for one notch of a common wheel, so wheel(4) sends 480 in one event and
    // wheel(-1) sends -120. The return value tells whether the view made use of the event.
    auto wheel = [&view](int notches) {
        const QPointF at(50, 5);
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
        return event.isAccepted();
    };
    const int before = view.LineHeight();
    EXPECT_TRUE(wheel(4));
    // One pixel for each notch: 13 + 4 = 17.
    EXPECT_EQ(view.DisplayFont().pixelSize(), 17);
    EXPECT_GT(view.LineHeight(), before);
    EXPECT_EQ(shared_.defaultFont.pixelSize(), 17) << "new windows take it too";
    QFont tiny = view.DisplayFont();
    tiny.setPixelSize(1);
    // Set on this view alone; the shared default stays at 17, which the last line of the test
    // depends on.
    view.SetDisplayFont(tiny);
    EXPECT_FALSE(wheel(-1)) << "a font of height 1 does not shrink";
    EXPECT_EQ(view.DisplayFont().pixelSize(), 1);
    // The new window takes 17 from the shared font, not the 1 of the view beside it. The refused
    // notch has not changed the default either.
    EXPECT_EQ(frame_->NewDocument()->View().DisplayFont().pixelSize(), 17);
}

TEST_F(LexmoWindowsTest, TwoPanesShowOneDocument)
{
    CChildFrame& child = Open("split.cir", "R1 a b 1k\r\nR2 b c 1k\r\nR3 c 0 1k\r\n");
    CLexmo5View& first = child.View();
    // Puts the first pane's caret at the end of the third line, one of the lines that the second
    // pane is about to delete.
    first.Editor().CollapseSelection({2, 9});
    child.ToggleSplit();
    ASSERT_NE(child.SecondPane(), nullptr);
    CLexmo5View& second = *child.SecondPane();
    EXPECT_EQ(frame_->ActiveView(), &second) << "commands act on the new pane";
    // Lines deleted in the second pane: the first pane's caret stays in the text.
    second.Editor().CollapseSelection({1, 0});
    second.Editor().ExtendSelection({3, 0});
    second.DeleteSelection();
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 a b 1k\r\n");
    EXPECT_LT(first.Editor().InsertionPoint().line, child.Document().Store().LineCount());
    first.viewport()->grab(); // paints without reading past the text
    first.setFocus();
    // The undo steps belong to the document and not to the pane, so the first pane can take back
    // what was deleted in the second.
    first.Undo();
    EXPECT_EQ(child.Document().Store().SavedBytes(), "R1 a b 1k\r\nR2 b c 1k\r\nR3 c 0 1k\r\n");
    // Closes the second pane; the reference second must not be used from here on.
    child.ToggleSplit();
    EXPECT_EQ(child.SecondPane(), nullptr);
    EXPECT_EQ(frame_->ActiveView(), &first);
}

TEST_F(LexmoWindowsTest, TheAboutBoxSwitchesViewsWithMore)
{
    // The box is not shown; OnMore is called as the button would call it. The two views take
    // turns, so the second call leads back to view 1.
    CLexmoAboutDlg about(frame_.get());
    EXPECT_EQ(about.CurrentView(), 1);
    about.OnMore();
    EXPECT_EQ(about.CurrentView(), 2);
    about.OnMore();
    EXPECT_EQ(about.CurrentView(), 1);
}

TEST_F(LexmoWindowsTest, ConvertWritesTheTranslationIntoANewDocument)
{
    struct Case {
        const char* title;
        const char* deck;
        // The addition goes before the first dot of the name and not before the last, which is why
        // my.amp.cir is among the cases.
        const char* proposedName;
        bool modified;        // completed translations start modified
        const char* lastLine; // the last text line of the new document
        const char* message;  // caption ": " text of the one message shown; empty: none shown
    } const cases[] = {
        {"diode.cir", "* diode\nD1 1 0 DMOD\n.MODEL DMOD D(IS=1E-14 RS=10)\n.END\n", "diode-Simtrel.cir", true, ".END",
         ""},
        {"my.amp.cir", "* amp\nR1 1 0 1K\n.END\n", "my-Simtrel.amp.cir", true, ".END", ""},
        // A refused statement stays as a comment, the rest is translated, and
        // the refusals are listed at the end and in one message; the new
        // document is not taken for a whole translation.
        {"igbt", "* igbt\nZ1 1 2 3 IGBTMOD\nR1 1 0 1K\n.END\n", "", false,
         "* line 2: IGBT Line Not Convertable >> Z1 1 2 3 IGBTMOD",
         "Statements Refused: The following statements were refused and left out as comments:\n"
         "line 2: IGBT Line Not Convertable >> Z1 1 2 3 IGBTMOD"},
    };
    for (const Case& c : cases) {
        platform::ScopedRecordingMessages messages;
        CChildFrame& source = Open(c.title, c.deck);
        // Brings the command's enabled state up to date with the active document before it is
        // read.
        frame_->UpdateLinkCommands();
        QApplication::processEvents();
        EXPECT_TRUE(frame_->ConvertAction()->isEnabled()) << c.title;
        CChildFrame* converted = frame_->OnConvertPSpice();
        ASSERT_NE(converted, nullptr) << c.title;
        EXPECT_NE(converted, &source);
        EXPECT_EQ(frame_->ActiveChild(), converted) << c.title;
        // The translation has no file yet; the proposed name is an offer for the first save and
        // must not be taken for a path, or a save could write without asking.
        EXPECT_TRUE(converted->Document().PathName().empty()) << c.title;
        EXPECT_EQ(converted->ProposedName(), c.proposedName) << c.title;
        EXPECT_EQ(converted->Document().IsModified(), c.modified) << c.title;
        const LineStore& store = converted->Document().Store();
        ASSERT_GE(store.LineCount(), 2) << c.title;
        // The first line of a netlist is its title and comes through the translation as it was,
        // here as the part of the deck before the first line feed.
        EXPECT_EQ(store.LineText(0), std::string_view(c.deck).substr(0, std::string_view(c.deck).find('\n')));
        // The text ends with a line break, so the last store line is empty and the last text line
        // is the one before it. The check for two lines above keeps this index from going below 0.
        EXPECT_EQ(store.LineText(store.LineCount() - 2), c.lastLine) << c.title;
        EXPECT_EQ(store.LineText(store.LineCount() - 1), "") << "the new document's empty last line stays last";
        EXPECT_EQ(ReadWholeFile(folder_ / c.title), c.deck) << "the source is not changed";
        EXPECT_FALSE(source.Document().IsModified()) << c.title;
        // An empty string stands for no message, which its first character, the closing zero,
        // tells.
        if (*c.message) {
            ASSERT_EQ(messages.shown.size(), 1U) << c.title;
            EXPECT_EQ(messages.shown[0].caption + ": " + messages.shown[0].text, c.message);
        } else {
            // The text behind the check is put together only when the check fails, and then there
            // is a message for front() to return.
            EXPECT_TRUE(messages.shown.empty()) << c.title << ": " << messages.shown.front().text;
        }
    }

    // An empty new document offers nothing to convert.
    CChildFrame* blank = frame_->NewDocument();
    QApplication::processEvents();
    ASSERT_EQ(frame_->ActiveChild(), blank);
    frame_->UpdateLinkCommands();
    EXPECT_FALSE(frame_->ConvertAction()->isEnabled());
    const std::size_t before = frame_->Children().size();
    // Called past the greyed menu entry, the command has to refuse by itself and make no window.
    EXPECT_EQ(frame_->OnConvertPSpice(), nullptr);
    EXPECT_EQ(frame_->Children().size(), before);
}

TEST_F(LexmoWindowsTest, LinkCommandsStayGreyedWithoutTheLink)
{
    Open("amp.cir", "* amp\n");
    // A document is open, so a command that stays greyed does so for want of the link and not of a
    // file.
    frame_->UpdateLinkCommands();
    for (LauncherCommand command : {LauncherCommand::RaiseLauncher, LauncherCommand::Simulate,
                                    LauncherCommand::RaiseSchematic, LauncherCommand::RaiseViewer}) {
        // The command has to exist and be disabled; the existence is asserted first because the
        // next line uses the pointer.
        ASSERT_NE(frame_->LauncherAction(command), nullptr);
        EXPECT_FALSE(frame_->LauncherAction(command)->isEnabled()) << static_cast<int>(command);
    }
    ASSERT_NE(frame_->CompanionAction(CompanionFile::Output), nullptr);
    EXPECT_FALSE(frame_->CompanionAction(CompanionFile::Output)->isEnabled());
    EXPECT_EQ(frame_->CompanionAction(CompanionFile::Spc), nullptr) << "the .SPC command is in no menu";
}

} // namespace
} // namespace texteditor
