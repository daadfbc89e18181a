// The About box: the program's name and version with a picture, and a
// second picture behind "More".
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace texteditor {

inline constexpr const char* kLexmoVersion = "5.0";

class CLexmoAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLexmoAboutDlg(QWidget* parent = nullptr);
    // 1: name, version and the first picture; 2: the second picture.
    int CurrentView() const noexcept { return view_; }
    void OnMore();

private:
    int view_ = 1;
    QWidget* first_;
    QLabel* second_;
};

} // namespace texteditor
