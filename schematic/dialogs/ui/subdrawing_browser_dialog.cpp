/*
 * Shows the rows that m_rules holds and passes the user's actions back to it; the window keeps no
 * folder state of its own. Fill rebuilds the list from the rules after each change of folder, and
 * a row's position in the list is its index in m_rules.Rows(). The button and a double click both
 * go through OnOpen, where the rules decide between ending the dialog, showing another listing and
 * staying put.
 */
#include "schematic/dialogs/ui/subdrawing_browser_dialog.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace schematic {

namespace {

// The switch has no default, so a new Kind can draw a compiler warning; Place leaves the switch
// and gets the drive icon.
QIcon RowIcon(const QFileIconProvider& icons, SubdrawingBrowserRow::Kind kind)
{
    switch (kind) {
    case SubdrawingBrowserRow::Kind::Folder: return icons.icon(QAbstractFileIconProvider::Folder);
    case SubdrawingBrowserRow::Kind::Subdrawing: return icons.icon(QAbstractFileIconProvider::File);
    case SubdrawingBrowserRow::Kind::Place: break;
    }
    return icons.icon(QAbstractFileIconProvider::Drive);
}

QTreeWidget* MakeList()
{
    auto* list = NamedControl(new QTreeWidget, CSubdrawingBrowserDlg::kList);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Files"), QStringLiteral("Subdrawings")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    list->setMinimumSize(360, 220);
    return list;
}

QPushButton* MakeButton(const char* text, int id)
{
    auto* button = NamedControl(new QPushButton(QString::fromUtf8(text)), id);
    // Push buttons in a QDialog are auto-default, so one with the focus would take the Enter key.
    // With that off, Enter stays with the button set as default, "Open".
    button->setAutoDefault(false);
    return button;
}

} // namespace

CSubdrawingBrowserDlg::CSubdrawingBrowserDlg(const std::string& startFolder, std::vector<std::string> places,
                                             QWidget* parent)
    : QDialog(parent), m_rules(startFolder, std::move(places)), m_folder(NamedControl(new QLineEdit, kFolder)),
      m_list(MakeList()), m_open(MakeButton("Open", kOpen)), m_helpButton(MakeButton("&Help", kHelp))
{
    setWindowTitle(QStringLiteral("Subdrawings"));
    m_folder->setReadOnly(true);
    m_open->setDefault(true);
    m_helpButton->setEnabled(false);
    auto* up = MakeButton("Directory ^", kUp);
    auto* cancel = MakeButton("Cancel", kCancel);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_open, up, cancel, m_helpButton})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_folder);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    connect(m_open, &QPushButton::clicked, this, [this] { OnOpen(); });
    // The list is refilled whether or not the rules could go up.
    connect(up, &QPushButton::clicked, this, [this] {
        m_rules.Up();
        Fill();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        if (m_help)
            m_help();
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    // Queued: opening a folder refills the list, which must not happen
    // while the list is still handling the click on one of its rows.
    connect(
        m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpen(); }, Qt::QueuedConnection);
    Fill();
}

// An empty handler greys the button again.
void CSubdrawingBrowserDlg::SetHelpHandler(std::function<void()> handler)
{
    m_help = std::move(handler);
    m_helpButton->setEnabled(static_cast<bool>(m_help));
}

// The index is valid for m_rules.Rows() because Fill adds one top-level item per row in the same
// order. Sorting the list would break this.
std::optional<std::size_t> CSubdrawingBrowserDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return static_cast<std::size_t>(m_list->indexOfTopLevelItem(selected.front()));
}

// File and folder names are the file system's (UTF-8); subdrawing names are
// stored names.
void CSubdrawingBrowserDlg::Fill()
{
    m_list->clear();
    const QFileIconProvider icons;
    for (const SubdrawingBrowserRow& row : m_rules.Rows()) {
        auto* item =
            new QTreeWidgetItem(m_list, {QString::fromStdString(row.file), platform::toQString(row.subdrawing)});
        item->setIcon(0, RowIcon(icons, row.kind));
    }
    m_folder->setText(QString::fromStdString(m_rules.Folder()));
    // Clearing the list signals only if a row was selected, and then before the new rows are in.
    // This call sets the button for the new listing in each case, the first fill included.
    OnSelectionChanged();
}

// Caption and state of the button both follow the selection, with no selection passed on as an
// empty optional.
void CSubdrawingBrowserDlg::OnSelectionChanged()
{
    const std::optional<std::size_t> selected = SelectedRow();
    m_open->setText(QString::fromStdString(m_rules.ButtonText(selected)));
    m_open->setEnabled(SubdrawingBrowser::ButtonEnabled(selected));
}

// The rules have already changed when Press returns: Listed means new rows wait to be shown,
// Chosen that the path and name can be read. Beep leaves window and list as they are.
void CSubdrawingBrowserDlg::OnOpen()
{
    switch (m_rules.Press(SelectedRow())) {
    case SubdrawingBrowser::Outcome::Chosen: done(kPlace); break;
    case SubdrawingBrowser::Outcome::Listed: Fill(); break;
    case SubdrawingBrowser::Outcome::Beep: break;
    }
}

} // namespace schematic
