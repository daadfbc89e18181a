// The "User Property Help" window: a rich-text help file of a part shown
// read-only under the heading "Help for <part>:".
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QTextEdit;

namespace browser {

class CUserPropHelpDlg : public QDialog {
public:
    // A file that cannot be read leaves the text empty; the window still opens.
    CUserPropHelpDlg(const std::string& nativePath, const std::string& subject, QWidget* parent = nullptr);

    QString heading() const;
    QTextEdit* body() const noexcept { return body_; }

private:
    QLineEdit* heading_ = nullptr;
    QTextEdit* body_ = nullptr;
};

} // namespace browser
