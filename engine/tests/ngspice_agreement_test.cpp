// The suite against ngspice on the decks of tests/agreement: each deck is
// run as a user runs it, through the launcher in automatic mode, and through
// ngspice in batch mode, and what the two give must agree: the vectors of
// the raw files, the measurement results, the values that control blocks
// print and the Fourier tables. Broken netlists end an automatic run within
// seconds, with a failure status and the message on standard error.
//
// Numbers agree within 1e-9 relative. ngspice prints measurement results and
// Fourier tables with six or seven significant digits, so printed numbers
// also agree within what their digits can say (half a unit of the last
// significant digit of each, counting at least six); and values within 1e-15
// of each other agree whatever their size (round-off around zero).
#include "engine/tests/listing_reader.h"
#include "platform/process.h"
#include "script/script.h"
#include "testsupport/deck_agreement.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(KORVALEN_TEST_DATA).parent_path() / "agreement";
const fs::path kRoot = KORVALEN_ROOT_DIR;

using korvalen::test::kEventCeilingMs;
constexpr double kRelative = 1e-9;
constexpr double kAbsoluteFloor = 1e-15;

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string readText(const fs::path& path)
{
    return listing_test::readWhole(path.string()).value_or(std::string());
}

// The lines of a text that report errors, warnings or failed commands, to
// show beside a difference (at most a dozen).
std::string problemsIn(const std::string& text)
{
    std::string found;
    int count = 0;
    for (const std::string& line : listing_test::lines(text)) {
        const std::string low = lowered(line);
        const bool problem = low.find("error") != std::string::npos || low.find("warning") != std::string::npos ||
                             low.find("failed") != std::string::npos;
        if (problem && count++ < 12)
            found += "\n    | " + line;
    }
    return found.empty() ? " (none)" : found;
}

// How a program run ended, and what it wrote on its standard streams; a
// run is bounded and ends with whatever it started.
using RunResult = deckcheck::ProgramRun;
using deckcheck::runBounded;

// The launcher in automatic mode on a netlist, with a mailbox scope of its
// own, so that no other launcher (nor a hung one of an earlier case) meets it.
RunResult runLauncher(const fs::path& netlist, const std::string& scope)
{
    platform::StartOptions options;
    options.environment = {
        {"KORVALEN_SESSION", scope}, {"Marriksdir", kRoot.string()}, {"QT_QPA_PLATFORM", "offscreen"}};
    return runBounded((kRoot / "Marriks").string(), {"-automode", "-nographics", "-runspice", netlist.string()},
                      netlist.parent_path(), "marriks", kEventCeilingMs, options);
}

// The engine alone in automatic mode on a netlist, as the launcher starts
// it, with the netlist's own mailbox.
RunResult runEngine(const fs::path& netlist)
{
    return runBounded((kRoot / "sm" / "Tessaly4").string(),
                      {"-automode", "-nographics", "-uniquebill", "/xa", netlist.string()}, netlist.parent_path(),
                      "tessaly4", kEventCeilingMs);
}

// ngspice in batch mode, with its raw file when one is named. Its
// home is the deck's folder, so that no init file of the user's takes part.
RunResult runNgspice(const fs::path& netlist, const std::optional<fs::path>& raw)
{
    std::vector<std::string> arguments{"-b"};
    if (raw)
        arguments.insert(arguments.end(), {"-r", raw->string()});
    arguments.push_back(netlist.string());
    platform::StartOptions options;
    options.environment = {{"HOME", netlist.parent_path().string()}};
    return runBounded("ngspice", arguments, netlist.parent_path(), raw ? "ngspice-raw" : "ngspice", kEventCeilingMs,
                      options);
}

