/*
 * Shows the settings held by a CAutoDeleteDlg as a modal dialog and writes the user's choices back
 * into that same object, which the window keeps by reference. The constructor builds the controls,
 * then fills them from the data. A click on Save Selections, Delete Now or Cancel goes through
 * Press, which reads the controls back unless the button is Cancel, hands the button to the data
 * object and closes the window if that object agrees. RunModal reduces the outcome to 1 or 2 for
 * its caller.
 */
#include "schematic/document/ui/auto_delete_dialog.h"

#include "platform/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

AutoDeleteWindow::AutoDeleteWindow(CAutoDeleteDlg& data, QWidget* parent) : QDialog(parent), m_data(data)
{
    setWindowTitle("Auto-Delete Files");
    auto* layout = new QVBoxLayout(this);
    auto* policy = new QGroupBox("When Closing a Project:", this);
    auto* policyLayout = new QVBoxLayout(policy);
    const char* const modes[] = {"Don't Do Anything", "Display This Dialog",
                                 "Delete Files Without Displaying the Dialog"};
    // The index of a radio button is the value stored in mode, so reordering the captions would
    // change what saved settings mean.
    for (std::size_t i = 0; i < m_modes.size(); ++i) {
        m_modes[i] = new QRadioButton(modes[i], policy);
        policyLayout->addWidget(m_modes[i]);
    }
    layout->addWidget(policy);
    auto* files = new QGroupBox("Delete The Following Files, If Present:", this);
    auto* filesLayout = new QVBoxLayout(files);
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        m_files[i] = new QCheckBox(CAutoDeleteDlg::Files()[i].text, files);
        filesLayout->addWidget(m_files[i]);
    }
    layout->addWidget(files);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("Save Selections", this);
    save->setDefault(true);
    m_save = save;
    m_delete = new QPushButton("Delete Now", this);
    m_cancel = new QPushButton("Cancel", this);
    m_help = new QPushButton("Help", this);
    for (QAbstractButton* b : {m_save, m_delete, m_cancel, m_help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_save, &QAbstractButton::clicked, this, [this] { Press(CAutoDeleteDlg::SaveSelections); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { Press(CAutoDeleteDlg::DeleteNow); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { Press(CAutoDeleteDlg::Cancel); });
    Fill();
}

QAbstractButton* AutoDeleteWindow::Control(int id) const
{
    if (id >= 1631 && id <= 1633)
        return m_modes[static_cast<std::size_t>(id - 1631)];
    for (std::size_t i = 0; i < m_files.size(); ++i)
        if (CAutoDeleteDlg::Files()[i].control == id)
            return m_files[i];
    switch (id) {
    case CAutoDeleteDlg::SaveSelections: return m_save;
    case CAutoDeleteDlg::DeleteNow: return m_delete;
    case CAutoDeleteDlg::Cancel: return m_cancel;
    case 57670: return m_help;
    default: return nullptr;
    }
}

void AutoDeleteWindow::Fill()
{
    // A mode outside 0..2 shows as the first choice. ReadControls stores the index of the checked
    // button, so a mode of 7 becomes 0 once the user saves.
    const int mode = m_data.mode >= 0 && m_data.mode <= 2 ? m_data.mode : 0;
    m_modes[static_cast<std::size_t>(mode)]->setChecked(true);
    for (std::size_t i = 0; i < m_files.size(); ++i)
        m_files[i]->setChecked(m_data.flags[i] == 1);
}

void AutoDeleteWindow::ReadControls()
{
    for (std::size_t i = 0; i < m_modes.size(); ++i)
        if (m_modes[i]->isChecked())
            m_data.mode = static_cast<int>(i);
    for (std::size_t i = 0; i < m_files.size(); ++i)
        m_data.flags[i] = m_files[i]->isChecked() ? 1 : 0;
}

void AutoDeleteWindow::Press(CAutoDeleteDlg::Button button)
{
    // Cancel must not read the controls, so the window leaves mode and flags as they were.
    if (button != CAutoDeleteDlg::Cancel)
        ReadControls();
    // The data object decides whether the window closes. On false it stays open, with the choices
    // already copied into m_data.
    if (m_data.Press(button))
        done(button == CAutoDeleteDlg::Cancel ? QDialog::Rejected : QDialog::Accepted);
}

int QtAutoDeleteRunner::RunModal(CAutoDeleteDlg& dialog)
{
    AutoDeleteWindow window(dialog, QApplication::activeWindow());
    // Escape and the window's close button also end in Rejected, and so return 2.
    return window.exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace schematic
