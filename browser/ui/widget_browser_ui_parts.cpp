// The part side of the widget interface: the Part Browser, Update Cache and
// User Property Help dialogs.
#include "browser/ui/widget_browser_ui.h"

#include "browser/dialogs/ui/failure_dialogs.h"
#include "browser/dialogs/ui/footprint_picker_dialog.h"
#include "browser/dialogs/ui/mechanical_properties_dialog.h"
#include "browser/dialogs/ui/param_dialogs_ui.h"
#include "browser/dialogs/ui/pin_assignment_dialog.h"
#include "browser/dialogs/ui/sim_setup_dialogs.h"
#include "browser/dialogs/ui/sweep_setup_dialog.h"
#include "browser/dialogs/ui/tol_dialogs_ui.h"
#include "browser/launcher/marriks_link.h"
#include "browser/netlist/browser_app.h"
#include "browser/netlist/spice_doc.h"
#include "browser/partbrowser/ui/part_browser_dialog.h"
#include "browser/partbrowser/ui/update_cache_dialog.h"
#include "browser/partbrowser/ui/user_prop_help_dialog.h"
#include "browser/parts/help_topics.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QGuiApplication>

namespace browser {

namespace {

// The number under which the Part Browser's updateCache service asks RunDialog for the Update
// Cache window. RunDialog tests for it last, before building that window itself.
constexpr int kUpdateCacheDialog = 233;

// The topic opens through the document's own interface object, so a document with another
// BrowserUi shows help in that one's way.
void ShowBrowserHelp(SpiceDoc& doc, int topic)
{
    doc.ui().ShowContextHelp(InstallDirectory() + std::string(help::kBrowserHelpFile), topic);
}

// Builds the callbacks through which the Part Browser reaches the document, the drawing and other
// programs. They hold doc and ui by reference, so both must outlive the returned object;
// RunPartBrowser meets this by running the dialog to its end before it returns.
PartBrowserServices ServicesFor(SpiceDoc& doc, WidgetBrowserUi& ui)
{
    PartBrowserServices s;
    // The part id is -1 because the Update Cache branch of RunDialog does not read it.
    s.updateCache = [&doc, &ui] { ui.RunDialog(doc, kUpdateCacheDialog, -1); };
    s.propertyHelp = [&doc](const std::string& partNumber) { doc.DisplayPartHelp(partNumber); };
    s.editSymbol = [&doc](const std::string& symbol) {
        WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) { d.OpenSymbolEditor(symbol); });
    };
    s.partBinEditor = [&doc](const std::vector<std::string>& texts, const std::string& symbol, const QRect& frame) {
        // The call needs exactly three texts, as positions 0 to 2 are read below; a request with
        // another number is dropped.
        if (texts.size() == 3)
            WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) {
                // QRect's right and bottom are the last pixels inside the frame: with left 10 and
                // width 100, the driver receives 10 and 109.
                d.EditPartsBin(texts[0], texts[1], texts[2], symbol, frame.left(), frame.top(), frame.right(),
                               frame.bottom());
            });
    };
    s.endPartsBinEdit = [&doc] { WithDrawing(doc.drawing, [](CDravDrawingDriver& d) { d.KillPartsBinEdit(); }); };
    s.startProgram = [](const std::string& program, const std::vector<std::string>& arguments) {
        return platform::startDetached(program, arguments);
    };
    s.shiftHeld = [] { return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0; };
    s.openInTextEditor = [](const std::string& library, const std::string& searchText) {
        // The library path is expanded first, since the editor link is handed the path as it
        // stands.
        return WidgetBrowserUi::OpenInTextEditor(platform::expandInstallRelative(library), searchText);
    };
    s.help = [&doc] { ShowBrowserHelp(doc, help::kPartBrowserDialog); };
    // Opened from the drawing: its idle processing goes on until the
    // browser becomes active.
    if (doc.drawing.IsAttached())
        s.drawingIdle = [&doc](int count) {
            // Starts as false so that the answer is "no more idle work" if the drawing is gone by
            // then and the callback is not run.
            bool more = false;
            WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) { more = d.OnIdle(count); });
            return more;
        };
    return s;
}

} // namespace

// The one place where these dialogs are run: a runModal hook, when set, takes the place of exec.
// It must answer with QDialog result codes, because callers compare the outcome with
// QDialog::Accepted.
int WidgetBrowserUi::RunModal(QDialog& dialog)
{
    return runModal ? runModal(dialog) : dialog.exec();
}

// Answers -1 without showing a window when the catalog does not open, otherwise Ok or Cancel. The
// caller's choice is written only on Ok and keeps its old value in the other cases.
int WidgetBrowserUi::RunPartBrowser(SpiceDoc& doc, EditorMenu& menu, PartBrowserChoice& choice)
{
    PartBrowserModel model(InstalledCatalog(), InstallDirectory(), partBrowserMemory);
    if (!model.Open())
        return -1;
    CPartBrowserDlg dialog(model, menu, doc.app().preferred, ServicesFor(doc, *this));
    const int result = RunModal(dialog) == QDialog::Accepted ? platform::id::Ok : platform::id::Cancel;
    if (result == platform::id::Ok)
        choice = model.Choice();
    return result;
}

