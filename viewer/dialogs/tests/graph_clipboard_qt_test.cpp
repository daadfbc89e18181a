// The graph documents' transfers over Qt: format names to MIME types and
// back, a copy through the system clipboard pasted into a second document,
// and the pictures offered beside the formats.
#include "viewer/dialogs/ui/graph_clipboard_qt.h"

#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/tests/doc_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

namespace viewerdlg {
namespace {

// Takes graph data from one document to another through Qt's MIME data. Format names are first
// turned into MIME types and back. The fixture then builds two documents on one program and gives
// the source a selected trace, which is copied to the real clipboard and pasted into the empty
// target. The last test skips the clipboard and reads the pictures and formats straight from the
// data object.
TEST(TransferMimeTypeTest, FormatNamesSurviveTheRoundTrip)
{
    for (const std::string name :
         {"Trova5_Traces", "Trova5_Labels", "Trova5_Tracesvolts / second", "Trova5_SmithTr", "Trova5_Traces%2F?x"}) {
        // The last name holds a literal %2F, which must come back as those three characters and
        // not as a slash.
        const QString type = TransferMimeType(name);
        EXPECT_TRUE(type.startsWith("application/x-korvalen-")) << type.toStdString();
        EXPECT_FALSE(type.contains(' ')) << type.toStdString();
        EXPECT_EQ(TransferFormatName(type), name);
    }
    // A foreign MIME type gives an empty name, which marks it as none of ours.
    EXPECT_EQ(TransferFormatName("text/plain"), "");
}

class ClipboardQtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        for (auto* d : {&source_, &target_}) {
            *d = std::make_unique<graphdoc::CTrovaDoc>(program_);
            ASSERT_TRUE((*d)->OnNewDocument());
        }
        source_->Bridge()->Activate(true);
        graph::CGraphPlot* plot = graphdoc_test::show_in_new_plot(
            *source_, graphdoc_test::time_trace(*source_, "v1", {0, 1, 2, 3}, {0, 10, 20, 30}));
        ASSERT_NE(plot, nullptr);
        plot->SelectAllTraces(true);
    }
    void TearDown() override
    {
        // The documents go first, while the program and shell they were built on still exist.
        target_.reset();
        source_.reset();
    }

    testsupport::TemporaryHive hive_;
    graphdoc::RecordingViewerShell shell_;
    // Takes the shell's address, so shell_ has to be declared above it.
    graphdoc::ViewerProgram program_{&shell_};
    std::unique_ptr<graphdoc::CTrovaDoc> source_, target_;
};

TEST_F(ClipboardQtTest, CopyThroughTheClipboardPastesIntoAnotherDocument)
{
    // The clipboard outlives a single test, so old content could make the target offer a paste too
    // early.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(ClipboardOffersPaste(*target_));
    CopyToClipboard(*source_, false, 400, 300);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(TransferMimeType("Trova5_Traces")));
    EXPECT_TRUE(ClipboardOffersPaste(*target_));
    ASSERT_TRUE(PasteFromClipboard(*target_));
    ASSERT_EQ(target_->Plots().size(), 1u);
    EXPECT_NE(target_->Plots().front()->FindTraceByName("v1"), nullptr);
}

TEST_F(ClipboardQtTest, PicturesOfThePageComeWithTheFormats)
{
    const auto formats = source_->OnCopy();
    const auto data = MakeTransferMimeData(*source_, formats, true, 320, 200);
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(80).toStdString();
    const QByteArray png = data->data("image/png");
    // A PNG signature alone takes eight bytes, so the data must be longer than that.
    ASSERT_GT(png.size(), 8);
    EXPECT_EQ(png.left(4), QByteArray("\x89PNG", 4));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    // The picture takes the size passed to MakeTransferMimeData, not one of the document's own.
    EXPECT_EQ(image.size(), QSize(320, 200));
    // The formats read back from the data are the ones written.
    const auto read = ReadTransferFormats(*data);
    ASSERT_EQ(read.size(), formats.size());
    EXPECT_EQ(read[0].bytes, formats[0].bytes);
}

} // namespace
} // namespace viewerdlg

// The clipboard needs a Qt GUI application object, hence QApplication here.
KORVALEN_TEST_APPLICATION(QApplication);
