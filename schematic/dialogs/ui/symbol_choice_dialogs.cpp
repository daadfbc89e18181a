#include "schematic/dialogs/ui/symbol_choice_dialogs.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

CSymbolChoiceDlg::CSymbolChoiceDlg(const std::string& caption, int firstId, const std::vector<std::string>& texts,
                                   QWidget* parent)
    : QDialog(parent), m_group(new QButtonGroup(this))
{
    setWindowTitle(platform::toQString(caption));
    auto* layout = new QVBoxLayout(this);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* button =
            NamedControl(new QRadioButton(platform::toQString(texts[i]), this), firstId + static_cast<int>(i));
        m_group->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    SetChoice(0);
}

void CSymbolChoiceDlg::SetChoice(int choice)
{
    m_choice = choice;
    if (QAbstractButton* button = m_group->button(choice))
        button->setChecked(true);
}

void CSymbolChoiceDlg::accept()
{
    m_choice = m_group->checkedId();
    QDialog::accept();
}

int CSymbolChoiceDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

CNewSymbolSourceDlg::CNewSymbolSourceDlg(QWidget* parent)
    : CSymbolChoiceDlg("New Symbol Source", kFirstButton,
                       {"Modify Current Symbol in the Symbol Editor", "Create New Symbol With the Symbol Wizard...",
                        "Get New Symbol From the Library..."},
                       parent)
{
}

CReplaceOnDrawingDlg::CReplaceOnDrawingDlg(QWidget* parent)
    : CSymbolChoiceDlg("Replace On Drawing", kFirstButton,
                       {"Replace only the symbols of the selected items.",
                        "Replace the symbols of all items using the same symbol."},
                       parent)
{
}

} // namespace schematic
