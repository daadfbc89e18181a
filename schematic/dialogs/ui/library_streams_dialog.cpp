/*
 * Lists the named streams of a library storage and lets the user delete or rename them. The list
 * window works through m_streams, while the rename child is given the same storage and renames in
 * it directly. After a change the list is read again from m_streams instead of being patched row
 * by row. Whether the window may still be cancelled is asked of m_streams, which is therefore told
 * when the rename child has closed. The storage is held by reference and must outlive both
 * dialogs.
 */
#include "schematic/dialogs/ui/library_streams_dialog.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "symbols/qe_ole_storage.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace schematic {

CLibraryStreamsDlg::CLibraryStreamsDlg(CQeOleStorage& storage, QWidget* parent)
    : QDialog(parent), m_storage(storage), m_streams(storage)
{
    setWindowTitle("File Streams");
    auto* layout = new QVBoxLayout(this);
    auto* libraryRow = new QFormLayout;
    m_libraryLabel = NamedControl(new QLabel(this), kLibrary);
    libraryRow->addRow("Library:", m_libraryLabel);
    layout->addLayout(libraryRow);
    m_list = NamedControl(new QListWidget(this), kList);
    layout->addWidget(m_list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* remove = NamedControl(box->addButton("&Delete", QDialogButtonBox::ActionRole), kDelete);
    QPushButton* rename = NamedControl(box->addButton("&Rename...", QDialogButtonBox::ActionRole), kRename);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(rename, &QPushButton::clicked, this, [this] { OnRename(); });
    layout->addWidget(box);
    // Comes last because it fills m_list, which must exist by then.
    Refill();
}

void CLibraryStreamsDlg::SetCaption(const std::string& caption)
{
    // An empty caption keeps the title set in the constructor.
    if (!caption.empty())
        setWindowTitle(platform::toQString(caption));
}

void CLibraryStreamsDlg::SetLibraryPath(const std::string& path)
{
    // Stored even when empty, because OnRename passes it on to the child; the label keeps its text
    // in that case.
    m_library = path;
    if (!path.empty())
        m_libraryLabel->setText(platform::toQString(path));
}

void CLibraryStreamsDlg::Refill()
{
    m_list->clear();
    for (const std::string& name : m_streams.Names())
        m_list->addItem(platform::toQString(name));
    // The first row becomes current after a refill, so the earlier selection is not kept. An empty
    // list has no current row, and Selected then returns an empty string.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

std::string CLibraryStreamsDlg::Selected() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? platform::fromQString(item->text()) : std::string();
}

void CLibraryStreamsDlg::OnDelete()
{
    // The list is reread when Delete reports success; otherwise the rows and the current selection
    // stay as they are.
    if (m_streams.Delete(Selected()))
        Refill();
}

void CLibraryStreamsDlg::OnRename()
{
    // Taken as a copy, so the name does not depend on the list item, which Refill destroys.
    const std::string selected = Selected();
    if (selected.empty())
        return;
    CRenameStreamDlg rename(m_storage, selected, this);
    rename.SetLibraryPath(m_library);
    rename.SetCaption("Rename Symbol");
    // The result is not looked at: after OK and Cancel alike, m_streams is told that the child has
    // closed, and the list is reread.
    rename.exec();
    m_streams.RenameDialogClosed();
    Refill();
}

// The Cancel button, Escape and the window's close button all arrive here. While MayCancel says
// no, the window stays open and OK is the way out.
void CLibraryStreamsDlg::reject()
{
    if (m_streams.MayCancel())
        QDialog::reject();
}

int CLibraryStreamsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

CRenameStreamDlg::CRenameStreamDlg(CQeOleStorage& storage, const std::string& oldName, QWidget* parent)
    : QDialog(parent), m_storage(storage)
{
    setWindowTitle("Rename File Stream");
    auto* layout = new QFormLayout(this);
    m_from = NamedControl(new QLineEdit(platform::toQString(oldName), this), kFrom);
    m_to = NamedControl(new QLineEdit(this), kTo);
    // Both fields stop at the stream name limit, so neither can be typed longer than that.
    for (QLineEdit* edit : {m_from, m_to})
        edit->setMaxLength(static_cast<int>(kStreamNameLimit));
    m_libraryLabel = NamedControl(new QLabel(this), kLibrary);
    layout->addRow("From:", m_from);
    layout->addRow("To:", m_to);
    layout->addRow("Library:", m_libraryLabel);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(box);
    m_to->setFocus();
}

void CRenameStreamDlg::SetCaption(const std::string& caption)
{
    if (!caption.empty())
        setWindowTitle(platform::toQString(caption));
}

void CRenameStreamDlg::SetLibraryPath(const std::string& path)
{
    if (!path.empty())
        m_libraryLabel->setText(platform::toQString(path));
}

// Takes both names from the fields, so an edited "From:" counts, not the name passed to the
// constructor. The window closes when the outcome is Renamed; any other outcome leaves it open
// with the text kept for another try.
void CRenameStreamDlg::accept()
{
    if (RenameStream(m_storage, platform::fromQString(m_from->text()), platform::fromQString(m_to->text())) ==
        RenameStreamOutcome::Renamed)
        QDialog::accept();
}

} // namespace schematic
