// The "Net List Editor" window over NetListEditor: the part and net list
// form lists, the read-only net list text, and the buttons that step through
// the configuration's parts, open a part's sheets or load hand edits back.
#pragma once

#include "browser/dialogs/net_list_editor.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;

namespace browser {

class CNetListEditorDlg : public QDialog {
public:
    static constexpr int kPartList = 1086;
    static constexpr int kTypeList = 1085;
    static constexpr int kText = 1076;
    static constexpr int kPartProperties = 1084;
    static constexpr int kNetUpdate = 1035;
    static constexpr int kMechanical = 1126;
    static constexpr int kNextPart = 1053;
    static constexpr int kPrevPart = 1054;
    static constexpr int kHelp = 57670;

    CNetListEditorDlg(PartBrowser& doc, NetListEditorMemory& memory, int part, QWidget* parent = nullptr);
    const NetListEditor& editor() const { return editor_; }
    // 1 for OK (and the close box), 100 plus the part for "Part Properties...".
    int code() const { return code_; }
    int DoModal();

private:
    void Refresh();
    void Finish(int code);

    NetListEditor editor_;
    int code_ = NetListEditor::kOk;
    QComboBox* parts_;
    QComboBox* types_;
    QPlainTextEdit* text_;
};

} // namespace browser
