// The Label Text and Label Rich Text dialogs' windows over the rules of
// label_text_model.h, with the text boxes' keys: Ctrl+Enter is OK, Esc is
// Cancel, Ctrl+Tab and Ctrl+Shift+Tab leave the box, Enter and Tab stay in it.
#pragma once

#include "viewer/dialogs/label_text_model.h"

#include <QDialog>
#include <QSize>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QWidget;

namespace viewerdlg {

class CLabelTextDlg : public QDialog {
public:
    CLabelTextDlg(CLabelTextModel& model, QWidget* parent = nullptr);

    QPlainTextEdit* TextBox() const { return text_; }
    QCheckBox* AutoLabelBox() const { return auto_label_; }
    QCheckBox* TransparentBox() const { return transparent_; }
    QPushButton* BackgroundButton() const { return background_; }
    QGroupBox* MasterGroup() const { return master_group_; }
    QCheckBox* ValueBox(int i) const { return values_[i]; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadControls();
    void ShowModel();

    CLabelTextModel& model_;
    QPlainTextEdit* text_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QCheckBox* border_ = nullptr;
    QCheckBox* rotated_ = nullptr;
    QComboBox* justification_ = nullptr;
    QCheckBox* auto_label_ = nullptr;
    QCheckBox* values_[4] = {};
    QComboBox* cursor_ = nullptr;
    QPushButton* background_ = nullptr;
    QGroupBox* master_group_ = nullptr;
    QWidget* right_column_ = nullptr;
};

// The rich dialog's answers.
struct RichLabelAnswers {
    std::string rtf;
    bool border = true;
    std::uint32_t background = 0xFFFFFF;
    QSize size; // pixels the text needs
};

class CLabelRichTextDlg : public QDialog {
public:
    CLabelRichTextDlg(const std::string& rtf, bool border, std::uint32_t background, QWidget* parent = nullptr);
    ~CLabelRichTextDlg() override;

    QTextEdit* TextBox() const { return text_; }
    QComboBox* JustificationBox() const { return justification_; }
    QComboBox* PositioningBox() const { return positioning_; }
    CLabelRichTextModel& Model() { return *model_; }
    const RichLabelAnswers& Answers() const { return answers_; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Ruler;
    QTextEdit* text_ = nullptr;
    QComboBox* justification_ = nullptr;
    QComboBox* positioning_ = nullptr;
    QCheckBox* border_ = nullptr;
    Ruler* ruler_ = nullptr;
    std::unique_ptr<CLabelRichTextModel> model_;
    RichLabelAnswers answers_;
};

// Runs the plain dialog on the fields; true with the fields changed on OK.
bool RunLabelTextDialog(QWidget* parent, LabelTextFields& fields,
                        std::function<std::string(const AutoLabelChoice&)> build_text);
// Runs the rich dialog on a label's RTF; true with the answers on OK.
bool RunLabelRichTextDialog(QWidget* parent, const std::string& rtf, bool border, std::uint32_t background,
                            RichLabelAnswers& answers);

// The document's label dialogs (ViewerShell::run_auto_label_text_dialog,
// run_label_text_dialog and run_rich_label_dialog) over these dialogs:
// preset from the answers, and the answers from the dialog after OK.
bool RunLabelTextAnswerDialog(
    QWidget* parent, graphdoc::ViewerShell::LabelTextAnswer& answer, graphdoc::ViewerShell::AutoLabelAnswer& auto_label,
    const std::function<std::string(const graphdoc::ViewerShell::AutoLabelAnswer&)>& build_text);
bool RunRichLabelAnswerDialog(QWidget* parent, graphdoc::ViewerShell::RichLabelAnswer& answer);

} // namespace viewerdlg
