// The drawing's clients of the other automation objects of the suite, each
// one wrapper per member it uses, called by its fixed dispatch id (the
// launcher's and the session's clients are the shared ones of
// platform/dispatch_client.h):
// - CEditControlsDriver: the set-up server's object ("QeVantro", in process);
// - CTrovaProbeDriver: the waveform viewer's probe object ("Trova5.Probe");
// - CLexmoDocDriver: the text editor's document ("Lexmo5.Document").
// A client holds one dispatch object (shared; released on Release or when
// re-attached). A failed call throws platform::DispatchError; the clients
// catch nothing.
#pragma once

#include "platform/dispatch_client.h"

#include <cstdint>
#include <memory>
#include <string>

namespace symbols {
class CVersionedArchive;
}

namespace schematic {

// The shared clients: the base, the launcher's and the session's.
using platform::CMarriksAppDriver;
using platform::CSimSessionDriver;
using platform::DispatchClient;

class CEditControlsDriver : public DispatchClient {
public:
    static constexpr const char* kProgId = "QeVantro";

    std::string GetConfiguration();                                                // 2 get
    void SetConfiguration(const std::string& name);                                // 2 put
    std::string GetEditControlsText(const std::string& section);                   // 3
    void SerializeEditControls(symbols::CVersionedArchive* archive);               // 4
    bool InvokeEditControlsDialog(const std::string& name);                        // 5
    std::string GetNames();                                                        // 6
    void SetEditControlsText(const std::string& section, const std::string& text); // 7
    std::string GetConfigName(std::int32_t id);                                    // 9
    std::int32_t GetConfigID(const std::string& name);                             // 10
    std::int32_t InvokeSaveDialog(std::int32_t value);                             // 11
    void SetDispatch(std::shared_ptr<platform::Dispatch> drawing);                 // 12
};

class CTrovaProbeDriver : public DispatchClient {
public:
    static constexpr const char* kProgId = "Trova5.Probe";

    void SetAnalysisType(std::int32_t kind);                                       // 1
    void Plot(std::string& script, std::int32_t newPlot, std::int32_t mode);       // 2
    void PlotVB(const std::string& script);                                        // 3
    bool UsingDspComPlugin();                                                      // 6
    bool IsDspNode(const std::string& node);                                       // 7
    double GetDspScriptValue(const std::string& expression);                       // 8
    bool ResetDspComm();                                                           // 9
    void SetAnalysisKind(std::int32_t kind);                                       // 9 put
    void PlotVector(std::string& vector, std::int32_t newPlot, std::int32_t mode); // 10
    // Trova5.Probe's own member 10 (PlotVector above is the launcher's
    // viewer object's): show the run a Simulate posted that many
    // milliseconds ago once it has ended.
    void ShowRun(std::int32_t sincePostedMs); // 10
};

class CLexmoDocDriver : public DispatchClient {
public:
    static constexpr const char* kProgId = "Lexmo5.Document";

    std::int16_t openLib(const std::string& file, const std::string& search); // 1
};

} // namespace schematic
