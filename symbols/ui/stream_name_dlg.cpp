/*
 * Asks for the name of a stream in a compound file and hands back one that StreamNameRules
 * accepted. The constructor only builds and connects the widgets. DoModal fills them from the
 * public fields through InitDialog and then runs the modal loop, so caption, library and a first
 * name have to be set before it. OK and a double click in the list both end in OnOK, which stores
 * the name and closes the dialog only when the rules accept it.
 */
#include "symbols/ui/stream_name_dlg.h"

#include "symbols/stream_name_rules.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "symbols/qe_ole_storage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace platform;

CStreamNameDlg::CStreamNameDlg(const CQeOleStorage* storage, int mode, QWidget* parent)
    : QDialog(parent), m_pStorage(storage), m_nMode(mode)
{
    setWindowTitle(QStringLiteral("File Stream"));

    m_pName = new QLineEdit(this);
    m_pName->setMaxLength(static_cast<int>(StreamNameRules::kMaxName));
    m_pList = new QListWidget(this);
    auto* libraryCaption = new QLabel(QStringLiteral("Library:"), this);
    m_pLibrary = new QLabel(this);
    m_pLibrary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);

    auto* library = new QHBoxLayout;
    library->addWidget(libraryCaption);
    library->addWidget(m_pLibrary, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pName);
    layout->addWidget(m_pList, 1);
    layout->addLayout(library);
    layout->addWidget(buttons);

    // The edit field over its list works as one simple combo box: picking an
    // entry puts it into the field, a double click takes it.
    connect(m_pList, &QListWidget::currentTextChanged, m_pName, &QLineEdit::setText);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CStreamNameDlg::InitDialog()
{
    if (!m_strCaption.empty())
        setWindowTitle(toQString(m_strCaption));
    if (!m_strLibrary.empty())
        m_pLibrary->setText(toQString(m_strLibrary));
    // Emptied first, so that running InitDialog again does not list the names twice.
    m_pList->clear();
    std::vector<std::string> names;
    // A null wrapper, a wrapper without a root storage and a failed enumeration all leave the list
    // empty; none of them stops the dialog.
    if (m_pStorage && m_pStorage->GetStorage()) {
        std::vector<ElementInfo> elements;
        if (stg::succeeded(m_pStorage->GetStorage()->elements(elements)))
            for (const auto& e : elements)
                names.push_back(e.name);
    }
    // Sorts without regard to ASCII case; names equal but for case fall back to byte order, so
    // "b", "a", "A" come out as "A", "a", "b".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = asciiLower(a), lb = asciiLower(b);
        return la != lb ? la < lb : a < b;
    });
    for (const auto& n : names)
        m_pList->addItem(toQString(n));
    // Set after the list is rebuilt, because a change of the current entry is copied into this
    // field and would replace the name.
    m_pName->setText(toQString(m_strName));
    m_pName->setFocus();
}

QStringList CStreamNameDlg::ListedNames() const
{
    QStringList out;
    for (int i = 0; i < m_pList->count(); ++i)
        out << m_pList->item(i)->text();
    return out;
}

void CStreamNameDlg::OnOK()
{
    std::string name = fromQString(m_pName->text());
    auto exists = [this](const std::string& n) { return m_pStorage && m_pStorage->StreamExists(n); };
    // A refused name leaves m_strName as it was and keeps the dialog open for another try.
    if (!StreamNameRules::Accept(name, m_nMode, exists)) {
        m_pName->setFocus();
        return;
    }
    m_strName = name;
    accept();
}

int CStreamNameDlg::DoModal()
{
    InitDialog();
    return exec();
}

std::optional<std::string> AskStreamNameInDialog(const CQeOleStorage::StreamNameRequest& request)
{
    // Without a user interface there is nobody to ask: as if cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    CStreamNameDlg dlg(request.storage, request.openMode ? StreamNameRules::ModeOpen : StreamNameRules::ModeSave,
                       QApplication::activeWindow());
    dlg.m_strCaption = request.caption;
    dlg.m_strLibrary = request.library;
    if (dlg.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dlg.m_strName;
}
