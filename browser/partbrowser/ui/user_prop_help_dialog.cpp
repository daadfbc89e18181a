/*
 * Reads a help file once, in the constructor, converts its rich text to plain text and shows it in
 * a read-only field. Nothing is kept of the file afterwards, so a later change to it shows up only
 * in a new dialog.
 */
#include "browser/partbrowser/ui/user_prop_help_dialog.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "common/rich_text.h"
#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

// Help files are small; a larger file is shown only up to this size.
constexpr qint64 kMaxHelpBytes = 16 << 20;

} // namespace

CUserPropHelpDlg::CUserPropHelpDlg(const std::string& nativePath, const std::string& subject, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("User Property Help");
    auto* layout = new QVBoxLayout(this);
    heading_ = NamedControl(new QLineEdit(platform::toQString("Help for " + subject + ":"), this), 1370);
    heading_->setReadOnly(true);
    layout->addWidget(heading_);
    body_ = NamedControl(new QTextEdit(this), 1372);
    body_->setReadOnly(true);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = body_->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 226));
    body_->setPalette(palette);
    QFile file(QString::fromStdString(nativePath));
    if (file.open(QIODevice::ReadOnly)) {
        // The limit is 16 << 20 = 16777216 bytes; read returns fewer for a shorter file, and the
        // conversion below goes by the count actually read.
        const QByteArray bytes = file.read(kMaxHelpBytes);
        // The view is given its length explicitly, so a zero byte in the file does not end the
        // text early.
        const std::string text =
            korvalen::RichTextToPlain(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // Set as plain text, so anything in the help that looks like HTML is shown literally.
        body_->setPlainText(QString::fromStdString(text));
    }
    body_->moveCursor(QTextCursor::Start);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(760, 380);
}

QString CUserPropHelpDlg::heading() const
{
    return heading_->text();
}

} // namespace browser
