/*
 * Picks an oscilloscope, lists its active channels and turns one channel's record into a plot
 * image. Load settles the resource, title and interface type; Vectors fills the channel list that
 * GetVectorData checks, so a channel can be read only after Vectors has seen it on. GetVectorData
 * then runs a fixed chain under the instrument's lock: select the source, read the preamble, read
 * the block, finish the block. The image is built from memory once the lock is released. Steps
 * report frame codes, and the record length is shared between calls, with 0 meaning not yet known.
 */
#include "filters/vistrel/vistrel_filter.h"

#include "platform/text.h"

#include <algorithm>
#include <ctime>
#include <new>

namespace filters::vistrel {

using namespace platform::visa;

namespace {

// The moment of a reading, as the plot image's date.
std::string currentDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[96] = {};
    // strftime returns 0 when the text does not fit, leaving the buffer unspecified, so a failure
    // gives an empty date.
    if (!::localtime_r(&now, &local) || std::strftime(text, sizeof text, "%B %d, %Y %H:%M:%S", &local) == 0)
        return {};
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal byte count of a block header's length digits.
std::optional<std::uint32_t> blockByteCount(std::string_view digits)
{
    // parseUnsigned accepts more than digits, such as the line feed in "2500\n", so a header field
    // is checked character by character first.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    return parseUnsigned(digits);
}

} // namespace

CVistrelFilter::CVistrelFilter(ScopeOptions options, FilterLibrary* library)
    : options_(std::move(options)), library_(library)
{
    // Without a library there is nothing to count, and live_ stays empty.
    if (library_)
        live_.emplace(*library_);
}

std::int32_t CVistrelFilter::Load(const std::string&)
{
    // Everything learned from an earlier instrument goes first, so a Load that fails or is
    // cancelled leaves no source behind, and later calls answer kFilterNoActiveSource.
    title_.clear();
    resource_.clear();
    channels_.clear();
    recordLength_ = 0;
    interfaceType_ = 0;
    std::vector<std::string> found;
    {
        // The block ends this session before an instrument is chosen; the list may stay open for
        // long, and the chosen instrument gets a session of its own.
        ScopeSession session(options_);
        if (!session.managerOpen()) {
            session.showFailure();
            return kFilterNoInstrumentLayer;
        }
        if (failed(session.find("?*INSTR", found)) || found.empty())
            return kFilterNoActiveSource;
    }
    return chooseInstrument(std::move(found));
}

std::int32_t CVistrelFilter::chooseInstrument(std::vector<std::string> resources)
{
    std::vector<std::string> identifications(resources.size());
    std::size_t index = 0;
    // One instrument needs no choice, and without a chooser the first found is taken. A negative
    // or out of range answer counts as cancelled.
    if (resources.size() >= 2 && options_.chooser) {
        const int chosen = options_.chooser(resources, identifications);
        if (chosen < 0 || static_cast<std::size_t>(chosen) >= resources.size())
            return kFilterCancelled;
        index = static_cast<std::size_t>(chosen);
        // The chooser may have replaced the vector with one of another length; resizing keeps the
        // index below valid, an added entry being empty and so leading to a query.
        identifications.resize(resources.size());
    }
    ScopeSession session(options_);
    // openInstrument opens resource_, so it is set beforehand and taken back if opening fails.
    resource_ = resources[index];
    const std::int32_t code = openInstrument(session, identifications[index]);
    session.showFailure();
    if (code != kFilterOk) {
        title_.clear();
        resource_.clear();
    }
    return code;
}

std::int32_t CVistrelFilter::openInstrument(ScopeSession& session, const std::string& identification)
{
    if (failed(session.open(resource_)))
        return kFilterNoActiveSource;
    title_ = identification;
    // An identification already obtained in the chooser is used as it is, which saves asking the
    // instrument again.
    if (title_.empty()) {
        std::string reply;
        if (failed(session.query("*idn?\n", reply)))
            return kFilterNoActiveSource;
        title_ = identificationTitle(reply);
    }
    ViAttrState type = 0;
    if (failed(session.getAttribute(VI_ATTR_INTF_TYPE, type)))
        return kFilterCannotOpen;
    // Later calls open new sessions without asking for the type again; isSerial relies on this
    // value.
    interfaceType_ = type;
    return kFilterOk;
}

std::string CVistrelFilter::Identify(const std::string& resource)
{
    // Uses nothing of the loaded state and changes none of it, so a filter that was never loaded
    // can serve as a probe.
    ScopeSession session(options_);
    std::string reply;
    if (failed(session.open(resource)) || failed(session.query("*idn?\n", reply)))
        return std::string(kUnavailable);
    return identificationTitle(reply);
}

std::int32_t CVistrelFilter::Plots(std::string& plots)
{
    plots = "default";
    return kFilterOk;
}

std::int32_t CVistrelFilter::Vectors(const std::string&, std::string& vectors)
{
    vectors.clear();
    if (resource_.empty())
        return kFilterNoActiveSource;
    ScopeSession session(options_);
    std::int32_t code = kFilterOk;
    std::string reply;
    // The steps run in this order and stop at the first failure. Headers are turned on here
    // because the channel names are read from the reply; the calls that read bare numbers turn
    // them off.
    if (failed(session.open(resource_)) || (isSerial() && failed(session.setSerialEnds())) ||
        failed(session.write("header on")))
        code = kFilterNoActiveSource;
    else if (failed(session.query(":select?\n", reply)))
        code = kFilterNoData;
    session.showFailure();
    if (code != kFilterOk)
        return code;
    // Channels that are off are kept too, with state 0, but not listed: "CH1 1;CH2 0;MATH 1"
    // stores three and lists CH1 and MATH. If none is on, the result is kFilterNoData.
    channels_ = parseChannelList(reply);
    for (const ChannelState& channel : channels_) {
        if (channel.state == 0)
            continue;
        if (!vectors.empty())
            vectors += '\n';
        vectors += VectorListEntry(channel.name, kVectorFlagTestPoint);
    }
    return vectors.empty() ? kFilterNoData : kFilterOk;
}

std::optional<std::uint32_t> CVistrelFilter::queryRecordLength(ScopeSession& session)
{
    std::string reply;
    if (failed(session.write("header off")) || failed(session.query(":horizontal:recordlength?\n", reply)))
        return std::nullopt;
    return parseUnsigned(reply);
}

std::int32_t CVistrelFilter::GetVectorLength(const std::string&)
{
    // The instrument is asked only while the length is unknown. A failed query leaves 0, so the
    // next call tries again.
    if (recordLength_ == 0 && !resource_.empty()) {
        ScopeSession session(options_);
        if (!failed(session.open(resource_)) && !(isSerial() && failed(session.setSerialEnds())))
            recordLength_ = queryRecordLength(session).value_or(0);
        session.showFailure();
    }
    // The cap is applied while the value is unsigned, before it is narrowed to the signed result.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(recordLength_, kWholeVector));
}

bool CVistrelFilter::channelIsOn(const std::string& name) const
{
    return std::any_of(channels_.begin(), channels_.end(), [&name](const ChannelState& channel) {
        return channel.state != 0 && platform::equalsNoCase(channel.name, name);
    });
}

std::int32_t CVistrelFilter::GetVectorData(const std::string&, const std::string& xName, const std::string& yName,
                                           const std::string&, std::int32_t start, std::int32_t count,
                                           DataObjectSlot& object)
{
    // Cleared before any check, so no early return leaves the caller with an object from a
    // previous call.
    object.reset();
    if (resource_.empty())
        return kFilterNoActiveSource;
    // A channel that the instrument did not report as on has no waveform:
    // the call succeeds and hands out no object.
    if (!channelIsOn(yName))
        return kFilterOk;
    try {
        ScopeSession session(options_);
        std::int32_t code = openForWaveform(session);
        if (code != kFilterOk) {
            session.showFailure();
            return code;
        }
        Preamble preamble;
        std::vector<std::int8_t> samples;
        // From here on a failed step only skips the ones after it instead of returning, so that
        // unlock is reached with the step's code intact.
        code = selectSource(session, yName);
        if (code == kFilterOk)
            code = readPreamble(session, xName, preamble);
        if (code == kFilterOk)
            code = readBlock(session, samples);
        if (code == kFilterOk)
            code = finishBlock(session);
        session.unlock();
        session.showFailure();
        // Scaling needs no instrument and so waits until the lock is released.
        if (code == kFilterOk)
            code = buildImage(preamble, yName, samples, start, count, object);
        return code;
    } catch (const std::bad_alloc&) {
        // The sample buffer and the image grow with the record; running out of memory becomes a
        // result code, with no object handed out.
        object.reset();
        return kFilterOutOfMemory;
    }
}

std::int32_t CVistrelFilter::openForWaveform(ScopeSession& session)
{
    // A serial line ends its writes only once its attributes say so, so
    // they are set before the first command.
    if (failed(session.open(resource_)) || (isSerial() && failed(session.setSerialEnds())) ||
        failed(session.write("header off")) || failed(session.lock()))
        return kFilterNoActiveSource;
    return kFilterOk;
}

std::int32_t CVistrelFilter::selectSource(ScopeSession& session, const std::string& channel)
{
    if (recordLength_ == 0) {
        std::string reply;
        if (failed(session.ask(":horizontal:recordlength?\n", reply)))
            return kFilterInvalidFormat;
        recordLength_ = parseUnsigned(reply).value_or(0);
    }
    // One signed byte per sample matches the int8_t buffer that readBlock fills. Positions count
    // from 1, so stopping at the record length asks for the whole record; the caller's start and
    // count are applied only in buildImage.
    const std::string commands[] = {
        ":data:source " + channel + "\n",
        ":data:encdg ribinary\n",
        ":data:width 1\n",
        ":data:start 1\n",
        ":data:stop " + std::to_string(recordLength_) + "\n",
    };
    for (const std::string& command : commands)
        if (failed(session.write(command)))
            return kFilterInvalidFormat;
    return kFilterOk;
}

std::int32_t CVistrelFilter::readPreamble(ScopeSession& session, const std::string& xName, Preamble& preamble)
{
    WaveformScale& scale = preamble.scale;
    // Each query is paired with the field it fills. A reply that is no number ends the read, and
    // the caller then drops the half-filled preamble.
    const std::pair<const char*, double*> reals[] = {
        {":wfmpre:xzero?\n", &scale.xZero},       {":wfmpre:pt_off?\n", &scale.pointOffset},
        {":wfmpre:xincr?\n", &scale.xIncrement},  {":wfmpre:yzero?\n", &scale.yZero},
        {":wfmpre:ymult?\n", &scale.yMultiplier}, {":wfmpre:yoff?\n", &scale.yOffset},
    };
    std::string reply;
    for (const auto& [command, value] : reals) {
        if (failed(session.ask(command, reply)))
            return kFilterInvalidFormat;
        const std::optional<double> number = parseReal(reply);
        if (!number)
            return kFilterInvalidFormat;
        *value = *number;
    }
    if (failed(session.ask(":wfmpre:xunit?\n", reply)))
        return kFilterInvalidFormat;
    const XUnit xUnit = parseXUnit(reply);
    xUnit_ = xUnit.code;
    // The axis takes the unit's name when the scale is asked for, and keeps
    // the name of an earlier request otherwise (the unit's, at first).
    if (xName == "*" || xName_.empty())
        xName_ = xUnit.name;
    if (failed(session.ask(":wfmpre:yunit?\n", reply)))
        return kFilterInvalidFormat;
    preamble.yUnit = parseYUnit(reply);
    // The byte width only has to be an integer; its value is not kept. The reply is then
    // overwritten by the waveform's description, from which the title is made.
    if (failed(session.ask(":wfmpre:byt_nr?\n", reply)) || !parseInt(reply) ||
        failed(session.ask(":wfmpre:wfid?\n", reply)))
        return kFilterInvalidFormat;
    std::optional<std::string> title = waveformTitle(title_, reply);
    if (!title)
        return kFilterInvalidFormat;
    preamble.title = std::move(*title);
    return kFilterOk;
}

std::int32_t CVistrelFilter::readBlock(ScopeSession& session, std::vector<std::int8_t>& samples)
{
    // The length of the count is a single digit, so at most nine characters follow and the buffer
    // holds them. "#42500" reads as "#4" first, then the four digits "2500".
    char header[9] = {};
    ViUInt32 got = 0;
    if (failed(session.write("curve?\n")) || failed(session.read(header, 2, got)) || got != 2 || header[0] != '#' ||
        !isDigit(header[1]))
        return kFilterInvalidFormat;
    const ViUInt32 digits = static_cast<ViUInt32>(header[1] - '0');
    if (digits == 0)
        return readIndefiniteBlock(session, samples);
    if (failed(session.read(header, digits, got)) || got != digits)
        return kFilterInvalidFormat;
    const std::optional<std::uint32_t> byteCount = blockByteCount(std::string_view(header, digits));
    // The limit is checked before the count is used to size the buffer.
    if (!byteCount || *byteCount > options_.maxBlockBytes)
        return kFilterInvalidFormat;
    // The count announced by the block replaces the length asked for earlier, so GetVectorLength
    // reports what was really sent.
    recordLength_ = *byteCount;
    // Samples may hold any byte value, the termination character included, which would end a
    // serial read early. Ending on it is switched off for the body, and finishBlock switches it on
    // again.
    if (isSerial() && !failed(session.setAttribute(VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE)))
        session.setAttribute(VI_ATTR_TMO_VALUE, 4000);
    if (std::int32_t code = readBlockBody(session, *byteCount, samples); code != kFilterOk)
        return code;
    // One byte follows the counted samples; it is read here so that it does not turn up at the
    // head of the next reply.
    char terminator = 0;
    return failed(session.read(&terminator, 1, got)) ? kFilterInvalidFormat : kFilterOk;
}

// Reads exactly byteCount bytes; a block that ends or stops short of its
// count is refused.
std::int32_t CVistrelFilter::readBlockBody(ScopeSession& session, std::uint32_t byteCount,
                                           std::vector<std::int8_t>& samples)
{
    samples.assign(byteCount, 0);
    char* data = reinterpret_cast<char*>(samples.data());
    std::uint32_t total = 0;
    // A read may deliver only part of the block, so each one continues where the last stopped.
    // Only VI_SUCCESS_MAX_CNT allows another round; any other success means the message has ended.
    // A count of 0 skips the loop and succeeds.
    while (total < byteCount) {
        ViUInt32 got = 0;
        const ViStatus status = session.read(data + total, byteCount - total, got);
        if (failed(status))
            return kFilterInvalidFormat;
        total += std::min(got, byteCount - total);
        if (got == 0 || status != VI_SUCCESS_MAX_CNT)
            break;
    }
    return total == byteCount ? kFilterOk : kFilterInvalidFormat;
}

// A "#0" block runs to the end of the reply; its last byte, the line feed
// that ends the reply, is no sample.
std::int32_t CVistrelFilter::readIndefiniteBlock(ScopeSession& session, std::vector<std::int8_t>& samples)
{
    constexpr ViUInt32 kChunk = 4096;
    samples.clear();
    for (;;) {
        const std::size_t at = samples.size();
        // Checked before each growth, so the buffer exceeds the limit by at most one chunk.
        if (at > options_.maxBlockBytes)
            return kFilterInvalidFormat;
        samples.resize(at + kChunk);
        ViUInt32 got = 0;
        const ViStatus status = session.read(reinterpret_cast<char*>(samples.data() + at), kChunk, got);
        // Cuts the chunk back to the bytes received, so the next round appends without a gap.
        samples.resize(at + std::min(got, kChunk));
        if (failed(status))
            return kFilterInvalidFormat;
        if (status != VI_SUCCESS_MAX_CNT || got == 0)
            break;
    }
    if (!samples.empty() && samples.back() == '\n')
        samples.pop_back();
    // Tested again after the line feed is gone, so a final read that brings exactly the limit plus
    // that byte still passes.
    if (samples.size() > options_.maxBlockBytes)
        return kFilterInvalidFormat;
    recordLength_ = static_cast<std::uint32_t>(samples.size());
    return kFilterOk;
}

std::int32_t CVistrelFilter::finishBlock(ScopeSession& session)
{
    // Undoes the serial settings of readBlock; the query below is a text reply and needs its
    // terminator again.
    if (isSerial() && !failed(session.setAttribute(VI_ATTR_ASRL_END_IN, VI_ASRL_END_TERMCHAR)))
        session.setAttribute(VI_ATTR_TMO_VALUE, options_.timeoutMs);
    // The instrument's answer is not needed; the query leaves it ready for
    // the next command as it expects.
    std::string reply;
    return failed(session.ask(":horizontal:recordlength?\n", reply)) ? kFilterInvalidFormat : kFilterOk;
}

std::int32_t CVistrelFilter::buildImage(const Preamble& preamble, const std::string& channel,
                                        const std::vector<std::int8_t>& samples, std::int32_t start, std::int32_t count,
                                        DataObjectSlot& object)
{
    auto data = std::make_shared<CPlotImageData>();
    if (!data->SetStrings(preamble.title, currentDate(), "default", "default"))
        return kFilterPlotHeader;
    if (!data->SetupAxis(0, xName_, false) || !data->SetUnitCode(0, xUnit_))
        return kFilterXAxisHeader;
    if (!data->SetupAxis(1, channel, false) || !data->SetUnitCode(1, preamble.yUnit))
        return kFilterYAxisHeader;
    // Both ends are clamped to the record: a negative start counts as 0, and one past the end
    // gives no points. With 2500 samples, start 1000 and count 100000, first is 1000 and last 1000
    // + min(100000, 1500) = 2500.
    const std::size_t size = samples.size();
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(std::max(start, 0)), size);
    const std::size_t last = first + std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), size - first);
    // j is the index in the whole record, so a partial read keeps its true times. Each sample adds
    // one point to both axes, which keeps them equally long.
    for (std::size_t j = first; j < last; ++j)
        if (!data->AddPoint(0, preamble.scale.time(j)) || !data->AddPoint(1, preamble.scale.value(samples[j])))
            return kFilterAddingData;
    // With a library the image is handed out counted, so the library stays loaded while a client
    // holds it, even after the filter is gone.
    object = library_ ? library_->Counted(std::move(data)) : std::shared_ptr<platform::Dispatch>(std::move(data));
    return object ? kFilterOk : kFilterQueryInterfaceFailed;
}

} // namespace filters::vistrel
