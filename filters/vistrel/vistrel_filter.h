// "Trova.VistrelFilter": the waveform of a digital storage oscilloscope,
// read through the instrument I/O layer (platform/visa.h). Load picks the
// instrument, Vectors asks which channels are on, GetVectorData reads one
// channel's record as a binary block and scales it by the waveform
// preamble. Every call opens its own session and closes it again, so a
// filter holds no connection between calls.
//
// Dialect: "header on|off", ":select?" ("[:SELECT:]CH1 1;CH2 0;MATH 1"),
// ":data:source|encdg|width|start|stop", ":wfmpre:xzero?|pt_off?|xincr?|
// xunit?|yzero?|ymult?|yoff?|yunit?|byt_nr?|wfid?", "curve?" (an IEEE 488.2
// block of signed bytes), ":horizontal:recordlength?" and "*idn?".
#pragma once

#include "filters/frame/filter_library.h"
#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image.h"
#include "filters/vistrel/scope_replies.h"
#include "filters/vistrel/scope_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace filters::vistrel {

// What a failed identification reads.
inline constexpr std::string_view kUnavailable = "Unavailable";

class CVistrelFilter : public ImportFilter {
public:
    // library: the filter library that counts this object and the data
    // objects it hands out (none for a filter made outside a library).
    explicit CVistrelFilter(ScopeOptions options = {}, FilterLibrary* library = nullptr);

    std::int32_t Load(const std::string& fileName) override;
    std::int32_t Plots(std::string& plots) override;
    std::int32_t Vectors(const std::string& plot, std::string& vectors) override;
    std::string UsableFilters() override { return {}; }
    std::string RecommendedFilters() override { return {}; }
    void SetFilters(const std::string&) override {}
    std::string GetSource() override { return title_; }
    void SetBasePath(const std::string&) override {}
    std::string UsableModifiers(const std::string&) override { return {}; }
    void SetModifier(std::int32_t, const std::string&) override {}
    std::int32_t GetVectorLength(const std::string& plot) override;
    std::int32_t GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                               const std::string& zName, std::int32_t start, std::int32_t count,
                               DataObjectSlot& object) override;

    // The identification of an instrument as the chooser shows it (up to
    // the reply's second comma), or kUnavailable when it does not answer.
    std::string Identify(const std::string& resource);

    const std::string& resource() const noexcept { return resource_; }

private:
    struct Preamble {
        WaveformScale scale;
        UnitCode yUnit = UnitCode::None;
        std::string title;
    };

    std::int32_t chooseInstrument(std::vector<std::string> resources);
    std::int32_t openInstrument(ScopeSession& session, const std::string& identification);
    bool channelIsOn(const std::string& name) const;
    bool isSerial() const noexcept { return interfaceType_ == platform::visa::VI_INTF_ASRL; }
    std::int32_t openForWaveform(ScopeSession& session);
    std::int32_t selectSource(ScopeSession& session, const std::string& channel);
    std::int32_t readPreamble(ScopeSession& session, const std::string& xName, Preamble& preamble);
    std::int32_t readBlock(ScopeSession& session, std::vector<std::int8_t>& samples);
    std::int32_t readBlockBody(ScopeSession& session, std::uint32_t byteCount, std::vector<std::int8_t>& samples);
    std::int32_t readIndefiniteBlock(ScopeSession& session, std::vector<std::int8_t>& samples);
    std::int32_t finishBlock(ScopeSession& session);
    std::int32_t buildImage(const Preamble& preamble, const std::string& channel,
                            const std::vector<std::int8_t>& samples, std::int32_t start, std::int32_t count,
                            DataObjectSlot& object);
    std::optional<std::uint32_t> queryRecordLength(ScopeSession& session);

    ScopeOptions options_;
    FilterLibrary* library_ = nullptr;
    std::optional<LiveObject> live_;

    std::string title_;
    std::string resource_;
    std::vector<ChannelState> channels_;
    platform::visa::ViAttrState interfaceType_ = 0;
    std::uint32_t recordLength_ = 0;
    std::string xName_;
    UnitCode xUnit_ = UnitCode::None;
};

} // namespace filters::vistrel
