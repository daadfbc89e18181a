// The main set-up object of a drawing: the list of configurations, the
// active one, the id counter, the set-up stream and the assembly of the
// control-statement text that goes into the netlist.
#pragma once

#include "setup/configuration.h"

#include "platform/object_containers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

class CEditControls;

class CSimSetupDlg {
public:
    static constexpr int kResource = 129;
    // The stream version written at the head of the stream.
    static constexpr std::uint32_t kStreamVersion = 4;

    CSimSetupDlg();
    ~CSimSetupDlg();
    CSimSetupDlg(const CSimSetupDlg&) = delete;
    CSimSetupDlg& operator=(const CSimSetupDlg&) = delete;

    // Makes the first configuration of that exact name active; when none has
    // it, appends a new default configuration ("Setup%d") and makes it active.
    bool SelectConfiguration(const std::string& name);
    std::string DefaultConfigName() const;
    // Gives every configuration its position as id.
    void RenumberConfigurations();

    // The set-up stream (after the server's document word).
    void Serialize(platform::Archive& ar);

    // The control statements of the active configuration for a section word
    // ("", "All", "Dialog", "User", "Options" or a statement word); every
    // part ends with "\r\n".
    std::string BuildStatementText(std::string_view section);
    // Replaces the active configuration's user statements when the word is
    // empty or "User".
    void SetUserStatements(std::string_view section, const std::string& text);

    CConfiguration* Active() noexcept { return active_; }
    // Makes a configuration of the list active (nullptr: none).
    void SetActive(CConfiguration* config) noexcept { active_ = config; }
    platform::ObjectArray<CConfiguration>& Configurations() noexcept { return configs_; }
    const platform::ObjectArray<CConfiguration>& Configurations() const noexcept { return configs_; }
    std::vector<std::string>& GeneratedNames() noexcept { return generatedNames_; }
    void Clear();

    std::int32_t nextId = 0;
    // The server object that created this set-up (its drawing link serves
    // the Save Data button); nullptr for a set-up of its own.
    CEditControls* server = nullptr;

private:
    // The configurations just read join this set-up: it owns them and
    // numbers those the stream gave no id.
    void AdoptReadConfigurations();
    platform::ObjectArray<CConfiguration> configs_;
    CConfiguration* active_ = nullptr;
    std::vector<std::string> generatedNames_;
};

} // namespace setup
