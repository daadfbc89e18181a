// The document's side of a run sequence: its launcher link and mailbox, the
// steady clock and the listing beside its drawing.
#include "browser/automation/part_browser.h"
#include "browser/launcher/marriks_link.h"
#include "browser/netlist/browser_app.h"
#include "browser/netlist/measure_script.h"
#include "browser/netlist/run_sequence.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "platform/paths.h"
#include "platform/scoped_value.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace browser {

namespace {

using B = IpcBillboard;

// The document's mailbox, when it has one.
IpcBillboard* DocumentMailbox(const SpiceDoc& doc)
{
    return doc.launcherLink.billboard;
}

// The mailbox the sequence may write to: the library holds the mailbox and
// the document's link has it attached.
IpcBillboard* WritableMailbox(const SpiceDoc& doc)
{
    return doc.app().link.connectedBillboard ? DocumentMailbox(doc) : nullptr;
}

// The drawing's file name; empty when the drawing has none.
std::string DrawingPath(SpiceDoc& doc)
{
    return doc.drawing.IsAttached() ? doc.drawing.GetProjPathName() : std::string();
}

// The folder named after a drawing, where the launcher's batches and the
// farm leave their cases.
std::filesystem::path CaseFolder(const std::string& drawing)
{
    // Dropping the extension gives the folder: a drawing amp.xyz has its cases in amp, beside it.
    return platform::nativePathForEitherForm(platform::replaceExtension(drawing, ""));
}

} // namespace

DocumentRunLink::DocumentRunLink(SpiceDoc& doc) : doc_(doc) {}

void DocumentRunLink::BeginSeries()
{
    doc_.noMeasurementAsked = 0;
}

bool DocumentRunLink::LauncherPresent() const
{
    const IpcBillboard* b = DocumentMailbox(doc_);
    // Tests the whole byte, so the batch bit that LauncherBatchRunning picks out of it also counts
    // as present. Without a mailbox the answer is false, as in the other queries here.
    return b && b->byte(B::kLauncherPresent) != 0;
}

bool DocumentRunLink::SimulatorRunning() const
{
    const IpcBillboard* b = DocumentMailbox(doc_);
    // Only the low bit counts: a byte of 2 reads as not running.
    return b && (b->byte(B::kSimulatorRunning) & 1) != 0;
}

void DocumentRunLink::SetSimulatorBusy(bool busy)
{
    // Without a writable mailbox nothing is set, and the caller is not told.
    if (IpcBillboard* b = WritableMailbox(doc_))
        b->setByte(B::kSimulatorBusy, busy ? 1 : 0);
}

bool DocumentRunLink::SimulatorIdle() const
{
    const IpcBillboard* b = DocumentMailbox(doc_);
    // Needs all three: running, not busy and a completion status posted. With running 1, busy 0
    // and status 0 the answer is still false, so after ClearCompletionStatus the simulator does
    // not count as idle until a new status arrives.
    return b && (b->byte(B::kSimulatorRunning) & 1) != 0 && b->byte(B::kSimulatorBusy) == 0 &&
           b->byte(B::kCompletionStatus) != 0;
}

bool DocumentRunLink::RequestPending() const
{
    const IpcBillboard* b = DocumentMailbox(doc_);
    return b && b->byte(B::kSchematicSimRequest) != 0;
}

bool DocumentRunLink::RequestTaken() const
{
    const IpcBillboard* b = DocumentMailbox(doc_);
    // A zero code means no request is waiting. A document without a mailbox answers false, so a
    // request that could not be posted is not mistaken for one that was taken.
    return b && b->byte(B::kRequestCode) == 0;
}

bool DocumentRunLink::SimulatorReportedErrors() const
{
    const IpcBillboard* b = DocumentMailbox(doc_);
    return b && b->byte(B::kCompletionStatus) == B::kStatusErrors;
}

void DocumentRunLink::ClearCompletionStatus()
{
    if (IpcBillboard* b = DocumentMailbox(doc_))
        b->clear(B::kCompletionStatus);
}

void DocumentRunLink::ClearHandshake()
{
    if (IpcBillboard* b = DocumentMailbox(doc_))
        b->clear(B::kHandshake);
}

