#include "viewer/app/ui/main_frame_parts.h"

#include "platform/device_context.h"
#include "platform/message_service.h"
#include "viewer/app/ui/trova_app.h"
#include "viewer/document/graph_doc.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace trova {

namespace {

class StandInGraphView : public QWidget {
public:
    StandInGraphView(graphdoc::CTrovaDoc& document, QWidget* parent) : QWidget(parent), document_(document)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(200, 150);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            platform::PainterDC dc(image, platform::screenDeviceCaps(), {});
            document_.Draw(dc, {0, 0, width(), height()}, false);
        }
        QPainter(this).drawImage(0, 0, image);
    }

private:
    graphdoc::CTrovaDoc& document_;
};

QDialog* stand_in_dialog(QWidget* parent, const char* title)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QString::fromLatin1(title));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QString::fromLatin1(title), dialog));
    return dialog;
}

} // namespace

QWidget* MakeGraphView(CTrovaApp&, graphdoc::CTrovaDoc& document, QWidget* parent)
{
    return new StandInGraphView(document, parent);
}

QPlainTextEdit* MakeCommandEdit(QWidget* parent) { return new QPlainTextEdit(parent); }

QPlainTextEdit* MakeOutputEdit(QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(false);
    return edit;
}

QToolBar* MakeToolBar(QMainWindow* frame)
{
    auto* bar = new QToolBar(QStringLiteral("Toolbar"), frame);
    bar->setObjectName(QStringLiteral("ToolBar1023"));
    return bar;
}

bool ToolBarChanged(QToolBar*) { return false; }
bool QueryToolBarChanges(QToolBar*) { return true; }
void ForgetToolBarChanges(QToolBar*) {}

QWidget* MakeCursorBar(QWidget* parent) { return new QLabel(QStringLiteral("Cursor Control"), parent); }

QDialog* MakeAddWaveformDialog(QWidget* parent) { return stand_in_dialog(parent, "Add Waveform"); }
QDialog* MakeScalingDialog(QWidget* parent) { return stand_in_dialog(parent, "Scaling"); }
bool ScalingModeChanged(QDialog*) { return false; }
void RecordScalingModeSaved(QDialog*) {}

void AddWaveformLoadFilterList(QDialog*) {}
bool AddWaveformHasFilterProgId(QDialog*, const std::string&) { return false; }
bool AddWaveformOpenOutputFile(QDialog*, const std::string&) { return false; }
std::string AddWaveformSourcePath(QDialog*, bool) { return {}; }
std::string AddWaveformFilterProgId(QDialog*) { return {}; }
bool AddWaveformSelectAnalysis(QDialog*, const std::string&, bool) { return false; }
void AddWaveformReloadSource(QDialog*) {}
bool AddWaveformIsDspNode(QDialog*, const std::string&) { return false; }
double AddWaveformDspValue(QDialog*, const std::string&) { return 0; }
bool AddWaveformResetDsp(QDialog*) { return false; }

bool AskClipboardPictureTypes(QWidget*, bool& svg, bool& png)
{
    const int answer = platform::messages().show("Copy the graph as an SVG drawing too?\n(No: a PNG picture only)",
                                                 "Clipboard Picture Types",
                                                 platform::mb::YesNoCancel | platform::mb::IconQuestion);
    if (answer == platform::id::Cancel)
        return false;
    svg = answer == platform::id::Yes;
    png = true;
    return true;
}

std::string MailboxProjectFolder(CTrovaApp&) { return {}; }
void PollMailbox(CTrovaApp&) {}

} // namespace trova