// A run that did not start or end is a failure that says which.
bool ranToTheEnd(const RunResult& run, const std::string& who)
{
    if (!run.ended) {
        ADD_FAILURE() << who << " did not end within " << kEventCeilingMs / 1000 << " s and was ended";
        return false;
    }
    if (run.exitCode == 127) {
        ADD_FAILURE() << who << " could not be started: " << run.errors
                      << (who == "ngspice" ? "\n  ngspice is not installed: tools/install-deps.sh installs it "
                                             "(the Debian package ngspice)"
                                           : "");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Raw files, read by the suite's own reader.

struct RawVector {
    std::string name;
    std::vector<std::complex<double>> values;
};

struct RawPlot {
    std::string type;  // "transient analysis", "dc transfer characteristic", ...
    std::string kind;  // "tran", "dc", ...
    std::string scale; // the name of its scale
    std::vector<RawVector> vectors;
};

// Every plot of a raw file, in the file's order; nothing when it cannot be read.
std::optional<std::vector<RawPlot>> readRawFile(const fs::path& path, std::string& said)
{
    script::StringSink sink;
    std::optional<script::ScriptSession> session(std::in_place, &sink);
    std::optional<std::vector<RawPlot>> plots;
    if (script::load_raw_file(path.string())) {
        plots.emplace();
        for (script::ScriptPlot* p = script::plot_list(); p != nullptr; p = p->next) {
            if (p == script::plot_constants())
                continue;
            const char* kind = script::plot_type_prefix(p->type_name);
            RawPlot plot{p->type_name, kind ? kind : p->type_name, p->default_scale ? p->default_scale->name : "", {}};
            for (script::ScriptVector* v = p->vectors; v != nullptr; v = v->next) {
                RawVector vector{v->name, {}};
                for (int k = 0; k < v->length; ++k)
                    vector.values.push_back(v->cxpart(k));
                plot.vectors.push_back(std::move(vector));
            }
            plots->push_back(std::move(plot));
        }
        std::reverse(plots->begin(), plots->end()); // the list holds the last plot first
    }
    session.reset();
    said = sink.transcript;
    return plots;
}

std::string vectorNames(const RawPlot& plot)
{
    std::string names;
    for (const RawVector& v : plot.vectors)
        names += (names.empty() ? "" : ", ") + v.name;
    return names;
}

std::string plotTypes(const std::vector<RawPlot>& plots)
{
    std::string types;
    for (const RawPlot& p : plots)
        types += (types.empty() ? "" : ", ") + p.type;
    return types.empty() ? "none" : types;
}

// Within 1e-9 relative, the rounding of printed numbers or the absolute floor.
bool valuesAgree(std::complex<double> expected, std::complex<double> actual, double rounding = 0)
{
    return std::abs(expected - actual) <= std::max({kRelative * std::abs(expected), rounding, kAbsoluteFloor});
}

std::string number(std::complex<double> value)
{
    char text[80];
    if (value.imag() == 0)
        std::snprintf(text, sizeof text, "%.16g", value.real());
    else
        std::snprintf(text, sizeof text, "%.16g%+.16gj", value.real(), value.imag());
    return text;
}

const RawVector* vectorNamed(const RawPlot& plot, const std::string& name)
{
    for (const RawVector& v : plot.vectors)
        if (lowered(v.name) == lowered(name))
            return &v;
    return nullptr;
}

// One vector of ngspice's raw file against the suite's vector of that name;
// the scales are compared whatever their names, by their real parts: in a
// complex plot ngspice writes whatever its memory held as the imaginary part
// of the (real) frequency.
void compareVector(const RawVector& expected, const RawPlot& ngspicePlot, const RawPlot& suitePlot,
                   const std::string& where)
{
    const bool isScale = expected.name == ngspicePlot.scale;
    const RawVector* found = vectorNamed(suitePlot, expected.name);
    if (found == nullptr && isScale)
        found = vectorNamed(suitePlot, suitePlot.scale);
    if (found == nullptr) {
        ADD_FAILURE() << where << ": ngspice's vector \"" << expected.name << "\" is not in the suite's raw file"
                      << " (its vectors: " << vectorNames(suitePlot) << ")";
        return;
    }
    if (found->values.size() != expected.values.size()) {
        ADD_FAILURE() << where << ", " << expected.name << ": " << found->values.size()
                      << " points in the suite's raw file, " << expected.values.size() << " in ngspice's";
        return;
    }
    std::size_t differing = 0, first = 0;
    for (std::size_t k = expected.values.size(); k-- > 0;) {
        const bool agree = isScale ? valuesAgree(expected.values[k].real(), found->values[k].real())
                                   : valuesAgree(expected.values[k], found->values[k]);
        if (!agree) {
            ++differing;
            first = k;
        }
    }
    if (differing > 0)
        ADD_FAILURE() << where << ", " << expected.name << ": " << differing << " of " << expected.values.size()
                      << " points differ; the first is point " << first << ": suite " << number(found->values[first])
                      << ", ngspice " << number(expected.values[first]);
}

// Every vector of every plot of ngspice's raw file is in the suite's raw
// file, the n-th plot of an analysis (tran, ac, ...) against the suite's n-th
// plot of that analysis.
void compareRawFiles(const std::vector<RawPlot>& ngspice, const std::vector<RawPlot>& suite)
{
    for (std::size_t p = 0; p < ngspice.size(); ++p) {
        const RawPlot& expected = ngspice[p];
        const auto sameKindBefore = std::count_if(ngspice.begin(), ngspice.begin() + static_cast<long>(p),
                                                  [&](const RawPlot& q) { return q.kind == expected.kind; });
        long seen = 0;
        const auto found = std::find_if(suite.begin(), suite.end(), [&](const RawPlot& q) {
            return q.kind == expected.kind && seen++ == sameKindBefore;
        });
        const std::string where = "plot \"" + expected.type + "\" #" + std::to_string(sameKindBefore + 1);
        if (found == suite.end()) {
            ADD_FAILURE() << where << " of ngspice's raw file is not in the suite's (its plots: " << plotTypes(suite)
                          << ")";
            continue;
        }
        for (const RawVector& v : expected.vectors)
            compareVector(v, expected, *found, where);
    }
}

// ---------------------------------------------------------------------------
// Printed values: "name = number" lines, in ngspice's output and in the listing.

struct PrintedValue {
    double value = 0;
    std::string text;    // as printed
    double rounding = 0; // at most how far the printed value is from the exact one
};

// The number at the start of a text, with a scale suffix or not ("6.9e-04",
// "639.587218905531u").
std::optional<PrintedValue> numberAt(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    if (!(in >> word))
        return std::nullopt;
    const std::optional<double> value = listing_test::spiceNumber(word);
    if (!value)
        return std::nullopt;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    const std::string numeral = word.substr(0, static_cast<std::size_t>(end - word.c_str()));
    return PrintedValue{*value, word, deckcheck::roundingOf(numeral, *value)};
}

// Every line "name = number" (the name in any case, any blanks around the
// equals sign), in order.
std::vector<PrintedValue> valuesNamed(const std::string& text, const std::string& name)
{
    std::vector<PrintedValue> values;
    const std::string wanted = lowered(name);
    for (const std::string& line : listing_test::lines(text)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || lowered(line.substr(start, wanted.size())) != wanted)
            continue;
        const std::size_t equals = line.find_first_not_of(" \t", start + wanted.size());
        if (equals == std::string::npos || line[equals] != '=')
            continue;
        if (const std::optional<PrintedValue> value = numberAt(line.substr(equals + 1)))
            values.push_back(*value);
    }
    return values;
}

bool printedAgree(const PrintedValue& ngspice, const PrintedValue& suite)
{
    // Two roundings of one value differ by at most the sum of their roundings.
    return valuesAgree(ngspice.value, suite.value, ngspice.rounding + suite.rounding);
}

// The first value of each measurement.
void compareMeasurements(const std::vector<std::string>& names, const std::string& ngspice, const std::string& listing)
{
    for (const std::string& name : names) {
        const std::vector<PrintedValue> expected = valuesNamed(ngspice, name);
        const std::vector<PrintedValue> actual = valuesNamed(listing, name);
        if (expected.empty()) {
            ADD_FAILURE() << "measurement " << name << ": ngspice printed no result (the deck is wrong)";
        } else if (actual.empty()) {
            ADD_FAILURE() << "measurement " << name << ": the listing has no result (ngspice: " << expected[0].text
                          << "); the listing's problems:" << problemsIn(listing);
        } else if (!printedAgree(expected[0], actual[0])) {
            ADD_FAILURE() << "measurement " << name << ": the listing says " << actual[0].text << ", ngspice "
                          << expected[0].text;
        }
    }
}

std::string joinedTexts(const std::vector<PrintedValue>& values)
{
    std::string texts;
    for (const PrintedValue& v : values)
        texts += " " + v.text;
    return texts;
}

// Every value the commands printed under each name, in order. What the
// commands printed ends the listing; the same name may stand before it (a
// vector of the operating point's values), so the listing's last values of
// the name are the printed ones.
void comparePrinted(const std::vector<std::string>& names, const std::string& ngspice, const std::string& listing)
{
    for (const std::string& name : names) {
        const std::vector<PrintedValue> expected = valuesNamed(ngspice, name);
        std::vector<PrintedValue> actual = valuesNamed(listing, name);
        if (expected.empty()) {
            ADD_FAILURE() << "printed " << name << ": ngspice printed nothing (the deck is wrong)";
            continue;
        }
        if (actual.size() < expected.size()) {
            ADD_FAILURE() << "printed " << name << ": the listing has " << actual.size() << " value(s)"
                          << joinedTexts(actual) << ", ngspice printed " << expected.size() << ":"
                          << joinedTexts(expected) << "\n  the listing's problems:" << problemsIn(listing);
            continue;
        }
        actual.erase(actual.begin(), actual.end() - static_cast<long>(expected.size()));
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (!printedAgree(expected[k], actual[k]))
                ADD_FAILURE() << "printed " << name << " (value " << k + 1 << " of " << expected.size()
                              << "): the listing says " << actual[k].text << ", ngspice " << expected[k].text;
        }
    }
}

