// The "Mechanical Properties" window over MechanicalProperties: the tree of
// loose parts and components, the selection's part number, designator,
// footprint and pins, the footprint list that moves a component to another
// definition, and the buttons that open the footprint picker, the pin
// assignment and the mechanical arrangement. Changes are made at once.
#pragma once

#include "browser/dialogs/mechanical_properties.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace browser {

// The windows the buttons open, each answering whether it changed the part.
struct MechanicalPropertiesServices {
    std::function<bool(int partId)> runFootprintPicker;
    std::function<bool(int partId, int definition)> runPinAssignment;
    // Runs the mechanical arrangement of a part number; empty: no button.
    std::function<void(const std::string& partNumber)> arrange;
};

class CMechPropsDlg : public QDialog {
public:
    static constexpr int kTree = 1127;
    static constexpr int kPartNumber = 1130;
    static constexpr int kRefDes = 1133;
    static constexpr int kFootprint = 1295;
    static constexpr int kPorts = 1132;
    static constexpr int kAllowPinoutEditing = 1590;
    static constexpr int kEditFootprint = 1489;
    static constexpr int kArrange = 1128;

    CMechPropsDlg(MechanicalProperties& model, MechanicalPropertiesServices services, QWidget* parent = nullptr);

private:
    void BuildTree();
    void ShowFields();
    void OnFootprintChosen(int position);
    void OnEditFootprint();

    MechanicalProperties& model_;
    MechanicalPropertiesServices services_;
    bool rebuilding_ = false;
    QTreeWidget* tree_;
    QLineEdit* partNumber_;
    QLineEdit* refDes_;
    QComboBox* footprint_;
    QListWidget* ports_;
    QCheckBox* allowPinoutEditing_;
};

// Opens the window on a part of the document (the footprint picker reads
// the install root's component databases). runModal runs a window and
// answers QDialog::Accepted or Rejected. Answers 1 (OK) or 2 (Cancel).
int RunMechanicalProperties(SpiceDoc& doc, int partId, const std::string& installRoot,
                            const std::function<int(QDialog&)>& runModal);

} // namespace browser
