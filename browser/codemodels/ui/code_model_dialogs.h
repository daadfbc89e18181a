// The plug-ins' dialogs, "Pwl Parameters" and "Laplace Parameter Dialog",
// and the registration of the installed plug-ins with the part model.
#pragma once

#include "browser/codemodels/code_model_plugins.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace browser::codemodels {

// "Pwl Parameters": the heading, the table, the input domain and the
// fraction box; only the edited parameter's control is enabled and focused.
class PwlDialog : public QDialog {
public:
    explicit PwlDialog(const PwlEdit& shown, QWidget* parent = nullptr);
    PwlEdit Result() const;

private:
    PwlEdit shown_;
    QPlainTextEdit* table_;
    QLineEdit* inputDomain_;
    QCheckBox* fraction_;
};

// "Laplace Parameter Dialog": the parameter's name and its value.
class TransferDialog : public QDialog {
public:
    TransferDialog(const std::string& parameter, const std::string& value, QWidget* parent = nullptr);
    std::string Value() const;

private:
    QLineEdit* value_;
};

class PwlDialogEditor : public PwlEditor {
public:
    std::optional<PwlEdit> Edit(const PwlEdit& shown) override;
};

class TransferDialogEditor : public TransferEditor {
public:
    std::optional<std::string> Edit(const std::string& parameter, const std::string& value) override;
};

// Registers "MARRIK_PWL" and "MARRIK_S_XFER" with the part model, their
// dialogs parented to the active window.
void RegisterInstalledCodeModelPlugins();

} // namespace browser::codemodels
