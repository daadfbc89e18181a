/*
 * Answers queries about the plots and vectors of an output listing from an index that is kept as
 * long as the file's stamp stays the same. Such a query goes through refreshIndex first; scanPlot
 * then matches the printed names with table columns under the category mask. A data call resolves
 * its axis names, plans a table and column for each axis and reads each table once. Rows come from
 * the companion raw file when sampled rows agree with the listing, else from cached columns or,
 * for a table too large to cache, straight from the text.
 */
#include "filters/pellmark/pellmark_reader.h"

#include "filters/pellmark/listing_names.h"
#include "filters/pellmark/listing_rows.h"

#include "common/text_utils.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace filters {

namespace {

// The position is the bit number SetFilters sets, so the order must stay that of the bits in
// listing_category.
constexpr std::array<std::string_view, 5> kCategoryNames = {"Voltages", "Currents", "Powers", "Subcircuits", "Other"};
// This flag and the next are appended as the last byte of a vector-list entry.
constexpr char kComplexFlag = '\x01';
constexpr char kScaleFlag = '\x04';

// x and z: a printed name in either form, else
// the name as given: a scale, "*", or anything else a table may hold.
std::string resolveOther(const std::vector<std::string>& printed, const std::string& name)
{
    // Whatever starts with '*' passes unchanged, but planAxes gives a meaning to "*" alone; a
    // longer one is searched as a column name.
    if (name.empty() || name[0] == '*')
        return name;
    const std::string* found = findPrintedName(printed, name);
    return found != nullptr ? *found : name;
}

bool plotMatches(const std::string& keyword, const std::string& plot)
{
    // A "DISTO" request covers the three products, so it matches plot "DISTO2"; a request "DISTO1"
    // matches only itself.
    return keyword == plot || (keyword == "DISTO" && plot.rfind("DISTO", 0) == 0);
}

std::string formatModified(std::int64_t seconds)
{
    // Fixed English names keep the text independent of the process locale.
    static constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                            "May",       "June",     "July",     "August",
                                                            "September", "October",  "November", "December"};
    const auto when = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The month indexes kMonths below, so one out of range gives an empty text, as a failed
    // conversion does.
    if (localtime_r(&when, &local) == nullptr || local.tm_mon < 0 || local.tm_mon > 11)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d, %04d %02d:%02d:%02d", kMonths[static_cast<std::size_t>(local.tm_mon)],
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

// printed and tableOf run in parallel. entries does not: it leaves out a printed scale that stands
// in column 0 and ends with the flagged scale instead.
struct CPellmarkReader::PlotScan {
    std::vector<std::string> printed; // the printed names found in the tables
    std::vector<std::size_t> tableOf; // the table of each
    std::vector<std::string> entries; // the vector list
    // The first header word of the table that holds the first listed name.
    std::string scale;
    // True as soon as one listed column is complex.
    bool complex = false;
};

// Where the values of one axis come from. table indexes the index's tables and column that table's
// header words; both are -1 until located. A complex axis reads its column and the one after it.
struct CPellmarkReader::AxisPlan {
    std::string name; // empty: the axis is not in use
    int table = -1;
    int column = -1;
    bool complex = false;
    std::int32_t unitCode = 0;
};

CPellmarkReader::CPellmarkReader() : mask_(listing_category::All) {}

CPellmarkReader::~CPellmarkReader() = default;

// Forgets all that was known of the previous file before trying the new one, so a failed load
// never leaves an old index behind. nativePath_ stays set when only the opening or indexing fails,
// so a later query tries the file again.
long CPellmarkReader::Load(const std::string& fileName)
{
    source_ = fileName;
    nativePath_.clear();
    index_.reset();
    columns_.reset();
    raw_.reset();
    // The dialog is asked only when no name was given; an empty answer, or no chooser at all, ends
    // below as Cancelled.
    if (source_.empty() && chooser_) {
        ListingFileDialog dialog;
        dialog.initialFolder = basePath_;
        source_ = chooser_(dialog);
    }
    if (source_.empty())
        return Cancelled;
    nativePath_ = platform::nativePathFor(source_);
    const ListingFile file(nativePath_);
    // Only tells the user; whether the load goes on is decided by the isOpen test below.
    if (file.notRegularFile())
        platform::messages().show("File " + source_ + " is not a regular file.", "Plotvane", platform::mb::IconWarning);
    if (!file.isOpen())
        return OpenFailed;
    if (file.stamp().size == 0) {
        platform::messages().show("File " + source_ + " is empty.", "Plotvane", platform::mb::IconWarning);
        return InvalidFormat;
    }
    try {
        // Built in a local and moved to index_ only when complete, so that a failed build cannot
        // leave half an index.
        ListingIndex index;
        if (!buildListingIndex(file, ListingFile(companionRawPath(nativePath_)), index)) {
            // The build also fails on a read error; only the overlong line gets a message. The
            // shift by 20 turns bytes into MB.
            if (holdsOverlongLine(file))
                platform::messages().show("File " + source_ + " has a line longer than " +
                                              std::to_string(ListingLines::kMaxLineLength >> 20) +
                                              " MB: it is not read.",
                                          "Plotvane", platform::mb::IconWarning);
            return InvalidFormat;
        }
        index_ = std::move(index);
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    return Ok;
}

// Opens the file anew and hands it to the caller, so the stamp compared here and the rows read
// afterwards belong to the same open file. After Ok, index_ is set and describes that file; the
// callers dereference it on that ground.
long CPellmarkReader::refreshIndex(std::unique_ptr<ListingFile>& file)
{
    // The path is empty before the first Load and after a cancelled one.
    if (nativePath_.empty())
        return OpenFailed;
    file = std::make_unique<ListingFile>(nativePath_);
    if (!file->isOpen()) {
        index_.reset();
        columns_.reset();
        return OpenFailed;
    }
    // An unchanged stamp keeps the index and with it the cached columns and the raw file's
    // pairing.
    if (index_ && index_->stamp == file->stamp())
        return Ok;
    // The cached columns and the raw pairing name tables by their position in the index, so they
    // must go together with it.
    index_.reset();
    columns_.reset();
    raw_.reset();
    ListingIndex index;
    if (!buildListingIndex(*file, ListingFile(companionRawPath(nativePath_)), index))
        return InvalidFormat;
    index_ = std::move(index);
    return Ok;
}

long CPellmarkReader::Plots(std::string& list)
{
    list.clear();
    // Listing the plots selects all categories again, so a client has to call SetFilters after
    // Plots, not before.
    mask_ = listing_category::All;
    std::unique_ptr<ListingFile> file;
    // Whatever the reason for the failure, it is reported as NoData here.
    if (refreshIndex(file) != Ok)
        return NoData;
    std::vector<std::string> plots;
    std::unordered_set<std::string> seen;
    // Keeps the order of first appearance and drops repeats.
    const auto add = [&](const std::string& plot) {
        if (seen.insert(plot).second)
            plots.push_back(plot);
    };
    for (const ListingPrint& print : index_->prints) {
        if (print.keyword == "DISTO") {
            // One "DISTO" request yields three plots; plotMatches leads each of them back to it.
            for (const char* product : {"DISTO1", "DISTO2", "DISTO3"})
                add(product);
        } else {
            add(print.keyword);
        }
    }
    list = JoinLines(plots);
    return plots.empty() ? NoData : Ok;
}

// Names differing only in case are both kept here; scanPlot drops the second. Needs index_ to be
// set.
std::vector<std::string> CPellmarkReader::printedNames(const std::string& plot) const
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const ListingPrint& print : index_->prints)
        if (plotMatches(print.keyword, plot))
            for (const std::string& name : print.names)
                if (seen.insert(name).second)
                    names.push_back(name);
    return names;
}

