// The "Set Measurement Limits" window: the nominal and tolerance methods,
// "Value" and "Sigma" with the chance beyond sigma, the two check boxes and
// "by Tol". OK or "by Tol" hand back the request (set_nominal.h applies it);
// a number out of range keeps the window open with its message.
#pragma once

#include "browser/dialogs/set_nominal.h"

#include <QDialog>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace browser {

// The result the dialog ends with when "by Tol" gave the limits.
inline constexpr int kSetLimitsByToleranceResult = 1283;

class CSetMeasLimitsDlg : public QDialog {
public:
    // Asks the tolerance dialog for the five numbers; nothing when it was
    // cancelled. Without it "by Tol" is greyed.
    using ToleranceAsk = std::function<std::optional<LimitsByTolerance>()>;
    static constexpr int kValueField = 1267;
    static constexpr int kSigmaField = 1268;
    static constexpr int kProbabilityField = 1266;
    static constexpr int kSkipAlarmedBox = 1279;
    static constexpr int kSymmetryBox = 1357;
    static constexpr int kByTolButton = 1283;
    // The radio buttons of a group, by method index.
    QAbstractButton* nominalRadio(NominalMethod method) const;
    QAbstractButton* toleranceRadio(ToleranceMethod method) const;

    CSetMeasLimitsDlg(const LimitMethodSettings& remembered, ToleranceAsk askTolerance, QWidget* parent = nullptr);
    // What the window held when it ended with OK or "by Tol".
    const LimitRequest& request() const { return request_; }
    void accept() override;

private:
    bool ReadControls();
    void ShowProbability();
    void OnByTol();

    LimitRequest request_;
    ToleranceAsk askTolerance_;
    std::function<void()> onHelp_; // no help topic yet: Help does nothing
    QLineEdit* value_ = nullptr;
    QLineEdit* sigma_ = nullptr;
    QLineEdit* probability_ = nullptr;
    QCheckBox* skipAlarmed_ = nullptr;
    QCheckBox* symmetry_ = nullptr;
    QButtonGroup* nominal_ = nullptr;
    QButtonGroup* tolerance_ = nullptr;
};

// Runs the window modally. On OK or "by Tol" the remembered settings take
// the window's and the request is answered; on Cancel nothing changes.
std::optional<LimitRequest> RunSetMeasLimits(LimitMethodSettings& remembered,
                                             CSetMeasLimitsDlg::ToleranceAsk askTolerance, QWidget* parent);

} // namespace browser
