// The operating-point, circuit temperature and sensitivity statements.
#pragma once

#include "setup/control_statement.h"

namespace setup {

// Declares three statements that share the same operations for text, storage and accepting but
// differ in how they treat Cancel. The operating point derives straight from CControlStatement and
// has no EditedFields, while the temperature and sensitivity statements list there what Cancel
// restores. Flags and the interval are 32-bit integers that go to the archive as they are, and the
// other inputs stay as typed text.
class COPStatementDlg : public CControlStatement {
public:
    static constexpr int kResource = 164;
    static constexpr int kNodeVoltages = 1030, kDevices = 1029, kModels = 1032;

    COPStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    // Opening ticks the node voltages when neither devices nor models are.
    void BeginEdit() override;
    EditOutcome FinishAccept() override;

    void SetFlags(std::int32_t nodes, std::int32_t devices, std::int32_t models);
    bool CopyFrom(const COPStatementDlg& other);

    std::int32_t nodeVoltages = 0;
    std::int32_t devices = 0;
    std::int32_t models = 0;
};

class CTempStatementDlg : public CEditedStatement<CTempStatementDlg, std::string> {
public:
    static constexpr int kResource = 168;
    static constexpr int kValue = 1087;

    CTempStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    EditOutcome FinishAccept() override;
    // The fields that Cancel puts back.
    auto EditedFields() { return std::tie(value); }

    bool CopyFrom(const CTempStatementDlg& other);

    // Starts filled, so a new object is not empty; TestEmpty becomes true only once the text is
    // cleared.
    std::string value = "27";
};

// Holds two independent requests, a DC output and an AC sweep, and either can be used alone. The
// template arguments repeat the field types in the order of EditedFields, so both must change
// together.
class CSensStatementDlg : public CEditedStatement<CSensStatementDlg, std::string, std::string, std::int32_t,
                                                  std::string, std::string, std::string> {
public:
    static constexpr int kResource = 169;
    static constexpr int kAcOutput = 1091, kDcOutput = 1090, kDecade = 1093, kOctave = 1094, kLinear = 1095,
                         kEnd = 1097, kPoints = 1092, kStart = 1096;

    CSensStatementDlg();

    bool TestEmpty() const override;
    std::string GetStatementText() override;
    void Serialize(platform::Archive& ar) override;
    EditOutcome FinishAccept() override;
    // The fields that Cancel puts back.
    auto EditedFields() { return std::tie(acOutput, dcOutput, interval, end, points, start); }

    bool CopyFrom(const CSensStatementDlg& other);
    // The one definition of a usable AC half, shared by TestEmpty, GetStatementText and
    // FinishAccept. It tests only for presence; whether the numbers make sense is checked in
    // FinishAccept.
    bool AcComplete() const { return !acOutput.empty() && !points.empty() && !start.empty() && !end.empty(); }

    std::string acOutput;
    std::string dcOutput;
    std::int32_t interval = 0;
    std::string end;
    std::string points;
    std::string start;
};

} // namespace setup
