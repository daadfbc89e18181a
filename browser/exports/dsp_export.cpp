/*
 * Runs the DSP export as a chain of steps, where the first failing step ends the run with its own
 * outcome. Drawing data is gathered and checked first, then the launcher is asked through the
 * shared mailbox to simulate, and only after the simulator has stopped are the parameter file
 * checked and the code generated. DspRun carries the link, the limits and the growing result
 * through these steps, and WaitWhile does the polling between them.
 */
#include "browser/exports/dsp_export.h"

#include "browser/dspcode/dsp_generator.h"
#include "browser/exports/export_dialog.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/configuration.h"
#include "browser/parts/subckt.h"
#include "common/ipc_billboard.h"
#include "platform/message_service.h"

#include <map>

namespace browser {

namespace {

using B = IpcBillboard;

bool SimulatorRuns(const IpcBillboard& mailbox)
{
    // Only the lowest bit counts: a byte of 3 means running, a byte of 2 does not.
    return (mailbox.byte(B::kSimulatorRunning) & 1) != 0;
}

bool LauncherPresent(const IpcBillboard& mailbox)
{
    return mailbox.byte(B::kLauncherPresent) != 0;
}

// The subcircuit definition an X part calls; empty for other parts.
std::string SubcircuitDefinitionOf(Part& part)
{
    xSubckt* x = part.AsSubcircuit();
    if (!x || !x->subcktList)
        return {};
    // The index may lead to no record, which gives an empty definition just as a part that is not
    // a subcircuit does.
    const SubCkt* record = x->subcktList->at(x->GetSubcktIndex());
    return record ? record->text : std::string();
}

class DspRun {
public:
    DspRun(DspExportLink& link, const DspExportLimits& limits) : link_(link), limits_(limits) {}

    void Tell(const std::string& text)
    {
        // Shows the text and also records it, so the messages in the result stand in the order the
        // user saw them.
        platform::messages().show(text, "", platform::mb::Ok);
        run.messages.push_back(text);
    }

    DspExportRun Ended(DspExportOutcome outcome)
    {
        run.outcome = outcome;
        return run;
    }

    // Waits in steps while the condition holds: false (told) when the
    // launcher went or the limit passed first.
    template <typename Condition>
    bool WaitWhile(IpcBillboard& mailbox, Condition holds, int limitMs, DspExportOutcome& failure)
    {
        // Time is counted in steps, not read from a clock: with 50 ms steps and a limit of 10000,
        // the wait gives up after 200 steps. The condition is tested first, so a wait that is
        // already over succeeds even if the launcher has gone or the limit is reached. The step
        // must be above zero for the limit to take effect.
        for (int waited = 0; holds(); waited += limits_.stepMs) {
            if (!LauncherPresent(mailbox)) {
                Tell(kDspLauncherGoneMessage);
                failure = DspExportOutcome::LauncherGone;
                return false;
            }
            if (waited >= limitMs) {
                Tell(kDspTimedOutMessage);
                failure = DspExportOutcome::TimedOut;
                return false;
            }
            link_.Wait(limits_.stepMs);
        }
        return true;
    }