// ngspice's Fourier table of a vector: "THD" and each harmonic's frequency,
// magnitude, phase, normalized magnitude and normalized phase, labelled.
std::vector<std::pair<std::string, PrintedValue>> fourierTable(const std::string& text, const std::string& vector)
{
    static const char* const kColumns[] = {"frequency", "magnitude", "phase", "normalized magnitude",
                                           "normalized phase"};
    std::vector<std::pair<std::string, PrintedValue>> table;
    const std::vector<std::string> lines = listing_test::lines(text);
    const std::string heading = "fourier analysis for " + lowered(vector) + ":";
    std::size_t i = 0;
    while (i < lines.size() && lowered(lines[i]).find(heading) == std::string::npos)
        ++i;
    if (i == lines.size())
        return table;
    for (++i; i < lines.size() && lines[i].rfind("--------", 0) != 0; ++i) {
        const std::size_t thd = lines[i].find("THD:");
        if (thd != std::string::npos)
            if (const std::optional<PrintedValue> value = numberAt(lines[i].substr(thd + 4)))
                table.emplace_back("THD", *value);
    }
    for (++i; i < lines.size(); ++i) {
        std::istringstream row(lines[i]);
        int harmonic = -1;
        if (!(row >> harmonic))
            break;
        std::string word;
        for (const char* column : kColumns) {
            const std::optional<PrintedValue> value = (row >> word) ? numberAt(word) : std::nullopt;
            if (!value)
                break;
            table.emplace_back("harmonic " + std::to_string(harmonic) + " " + column, *value);
        }
    }
    return table;
}

