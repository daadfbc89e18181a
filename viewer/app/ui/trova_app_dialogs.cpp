// The dialogs and windows that the graph documents' commands open, as the
// documents' shell: each call runs the dialog over the document (modal, the
// main frame its parent) and hands the answers back in the document's terms.
#include "viewer/app/ui/trova_app.h"

#include "platform/device_context.h"
#include "platform/qt_text.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/dialogs/cursor_bar.h"
#include "viewer/dialogs/script_source_reader.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/dialogs/ui/cursor_bar.h"
#include "viewer/dialogs/ui/export_waveforms_dlg.h"
#include "viewer/dialogs/ui/graph_clipboard_qt.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/dialogs/ui/label_text_dlg.h"
#include "viewer/dialogs/ui/plot_dialogs.h"
#include "viewer/dialogs/ui/trace_properties_dlg.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/graph_doc_file.h"
#include "viewer/graph/export_waveforms.h"
#include "viewer/graph/graph_measure_label.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace trova {

namespace {

// The file format version this program writes for a document without
// digital-viewer data.
constexpr int kWrittenFileVersion = 4;

// The colour is packed with red in the lowest byte, then green, then blue: 0x00FF8000 gives red 0,
// green 128, blue 255. Bits above the low 24 are ignored, and the QColor is opaque.
QColor colour_of(std::uint32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of colour_of for opaque colours: red 255, green 128, blue 0 gives 0x000080FF. Alpha
// is dropped and the top byte stays zero.
std::uint32_t bgr_of(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// The position of a text is also its button id and the value in FontAnswer::choice, so reordering
// the texts changes what an answer means. The upper limit of 3 in the constructor's clamp must
// match their number.
constexpr const char* kFontChoices[] = {"Automatically reduce font size when space is limited.",
                                        "Always use this font size.", "Use default label font reduction setting."};

// The font dialog of the legend and label fonts: the platform's font
// chooser, the text colour, and up to three choices of how the size behaves
// when space is short.
class FontChoiceDialog : public QDialog {
public:
    // Copies what it needs from the answer and keeps no reference to it. Nothing the user changes
    // gets back to the caller until Read is called.
    FontChoiceDialog(QWidget* parent, const graphdoc::ViewerShell::FontAnswer& answer)
        : QDialog(parent), colour_(colour_of(answer.colour))
    {
        setObjectName(QStringLiteral("FontChoiceDialog"));
        setWindowTitle(platform::toQString(answer.title));
        auto* layout = new QVBoxLayout(this);
        fonts_ = new QFontDialog(platform::qfontFromLogFont(answer.font, answer.font.height), this);
        // A QFontDialog is a window of its own by default; the plain widget flag lets it sit
        // inside this dialog's layout.
        fonts_->setWindowFlags(Qt::Widget);
        // The chooser's own buttons are left out because the OK and Cancel below decide for font,
        // colour and choice together. A native chooser could not be embedded, so Qt's own is
        // required.
        fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::ScalableFonts | QFontDialog::DontUseNativeDialog);
        layout->addWidget(fonts_);
        auto* colour = new QPushButton(QStringLiteral("&Color..."), this);
        connect(colour, &QPushButton::clicked, this, [this] {
            const QColor c = QColorDialog::getColor(colour_, this);
            // getColor returns an invalid colour when the user cancels; the earlier colour then
            // stays.
            if (c.isValid())
                colour_ = c;
        });
        layout->addWidget(colour);
        // At least one choice is shown and never more than there are texts: 0 gives one radio
        // button, 5 gives three.
        const int count = std::clamp(answer.choices, 1, 3);
        for (int i = 0; i < count; ++i) {
            auto* radio = new QRadioButton(QString::fromLatin1(kFontChoices[i]), this);
            // The explicit id makes checkedId() return the index into kFontChoices; without it the
            // group would assign ids of its own.
            choices_.addButton(radio, i);
            layout->addWidget(radio);
        }
        // A choice beyond the buttons shown falls back to the last one: choice 2 with two buttons
        // checks button 1.
        if (QAbstractButton* b = choices_.button(std::clamp(answer.choice, 0, count - 1)))
            b->setChecked(true);
        if (!answer.note.empty())
            layout->addWidget(new QLabel(platform::toQString(answer.note), this));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }

    // Meant to be called after the dialog was accepted. It writes the font, colour and choice
    // only; the title, note and number of choices stay as the caller set them.
    void Read(graphdoc::ViewerShell::FontAnswer& answer) const
    {
        platform::takeQFontIntoLogFont(fonts_->currentFont(), answer.font);
        answer.colour = bgr_of(colour_);
        // checkedId() is -1 when no button is checked, which becomes choice 0.
        answer.choice = std::max(0, choices_.checkedId());
    }

private:
    // Owned by the dialog as its Qt parent, so it is not deleted here.
    QFontDialog* fonts_ = nullptr;
    QButtonGroup choices_;
    // Holds the colour picked so far; Cancel discards it with the dialog.
    QColor colour_;
};

} // namespace

QWidget* CTrovaApp::DialogParent(const graphdoc::CTrovaDoc& document) const
{
    // The result is null when the document has no view and there is no main frame; a dialog then
    // opens without a parent.
    if (viewerdlg::CGraphView* view = FirstView(document))
        return view;
    return frame_.get();
}

// --- Drag of traces -----------------------------------------------------------------------

void CTrovaApp::BeginTraceDrag(graphdoc::CTrovaDoc& document)
{
    document.BeginTraceDrag();
}

int CTrovaApp::RunTraceDrag(graphdoc::CTrovaDoc& document, const std::string& format,
                            const std::vector<std::uint8_t>& bytes)
{
    QObject* source = FirstView(document);
    if (!source)
        source = frame_.get();
    // The viewerdlg:: qualifier is needed, since the plain name would find this method. Without a
    // view or a frame no drag is started and the result is 0.
    return source ? viewerdlg::RunTraceDrag(source, format, bytes) : 0;
}

// --- Settings the windows show -----------------------------------------------------------

void CTrovaApp::RescaleModeChanged(int mode)
{
    if (!frame_ || !frame_->AddTraceDialog())
        return;
    // The model takes the mode first, so that Changed() finds the new value there.
    frame_->AddTraceDialog()->Model().SetRescaleMode(mode);
    frame_->AddTraceDialog()->Changed();
}

// The bar's own accumulator field holds what the moves read; without the bar
// the status bar's accumulator pane stands in.
void CTrovaApp::CursorBarCommand(graphdoc::CTrovaDoc& document, int bar_id)
{
    const bool bar = frame_ && frame_->CursorBar();
    const std::string accumulator = bar ? platform::fromQString(frame_->CursorBar()->Accumulator()) : AccumulatorText();
    viewerdlg::CursorBarLogic(program_).Command(document, bar_id, accumulator, false);
    // The bar is looked up afresh after the command. A command on a document that is not the
    // active one leaves the fields shown as they are.
    if (frame_ && frame_->CursorBar() && GetActiveDocument() == &document)
        frame_->CursorBar()->Refill();
}

// The field's text as the bar shows it (nothing without the bar).
std::string CTrovaApp::CursorBarField(const graphdoc::CTrovaDoc&, int bar_id) const
{
    // The document is not consulted: the text is whatever the bar shows now, whichever document
    // was asked about.
    if (!frame_ || !frame_->CursorBar())
        return {};
    // The cast gives null for a missing control and for one that is not an edit field, so both
    // read as empty text.
    const auto* field = qobject_cast<const QLineEdit*>(frame_->CursorBar()->Control(bar_id));
    return field ? platform::fromQString(field->text()) : std::string();
}

// Pane 2 of the status bar is the accumulator pane.
void CTrovaApp::SetStatusPaneText(const std::string& text)
{
    // Writes the pane even while the cursor bar is open; CursorBarCommand then still reads the
    // bar's own field.
    SetAccumulatorText(text);
}

// Picks the target by the same test as CursorBarCommand, so the next move reads the text set here.
void CTrovaApp::SetAccumulatorFromCommand(const std::string& text)
{
    if (frame_ && frame_->CursorBar())
        frame_->CursorBar()->SetAccumulator(platform::toQString(text));
    else
        SetAccumulatorText(text);
}

std::string CTrovaApp::CommandWindowText() const
{
    // Empty text can mean an empty command window or no main frame; callers cannot tell them
    // apart.
    return frame_ ? frame_->GetCommandText() : std::string();
}

void CTrovaApp::ScriptRunningChanged(bool)
{
    // The Abort item and button follow the running flag at their next update.
    if (frame_)
        frame_->UpdateDocumentCommands();
}

// --- Properties dialogs -------------------------------------------------------------------

void CTrovaApp::RunFileProperties(graphdoc::CTrovaDoc& document)
{
    viewerdlg::RunFilePropertiesDialog(DialogParent(document), document, kWrittenFileVersion);
}

bool CTrovaApp::RunTraceProperties(graphdoc::CTrovaDoc& document, graph::CGraphTrace* trace)
{
    return viewerdlg::RunTracePropertiesDialog(DialogParent(document), document, trace);
}

bool CTrovaApp::RunAxisLegends(graphdoc::CTrovaDoc& document, graph::CGraphPlot* plot, int sequence)
{
    // A null plot stands for the document's current one. That can be null too, so it is tested
    // again before being dereferenced; the result is then false and no dialog opens.
    if (!plot)
        plot = document.CurrentPlot();
    return plot && viewerdlg::RunAxisLegendsDialog(DialogParent(document), document, *plot, sequence);
}

bool CTrovaApp::RunRenamePlotDialog(graphdoc::CTrovaDoc& document)
{
    // Unlike most dialogs here, this one belongs to the main frame even when the document has a
    // view.
    return viewerdlg::RunRenamePlotDialog(frame_.get(), document);
}

bool CTrovaApp::RunMarginsDialog(graphdoc::CTrovaDoc& document, MarginsAnswer& margins)
{
    // The dialog gets the values in the order left, top, right, bottom, not the caller's struct,
    // so Cancel leaves margins untouched.
    viewerdlg::CMarginsDlg dialog(DialogParent(document), {margins.left, margins.top, margins.right, margins.bottom});
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Copied out while the dialog still exists, as m may refer into its model.
    const auto& m = dialog.Model().Margins();
    margins = {m[viewerdlg::kMarginLeft], m[viewerdlg::kMarginTop], m[viewerdlg::kMarginRight],
               m[viewerdlg::kMarginBottom]};
    return true;
}

bool CTrovaApp::RunFontDialog(graphdoc::CTrovaDoc& document, FontAnswer& answer)
{
    FontChoiceDialog dialog(DialogParent(document), answer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The only place where the answer is written; after Cancel it is as it came in.
    dialog.Read(answer);
    return true;
}

bool CTrovaApp::RunExportWaveformsDialog(graphdoc::CTrovaDoc& document, ExportWaveformsAnswer& answer)
{
    // Without a current plot there is nothing to export: the result is false, the same as for
    // Cancel, and no dialog is shown.
    const graph::CGraphPlot* plot = document.CurrentPlot();
    if (!plot)
        return false;
    const auto chosen = viewerdlg::RunExportWaveformsDialog(DialogParent(document), graph::CollectExportVectors(*plot));
    if (!chosen)
        return false;
    answer.linearize = chosen->linearize;
    answer.points = chosen->points;
    answer.path = chosen->path;
    return true;
}

// --- Label dialogs ------------------------------------------------------------------------

bool CTrovaApp::RunLabelTextDialog(graphdoc::CTrovaDoc& document, LabelTextAnswer& answer)
{
    // Shares its dialog with RunAutoLabelTextDialog. The auto-label answer is a throwaway and the
    // text builder an empty std::function, which throws if called, so the dialog has to test it
    // first.
    AutoLabelAnswer no_auto_label;
    return viewerdlg::RunLabelTextAnswerDialog(DialogParent(document), answer, no_auto_label, {});
}

bool CTrovaApp::RunAutoLabelTextDialog(graphdoc::CTrovaDoc& document, LabelTextAnswer& answer,
                                       AutoLabelAnswer& auto_label,
                                       const std::function<std::string(const AutoLabelAnswer&)>& build_text)
{
    return viewerdlg::RunLabelTextAnswerDialog(DialogParent(document), answer, auto_label, build_text);
}

bool CTrovaApp::RunRichLabelDialog(graphdoc::CTrovaDoc& document, RichLabelAnswer& answer)
{
    return viewerdlg::RunRichLabelAnswerDialog(DialogParent(document), answer);
}

graphdoc::ViewerShell::SourceVectorRead CTrovaApp::ReadSourceVector(const std::string& x_name,
                                                                    const std::string& y_name)
{
    // Without the Add Waveform window the base class answers. The call must name ViewerShell, or
    // this override would call itself without end.
    if (!frame_ || !frame_->AddTraceDialog())
        return ViewerShell::ReadSourceVector(x_name, y_name);
    return viewerdlg::ReadScriptSourceVector(frame_->AddTraceDialog()->Model(), x_name, y_name);
}

void CTrovaApp::EditTextLabel(graphdoc::CTrovaDoc& document, graph::CBaseLabel* label)
{
    document.EditTextLabel(label);
}

} // namespace trova
