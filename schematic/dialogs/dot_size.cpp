#include "schematic/dialogs/dot_size.h"

#include <cmath>
#include <cstdio>

namespace schematic {

namespace {
constexpr int kEntries = 11;
}

std::vector<DotSizeEntry> DotSizeEntries()
{
    // Each value goes in at the top: 200% ends first, 100% last.
    std::vector<DotSizeEntry> list(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const int v = 100 + 10 * i;
        DotSizeEntry& e = list[static_cast<std::size_t>(kEntries - 1 - i)];
        e.percent = v;
        e.text = std::to_string(v) + (i == 0 ? "% - Normal" : "%");
    }
    return list;
}

std::optional<int> DotSizeIndex(double factor)
{
    // Compared in whole percent, so that 1.1 read back from a product of
    // 0.01 selects its entry whatever the last bit.
    const long percent = std::lround(factor * 100.0);
    if (std::fabs(factor * 100.0 - double(percent)) > 1e-6 || percent < 100 || percent > 200 || percent % 10)
        return std::nullopt;
    return static_cast<int>(20 - percent / 10);
}

double DotSizeFactor(int index)
{
    const std::vector<DotSizeEntry> list = DotSizeEntries();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return 1.0;
    return list[static_cast<std::size_t>(index)].percent * 0.01;
}

DotSizeChoice::DotSizeChoice(double current) : m_current(current), m_selected(DotSizeIndex(current)) {}

void DotSizeChoice::Select(int index)
{
    if (index >= 0 && index < kEntries)
        m_selected = index;
}

double DotSizeChoice::Factor() const
{
    return m_selected ? DotSizeFactor(*m_selected) : m_current;
}

} // namespace schematic
