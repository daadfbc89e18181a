// The AC analysis statement: a small-signal frequency sweep.
#pragma once

#include "setup/control_statement.h"

namespace setup {

class CACStatementDlg : public CEditedStatement<CACStatementDlg, std::int32_t, std::string, std::string, std::string> {
public:
    static constexpr int kResource = 131;
    // Controls of the dialog.
    static constexpr int kPoints = 1040, kDecade = 1033, kOctave = 1034, kLinear = 1036, kStart = 1039, kEnd = 1041;

    CACStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    EditOutcome FinishAccept() override;
    // The fields that Cancel puts back.
    auto EditedFields() { return std::tie(interval, end, points, start); }

    bool CopyFrom(const CACStatementDlg& other);
    void SetValues(const std::string& start, const std::string& end, std::int32_t interval, const std::string& points);

    std::int32_t interval = 0; // 0 DEC, 1 OCT, 2 LIN
    std::string end;
    std::string points;
    std::string start;

private:
    static constexpr std::uint32_t kRecordVersion = 1;
};

// The checks that the AC, noise and distortion dialogs make on their number
// of points and frequency range; the fields are skipped when empty or an
// expression. Shows the message and answers the refusal, or nothing.
struct SweepFieldIds {
    int points, start, end, compareFocus;
};
bool RefuseSweepFields(const std::string& points, const std::string& start, const std::string& end,
                       const SweepFieldIds& ids, EditOutcome& outcome);

} // namespace setup
