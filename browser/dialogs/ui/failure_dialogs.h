// The failure dialogs' windows over the rules of failure_dialogs.h:
// "Failure Parameters" (one failure mode's texts and numbers), "Select
// Failure Mode" (a part and one of its modes for a faulted run) and "Fault
// Simulation Status" (failures to simulate).
#pragma once

#include "browser/dialogs/failure_dialogs.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace browser {

class SpiceDoc;

class CFailureParamsDlg : public QDialog {
public:
    static constexpr int kTemplate = 156;
    static constexpr int kOpenResistance = 1080;
    static constexpr int kShortResistance = 1081;
    static constexpr int kStuckResistance = 1030;
    static constexpr int kStuckExpression = 1077;
    static constexpr int kName = 1028;
    static constexpr int kDescription = 1029;
    static constexpr int kWeight = 1031;

    explicit CFailureParamsDlg(const pages::FailureParameters& parameters, QWidget* parent = nullptr);
    // After OK: the texts as typed, the numbers as SPICE values.
    const pages::FailureParameters& parameters() const { return parameters_; }
    void accept() override;

private:
    // Reads every control; false (with the exchange's message) when a
    // number box holds no SPICE value. The controls show what was read.
    bool Exchange();
    // Leaving an edited number box shows all values again as read.
    void NumberBoxLeft();

    pages::FailureParameters parameters_;
    FailureParameterNumbers numbers_;
    bool changed_ = false;
};

// The mode's parameters in the dialog; true (parameters replaced) on OK.
bool RunFailureParametersDialog(pages::FailureParameters& parameters, QWidget* parent = nullptr);

class CSelectFailureModeDlg : public QDialog {
public:
    static constexpr int kTemplate = 188;
    static constexpr int kPart = 1086;
    static constexpr int kNetListType = 1085;
    static constexpr int kDontFail = 1184;

    // selectPart: the drawing selects a part the user chose (none: nothing).
    CSelectFailureModeDlg(FailureModeChooser& chooser, std::function<void(int part)> selectPart,
                          QWidget* parent = nullptr);
    // After OK or "Don't Fail" (both accept the dialog).
    const FaultChoice& choice() const { return choice_; }
    void accept() override;

private:
    void ShowTypes();

    FailureModeChooser& chooser_;
    std::function<void(int)> selectPart_;
    QComboBox* parts_;
    QComboBox* types_;
    FaultChoice choice_;
};

// How a modal dialog runs (exec() when none is given).
using ModalRunner = std::function<int(QDialog&)>;
int RunModalWith(const ModalRunner& runModal, QDialog& dialog);

// "Select Failure Mode" for the document's part `part`: true on OK or
// "Don't Fail" with `choice` filled; false on Cancel. `part` ends as the
// part the dialog showed last. Keep `choice` between uses: it carries the
// net list type offered next time. (Its own file, so that programs without
// the browser document can link the other dialogs.)
bool SelectFailureMode(QWidget* parent, SpiceDoc& doc, int& part, FaultChoice& choice,
                       const ModalRunner& runModal = {});

class CFaultSimStatusDlg : public QDialog {
public:
    static constexpr int kTemplate = 257;
    static constexpr int kList = 1339;

    explicit CFaultSimStatusDlg(std::vector<FaultStatusRow> rows, QWidget* parent = nullptr);
    // After "Simulate": the first-column texts of the selected rows.
    const std::vector<std::string>& selectedTexts() const { return texts_; }
    const std::vector<std::int32_t>& selectedKeys() const { return keys_; }
    void accept() override;

private:
    void ShowRows();
    void ReadSelection();

    FaultStatusList rows_;
    QTableWidget* list_;
    std::vector<std::string> texts_;
    std::vector<std::int32_t> keys_;
};

// "Fault Simulation Status" over the rows: the number of failures chosen
// (their texts in `texts`), 0 on "Close".
int RunFaultSimulationStatus(std::vector<FaultStatusRow> rows, std::vector<std::string>& texts,
                             QWidget* parent = nullptr, const ModalRunner& runModal = {});

// "Fault Simulation Status" over the failures of the document's current test
// configuration (FaultSelectionRows): "Simulate" makes the chosen ones its
// selected failures and marks the drawing modified. 1 after Simulate, 2
// after Close or without a test configuration (which is told).
inline constexpr const char* kNoTestConfiguration = "There is no test configuration to simulate.";
int RunFaultSimulationStatus(SpiceDoc& doc, QWidget* parent = nullptr, const ModalRunner& runModal = {});

} // namespace browser