void compareFourier(const std::vector<std::string>& vectors, const std::string& ngspice, const std::string& listing)
{
    for (const std::string& vector : vectors) {
        const auto expected = fourierTable(ngspice, vector);
        const auto actual = fourierTable(listing, vector);
        if (expected.empty()) {
            ADD_FAILURE() << "Fourier analysis of " << vector << ": ngspice printed none (the deck is wrong)";
            continue;
        }
        if (actual.size() != expected.size()) {
            ADD_FAILURE() << "Fourier analysis of " << vector << ": the listing has " << actual.size()
                          << " values under \"Fourier analysis for " << vector << ":\", ngspice printed "
                          << expected.size() << "; the listing's problems:" << problemsIn(listing);
            continue;
        }
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (expected[k].first != actual[k].first || !printedAgree(expected[k].second, actual[k].second))
                ADD_FAILURE() << "Fourier analysis of " << vector << ", " << expected[k].first << ": the listing says "
                              << actual[k].first << " = " << actual[k].second.text << ", ngspice "
                              << expected[k].second.text;
        }
    }
}

// ---------------------------------------------------------------------------
// The corpus.

// What a case compares.
enum Compared : unsigned {
    kVectors = 1,      // every vector of ngspice's raw file
    kMeasurements = 2, // the named measurement results
    kPrinted = 4,      // every value the control block printed under the names
    kFourier = 8,      // the Fourier tables of the named vectors
    kFiles = 16,       // the files named "file:<name>" that the commands write, byte for byte
};

