// The three one-question prompts: "Model Name" (a new model's name that no
// other model uses), "Parameter Value" (one parameter's value, OK only) and
// "Delete Selections" (which optimized parameters to remove). Each has a
// Run function for the pages that ask.
#pragma once

#include <QDialog>

#include <cstddef>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace browser {

class CModel;

class CModelNameDlg : public QDialog {
public:
    static constexpr int kNameField = 1028;
    CModelNameDlg(std::string name, const CModel* models, QWidget* parent = nullptr);
    const std::string& name() const { return name_; }
    void accept() override;

private:
    std::string name_;
    const CModel* models_;
    QLineEdit* field_;
};

class CParameterValueDlg : public QDialog {
public:
    static constexpr int kValueField = 1028;
    static constexpr int kPromptField = 1087;
    explicit CParameterValueDlg(const std::string& prompt, QWidget* parent = nullptr);
    // The value as it stands: the accepted entry, or the suggested one when
    // the window was closed.
    const std::string& value() const { return value_; }
    void accept() override;

private:
    std::string value_;
    QLineEdit* field_;
};

class CDeleteSelectionsDlg : public QDialog {
public:
    static constexpr int kList = 1407;
    CDeleteSelectionsDlg(const std::vector<std::string>& rowTexts, QWidget* parent = nullptr);
    // After Delete: the rows whose entries were selected, in row order.
    const std::vector<std::size_t>& rowsToDelete() const { return rows_; }
    void accept() override;

private:
    QListWidget* list_;
    std::vector<std::size_t> rows_;
};

// "Enter Data" (label "Data") or "Enter Expression" (label "Expression
// Only:"): one text in edit 1028, wholly selected when the dialog opens.
class CEnterTextDlg : public QDialog {
public:
    enum class Kind { Data, Expression };
    CEnterTextDlg(Kind kind, const std::string& text, QWidget* parent = nullptr);
    std::string text() const;

private:
    QLineEdit* edit_ = nullptr;
};

// 1 with the accepted name in name, 2 when cancelled (name unchanged).
int RunModelNameDialog(std::string& name, const CModel* models, QWidget* parent = nullptr);
// The value the user gave for the prompt's parameter.
std::string RunParameterValueDialog(const std::string& prompt, QWidget* parent = nullptr);
// 1 with the rows to remove, 2 when cancelled (rows empty).
int RunDeleteSelectionsDialog(const std::vector<std::string>& rowTexts, std::vector<std::size_t>& rows,
                              QWidget* parent = nullptr);

} // namespace browser
