/*
 * Keeps each sweep step's engine output apart by copying it under a numbered name in the circuit's
 * folder. The naming functions and KeepSweepStep share one name builder, whose pattern isStepFile
 * must go on matching, or RemoveSweepSteps would miss kept files. KeepSweepStep has to run before
 * the next engine run overwrites the source files.
 */
#include "launcher/sweep_steps.h"

#include "launcher/optimizer_pass.h"
#include "launcher/prep_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace launcher {

namespace fs = std::filesystem;

namespace {

std::string stepName(const std::string& prepared, int step, const char* extension)
{
    return OptBaseName(prepared) + "\\S" + std::to_string(step) + extension;
}

// "S<digits>.out" or "S<digits>.raw".
bool isStepFile(const std::string& name)
{
    const std::size_t dot = name.find('.');
    // The size test comes first, so an empty name never reaches name[0]. "S.out" has its dot at 1
    // and is refused here, since all_of would accept an empty number.
    if (name.size() < 3 || name[0] != 'S' || dot == std::string::npos || dot < 2)
        return false;
    const std::string number = name.substr(1, dot - 1);
    const std::string extension = name.substr(dot);
    return std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) &&
           (extension == ".out" || extension == ".raw");
}

bool copyStepFile(const fs::path& from, const fs::path& to, std::string& error)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        error = "Can't keep " + from.string() + " as " + to.string() + ": " + ec.message();
    return !ec;
}

} // namespace

bool IsSweep(const OptimizerState& batch)
{
    // The second flag counts only when two values vary: with count 1, sweep1 alone decides.
    return batch.sweep1 && (batch.count < 2 || batch.sweep2);
}

std::string SweepStepListingName(const std::string& prepared, int step)
{
    return stepName(prepared, step, ".out");
}

std::string SweepStepRawName(const std::string& prepared, int step)
{
    return stepName(prepared, step, ".raw");
}

void RemoveSweepSteps(const PrepRun& run, const std::string& prepared)
{
    std::error_code ec;
    const fs::path folder = PrepNativePath(run, OptBaseName(prepared));
    // Paths are gathered before anything is deleted, so the folder doesn't change under the
    // iterator. A missing folder sets ec and leaves the list empty.
    std::vector<fs::path> steps;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (isStepFile(it->path().filename().string()))
            steps.push_back(it->path());
    for (const fs::path& step : steps)
        fs::remove(step, ec);
}

bool KeepSweepStep(const PrepRun& run, const std::string& prepared, int step, bool listingWritten, std::string& error)
{
    const std::string base = OptBaseName(prepared);
    const fs::path listing = PrepNativePath(run, base + ".out");
    const fs::path raw = PrepNativePath(run, base + ".raw");
    const fs::path keptListing = PrepNativePath(run, SweepStepListingName(prepared, step));
    const fs::path keptRaw = PrepNativePath(run, SweepStepRawName(prepared, step));
    std::error_code ec;
    // Old copies go before the listingWritten test, so a step without output ends with no files.
    fs::remove(keptListing, ec);
    fs::remove(keptRaw, ec);
    if (!listingWritten)
        return true;
    fs::create_directories(keptListing.parent_path(), ec);
    if (ec) {
        error = "Can't make the folder " + keptListing.parent_path().string() + ": " + ec.message();
        return false;
    }
    if (!copyStepFile(listing, keptListing, error))
        return false;
    // The raw file is optional: without one, the listing alone makes the step kept.
    return !fs::exists(raw, ec) || copyStepFile(raw, keptRaw, error);
}

} // namespace launcher
