// The DC sweep statement: one swept source (the outer sweep), or two in a
// nested sweep (outer and inner).
#pragma once

#include "setup/control_statement.h"

namespace setup {

class CDCStatementDlg : public CEditedStatement<CDCStatementDlg, std::string, std::string, std::string, std::string,
                                                std::string, std::string, std::string, std::string> {
public:
    static constexpr int kResource = 132;
    // Controls of the dialog: outer column, inner column.
    static constexpr int kOuterSource = 1019, kOuterStart = 1020, kOuterEnd = 1021, kOuterStep = 1022;
    static constexpr int kInnerSource = 1023, kInnerStart = 1024, kInnerEnd = 1025, kInnerStep = 1026;

    CDCStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    void PrepareAccept() override;
    EditOutcome FinishAccept() override;
    // The fields that Cancel puts back.
    auto EditedFields()
    {
        return std::tie(innerEnd, outerEnd, innerSource, outerSource, innerStart, outerStart, innerStep, outerStep);
    }

    bool CopyFrom(const CDCStatementDlg& other);
    void SetValues(const std::string& outerSource, const std::string& outerStart, const std::string& outerEnd,
                   const std::string& outerStep, const std::string& innerSource, const std::string& innerStart,
                   const std::string& innerEnd, const std::string& innerStep);
    // Widens (".25") or narrows ("-.25") the outer step and moves zero
    // starts and ends off zero; an empty factor puts the last accepted
    // values back.
    void AdjustForConvergence(const std::string& factor);

    bool InnerComplete() const { return !innerSource.empty() && !innerEnd.empty() && !innerStep.empty(); }

    std::string innerEnd, outerEnd;
    std::string innerSource, outerSource;
    std::string innerStart, outerStart;
    std::string innerStep, outerStep;

private:
    static constexpr std::uint32_t kRecordVersion = 1;
    void RememberAccepted();

    struct Numbers {
        std::string innerEnd, outerEnd, innerStart, outerStart, innerStep, outerStep;
    } accepted_;
};

// True for a step or bound that is a number of value zero in any of its
// forms (0, 00, 0.0, 0m, -0, 0e3); empty texts and expressions are not.
bool IsZeroNumber(const std::string& text);

} // namespace setup