struct AgreementCase {
    const char* deck; // in tests/agreement
    unsigned compared;
    std::vector<std::string> names;
    std::vector<std::string> libraries; // bundled model libraries the deck includes
};

const AgreementCase kAgreementCases[] = {
    // What has always agreed: every analysis of a plain netlist with bundled
    // models, plain measurements, values printed after a control-block run.
    {"baseline_analyses.cir", kVectors, {}, {"bipolar.lib", "diodes.lib"}},
    {"baseline_measurements.cir", kMeasurements, {"tcross", "vmax", "vavg", "tfall"}, {}},
    {"baseline_printed.cir", kPrinted, {"v(out)[100]", "ratio"}, {}},
    // Control blocks, commands and measurements as ngspice reads them.
    {"loops_alter_temp.cir", kPrinted, {"v(out)[1]", "v(out)[5]", "v(out)[4]"}, {"diodes.lib"}},
    {"alterparam.cir", kPrinted, {"vfirst", "vsecond"}, {}},
    {"upper_case_commands.cir", kPrinted, {"gain[10]", "phase[10]", "v(out)[2]"}, {}},
    {"counter_loop.cir", kPrinted, {"v(2)"}, {}},
    {"continuation_lines.cir", kPrinted, {"doubled[2]", "v(in)[1]", "v(out)[1]"}, {}},
    {"comments.cir", kPrinted, {"v(out)[2]", "half[1]"}, {}},
    {"meas_after_control_run.cir", kMeasurements, {"tcross", "vmax", "vavg", "tfall"}, {}},
    {"meas_command.cir", kMeasurements, {"tdelay", "vpeak", "vat"}, {}},
    {"meas_param.cir", kMeasurements, {"tskew", "vlate"}, {}},
    {"meas_quoted.cir", kMeasurements, {"trise", "vlate", "vmin", "tdelay"}, {}},
    {"meas_spaced_at.cir", kMeasurements, {"vout10k", "ph10k", "fcut"}, {}},
    {"meas_ac_upper_case.cir", kMeasurements, {"gain", "out_re", "out_im", "out_mag", "out_ph", "f3db"}, {}},
    {"fourier.cir", kVectors | kFourier, {"v(out)"}, {"diodes.lib"}},
    {"branch_print.cir", kPrinted, {"v1#branch", "vsense#branch", "a1#branch_1_0", "total"}, {}},
    {"xspice_vectors.cir", kVectors, {}, {}},
    // Netlists that ngspice takes and the preprocessor passes on.
    {"netlist_comments.cir", kVectors, {}, {}},
    {"vdmos_three_terminal.cir", kVectors, {}, {}},
    {"binned_models.cir", kVectors, {}, {}},
    {"subckt_params_without_keyword.cir", kVectors, {}, {}},
    {"instance_params_spaced.cir", kVectors, {}, {}},
    {"subckt_default_from_param.cir", kVectors, {}, {}},
    {"temper_in_braces.cir", kVectors, {}, {}},
};

std::string stemOf(const char* deck)
{
    return fs::path(deck).stem().string();
}

// Cases show as their decks in the test log.
void PrintTo(const AgreementCase& c, std::ostream* out)
{
    *out << c.deck;
}

// A scratch folder per test, with a fresh copy of the deck in each of the
// named subfolders (and of the bundled libraries it includes).
class CorpusRun {
public:
    explicit CorpusRun(const std::string& name)
        : folder_(fs::temp_directory_path() / ("ngspice-agreement-" + std::to_string(::getpid()) + "-" + name))
    {
        fs::remove_all(folder_);
    }
    ~CorpusRun()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    CorpusRun(const CorpusRun&) = delete;
    CorpusRun& operator=(const CorpusRun&) = delete;

    fs::path copyDeck(const char* deck, const std::string& subfolder, const std::vector<std::string>& libraries = {})
    {
        const fs::path target = folder_ / subfolder;
        fs::create_directories(target);
        fs::copy_file(kCorpus / deck, target / deck);
        for (const std::string& library : libraries)
            fs::copy_file(kRoot / "pr" / library, target / library);
        return target / deck;
    }

