// The search dialogs of the text editor: the modal "Find" and "Go To Line"
// and the modeless "Find and Replace", which works on the view that opened it.
#pragma once

#include "texteditor/text_search.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace texteditor {

class CLexmo5View;

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Cancelled, Forward, Backward, ShowAll };

    explicit CFindDlg(QWidget* parent = nullptr);
    // Fills the fields, runs the dialog and reads them back into options.
    Outcome Run(SearchOptions& options);

private:
    QLineEdit* findText_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    Outcome outcome_ = Outcome::Cancelled;
};

class CGoToLineDlg : public QDialog {
    Q_OBJECT
public:
    CGoToLineDlg(const LineStore& store, std::int32_t currentLine, QWidget* parent = nullptr);
    // The 1-based line chosen; valid after Accepted.
    std::int32_t Line() const noexcept { return line_; }
    void accept() override;

private:
    const LineStore& store_;
    QLineEdit* number_;
    std::int32_t line_ = 1;
};

class CFindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindReplaceDlg(CLexmo5View& view);
    // Takes the view's options and proposed text and shows the dialog.
    void ShowFor(const std::string& findText);

    void OnFindNext();
    void OnReplace();
    void OnReplaceAndFind();
    void OnReplaceAll();

    QLineEdit* FindEdit() const noexcept { return findText_; }
    QLineEdit* ReplaceEdit() const noexcept { return replaceText_; }

protected:
    void reject() override;

private:
    // The fields into the view's search state and the last search text.
    SearchOptions TakeFields();
    bool SelectionIsMatch(const SearchOptions& options) const;

    CLexmo5View& view_;
    QLineEdit* findText_;
    QLineEdit* replaceText_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QRadioButton* up_;
    QRadioButton* down_;
};

} // namespace texteditor
