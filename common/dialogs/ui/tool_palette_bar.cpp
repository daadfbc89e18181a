/*
 * Keeps the tool buttons in the order they were added and places them in a grid of a chosen column
 * count. AddButton and SetColumns both go through Relayout, which has PaletteWraps turn the count
 * into wrap flags and PaletteCells turn those into grid cells. Clicks and the bar's last place go
 * out through the owner's two handlers, which may be unset.
 */
#include "common/dialogs/ui/tool_palette_bar.h"

#include "common/dialogs/tool_palette.h"

#include <QGridLayout>
#include <QToolButton>

#include <algorithm>

namespace korvalen {

CToolPaletteBar::CToolPaletteBar(QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_columns(kToolPaletteDefaultColumns)
{
    m_grid->setContentsMargins(kToolPaletteBorder, kToolPaletteBorder, kToolPaletteBorder, kToolPaletteBorder);
    m_grid->setSpacing(0);
    // The bar is held at the size its layout asks for, so it changes shape with the column count.
    m_grid->setSizeConstraint(QLayout::SetFixedSize);
}

CToolPaletteBar::~CToolPaletteBar()
{
    if (m_recordPlace)
        m_recordPlace(window()->pos());
}

QToolButton* CToolPaletteBar::AddButton(std::uint32_t id, const QIcon& icon, const QString& toolTip, bool checkable)
{
    auto* button = new QToolButton(this);
    button->setIcon(icon);
    button->setToolTip(toolTip);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    // The handler is looked up at the click, so it may be set after the buttons are added.
    connect(button, &QToolButton::clicked, this, [this, id] {
        if (m_command)
            m_command(id);
    });
    m_buttons.push_back({id, button});
    Relayout();
    return button;
}

QToolButton* CToolPaletteBar::Button(std::uint32_t id) const
{
    const auto it = std::find_if(m_buttons.begin(), m_buttons.end(), [id](const Entry& e) { return e.id == id; });
    return it == m_buttons.end() ? nullptr : it->button;
}

void CToolPaletteBar::SetColumns(int n)
{
    m_columns = std::max(1, n);
    Relayout();
    // The window holding the bar fits its layout to the bar's new shape.
    updateGeometry();
    if (QWidget* holder = parentWidget())
        holder->updateGeometry();
}

void CToolPaletteBar::Relayout()
{
    m_wraps = PaletteWraps(m_buttons.size(), m_columns);
    const std::vector<PaletteCell> cells = PaletteCells(m_wraps);
    // removeWidget only takes a button out of the layout; it stays a child of the bar.
    for (const Entry& entry : m_buttons)
        m_grid->removeWidget(entry.button);
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_grid->addWidget(m_buttons[i].button, cells[i].row, cells[i].column);
    update();
}

} // namespace korvalen
