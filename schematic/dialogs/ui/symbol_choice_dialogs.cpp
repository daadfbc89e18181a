/*
 * Asks one question through a column of radio buttons and reports the answer as a zero-based
 * index. The base class does the work; the derived constructors supply only the caption, the
 * texts, the first widget id and the help topic. While the window is open the answer lives in the
 * button group, and OK copies it to m_choice, so Cancel leaves the value last given to SetChoice.
 */
#include "schematic/dialogs/ui/symbol_choice_dialogs.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

CSymbolChoiceDlg::CSymbolChoiceDlg(const std::string& caption, int firstId, const std::vector<std::string>& texts,
                                   std::int32_t helpContext, QWidget* parent)
    : QDialog(parent), m_group(new QButtonGroup(this)), m_helpPressed([this, helpContext] {
          // onHelp is looked up at each press, not copied here, because a caller can assign it
          // only once the object exists.
          if (onHelp)
              onHelp(helpContext);
      })
{
    setWindowTitle(platform::toQString(caption));
    auto* layout = new QVBoxLayout(this);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* button =
            NamedControl(new QRadioButton(platform::toQString(texts[i]), this), firstId + static_cast<int>(i));
        // The group id is the index itself, while the widget id counts from firstId: with 1599 the
        // third button has id 2 in the group and 1601 as its control id.
        m_group->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
    }
    QDialogButtonBox* box = korvalen::OkCancelHelpButtons(*this, m_helpPressed);
    m_help = NamedControl(box->button(QDialogButtonBox::Help), kHelpButton);
    m_help->setText("&Help");
    layout->addWidget(box);
    SetChoice(0);
}

void CSymbolChoiceDlg::showEvent(QShowEvent* event)
{
    // Help is greyed here and not in the constructor, since onHelp is still empty there.
    m_help->setEnabled(static_cast<bool>(onHelp));
    QDialog::showEvent(event);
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
                       kHelpContext, parent)
{
}

CReplaceOnDrawingDlg::CReplaceOnDrawingDlg(QWidget* parent)
    : CSymbolChoiceDlg("Replace On Drawing", kFirstButton,
                       {"Replace only the symbols of the selected items.",
                        "Replace the symbols of all items using the same symbol."},
                       kHelpContext, parent)
{
}

} // namespace schematic