// Handles the dialogs that set up a simulation. kNotASetupDialog is no user answer: it tells
// RunDialog that the number belongs to another group and that nothing was shown.
int WidgetBrowserUi::RunSetupDialog(SpiceDoc& doc, int dialogId)
{
    const auto modal = [this](QDialog& dialog) { return RunModal(dialog); };
    switch (dialogId) {
    case kStdSetupDialog: return RunStdSetup(doc, modal);
    case kMonteSetupDialog: return RunMonteSetup(doc, modal);
    // "Edit Part" ends these windows to open that part's sheet; the window
    // then opens again on the same part.
    case kOptimizerSetupDialog:
        // The callback may run more than once, and each run gets the same optimizerSetupMemory,
        // which is how startPart carries over to the next opening.
        return RunPartSteppingSetup(doc, SteppingSetup::Optimizer, optimizerSetupMemory.startPart,
                                    [&] { return RunOptimizerSetup(doc, optimizerSetupMemory, modal); });
    case kSweepSetupDialog:
        return RunPartSteppingSetup(doc, SteppingSetup::Sweep, sweepSetupMemory.startPart, [&] {
            return RunSweepSetup(doc, sweepSetupMemory, modal, [&doc] { ShowBrowserHelp(doc, help::kTolerancePage); });
        });
    case kParametersDialog: {
        CParametersDlg dialog(doc, lastParamConfig);
        return RunModal(dialog) == QDialog::Accepted ? platform::id::Ok : platform::id::Cancel;
    }
    case kToleranceDefinitionsDialog: {
        // This must be a copy, not a reference: the dialog works on the document's own list, and a
        // reference would compare that list with itself below.
        const std::vector<std::string> before = doc.toleranceDefinitions();
        CTolDefsDlg dialog(doc.toleranceDefinitions());
        if (RunModal(dialog) != QDialog::Accepted)
            return platform::id::Cancel;
        // OK with unchanged definitions leaves the document's dirty state as it was.
        if (doc.toleranceDefinitions() != before)
            doc.SetDirty();
        return platform::id::Ok;
    }
    case kReplaceParametersDialog: {
        CReplaceParamsDlg dialog;
        if (RunModal(dialog) != QDialog::Accepted)
            return platform::id::Cancel;
        // An accepted dialog has two answers, so a caller testing only for Ok misses the one with
        // the warning switched off.
        return dialog.dontWarnAgain() ? kReplaceParametersDontWarn : platform::id::Ok;
    }
    default: return kNotASetupDialog;
    }
}

// Tries the setup dialogs first, then the ones named here, and leaves the other numbers to the
// base class. A new dialog needs its test above the kUpdateCacheDialog check, which sends
// everything else away.
int WidgetBrowserUi::RunDialog(SpiceDoc& doc, int dialogId, int partId)
{
    if (const int answer = RunSetupDialog(doc, dialogId); answer != kNotASetupDialog)
        return answer;
    if (dialogId == kFaultSimulationStatusDialog)
        return RunFaultSimulationStatus(doc, nullptr, [this](QDialog& dialog) { return RunModal(dialog); });
    if (dialogId == kSimulationControlSheet)
        return RunSimulationControl(doc);
    const auto modal = [this](QDialog& dialog) { return RunModal(dialog); };
    if (dialogId == kFootprintPickerDialog)
        return RunFootprintPicker(doc, partId, InstallDirectory(), modal, &partNumberWizardMemory);
    if (dialogId == kFootprintPinsDialog) {
        const Part* part = doc.partAt(partId);
        // Both lookups may come back null; the component is then passed on as -1.
        const ComponentInstance* instance = part ? doc.InstanceOf(*part) : nullptr;
        return RunPinAssignment(doc, partId, instance ? instance->component : -1, modal);
    }
    if (dialogId == kMechanicalPropertiesDialog)
        return RunMechanicalProperties(doc, partId, InstallDirectory(), modal);
    if (dialogId == kExportDialog)
        return RunExport(doc);
    if (dialogId != kUpdateCacheDialog)
        return BrowserUi::RunDialog(doc, dialogId, partId);
    // Only kUpdateCacheDialog gets this far.
    UpdateCacheModel model(doc, InstallDirectory());
    CUpdateCacheDlg dialog(model, updateCacheMemory);
    dialog.onHelp = [&doc] { ShowBrowserHelp(doc, help::kUpdateCacheDialog); };
    return RunModal(dialog) == QDialog::Accepted ? platform::id::Ok : platform::id::Cancel;
}

void WidgetBrowserUi::ShowUserPropertyHelp(const std::string& path, const std::string& subject)
{
    CUserPropHelpDlg dialog(platform::nativePathFor(path), subject);
    RunModal(dialog);
}

} // namespace browser
