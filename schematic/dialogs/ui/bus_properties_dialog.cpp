#include "schematic/dialogs/ui/bus_properties_dialog.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/model/bus.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace schematic {

// ---- Add to Bus ----

CAddToBusDlg::CAddToBusDlg(QWidget* parent)
    : QDialog(parent), m_add(NamedControl(new QRadioButton(QStringLiteral("Add")), kAdd)),
      m_addSubBus(NamedControl(new QRadioButton(QStringLiteral("Add Sub Bus")), kAddSubBus)),
      m_countEdit(NamedControl(new QLineEdit(QStringLiteral("1")), kCount))
{
    setWindowTitle(QStringLiteral("Add to Bus"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_add);
    group->addButton(m_addSubBus);
    m_add->setChecked(true);
    auto* grid = new QGridLayout;
    grid->addWidget(m_add, 0, 0);
    grid->addWidget(m_countEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nodes")), 0, 2);
    grid->addWidget(m_addSubBus, 1, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddToBusDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddToBusDlg::reject);
    connect(m_add, &QRadioButton::toggled, m_countEdit, &QLineEdit::setEnabled);
}

QWidget* CAddToBusDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CAddToBusDlg::accept()
{
    m_subBus = m_addSubBus->isChecked();
    if (!m_subBus) {
        const auto count = BusMembers::ParseAddCount(platform::fromQString(m_countEdit->text()));
        if (!count) {
            m_countEdit->setFocus();
            return;
        }
        m_count = *count;
    }
    QDialog::accept();
}

// ---- Bus Properties ----

CBusPropertiesDlg::CBusPropertiesDlg(CDravDrawing& drawing, CDravBus& bus, bool mayMakeBreakout,
                                     const CDravBreakout* existing, QWidget* parent)
    : QDialog(parent), m_members(drawing, bus, mayMakeBreakout, existing), m_tree(NamedControl(new QTreeWidget, kTree)),
      m_list(NamedControl(new QListWidget, kBreakoutList)),
      m_hideName(NamedControl(new QCheckBox(QStringLiteral("Hide Bus Name on Drawing")), kHideName)),
      m_delete(NamedControl(new QPushButton(QStringLiteral("Delete &from Bus")), kDelete)),
      m_addToBreakout(NamedControl(new QPushButton(QStringLiteral(">> &Add >>")), kAddToBreakout)),
      m_remove(NamedControl(new QPushButton(QStringLiteral("&Remove")), kRemove)),
      m_moveUp(NamedControl(new QPushButton(QStringLiteral("Move &Up")), kMoveUp)),
      m_moveDown(NamedControl(new QPushButton(QStringLiteral("Move &Down")), kMoveDown)),
      m_makeBreakout(
          NamedControl(new QPushButton(existing ? QStringLiteral("Modify Breakout") : QStringLiteral("Make &Breakout")),
                       kMakeBreakout))
{
    setWindowTitle(QStringLiteral("Bus Properties"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_hideName->setChecked(m_members.hideBusName);
    auto* addToBus = NamedControl(new QPushButton(QStringLiteral("Add &to Bus...")), kAddToBus);
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(new QLabel(QStringLiteral("Bus Nodes:")));
    treeColumn->addWidget(m_tree);
    treeColumn->addWidget(addToBus);
    treeColumn->addWidget(m_delete);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_addToBreakout);
    middle->addWidget(m_remove);
    middle->addWidget(m_moveUp);
    middle->addWidget(m_moveDown);
    middle->addStretch();
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(QStringLiteral("Breakout:")));
    listColumn->addWidget(m_list);
    listColumn->addWidget(m_makeBreakout);
    auto* columns = new QHBoxLayout;
    columns->addLayout(treeColumn);
    columns->addLayout(middle);
    columns->addLayout(listColumn);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_hideName);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CBusPropertiesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBusPropertiesDlg::reject);
    connect(addToBus, &QPushButton::clicked, this, [this] { OnAddToBus(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_addToBreakout, &QPushButton::clicked, this, [this] {
        m_members.AddToBreakout(Selected());
        FillBreakoutList(m_list->currentRow());
    });
    connect(m_remove, &QPushButton::clicked, this,
            [this] { FillBreakoutList(m_members.RemoveEntry(m_list->currentRow())); });
    connect(m_moveUp, &QPushButton::clicked, this,
            [this] { FillBreakoutList(m_members.MoveEntry(m_list->currentRow(), -1)); });
    connect(m_moveDown, &QPushButton::clicked, this,
            [this] { FillBreakoutList(m_members.MoveEntry(m_list->currentRow(), +1)); });
    connect(m_makeBreakout, &QPushButton::clicked, this, [this] { OnMakeBreakout(); });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateTreeButtons(); });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemRenamed(item); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateBreakoutButtons(); });
    FillTree();
    FillBreakoutList(-1);
}