    // A mailbox scope of the launcher's own for a case of a table (at most
    // 32 characters).
    template <class Case, std::size_t N>
    static std::string scope(const Case (&table)[N], const Case& c)
    {
        const auto found = std::find_if(std::begin(table), std::end(table),
                                        [&](const Case& t) { return std::string(t.deck) == c.deck; });
        return "corpus-" + std::to_string(::getpid()) + "-" + std::to_string(found - std::begin(table)) +
               (std::is_same_v<Case, AgreementCase> ? "a" : "b");
    }

    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// The vectors of ngspice's raw file for the deck against the suite's.
void compareWithNgspiceRawFile(const AgreementCase& c, CorpusRun& run, const fs::path& suiteDeck,
                               const std::string& listing)
{
    const fs::path ngspiceDeck = run.copyDeck(c.deck, "ngspice-raw", c.libraries);
    const fs::path ngspiceRaw = ngspiceDeck.parent_path() / "ngspice.raw";
    const RunResult reference = runNgspice(ngspiceDeck, ngspiceRaw);
    if (!ranToTheEnd(reference, "ngspice"))
        return;
    std::string said;
    const auto expected = readRawFile(ngspiceRaw, said);
    ASSERT_TRUE(expected && !expected->empty())
        << "ngspice wrote no raw file (the deck is wrong): " << said << reference.output << reference.errors;
    const auto actual = readRawFile(fs::path(suiteDeck).replace_extension(".raw"), said);
    if (!actual)
        ADD_FAILURE() << "the suite's raw file cannot be read: " << said
                      << "\nthe listing's problems:" << problemsIn(listing);
    else
        compareRawFiles(*expected, *actual);
}

// What ngspice prints for the deck against the suite's listing. With a raw
// file named, ngspice in batch mode measures nothing and makes no Fourier
// analysis: these come from a run without one.
void compareWithNgspiceOutput(const AgreementCase& c, CorpusRun& run, const std::string& listing)
{
    const fs::path ngspiceDeck = run.copyDeck(c.deck, "ngspice", c.libraries);
    const RunResult reference = runNgspice(ngspiceDeck, std::nullopt);
    if (!ranToTheEnd(reference, "ngspice"))
        return;
    // In batch mode ngspice calls a "plot" an internal error of its printer
    // device; that is no fault of the deck.
    std::string said = lowered(reference.output + reference.errors);
    const std::string plotInBatch = "error: (internal)  this operation is not defined for display type printeronly.";
    for (std::size_t at = said.find(plotInBatch); at != std::string::npos; at = said.find(plotInBatch))
        said.erase(at, plotInBatch.size());
    EXPECT_EQ(said.find("error"), std::string::npos)
        << "ngspice reported an error on this deck (the deck is wrong):" << problemsIn(said);
    if (c.compared & kMeasurements)
        compareMeasurements(c.names, reference.output, listing);
    if (c.compared & kPrinted)
        comparePrinted(c.names, reference.output, listing);
    if (c.compared & kFourier)
        compareFourier(c.names, reference.output, listing);
}

// The files the commands wrote beside the deck against ngspice's.
void compareWrittenFiles(const std::vector<std::string>& names, const fs::path& suiteFolder,
                         const fs::path& ngspiceFolder)
{
    for (const std::string& name : names) {
        const std::optional<std::string> expected = listing_test::readWhole((ngspiceFolder / name).string());
        const std::optional<std::string> written = listing_test::readWhole((suiteFolder / name).string());
        if (!expected) {
            ADD_FAILURE() << name << ": ngspice wrote no such file (the deck is wrong)";
            continue;
        }
        if (!written)
            ADD_FAILURE() << name << ": the suite's run wrote no such file";
        else
            EXPECT_EQ(*written, *expected) << name;
    }
}

// A run of the suite on a case's deck (copied into the run's "suite"
// folder) against ngspice's: the run's end, then what the case compares.
void checkAgainstNgspice(const AgreementCase& c, CorpusRun& run, const fs::path& suiteDeck, const RunResult& suite,
                         const std::string& who, const std::vector<std::string>& files = {})
{
    if (!ranToTheEnd(suite, who))
        return;
    const std::string listing = readText(fs::path(suiteDeck).replace_extension(".out"));
    EXPECT_EQ(suite.exitCode, 0) << "the automatic run failed; its standard error:\n"
                                 << suite.errors << "\nthe listing's problems:" << problemsIn(listing);
    if (c.compared & kVectors)
        compareWithNgspiceRawFile(c, run, suiteDeck, listing);
    if (c.compared & (kMeasurements | kPrinted | kFourier))
        compareWithNgspiceOutput(c, run, listing);
    if (c.compared & kFiles)
        compareWrittenFiles(files, suiteDeck.parent_path(), run.folder() / "ngspice");
}

class NgspiceAgreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(NgspiceAgreement, SuiteGivesWhatNgspiceGives)
{
    const AgreementCase& c = GetParam();
    CorpusRun run(stemOf(c.deck));
    const fs::path suiteDeck = run.copyDeck(c.deck, "suite", c.libraries);
    const RunResult suite = runLauncher(suiteDeck, CorpusRun::scope(kAgreementCases, c));
    checkAgainstNgspice(c, run, suiteDeck, suite, "the launcher (Marriks -automode)");
}

INSTANTIATE_TEST_SUITE_P(Corpus, NgspiceAgreement, ::testing::ValuesIn(kAgreementCases),
                         [](const ::testing::TestParamInfo<AgreementCase>& test) { return stemOf(test.param.deck); });

// ---------------------------------------------------------------------------
// Decks whose command blocks mean what they mean to ngspice (its functions,
// variables, vector names and commands), run by the engine alone
// (Tessaly4 -automode) and through the launcher, against ngspice -b.

const AgreementCase kBlockCases[] = {
    // ".meas" results are parameters of later statements; quoted expressions.
    {"meas_param_expressions.cir", kMeasurements, {"fval", "yadd", "vtest", "vhalf"}, {}},
    // Noise in V and, with sqrnoise, in V^2; the spectrum keeps its name.
    {"noise_sqrnoise.cir", kPrinted, {"onoise_total", "onoise_spectrum[0]"}, {}},
    {"alter_vector.cir", kPrinted, {"first", "second"}, {}},
    {"probe_alli.cir", kVectors | kPrinted, {"i(r1)"}, {}},
    // mean, log (natural), deriv, vecmax, integ, ?:, define, linearize, remzerovec.
    {"control_functions.cir",
     kPrinted,
     {"vmean", "ln100", "slope[100]", "peak", "area[150]", "cond", "tw", "lin50", "length(v(out))"},
     {}},
    // plot shows nothing in a run without graphics, and changes no data.
    {"plot_without_graphics.cir", kPrinted, {"dc1.v(2)[3]", "dc3.v(2)[3]", "v(2)[2]"}, {}},
    {"csparam_loop.cir", kPrinted, {"v(2)"}, {}},
    // Device vectors, and a pre_ command that acts before the circuit is read.
    {"device_vectors_pre.cir", kPrinted, {"@q1[gm]", "@q1[gpi]", "@q1[cpi]", "gmq", "mark"}, {}},
    // A circuit that the commands build line by line and run.
    {"circbyline_circuit.cir", kPrinted, {"v(2)", "i(v1)"}, {}},
    // wrdata's file; a quit ends the commands (what follows it never runs).
    {"wrdata_quit.cir", kPrinted | kFiles, {"last", "file:wrdata_out.txt"}, {}},
};

enum class Runner { Engine, Launcher };

using BlockRun = std::tuple<Runner, AgreementCase>;

class CommandBlockAgreement : public ::testing::TestWithParam<BlockRun> {};

TEST_P(CommandBlockAgreement, RunGivesWhatNgspiceGives)
{
    const Runner runner = std::get<0>(GetParam());
    // The names of files apart from those of printed values.
    AgreementCase c = std::get<1>(GetParam());
    std::vector<std::string> files;
    for (auto name = c.names.begin(); name != c.names.end();) {
        if (name->rfind("file:", 0) == 0) {
            files.push_back(name->substr(5));
            name = c.names.erase(name);
        } else {
            ++name;
        }
    }
    CorpusRun run((runner == Runner::Engine ? "engine-" : "launcher-") + stemOf(c.deck));
    const fs::path suiteDeck = run.copyDeck(c.deck, "suite", c.libraries);
    const RunResult suite = runner == Runner::Engine ? runEngine(suiteDeck)
                                                     : runLauncher(suiteDeck, CorpusRun::scope(kBlockCases, c) + "l");
    checkAgainstNgspice(
        c, run, suiteDeck, suite,
        runner == Runner::Engine ? "the engine (Tessaly4 -automode)" : "the launcher (Marriks -automode)", files);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CommandBlockAgreement,
                         ::testing::Combine(::testing::Values(Runner::Engine, Runner::Launcher),
                                            ::testing::ValuesIn(kBlockCases)),
                         [](const ::testing::TestParamInfo<BlockRun>& test) {
                             return (std::get<0>(test.param) == Runner::Engine ? "engine_" : "launcher_") +
                                    stemOf(std::get<1>(test.param).deck);
                         });

// ---------------------------------------------------------------------------
// Broken netlists.

struct BrokenCase {
    const char* deck;  // in tests/agreement
    const char* named; // what standard error names (any case)
};

const BrokenCase kBrokenCases[] = {
    {"broken_unresolved_model.cir", "NOSUCHDIODE"},
    {"broken_missing_parameter.cir", "missing parameter"},
    {"broken_missing_include.cir", "nosuch_models.lib"},
    {"broken_ngspice_syntax.cir", "TSTOP"},
};

void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.deck;
}

