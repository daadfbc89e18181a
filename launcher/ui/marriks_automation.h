// The launcher's automation object "Marriks.Application" (coclass MarriksAp,
// interface IMarriks): other programs set the project circuit and the run
// options through it, ask for a simulation, a tool or help, read the engine's
// start status, and hand over the viewer's and the engine's session objects.
#pragma once

#include "platform/automation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace launcher {

struct LauncherState;

inline constexpr const char* kMarriksProgId = "Marriks.Application";
inline constexpr const char* kMarriksClsid = "{58B8A391-2995-4BC1-964F-D1BCE5084D42}";
inline constexpr const char* kMarriksIid = "{EFFC7D8C-656B-4E96-AE64-03849CB8F467}";

class CMarriksAutoObject : public platform::Dispatch, public std::enable_shared_from_this<CMarriksAutoObject> {
public:
    // The automation object of `launcher` (which outlives it).
    explicit CMarriksAutoObject(LauncherState& launcher);
    LauncherState& launcher() const { return *launcher_; }
    const platform::DispatchTable& dispatchTable() const override;
    // The interface numbers its members from 0 (Application).
    platform::DispId firstDispId() const override { return 0; }

    // The error of a failing member: code 1001 and its description, thrown to
    // the caller as a dispatch exception.
    [[noreturn]] void ReportError(std::int32_t code);

    // Fields.
    std::string caption;
    std::string fullName;
    std::string name = "Korvalen Marriks";
    std::string defaultFilePath = "d:\\tessaly4\\sm";
    std::string circuitFullName;
    std::string circuitName;
    std::string version = "7.51x";
    std::string errorSource = "Marriks";
    bool visible = false;
    bool quitting = false;
    // The launcher's own reference (a launcher started by a user holds one,
    // so that its clients letting go never end it).
    bool ownReference = false;
    std::shared_ptr<platform::Dispatch> trovaAdvise;
    std::shared_ptr<platform::Dispatch> spiceAdvise;
    std::int32_t lastError = 0;
    std::string lastErrorDescription;

    void SetCircuitFullName(const std::string& path);
    void SetCircuitName(const std::string& name);
    bool CircuitSet() const { return !circuitFullName.empty(); }
    // Opens the device help; false (E_FAIL) when the help file is missing.
    bool HelpForDevice(const std::string& device);

private:
    LauncherState* launcher_;
};

// The help context of a device reference ("R1" -> 2, "A1" -> 0).
int HelpContextForDevice(const std::string& device);

// Creates the object and registers it under "Marriks.Application". True when
// registered (or already registered). When the last client of another
// program lets the object go, a launcher without a reference of its own ends
// (its main window is destroyed), unless Quit already ends it. With
// `busNameOptional` (an automatic run in a mailbox of its own, which no other
// program calls) a name that another launcher holds on the session bus leaves
// the object unpublished instead of failing.
bool RegisterAutomation(LauncherState& launcher, const std::string& mainWindowCaption, bool busNameOptional = false);
void RevokeAutomation(LauncherState& launcher);
// What the last client's release does (also run by the bus layer).
void LastClientReleased(LauncherState& launcher);
// Run now and then by the program: once the bus the object was published on
// has gone, no client can reach it or let it go, so that counts as the last
// release. True when the bus was found gone.
bool CheckAutomationBus(LauncherState& launcher);
// The registered object (nullptr when none).
std::shared_ptr<CMarriksAutoObject> MarriksObject(const LauncherState& launcher);

} // namespace launcher
