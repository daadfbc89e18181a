/*
 * Runs the check or the repair over the files named on a command line and turns the results into
 * printed lines and one exit status. RunDdbCheck reads the whole argument list first, then hands
 * the files one by one to checkOne or repairOne, which write to the output stream and return a
 * DdbCheckExit. worse folds these into the status of the run, so the files after a bad one are
 * still handled.
 */
#include "pcbbridge/ddb_check_command.h"

#include "pcbbridge/ddb_check.h"

#include "platform/paths.h"

namespace ddb {

namespace {

constexpr const char* kUsage = "usage: ddbcheck [--repair] FILE...\n"
                               "Checks design database files: every block accounted for once, the index in\n"
                               "order, the records and slot lists consistent.\n"
                               "  --repair  take back the changes of a writer that died (from its journal),\n"
                               "            and clear the flags of a file that checks sound\n"
                               "Exit status: 0 sound, 1 damage found, 2 bad usage or a file that cannot be\n"
                               "read, 3 flags set (run with --repair) or a writer is changing the file.\n";

// The enum's numbers serve as the ranking, so a new status needs a number that fits it: Damaged
// (1) and Flagged (3) give Flagged, and Sound (0) gives way to the others.
DdbCheckExit worse(DdbCheckExit a, DdbCheckExit b)
{
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

void printFindings(std::ostream& out, const std::string& file, const DdbCheckReport& report)
{
    const char* kind = report.database ? ": damage: " : ": cannot be read: ";
    for (const std::string& error : report.errors)
        out << file << kind << error << "\n";
    for (const std::string& note : report.notes)
        out << file << ": note: " << note << "\n";
}

DdbCheckExit checkOne(const std::string& file, std::ostream& out)
{
    DdbCheckReport report;
    bool sound = DdbCheckFile(platform::nativePathForEitherForm(file), report);
    printFindings(out, file, report);
    if (!sound)
        return report.database ? DdbCheckExit::Damaged : DdbCheckExit::Unusable;
    out << file << ": sound, " << report.index_entries << " elements, index depth " << report.index_depth << "\n";
    return report.flags_set ? DdbCheckExit::Flagged : DdbCheckExit::Sound;
}

DdbCheckExit repairOne(const std::string& file, std::ostream& out)
{
    // A file table of its own for each file, so the error code read below comes from this file and
    // not from one before it.
    DdbFiles files;
    DdbCheckReport report;
    DdbRecovery recovery = DdbRecovery::Clean;
    int result = DdbRepairFile(files, file, report, recovery);
    // Printed before the result is looked at, because the journal may have been played back even
    // when the repair then fails.
    if (recovery == DdbRecovery::RolledBack)
        out << file << ": took back the changes of a writer that died\n";
    if (result == 0) {
        out << file << ": sound, " << report.index_entries << " elements" << (report.flags_set ? ", flags cleared" : "")
            << "\n";
        return DdbCheckExit::Sound;
    }
    printFindings(out, file, report);
    switch (files.Error().code) {
    case DdbError::Inconsistent:
        // The code alone does not tell damage from a busy file; whether the check left findings
        // decides it.
        if (report.errors.empty()) {
            out << file << ": a writer is changing the file\n";
            return DdbCheckExit::Flagged;
        }
        return DdbCheckExit::Damaged;
    default:
        out << file << ": cannot be read (error " << static_cast<int>(files.Error().code) << ")\n";
        return DdbCheckExit::Unusable;
    }
}

} // namespace

DdbCheckExit RunDdbCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    bool repair = false;
    std::vector<std::string> files;
    // No file is touched in this loop, so an unknown option at the end stops the run before the
    // first file, and --repair also holds for files named ahead of it.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            out << kUsage;
            return DdbCheckExit::Sound;
        }
        if (argument == "--repair")
            repair = true;
        else if (!argument.empty() && argument[0] == '-')
            return err << "ddbcheck: unknown option '" << argument << "' (see --help)\n", DdbCheckExit::Unusable;
        else
            files.push_back(argument);
    }
    if (files.empty()) {
        err << kUsage;
        return DdbCheckExit::Unusable;
    }
    DdbCheckExit exit = DdbCheckExit::Sound;
    for (const std::string& file : files)
        exit = worse(exit, repair ? repairOne(file, out) : checkOne(file, out));
    return exit;
}

} // namespace ddb
