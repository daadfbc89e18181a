/*
 * Connects a ScalingModel to a tool window with four number fields, a preview, and pan and zoom
 * bars. The dialog and its preview share the one model: handlers pass input to it, and ShowModel
 * writes its state back to the controls. The showing_ flag is set during that rewrite so that
 * focus and scroll events it causes are not taken for the user's. Keys pass through ForwardKey
 * first, which may hand them to the shortcut or script callbacks. Done only hides the window, so
 * the model keeps its state.
 */
#include "viewer/dialogs/ui/scaling_dlg.h"

#include "platform/device_context.h"
#include "platform/message_service.h"
#include "viewer/document/graph_doc.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace viewerdlg {

// The preview frame: paints what the model draws and follows its size.
class ScalingPreviewWidget : public QWidget {
public:
    // Holds the dialog's model by reference. Mouse tracking is needed for the cursor to change
    // over the preview while no button is down.
    ScalingPreviewWidget(ScalingModel& model, QWidget* parent) : QWidget(parent), model_(model)
    {
        setMinimumSize(200, 110);
        setMouseTracking(true);
    }
    // The window rewrites its fields after each drag step.
    std::function<void()> on_drag;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The device is described with the widget's current size and resolution at each paint, so
        // the drawing follows a resize.
        platform::PainterDC dc(painter, platform::DeviceCaps::fromDpi(width(), height(), logicalDpiX(), logicalDpiY()),
                               {});
        model_.DrawPreview(dc);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The model decides whether the point grabs anything; a DragKind of 0 afterwards means it
        // did not.
        if (event->button() == Qt::LeftButton)
            model_.BeginDrag(event->position().toPoint().x(), event->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint();
        // During a drag the function returns before the hit test, so the cursor keeps the shape it
        // had when the drag began.
        if (model_.DragKind() != 0) {
            model_.DragTo(p.x(), p.y());
            if (on_drag)
                on_drag();
            update();
            return;
        }
        // Indexed by the result of HitTest, which must therefore lie in 0 to 5: 0 is the plain
        // arrow, 1 moves both ways, 2 and 4 move sideways, 3 and 5 up and down. A further hit kind
        // needs an entry here.
        static constexpr Qt::CursorShape kShapes[] = {Qt::ArrowCursor,   Qt::SizeAllCursor, Qt::SizeHorCursor,
                                                      Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SizeVerCursor};
        setCursor(kShapes[model_.Preview().HitTest(p.x(), p.y())]);
    }
    void mouseReleaseEvent(QMouseEvent*) override { model_.EndDrag(); }
    void resizeEvent(QResizeEvent* event) override
    {
        // The rectangle ends on the last pixel, so a width of 200 gives a right edge of 199. The
        // geometry must be set before the model is updated from the plot, so that the update works
        // with the new size.
        model_.Preview().SetGeometry({0, 0, event->size().width() - 1, event->size().height() - 1});
        model_.UpdateFromPlot(false);
        QWidget::resizeEvent(event);
    }

private:
    ScalingModel& model_;
};

namespace {

int index_of(ScalingField f)
{
    // Turns a field into its slot in fields_, which relies on kXFirst being the lowest of the four
    // and the others following without gaps.
    return static_cast<int>(f) - kXFirst;
}

QToolButton* arrow(Qt::ArrowType type, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(type);
    // Holding the arrow down repeats clicked, and each repeat is one more Spin step.
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
    return b;
}

} // namespace

