// The "Footprint Picker" window of a generic part: the component database's
// tree, the family and entry texts, the footprint variants of the chosen
// entry and the part-number fields. The rules behind it (what a selection
// shows, what OK does, the part-number checks) live in browser/components;
// this window only shows them and hands the confirmed choice back.
#pragma once

#include "browser/components/component_database.h"
#include "browser/components/make_part_number.h"
#include "browser/components/part_number_wizards.h"
#include "browser/components/picker_fields.h"
#include "browser/components/validation_entry.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace browser {

class Part;
class SpiceDoc;

// What the picker starts from and what OK confirms.
struct FootprintChoice {
    components::PickerFields fields;
    std::string footprintName;
    std::string partType; // the part's "Type" when the window opened
    bool partInComponent = false;
    bool lockPartNumber = true;
    bool lockFootprint = true;
    bool lockValue = true;
};

class CFootprintPickerDlg : public QDialog {
public:
    static constexpr int kTree = 1461;
    static constexpr int kFootprintName = 1489;
    static constexpr int kPartNumber = 1475;
    static constexpr int kLockPartNumber = 1492;
    static constexpr int kLockFootprint = 1493;
    static constexpr int kLockValue = 1620;
    static constexpr int kComponentProperties = 1462;
    static constexpr int kStyle = 1499;
    static constexpr int kSpiceValue = 1497;
    static constexpr int kEncoding = 1498;
    static constexpr int kDetails = 1463;
    static constexpr int kTolerance = 1559;
    static constexpr int kFootprintVariants = 1487;
    static constexpr int kTemplate = 1491;
    static constexpr int kParagraph = 1495;
    static constexpr int kValidationMark = 1503;
    static constexpr int kValidate = 1496;
    static constexpr int kMakePartNumber = 1513;
    static constexpr int kWebLink = 1484;

    // installRoot: where validation plug-ins are looked for (may be empty).
    CFootprintPickerDlg(const components::ComponentDatabase& database, FootprintChoice start, std::string installRoot,
                        QWidget* parent = nullptr);

    // The fields as the user left them (read from the controls).
    const FootprintChoice& choice() const { return choice_; }
    // The web address "web link" opens, empty when it is unavailable.
    const std::string& webLink() const { return webLink_; }
    // Opens an address; the default hands it to the desktop.
    std::function<void(const std::string&)> openAddress;
    // Runs a part-number wizard: exec() unless a test sets its own.
    std::function<int(QDialog&)> runWizard;
    // Calls a family's validation plug-in: CallValidationPlugin unless a
    // test sets its own.
    components::PluginCaller callPlugin;
    // The choices the wizards remember: the window's own unless its opener
    // keeps them longer.
    components::WizardMemory* wizardMemory = &ownWizardMemory_;

    void accept() override;

private:
    void BuildTree();
    void OnSelectionChanged();
    void OnFootprintVariant(int index);
    void OnValidate();
    void OnMakePartNumber();
    // The builder of the fields' family, without the value-change question.
    void RunBuilder();
    // Runs the family's wizard on choices; true after OK (choices hold the
    // user's, and the wizard's remembered ones are kept).
    bool RunWizard(components::PartFamily family, components::WizardChoices& choices);
    // Shows what a table pick says and selects what it found in the table.
    bool ShowTablePick(const components::TablePick& pick);
    // The table text and the caret in it (bytes of its UTF-8 text).
    std::string TableText() const;
    std::size_t TableCaret() const;
    // Selects the footprint variant whose name begins with name.
    void SelectFootprintVariant(const std::string& name);
    void ShowFamilyOf(components::ItemId family);
    // The selected item's table document in place of the family's paragraph
    // (families whose parts are listed there), the part number's line found.
    void ShowFamilyDocument();
    // At opening: the entry the part's number names is selected.
    void SelectEntryOfPartNumber();
    void ReadFields();
    void ShowFields();

    const components::ComponentDatabase& database_;
    FootprintChoice choice_;
    std::string installRoot_;
    std::string webLink_;
    components::ItemId lastLeaf_ = components::kNoItem;
    // "Make Part Number" showed the potentiometer notice: OK closes as Cancel.
    bool noticeShown_ = false;
    components::WizardMemory ownWizardMemory_;

    QTreeWidget* tree_;
    QLineEdit* footprintName_;
    QLineEdit* partNumber_;
    QCheckBox* lockPartNumber_;
    QCheckBox* lockFootprint_;
    QCheckBox* lockValue_;
    QPlainTextEdit* componentProperties_;
    QLineEdit* style_;
    QLineEdit* spiceValue_;
    QLineEdit* encoding_;
    QPlainTextEdit* details_;
    QLineEdit* tolerance_;
    QComboBox* variants_;
    QLabel* template_;
    QPlainTextEdit* paragraph_;
    QLabel* mark_;
    QPushButton* validate_;
    QPushButton* makePartNumber_;
    QPushButton* webLinkButton_;
};

// The picker's starting fields from a part: "Part number", "Type", "Value"
// and the case tolerance of its first instance parameter.
FootprintChoice FootprintChoiceOfPart(Part& part);
// Stores a confirmed choice into the part: the three properties with their
// locks, the part-number text and, when a tolerance was given, its case
// tolerance.
void StoreFootprintChoice(Part& part, const FootprintChoice& choice);

// Opens the picker for a part of the document (the part-number road of a
// generic part): refuses non-generic parts and unreadable databases with
// their message; stores what OK confirms. runModal runs the window (and the
// part-number wizards it opens) and answers QDialog::Accepted or Rejected;
// wizardMemory keeps the wizards' remembered choices (none: the window's
// own). Answers 1 (OK) or 2 (Cancel).
int RunFootprintPicker(SpiceDoc& doc, int partId, const std::string& installRoot,
                       const std::function<int(QDialog&)>& runModal, components::WizardMemory* wizardMemory = nullptr);

} // namespace browser
