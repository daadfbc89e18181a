/*
 * Reads a CSDF text file section by section into plot descriptions and answers questions about
 * plots, vectors, units and points from them. Load takes each section through header, names,
 * units, test points and records in that order, because each step starts at the line where the one
 * before stopped and uses fields it filled. Loading only notes the byte range of the records;
 * GetVectorData reads that range again from the file and keeps the converted values of one
 * section. The categories gathered while loading are what SetFilters chooses from and Vectors
 * filters by.
 */
#include "filters/dorrik/dorrik_reader.h"

#include "platform/message_service.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace filters {

namespace {

// readSection's answer when the file ends before a section begins.
constexpr std::int32_t kNoSection = -1;

constexpr const char* kTestPointsCategory = "Test Pts Only";

bool startsWith(std::string_view text, std::string_view tag) noexcept
{
    return text.size() >= tag.size() && text.compare(0, tag.size(), tag) == 0;
}

std::string withFlag(std::string name, char flag)
{
    // Flag 0 means no suffix; appending it would put a NUL character at the end of the name.
    if (flag != 0)
        name.push_back(flag);
    return name;
}

// NODES as an integer: its leading digits, 0 when none.
std::int64_t nodeCountOf(const std::string& text)
{
    // strtoll reports overflow only through errno, which it does not reset on success. A count out
    // of range becomes 0, which readHeader rejects as no data.
    errno = 0;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : n;
}

double realOf(const std::string& text)
{
    double v = 0;
    // Text after the number is ignored, so "1.5V" gives 1.5, and text that starts with no number
    // gives 0.
    return convertReal(platform::trimmedView(text), v) ? v : 0.0;
}

std::string joinLines(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.push_back('\n');
        out += items[i];
    }
    return out;
}

// The next line that is not empty; false at the end of the file.
bool nextNonEmpty(CsdfLineReader& lines, CsdfLine& line)
{
    while (lines.next(line))
        if (!line.text.empty())
            return true;
    return false;
}

} // namespace

// The filters chosen in selected_ stay, so they also apply to the next file. The cache has to go
// along with the plots: it is keyed by plot index, and index 0 of a new file would otherwise be
// answered with values of the old one.
void CDorrikReader::clearLoaded()
{
    plots_.clear();
    analysisUses_.clear();
    plotNames_.clear();
    categories_.clear();
    recommendations_.clear();
    testPointSwitch_ = true;
    cachedPlot_ = kNoPlot;
}

std::int32_t CDorrikReader::Load(const std::string& fileName)
{
    // Kept for sectionValues, which opens the file again when points are asked for.
    sourcePath_ = fileName;
    clearLoaded();
    if (fileName.empty())
        return kDorrikCancelled;
    CsdfLineReader lines;
    if (!lines.open(platform::nativePathFor(fileName))) {
        if (lines.notRegularFile())
            platform::messages().show("File " + fileName + " is not a regular file.", "Plotvane",
                                      platform::mb::IconWarning);
        return kDorrikOpenFailed;
    }
    // The flag tells the normal end of the file, after at least one section, from a file that
    // holds no section at all.
    for (bool first = true;; first = false) {
        std::int32_t code = readSection(lines, first);
        // Tested before the section's code and overriding it, so that a file cut off at an
        // overlong line is not accepted as if it ended there.
        if (lines.lineTooLong()) {
            platform::messages().show("File " + fileName + " has a line longer than " +
                                          std::to_string(CsdfLineReader::kMaxLineLength >> 20) + " MB: it is not read.",
                                      "Plotvane", platform::mb::IconWarning);
            code = kDorrikBadFormat;
        }
        if (code == kNoSection && !first)
            break;
        if (code == kNoSection)
            code = kDorrikReadFailed;
        if (code != kDorrikOk) {
            // A file that is bad anywhere offers nothing, not the sections before the fault.
            clearLoaded();
            return code;
        }
    }
    // Only possible now, since it compares the analyses of all sections.
    appendSweepPlots();
    return kDorrikOk;
}

std::int32_t CDorrikReader::readSection(CsdfLineReader& lines, bool first)
{
    // The plot is built locally and joins plots_ only when each step has succeeded.
    DorrikPlot plot;
    std::int32_t code = readHeader(lines, plot);
    if (code == kDorrikOk)
        code = readNames(lines, plot, first);
    if (code != kDorrikOk)
        return code;
    // Units come before test points: at this moment names holds just the sweep variable and the
    // plain vectors, to which the unit texts belong, and a test point then copies the finished
    // unit of its vector.
    readUnits(lines, plot);
    addTestPoints(plot);
    code = readRecords(lines, plot);
    if (code == kDorrikOk)
        plots_.push_back(std::move(plot));
    return code;
}