// Collects the printed names that have a column in one of the plot's tables and pass the category
// mask. The printed requests give the order and spelling, the tables the place. Without an index
// or for an unknown plot the scan is empty.
CPellmarkReader::PlotScan CPellmarkReader::scanPlot(const std::string& plot) const
{
    PlotScan scan;
    const std::uint32_t bit = listingTitleBit(plot);
    if (!index_ || bit == 0)
        return scan;
    // Where each header word (lower-cased) first stands in the plot's tables.
    std::unordered_map<std::string, std::pair<std::size_t, int>> firstPlace;
    const std::vector<ListingTable>& tables = index_->tables;
    // try_emplace never overwrites, so the earliest table, and in it the leftmost column, wins for
    // a repeated word.
    for (std::size_t t = 0; t < tables.size(); ++t)
        if ((tables[t].titles & bit) != 0)
            for (std::size_t w = 0; w < tables[t].words.size(); ++w)
                firstPlace.try_emplace(platform::asciiLower(tables[t].words[w]), t, static_cast<int>(w));
    for (const std::string& name : printedNames(plot)) {
        // Every category bit of a name has to be selected below: "x1:v(3)" with bits 0x09 under
        // mask 0x03 (voltages and currents) leaves 0x08 and is not listed.
        const auto place = firstPlace.find(platform::asciiLower(name));
        // A name ending in a control byte would read as a flag in the list.
        if (name.empty() || place == firstPlace.end() || (index_->categoryBits(name) & ~mask_) != 0 ||
            static_cast<unsigned char>(name.back()) < 0x21)
            continue;
        const auto [t, column] = place->second;
        // A column is listed once: the engine echoes its print lines with the
        // names as it heads its columns ("I(VIN)" beside "i(vin)").
        firstPlace.erase(place);
        // Has to come before the push_back, since an empty list is what marks the first name.
        if (scan.printed.empty())
            scan.scale = tables[t].words.front();
        scan.printed.push_back(name);
        scan.tableOf.push_back(t);
        // A printed scale is listed once, as the scale.
        if (column > 0) {
            const bool complex = tables[t].complexAt(column);
            scan.complex = scan.complex || complex;
            scan.entries.push_back(clientNameForm(name) + (complex ? std::string(1, kComplexFlag) : ""));
        }
    }
    // The scale comes last and is not tested against the mask, so it is listed even when its own
    // category is deselected.
    if (!scan.scale.empty())
        scan.entries.push_back(scan.scale + kScaleFlag);
    return scan;
}

