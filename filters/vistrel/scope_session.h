// One exchange with an oscilloscope: a resource manager of its own, the
// instrument opened with retries while it is busy, writes, queries under
// an exclusive lock, and the first failure kept so that the filter can
// show its text once. The manager, and the instrument with it, is closed
// when the session ends.
#pragma once

#include "platform/visa.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace filters::vistrel {

// The caption of the instrument status messages.
inline constexpr std::string_view kStatusCaption = "Plotvane";
// How much a reply to a query may hold.
inline constexpr platform::visa::ViUInt32 kReplyBytes = 256;

// Picks one of several instruments found: the resource names, and their
// identifications (empty until identified) that the chooser may fill in.
// Returns the index chosen, or -1 when the user cancels.
using InstrumentChooser =
    std::function<int(const std::vector<std::string>& resources, std::vector<std::string>& identifications)>;

struct ScopeOptions {
    platform::visa::Config visa;
    // Opening an instrument that is busy is tried this many times in all,
    // with this pause between the attempts.
    int openAttempts = 5;
    unsigned busyPauseMs = 500;
    // How long each read waits for the instrument.
    platform::visa::ViUInt32 timeoutMs = platform::visa::kDefaultTimeoutMs;
    // The largest waveform block taken from an instrument.
    std::uint32_t maxBlockBytes = 64u << 20;
    // Asked when two or more instruments are found; without one, the first
    // found is taken (configured instruments are listed first).
    InstrumentChooser chooser;
};

class ScopeSession {
public:
    using ViStatus = platform::visa::ViStatus;

    explicit ScopeSession(const ScopeOptions& options);
    ScopeSession(const ScopeSession&) = delete;
    ScopeSession& operator=(const ScopeSession&) = delete;

    // Whether the resource manager could be opened.
    bool managerOpen() const noexcept { return rm_ != nullptr; }
    // The manager's resources matching expr; a failure leaves the list empty.
    ViStatus find(std::string_view expr, std::vector<std::string>& names);
    // Opens the instrument, trying again while it answers busy.
    ViStatus open(const std::string& resource);
    // The attributes a serial line needs for terminated replies.
    ViStatus setSerialEnds();
    ViStatus setAttribute(platform::visa::ViAttr attribute, platform::visa::ViAttrState value);
    ViStatus getAttribute(platform::visa::ViAttr attribute, platform::visa::ViAttrState& value);

    ViStatus write(std::string_view text);
    // Reads at most count bytes into buffer; got tells how many came.
    ViStatus read(char* buffer, platform::visa::ViUInt32 count, platform::visa::ViUInt32& got);
    // Writes command and reads its reply (at most kReplyBytes), under the
    // lock that the caller holds.
    ViStatus ask(std::string_view command, std::string& reply);
    // The same, taking and giving back the exclusive lock around it.
    ViStatus query(std::string_view command, std::string& reply);
    ViStatus lock();
    ViStatus unlock();

    // Shows the text of the first failure in a message box, once.
    void showFailure();
    bool hasFailed() const noexcept { return failure_ < 0; }

private:
    ViStatus note(ViStatus status);

    const ScopeOptions& options_;
    std::unique_ptr<platform::visa::ResourceManager> rm_;
    platform::visa::ViSession vi_ = 0;
    ViStatus failure_ = platform::visa::VI_SUCCESS;
    std::string failureText_;
    bool shown_ = false;
};

} // namespace filters::vistrel
