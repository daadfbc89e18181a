// The rules of the Digital-Data Viewer Initialization dialog, apart from
// its widgets: the bus being shown, the counts within their ranges, the
// display choices a bus offers, the mnemonic tables that fit it and the
// check of a complete definition.
#pragma once

#include "viewer/digital/digital_template.h"

#include <optional>
#include <string>
#include <vector>

namespace digital {

// What an incomplete definition reports, and where the dialog goes to show it.
struct SetupProblem {
    std::string text;
    int bus = 0;   // from 0
    int node = -1; // from 0; -1 when no node is at fault
};
inline constexpr const char* kIncompleteCaption = "Incomplete Definition";

// The range message of an integer field.
std::string IntegerRangeMessage(int low, int high);

class DigitalSetupModel {
public:
    explicit DigitalSetupModel(DigitalSetup setup);

    DigitalSetup& Setup() { return setup_; }
    const DigitalSetup& Setup() const { return setup_; }
    int CurrentBus() const { return current_; }
    BusSetup& Bus() { return setup_.buses[static_cast<std::size_t>(current_)]; }
    const BusSetup& Bus() const { return setup_.buses[static_cast<std::size_t>(current_)]; }
    // Chooses the shown bus (kept within the buses).
    void ShowBus(int index);

    // The counts as the fields give them; a count out of range is brought
    // into it, and the message to show is returned (none when in range).
    std::optional<std::string> SetBusCount(int count);
    std::optional<std::string> SetNodeCount(int count);

    // The Display list of the shown bus: the four built-in names, "Analog"
    // for a bus of one node, then the tables that fit.
    std::vector<std::string> DisplayChoices() const;
    // Names of the tables of exactly 2^nodes entries.
    std::vector<std::string> FittingTables(int nodes) const;
    // A new table for the shown bus, every entry "undefined"; none when the
    // bus has more nodes than a table may cover.
    std::optional<MnemonicTable> NewTable() const;

    // The first gap of the definition, in the dialog's order.
    std::optional<SetupProblem> Validate() const;

private:
    DigitalSetup setup_;
    int current_ = 0;
};

// Why a mnemonic table cannot be stored under that name with those entries:
// the message, and whether it is a question (Yes leaves without saving).
struct TableNameProblem {
    std::string text;
    bool question = false;
};
std::optional<TableNameProblem> CheckMnemonicTable(const std::string& name, const MnemonicTable& table);

} // namespace digital