long CPellmarkReader::Vectors(const std::string& plot, std::string& list)
{
    list.clear();
    std::unique_ptr<ListingFile> file;
    if (refreshIndex(file) != Ok)
        return NoData;
    const PlotScan scan = scanPlot(plot);
    // Tests the names, not the entries: a plot whose only listed name is its scale still succeeds,
    // with the scale as the single entry.
    if (scan.printed.empty())
        return NoData;
    list = JoinLines(scan.entries);
    return Ok;
}

std::string CPellmarkReader::UsableFilters() const
{
    // The same words in the same order as kCategoryNames; SetFilters compares its lines with those
    // exactly, case included.
    return "Voltages\nCurrents\nPowers\nSubcircuits\nOther";
}

std::string CPellmarkReader::RecommendedFilters() const
{
    return "TTFFT";
}

void CPellmarkReader::SetFilters(const std::string& filters)
{
    // Starts from none, so the new list replaces the old selection; lines that equal no category
    // name are passed over.
    mask_ = 0;
    std::vector<std::string> lines;
    SplitLines(filters.c_str(), lines);
    for (const std::string& line : lines)
        for (std::size_t c = 0; c < kCategoryNames.size(); ++c)
            if (line == kCategoryNames[c])
                mask_ |= 1u << c;
}

