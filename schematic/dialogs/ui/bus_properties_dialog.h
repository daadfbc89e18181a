// CBusPropertiesDlg: "Bus Properties". The bus's member tree (sub-buses and
// member nodes, renamed in place), the breakout list picked from it and the
// "Hide Bus Name on Drawing" switch, over the rules of BusMembers; and
// CAddToBusDlg, "Add to Bus", which asks for a sub-bus or a count of members.
#pragma once

#include "schematic/dialogs/bus_members.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace schematic {

class CAddToBusDlg : public QDialog {
public:
    static constexpr int kAdd = 1311, kAddSubBus = 1312, kCount = 1314;
    explicit CAddToBusDlg(QWidget* parent = nullptr);
    bool SubBus() const { return m_subBus; }
    int Count() const { return m_count; }
    QWidget* Control(int id) const;

public:
    void accept() override;

private:
    QRadioButton* m_add;
    QRadioButton* m_addSubBus;
    QLineEdit* m_countEdit;
    bool m_subBus = false;
    int m_count = 1;
};

class CBusPropertiesDlg : public QDialog {
public:
    static constexpr int kTree = 1298, kAddToBus = 1300, kDelete = 1301, kAddToBreakout = 1302, kRemove = 1303,
                         kMoveUp = 1304, kMoveDown = 1305, kBreakoutList = 1306, kMakeBreakout = 1307, kHideName = 1245;

    CBusPropertiesDlg(CDravDrawing& drawing, CDravBus& bus, bool mayMakeBreakout, const CDravBreakout* existing,
                      QWidget* parent = nullptr);
    // IDOK (1), IDCANCEL (2) or 1307 ("Make Breakout"), with what it collected.
    BusDialogResult Result() const { return m_result; }
    BusMembers& Members() { return m_members; }
    QWidget* Control(int id) const;
    QTreeWidget* Tree() const { return m_tree; }
    // "Add to Bus...": the answer the count dialog gives (tests set it).
    std::function<bool(bool& subBus, int& count)> askAddToBus;

public:
    void accept() override;

private:
    void FillTree();
    void AddItems(QTreeWidgetItem* parent, BusTreeItem& item);
    BusTreeItem* Selected() const;
    void UpdateTreeButtons();
    void UpdateBreakoutButtons();
    void FillBreakoutList(int select);
    void OnAddToBus();
    void OnDelete();
    void OnItemRenamed(QTreeWidgetItem* item);
    void OnMakeBreakout();

    BusMembers m_members;
    BusDialogResult m_result;
    std::map<QTreeWidgetItem*, BusTreeItem*> m_items;
    QTreeWidget* m_tree;
    QListWidget* m_list;
    QCheckBox* m_hideName;
    QPushButton* m_delete;
    QPushButton* m_addToBreakout;
    QPushButton* m_remove;
    QPushButton* m_moveUp;
    QPushButton* m_moveDown;
    QPushButton* m_makeBreakout;
    bool m_filling = false;
};

// Runs the dialog over a bus; what the drawing model's bus editing asks
// (DialogServices::BusProperties). The second form finds the bus's drawing
// and answers Cancel for a bus that is on no drawing.
BusDialogResult RunBusPropertiesDialog(CDravDrawing& drawing, CDravBus& bus, bool mayMakeBreakout,
                                       CDravBreakout* existing, QWidget* parent);
BusDialogResult RunBusPropertiesDialog(CDravBus& bus, bool mayMakeBreakout, CDravBreakout* existing, QWidget* parent);

} // namespace schematic
