// Clients of other components' automation objects, each member one call by
// its fixed dispatch id:
// - DispatchClient: what every client shares (the attached object, the
//   calls by id, creating or finding the object by ProgID);
// - CMarriksAppDriver: the launcher's application object;
// - CSimSessionDriver: the simulator's session object (reached through the
//   launcher);
// - CImportFilterDriver: a waveform import filter (ids 1..13, and 14..18 of
//   a DSP-communicator filter).
// A client holds one object (shared; released on ReleaseDispatch or when
// re-attached). A failed call throws DispatchError; a client without an
// object throws DispatchError(ServerUnavailable). The clients catch nothing.
#pragma once

#include "platform/automation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class DispatchClient {
public:
    // Creates the object by ProgID: a class of this process or of the class
    // registry, else the object a running program published on the session
    // bus, else a new one from the program registered to serve the class.
    // False when none can be had.
    bool CreateDispatch(const char* progId);
    // Only the object a running program published under the ProgID; false
    // when none is running or the bus is unreachable.
    bool AttachActiveObject(const char* progId);
    void AttachDispatch(std::shared_ptr<Dispatch> object) { m_object = std::move(object); }
    void ReleaseDispatch() { m_object.reset(); }
    Dispatch* Object() const { return m_object.get(); }
    const std::shared_ptr<Dispatch>& Shared() const { return m_object; }
    bool IsAttached() const { return m_object != nullptr; }

protected:
    Variant Invoke(DispId id, CallKind kind, DispatchArgs args = {});
    std::string InvokeString(DispId id, CallKind kind, DispatchArgs args = {});
    std::int32_t InvokeInt(DispId id, DispatchArgs args = {});

    std::shared_ptr<Dispatch> m_object;
};

class CMarriksAppDriver : public DispatchClient {
public:
    static constexpr const char* kProgId = "Marriks.Application";

    std::shared_ptr<Dispatch> GetTrovaAdvise(); // 28 get
    std::shared_ptr<Dispatch> GetSpiceAdvise(); // 30 get
};

class CSimSessionDriver : public DispatchClient {
public:
    std::string GetOutputText();                 // 9 get
    std::string GetErrorText();                  // 10 get
    void SendCommand(std::string& command);      // 11
    std::string GetCurrentPlotName();            // 17 get
    void SetCurrentPlotName(std::string& name);  // 17 put
    std::string GetPlotNames();                  // 18 get
    std::string GetStringProperty20();           // 20 get: the analysis it serves
    void SetStringProperty20(std::string& name); // 20 put
    std::string GetStringProperty21();           // 21 get: the current plot's vectors
    void Method13(std::string& command);         // 13: commands, leaving 9 and 10 as they were
};

// Where GetVectorData leaves its data object (the filter stores the object
// through a typed reference to the caller's slot).
using DataObjectSlot = std::shared_ptr<Dispatch>;

class CImportFilterDriver : public DispatchClient {
public:
    std::int32_t Load(const std::string& path);                          // 1
    std::int32_t Plots(std::string& plots);                              // 2
    std::int32_t Vectors(const std::string& plot, std::string& vectors); // 3
    std::string UsableFilters();                                         // 5
    std::string RecommendedFilters();                                    // 6
    void SetFilters(const std::string& filters);                         // 7
    std::string GetSource();                                             // 8
    void SetBasePath(const std::string& folder);                         // 9
    std::string UsableModifiers(const std::string& plot);                // 10
    void SetModifier(std::int32_t axis, const std::string& modifier);    // 11
    std::int32_t GetVectorLength(const std::string& plot);               // 12
    std::int32_t GetVectorData(const std::string& plot, const std::string& x, const std::string& y,
                               const std::string& z, std::int32_t start, std::int32_t count,
                               DataObjectSlot& object); // 13
    // The DSP-communicator filter's own members.
    std::int32_t WriteDspValue(const std::string& name, double value); // 14
    std::int32_t FindDspNode(const std::string& name);                 // 15
    double GetDspValue(const std::string& name);                       // 16
    std::string GetMapSymbol(std::int32_t address);                    // 17
    bool ResetDspComm();                                               // 18
};

} // namespace platform
