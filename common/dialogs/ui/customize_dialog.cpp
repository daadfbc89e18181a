/*
 * Runs a customizing session on a tool bar that the dialog only refers to, so the bar must outlive
 * it. The constructor builds the widgets, hooks both selection sources and turns customize mode
 * on; the destructor undoes the last two. A pick in the palette or on the bar ends in Select,
 * which moves the frame to that side and shows the command's prompt. Dragging goes from a palette
 * press through that pick to a QDrag carrying the packed record.
 */
#include "common/dialogs/ui/customize_dialog.h"

#include "platform/qt_text.h"

#include <QDrag>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <cstdlib>

namespace korvalen {
namespace {

QRect ToBarQRect(const BarRect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

// Packs the record, then appends four bytes of -1 in native byte order, so 16 record bytes give a
// 20-byte payload.
QByteArray PaletteMime(const ButtonRecord& record)
{
    std::vector<std::uint8_t> bytes = PackRecords({record});
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    std::int32_t source = -1;
    data.append(reinterpret_cast<const char*>(&source), sizeof source);
    return data;
}

} // namespace

CustomizePalette::CustomizePalette(CCustomToolBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {}

void CustomizePalette::SetRecords(std::vector<ButtonRecord> records)
{
    records_ = std::move(records);
    update();
}

void CustomizePalette::SetSelected(std::uint32_t id)
{
    selected_ = id;
    update();
}

// Worked out afresh on each call from the current size, so painting and hit testing agree after a
// resize. Results are matched to records_ by index.
std::vector<BarRect> CustomizePalette::Places() const
{
    return PlacePalette(records_, {4, 4, width() - 4, height() - 4}, bar_.model().metrics());
}

std::uint32_t CustomizePalette::HitTest(QPoint p) const
{
    std::vector<BarRect> places = Places();
    for (std::size_t i = 0; i < places.size(); ++i)
        if (places[i].contains({p.x(), p.y()}))
            return records_[i].id;
    return 0;
}

void CustomizePalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::vector<BarRect> places = Places();
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].empty())
            continue;
        QRect rect = ToBarQRect(places[i]);
        const ButtonRecord& r = records_[i];
        painter.fillRect(rect, QWidget::palette().button());
        qDrawShadePanel(&painter, rect, QWidget::palette(), false, 1);
        if (r.isListBox()) {
            painter.drawText(rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             platform::toQString(bar_.model().ToolTip(r.id)));
        } else {
            QPixmap glyph = bar_.Glyph(r);
            if (!glyph.isNull()) {
                QSize size = glyph.deviceIndependentSize().toSize().boundedTo(rect.size() - QSize(4, 4));
                painter.drawPixmap(QRect(rect.center() - QPoint(size.width() / 2, size.height() / 2), size), glyph);
            }
        }
        // Id 0 means no selection, so a record with id 0 is never framed. On a button 24 pixels
        // wide the side lines centre on columns 1 and 22, and the 3-pixel pen covers 0 to 2 and 21
        // to 23, staying inside the button.
        if (r.id == selected_ && selected_ != 0) {
            painter.setPen(QPen(QWidget::palette().highlight().color(), 3));
            painter.drawRect(rect.adjusted(1, 1, -2, -2));
        }
    }
}

// The pick handler runs during the press and, through Select, sets selected_, which a following
// drag relies on to find its record. A press on empty space picks nothing and leaves the selection
// alone.
void CustomizePalette::mousePressEvent(QMouseEvent* event)
{
    std::uint32_t id = HitTest(event->position().toPoint());
    pressing_ = id != 0;
    down_ = event->position().toPoint();
    if (id != 0 && picked_)
        picked_(id);
}

void CustomizePalette::mouseMoveEvent(QMouseEvent* event)
{
    // Small jitter stays a click: 2 across and 1 down adds up to 3 and is ignored, while 2 and 2
    // reaches 4 and starts the drag.
    if (!pressing_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - down_).manhattanLength() < 4)
        return;
    // Cleared before exec, which blocks until the drop, so one press starts at most one drag.
    pressing_ = false;
    auto it = std::find_if(records_.begin(), records_.end(), [&](const ButtonRecord& r) { return r.id == selected_; });
    if (it == records_.end())
        return;
    auto* mime = new QMimeData;
    mime->setData(kButtonRecordMime, PaletteMime(*it));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

