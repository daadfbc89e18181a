#include "browser/pages/ui/page_controls.h"

#include "browser/parts/help_topics.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace browser::pages {

CEditListCtrl* NamesListFor(QWidget& page, EditListRules& names, CEditListCtrl& values, const char* heading)
{
    auto* list = korvalen::NamedControl(new CEditListCtrl(names, &page), pageid::NamesList);
    list->setFixedWidth(150);
    list->setFocusPolicy(Qt::NoFocus);
    values.hideNames = true;
    values.SetLinkedList(list);
    FillNames(names, values.rules(), heading, *list);
    return list;
}

void FillNames(EditListRules& names, const EditListRules& values, const char* heading, CEditListCtrl& list)
{
    names = EditListRules{};
    names.InsertColumn(heading, columnkind::ReadOnly);
    for (int r = 0; r < values.rowCount(); ++r)
        names.SetCell(r, 0, values.CellText(r, 0), std::nullopt, '4', rowmode::ModelType);
    list.Refresh();
}

QPushButton* PageButton(QWidget& page, int id, const char* caption, std::function<void()> onClick)
{
    auto* button = korvalen::NamedControl(new QPushButton(QString::fromUtf8(caption), &page), id);
    QObject::connect(button, &QPushButton::clicked, &page, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QPushButton* PageHelpButton(CPropertyPageBase& page, const std::function<void(int topic)>& pageHelp)
{
    QPushButton* button = PageButton(page, pageid::Help, "Help", [&page, &pageHelp] {
        if (pageHelp)
            pageHelp(help::kDialogBase + page.templateId());
    });
    page.SetHelpButton(button);
    return button;
}

QPlainTextEdit* PreviewBox(QWidget& page)
{
    auto* box = korvalen::NamedControl(new QPlainTextEdit(&page), pageid::Preview);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

QTableWidgetItem* GridCell(const std::string& text, bool editable)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

std::string CellText(const QTableWidget& grid, int row, int column)
{
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text().toStdString() : std::string();
}

namespace {

class ReturnKeyFilter : public QObject {
public:
    ReturnKeyFilter(QObject* owner, std::function<void()> onReturn) : QObject(owner), onReturn_(std::move(onReturn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onReturn_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onReturn_;
};

} // namespace

void TakeReturnKey(QWidget& widget, std::function<void()> onReturn)
{
    widget.installEventFilter(new ReturnKeyFilter(&widget, std::move(onReturn)));
}

void MoveToNextEditableCell(QTableWidget& grid)
{
    const int rows = grid.rowCount(), columns = grid.columnCount();
    const int cells = rows * columns;
    const int from = grid.currentRow() < 0 ? -1 : grid.currentRow() * columns + grid.currentColumn();
    for (int step = 1; step <= cells; ++step) {
        const int at = (from + step + cells) % cells;
        QTableWidgetItem* item = grid.item(at / columns, at % columns);
        if (item && (item->flags() & Qt::ItemIsEditable)) {
            grid.setCurrentCell(at / columns, at % columns);
            grid.editItem(item);
            return;
        }
    }
}

} // namespace browser::pages
