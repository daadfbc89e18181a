// The simulator options statement: eighteen main ".OPTIONS" settings, the
// More Simulation Options sheet and a copy of the circuit temperature.
#pragma once

#include "setup/control_statement.h"
#include "setup/more_options.h"

#include <array>

namespace setup {

class COptionsStatementDlg : public CControlStatement {
public:
    static constexpr int kResource = 177;
    static constexpr int kMore = 1198, kTrapezoidal = 1156, kGear = 1157;

    // The options in the order of the dialog.
    enum Option : std::size_t {
        ABSTOL,
        ALTINIT,
        GMIN,
        ITL1,
        ITL2,
        ITL4,
        METHOD,
        RELTOL,
        RSHUNT,
        TRTOL,
        VNTOL,
        VSECTOL,
        AUTOTOL,
        ICSTEP,
        ISCALE,
        VSCALE,
        LOGSCALE,
        ACCT,
        kOptionCount
    };
    struct OptionInfo {
        const char* name;
        int checkId;
        int valueId;         // 0: no value edit
        const char* initial; // initial value text
        bool numeric;        // value check on entry
        const char* prefix;  // " name=" in the statement text
    };
    static const OptionInfo& Info(Option o) { return kInfo.at(o); }

    COptionsStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    void BeginEdit() override;
    void CancelEdit() override;
    EditOutcome FinishAccept() override;

    // Copies the options, the method, the enabled flag, the temperature copy
    // and the sheet's pages.
    bool CopyFrom(const COptionsStatementDlg& other);
    // The More Options block of the configuration's extension.
    void SerializeMoreOptions(platform::Archive& ar);
    void ResetMoreOptions();

    void SetTemperatureCopy(const std::string& value, std::int32_t flag);
    const std::string& GetTemperatureCopy() const { return tempValue_; }
    std::int32_t TemperatureCopyFlag() const { return tempFlag_; }

    // The Convergence Wizard's setters; an empty input clears its option
    // and puts back the option's reset text.
    void SetOperatingPointOptions(const std::string& itl1, const std::string& gmin, const std::string& rshunt,
                                  const std::string& abstol, const std::string& vntol, const std::string& icstep);
    void SetDCSweepOptions(const std::string& itl2, const std::string& gmin, const std::string& abstol,
                           const std::string& vntol, const std::string& reltol);
    void SetTransientOptions(const std::string& reltol, const std::string& itl4, const std::string& gmin,
                             const std::string& altinit, const std::string& method, const std::string& maxStep,
                             const std::string& switchingVoltage, const std::string& abstol, const std::string& vntol,
                             const std::string& vsectol);
    void SetSlowSimulationOptions(const std::string& reltol, const std::string& method, const std::string& trtol,
                                  const std::string& largestCurrent, const std::string& largestVoltage);

    std::int32_t& Checked(Option o) { return checked_.at(o); }
    std::string& Value(Option o) { return values_.at(o); }
    std::int32_t Checked(Option o) const { return checked_.at(o); }
    const std::string& Value(Option o) const { return values_.at(o); }
    // 0 TRAP, 1 GEAR.
    std::int32_t method = 0;

    CMoreOptionsSheet& Sheet() { return sheet_; }
    const CMoreOptionsSheet& Sheet() const { return sheet_; }

private:
    static const std::array<OptionInfo, kOptionCount> kInfo;

    void StartSetter();
    void Apply(Option o, const std::string& input, const char* resetText);
    void ApplyMethod(const std::string& input);

    std::array<std::int32_t, kOptionCount> checked_{};
    std::array<std::string, kOptionCount> values_;
    std::string tempValue_ = "27";
    std::int32_t tempFlag_ = 0;
    CMoreOptionsSheet sheet_;

    // The fields that Cancel puts back.
    auto EditedFields() { return std::tie(checked_, values_, method); }
    EditBackup<std::array<std::int32_t, kOptionCount>, std::array<std::string, kOptionCount>, std::int32_t> backup_;
};

} // namespace setup