CCustomizeToolBarDlg::CCustomizeToolBarDlg(CCustomToolBar& bar, std::vector<CustomizeCategory> categories,
                                           QWidget* parent)
    : QDialog(parent), bar_(bar), categories_(std::move(categories))
{
    setWindowTitle("Customize");
    category_ = new QComboBox(this);
    auto* categoryLabel = new QLabel("&Category:", this);
    categoryLabel->setBuddy(category_);
    auto* instruction =
        new QLabel("Select a category. Click a button to see its description, or drag it to the MAIN toolbar.", this);
    instruction->setWordWrap(true);
    instruction->setAlignment(Qt::AlignCenter);
    auto* buttons = new QGroupBox("Buttons:", this);
    palette_ = new CustomizePalette(bar, buttons);
    auto* buttonsLayout = new QVBoxLayout(buttons);
    buttonsLayout->addWidget(palette_);
    auto* descriptionBox = new QGroupBox("Description:", this);
    description_ = new QLabel(descriptionBox);
    description_->setWordWrap(true);
    auto* descriptionLayout = new QVBoxLayout(descriptionBox);
    descriptionLayout->addWidget(description_);

    auto* close = new QPushButton("Close", this);
    close->setDefault(true);
    revert_ = new QPushButton("&Revert", this);
    auto* help = new QPushButton("&Help", this);
    helpButton_ = help;
    help->setVisible(false);
    auto* side = new QVBoxLayout;
    side->addWidget(close);
    side->addWidget(revert_);
    side->addWidget(help);
    side->addStretch();
    auto* left = new QVBoxLayout;
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(categoryLabel);
    categoryRow->addWidget(category_, 1);
    left->addLayout(categoryRow);
    left->addWidget(instruction);
    left->addWidget(buttons, 1);
    left->addWidget(descriptionBox);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(side);

    // Filled before the signal is connected, because the first addItem changes the current index
    // and would call ShowCategory early. The explicit call below shows the first category.
    for (const CustomizeCategory& c : categories_)
        category_->addItem(platform::toQString(c.name));
    connect(category_, &QComboBox::currentIndexChanged, this, [this](int index) { ShowCategory(index); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(revert_, &QPushButton::clicked, this, [this] { bar_.Revert(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (help_)
            help_();
    });
    palette_->SetPickHandler([this](std::uint32_t id) { Select(id, false); });
    // Id 0 reports that the picked button was deleted from the bar, so only the description is
    // left to clear.
    bar_.SetSelectionHandler([this](std::uint32_t id) {
        if (id == 0) {
            description_->clear();
            return;
        }
        Select(id, true);
    });
    ShowCategory(0);
    bar_.SetCustomizeMode(true);
    PlaceBesideBar();
}

CCustomizeToolBarDlg::~CCustomizeToolBarDlg()
{
    // The handler captures this dialog, so it is removed first; nothing the bar reports while
    // leaving customize mode can then reach a dialog being destroyed.
    bar_.SetSelectionHandler(nullptr);
    bar_.SetCustomizeMode(false);
}

void CCustomizeToolBarDlg::SetHelpHandler(std::function<void()> handler)
{
    help_ = std::move(handler);
    helpButton_->setVisible(static_cast<bool>(help_));
}

// An index out of range, such as -1 or 0 with no categories, empties the palette. A palette pick
// is dropped with its category, but a button picked on the bar keeps its frame and description.
void CCustomizeToolBarDlg::ShowCategory(int index)
{
    bool valid = index >= 0 && static_cast<std::size_t>(index) < categories_.size();
    palette_->SetRecords(valid ? categories_[static_cast<std::size_t>(index)].records : std::vector<ButtonRecord>{});
    if (selectionInPalette_) {
        palette_->SetSelected(0);
        description_->clear();
        selectionInPalette_ = false;
    }
}

// At most one side is framed: Select(7, true) gives the palette 0 and the bar 7, and Select(7,
// false) the reverse.
void CCustomizeToolBarDlg::Select(std::uint32_t id, bool inBar)
{
    palette_->SetSelected(inBar ? 0 : id);
    bar_.SetHighlight(inBar ? id : 0);
    selectionInPalette_ = !inBar;
    description_->setText(platform::toQString(bar_.model().Prompt(id)));
}

void CCustomizeToolBarDlg::PlaceBesideBar()
{
    adjustSize();
    QRect barRect(bar_.mapToGlobal(QPoint(0, 0)), bar_.size());
    QRect own = frameGeometry();
    QScreen* screen = bar_.screen();
    int desktopBottom = screen ? screen->availableGeometry().bottom() : 0;
    // QRect's right and bottom are the last pixels inside, hence the + 1: left 100 and width 300
    // give right() 399, passed as 400. With no place returned, the dialog is not moved.
    std::optional<BarPoint> place =
        CustomizeDialogPlace({barRect.left(), barRect.top(), barRect.right() + 1, barRect.bottom() + 1},
                             {own.left(), own.top(), own.right() + 1, own.bottom() + 1}, desktopBottom);
    if (place)
        move(place->x, place->y);
}

} // namespace korvalen
