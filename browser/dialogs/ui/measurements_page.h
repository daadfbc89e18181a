// The "Measurements" page of the simulation control sheet: the measurement
// tree of the drawing's test design with Add, Delete, "Edit Test Group",
// "Edit Tol" and "Set Nominal" beside it, over MeasurementsPageRules. The
// page opens the Set Tolerance, Edit Test Group and Set Measurement Limits
// dialogs; Add runs what the sheet hands it (the measurement wizard).
#pragma once

#include "browser/dialogs/measurements_page.h"
#include "browser/dialogs/ui/measurement_tree_view.h"
#include "browser/sheet/ui/property_sheet.h"

#include <functional>

class QPushButton;

namespace browser {

class CMeasurementsPage : public CPropertyPageBase {
public:
    static constexpr int kTemplate = 163;
    static constexpr int kAdd = 1035;
    static constexpr int kDelete = 1001;
    static constexpr int kEditTestGroup = 1212;
    static constexpr int kEditTol = 1160;
    static constexpr int kSetNominal = 1055;
    static constexpr int kHelp = 57670;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    CMeasurementsPage(SpiceDoc& doc, QWidget* parent = nullptr);
    // The same page on another template (a view derived from it): the tree
    // is rebuilt at the first activation.
    CMeasurementsPage(int templateId, SpiceDoc& doc, QWidget* parent = nullptr);

    // The sheet edits no part, so no part asks the page's kind.
    Kind kind() const override { return Kind::Label; }

    MeasurementsPageRules& rules() { return rules_; }
    CMeasurementTreeView& treeView() { return *tree_; }

    // Add: runs the measurement wizard for the selected analysis (set by
    // the sheet); true when it added a test. Without it Add stays greyed.
    std::function<bool(SpiceDoc&, const MeasureTreeSelection&)> runWizard;
    // The dialogs, replaceable for tests; by default the windows.
    MeasurementsPageRules::ToleranceAsk askTolerance;
    MeasurementsPageRules::TestGroupAsk askTestGroup;

    // Rebuilds the tree at once (the Main page changed the pair or the
    // test configurations); nothing before the first activation.
    void RefreshNow();

    void InitializePage() override;
    void OnActivated() override;
    bool ExchangeData(bool save) override;

    // The commands, as the buttons run them.
    void OnAdd();
    void OnDelete();
    void OnEditTol();
    void OnEditTestGroup();
    void OnSetNominal();
    void OnOk();

private:
    void Show(const MeasurePageUpdate& update);
    void SelectionChanged();
    void UpdateButtons();

    MeasurementsPageRules rules_;
    CMeasurementTreeView* tree_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* editTestGroup_;
    QPushButton* editTol_;
    QPushButton* setNominal_;
};

} // namespace browser
