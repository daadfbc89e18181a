// Results of a Monte Carlo or optimiser batch: the batch listing holds one
// block of lines per run (blocks separated by empty lines), one line per
// measured quantity; the collection turns it into tables of all runs.
#pragma once

#include <string>
#include <vector>

namespace launcher {

struct PrepRun;

struct ResultIndex {
    std::vector<std::string> labels;            // from the first block
    std::vector<std::vector<std::string>> runs; // per block: the first number of each line
};

// The listing of the batch: "<circuit>\<circuit>.O1" for the circuit name
// without its extension, or the optimiser's listing when one is given.
std::string FirstResultPath(const std::string& circuitName, const std::string& optimizerListing = {});

// Reads the listing; false after "Can't open %s to get data".
bool IndexResultListing(PrepRun& run, const std::string& listingPath, ResultIndex& index);
// The same for the text of a listing.
ResultIndex IndexResultText(const std::string& listingText);
// The tables of the ".out" files: five quantities to a table, one row per
// run that has a value among them. Rows of runs without one are left out,
// so that the tables grow with the values read, never with labels times runs.
std::string FormatResultTables(const std::string& analysisName, const std::string& preparedNetlist,
                               const ResultIndex& index);

// Writes the tables to the prepared netlist's ".out" and, with the Monte
// option, to "monte.out" in the case folder. False after a message.
bool CollectMonteCarloResults(PrepRun& run, const std::string& analysisName, const std::string& listingPath,
                              const std::string& preparedNetlist, bool monteOption);

} // namespace launcher
