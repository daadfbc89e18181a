// The drawing's clients of the other automation objects of the suite, each
// one wrapper per member it uses, called by its fixed dispatch id:
// - CEditControlsDriver: the set-up server's object ("QeVantro", in process);
// - CMarriksAppDriver: the launcher's application object (another program);
// - CTrovaProbeDriver: the waveform viewer's probe object ("Trova5.Probe");
// - CSimSessionDriver: the simulator's session object;
// - CLexmoDocDriver: the text editor's document ("Lexmo5.Document").
// A client holds one dispatch object (shared; released on Release or when
// re-attached). A failed call throws platform::DispatchError; the clients
// catch nothing.
#pragma once

#include "platform/automation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace symbols {
class CVersionedArchive;
}

namespace schematic {

// What every client shares: the attached object and the calls by id.
class DispatchClient {
public:
    // Creates the object by ProgID: a class of this process or of the class
    // registry, else the object a running program published on the session
    // bus, else a new one from the program registered to serve the class.
    // False when none can be had.
    bool CreateDispatch(const char* progId);
    void AttachDispatch(std::shared_ptr<platform::Dispatch> object) { m_object = std::move(object); }
    void ReleaseDispatch() { m_object.reset(); }
    platform::Dispatch* Object() const { return m_object.get(); }
    const std::shared_ptr<platform::Dispatch>& Shared() const { return m_object; }
    bool IsAttached() const { return m_object != nullptr; }

protected:
    platform::Variant Invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args = {});
    std::string InvokeString(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args = {});
    std::int32_t InvokeInt(platform::DispId id, platform::DispatchArgs args = {});

    std::shared_ptr<platform::Dispatch> m_object;
};

class CEditControlsDriver : public DispatchClient {
public:
    static constexpr const char* kProgId = "QeVantro";

    std::string GetConfiguration();                                        // 2 get
    void SetConfiguration(const std::string& name);                        // 2 put
    std::string GetEditControlsText(const std::string& section);           // 3
    void SerializeEditControls(symbols::CVersionedArchive* archive);       // 4
    bool InvokeEditControlsDialog(const std::string& name);                // 5
    std::string GetNames();                                                // 6
    void SetEditControlsText(const std::string& section, const std::string& text); // 7
    std::string GetConfigName(std::int32_t id);                            // 9
    std::int32_t GetConfigID(const std::string& name);                     // 10
    std::int32_t InvokeSaveDialog(std::int32_t value);                     // 11
    void SetDispatch(std::shared_ptr<platform::Dispatch> drawing);         // 12
};

class CMarriksAppDriver : public DispatchClient {
public:
    std::shared_ptr<platform::Dispatch> GetTrovaAdvise();                  // 28 get
    std::shared_ptr<platform::Dispatch> GetSpiceAdvise();                  // 30 get
};

class CTrovaProbeDriver : public DispatchClient {
public:
    static constexpr const char* kProgId = "Trova5.Probe";

    void SetAnalysisType(std::int32_t kind);                               // 1
    void Plot(std::string& script, std::int32_t newPlot, std::int32_t mode); // 2
    void PlotVB(const std::string& script);                                // 3
    bool UsingDspComPlugin();                                              // 6
    bool IsDspNode(const std::string& node);                               // 7
    double GetDspScriptValue(const std::string& expression);               // 8
    bool ResetDspComm();                                                   // 9
    void SetAnalysisKind(std::int32_t kind);                               // 9 put
    void PlotVector(std::string& vector, std::int32_t newPlot, std::int32_t mode); // 10
};

class CSimSessionDriver : public DispatchClient {
public:
    std::string GetOutputText();                                           // 9 get
    std::string GetErrorText();                                            // 10 get
    void SendCommand(std::string& command);                                // 11
    std::string GetCurrentPlotName();                                      // 17 get
    void SetCurrentPlotName(std::string& name);                            // 17 put
    std::string GetPlotNames();                                            // 18 get
};

class CLexmoDocDriver : public DispatchClient {
public:
    static constexpr const char* kProgId = "Lexmo5.Document";

    std::int16_t openLib(const std::string& file, const std::string& search); // 1
};

} // namespace schematic
