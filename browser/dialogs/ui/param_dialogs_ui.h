// The "Parameters" dialog over ParametersEditor, and the warning shown
// before a configuration's parameters are overwritten.
#pragma once

#include "browser/dialogs/param_dialogs.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace browser {

class CParametersDlg : public QDialog {
public:
    static constexpr int kConfigList = 1287;
    static constexpr int kParameterText = 1028;
    static constexpr int kExtraText = 1288;
    static constexpr int kApply = 1243;

    // rememberedConfig: see ParametersEditor.
    CParametersDlg(SpiceDoc& doc, int& rememberedConfig, const std::function<void()>& onHelp = {},
                   QWidget* parent = nullptr);
    void accept() override;

private:
    // Saves what is shown, then shows entry.
    void ShowEntry(int entry);
    void ShowShown();
    std::string ParameterText() const;
    std::string ExtraText() const;

    ParametersEditor editor_;
    QComboBox* configs_;
    QPlainTextEdit* parameters_;
    QPlainTextEdit* extra_;
};

// "Warning: Existing parameters will be overwritten." with "Don't warn me
// again."
class CReplaceParamsDlg : public QDialog {
public:
    static constexpr int kDontWarnAgain = 1410;
    explicit CReplaceParamsDlg(QWidget* parent = nullptr);
    bool dontWarnAgain() const;

private:
    QCheckBox* dontWarn_;
};

} // namespace browser
