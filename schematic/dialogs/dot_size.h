// The rules of the "Temporary Connection Dot Resize" dialog: the factor by
// which connection dots grow in print, from 100% to 200% in steps of 10%.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace schematic {

struct DotSizeEntry {
    std::string text;
    int percent = 100;
};

// The list top to bottom: "200%" first, "100% - Normal" last.
std::vector<DotSizeEntry> DotSizeEntries();
// The entry of a factor; none when the factor is not one of the listed ones.
std::optional<int> DotSizeIndex(double factor);
// The factor an entry stands for.
double DotSizeFactor(int index);

// The dialog's state: the selected entry and the factor OK gives (a factor
// that is not listed selects nothing, and OK then keeps it).
class DotSizeChoice {
public:
    explicit DotSizeChoice(double current);
    std::optional<int> Selected() const { return m_selected; }
    void Select(int index);
    double Factor() const;

private:
    double m_current;
    std::optional<int> m_selected;
};

} // namespace schematic
