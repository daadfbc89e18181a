#include "browser/pages/ui/page_controls.h"

namespace browser::pages {

QPushButton* PageButton(QWidget& page, int id, const char* caption, std::function<void()> onClick)
{
    auto* button = korvalen::NamedControl(new QPushButton(QString::fromUtf8(caption), &page), id);
    QObject::connect(button, &QPushButton::clicked, &page, [onClick = std::move(onClick)] { onClick(); });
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

} // namespace browser::pages