std::int32_t CDorrikReader::readHeader(CsdfLineReader& lines, DorrikPlot& plot)
{
    CsdfLine line;
    if (!nextNonEmpty(lines, line))
        return kNoSection;
    if (!startsWith(line.text, "#H"))
        return kDorrikBadFormat;
    CsdfHeader h;
    while (lines.next(line)) {
        if (startsWith(line.text, "#N")) {
            // The "#N" line is put back because readNames expects it as its first line. If the
            // file ends before one, readNames answers kDorrikBadFormat.
            lines.unread();
            break;
        }
        parseHeaderLine(line.text, h);
    }
    // A section without a source keeps the setting of the section before it, or the true set by
    // clearLoaded.
    if (h.hasSource)
        testPointSwitch_ = h.source == "Simtrel4";
    if (!h.hasAnalysis)
        return kDorrikBadFormat;
    // A sweep variable without a name could never be asked for.
    if (!h.hasSweepVar || trimmedName(h.sweepVar).empty())
        return kDorrikNoSweepVar;
    // A missing, unreadable, zero or overflowing NODES all end up as 0 here.
    plot.nodeCount = h.hasNodes ? nodeCountOf(h.nodes) : 0;
    if (plot.nodeCount == 0)
        return kDorrikNoData;
    takeHeaderTexts(h, plot);
    plot.plotName = uniquePlotName(h.analysis);
    return kDorrikOk;
}

void CDorrikReader::takeHeaderTexts(const CsdfHeader& h, DorrikPlot& plot)
{
    plot.analysis = h.analysis;
    plot.complex = platform::equalsNoCase(h.complexValues, "yes");
    plot.date = h.date;
    plot.time = h.time;
    plot.source = h.source;
    plot.title = h.title;
    // Both flags are merged into one character behind the name, so the sweep name is one character
    // longer than its bare form.
    plot.sweepVariable = withFlag(platform::asciiLower(trimmedName(h.sweepVar)),
                                  static_cast<char>(kFlagScale | (plot.complex ? kFlagComplex : 0)));
    plot.sweepMode = h.sweepMode;
    plot.sweepBegin = realOf(h.xBegin);
    plot.sweepEnd = realOf(h.xEnd);
}