// Modifiers are offered only when a complex column is among the names the present mask lets
// through, so SetFilters can change the answer.
std::string CPellmarkReader::UsableModifiers(const std::string& plot)
{
    std::unique_ptr<ListingFile> file;
    if (refreshIndex(file) != Ok || !scanPlot(plot).complex)
        return {};
    return "Mag*\nReal*\nImag*\nPhase*\ndB*";
}

long CPellmarkReader::GetVectorLength(const std::string& plot)
{
    std::unique_ptr<ListingFile> file;
    const std::uint32_t bit = listingTitleBit(plot);
    // A failure and an unknown plot both count as length 0; this call has no error code of its
    // own.
    if (refreshIndex(file) != Ok || bit == 0)
        return 0;
    // The table of the plot's first vector; for a plot none of whose
    // vectors is listed, its first table.
    const PlotScan scan = scanPlot(plot);
    std::size_t rows = 0;
    if (!scan.tableOf.empty()) {
        rows = index_->tables[scan.tableOf.front()].rows;
    } else {
        const auto first = std::find_if(index_->tables.begin(), index_->tables.end(),
                                        [&](const ListingTable& t) { return (t.titles & bit) != 0; });
        rows = first == index_->tables.end() ? 0 : first->rows;
    }
    // Capped at kWholeVector, the count GetVector asks for.
    return static_cast<long>(std::min<std::size_t>(rows, kWholeVector));
}

long CPellmarkReader::GetVector(const std::string& plot, const std::string& xName, const std::string& yName,
                                const std::string& zName, ListingData& data)
{
    // The count is only an upper bound: readRows cuts it to the rows the table has.
    return GetVectorData(plot, xName, yName, zName, 0, kWholeVector, data);
}

// The order of the checks decides which code a call with several faults gets: a missing y name
// comes first, before the file is opened. On any result but Ok, data is left empty.
long CPellmarkReader::GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                                    const std::string& zName, long start, long count, ListingData& data)
{
    data = ListingData{};
    if (yName.empty())
        return YAxis;
    try {
        std::unique_ptr<ListingFile> file;
        if (const long opened = refreshIndex(file); opened != Ok)
            return opened;
        if (listingTitleBit(plot) == 0)
            return InvalidFormat;
        const PlotScan scan = scanPlot(plot);
        // y must be in the filtered list, so a name the mask hides gives YAxis although its column
        // exists; x and z may be any column.
        const std::string* y = findPrintedName(scan.printed, yName);
        if (y == nullptr)
            return YAxis;
        if (xName.empty())
            return NoXName;
        // An empty z stays empty, which leaves that axis out of the plan.
        const std::array<std::string, 3> names = {resolveOther(scan.printed, xName), *y,
                                                  resolveOther(scan.printed, zName)};
        std::array<AxisPlan, 3> plans;
        if (const long planned = planAxes(plot, names, plans); planned != Ok)
            return planned;
        data.source = fullSourcePath();
        data.date = formatModified(file->stamp().modifiedSeconds);
        data.plotName = plot;
        data.plotType = plot;
        const long read = readAxes(*file, plans, start, count, data);
        // Some axes may already hold values when a later row or table fails; a partial result is
        // not handed out.
        if (read != Ok)
            data = ListingData{};
        return read;
    } catch (const std::bad_alloc&) {
        data = ListingData{};
        return OutOfMemory;
    }
}

