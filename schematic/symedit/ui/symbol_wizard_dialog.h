// The symbol creation wizard's window: four pages over SymbolWizardModel
// (schematic/symedit/symbol_wizard.h), which holds every rule; the pages
// only show its values, hand it what the user typed and show its messages.
#pragma once

#include "schematic/symedit/symbol_wizard.h"

#include <QWizard>

#include <optional>
#include <string>
#include <vector>

namespace symedit {

class SymbolWizardDialog : public QWizard {
public:
    // With names, the total is fixed to their count and the names preset.
    SymbolWizardDialog(const std::vector<std::string>& names, QWidget* parent = nullptr);
    SymbolWizardModel& Model() { return m_model; }

private:
    SymbolWizardModel m_model;
};

// Runs the wizard; the box it describes after Finish, else nullopt.
std::optional<symbols::BoxSymbolDescription> RunSymbolWizardDialog(const std::vector<std::string>& names,
                                                                   QWidget* parent);

} // namespace symedit
