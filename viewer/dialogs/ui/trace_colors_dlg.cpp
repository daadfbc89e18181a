/*
 * Two dialogs edit the program's sequence of trace styles. Both work on a model held by reference:
 * a handler calls the model, and ShowRows or ShowModel then copies the model's state back into the
 * widgets. Adding or restyling an entry runs the style dialog on a temporary model, whose values
 * reach the sequence model only on OK. RunTraceColorsDialog builds the sequence model from the
 * preferences and writes its entries back when the user accepts. The sample widgets of both
 * dialogs paint through PaintTraceStyleSample.
 */
#include "viewer/dialogs/ui/trace_colors_dlg.h"

#include "common/dialogs/ui/color_dialogs_ui.h"

#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_plot.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace viewerdlg {

namespace {

// Maps a width code to a pen width in pixels: 0 gives 1, 1 gives 3 and any other code gives 4.
// Markers and bars are sized from this result too.
int pen_width(int code)
{
    return code == 0 ? 1 : code == 1 ? 3 : 4;
}

// Codes 0 to 4 index the table; a code outside it falls back to a solid line.
Qt::PenStyle pen_style(int code)
{
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine};
    return code >= 0 && code < 5 ? kStyles[code] : Qt::SolidLine;
}

// Bar codes start at 10, so code 12 takes entry 2, the diagonal cross. A code outside 10 to 14
// gives a solid fill.
Qt::BrushStyle hatch(int code)
{
    static constexpr Qt::BrushStyle kHatches[] = {Qt::FDiagPattern, Qt::BDiagPattern, Qt::DiagCrossPattern,
                                                  Qt::HorPattern, Qt::CrossPattern};
    return code >= 10 && code < 15 ? kHatches[code - 10] : Qt::SolidPattern;
}

// Draws one marker around (x, y) with the painter's current pen and brush; s is the distance from
// the centre to the sides. The default case draws the triangle that points down, which the caller
// reaches with code 9.
void paint_marker(QPainter& p, int code, int x, int y, int s)
{
    switch (code) {
    case 5: p.drawEllipse(QRect(x - s, y - s, 2 * s + 1, 2 * s + 1)); break;
    case 6: p.drawRect(QRect(x - s, y - s, 2 * s + 1, 2 * s + 1)); break;
    case 7: p.drawPolygon(QPolygon({QPoint(x - s, y), QPoint(x, y - s), QPoint(x + s, y), QPoint(x, y + s)})); break;
    // The product is taken before the integer division: s = 3 puts the tip 9 / 2 = 4 pixels above
    // the centre, while the base lies 3 below it.
    case 8: p.drawPolygon(QPolygon({QPoint(x - s, y + s), QPoint(x, y - 3 * s / 2), QPoint(x + s, y + s)})); break;
    default: p.drawPolygon(QPolygon({QPoint(x - s, y - s), QPoint(x, y + 3 * s / 2), QPoint(x + s, y - s)})); break;
    }
}

} // namespace

