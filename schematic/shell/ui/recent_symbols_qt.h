// The recent symbol files in a menu: placed before an anchor item, or the
// greyed placeholder when the list is empty.
#pragma once

#include "schematic/shell/recent_symbols.h"

#include <QMenu>

#include <functional>
#include <vector>

namespace schematic {

// Removes the items of the last fill (given in items) and inserts the new
// ones before anchor; items then holds them. A chosen item calls open with
// its id.
void FillRecentSymbolMenu(QMenu& menu, QAction* anchor, std::vector<QAction*>& items, const RecentMenu& recent,
                          const std::function<void(std::uint32_t id)>& open);

} // namespace schematic
