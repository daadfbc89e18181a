// The Convergence Wizard: asks what kind of convergence problem a
// simulation has and how hard to try, then changes the configuration's
// options statement and, for some answers, its DC sweep and transient
// statements. The answers, the flow, the checks and the applying are plain
// functions; CConvWizard is the sheet that asks.
#pragma once

#include "setup/configuration.h"
#include "setup/ui/wizard_sheet.h"

#include <cstdint>
#include <string>

namespace setup {

// Choices by their radio-button ids (0: none checked).
enum ConvergenceChoice : int {
    kConvOperatingPoint = 1014,
    kConvDCSweep = 1012,
    kConvTransient = 1015,
    kConvNone = 1018,
    kConvSlow = 1016,
    kFailAtStart = 1020,
    kFailDuring = 1021,
    kTranGentle = 1022,
    kTranHard = 1023,
    kOpGentle = 1173,
    kOpHard = 1174,
    kOpSkip = 1175,
    kDcGentle = 1176,
    kDcHarder = 1177,
    kDcIncrease = 1180,
    kDcDecrease = 1181,
    kSlowRepetitive = 1026,
    kSlowRinging = 1027,
    kSlowNonRepetitive = 1029,
};

struct ConvergenceAnswers {
    std::int32_t problem = 0;
    std::int32_t failing = 0;
    std::int32_t tranEffort = 0;
    std::string switchingVoltage = "100";
    std::string maxTimeStep = "10n";
    std::int32_t opEffort = kOpGentle;
    std::int32_t dcEffort = kDcGentle;
    std::int32_t dcDirection = kDcDecrease;
    std::int32_t slowKind = 0;
    std::string frequency;
    bool frequencyFinished = false;
    std::string largestVoltage, largestCurrent;
};

// Pages by index from 0 (page n of the sheet is index n-1).
inline constexpr int kConvPageCount = 9;

int ConvergenceNextPage(int page, const ConvergenceAnswers& answers);
int ConvergenceBackPage(int page);
// Page 3 (index 2) offers Next (true) or Finish.
bool ConvergenceTranPageOffersNext(const ConvergenceAnswers& answers);
// The check of Next on a page: the message that refuses, "" when the page
// may be left. A refusal without a message is reported as "-".
std::string ConvergenceNextRefusal(int page, const ConvergenceAnswers& answers);
// The check of Finish on a page; the configuration serves page 8's test
// of the transient statement.
std::string ConvergenceFinishRefusal(int page, const ConvergenceAnswers& answers, CConfiguration& config);
// The factor of the DC sweep adjustment for the answers ("" none).
std::string ConvergenceFactor(const ConvergenceAnswers& answers);

// Applies the answers of a finished run to the configuration.
void ApplyConvergenceWizard(const ConvergenceAnswers& answers, CConfiguration& config);

class CConvWizard : public WizardSheet {
public:
    CConvWizard(CConfiguration& config, QWidget* parent = nullptr);

    ConvergenceAnswers answers;

protected:
    void DoPageExchange(int page, platform::DataExchange& dx) override;
    void OnSetActive(int page) override;
    int NextPage(int page) override;
    int BackPage(int page) override;
    bool FinishPage(int page) override;

private:
    void SetFirstPageButtons();
    void SetTranPageButtons();
    void OnDcHarder();
    void ShowDcDirection(bool on);

    CConfiguration& config_;
};

// Runs a new wizard on the configuration; true after Finish (the answers
// are then applied).
bool RunConvergenceWizard(CConfiguration& config, QWidget* parent);

} // namespace setup