// The style code picks the kind of sample: below 5 a line, 5 to 9 markers, 10 and up bars. The
// painter's pen stays changed on return.
void PaintTraceStyleSample(QPainter& p, const QRect& area, const graph::TraceStyle& style)
{
    const QColor colour = korvalen::ColorOfValue(style.colour);
    // Markers and bars sit a tenth of the width apart, 15 pixels for a width of 150. The lower
    // bound of 1 matters for an area narrower than 10 pixels, where a step of 0 would keep the
    // loops below from ending.
    const int step = std::max(1, area.width() / 10);
    const int y = area.center().y();
    const int width = pen_width(style.width);
    // The line goes first so that markers and bars are painted over it. With a marker or bar code
    // it appears only when add_line is set, and is then solid.
    if (style.line_style < 5 || style.add_line) {
        p.setPen(
            QPen(colour, width, style.line_style < 5 ? pen_style(style.line_style) : Qt::SolidLine, Qt::SquareCap));
        p.drawLine(area.left(), y, area.right(), y);
    }
    if (style.line_style >= 5 && style.line_style < 10) {
        // The diamond, code 7, is one pixel larger than the other markers: width code 1 gives s =
        // 4 for it and 3 for the rest.
        const int s = width + (style.line_style == 7 ? 1 : 0);
        p.setPen(QPen(colour, 1));
        int n = 0;
        for (int x = area.left() + s - 1; x < area.right(); x += step, ++n) {
            // n counts from 0 at the left, so with alternate set the second, fourth and later
            // even-placed markers are filled white and keep only their coloured outline.
            p.setBrush(style.alternate && n % 2 ? QBrush(Qt::white) : QBrush(colour));
            paint_marker(p, style.line_style, x, y, s);
        }
    } else if (style.line_style >= 10) {
        // h is half the bar's width. Pen widths 1, 3 and 4 give 1, 4 and 6 here, and the test
        // below raises the 1 to 2.
        int h = width * 3 / 2;
        if (h < 3)
            h = 2;
        p.setPen(QPen(colour, 1));
        int n = 0;
        for (int x = area.left() + step / 2; x < area.right(); x += step, ++n) {
            // Bars alternate the other way round from markers: with alternate set, the first,
            // third and so on are filled solid and those between keep the hatch. Without it the
            // hatch brush is used throughout.
            p.setBrush(style.alternate && n % 2 == 0 ? QBrush(colour) : QBrush(colour, hatch(style.line_style)));
            // The bar stands on the bottom edge and reaches up to the middle of the area, so an
            // added line runs along the bar tops.
            p.drawRect(QRect(QPoint(x - h, y), QPoint(x + h, area.bottom())));
        }
    }
    p.setBrush(Qt::NoBrush);
}

// --- The sequence dialog

