/*
 * Shows a fixed number of rows as a window onto a longer arrangement and lets the user move parts
 * in it. Each action changes arrangement_ first, and ShowRows then redraws all the widgets from
 * it, so the widgets hold no state of their own. Choosing a part number loads its rows through
 * loadRows_. Pending moves go out through applyMoves_ on OK, or on a Yes when the user switches to
 * another part number; Cancel drops those still pending.
 */
#include "browser/dialogs/ui/mechanical_arrangement_dialog.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedButton;
using korvalen::NamedControl;

namespace {

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

CMechArrangeDlg::CMechArrangeDlg(std::vector<std::string> partNumbers, const std::string& start, RowLoader loadRows,
                                 MoveApplier applyMoves, QWidget* parent)
    : QDialog(parent), loadRows_(std::move(loadRows)), applyMoves_(std::move(applyMoves)),
      partNumbers_(NamedControl(new QListWidget, kPartNumbers)),
      scrollBar_(NamedControl(new QScrollBar(Qt::Vertical), kScrollBar))
{
    setWindowTitle(QStringLiteral("Mechanical Arrangement"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Components are collections of parts.\n"
                                                "A part is an Simtrel simulation model. \n"
                                                "Use this dialog to move parts within or between\n"
                                                "components having the same part number.")),
                      0, 0, 1, 4);
    layout->addWidget(partNumbers_, 1, 0, kVisibleRows + 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Component")), 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Part")), 1, 3);
    // Grid row 0 holds the explanation and row 1 the headings, so slot rows start at 2. The text
    // ids advance in steps of two: row 3 gets 1423 + 6 = 1429 for the component and 1424 + 6 =
    // 1430 for the part.
    for (int row = 0; row < kVisibleRows; ++row) {
        rowButtons_[row] = NamedControl(new QRadioButton, RowButtonId(row));
        componentTexts_[row] = NamedControl(new QLineEdit, kFirstComponentText + 2 * row);
        partTexts_[row] = NamedControl(new QLineEdit, kFirstPartText + 2 * row);
        componentTexts_[row]->setReadOnly(true);
        partTexts_[row]->setReadOnly(true);
        partTexts_[row]->installEventFilter(this);
        layout->addWidget(rowButtons_[row], row + 2, 1);
        layout->addWidget(componentTexts_[row], row + 2, 2);
        layout->addWidget(partTexts_[row], row + 2, 3);
        // clicked comes only from the user, unlike toggled, so the setChecked call in ShowRows
        // does not come back here.
        connect(rowButtons_[row], &QRadioButton::clicked, this, [this, row] {
            arrangement_.SetCurrentRow(row);
            ShowRows();
            FocusCurrentRow();
        });
    }
    layout->addWidget(scrollBar_, 2, 4, kVisibleRows, 1);
    auto* moveUp = NamedButton("Move Up", kMoveUp);
    auto* moveDown = NamedButton("Move Down", kMoveDown);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->addButton(moveUp, QDialogButtonBox::ActionRole);
    box->addButton(moveDown, QDialogButtonBox::ActionRole);
    layout->addWidget(box, kVisibleRows + 2, 0, 1, 5);

    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(moveUp, &QPushButton::clicked, this, [this] {
        arrangement_.MoveUp();
        ShowRows();
        FocusCurrentRow();
    });
    connect(moveDown, &QPushButton::clicked, this, [this] {
        arrangement_.MoveDown();
        ShowRows();
        FocusCurrentRow();
    });
    // ShowRows sets the range and value of the bar itself, which can emit this signal; without the
    // guard it would scroll the arrangement halfway through a redraw.
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (showing_)
            return;
        arrangement_.ScrollTo(value);
        ShowRows();
    });
    connect(partNumbers_, &QListWidget::currentRowChanged, this, [this](int index) { ChoosePartNumber(index); });

    // The index is -1 for an empty list and otherwise falls back to 0. With A1, B2, C3 and the
    // start text c3, the loop ends with 2; with an unknown start text it stays 0.
    int startIndex = partNumbers.empty() ? -1 : 0;
    for (std::size_t i = 0; i < partNumbers.size(); ++i) {
        partNumbers_->addItem(QString::fromStdString(partNumbers[i]));
        if (startIndex == 0 && SameTextIgnoringCase(partNumbers[i], start))
            startIndex = static_cast<int>(i);
    }
    // The signal is already connected, so setting the row loads the first part number through
    // ChoosePartNumber. This is why the connection must come before it.
    if (startIndex >= 0)
        partNumbers_->setCurrentRow(startIndex);
    ShowRows();
}

void CMechArrangeDlg::ChoosePartNumber(int index)
{
    if (index == chosen_)
        return;
    // arrangement_ still holds the moves of the previous part number, so the question must come
    // before Load replaces them. Any answer but Yes discards them.
    if (arrangement_.changed() &&
        platform::messages().show("Apply changes", "Mechanical Arrangement", platform::mb::YesNo) == platform::id::Yes)
        ApplyMoves();
    chosen_ = index;
    const QListWidgetItem* item = partNumbers_->item(index);
    // An index without an item, such as -1, or a missing loader gives an empty arrangement.
    arrangement_.Load(item && loadRows_ ? loadRows_(item->text().toStdString())
                                        : std::vector<components::ArrangementRow>{});
    arrangement_.SetCurrentRow(0);
    ShowRows();
}

void CMechArrangeDlg::ApplyMoves()
{
    if (!arrangement_.changed())
        return;
    // Settle follows even when no applyMoves_ was supplied, but only after the moves were handed
    // over.
    if (applyMoves_)
        applyMoves_(arrangement_.Moves());
    arrangement_.Settle();
}

void CMechArrangeDlg::ShowRows()
{
    showing_ = true;
    const auto& rows = arrangement_.rows();
    scrollBar_->setRange(0, arrangement_.maxOffset());
    scrollBar_->setValue(arrangement_.offset());
    for (int visible = 0; visible < kVisibleRows; ++visible) {
        // With 10 rows and an offset of 2, the visible row 7 shows row 9, the last one. With 5
        // rows and no offset, visible rows 5 and up are blanked and their buttons disabled.
        const std::size_t at = static_cast<std::size_t>(arrangement_.offset() + visible);
        const bool filled = at < rows.size();
        componentTexts_[visible]->setText(filled ? QString::fromStdString(rows[at].componentText) : QString());
        partTexts_[visible]->setText(filled ? QString::fromStdString(rows[at].partText) : QString());
        rowButtons_[visible]->setEnabled(filled);
    }
    // currentRow counts within the visible window, not within all rows, so it indexes the buttons
    // directly. Radio buttons with one parent exclude each other, so checking this one clears the
    // previous one.
    if (!rows.empty())
        rowButtons_[arrangement_.currentRow()]->setChecked(true);
    showing_ = false;
}

void CMechArrangeDlg::FocusCurrentRow()
{
    QLineEdit* edit = partTexts_[arrangement_.currentRow()];
    edit->setFocus();
    edit->selectAll();
}

bool CMechArrangeDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled button marks a row without data, so focus there leaves the current row alone. The
    // event is passed on in either case, since the edit still needs it.
    if (event->type() == QEvent::FocusIn)
        for (int row = 0; row < kVisibleRows; ++row)
            if (watched == partTexts_[row] && rowButtons_[row]->isEnabled()) {
                arrangement_.SetCurrentRow(row);
                rowButtons_[row]->setChecked(true);
            }
    return QDialog::eventFilter(watched, event);
}

void CMechArrangeDlg::accept()
{
    ApplyMoves();
    QDialog::accept();
}

} // namespace browser