    // Both references must outlive the run; limits made as a default argument last until the call
    // to RunDspExport is complete.
    DspExportLink& link_;
    const DspExportLimits& limits_;
    DspExportRun run;
};

} // namespace

std::vector<dspcode::DspPart> DspPartsOf(SpiceDoc& doc, int config)
{
    std::vector<dspcode::DspPart> parts;
    const CConfig* configuration = doc.FindConfig(config);
    if (!configuration)
        return parts;
    // The node names the drawing gave each part's pins in this configuration.
    std::map<int, std::vector<std::string>> nodesOf;
    for (const PartNodeLists::Record& record : configuration->partLists.records()) {
        const auto names = configuration->partLists.NodeNames(record);
        // Assigning replaces the list, so if two records name the same part the later one counts.
        nodesOf[record.partId].assign(names.begin(), names.end());
    }
    for (int id : doc.PartsInConfig(config)) {
        Part* part = doc.partAt(id);
        if (!part)
            continue;
        dspcode::DspPart dsp;
        dsp.reference = part->refDes;
        dsp.letter = part->letter;
        dsp.model = part->partNumber;
        // A part without a record is still listed, with no nodes.
        if (const auto found = nodesOf.find(id); found != nodesOf.end())
            dsp.nodes = found->second;
        dsp.subcircuitDefinition = SubcircuitDefinitionOf(*part);
        parts.push_back(std::move(dsp));
    }
    return parts;
}

DspExportRun RunDspExport(SpiceDoc& doc, int choice, ExportChoices& remembered, DspExportLink& link,
                          const DspExportLimits& limits)
{
    DspRun r(link, limits);
    const auto targets = DspExportTargets();
    // Ends without a message, before the drawing or the launcher is touched.
    if (choice < 0 || static_cast<std::size_t>(choice) >= targets.size())
        return r.Ended(DspExportOutcome::RulesFailed);
    int configNumber = -1;
    std::string drawingPath;
    std::string setupStatements;
    WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) {
        configNumber = d.GetConfig();
        drawingPath = d.GetProjPathName();
        setupStatements = d.GetECnetList();
    });
    const CConfig* config = doc.FindConfig(configNumber);
    dspcode::DspRuleInput input;
    // An unknown configuration gives an empty part list here, so the rules can still run and
    // report before the missing configuration ends the run below.
    input.parts = DspPartsOf(doc, configNumber);
    input.setupStatements = setupStatements;
    input.hasControlBlock = !doc.simulationTemplateName.empty();
    const dspcode::DspCheckResult rules = dspcode::CheckDspRulesForProject(input, drawingPath);
    // Messages are shown even when the rules passed.
    for (const std::string& message : rules.messages)
        r.Tell(message);
    if (!rules.passed || !config)
        return r.Ended(DspExportOutcome::RulesFailed);
    IpcBillboard* mailbox = link.Mailbox();
    if (!mailbox) {
        r.Tell(kDspNoLauncherMessage);
        return r.Ended(DspExportOutcome::NoLauncher);
    }
    // The choice is remembered once the rules have passed and a mailbox exists, whether or not
    // code is generated later.
    remembered.dsp = choice;
    if (SimulatorRuns(*mailbox)) {
        if (link.HasCurrentProject())
            mailbox->setByte(B::kSimulatorCommand, B::kCommandQuit);
        // Gives the simulator one step to act on the quit command before the user is asked to
        // close it.
        link.Wait(limits.stepMs);
        if (SimulatorRuns(*mailbox))
            r.Tell(kDspCloseSimulatorMessage);
    }
    link.SimulateProject();
    DspExportOutcome failure = DspExportOutcome::TimedOut;
    // This condition also writes to the mailbox, so the handshake is answered only while WaitWhile
    // keeps calling it.
    const auto requested = [&] {
        // The launcher asks the drawing to be saved first: taken as done.
        if (mailbox->byte(B::kHandshake) == 2)
            mailbox->setByte(B::kHandshake, 0);
        return mailbox->byte(B::kSchematicSimRequest) != 0;
    };
    if (!r.WaitWhile(*mailbox, requested, limits.simulationMs, failure))
        return r.Ended(failure);
    if (link.HasCurrentProject())
        mailbox->setByte(B::kSimulatorCommand, B::kCommandQuit);
    // The request being finished does not mean the simulator has stopped, so its running bit gets
    // a wait of its own with the shorter limit.
    if (!r.WaitWhile(
            *mailbox, [&] { return SimulatorRuns(*mailbox); }, limits.quitMs, failure))
        return r.Ended(failure);
    const dspcode::DspCheckResult parameters = dspcode::CheckDspParFile(input.parts, drawingPath);
    for (const std::string& message : parameters.messages)
        r.Tell(message);
    if (!parameters.passed) {
        r.Tell(kDspParFileMessage);
        return r.Ended(DspExportOutcome::ParametersFailed);
    }
    const DspExportTarget& target = targets[static_cast<std::size_t>(choice)];
    // The generator answers with an error text, and an empty one means success. It gets the row's
    // target code, not its position: choice 1 passes 16.
    const std::string generation =
        dspcode::GenerateDspCode(static_cast<dspcode::DspTarget>(target.targetCode), drawingPath, config->name);
    if (!generation.empty()) {
        r.Tell(generation);
        return r.Ended(DspExportOutcome::GenerationFailed);
    }
    r.Tell(target.finishedMessage);
    return r.Ended(DspExportOutcome::Generated);
}

} // namespace browser