// The model receives a function and not a document, because this window can stay open while
// another document becomes active.
CScalingDlg::CScalingDlg(QWidget* parent, std::function<graphdoc::CTrovaDoc*()> active_document)
    : QDialog(parent, Qt::Tool), model_(std::move(active_document))
{
    setWindowTitle("Scaling");
    auto* top = new QVBoxLayout(this);
    auto* modes = new QHBoxLayout;
    scale_offset_ = new QRadioButton("Scale && Offset", this);
    min_max_ = new QRadioButton("Min && Max", this);
    auto* group = new QButtonGroup(this);
    group->addButton(scale_offset_);
    group->addButton(min_max_);
    scale_offset_->setChecked(true);
    modes->addWidget(scale_offset_);
    modes->addWidget(min_max_);
    top->addLayout(modes);
    auto* grid = new QGridLayout;
    // The Y fields form the upper row although X has the lower label numbers. The second argument
    // is the number ShowModel passes to Label: 0 and 2 for X, 1 and 3 for Y.
    grid->addWidget(MakeField(kYFirst, 1), 0, 0);
    grid->addWidget(MakeField(kYSecond, 3), 0, 1);
    grid->addWidget(MakeField(kXFirst, 0), 1, 0);
    grid->addWidget(MakeField(kXSecond, 2), 1, 1);
    top->addLayout(grid);
    standard_ = new QCheckBox("&Use Only Standard (1, 2, 5) Intervals", this);
    top->addWidget(standard_);
    preview_ = new ScalingPreviewWidget(model_, this);
    // Keeps the number fields in step with the preview at each move of the mouse.
    preview_->on_drag = [this] { ShowModel(); };
    top->addWidget(preview_, 1);
    top->addWidget(MakeScrollBars());
    link_ = new QCheckBox("Link", this);
    top->addWidget(link_);
    // The buttons and boxes are connected through clicked, which setChecked does not emit, so
    // ShowModel can set them without calling back into the model.
    connect(link_, &QCheckBox::clicked, this, [this](bool on) {
        model_.LinkClicked(on);
        ShowModel();
    });
    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton("&Apply", this);
    // Enter in a field applies the values: ForwardKey leaves that key alone and the dialog passes
    // it to its default button.
    apply_->setDefault(true);
    reinit_ = new QPushButton("Re &Initialize", this);
    auto_scale_ = new QPushButton("Auto &Scale", this);
    auto* done = new QPushButton("&Done", this);
    for (QPushButton* b : {apply_, reinit_, auto_scale_, done})
        buttons->addWidget(b);
    top->addLayout(buttons);

    connect(scale_offset_, &QRadioButton::clicked, this, [this] { ModeClicked(); });
    connect(min_max_, &QRadioButton::clicked, this, [this] { ModeClicked(); });
    connect(standard_, &QCheckBox::clicked, this, [this](bool on) {
        model_.StandardIntervalsClicked(on);
        ShowModel();
    });
    connect(apply_, &QPushButton::clicked, this, [this] {
        const ScalingField refused = model_.Apply();
        if (refused != kNoField)
            FocusField(refused);
        ShowModel();
    });
    connect(reinit_, &QPushButton::clicked, this, [this] { UpdateFromPlot(false); });
    connect(auto_scale_, &QPushButton::clicked, this, [this] {
        // The clicked signal carries no modifier keys, so the state of Shift is asked from the
        // application.
        model_.AutoScale(QApplication::keyboardModifiers() & Qt::ShiftModifier);
        ShowModel();
    });
    connect(done, &QPushButton::clicked, this, &QWidget::hide);
    ShowModel();
}

QWidget* CScalingDlg::MakeField(ScalingField f, int label_index)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(box);
    // The filter lets the dialog see a field's keys before the line edit does, and tells it when
    // the field loses the focus.
    edit->installEventFilter(this);
    fields_[static_cast<std::size_t>(index_of(f))] = edit;
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    QToolButton* up = arrow(Qt::UpArrow, box);
    QToolButton* down = arrow(Qt::DownArrow, box);
    arrows->addWidget(up);
    arrows->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this, f] { Spin(f, +1); });
    connect(down, &QToolButton::clicked, this, [this, f] { Spin(f, -1); });
    row->addWidget(edit);
    row->addLayout(arrows);
    column->addLayout(row);
    auto* label = new QLabel(box);
    labels_[static_cast<std::size_t>(label_index)] = label;
    column->addWidget(label);
    return box;
}

QWidget* CScalingDlg::MakeScrollBars()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    pan_ = new QScrollBar(Qt::Horizontal, box);
    zoom_ = new QScrollBar(Qt::Horizontal, box);
    for (QScrollBar* bar : {pan_, zoom_}) {
        bar->setRange(0, ScalingPreview::kScrollMax);
        column->addWidget(bar);
    }
    pan_->setValue(5000);
    // This signal comes when the slider position has moved but the bar's value has not, which is
    // why Scroll reads sliderPosition().
    connect(pan_, &QScrollBar::actionTriggered, this, [this](int action) { Scroll(pan_, action, true); });
    connect(zoom_, &QScrollBar::actionTriggered, this, [this](int action) { Scroll(zoom_, action, false); });
    // The action -1 matches no case in Scroll and so becomes EndScroll, which closes a drag of the
    // slider.
    connect(pan_, &QScrollBar::sliderReleased, this, [this] { Scroll(pan_, -1, true); });
    connect(zoom_, &QScrollBar::sliderReleased, this, [this] { Scroll(zoom_, -1, false); });
    return box;
}

