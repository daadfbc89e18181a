// The set-up server's automation object: the simulation set-up of one
// drawing, served to the schematic editor through twelve dispatch members.
#pragma once

#include "setup/sim_setup.h"

#include "platform/automation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Archive;
}
namespace symbols {
class CVersionedArchive;
}

namespace setup {

inline constexpr const char* kVantroProgId = "QeVantro";
inline constexpr const char* kVantroClsid = "{124AF62A-729E-4A9A-BCB6-2C1F19AE3E2B}";
inline constexpr const char* kVantroIid = "{413292B9-5351-4AFD-923E-3FE80F4566B9}";
// Dispatch ids of the drawing's members that the server calls.
inline constexpr platform::DispId kDrawingSetRadioSaveState = 52;
inline constexpr platform::DispId kDrawingGetRadioSaveState = 53;

// The modal dialogs of the server. Without a runner installed the server
// shows its own Qt dialogs, or answers Cancel at once when the process has
// no user interface; tests install a runner of their own.
class SetupDialogRunner {
public:
    virtual ~SetupDialogRunner() = default;
    // The main set-up dialog; true when it closed with Done.
    virtual bool RunSetupDialog(CSimSetupDlg& setup) = 0;
    // The Save Data dialog on the statement (its radio state set before).
    virtual bool RunSaveDataDialog(CSaveDataDlg& statement) = 0;
};
void SetSetupDialogRunner(SetupDialogRunner* runner) noexcept;

class CEditControls : public platform::Dispatch {
public:
    CEditControls();
    ~CEditControls() override;

    const platform::DispatchTable& dispatchTable() const override;

    // The members, as the dispatch table calls them.
    std::string GetConfigurationDescription() const;
    void SetConfigurationDescription(const std::string& text);
    std::string GetConfiguration() const;
    void SetConfiguration(const std::string& name);
    std::string GetEditControlsText(const std::string& section);
    // Reads or writes the set-up stream through the drawing's archive; the
    // current stream version takes the archive's version word first.
    void SerializeEditControls(symbols::CVersionedArchive* archive);
    bool InvokeEditControlsDialog(const std::string& name);
    std::string GetNames() const;
    void SetEditControlsText(const std::string& section, const std::string& text);
    bool SerializeToFile(const std::string& path, bool load);
    std::string GetConfigName(std::int32_t id) const;
    std::int32_t GetConfigID(const std::string& name) const;
    std::int32_t InvokeSaveDialog(std::int32_t radioState);
    void SetDispatch(const std::shared_ptr<platform::Dispatch>& drawing);

    // The stream: the document word, then the set-up object's stream.
    void Serialize(platform::Archive& ar);

    // The drawing's radio state for the Save Data dialog (-1 without a
    // drawing), and handing it back.
    std::int32_t AskDrawingRadioState();
    void TellDrawingRadioState(std::int32_t state);

    CSimSetupDlg* SetupObject() noexcept { return setup_.get(); }

    // Server objects alive in this process (the library may be unloaded
    // while there are none).
    static int LiveObjects() noexcept;

private:
    bool CreateSetupObject();

    std::unique_ptr<CSimSetupDlg> setup_;
    // Held without keeping the drawing alive; the drawing outlives it.
    std::weak_ptr<platform::Dispatch> drawing_;
    std::uint32_t documentWord_ = 1;
};

// Registers the server class with this process ("QeVantro").
bool RegisterVantroClass();

} // namespace setup
