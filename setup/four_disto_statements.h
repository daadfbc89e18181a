// The Fourier and small-signal distortion statements.
#pragma once

#include "setup/control_statement.h"

namespace setup {

// Keeps the typed fields of two analysis statements and declares how each is tested for being
// empty, written as text, stored in an archive and accepted. The first goes through
// CEditedStatement and names its two strings in EditedFields, which is what lets Cancel put them
// back. The second derives straight from CControlStatement and has no such list.
class CFourStatementDlg : public CEditedStatement<CFourStatementDlg, std::string, std::string> {
public:
    static constexpr int kResource = 170;
    static constexpr int kFundamental = 1099, kOutputs = 1100;

    CFourStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    EditOutcome FinishAccept() override;
    // The fields that Cancel puts back.
    auto EditedFields() { return std::tie(fundamental, outputs); }

    bool CopyFrom(const CFourStatementDlg& other);

    // A field added here must also go into EditedFields and the template arguments, or Cancel does
    // not put it back.
    std::string fundamental;
    std::string outputs;
};

class CDistoStatementDlg : public CControlStatement {
public:
    static constexpr int kResource = 175;
    static constexpr int kPoints = 1125, kDecade = 1126, kOctave = 1127, kLinear = 1128, kStart = 1129, kStop = 1130,
                         kF2OverF1 = 1131;

    CDistoStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    // The dialog keeps no copies: Cancel leaves what a refused OK stored.
    EditOutcome FinishAccept() override;

    bool CopyFrom(const CDistoStatementDlg& other);

    std::int32_t interval = 0;
    std::string points;
    std::string start;
    std::string stop;
    std::string f2OverF1;
};

} // namespace setup
