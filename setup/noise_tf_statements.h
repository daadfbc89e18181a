// The noise and DC transfer-function statements.
#pragma once

#include "setup/control_statement.h"

namespace setup {

// Declares the noise and DC transfer-function statements as sets of plain fields with a common set
// of operations for text, storage and accepting. Both derive from CEditedStatement, and the
// template arguments after the class name give the field types in the order in which EditedFields
// ties them. The two lists have to change together when a field is added or moved. Values can also
// be set from code, without the dialog, through SetValues.
class CNoiseStatementDlg : public CEditedStatement<CNoiseStatementDlg, std::int32_t, std::string, std::string,
                                                   std::string, std::string, std::string, std::int32_t> {
public:
    static constexpr int kResource = 165;
    static constexpr int kOutput = 1019, kInput = 1023, kPoints = 1061, kDecade = 1062, kOctave = 1063, kLinear = 1064,
                         kStart = 1065, kEnd = 1066, kContributions = 1000;

    CNoiseStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    EditOutcome FinishAccept() override;
    // The fields that Cancel puts back.
    auto EditedFields() { return std::tie(interval, end, input, points, output, start, contributions); }

    bool CopyFrom(const CNoiseStatementDlg& other);
    // Replaces all seven fields and enables the statement without the checks of FinishAccept. The
    // parameters follow the order of the statement text, not that of the members.
    void SetValues(const std::string& output, const std::string& input, std::int32_t interval,
                   const std::string& points, const std::string& start, const std::string& end,
                   std::int32_t contributions);

    std::int32_t interval = 0;
    std::string end;
    std::string input;
    std::string points;
    std::string output;
    std::string start;
    std::int32_t contributions = 0;
};

class CTFStatementDlg : public CEditedStatement<CTFStatementDlg, std::string, std::string> {
public:
    static constexpr int kResource = 167;
    static constexpr int kOutput = 1085, kInput = 1086;

    CTFStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    EditOutcome FinishAccept() override;
    // The fields that Cancel puts back.
    auto EditedFields() { return std::tie(input, output); }

    bool CopyFrom(const CTFStatementDlg& other);
    // Takes the output first, while the members and EditedFields put the input first. Both are
    // strings, so the compiler does not notice a swap.
    void SetValues(const std::string& output, const std::string& input);

    std::string input;
    std::string output;
};

} // namespace setup
