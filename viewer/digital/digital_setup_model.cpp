/*
 * Holds a digital-viewer set-up while it is edited and decides what may be entered. The
 * constructor provides at least one bus, and ShowBus keeps the current index within the list,
 * which Bus() relies on because it indexes without a check. The count setters clamp what they get
 * and return a message when they had to. Tables are tied to the node count, since n nodes need 2^n
 * entries. Validate judges the definition as a whole, CheckMnemonicTable a single table.
 */
#include "viewer/digital/digital_setup_model.h"

#include <algorithm>
#include <strings.h>

namespace digital {

std::string IntegerRangeMessage(int low, int high)
{
    return "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
}

DigitalSetupModel::DigitalSetupModel(DigitalSetup setup) : setup_(std::move(setup))
{
    if (setup_.buses.empty())
        setup_.buses.emplace_back();
    for (BusSetup& b : setup_.buses)
        if (b.nodes.empty())
            b.nodes.emplace_back();
}

void DigitalSetupModel::ShowBus(int index)
{
    current_ = std::clamp(index, 0, static_cast<int>(setup_.buses.size()) - 1);
}

std::optional<std::string> DigitalSetupModel::SetBusCount(int count)
{
    const int kept = std::clamp(count, 1, kMaxBuses);
    setup_.buses.resize(static_cast<std::size_t>(kept));
    // Shrinking may drop the shown bus: at index 4 of five buses, a count of 2 moves the view to
    // index 1.
    ShowBus(current_);
    if (kept == count)
        return std::nullopt;
    return IntegerRangeMessage(1, kMaxBuses);
}

std::optional<std::string> DigitalSetupModel::SetNodeCount(int count)
{
    const int kept = std::clamp(count, 1, kMaxNodes);
    Bus().nodes.resize(static_cast<std::size_t>(kept));
    // Analog shows a single node's voltage, so a bus that grows to two or more nodes falls back to
    // Decimal.
    if (kept >= 2 && Bus().display == kAnalogDisplay)
        Bus().display = kDisplayNames[0];
    if (kept == count)
        return std::nullopt;
    return IntegerRangeMessage(1, kMaxNodes);
}

std::vector<std::string> DigitalSetupModel::FittingTables(int nodes) const
{
    std::vector<std::string> names;
    // The bounds keep the shift below valid; three nodes then accept only tables of 8 entries.
    if (nodes < 1 || nodes > 30)
        return names;
    const std::size_t size = std::size_t{1} << nodes;
    for (const auto& [name, table] : setup_.tables.Entries())
        if (table.size() == size)
            names.push_back(name);
    return names;
}

std::vector<std::string> DigitalSetupModel::DisplayChoices() const
{
    std::vector<std::string> choices(std::begin(kDisplayNames), std::end(kDisplayNames));
    const int nodes = static_cast<int>(Bus().nodes.size());
    if (nodes == 1)
        choices.push_back(kAnalogDisplay);
    for (std::string& name : FittingTables(nodes))
        choices.push_back(std::move(name));
    return choices;
}

std::optional<MnemonicTable> DigitalSetupModel::NewTable() const
{
    const std::size_t nodes = Bus().nodes.size();
    // The cap at 30 keeps the shift defined however many nodes there are.
    if (nodes < 1 || (std::size_t{1} << std::min<std::size_t>(nodes, 30)) > static_cast<std::size_t>(kMaxMapSize))
        return std::nullopt;
    return MnemonicTable(std::size_t{1} << nodes, kUndefinedMnemonic);
}

std::optional<SetupProblem> DigitalSetupModel::Validate() const
{
    if (setup_.clock_node.empty())
        return SetupProblem{"Error: The clock node is not defined.", 0, -1};
    for (std::size_t i = 0; i < setup_.buses.size(); ++i) {
        const BusSetup& b = setup_.buses[i];
        // The messages count buses from 1, while the index returned with them counts from 0.
        const int number = static_cast<int>(i) + 1;
        if (b.name.empty())
            return SetupProblem{"Error: No bus name for Bus " + std::to_string(number), number - 1, -1};
        // Only given levels are compared, as Build computes sensed ones later. The negated test
        // also refuses equal levels and NaN.
        if (b.logic_type == 1 && !(b.level1 > b.level0))
            return SetupProblem{"Error: Logic 1 votage must be higher than Logic 0 for Bus " + std::to_string(number) +
                                    ".",
                                number - 1, -1};
        for (std::size_t j = 0; j < b.nodes.size(); ++j)
            if (b.nodes[j].empty())
                return SetupProblem{"Error: No node defined for Node " + std::to_string(j + 1) + " in Bus " + b.name,
                                    number - 1, static_cast<int>(j)};
    }
    return std::nullopt;
}

std::optional<TableNameProblem> CheckMnemonicTable(const std::string& name, const MnemonicTable& table)
{
    if (name.empty())
        return TableNameProblem{"To save this mnemonic table, you must give it a name.", false};
    // Case is ignored here although DisplayForText matches exactly, so "binary" is refused too. A
    // table named "Binary" could not be chosen, as that text selects the built-in display.
    for (const char* reserved :
         {kDisplayNames[0], kDisplayNames[1], kDisplayNames[2], kDisplayNames[3], kAnalogDisplay})
        if (strcasecmp(name.c_str(), reserved) == 0)
            return TableNameProblem{"The name \"" + name + "\" is reserved. Please choose another name.", false};
    // An empty table also passes this test and brings up the question.
    if (std::all_of(table.begin(), table.end(), [](const std::string& t) { return t == kUndefinedMnemonic; }))
        return TableNameProblem{"No values have been defined.\nDo you want to quit without defining any?", true};
    return std::nullopt;
}

} // namespace digital