// The n-th further use of an analysis gets n appended; a name that some
// plot holds already is passed over, so that every plot can be chosen.
std::string CDorrikReader::uniquePlotName(const std::string& analysis)
{
    std::string base = analysis;
    std::replace_if(
        base.begin(), base.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    // A reference into the map, so that the count raised here and in the loop below is there for
    // the next section.
    int& uses = analysisUses_[base];
    std::string name = uses == 0 ? base : base + std::to_string(uses);
    ++uses;
    // With the analyses "AC", "AC1" and "AC", the first two keep their names. The third starts
    // with a use count of 1 and tries "AC1", which is taken, so it becomes "AC2" and the count for
    // "AC" ends at 3.
    while (plotNames_.count(name) != 0)
        name = base + std::to_string(uses++);
    plotNames_.insert(name);
    return name;
}

std::int32_t CDorrikReader::readNames(CsdfLineReader& lines, DorrikPlot& plot, bool first)
{
    // Index 0 is the sweep variable and plain vectors follow from 1. These are also the column
    // numbers of CsdfSectionValues::appendColumn, so names and nameMap must keep this numbering.
    plot.names.assign(1, plot.sweepVariable);
    plot.nameMap[std::string(bareName(plot.sweepVariable))] = 0;
    CsdfLine line;
    if (!nextNonEmpty(lines, line) || !startsWith(line.text, "#N"))
        return kDorrikBadFormat;
    const char complexFlag = plot.complex ? kFlagComplex : 0;
    std::string_view text = line.text.substr(2);
    std::int32_t lastPlain = 0;
    // Declared outside the loop because the mark may stand behind the last text of a line and then
    // applies to the first text of the next line.
    bool nextIsTestPoint = false;
    QuotedTexts quoted;
    for (;;) {
        takeQuotedTexts(text, quoted);
        for (std::size_t i = 0; i < quoted.texts.size(); ++i) {
            std::string name = platform::asciiLower(trimmedName(quoted.texts[i]));
            // A test point has no column of its own but shares that of the plain vector before it.
            // For the texts a, t, b with the mark after a, a gets 1, t also 1 and b 2, which makes
            // plainCount 2. A test point ahead of the first plain vector gets column 0, the sweep
            // value.
            if (nextIsTestPoint) {
                plot.nameMap[name] = lastPlain;
                plot.testPointNames.push_back(
                    withFlag(std::move(name), static_cast<char>(kFlagTestPoint | complexFlag)));
            } else {
                lastPlain = ++plot.plainCount;
                // When a name is repeated, nameMap leads to its last column, while names keeps
                // both entries.
                plot.nameMap[name] = lastPlain;
                plot.names.push_back(withFlag(std::move(name), complexFlag));
            }
            nextIsTestPoint = quoted.testPointNext[i];
        }
        if (!lines.next(line))
            break;
        if (startsWith(line.text, "#U") || startsWith(line.text, "#C")) {
            lines.unread();
            break;
        }
        text = line.text;
    }
    // Test points do not count towards NODES. A list that is too short or too long is refused
    // here, because the columns of the records could not be matched to names.
    if (plot.plainCount != plot.nodeCount)
        return kDorrikVectorData;
    // Only the first section decides on this category, and as it is added before any unit it
    // stands at the head of the list.
    if (testPointSwitch_ && first && !plot.testPointNames.empty())
        addCategory(kTestPointsCategory, 'F');
    return kDorrikOk;
}

// Units of the "#U" block go to the vectors in order; a vector without one
// (no block, a short block or an empty text) gets one by its name.
void CDorrikReader::readUnits(CsdfLineReader& lines, DorrikPlot& plot)
{
    // units runs parallel to names. A sweep variable other than time or frequency keeps an empty
    // unit.
    plot.units.assign(plot.names.size(), std::string());
    const std::string_view sweep = bareName(plot.sweepVariable);
    if (platform::equalsNoCase(sweep, "time"))
        plot.units[0] = "Seconds";
    else if (platform::equalsNoCase(sweep, "frequency"))
        plot.units[0] = "Hertz";
    CsdfLine line;
    if (lines.next(line)) {
        if (startsWith(line.text, "#U"))
            readUnitBlock(lines, plot);
        else
            lines.unread();
    }
    // Starts at 1, so the sweep variable's unit never becomes a category.
    for (std::size_t i = 1; i < plot.units.size(); ++i) {
        if (plot.units[i].empty())
            plot.units[i] = unitByName(bareName(plot.names[i]));
        addCategory(plot.units[i], 'T');
    }
}

// The quoted texts on the lines after "#U", up to the records (or, in a
// section without records, its end).
void CDorrikReader::readUnitBlock(CsdfLineReader& lines, DorrikPlot& plot)
{
    // The block holds no text for the sweep variable, so the first one belongs to vector 1. Texts
    // beyond the last vector are dropped.
    std::size_t index = 1;
    QuotedTexts quoted;
    CsdfLine line;
    while (lines.next(line)) {
        if (startsWith(line.text, "#C") || startsWith(line.text, "#;") || startsWith(line.text, "#H")) {
            lines.unread();
            return;
        }
        takeQuotedTexts(line.text, quoted);
        for (std::string& unit : quoted.texts)
            if (index < plot.units.size())
                plot.units[index++] = std::move(unit);
    }
}

// Test points are listed behind the plain vectors, while nameMap still leads to the shared column.
// With a, b and a test point t of a, t becomes entry 3 of names but reads column 1 and takes the
// unit of a. The indexes are appended in rising order, which the binary search in Vectors relies
// on.
void CDorrikReader::addTestPoints(DorrikPlot& plot)
{
    for (const std::string& name : plot.testPointNames) {
        const auto found = plot.nameMap.find(std::string(bareName(name)));
        std::string unit;
        if (found != plot.nameMap.end())
            unit = plot.units[static_cast<std::size_t>(found->second)];
        plot.names.push_back(name);
        plot.units.push_back(unit.empty() ? std::string("Unknown") : unit);
        plot.testPointIndexes.push_back(static_cast<std::int32_t>(plot.names.size() - 1));
    }
}

// Notes where the records start and counts them up to "#;" (or up to the
// next section's "#H", or the end of the file, when the section is not
// closed).
std::int32_t CDorrikReader::readRecords(CsdfLineReader& lines, DorrikPlot& plot)
{
    CsdfLine line;
    // Skips whatever stands before the first "#C"; a section that closes or ends without a record
    // is an error.
    for (;;) {
        if (!lines.next(line) || startsWith(line.text, "#;"))
            return kDorrikVectorData;
        if (startsWith(line.text, "#H")) {
            lines.unread();
            return kDorrikVectorData;
        }
        if (startsWith(line.text, "#C"))
            break;
    }
    plot.dataPosition = line.offset;
    plot.recordCount = 1;
    // Stays in place when the section runs to the end of the file, so the length later passed to
    // readFileRange then reaches past that end.
    plot.dataEnd = std::numeric_limits<std::uint64_t>::max();
    while (lines.next(line)) {
        if (startsWith(line.text, "#C")) {
            ++plot.recordCount;
        } else if (startsWith(line.text, "#;") || startsWith(line.text, "#H")) {
            // "#;" belongs to this section and is used up, whereas "#H" opens the next one and has
            // to be seen again by readHeader.
            if (line.text[1] == 'H')
                lines.unread();
            plot.dataEnd = line.offset;
            break;
        }
    }
    return kDorrikOk;
}

void CDorrikReader::addCategory(const std::string& name, char recommendation)
{
    // The first recommendation given to a category stands. Both lists grow together, so equal
    // indexes belong together.
    if (std::find(categories_.begin(), categories_.end(), name) != categories_.end())
        return;
    categories_.push_back(name);
    recommendations_.push_back(recommendation);
}

// A stepped run (several sections of one analysis, the first swept with
// VAR_STEP) also offers the marker plots "ref" and "sweep".
void CDorrikReader::appendSweepPlots()
{
    if (plots_.size() < 2 || plots_.front().sweepMode != "VAR_STEP")
        return;
    const std::string& analysis = plots_.front().analysis;
    if (!std::all_of(plots_.begin(), plots_.end(), [&](const DorrikPlot& p) { return p.analysis == analysis; }))
        return;
    // The copy keeps names and units, so "ref" lists the vectors of the first plot but has no
    // points. The reference analysis must not be used from the first push_back on, as that may
    // move the elements of plots_.
    DorrikPlot ref = plots_.front();
    ref.plotName = "ref";
    ref.recordCount = 0;
    ref.dataPosition = ref.dataEnd = 0;
    plots_.push_back(std::move(ref));
    DorrikPlot sweep;
    sweep.plotName = "sweep";
    plots_.push_back(std::move(sweep));
}

std::int32_t CDorrikReader::Plots(std::string& out) const
{
    std::vector<std::string> names;
    names.reserve(plots_.size());
    for (const DorrikPlot& p : plots_)
        names.push_back(p.plotName);
    out = joinLines(names);
    return names.empty() ? kDorrikNoData : kDorrikOk;
}

const DorrikPlot* CDorrikReader::findPlot(const std::string& plot) const
{
    for (const DorrikPlot& p : plots_)
        if (p.plotName == plot)
            return &p;
    // An unknown name falls back to the first plot, so callers get nullptr only when nothing is
    // loaded. UsableModifiers does not follow this rule and wants an exact match.
    return plots_.empty() ? nullptr : &plots_.front();
}

bool CDorrikReader::selected(const std::string& category) const
{
    return std::find(selected_.begin(), selected_.end(), category) != selected_.end();
}

std::int32_t CDorrikReader::Vectors(const std::string& plot, std::string& out) const
{
    out.clear();
    const DorrikPlot* p = findPlot(plot);
    if (!p || p->names.empty())
        return kDorrikOk;
    const bool testPointsOnly = selected(kTestPointsCategory);
    // The sweep variable leads the list whatever is selected. A vector needs its unit selected,
    // and the test point category only narrows that further: "Volts" lists all vectors in Volts,
    // "Volts" with "Test Pts Only" just the test points among them.
    std::vector<std::string> taken{p->names.front()};
    for (std::size_t i = 1; i < p->names.size(); ++i) {
        if (!categories_.empty()) {
            if (!selected(p->units[i]))
                continue;
            if (testPointsOnly && !std::binary_search(p->testPointIndexes.begin(), p->testPointIndexes.end(),
                                                      static_cast<std::int32_t>(i)))
                continue;
        }
        taken.push_back(p->names[i]);
    }
    // With no vector left the sweep variable alone is not listed; the answer is an empty text and
    // still kDorrikOk.
    if (taken.size() > 1)
        out = joinLines(taken);
    return kDorrikOk;
}

std::string CDorrikReader::UsableFilters() const
{
    return joinLines(categories_);
}

void CDorrikReader::SetFilters(const std::string& filters)
{
    // Each call replaces the former choice, and an empty text selects nothing. Entries are one per
    // line, and only their leading space is removed before the exact comparison in selected.
    selected_.clear();
    std::string_view rest = filters;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        selected_.push_back(platform::trimmedLeft(rest.substr(0, nl)));
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    }
}

