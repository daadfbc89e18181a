/*
 * Sets up the default failure modes of the passive parts and builds the pin lists of nodes. The
 * modes follow from the part's letter: R gets an open, C and L get a short and an open, and other
 * letters get none.
 */
#include "browser/parts/passive.h"

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(Passive, Part, 0)

void Passive::serialize(platform::Archive& ar)
{
    Part::serialize(ar);
}

void Passive::InitFailureModes()
{
    faultsOn = 1;
    const char up = letter;
    std::size_t count = up == 'K' ? 0 : up == 'R' ? 1 : (up == 'C' || up == 'L') ? 2 : 0;
    // Earlier modes, including edited ones, are discarded.
    failures.clear();
    failures.resize(count);
    // Items are appended in call order, each keyed by the row of its node.
    auto addItem = [this](Failure& f, std::int32_t kind, int nodeOrdinal, const std::string& text) {
        Failed_params* item = NewFailureItem(f, static_cast<int>(f.items.size()));
        item->kind = kind;
        item->key = GetNodeRow(nodeOrdinal);
        item->text1 = text;
    };
    for (std::size_t i = 0; i < count; ++i) {
        failures[i] = std::make_unique<Failure>();
        failures[i]->weight = "1.0";
    }
    if (up == 'R') {
        Failure& open = *failures[0];
        addItem(open, fkind::Open, 1, open.openResistance);
        open.name = FailureKindName(fkind::Open);
    } else if (count == 2) {
        Failure& shorted = *failures[0];
        // Two Short items are needed, one per node, because GetFaultText joins them in pairs.
        addItem(shorted, fkind::Short, 1, shorted.shortResistance);
        addItem(shorted, fkind::Short, 2, shorted.shortResistance);
        shorted.name = FailureKindName(fkind::Short);
        Failure& open = *failures[1];
        addItem(open, fkind::Open, 1, open.openResistance);
        open.name = FailureKindName(fkind::Open);
    }
}

KORVALEN_IMPLEMENT_DYNAMIC(Pins, platform::Object)
KORVALEN_IMPLEMENT_DYNAMIC(Nodes, platform::Object)

void Nodes::AddPin(std::int32_t part, std::int32_t row)
{
    pins.push_back(std::make_unique<Pins>(part, row));
}

} // namespace browser
