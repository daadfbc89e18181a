// D_Label: the Label page of a part's property sheet (template 129), over
// LabelPageRules: the parameter list and label list, the model choice, the
// label style and comment, and the net list preview. d_label_src: the Label
// page of a behavioural source (template 148) with its expression box.
#pragma once

#include "browser/sheet/label_page_rules.h"
#include "browser/sheet/ui/edit_list_ctrl.h"
#include "browser/sheet/ui/property_sheet.h"

#include <functional>

class QCheckBox;
class QLayout;
class QRadioButton;
class QTextEdit;

namespace browser {

class D_Label : public CPropertyPageBase {
public:
    explicit D_Label(Part& part, int templateId = 129);

    Kind kind() const override { return Kind::Label; }
    void InitializePage() override;
    bool ExchangeData(bool save) override;
    void CommitCellEdit() override;
    void SetCellValue(const std::string& text, int key) override;
    bool ApplyToPart(bool leaving) override;
    bool EditListText(int key, std::string& out) const override;
    bool IsLabelPage() const override { return true; }
    void ReloadFromPart() override;
    void OnActivated() override;

    // The commit handlers of the three in-place editors.
    void CommitTextEditor();
    void CommitChoice();
    void CommitYesNo();

    LabelPageRules& rules() { return rules_; }
    CEditListCtrl& parameterList() { return *params_; }
    CEditListCtrl& labelList() { return *labels_; }

    // The "New model..." question (the Model Name dialog); none: Cancel.
    std::function<bool(std::string& name)> askModelName;
    // "Property Help"; none: the button does nothing.
    std::function<void(Part&)> propertyHelp;
    // "Help": opens a help topic, the page's template id above the dialog
    // base; none: the button does nothing.
    std::function<void(int topic)> pageHelp;

protected:
    // The buttons that end the sheet.
    virtual void OnOkButton();
    void OnCancelButton();
    void OnNextOrPrevious(int code);
    // Shows the members in the controls.
    virtual void ShowMembers();
    // Runs the "Enter" command on the current cell.
    virtual void OnEnter();
    // The text editor gained the focus: "Enter" follows the row.
    virtual void OnTextEditorFocus();
    bool eventFilter(QObject* watched, QEvent* event) override;

    LabelPageRules rules_;
    CEditListCtrl* params_ = nullptr;
    CEditListCtrl* labels_ = nullptr;
    QTextEdit* comment_ = nullptr;
    QTextEdit* preview_ = nullptr;
    QRadioButton* styles_[3] = {};
    QPushButton* enter_ = nullptr;
    QPushButton* saveTemplate_ = nullptr;
    QWidget* lower_ = nullptr; // where a variant adds its controls

private:
    void BuildControls();
    QLayout* BuildLabelButtons();
    QWidget* BuildStyleGroup();
    QLayout* BuildTextBoxes();
    QLayout* BuildPageButtons();
    void BuildEditors();
    void AfterCommit(LabelPageRules::EditorAfter after);
    void OnPopup();
    void OnAutoRefDes();
    void OnSaveTemplate();
    void OnAdd();
    void OnRemove();
    void OnMove(bool up);
    void FillModelChoice();
    bool showing_ = false;
};

class d_label_src : public D_Label {
public:
    explicit d_label_src(Part& part);
    void InitializePage() override;
    bool ExchangeData(bool save) override;

    // The expression box lost the focus (also after "Enter" and the link).
    void CommitExpression();

protected:
    void OnOkButton() override;
    void ShowMembers() override;
    void OnEnter() override;
    // "Enter" serves the expression here and keeps its state.
    void OnTextEditorFocus() override { editorLeft = false; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string expression_;
    bool link_ = false;
    QTextEdit* expressionBox_ = nullptr;
    QCheckBox* linkBox_ = nullptr;
};

} // namespace browser