// Gives each named axis its table, column and unit code. y is located first, because x and z
// prefer its table and "*" refers to it. Fails with NoData when a name has no column in the plot's
// tables.
long CPellmarkReader::planAxes(const std::string& plot, const std::array<std::string, 3>& names,
                               std::array<AxisPlan, 3>& plans) const
{
    const std::uint32_t bit = listingTitleBit(plot);
    const std::vector<ListingTable>& tables = index_->tables;
    // The table holding name, y's own first: so that the axes of one call
    // come from one table where they can.
    const auto locate = [&](const std::string& name, int preferred, AxisPlan& plan) {
        // The preferred table needs no title test: it is y's, which was itself found among the
        // plot's tables. For y, -1 skips this branch.
        if (preferred >= 0 && tables[static_cast<std::size_t>(preferred)].column(name) >= 0) {
            plan.table = preferred;
        } else {
            for (std::size_t t = 0; t < tables.size() && plan.table < 0; ++t)
                if ((tables[t].titles & bit) != 0 && tables[t].column(name) >= 0)
                    plan.table = static_cast<int>(t);
        }
        if (plan.table >= 0)
            plan.column = tables[static_cast<std::size_t>(plan.table)].column(name);
        return plan.table >= 0;
    };
    AxisPlan& y = plans[1];
    if (!locate(names[1], -1, y))
        return NoData;
    for (std::size_t a : {std::size_t{1}, std::size_t{0}, std::size_t{2}}) {
        AxisPlan& plan = plans[a];
        if (names[a].empty())
            continue;
        // "*" stands for the first column of y's table; the header word there becomes the axis
        // name below.
        if (names[a] == "*") {
            plan.table = y.table;
            plan.column = 0;
        } else if (a != 1 && !locate(names[a], y.table, plan)) {
            return NoData;
        }
        const ListingTable& table = tables[static_cast<std::size_t>(plan.table)];
        plan.name = names[a] == "*" ? table.words.front() : names[a];
        plan.complex = table.complexAt(plan.column);
        plan.unitCode = index_->unitCode(plan.name);
    }
    return Ok;
}

// Groups the axes by table, so that x, y and z from one table cost one pass over its rows.
long CPellmarkReader::readAxes(const ListingFile& file, const std::array<AxisPlan, 3>& plans, long start, long count,
                               ListingData& data)
{
    for (std::size_t a = 0; a < plans.size(); ++a) {
        data.axes[a].name = plans[a].name;
        data.axes[a].unitCode = plans[a].unitCode;
        data.axes[a].complex = plans[a].complex;
    }
    // Each table once, for all the axes it holds.
    std::vector<std::size_t> members;
    // With x and y in table 0 and z in table 2, the first turn reads members {0, 1}, the second is
    // skipped because x already covered table 0, and the third reads {2}.
    for (std::size_t a = 0; a < plans.size(); ++a) {
        if (plans[a].name.empty() ||
            std::any_of(plans.begin(), plans.begin() + static_cast<long>(a),
                        [&](const AxisPlan& p) { return !p.name.empty() && p.table == plans[a].table; }))
            continue;
        members.clear();
        for (std::size_t b = a; b < plans.size(); ++b)
            if (!plans[b].name.empty() && plans[b].table == plans[a].table)
                members.push_back(b);
        const auto table = static_cast<std::size_t>(plans[a].table);
        if (const long read = readRows(file, table, plans, members, start, count, data); read != Ok)
            return read;
    }
    return Ok;
}