QWidget* CBusPropertiesDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CBusPropertiesDlg::AddItems(QTreeWidgetItem* parent, BusTreeItem& item)
{
    auto* node = new QTreeWidgetItem(QStringList{platform::toQString(item.text)});
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    m_items[node] = &item;
    if (parent)
        parent->addChild(node);
    else
        m_tree->addTopLevelItem(node);
    for (auto& child : item.children)
        AddItems(node, *child);
}

void CBusPropertiesDlg::FillTree()
{
    m_filling = true;
    const BusTreeItem* selected = Selected();
    m_tree->clear();
    m_items.clear();
    AddItems(nullptr, m_members.Root());
    m_tree->expandAll();
    for (const auto& [widgetItem, item] : m_items)
        if (item == selected)
            m_tree->setCurrentItem(widgetItem);
    m_filling = false;
    UpdateTreeButtons();
}

BusTreeItem* CBusPropertiesDlg::Selected() const
{
    const auto found = m_items.find(m_tree->currentItem());
    return found == m_items.end() || !m_tree->currentItem()->isSelected() ? nullptr : found->second;
}

void CBusPropertiesDlg::UpdateTreeButtons()
{
    m_delete->setEnabled(m_members.CanDelete(Selected()));
    m_addToBreakout->setEnabled(m_members.CanAddToBreakout(Selected()));
}

void CBusPropertiesDlg::UpdateBreakoutButtons()
{
    const BreakoutButtons b = m_members.Buttons(m_list->currentRow());
    m_makeBreakout->setEnabled(b.make);
    m_remove->setEnabled(b.remove);
    m_moveUp->setEnabled(b.moveUp);
    m_moveDown->setEnabled(b.moveDown);
}

void CBusPropertiesDlg::FillBreakoutList(int select)
{
    m_list->clear();
    for (const BreakoutEntry& e : m_members.Entries())
        m_list->addItem(platform::toQString(e.name));
    m_list->setCurrentRow(select);
    UpdateBreakoutButtons();
}

void CBusPropertiesDlg::OnAddToBus()
{
    bool subBus = false;
    int count = 1;
    if (askAddToBus) {
        if (!askAddToBus(subBus, count))
            return;
    } else {
        CAddToBusDlg dlg(this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        subBus = dlg.SubBus();
        count = dlg.Count();
    }
    BusTreeItem* last = m_members.AddToBus(Selected(), subBus, count);
    FillTree();
    for (const auto& [widgetItem, item] : m_items)
        if (item == last)
            m_tree->scrollToItem(widgetItem);
}

void CBusPropertiesDlg::OnDelete()
{
    BusTreeItem* item = Selected();
    if (!item)
        return;
    m_members.Delete(item);
    m_tree->setCurrentItem(nullptr);
    FillTree();
    FillBreakoutList(-1);
}

void CBusPropertiesDlg::OnItemRenamed(QTreeWidgetItem* widgetItem)
{
    if (m_filling)
        return;
    const auto found = m_items.find(widgetItem);
    if (found == m_items.end())
        return;
    m_members.Rename(*found->second, platform::fromQString(widgetItem->text(0)), false);
    m_filling = true;
    widgetItem->setText(0, platform::toQString(found->second->text));
    m_filling = false;
}

void CBusPropertiesDlg::accept()
{
    m_members.hideBusName = m_hideName->isChecked();
    m_result = m_members.Ok();
    QDialog::accept();
}

void CBusPropertiesDlg::OnMakeBreakout()
{
    m_members.hideBusName = m_hideName->isChecked();
    m_result = m_members.MakeBreakout();
    done(kMakeBreakout);
}

BusDialogResult RunBusPropertiesDialog(CDravDrawing& drawing, CDravBus& bus, bool mayMakeBreakout,
                                       CDravBreakout* existing, QWidget* parent)
{
    CBusPropertiesDlg dlg(drawing, bus, mayMakeBreakout, existing, parent);
    dlg.exec();
    return dlg.Result();
}

BusDialogResult RunBusPropertiesDialog(CDravBus& bus, bool mayMakeBreakout, CDravBreakout* existing, QWidget* parent)
{
    CDravDrawing* drawing = bus.GetDrawing();
    return drawing ? RunBusPropertiesDialog(*drawing, bus, mayMakeBreakout, existing, parent) : BusDialogResult{};
}

} // namespace schematic