class CTraceColorsDlg::Sample : public QWidget {
public:
    // The widget keeps its row, not an entry index: scrolling changes which entry a row shows, so
    // painting asks the model each time.
    Sample(CTraceColorsDlg& dialog, int row) : QWidget(&dialog), dialog_(dialog), row_(row)
    {
        // Strong focus lets both a click and the Tab key reach the row, and gaining focus is what
        // passes the row to the model.
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(160, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A negative result means that the row has no entry; returning here also keeps it from
        // being used as an index below.
        const int entry = dialog_.model_.EntryOfRow(row_);
        if (entry < 0)
            return;
        QPainter p(this);
        const bool selected = entry == dialog_.model_.Selected();
        p.fillRect(rect(), Qt::white);
        // The pen is 4 pixels wide and straddles the rectangle's edge, so the inset of 2 keeps the
        // whole frame inside the widget. The selected entry gets the darker grey.
        p.setPen(QPen(selected ? QColor(0x80, 0x80, 0x80) : QColor(0xC0, 0xC0, 0xC0), 4));
        p.drawRect(rect().adjusted(2, 2, -2, -2));
        PaintTraceStyleSample(p, rect().adjusted(5, 4, -5, -4),
                              dialog_.model_.Entries()[static_cast<std::size_t>(entry)]);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        // When the model reports a change, all rows are shown again, not just this one: the row
        // selected before has to lose its dark frame, and the button states may differ.
        if (dialog_.model_.FocusRow(row_))
            dialog_.ShowRows();
    }

private:
    CTraceColorsDlg& dialog_;
    int row_;
};

// The model must outlive the dialog. The document may be null; the two trace buttons then do
// nothing when clicked. All rows and buttons must exist before the closing ShowRows, which uses
// them without null checks.
CTraceColorsDlg::CTraceColorsDlg(CTraceColorsModel& model, graphdoc::CTrovaDoc* document, QWidget* parent)
    : QDialog(parent), model_(model), document_(document)
{
    setWindowTitle(QStringLiteral("Trace Colors and Styles"));
    auto* rows = new QGridLayout;
    for (int row = 0; row < kSequenceRows; ++row) {
        captions_[static_cast<std::size_t>(row)] = new QLabel(this);
        samples_[static_cast<std::size_t>(row)] = new Sample(*this, row);
        rows->addWidget(captions_[static_cast<std::size_t>(row)], row, 0);
        rows->addWidget(samples_[static_cast<std::size_t>(row)], row, 1);
    }
    scroll_ = new QScrollBar(Qt::Vertical, this);
    rows->addWidget(scroll_, 0, 2, kSequenceRows, 1);
    add_ = new QPushButton(QStringLiteral("&Add"), this);
    remove_ = new QPushButton(QStringLiteral("&Remove"), this);
    auto* colour = new QPushButton(QStringLiteral("Set &Color..."), this);
    auto* style = new QPushButton(QStringLiteral("Set &Style..."), this);
    up_ = new QPushButton(QStringLiteral("Move &Up"), this);
    down_ = new QPushButton(QStringLiteral("Move &Down"), this);
    apply_ = new QPushButton(QStringLiteral("Apply To Selected &Traces"), this);
    sequence_ = new QPushButton(QStringLiteral("Se&quence Color && Style of All Traces"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {add_, remove_, colour, style, up_, down_})
        side->addWidget(b);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(rows, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {apply_, sequence_, ok, cancel})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // Qt emits actionTriggered before the bar commits its value, so sliderPosition is the proposed
    // position while value is still the old one. The model decides the real top row, and ShowRows
    // then sets the bar to it, replacing the proposal.
    connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) {
        const RowScroll code = action == QAbstractSlider::SliderSingleStepSub   ? RowScroll::LineUp
                               : action == QAbstractSlider::SliderSingleStepAdd ? RowScroll::LineDown
                               : action == QAbstractSlider::SliderPageStepSub   ? RowScroll::PageUp
                               : action == QAbstractSlider::SliderPageStepAdd   ? RowScroll::PageDown
                               : action == QAbstractSlider::SliderMove          ? RowScroll::Thumb
                                                                                : RowScroll::Other;
        if (model_.Scroll(code, scroll_->sliderPosition()))
            ShowRows();
    });
    connect(add_, &QPushButton::clicked, this, &CTraceColorsDlg::AddEntry);
    connect(remove_, &QPushButton::clicked, this, [this] {
        if (model_.Remove())
            ShowRows();
    });
    connect(up_, &QPushButton::clicked, this, [this] {
        if (model_.MoveUp())
            ShowRows();
    });
    connect(down_, &QPushButton::clicked, this, [this] {
        if (model_.MoveDown())
            ShowRows();
    });
    connect(colour, &QPushButton::clicked, this, [this] {
        // Selected must name an existing entry here, as it must in SetStyle.
        const std::uint32_t c = model_.Entries()[static_cast<std::size_t>(model_.Selected())].colour;
        const QColor chosen = QColorDialog::getColor(korvalen::ColorOfValue(c), this);
        // The chooser returns an invalid colour when the user cancels it.
        if (chosen.isValid()) {
            // Packs red into the low byte, green into the second and blue into the third: red 255,
            // green 128, blue 0 gives 0x0080FF. AddEntry uses the same layout.
            model_.SetColor(static_cast<std::uint32_t>(chosen.red()) | static_cast<std::uint32_t>(chosen.green()) << 8 |
                            static_cast<std::uint32_t>(chosen.blue()) << 16);
            ShowRows();
        }
    });
    connect(style, &QPushButton::clicked, this, &CTraceColorsDlg::SetStyle);
    // This button and the next one hand the document to the model at the click, not at OK, so they
    // do not wait for the dialog to be accepted.
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (document_)
            model_.ApplyToSelectedTraces(*document_);
    });
    connect(sequence_, &QPushButton::clicked, this, [this] {
        if (document_)
            model_.SequenceAllTraces(*document_);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowRows();
}

// Defined here and not in the header because converting Sample* to QWidget* needs the complete
// class. The row must lie in 0 to kSequenceRows - 1.
QWidget* CTraceColorsDlg::SampleWidget(int row) const
{
    return samples_[static_cast<std::size_t>(row)];
}

// Looks a button up by its numeric id. Set Color, Set Style, OK and Cancel have no id here, and an
// unknown id gives null.
QPushButton* CTraceColorsDlg::Button(int id) const
{
    switch (id) {
    case 1021: return add_;
    case 1061: return remove_;
    case 1062: return up_;
    case 1063: return down_;
    case 1058: return apply_;
    case 1059: return sequence_;
    default: return nullptr;
    }
}

// The setters used here do not set off the handlers connected in the constructor: those listen to
// clicks and to actionTriggered, which setValue and setRange do not emit.
void CTraceColorsDlg::ShowRows()
{
    const auto texts = model_.Captions();
    for (int row = 0; row < kSequenceRows; ++row) {
        captions_[static_cast<std::size_t>(row)]->setText(QString::fromStdString(texts[static_cast<std::size_t>(row)]));
        samples_[static_cast<std::size_t>(row)]->setVisible(model_.RowShown(row));
        samples_[static_cast<std::size_t>(row)]->update();
    }
    scroll_->setEnabled(model_.ScrollEnabled());
    // The range comes before the value, because a top row above the old maximum would be clamped
    // to it.
    scroll_->setRange(0, model_.ScrollMax());
    scroll_->setValue(model_.Top());
    up_->setEnabled(model_.MoveUpEnabled());
    down_->setEnabled(model_.MoveDownEnabled());
    remove_->setEnabled(model_.RemoveEnabled());
    apply_->setEnabled(model_.ApplyEnabled());
    sequence_->setEnabled(model_.ApplyEnabled());
}

void CTraceColorsDlg::AddEntry()
{
    const QColor picked = QColorDialog::getColor(Qt::black, this);
    if (!picked.isValid())
        return;
    const std::uint32_t colour = static_cast<std::uint32_t>(picked.red()) |
                                 static_cast<std::uint32_t>(picked.green()) << 8 |
                                 static_cast<std::uint32_t>(picked.blue()) << 16;
    CStyleWidthModel style(0, 1, false, false, colour);
    CStyleWidthDlg dialog(style, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    model_.Add({colour, style.StyleCode(), style.WidthCode(), style.add_line, style.alternate});
    ShowRows();
}

// Edits a temporary model filled from the selected entry, so the entry changes only on OK. The
// colour is passed in for the samples and is not written back.
void CTraceColorsDlg::SetStyle()
{
    const graph::TraceStyle& e = model_.Entries()[static_cast<std::size_t>(model_.Selected())];
    CStyleWidthModel style(e.line_style, e.width, e.add_line, e.alternate, e.colour);
    CStyleWidthDlg dialog(style, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    model_.SetStyle(style.StyleCode(), style.WidthCode(), style.add_line, style.alternate);
    ShowRows();
}

// --- Style and Width

class CStyleWidthDlg::Sample : public QWidget {
public:
    // Rows 0 to 4 stand for the five style choices and rows 5 to 7 for the three widths, the same
    // numbering as the radio buttons.
    Sample(CStyleWidthDlg& dialog, int row) : QWidget(&dialog), dialog_(dialog), row_(row) { setMinimumSize(120, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const CStyleWidthModel& m = dialog_.model_;
        const auto sample = m.SampleOfRow(row_);
        if (!sample) {
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Size To Fill Space Between Points"));
            return;
        }
        PaintTraceStyleSample(p, rect().adjusted(2, 2, -2, -2),
                              {m.Colour(), sample->first, sample->second, m.add_line, m.alternate});
    }
    // A press on the sample does the same as a click on the radio button beside it; row 6, for
    // example, chooses width 1.
    void mousePressEvent(QMouseEvent*) override
    {
        if (row_ < 5)
            dialog_.model_.ChooseStyle(row_);
        else
            dialog_.model_.ChooseWidth(row_ - 5);
        dialog_.ShowModel();
    }

private:
    CStyleWidthDlg& dialog_;
    int row_;
};

CStyleWidthDlg::CStyleWidthDlg(CStyleWidthModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Style and Width"));
    tabs_ = new QTabBar(this);
    tabs_->addTab(QStringLiteral(" Lines"));
    tabs_->addTab(QStringLiteral(" Dots"));
    tabs_->addTab(QStringLiteral(" Bars"));
    auto* grid = new QGridLayout;
    for (int row = 0; row < 8; ++row) {
        samples_[static_cast<std::size_t>(row)] = new Sample(*this, row);
        grid->addWidget(samples_[static_cast<std::size_t>(row)], row, 1);
        QRadioButton* radio = new QRadioButton(this);
        // All eight buttons share one parent, so Qt's automatic exclusion would treat them as a
        // single group and choosing a width would clear the style. ShowModel keeps the two groups
        // apart instead.
        radio->setAutoExclusive(false);
        if (row < 5)
            styles_[static_cast<std::size_t>(row)] = radio;
        else
            widths_[static_cast<std::size_t>(row - 5)] = radio;
        grid->addWidget(radio, row, 0);
        connect(radio, &QRadioButton::clicked, this, [this, row] {
            if (row < 5)
                model_.ChooseStyle(row);
            else
                model_.ChooseWidth(row - 5);
            ShowModel();
        });
    }
    add_line_ = new QCheckBox(QStringLiteral("Add line"), this);
    alternate_ = new QCheckBox(QStringLiteral("Highlight alternate points"), this);
    add_line_->setChecked(model.add_line);
    alternate_->setChecked(model.alternate);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(grid);
    layout->addWidget(add_line_);
    layout->addWidget(alternate_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Set before the signal is connected, so opening the dialog does not call SelectTab.
    tabs_->setCurrentIndex(model.Tab());
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        model_.SelectTab(tab);
        ShowModel();
    });
    for (QCheckBox* box : {add_line_, alternate_})
        connect(box, &QCheckBox::clicked, this, [this] {
            model_.add_line = add_line_->isChecked();
            model_.alternate = alternate_->isChecked();
            ShowModel();
        });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowModel();
}

// Marks each radio button by comparing its position with the model's index, which leaves at most
// one mark per group. This also restores the mark when a checked button is clicked again, since
// without automatic exclusion such a click clears it.
void CStyleWidthDlg::ShowModel()
{
    for (int i = 0; i < 5; ++i)
        styles_[static_cast<std::size_t>(i)]->setChecked(i == model_.StyleIndex());
    for (int i = 0; i < 3; ++i)
        widths_[static_cast<std::size_t>(i)]->setChecked(i == model_.WidthIndex());
    widths_[2]->setVisible(true);
    add_line_->setVisible(model_.CheckBoxesShown());
    alternate_->setVisible(model_.CheckBoxesShown());
    for (Sample* s : samples_)
        s->update();
}

// Without a plot or a current trace the model gets an empty style. The model is declared before
// the dialog because the dialog keeps a reference to it.
bool RunTraceColorsDialog(QWidget* parent, graphdoc::CTrovaDoc& document)
{
    TraceStyleSequence sequence(document.Program().Preferences());
    graph::CGraphPlot* plot = document.CurrentPlot();
    const graph::CGraphTrace* trace = plot ? plot->GetCurrentTrace() : nullptr;
    CTraceColorsModel model(sequence.Entries(), trace ? std::optional(trace->Style()) : std::nullopt, plot != nullptr);
    CTraceColorsDlg dialog(model, &document, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    sequence.Replace(model.Entries());
    return true;
}

} // namespace viewerdlg
