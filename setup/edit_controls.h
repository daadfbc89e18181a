// The set-up server's automation object: the simulation set-up of one
// drawing, served to the schematic editor through twelve dispatch members.
#pragma once

#include "setup/sim_setup.h"

#include "platform/automation.h"

#include <atomic>
#include <cstdint>
#include <functional>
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

// The modal dialogs of the server, run by the runner of its context: the
// library installs the widget one; without a runner the dialogs answer
// Cancel at once; tests install a runner of their own.
class SetupDialogRunner {
public:
    virtual ~SetupDialogRunner() = default;
    // The main set-up dialog; true when it closed with Done.
    virtual bool RunSetupDialog(CSimSetupDlg& setup) = 0;
    // The Save Data dialog on the statement (its radio state set before).
    virtual bool RunSaveDataDialog(CSaveDataDlg& statement) = 0;
};

// The program context of the set-up server library: what its server objects
// share. The library's entry points and its registered class use the one
// LibraryContext() gives; tests make their own.
class SetupServerContext {
public:
    // The runner of the dialogs (not owned); none: they answer Cancel.
    SetupDialogRunner* dialogs = nullptr;
    // Server objects alive (the library may be unloaded while there are none).
    std::atomic<int> liveObjects{0};
    // The version word of the last drawing archive handed to a server; a
    // file of SerializeToFile, which carries no version word, is written and
    // read as of this version (at least 7).
    int streamVersion = kDefaultStreamVersion;
    // The help of a help context; none: the server's help page.
    std::function<void(int context)> help;
};
SetupServerContext& LibraryContext();

class CEditControls : public platform::Dispatch {
public:
    explicit CEditControls(SetupServerContext& context);
    ~CEditControls() override;

    const platform::DispatchTable& dispatchTable() const override;

    // The members, as the dispatch table calls them.
    std::string GetConfigurationDescription() const;
    void SetConfigurationDescription(const std::string& text);
    std::string GetConfiguration() const;
    void SetConfiguration(const std::string& name);
    std::string GetEditControlsText(const std::string& section);
    // Reads or writes the set-up stream through the drawing's archive; the
    // context's stream version takes the archive's version word first.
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

    SetupServerContext& context() const noexcept { return context_; }

private:
    bool CreateSetupObject();
    // The version a file of SerializeToFile is written and read as of.
    int FileStreamVersion() const noexcept;

    SetupServerContext& context_;
    std::unique_ptr<CSimSetupDlg> setup_;
    // Held without keeping the drawing alive; the drawing outlives it.
    std::weak_ptr<platform::Dispatch> drawing_;
    std::uint32_t documentWord_ = 1;
};

// Registers the server class with this process ("QeVantro"); the objects
// made through the class registry share the library's context.
bool RegisterVantroClass();

} // namespace setup
