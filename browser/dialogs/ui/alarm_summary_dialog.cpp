/*
 * Shows the rows of an alarm scan as a five-column list, with a note below it about refused
 * vectors. ShowReport and AfterRun both go through Fill, which scans the current document and
 * hands the result to ShowScan; that replaces the old rows and note and returns the row count.
 * AfterRun uses this count and the "Auto" state to decide whether to bring the window up.
 */
#include "browser/dialogs/ui/alarm_summary_dialog.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace browser {

using korvalen::NamedControl;

namespace {

struct AlarmColumn {
    const char* title;
    double widthUnits; // in widths of "OPERATINGPOINT"
};
// The order here must match the order of the texts in AlarmItem, which fills the cells by
// position.
constexpr std::array<AlarmColumn, 5> kAlarmColumns{{
    {"Test", 1.5},
    {"Test Group", 1.0},
    {"Config", 1.0},
    {"Setup", 1.0},
    {"Simulation", 1.0},
}};

QTreeWidget* AlarmList(const QFontMetrics& metrics)
{
    auto* list = NamedControl(new QTreeWidget, CAlarmSummaryDlg::kList);
    list->setRootIsDecorated(false);
    list->setColumnCount(static_cast<int>(kAlarmColumns.size()));
    list->header()->setSectionsClickable(false);
    list->header()->setDefaultAlignment(Qt::AlignCenter);
    QStringList titles;
    const int unit = metrics.horizontalAdvance(QStringLiteral("OPERATINGPOINT"));
    for (std::size_t i = 0; i < kAlarmColumns.size(); ++i) {
        titles << QString::fromLatin1(kAlarmColumns[i].title);
        // Widths follow the dialog's font: if the sample word measures 100 pixels, "Test" gets 150
        // and the others 100. The column count has to be set before this.
        list->setColumnWidth(static_cast<int>(i), static_cast<int>(unit * kAlarmColumns[i].widthUnits));
    }
    list->setHeaderLabels(titles);
    return list;
}

QTreeWidgetItem* AlarmItem(const AlarmRow& row)
{
    auto* item = new QTreeWidgetItem(QStringList{
        platform::toQString(row.measurement), platform::toQString(row.testGroup),
        platform::toQString(row.configuration), platform::toQString(row.setup), platform::toQString(row.simulation)});
    for (int column = 0; column < static_cast<int>(kAlarmColumns.size()); ++column)
        item->setTextAlignment(column, Qt::AlignCenter);
    return item;
}

} // namespace

CAlarmSummaryDlg::CAlarmSummaryDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Alarm Summary Report"));
    setModal(false);
    list_ = AlarmList(fontMetrics());
    refusedNote_ = new QLabel;
    refusedNote_->setWordWrap(true);
    // An explicit hide keeps the label hidden when the dialog itself is shown, until ShowScan has
    // a note for it.
    refusedNote_->hide();
    auto_ = NamedControl(new QCheckBox(QStringLiteral("Auto")), kAutoBox);
    auto_->setChecked(autoShow_);
    // Connected after the initial setChecked, so only later changes of the box write autoShow_.
    connect(auto_, &QCheckBox::toggled, this, [this](bool on) { autoShow_ = on; });
    auto* close = NamedControl(new QPushButton(QStringLiteral("Close")), kCloseButton);
    close->setDefault(true);
    // Hiding keeps the rows and the "Auto" state for the next show.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(auto_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Failed Measurements")));
    layout->addWidget(list_);
    layout->addWidget(refusedNote_);
    layout->addLayout(buttons);
}

void CAlarmSummaryDlg::setAutoShow(bool on)
{
    autoShow_ = on;
    // If this changes the box, its toggled signal stores the same value in autoShow_ again, which
    // is harmless.
    auto_->setChecked(on);
}

int CAlarmSummaryDlg::ShowScan(const AlarmScan& scan)
{
    list_->clear();
    for (const AlarmRow& row : scan.rows)
        list_->addTopLevelItem(AlarmItem(row));
    const std::string note = RefusedVectorNote(scan.refusedVectorIndices);
    refusedNote_->setText(platform::toQString(note));
    // An empty note hides the label, so a message from an earlier scan does not linger.
    refusedNote_->setVisible(!note.empty());
    return static_cast<int>(scan.rows.size());
}

int CAlarmSummaryDlg::Fill()
{
    // Without a document an empty scan is shown, which clears the rows of the previous one and
    // returns 0.
    if (!doc_)
        return ShowScan({});
    return ShowScan(CollectDocumentAlarms(*doc_));
}

void CAlarmSummaryDlg::ShowReport()
{
    Fill();
    show();
    raise();
}

void CAlarmSummaryDlg::AfterRun()
{
    // Fill stands first in the condition so that the list is refreshed even when "Auto" is off. A
    // run without failures leaves the window as it is, shown or hidden.
    if (Fill() > 0 && autoShow_) {
        show();
        raise();
    }
}

} // namespace browser