// Chooses the source of the rows: the raw file, the cached columns or the text. Appends to the
// values of each member axis, two numbers a row for a complex one.
long CPellmarkReader::readRows(const ListingFile& file, std::size_t tableIndex, const std::array<AxisPlan, 3>& plans,
                               const std::vector<std::size_t>& members, long start, long count, ListingData& data)
{
    const ListingTable& table = index_->tables[tableIndex];
    const std::size_t first = static_cast<std::size_t>(std::max(start, 0L));
    // Asking for nothing, or from beyond the end, is no error: the axes just stay without values.
    if (count <= 0 || first >= table.rows)
        return Ok;
    // Comparing with the rows left avoids an overflow of first + count. With 1000 rows, start 900
    // and count 5000, last is 900 + min(5000, 100) = 1000.
    const std::size_t last = first + std::min(static_cast<std::size_t>(count), table.rows - first);
    // Opened on each call, so that a raw file which has appeared, changed or gone since the last
    // one is noticed.
    const ListingFile raw(companionRawPath(nativePath_));
    if (const RawSection* section = rawSectionOf(file, raw, tableIndex))
        return readRawRows(raw, *section, plans, members, first, last, data) ? Ok : AddingData;
    if (!TableColumns::fits(table, cacheLimit_))
        return readRowsDirectly(file, table, plans, members, first, last, data);
    // One table is cached at a time; axes taken from two tables replace each other's columns.
    if (!columns_ || columns_->table != tableIndex) {
        // Released before the new table is read, so that two tables are not held in memory at
        // once. The new one is kept only when read completely.
        columns_.reset();
        CachedColumns cached{tableIndex, {}};
        if (!cached.columns.read(file, table))
            return AddingData;
        columns_ = std::move(cached);
    }
    for (std::size_t a : members) {
        const auto column = static_cast<std::size_t>(plans[a].column);
        if (!columns_->columns.append(column, plans[a].complex, first, last, data.axes[a].values))
            return AddingData;
    }
    return Ok;
}

long CPellmarkReader::readRowsDirectly(const ListingFile& file, const ListingTable& table,
                                       const std::array<AxisPlan, 3>& plans, const std::vector<std::size_t>& members,
                                       std::size_t first, std::size_t last, ListingData& data) const
{
    std::size_t wanted = 0;
    for (std::size_t a : members) {
        // The split stops at the last field needed: a complex axis in column 3 needs 3 + 2 = 5
        // fields.
        wanted = std::max(wanted, static_cast<std::size_t>(plans[a].column) + (plans[a].complex ? 2 : 1));
        data.axes[a].values.reserve((last - first) * (plans[a].complex ? 2 : 1));
    }
    std::vector<std::string_view> fields;
    const bool read = forEachListingRow(file, table, first, last, [&](std::size_t, std::string_view text) {
        splitListingFields(text, wanted, fields);
        for (std::size_t a : members) {
            const auto column = static_cast<std::size_t>(plans[a].column);
            // The two parts of a complex value are neighbouring fields and are stored one after
            // the other.
            for (std::size_t part = 0; part < (plans[a].complex ? 2u : 1u); ++part) {
                double value = 0;
                // A short row or a field that is no number ends the whole read, since skipping it
                // would shift the axes against each other.
                if (column + part >= fields.size() || !listingFieldValue(fields[column + part], value))
                    return false;
                data.axes[a].values.push_back(value);
            }
        }
        return true;
    });
    return read ? Ok : AddingData;
}

// The raw section that can stand in for a table's text, or nullptr when the text must be read. The
// pointer leads into raw_ and holds until raw_ is replaced or reset.
const RawSection* CPellmarkReader::rawSectionOf(const ListingFile& listing, const ListingFile& raw,
                                                std::size_t tableIndex)
{
    if (!raw.isOpen()) {
        raw_.reset();
        return nullptr;
    }
    // The sections are read and paired once for each stamp of the raw file; a new stamp also
    // discards the earlier check results.
    if (!raw_ || !(raw_->stamp == raw.stamp())) {
        RawTables tables;
        tables.stamp = raw.stamp();
        if (readRawSections(raw, tables.sections))
            tables.sectionOfTable = pairTablesWithSections(index_->tables, tables.sections);
        // When the sections could not be read the pairing is still empty; filling it with -1 sends
        // every table to the text without reading the raw file again on each call.
        tables.sectionOfTable.resize(index_->tables.size(), -1);
        tables.checked.assign(index_->tables.size(), RawTables::Check::Unknown);
        raw_ = std::move(tables);
    }
    const int s = raw_->sectionOfTable[tableIndex];
    if (s < 0)
        return nullptr;
    const RawSection& section = raw_->sections[static_cast<std::size_t>(s)];
    // A reference, so the costly comparison below runs once per table and its result is
    // remembered.
    RawTables::Check& check = raw_->checked[tableIndex];
    if (check == RawTables::Check::Unknown)
        check = rawRowsMatchText(listing, raw, index_->tables[tableIndex], section) ? RawTables::Check::Same
                                                                                    : RawTables::Check::Differ;
    return check == RawTables::Check::Same ? &section : nullptr;
}

