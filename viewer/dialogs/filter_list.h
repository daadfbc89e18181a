// The import filters the Add Waveform dialog offers: the "InFilters"
// values of the machine's and the user's profile (value name = ProgID,
// "/ProjFile" appended for the project-output entry; value data = the
// text shown), each entry chosen by command 40000 + its index.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace viewerdlg {

inline constexpr int kFilterCommandBase = 40000;

inline constexpr std::string_view kLiveSimulationProgId = "Trova.MirrelFilter";
inline constexpr std::string_view kListingProgId = "Trova.PellmarkFilter";
inline constexpr std::string_view kProjectOutputEntry = "Trova.PellmarkFilter/ProjFile";
inline constexpr std::string_view kProjectSuffix = "/ProjFile";
inline constexpr std::string_view kDspFilterProgId = "Trova.DspComFilter";
inline constexpr std::string_view kLiveSimulationText = "Active Simtrel Simulation";

struct FilterEntry {
    std::string prog_id; // the profile's value name, maybe with "/ProjFile"
    std::string text;
};

class FilterList {
public:
    // Rebuilds the entries: the machine's list first, then the user's
    // entries whose ProgID entry the machine does not list. Both lists
    // count, so that an installation's filters add to the user's own
    // (the three entries the viewer writes at every start among them).
    void Load();
    // The same from given lists (machine first), for callers that read
    // the profile themselves.
    void LoadFrom(const std::vector<FilterEntry>& machine, const std::vector<FilterEntry>& user);

    const std::vector<FilterEntry>& Entries() const { return entries_; }
    // The entry of a command id (any index the list holds, also past 99);
    // null for every other command.
    const FilterEntry* EntryForCommand(int command) const;
    bool HasProgId(std::string_view prog_id) const;

    // Command ids of the three built-in entries (0 while not listed). An
    // entry found once keeps its command until a later load finds it
    // elsewhere.
    int active_simulation_command = 0;
    int project_output_command = 0;
    int output_file_command = 0;

    // The ProgID entry that reads a file by its name: ".cir" the live
    // simulation (with no file name), ".out" the listing filter, else the
    // first entry whose text names a matching pattern between parentheses,
    // as in "CSDF Files (*.csd;*.txt)". Empty when none.
    std::string ProgIdForFileName(const std::string& name, bool& use_file_name) const;

    // Writes the three built-in entries into the user's "InFilters".
    static void WriteBuiltInEntries();

private:
    void Add(const FilterEntry& entry);

    std::vector<FilterEntry> entries_;
};

// The ProgID of an entry: the text before "/ProjFile".
std::string ProgIdOfEntry(std::string_view entry);

// Reads the "InFilters" values of one profile root (empty when the key is
// missing). Names longer than 260 characters are left out; texts are cut at
// 260 bytes.
std::vector<FilterEntry> ReadFilterEntries(bool machine);

} // namespace viewerdlg
