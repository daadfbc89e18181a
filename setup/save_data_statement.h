// The Save Data statement: which simulation data the simulator keeps, and
// whether it writes a CSDF file. Its radio state (which waveform data the
// drawing saves) belongs to the drawing and only passes through.
#pragma once

#include "setup/control_statement.h"

namespace setup {

class CSaveDataDlg : public CControlStatement {
public:
    static constexpr int kResource = 176;
    static constexpr int kNodeVoltages = 1123, kCurrents = 1124, kPower = 1134, kCsdf = 1135;
    static constexpr int kRadioAll = 1257, kRadioTestPoints = 1259, kRadioNodesAndTestPoints = 1258;

    CSaveDataDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    std::string GetSyntaxLine() const override;
    bool GetEnabled() const override;
    void Serialize(platform::Archive& ar) override;
    EditOutcome FinishAccept() override;

    // The CSDF flag's block in the configuration's extension.
    void SerializeExtension(platform::Archive& ar);
    void SetCsdf(std::int32_t flag) { csdf = flag; }
    bool CopyFrom(const CSaveDataDlg& other);

    std::int32_t nodeVoltages = 0;
    std::int32_t currents = 0;
    std::int32_t power = 0;
    std::int32_t csdf = 0;
    // -1: no button chosen (the buttons are disabled); 0, 1, 2: the choice.
    std::int32_t radioState = -1;
};

} // namespace setup
