/*
 * Presents the variables of a linked DSP program as an import filter with a single plot, in which
 * every variable is a vector of one point. Load starts the program through link_, and the other
 * calls work on the variable list it read. Values are not cached: each one is asked from the
 * program at the time of the call. program_ outlives a broken link, which lets ResetDspComm start
 * the same program again.
 */
#include "filters/dspcom/dspcom_filter.h"

#include "filters/frame/plot_image_fill.h"
#include "platform/text.h"

#include <cmath>

namespace filters {

namespace {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

// The cast is unchecked. It holds because the handlers that use it stand in this class's own
// table.
CDspComFilter& self(Dispatch& d)
{
    return static_cast<CDspComFilter&>(d);
}

bool isDspPlot(const std::string& plot)
{
    return platform::equalsNoCase(plot, kDspComPlot);
}

// The name must be longer than the prefix, so the bare prefix is not writable. Case is ignored, as
// in DspLink::find.
bool writable(const std::string& name)
{
    const std::string_view prefix = kDspComWritablePrefix;
    return name.size() > prefix.size() &&
           platform::equalsNoCase(std::string_view(name).substr(0, prefix.size()), prefix);
}

// One point of the plot image: the axis's name and its one value.
struct PointAxis {
    std::string name;
    int unitCode = 0;
    bool complex = false;
    std::vector<double> values;
};

// MakePlotImage takes this type and PointAxis although both are local to this file, so it goes by
// their member names; renaming one breaks the build. date stays empty.
struct PointRead {
    std::string source;
    std::string date;
    std::string plotName = kDspComPlot;
    std::string plotType = "DSP variables";
};

} // namespace

CDspComFilter::CDspComFilter(FilterLibrary& library, ProgramChooser chooser, int answerMs)
    : live_(library), chooser_(std::move(chooser)), link_(answerMs)
{
}

const platform::DispatchTable& CDspComFilter::dispatchTable() const
{
    // Built once, at the first call, and shared by all objects. this serves just to fetch the base
    // members; the handlers get their object through d and must not capture it.
    static const platform::DispatchTable table = [this] {
        platform::DispatchTable members = ImportFilter::dispatchTable();
        constexpr auto M = MemberKind::Method;
        constexpr VarType S = VarType::String;
        members.push_back(
            {"WriteDspValue", M, {S, VarType::Double}, VarType::Int32, [](Dispatch& d, CallKind, DispatchArgs& a) {
                 return Variant::fromInt(self(d).WriteDspValue(a[0].toString(), a[1].toDouble()));
             }});
        members.push_back({"FindDspNode", M, {S}, VarType::Int32, [](Dispatch& d, CallKind, DispatchArgs& a) {
                               return Variant::fromInt(self(d).FindDspNode(a[0].toString()));
                           }});
        members.push_back({"GetDspValue", M, {S}, VarType::Double, [](Dispatch& d, CallKind, DispatchArgs& a) {
                               return Variant::fromDouble(self(d).GetDspValue(a[0].toString()));
                           }});
        members.push_back({"GetMapSymbol", M, {VarType::Int32}, S, [](Dispatch& d, CallKind, DispatchArgs& a) {
                               return Variant::fromString(self(d).GetMapSymbol(a[0].toInt()));
                           }});
        members.push_back({"ResetDspComm", M, {}, VarType::Bool, [](Dispatch& d, CallKind, DispatchArgs&) {
                               return Variant::fromBool(self(d).ResetDspComm());
                           }});
        return members;
    }();
    return table;
}

std::int32_t CDspComFilter::Load(const std::string& fileName)
{
    // Everything of the old source goes first, so a cancelled or failed Load leaves no link and no
    // program for ResetDspComm to restart.
    program_.clear();
    reads_ = 0;
    link_.close();
    // The chooser is asked only when no name is given. Without a chooser, or with an empty choice,
    // the load counts as cancelled.
    const std::string program = fileName.empty() && chooser_ ? chooser_(basePath_) : fileName;
    if (program.empty())
        return kFilterCancelled;
    if (!link_.open(program))
        return kFilterCannotOpen;
    program_ = program;
    return kFilterOk;
}

std::int32_t CDspComFilter::Plots(std::string& plots)
{
    if (!link_.connected())
        return kFilterNoActiveSource;
    plots = kDspComPlot;
    return kFilterOk;
}

std::int32_t CDspComFilter::Vectors(const std::string& plot, std::string& vectors)
{
    if (!link_.connected())
        return kFilterNoActiveSource;
    if (!isDspPlot(plot))
        return kFilterInvalidAnalysis;
    // The scale is the plot's default one: not listed (the dialog offers
    // "default" for x itself).
    constexpr unsigned kWritable = 8;
    vectors.clear();
    for (const DspVariable& variable : link_.variables()) {
        if (!vectors.empty())
            vectors += "\n";
        vectors += VectorListEntry(variable.name, writable(variable.name) ? kWritable : 0);
    }
    return kFilterOk;
}

std::int32_t CDspComFilter::GetVectorLength(const std::string& plot)
{
    return link_.connected() && isDspPlot(plot) ? 1 : 0;
}

// The x name is ignored because the plot has one scale. With a single point per vector, 0 is the
// only valid start.
std::int32_t CDspComFilter::GetVectorData(const std::string& plot, const std::string&, const std::string& yName,
                                          const std::string&, std::int32_t start, std::int32_t, DataObjectSlot& object)
{
    object.reset();
    if (!link_.connected())
        return kFilterNoActiveSource;
    if (!isDspPlot(plot))
        return kFilterInvalidAnalysis;
    const DspVariable* variable = link_.find(yName);
    if (variable == nullptr || start != 0)
        return kFilterNoData;
    const std::optional<std::int32_t> value = link_.get(variable->address);
    // No value has two causes: the program refused and the link stands, or the link broke during
    // the request.
    if (!value)
        return link_.connected() ? kFilterCannotRead : kFilterNoActiveSource;
    PointRead read;
    read.source = program_;
    // The scale is a running count of successful reads: the first point after Load has x = 1, the
    // next x = 2. A refused read returns before this line and uses up no number.
    PointAxis x{kDspComScale, 0, false, {static_cast<double>(++reads_)}};
    // variable is still valid here, because a successful get does not touch the list.
    PointAxis y{variable->name, 0, false, {static_cast<double>(*value)}};
    std::shared_ptr<CPlotImageData> image;
    if (const std::int32_t code = MakePlotImage(read, {&x, &y}, image))
        return code;
    return HandOutPlotImage(live_.library(), std::move(image), object);
}

std::int32_t CDspComFilter::WriteDspValue(const std::string& name, double value)
{
    if (!link_.connected())
        return kFilterNoActiveSource;
    const DspVariable* variable = link_.find(name);
    if (variable == nullptr)
        return kFilterNoData;
    // Tests the name as the program lists it, not as the caller typed it.
    if (!writable(variable->name))
        return kFilterCannotOpen;
    // Fractions such as 1.5, infinities and NaN are refused, not rounded or clipped. The range
    // test must come before the cast below, which is undefined for a double that does not fit.
    if (!std::isfinite(value) || value != std::floor(value) || value < -32768.0 || value > 32767.0)
        return kFilterAddingData;
    if (!link_.set(variable->address, static_cast<std::int32_t>(value)))
        return link_.connected() ? kFilterAddingData : kFilterNoActiveSource;
    return kFilterOk;
}

std::int32_t CDspComFilter::FindDspNode(const std::string& name) const
{
    return link_.connected() && link_.find(name) != nullptr ? 1 : 0;
}

// 0 also stands for an unknown name, a refused read and a missing link; FindDspNode tells whether
// the name is known.
double CDspComFilter::GetDspValue(const std::string& name)
{
    const DspVariable* variable = link_.connected() ? link_.find(name) : nullptr;
    if (variable == nullptr)
        return 0.0;
    return static_cast<double>(link_.get(variable->address).value_or(0));
}

std::string CDspComFilter::GetMapSymbol(std::int32_t address) const
{
    // Needs no test for a link, since closing it empties the list and the search then finds
    // nothing.
    const DspVariable* variable = link_.at(address);
    return variable != nullptr ? variable->name : std::string();
}

bool CDspComFilter::ResetDspComm()
{
    if (program_.empty())
        return false;
    // A live link just reads the list again and keeps the read count. If that fails the link is
    // closed, but program_ stays, so the next call starts the program anew and counts from 0.
    if (link_.connected())
        return link_.relist();
    reads_ = 0;
    return link_.open(program_);
}

} // namespace filters