// Rows spread over the table (its first and last among them) read as text
// must be the raw file's values printed, every column of them: so the raw
// file is of the run that wrote the listing.
bool CPellmarkReader::rawRowsMatchText(const ListingFile& listing, const ListingFile& raw, const ListingTable& table,
                                       const RawSection& section)
{
    constexpr std::size_t kSampledMarks = 64;
    std::vector<std::size_t> rows;
    const std::size_t marks = table.marks.size();
    // Rounded up, so that at most 64 marks are taken: 200 marks give (200 + 63) / 64 = 4, that is
    // 50 rows.
    const std::size_t step = std::max<std::size_t>(1, (marks + kSampledMarks - 1) / kSampledMarks);
    for (std::size_t m = 0; m < marks; m += step)
        rows.push_back(table.marks[m].row);
    // The marks need not reach the end, where a raw file of another length would show.
    if (table.rows > 0)
        rows.push_back(table.rows - 1);
    const std::vector<RawField> fields = rawFieldsOfTable(table, section);
    std::vector<std::string_view> texts;
    std::vector<double> values;
    for (const std::size_t row : rows) {
        values.clear();
        std::vector<RawColumn> all;
        // All variables go into the one vector, in section order; the position computed below
        // relies on it.
        for (std::size_t v = 0; v < section.names.size(); ++v)
            all.push_back({static_cast<int>(v), section.complex, &values});
        if (!rawReader_.read(raw, section, all, row, row + 1))
            return false;
        const std::size_t stride = section.complex ? 2 : 1;
        const bool same = forEachListingRow(listing, table, row, row + 1, [&](std::size_t, std::string_view text) {
            splitListingFields(text, fields.size(), texts);
            if (texts.size() < fields.size())
                return false;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                double printed = 0;
                // In a complex section each variable takes two places: variable 3, part 1 is at 3
                // * 2 + 1 = 7.
                const std::size_t at =
                    static_cast<std::size_t>(fields[f].variable) * stride + static_cast<std::size_t>(fields[f].part);
                if (!listingFieldValue(texts[f], printed) || !printedValueOf(printed, values[at]))
                    return false;
            }
            return true;
        });
        if (!same)
            return false;
    }
    return true;
}

bool CPellmarkReader::readRawRows(const ListingFile& raw, const RawSection& section,
                                  const std::array<AxisPlan, 3>& plans, const std::vector<std::size_t>& members,
                                  std::size_t first, std::size_t last, ListingData& data)
{
    // The members share one table and there is at least one, as readAxes groups them, so the first
    // member's table serves for all.
    const ListingTable& table = index_->tables[static_cast<std::size_t>(plans[members.front()].table)];
    std::vector<RawColumn> columns;
    for (std::size_t a : members) {
        // Looked up by the header word, because a column's number in the listing need not be the
        // variable's number in the raw file.
        const int variable = section.variable(table.words[static_cast<std::size_t>(plans[a].column)]);
        columns.push_back({variable, plans[a].complex, &data.axes[a].values});
    }
    return rawReader_.read(raw, section, columns, first, last);
}

std::string CPellmarkReader::fullSourcePath() const
{
    std::error_code error;
    const std::filesystem::path native(nativePath_);
    if (native.is_absolute())
        return source_;
    // A relative path is resolved against the current directory and its dots are removed by text
    // alone: "runs/../a.lis" in /w becomes /w/a.lis. On failure the name is returned as given.
    const std::filesystem::path absolute = std::filesystem::absolute(native, error);
    return error ? source_ : platform::toStoredPath(absolute.lexically_normal().string());
}

} // namespace filters