QWidget* CScalingDlg::Preview() const
{
    return preview_;
}

QLineEdit* CScalingDlg::Field(ScalingField f) const
{
    return fields_[static_cast<std::size_t>(index_of(f))];
}

// Writes the model to the controls.
void CScalingDlg::ShowModel()
{
    // Disabling a field that has the focus makes it lose it. Without the flag the event filter
    // would then treat the half-written field as an edit by the user.
    showing_ = true;
    const bool loaded = model_.HasTrace();
    for (ScalingField f : {kXFirst, kYFirst, kXSecond, kYSecond}) {
        const ScalingAxis& ax = model_.Axis(f == kXFirst || f == kXSecond ? 0 : 1);
        QLineEdit* edit = Field(f);
        edit->setText(QString::fromStdString(f == kXFirst || f == kYFirst ? ax.first : ax.second));
        edit->setEnabled(ax.enabled);
        // With standard intervals on, the values cannot be typed and change through the arrows
        // instead.
        edit->setReadOnly(model_.Standard());
    }
    for (int i = 0; i < 4; ++i)
        labels_[static_cast<std::size_t>(i)]->setText(QString::fromStdString(model_.Label(i)));
    (model_.Mode() == ScalingMode::MinMax ? min_max_ : scale_offset_)->setChecked(true);
    link_->setChecked(model_.LinkChecked());
    link_->setEnabled(model_.LinkEnabled());
    standard_->setChecked(model_.Standard());
    standard_->setEnabled(model_.StandardEnabled());
    for (QPushButton* b : {apply_, reinit_, auto_scale_})
        b->setEnabled(loaded);
    // Either the plot or its current trace may be absent; both bars are then disabled, as they are
    // when IsMonotonic(0) is false.
    const graph::CGraphTrace* t = model_.Plot() ? model_.Plot()->GetCurrentTrace() : nullptr;
    const bool scrolls = t && t->IsMonotonic(0);
    pan_->setEnabled(scrolls);
    zoom_->setEnabled(scrolls);
    // Positions shown are no scroll of the user's.
    const QSignalBlocker pan_quiet(pan_), zoom_quiet(zoom_);
    const auto& s = model_.Preview().GetXScroll();
    // Raised to at least 1, because with a page of 0 a click beside the slider would not move it.
    pan_->setPageStep(std::max(s.page, 1));
    // With tracking on, setSliderPosition emits actionTriggered with SliderMove, which the
    // blockers above keep from reaching Scroll.
    pan_->setSliderPosition(s.position);
    zoom_->setPageStep(1);
    zoom_->setSliderPosition(s.zoom_position);
    preview_->update();
    showing_ = false;
}

void CScalingDlg::UpdateFromPlot(bool force)
{
    model_.UpdateFromPlot(force);
    ShowModel();
}

void CScalingDlg::SetMode(ScalingMode mode)
{
    // Sets the mode directly. A click on a mode button goes through ChangeMode instead, which can
    // refuse a field.
    model_.SetMode(mode);
    ShowModel();
}

void CScalingDlg::SetStandardIntervals(bool on)
{
    model_.SetStandardIntervals(on);
    ShowModel();
}

void CScalingDlg::Spin(ScalingField f, int delta)
{
    // Axis 0 is X and 1 is Y: the up arrow of kYSecond ends in SecondSpin(1, +1).
    const int a = f == kXFirst || f == kXSecond ? 0 : 1;
    if (f == kXFirst || f == kYFirst)
        model_.FirstSpin(a, delta);
    else
        model_.SecondSpin(a, delta);
    ShowModel();
}

void CScalingDlg::FocusField(ScalingField f)
{
    QLineEdit* edit = Field(f);
    edit->setFocus();
    edit->selectAll();
}

