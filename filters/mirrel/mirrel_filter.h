// The live-simulation filter "Trova.MirrelFilter": the data of the
// simulation running now, read from the simulator's session object that the
// running launcher holds (its property SpiceAdvise). The filter relays every
// list and data request to the session and adds only its name categories
// and the test-point flag; the data objects it hands out are the session's.
#pragma once

#include "filters/frame/import_filter.h"
#include "platform/automation.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace filters {

inline constexpr const char* kMirrelProgId = "Trova.MirrelFilter";
inline constexpr const char* kMirrelClsid = "{CB20BBD7-4897-4DDB-B738-50173A68370B}";

// The name categories of the vector list, in the order of UsableFilters.
struct SessionCategories {
    static constexpr int kTestPointsOnly = 0, kVoltage = 1, kCurrent = 2, kPower = 3, kSubcircuit = 4, kOther = 5,
                         kCount = 6;
    static constexpr std::array<const char*, kCount> kNames = {"Test Pts Only", "Voltage",    "Current",
                                                               "Power",         "Subcircuit", "Other"};
    // Voltage, Current and Other at first.
    std::array<bool, kCount> selected = {false, true, true, false, false, true};
};

// The session's vector list (names separated by line feeds, each perhaps
// ending in a flag character below 0x21) as the categories let it through:
// plain node names gain the test-point flag 0x02; each name taken ends in a
// line feed; a list of one name only is given as empty.
std::string FilterSessionVectors(const std::string& session_list, const SessionCategories& categories);

class CSpiceFilter : public ImportFilter {
public:
    // Finds the running launcher's object; null when none runs.
    using LauncherFinder = std::function<std::shared_ptr<platform::Dispatch>()>;

    // The launcher is looked for under "Marriks.Application" on the bus.
    CSpiceFilter();
    explicit CSpiceFilter(LauncherFinder find_launcher);

    // The name is not used: the filter attaches to the running launcher.
    std::int32_t Load(const std::string& file_name) override;
    std::int32_t Plots(std::string& plots) override;
    std::int32_t Vectors(const std::string& plot, std::string& vectors) override;
    // z is not used; the session's data object, or 14 when it gives none.
    std::int32_t GetVector(const std::string& plot, const std::string& x, const std::string& y, const std::string& z,
                           DataObjectSlot& data) override;
    std::int32_t GetVectorData(const std::string& plot, const std::string& x, const std::string& y,
                               const std::string& z, std::int32_t start, std::int32_t count,
                               DataObjectSlot& data) override;
    // The point count; 17 (kFilterNoActiveSource) when there is no launcher
    // or session to ask.
    std::int32_t GetVectorLength(const std::string& vector) override;
    // The session's netlist path as it stands (a path's case matters);
    // empty without a session.
    std::string GetSource() override;
    std::string UsableFilters() override;
    std::string RecommendedFilters() override;
    void SetFilters(const std::string& filters) override;
    std::string UsableModifiers(const std::string& plot) override;
    void SetModifier(std::int32_t axis, const std::string& modifier) override;
    void SetBasePath(const std::string& /*path*/) override {}

    const SessionCategories& categories() const { return categories_; }

private:
    // The session of the simulation the launcher holds now, asked for anew
    // at every request; null without a link or a session.
    std::shared_ptr<platform::Dispatch> session() const;
    std::int32_t data_object(const std::string& plot, platform::DispId member, platform::DispatchArgs args,
                             DataObjectSlot& data);

    LauncherFinder find_launcher_;
    std::shared_ptr<platform::Dispatch> launcher_;
    SessionCategories categories_;
    std::array<std::string, 3> modifiers_ = {"Mag", "Mag", "Mag"};
};

} // namespace filters
