/*
 * Asks whether the listed vectors are to be exported as raw data or linearized to a number of
 * points. The model holds the mode, the points text and the spacing; the window passes it clicks,
 * typing and focus changes and then shows its state again. Closing with Yes needs the model's
 * consent, and the answers are read from the model after the dialog has closed.
 */
#include "viewer/dialogs/ui/export_waveforms_dlg.h"

#include "platform/qt_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace viewerdlg {

CExportWaveformsDlg::CExportWaveformsDlg(CExportWaveformsModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Export Waveforms"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* question = new QLabel(
        QStringLiteral("Do you want to export data from the following vectors\nto a tab-delimited file?"), this);
    names_ = new QLabel(platform::toQString(model.Names()), this);
    names_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    raw_ = new QRadioButton(QStringLiteral("Export Raw Data. (Use if x-axis is frequency or multivalued)"), this);
    linearize_ = new QRadioButton(QStringLiteral("Linearize To"), this);
    points_ = new QLineEdit(platform::toQString(model.PointsText()), this);
    // Lets eventFilter tell the model when the points field gains or loses the focus, for which
    // QLineEdit has no pair of signals.
    points_->installEventFilter(this);
    spacing_ = new QLineEdit(platform::toQString(model.Spacing()), this);
    spacing_->setReadOnly(true);
    auto* units = new QLabel(platform::toQString(model.Units()), this);
    yes_ = new QPushButton(QStringLiteral("Yes"), this);
    yes_->setDefault(true);
    auto* no = new QPushButton(QStringLiteral("No"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(linearize_, 0, 0);
    grid->addWidget(points_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Points; Spacing"), this), 0, 2);
    grid->addWidget(spacing_, 0, 3);
    grid->addWidget(units, 0, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes_);
    buttons->addWidget(no);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(question);
    texts->addWidget(names_);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(raw_);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    linearize_->setEnabled(model.LinearizeAllowed());
    connect(raw_, &QRadioButton::clicked, this, [this] {
        model_.SetMode(0);
        ShowMode();
    });
    // ShowMode has to run before the focus is set, since it may enable the points field and a
    // disabled field cannot take the focus. Selecting the text lets the user type a new count over
    // the old one.
    connect(linearize_, &QRadioButton::clicked, this, [this] {
        model_.SetMode(1);
        ShowMode();
        points_->selectAll();
        points_->setFocus();
    });
    // textEdited reports typing only, not setText. The model must take the new text first, because
    // the spacing is read back from it.
    connect(points_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.PointsEdited(platform::fromQString(text));
        spacing_->setText(platform::toQString(model_.Spacing()));
    });
    connect(yes_, &QPushButton::clicked, this, &CExportWaveformsDlg::accept);
    connect(no, &QPushButton::clicked, this, &CExportWaveformsDlg::reject);
    ShowMode();
    FitNames();
}

// Sets the buttons from the model rather than from the click, so they show the mode it really
// holds. setChecked emits no clicked signal, so the handlers do not run again.
void CExportWaveformsDlg::ShowMode()
{
    raw_->setChecked(model_.Mode() == 0);
    linearize_->setChecked(model_.Mode() == 1);
    points_->setEnabled(model_.PointsEnabled());
}

void CExportWaveformsDlg::FitNames()
{
    const QFontMetrics metrics(names_->font());
    // The large rectangle leaves the text room to be measured at its full height, with one line
    // for each line break and no clipping by the label's present size.
    const int needed =
        metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, names_->text()).height();
    const int extra = CExportWaveformsModel::ExtraHeight(needed, names_->minimumHeight());
    // The minimum height only grows. It is 0 until set here, so the first call measures the names
    // against 0.
    if (extra > 0)
        names_->setMinimumHeight(names_->minimumHeight() + extra);
}

bool CExportWaveformsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == points_ && event->type() == QEvent::FocusIn)
        model_.PointsFocusIn();
    else if (watched == points_ && event->type() == QEvent::FocusOut)
        model_.PointsFocusOut();
    // The event is passed on after the model has been told, so the field still handles its focus
    // change as usual.
    return QDialog::eventFilter(watched, event);
}

void CExportWaveformsDlg::accept()
{
    if (!model_.Accept()) {
        // The dialog stays open when the model refuses, with the focus on the points field so that
        // the entry can be corrected.
        points_->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<graph::ExportAnswers> RunExportWaveformsDialog(QWidget* parent, const graph::ExportVectors& vectors)
{
    // The dialog keeps a reference to the model, so the model is declared first and destroyed
    // last. No, Escape and closing the window all give an empty result.
    CExportWaveformsModel model(vectors);
    CExportWaveformsDlg dialog(model, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return model.Answers();
}

} // namespace viewerdlg