void CScalingDlg::FieldLeft(ScalingField f)
{
    QLineEdit* edit = Field(f);
    // For KeepEditing the focus is given back through a zero timer, since the change of focus is
    // still under way while this event is handled. Restored puts the model's text over what was
    // typed, and Accepted needs only a new preview, as the field already shows the value.
    switch (model_.FieldEdited(f, edit->text().toStdString())) {
    case FieldEditResult::KeepEditing: QTimer::singleShot(0, this, [this, f] { FocusField(f); }); break;
    case FieldEditResult::Restored: {
        const ScalingAxis& ax = model_.Axis(f == kXFirst || f == kXSecond ? 0 : 1);
        edit->setText(QString::fromStdString(f == kXFirst || f == kYFirst ? ax.first : ax.second));
        break;
    }
    case FieldEditResult::Accepted: preview_->update(); break;
    case FieldEditResult::Unchanged: break;
    }
}

// Keys the window keeps for itself: modifiers, navigation and the dialog
// keys; typing into a field while standard intervals are off.
bool CScalingDlg::ForwardKey(QKeyEvent* event)
{
    // Returns true when a callback consumed the key, and false to leave it to the usual Qt
    // handling.
    switch (event->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return false;
    default: break;
    }
    // While standard intervals are on the fields are read-only, so a letter pressed in one of them
    // may still go to the callbacks.
    if (!model_.Standard())
        for (QLineEdit* edit : fields_)
            if (edit->hasFocus())
                return false;
    // Shortcuts have priority over script hot keys, and either callback may be unset.
    if (shortcut_key && shortcut_key(event->key(), event->modifiers()))
        return true;
    const QString text = event->text();
    // Only printable text counts as a hot key: "a" is offered, while a function key has empty text
    // and can be taken only by shortcut_key.
    return !text.isEmpty() && text != " " && text.at(0).isPrint() && script_hot_key && script_hot_key(text);
}

void CScalingDlg::keyPressEvent(QKeyEvent* event)
{
    if (!ForwardKey(event))
        QDialog::keyPressEvent(event);
}

bool CScalingDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the key from the line edit, so a forwarded letter is not handled a
    // second time.
    if (event->type() == QEvent::KeyPress && ForwardKey(static_cast<QKeyEvent*>(event)))
        return true;
    // There is no early return here, so the line edit still gets the event and does its own work
    // on losing the focus.
    if (event->type() == QEvent::FocusOut && !showing_)
        for (ScalingField f : {kXFirst, kYFirst, kXSecond, kYSecond})
            if (watched == Field(f))
                FieldLeft(f);
    return QDialog::eventFilter(watched, event);
}

void CScalingDlg::ModeClicked()
{
    // The radio button has already switched when this runs. ShowModel sets it to the mode the
    // model really holds, and the focus follows last because rewriting the field's text would drop
    // the selection.
    const ScalingMode mode = min_max_->isChecked() ? ScalingMode::MinMax : ScalingMode::ScaleOffset;
    const ScalingField refused = model_.ChangeMode(mode);
    ShowModel();
    if (refused != kNoField)
        FocusField(refused);
}

void CScalingDlg::Scroll(QScrollBar* bar, int action, bool pan)
{
    // Movements caused by ShowModel itself are not passed to the model.
    if (showing_)
        return;
    // The starting value stands for actions without a case, including the -1 sent on release.
    ScrollCode code = ScrollCode::EndScroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineRight; break;
    case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineLeft; break;
    case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageRight; break;
    case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageLeft; break;
    case QAbstractSlider::SliderToMinimum: code = ScrollCode::Left; break;
    case QAbstractSlider::SliderToMaximum: code = ScrollCode::Right; break;
    case QAbstractSlider::SliderMove: code = ScrollCode::ThumbTrack; break;
    default: break;
    }
    const int position = bar->sliderPosition();
    if (pan)
        model_.PanScroll(code, position);
    else
        model_.ZoomScroll(code, position);
    // A click on an arrow or the page area is a whole scroll sequence.
    if (code != ScrollCode::ThumbTrack && code != ScrollCode::EndScroll) {
        // A click on the right arrow thus sends LineRight and then EndScroll, while a drag sends
        // ThumbTrack repeatedly and gets its EndScroll from sliderReleased.
        if (pan)
            model_.PanScroll(ScrollCode::EndScroll, position);
        else
            model_.ZoomScroll(ScrollCode::EndScroll, position);
    }
    // Deferred because the bar is still in the middle of its own action and sets its value after
    // this handler returns; the model's positions are written once that is finished.
    QTimer::singleShot(0, this, [this] { ShowModel(); });
}

} // namespace viewerdlg