std::string CDorrikReader::UsableModifiers(const std::string& plot) const
{
    for (const DorrikPlot& p : plots_)
        if (p.plotName == plot)
            return p.complex ? "Mag*\nReal*\nImag*\nPhase*\ndB*" : "";
    return "";
}

std::int32_t CDorrikReader::GetVectorLength(const std::string& plot) const
{
    const DorrikPlot* p = findPlot(plot);
    if (!p)
        return 0;
    // The count is limited while it still has 64 bits, before the cast narrows it.
    return static_cast<std::int32_t>(std::min<std::int64_t>(p->recordCount, kDorrikWholeVector));
}

// The axis of a requested name: "*" is the sweep variable; other names are
// looked up exactly. Answers the value index, or -1.
std::int32_t CDorrikReader::resolveAxis(const DorrikPlot& plot, const std::string& name, DorrikAxis& axis) const
{
    std::int32_t index = -1;
    if (name == "*") {
        index = 0;
        axis.name = std::string(bareName(plot.names.front()));
    } else {
        // The keys were lowered and stored without a flag character when the names were read, so
        // "V(1)" does not find "v(1)".
        const auto found = plot.nameMap.find(name);
        if (found == plot.nameMap.end())
            return -1;
        index = found->second;
        axis.name = name;
    }
    axis.unitCode = unitCodeOf(plot.units[static_cast<std::size_t>(index)]);
    axis.complex = plot.complex;
    axis.values.clear();
    return index;
}