class BrokenNetlist : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenNetlist, AutomaticRunEndsWithAFailureAndTheMessage)
{
    const BrokenCase& c = GetParam();
    CorpusRun run(stemOf(c.deck));
    const fs::path deck = run.copyDeck(c.deck, "suite");
    const RunResult result = runLauncher(deck, CorpusRun::scope(kBrokenCases, c));
    ASSERT_TRUE(result.ended) << "the automatic run did not end within " << kEventCeilingMs / 1000
                              << " s; its standard error so far:\n"
                              << result.errors;
    EXPECT_NE(result.exitCode, 0) << "the automatic run of a broken netlist ended with status 0; standard error:\n"
                                  << result.errors;
    EXPECT_TRUE(lowered(result.errors).find(lowered(c.named)) != std::string::npos)
        << "standard error does not name \"" << c.named << "\"; it says:\n"
        << result.errors;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BrokenNetlist, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& test) { return stemOf(test.param.deck); });

// The comparison of printed numbers itself: as far as the digits of both
// say, and no farther ("1" from a printer that drops trailing zeros is not
// 1.5; a value with a scale suffix is its scaled value).
TEST(PrintedNumbers, AgreeAsFarAsTheirDigitsSay)
{
    const struct {
        const char* ngspice;
        const char* suite;
        bool agree;
    } cases[] = {
        {"tcross              =   6.93649e-04", "TCROSS              =  6.936486e-04", true},
        {"tcross              =   6.93649e-04", "TCROSS = 6.936486224771932e-04", true},
        {"tcross              =   6.93649e-04", "TCROSS = 6.936510000000000e-04", false},
        {"v(out)[5] = 6.395872189055310e-04", "v(out)[5] = 639.587218905531u", true},
        {"v(out)[5] = 6.395872189055310e-04", "v(out)[5] = 639.587218u", false},
        {"vsecond = 1.500000000000000e+00", "vsecond = 1", false},
        {"vfirst = 1.000000000000000e+00", "vfirst = 1", true},
        {"total = 0.000000000000000e+00", "total = 1e-16", true},
        {"total = 0.000000000000000e+00", "total = 1e-12", false},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.ngspice).substr(0, std::string(c.ngspice).find_first_of(" ="));
        const std::vector<PrintedValue> expected = valuesNamed(c.ngspice, name);
        const std::vector<PrintedValue> actual = valuesNamed(c.suite, name);
        ASSERT_EQ(expected.size(), 1u) << c.ngspice;
        ASSERT_EQ(actual.size(), 1u) << c.suite;
        EXPECT_EQ(printedAgree(expected[0], actual[0]), c.agree) << c.ngspice << " | " << c.suite;
    }
}

} // namespace
