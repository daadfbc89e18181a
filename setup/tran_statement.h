// The transient analysis statement.
#pragma once

#include "setup/control_statement.h"

namespace setup {

class CTranStatementDlg
    : public CEditedStatement<CTranStatementDlg, std::string, std::string, std::string, std::string, std::int32_t> {
public:
    static constexpr int kResource = 134;
    static constexpr int kDataStep = 1021, kMaxStep = 1022, kStartTime = 1019, kTotalTime = 1020, kUic = 1001,
                         kSweepBuffer = 1023;

    CTranStatementDlg();

    bool TestEmpty() const override;
    // Fills an empty start time with "0" when a maximum step is given.
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    EditOutcome FinishAccept() override;
    // The fields that Cancel puts back.
    auto EditedFields() { return std::tie(dataStep, maxStep, startTime, totalTime, uic); }

    bool CopyFrom(const CTranStatementDlg& other);
    void SetValues(const std::string& dataStep, const std::string& totalTime, const std::string& startTime,
                   const std::string& maxStep, std::int32_t uic);
    // Sets the maximum step to a tenth of the period of the frequency (or
    // of the data step when the text is empty); "0" puts back the last
    // accepted maximum step.
    void SetMaxStepFromFrequency(const std::string& frequency);
    // Non-zero: remember the flag and take value; zero: restore it.
    std::int32_t OverrideUIC(std::int32_t value);

    std::string dataStep;
    std::string maxStep;
    std::string startTime;
    std::string totalTime;
    std::int32_t uic = 0;
    std::string sweepBuffer;

private:
    std::int32_t rememberedUic_ = 0;
    std::string acceptedMaxStep_;
};

} // namespace setup
