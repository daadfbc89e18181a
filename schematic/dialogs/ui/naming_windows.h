// The node-naming dialogs: windows over the forms of naming_dialogs.h.
// "Node Name" (182) for a wire or a test point, "Continuation" (183 with an
// editable list, 193 select only) and "Node Names" (187) for a part's pins.
// Each only collects and checks names; the item that opened it applies them.
#pragma once

#include "schematic/dialogs/naming_dialogs.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace schematic {

class CNodeNameDlg : public QDialog {
public:
    static constexpr int kName = 1240, kHideName = 1245;
    CNodeNameDlg(const NamingNodes& nodes, std::int32_t node, bool showCheck, bool disableCheck, bool hideName,
                 QWidget* parent = nullptr);
    QLineEdit* NameField() const { return m_name; }
    QCheckBox* HideBox() const { return m_hide; }
    const NodeNameForm& Form() const { return m_form; }
    void accept() override;

private:
    void OnTextChanged();

    NodeNameForm m_form;
    QLineEdit* m_name;
    QCheckBox* m_hide;
    bool m_replacing = false; // the bus rule is putting its text in the field
};

class CContinuationNameDlg : public QDialog {
public:
    static constexpr int kEditable = 183, kSelectOnly = 193;
    static constexpr int kName = 1240;
    CContinuationNameDlg(int templateId, const NamingNodes& nodes, std::int32_t node, bool grounded,
                         bool prefersCurrent, QWidget* parent = nullptr);
    QComboBox* NameBox() const { return m_box; }
    const ContinuationNameForm& Form() const { return m_form; }
    void accept() override;

private:
    ContinuationNameForm m_form;
    QComboBox* m_box;
};

class CPartNodeNameDlg : public QDialog {
public:
    static constexpr int kFirstName = 1269, kFirstHide = 1275, kFirstLabel = 1281, kScroll = 1268;
    CPartNodeNameDlg(const NamingNodes& nodes, std::vector<std::int32_t> pinNodes, std::vector<std::string>& names,
                     std::vector<std::int32_t>& hidden, QWidget* parent = nullptr);
    ~CPartNodeNameDlg() override;
    QWidget* Control(int id) const;
    QScrollBar* ScrollBar() const { return m_scroll; }
    QPushButton* CancelButton() const { return m_cancel; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int RowOf(const QObject* field) const;
    int FocusedRow() const;
    void ReadRows();
    void WriteRows();
    // The row's name passed: the focus may go on.
    bool LeaveRow(int row);
    void OnScroll(int value);

    PartNodeNameForm m_form;
    std::array<QLabel*, PartNodeNameForm::kRows> m_labels{};
    std::array<QLineEdit*, PartNodeNameForm::kRows> m_fields{};
    std::array<QCheckBox*, PartNodeNameForm::kRows> m_boxes{};
    QScrollBar* m_scroll;
    QPushButton* m_cancel = nullptr;
    bool m_movingFocus = false; // the dialog moves the focus itself
};

// The naming dialogs over a drawing's node table, as the editor's dialog
// services run them for an item; each answers 1 on OK and 2 on Cancel.
// "Node Name": name and hide in and out; showCheck for a wire.
int RunNodeNameDialog(const CDravDrawing& drawing, std::int32_t node, std::string& name, bool& hide, bool showCheck,
                      bool disableCheck, QWidget* parent);
// "Continuation" (183 or 193): node and name in and out.
int RunContinuationNameDialog(const CDravDrawing& drawing, int templateId, std::int32_t& node, std::string& name,
                              bool grounded, bool prefersCurrent, QWidget* parent);
// "Node Names" of a part: names and hidden edited for the pins' nodes.
int RunPartNodeNamesDialog(const CDravDrawing& drawing, const std::vector<std::int32_t>& pinNodes,
                           std::vector<std::string>& names, std::vector<std::int32_t>& hidden, QWidget* parent);

} // namespace schematic