const CsdfSectionValues* CDorrikReader::sectionValues(const DorrikPlot& plot)
{
    // plot must be an element of plots_ itself, not a copy, because its index is worked out from
    // its address.
    const std::size_t index = static_cast<std::size_t>(&plot - plots_.data());
    if (cachedPlot_ == index)
        return &cachedValues_;
    // Marked empty before anything is replaced, so that a failed read does not leave the old index
    // standing for a cache in doubt.
    cachedPlot_ = kNoPlot;
    std::string text;
    if (!readFileRange(platform::nativePathFor(sourcePath_), plot.dataPosition, plot.dataEnd - plot.dataPosition, text))
        return nullptr;
    // The width is plainCount and not the size of names, since test points have no fields in the
    // records.
    cachedValues_.parse(text, plot.complex, plot.plainCount);
    cachedPlot_ = index;
    return &cachedValues_;
}

std::int32_t CDorrikReader::GetVectorData(const std::string& plot, const std::string& x, const std::string& y,
                                          const std::string& /*z*/, std::int32_t start, std::int32_t count,
                                          DorrikVectorData& out)
{
    out = DorrikVectorData();
    const DorrikPlot* p = findPlot(plot);
    if (!p || p->names.empty())
        return kDorrikNoData;
    if (x.empty())
        return kDorrikNoSweepVar;
    const std::int32_t xIndex = resolveAxis(*p, x, out.x);
    if (xIndex < 0)
        return kDorrikXAxis;
    const std::int32_t yIndex = resolveAxis(*p, y, out.y);
    if (yIndex < 0)
        return kDorrikYAxis;
    out.source = sourcePath_;
    out.date = p->time + " " + p->date;
    out.plotName = p->analysis;
    out.plotType = plot;
    // The range is cut to the records that exist. With 10 records, start 8 and count 5 give
    // records 8 and 9; start 20 gives an empty range, which is no error and returns the axes
    // without values. The sum is formed in 64 bits and cannot overflow.
    const std::int64_t first = std::min<std::int64_t>(std::max(start, 0), p->recordCount);
    const std::int64_t last = std::min<std::int64_t>(first + std::max(count, 0), p->recordCount);
    if (first == last)
        return kDorrikOk;
    const CsdfSectionValues* values = sectionValues(*p);
    if (!values)
        return kDorrikOpenFailed;
    if (!values->appendColumn(xIndex, first, last, out.x.values) ||
        !values->appendColumn(yIndex, first, last, out.y.values)) {
        // x may already be filled when y fails, and the two axes must not differ in length.
        out.x.values.clear();
        out.y.values.clear();
        return kDorrikVectorData;
    }
    return kDorrikOk;
}

} // namespace filters
