/*
 * Reads a parameter file once, in the constructor, and shows its entries in one list and the
 * parameters of the chosen entry in the other. m_entries and m_file.rows run in parallel, so a row
 * of the part list indexes both. DoModal decides whether the window opens at all; selecting row 0
 * there reaches OnPartSelected through the list's signal. OnCopy works from the row that
 * OnPartSelected last recorded.
 */
#include "schematic/dialogs/ui/passed_parameters_dialog.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>

namespace schematic {

CPassedParamsDlg::CPassedParamsDlg(const std::string& path, const std::string& firstLine,
                                   std::function<void(const std::string& part)> selectPart, QWidget* parent)
    : QDialog(parent), m_selectPart(std::move(selectPart)), m_parts(NamedControl(new QListWidget, kPartList)),
      m_parameters(NamedControl(new QListWidget, kParameterList))
{
    setWindowTitle(QStringLiteral("Find Passed Params"));
    // An empty path or a file that does not open leaves m_fileRead false, which keeps DoModal from
    // showing the wrong-file message.
    if (std::ifstream in{path}; !path.empty() && in) {
        m_fileRead = true;
        m_file = ReadPassedParams(in, firstLine);
        m_entries = PassedParamsEntries(m_file);
    }
    auto* copy = NamedControl(new QPushButton(QStringLiteral("Copy to Clipboard")), kCopy);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Part:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Passed Parameters")), 0, 1);
    grid->addWidget(m_parts, 1, 0);
    grid->addWidget(m_parameters, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->addButton(copy, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(copy, &QPushButton::clicked, this, [this] { OnCopy(); });

    for (const std::string& entry : m_entries)
        m_parts->addItem(platform::toQString(entry));
    // Connected after the list is filled, so selectPart is not called before DoModal selects a
    // row.
    connect(m_parts, &QListWidget::currentRowChanged, this, [this](int row) { OnPartSelected(row); });
}

int CPassedParamsDlg::DoModal()
{
    if (m_fileRead && !m_file.accepted) {
        platform::messages().show(kWrongParFileText, kWrongParFileCaption, platform::mb::IconError);
        return IDCANCEL;
    }
    // An accepted file without entries beeps and still opens the window, with empty lists.
    if (m_file.accepted) {
        if (m_entries.empty())
            platform::messages().beep(platform::mb::IconError);
        else
            m_parts->setCurrentRow(0);
    }
    exec();
    return IDOK;
}

void CPassedParamsDlg::OnPartSelected(int row)
{
    // The list reports -1 when it has no current row. The test against m_shownRow ends the
    // recursion: setCurrentRow below signals back into this method with the row already recorded.
    if (row < 0 || row >= static_cast<int>(m_entries.size()) || row == m_shownRow)
        return;
    m_shownRow = row;
    m_parameters->clear();
    for (const std::string& line : PassedParamsLines(m_file.rows[static_cast<std::size_t>(row)].params))
        m_parameters->addItem(platform::toQString(line));
    if (m_parts->currentRow() != row)
        m_parts->setCurrentRow(row);
    if (m_selectPart)
        m_selectPart(PartOfEntry(m_entries[static_cast<std::size_t>(row)]));
}

void CPassedParamsDlg::OnCopy()
{
    // m_shownRow is -1 until a first entry has been shown.
    if (m_shownRow < 0)
        return;
    const auto row = static_cast<std::size_t>(m_shownRow);
    QGuiApplication::clipboard()->setText(
        platform::toQString(PassedParamsClipboardText(m_entries[row], m_file.rows[row].params)));
}

} // namespace schematic
