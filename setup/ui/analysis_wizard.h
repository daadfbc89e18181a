// The Analysis Wizard: one analysis by questions, one page per question;
// Finish writes the answers into the matching statement of a configuration.
// The answers, the page flow, the checks and the applying are plain
// functions; CCntrlWizard is the sheet that asks.
#pragma once

#include "setup/configuration.h"
#include "setup/ui/wizard_sheet.h"

#include <cstdint>
#include <string>

namespace setup {

// The analyses of the first page, by their radio-button ids.
enum AnalysisChoice : int {
    kAnalysisAC = 1001,
    kAnalysisDCSweep = 1002,
    kAnalysisTransient = 1003,
    kAnalysisNoise = 1004,
    kAnalysisTemperature = 1005,
    kAnalysisOperatingPoint = 1006,
    kAnalysisConvergence = 1007,
    kAnalysisTransferFunction = 1008,
};

struct AnalysisWizardAnswers {
    std::int32_t analysis = kAnalysisAC;
    std::string acStart, acEnd;
    std::int32_t collection = 0; // 0 decade, 1 linear, 2 octave
    std::string points;
    std::int32_t opNodes = 0, opDevices = 0, opModels = 0;
    std::int32_t sweepKind = 0; // 0 single, 1 nested
    std::string source, start, end, step;
    std::string innerSource, outerSource;
    std::string innerEnd, innerStart, innerStep, outerEnd, outerStart, outerStep;
    std::string dataStep, totalTime;
    std::int32_t limit = 0; // 0 no, 1 yes
    std::string maxStep;
    std::string temperature = "27";
    std::string noiseOutput, noiseInput;
    std::int32_t contributions = 0; // 0 yes, 1 no
    std::string tfOutput, tfInput;
};

inline constexpr int kAnalysisPageCount = 22;

// The page that Next shows (kFinishWizard on the pages that finish,
// kStayOnPage for an unknown analysis on page 0), and the one Back shows.
int AnalysisNextPage(int page, const AnalysisWizardAnswers& answers);
int AnalysisBackPage(int page);
// True for the pages that offer Finish instead of Next.
bool AnalysisPageFinishes(int page);
// The check of Next or Finish on a page after its fields were read: the
// message that refuses, or "" when the page may be left.
std::string AnalysisPageRefusal(int page, const AnalysisWizardAnswers& answers);
// The collection text of page 4 for a collection index.
const char* CollectionText(std::int32_t collection);
// Page 3's collection index as a sweep interval type (DEC 0, OCT 1, LIN 2).
std::int32_t CollectionInterval(std::int32_t collection);

// Writes the answers into the configuration's statement of the chosen
// analysis; the statement to show afterwards, or nullptr when nothing was
// applied.
CControlStatement* ApplyAnalysisWizard(const AnalysisWizardAnswers& answers, CConfiguration& config);

class CCntrlWizard : public WizardSheet {
public:
    explicit CCntrlWizard(QWidget* parent = nullptr);

    AnalysisWizardAnswers answers;

protected:
    void DoPageExchange(int page, platform::DataExchange& dx) override;
    void OnSetActive(int page) override;
    int NextPage(int page) override;
    int BackPage(int page) override;
    bool FinishPage(int page) override;

private:
    void AddAnalysisTypePage();
    void AddFrequencySweepPages();
    void AddOperatingPointPage();
    void AddDcSweepPages();
    void AddTransientPages();
    void AddTemperaturePage();
    void AddNoisePages();
    void AddTransferFunctionPages();
    void AddStimulusReminderPage();
    bool Refused(int page);
    void ShowMaxStep();
};

// Runs a new wizard on the configuration; after Finish the answers are
// applied and the statement concerned is returned, else nullptr.
CControlStatement* RunAnalysisWizard(CConfiguration& config, QWidget* parent);

} // namespace setup
