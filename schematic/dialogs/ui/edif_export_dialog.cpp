/*
 * Collects the author, comments and target path for an EDIF export and returns them to the caller;
 * the export itself is not run here. RunEdifExportDialog builds the window, sets its help
 * callback, runs it and reads the fields back once it has closed with OK. The path field is the
 * one place the path is kept: typing and the "Path Name:" button both end there, and accept checks
 * that text before it lets the window close.
 */
#include "schematic/dialogs/ui/edif_export_dialog.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "common/korvalen_file_dialog.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/edif_export.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/document/drawing.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace schematic {

CEdifExportDlg::CEdifExportDlg(const std::string& defaultPath, QWidget* parent)
    : QDialog(parent), m_author(NamedControl(new QLineEdit, kAuthorField)),
      m_comments(NamedControl(new QPlainTextEdit, kCommentsField)), m_path(NamedControl(new QLineEdit, kPathField))
{
    setWindowTitle(QStringLiteral("Create EDIF File"));
    m_path->setText(platform::toQString(defaultPath));
    auto* pathButton = NamedControl(new QPushButton(QStringLiteral("Path Name:")), kPathButton);
    connect(pathButton, &QPushButton::clicked, this, [this] { OnPathName(); });
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Author:")), 0, 0);
    grid->addWidget(m_author, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comments:")), 1, 0, Qt::AlignTop);
    grid->addWidget(m_comments, 1, 1);
    grid->addWidget(pathButton, 2, 0);
    grid->addWidget(m_path, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    QDialogButtonBox* buttons = korvalen::OkCancelHelpButtons(*this, onHelp);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Create EDIF File"));
    m_help = NamedControl(buttons->button(QDialogButtonBox::Help), kHelpButton);
    layout->addWidget(buttons);
    resize(440, sizeHint().height());
}

int CEdifExportDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CEdifExportDlg::showEvent(QShowEvent* event)
{
    // The caller sets onHelp after construction, when the button already exists, so its state is
    // settled here, as the window appears. A callback set while the window is already open leaves
    // the button as it was.
    m_help->setEnabled(static_cast<bool>(onHelp));
    QDialog::showEvent(event);
}

std::string CEdifExportDlg::Author() const
{
    return platform::fromQString(m_author->text());
}

std::string CEdifExportDlg::Comments() const
{
    return platform::fromQString(m_comments->toPlainText());
}

std::string CEdifExportDlg::PathName() const
{
    return platform::fromQString(m_path->text());
}

void CEdifExportDlg::OnPathName()
{
    // Stays empty when the picker is cancelled, and the path already in the field is then kept.
    std::optional<std::string> chosen;
    if (choosePath) {
        chosen = choosePath(PathName());
    } else {
        common::CKorvalenFileDlg files(false, "EDS", PathName(), kEdifFilter, this, kEditorProfile);
        files.SetTitle(kEdifSaveCaption);
        if (files.DoModal() == common::CKorvalenFileDlg::IDOK)
            chosen = files.GetPathName();
    }
    if (chosen)
        m_path->setText(platform::toQString(*chosen));
}

// Runs on OK. A return before QDialog::accept leaves the window open with its fields intact, so
// the user can correct the path or cancel.
void CEdifExportDlg::accept()
{
    const std::string path = PathName();
    switch (CheckEdifTarget(path)) {
    case EdifTargetCheck::Refuse:
        platform::messages().beep(platform::mb::IconWarning);
        m_path->setFocus();
        return;
    case EdifTargetCheck::AskReplace:
        // Any answer other than Yes goes back to the open window instead of cancelling the whole
        // export.
        if (platform::messages().show(EdifReplaceQuestion(path), kEdifSaveCaption,
                                      platform::mb::YesNo | platform::mb::IconWarning) != platform::id::Yes)
            return;
        break;
    case EdifTargetCheck::Write: break;
    }
    QDialog::accept();
}

std::optional<EdifExportAnswer> RunEdifExportDialog(const std::string& defaultPath, const std::string& programVersion,
                                                    QWidget* parent, std::function<void()> onHelp)
{
    CEdifExportDlg dialog(defaultPath, parent);
    dialog.onHelp = std::move(onHelp);
    if (dialog.DoModal() != CEdifExportDlg::IDOK)
        return std::nullopt;
    // The dialog object is still alive after its window has closed, so the fields can be read
    // here.
    return EdifExportAnswer{dialog.PathName(),
                            EdifHeaderFromDialog(dialog.Author(), dialog.Comments(), programVersion)};
}

} // namespace schematic