void DocumentRunLink::SetNoEditorOnErrors(bool on)
{
    if (IpcBillboard* b = WritableMailbox(doc_))
        b->setByte(B::kNoEditorOnErrors, on ? 1 : 0);
}

void DocumentRunLink::AskSimulatorToQuit()
{
    if (IpcBillboard* b = WritableMailbox(doc_))
        b->setByte(B::kSimulatorCommand, B::kCommandQuit);
}

int DocumentRunLink::SetRunOptions(RunMode mode)
{
    return SetLauncherRunOptions(RunKindForMode(static_cast<int>(mode)), doc_);
}

bool DocumentRunLink::RequestSimulation(const RunRequest& request)
{
    if (request.simulation) {
        // The configuration is switched before the drawing gets the setup name and before the
        // request goes out. A request without a simulation leaves both as they are.
        doc_.SwitchConfig(request.simulation->configNumber);
        if (doc_.drawing.IsAttached())
            doc_.drawing.SetECConfiguration(request.simulation->setupName);
    }
    // Lot and case stay on the document after the call, unlike the control block setting below,
    // which is scoped to it.
    doc_.monteCarloPass.lot = request.lot;
    doc_.monteCarloPass.caseNumber = request.caseNumber;
    // A scripted run's netlist carries the control block with the
    // measurement script, which the listing is read back for.
    const platform::ScopedValue scriptRun(doc_.useControlBlock, request.script ? 1 : 0);
    // The script setting is in force only while this call runs and is put back on return, so a
    // later run without a script does not inherit it. Only a result of 1 counts as success.
    return doc_.launcherLink.RequestSimulation(&doc_, request.simulation, request.faultPart, request.code) == 1;
}

bool DocumentRunLink::RequestLauncherSeries(const RunRequest& request, int lots, int cases)
{
    CMarriksAppDriver* driver = doc_.app().link.launcherDriver.get();
    // Returns before the document or the launcher has been changed.
    if (!driver || !driver->object())
        return false;
    try {
        // The options go over before the request, so that the run starts with them. The first call
        // that fails ends the series with false and no request sent; options set before it are not
        // taken back.
        driver->SetOpt(false);
        driver->SetFirstOpt(false);
        driver->SetNomMonte(false);
        driver->SetParamAfterMonte(false);
        driver->SetInclude(doc_.includeSimulate != 0);
        driver->SetParam(doc_.paramSimulate != 0);
        driver->SetLots(lots);
        driver->SetCases(cases);
        driver->SetMonte(true);
    } catch (const platform::DispatchError&) {
        return false;
    }
    return RequestSimulation(request);
}

bool DocumentRunLink::LauncherBatchRunning() const
{
    const IpcBillboard* b = DocumentMailbox(doc_);
    return b && (b->byte(B::kLauncherPresent) & B::kLauncherBatchBit) != 0;
}

void DocumentRunLink::SetRemoteRuns(bool on)
{
    CMarriksAppDriver* driver = doc_.app().link.launcherDriver.get();
    if (!driver || !driver->object())
        return;
    try {
        // A failed call is swallowed: the caller cannot tell from here whether the setting was
        // taken.
        driver->SetRemoteSpice(on ? 1 : 0);
    } catch (const platform::DispatchError&) {
    }
}

bool DocumentRunLink::RemotePassPrepared() const
{
    const IpcBillboard* b = DocumentMailbox(doc_);
    return b && b->byte(B::kRemoteSimRequest) != 0;
}

std::optional<FarmCase> DocumentRunLink::TakeRemotePass(const RemotePass& pass, std::string& error)
{
    namespace fs = std::filesystem;
    const std::string drawing = DrawingPath(doc_);
    if (drawing.empty()) {
        error = "The drawing has no file: save it before a remote run.";
        return std::nullopt;
    }
    // The launcher writes the pass's prepared netlist beside the drawing (a
    // sweep's step under its own extension); the case goes where a local
    // batch writes its cases: the folder named after the drawing.
    const char* extension = pass.netlist == RemoteNetlist::SweepStep ? ".opt" : ".ckt";
    const fs::path prepared = platform::nativePathForEitherForm(platform::replaceExtension(drawing, extension));
    const fs::path folder = CaseFolder(drawing);
    const std::string& name = pass.name;
    const fs::path target = folder / (name + ".ckt");
    std::error_code ec;
    // A folder that already exists is no error. The copy runs only when this step succeeded, and
    // it replaces an earlier netlist of the same case, so a case can be run again.
    fs::create_directories(folder, ec);
    if (!ec)
        fs::copy_file(prepared, target, fs::copy_options::overwrite_existing, ec);
    // Cleared after the copy attempt, and also when it failed: otherwise RemotePassPrepared would
    // go on reporting a pass that has already been handled.
    if (IpcBillboard* b = DocumentMailbox(doc_)) {
        b->clear(B::kRemoteSimRequest);
        b->clear(B::kHandshake);
    }
    if (ec) {
        error = "Cannot keep the prepared netlist of case " + name + " (" + prepared.string() + " to " +
                target.string() + "): " + ec.message();
        return std::nullopt;
    }
    // The results are expected in the folder that holds the netlist: for a case c1 of drawing amp,
    // amp/c1.ckt is the input and EvaluateFarmCase later reads amp/c1.out.
    return FarmCase{name, target.string(), folder.string()};
}

std::int64_t SteadyRunClock::NowMs()
{
    // The clock's zero point is arbitrary, so only differences between two readings mean anything;
    // a change of the system time does not disturb them.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyRunClock::Sleep(int ms)
{
    // Blocks the thread without handling messages, unlike Pump.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SteadyRunClock::Pump(int ms)
{
    return PumpPaintMessages(ms) != 0;
}

DocumentRunListing::DocumentRunListing(SpiceDoc& doc, OutputErrorReporter report)
    : doc_(doc), report_(std::move(report))
{
}

void DocumentRunListing::Evaluate(Simulation& simulation, const OutputRunState& state)
{
    // Names come from the simulation's own configuration, which need not be the document's current
    // one.
    const DocumentOutputNames names(doc_, simulation.configNumber);
    ReadOutputFile(DrawingPath(doc_), simulation, names, state, report_);
}

bool DocumentRunListing::EvaluateListing(Simulation& simulation, const OutputRunState& state,
                                         const std::string& listing)
{
    std::error_code ignored;
    // A missing listing, or a path that cannot be checked, gives false before the reader is
    // called, so nothing is reported through report_.
    if (!std::filesystem::exists(listing, ignored))
        return false;
    const DocumentOutputNames names(doc_, simulation.configNumber);
    return ReadOutputFile(listing, simulation, names, state, report_);
}

bool DocumentRunListing::EvaluateCase(Simulation& simulation, const OutputRunState& state, int lot, int caseNumber,
                                      bool lastCase)
{
    const std::string drawing = DrawingPath(doc_);
    if (drawing.empty())
        return false;
    const std::filesystem::path folder = CaseFolder(drawing);
    // For drawing amp and a case named c9 this is amp/c9.out; if that is missing and c9 is the
    // last case, amp/amp.out is tried. EvaluateListing then checks that the chosen file exists.
    std::filesystem::path listing = folder / (MonteCarloCaseName(lot, caseNumber) + ".out");
    std::error_code ignored;
    // The launcher keeps the last case's listing as the batch's own.
    if (lastCase && !std::filesystem::exists(listing, ignored))
        listing = folder / (folder.filename().string() + ".out");
    return EvaluateListing(simulation, state, listing.string());
}

bool DocumentRunListing::EvaluateFarmCase(Simulation& simulation, const OutputRunState& state, const FarmCase& farmCase)
{
    // The path comes from the case itself, so the drawing is not consulted.
    return EvaluateListing(simulation, state,
                           (std::filesystem::path(farmCase.resultFolder) / (farmCase.name + ".out")).string());
}

bool DocumentRunListing::EvaluateSweepStep(Simulation& simulation, const OutputRunState& state, const std::string& name)
{
    const std::string drawing = DrawingPath(doc_);
    // The test for a drawing comes first, so no folder is derived from an empty path.
    return !drawing.empty() && EvaluateListing(simulation, state, (CaseFolder(drawing) / (name + ".out")).string());
}

} // namespace browser
