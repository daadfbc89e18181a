/*
 * Turns a click on a node or part into commands for the simulator session and plot scripts for the
 * waveform viewer. A probe first checks the name, then builds a vector text, asks the session
 * whether it holds data, and finally plots it, returns a script to embed, or keeps it as the first
 * half of a two-node probe. ProbeState carries that pending node and the refusal message from one
 * click to the next. Sessions and launcher connections are opened through the partners object and
 * must be closed again on failure paths too.
 */
#include "schematic/document/cross_probe.h"

#include "common/ipc_billboard.h"
#include "common/ipc_mailbox.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/part_browser_driver.h"
#include "schematic/model/name_rules.h"

#include <algorithm>
#include <cctype>

namespace schematic {

namespace {

constexpr const char* kErrorCaption = "Dravmont Error";
// SendScript takes this line off again through SplitLabelScript, which reads it as the viewer
// target.
constexpr const char* kTargetLine = "Trova\r\n";
constexpr const char* kVectorUnavailable = "The requested plot vector is not available.";
constexpr const char* kScriptNotSent = "Dravmont was unable to send the requested script.";

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A vector text built from checked names: letters, digits and the
// characters of vector syntax, nothing that separates or quotes.
bool IsPlainVectorText(std::string_view text)
{
    // Blanks and line ends fail as well, so the text stays one word after "display " or "plot ".
    // An empty text fails too.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return IsLetter(c) || IsDigit(c) || std::string_view("_.:()[]@").find(c) != std::string_view::npos;
    });
}

// An expression of a stored script: no command separator, redirection,
// pipe, quote, variable or escape.
bool IsPlainExpression(std::string_view text)
{
    // Blanks alone are refused, as they would leave a plot or an assignment without an operand.
    return !Trim(text).empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return IsLetter(c) || IsDigit(c) || std::string_view(" \t_.:()[]@+-*/,^").find(c) != std::string_view::npos;
    });
}

bool IsStoredScriptLine(std::string_view line)
{
    const std::string trimmed = Trim(line);
    if (trimmed.empty())
        return true;
    const std::string lower = Lower(trimmed);
    // For "plot v(1)" the expression starts at index 5, after the keyword and one blank. A bare
    // "plot" is too short, falls through to the assignment test and fails there for want of an
    // equals sign.
    if (lower.size() > 5 && lower.starts_with("plot") && (lower[4] == ' ' || lower[4] == '\t'))
        return IsPlainExpression(std::string_view(trimmed).substr(5));
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string name = Trim(std::string_view(trimmed).substr(0, equals));
    // A plain word could be a command of the viewer: an assigned name
    // holds something other than letters.
    const bool plainWord = std::all_of(name.begin(), name.end(), IsLetter);
    // "Vdelta1_2 = v(1) - v(2)" passes because its name holds digits and an underscore; "quit = 1"
    // is refused as a plain word.
    return !name.empty() && IsLetter(name.front()) && !plainWord && IsPlainVectorText(name) &&
           IsPlainExpression(std::string_view(trimmed).substr(equals + 1));
}

std::string DbName(std::string_view name)
{
    // "v(out)" becomes "vdb(out)". The name must not be empty, since front() is read unchecked;
    // the callers either start it with fixed text or test it first.
    return std::string(1, name.front()) + "db" + std::string(name.substr(1));
}

// The AC dB line (for AC) and the closing plot line.
std::string PlotTail(const std::string& name, int analysis)
{
    std::string tail;
    std::string plotted = name;
    // For "v(out)" in AC the result is "vdb(out) = db(v(out))" followed by "plot vdb(out)"; in the
    // other analyses it is just "plot v(out)".
    if (analysis == probe::kAc) {
        plotted = DbName(name);
        tail += plotted + " = db(" + name + ")\r\n";
    }
    return tail + "plot " + plotted;
}

void Fail(const std::string& text)
{
    platform::messages().beep(platform::mb::IconWarning);
    platform::messages().show(text, kErrorCaption, platform::mb::IconError);
}

} // namespace

bool HasNoOpData(std::string_view deviceName)
{
    // Only the first character decides, and the list holds both cases of its letters. An empty
    // name gives false.
    return !deviceName.empty() && kNoOpDataLetters.find(deviceName.front()) != std::string_view::npos;
}

std::string CutAtBlank(std::string_view text)
{
    return std::string(text.substr(0, text.find_first_of(" \t\r\n")));
}

std::string RewriteDeviceVector(std::string_view text)
{
    if (text.size() < 2 || text.front() != '@')
        return std::string(text);
    // Starting at index 2 demands at least one character of device name, and the search for the
    // closing bracket demands one inside the brackets. In "@q1[icc]" the brackets are at 3 and 7,
    // which gives "icc(q1)"; "@[p]" comes back unchanged.
    const std::size_t open = text.find('[', 2);
    if (open == std::string_view::npos)
        return std::string(text);
    const std::size_t close = text.find(']', open + 2);
    if (close == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(open + 1, close - open - 1)) + "(" + std::string(text.substr(1, open - 1)) + ")";
}

std::string MakeDifferentialScript(std::string_view first, std::string_view second, int analysis, bool place)
{
    std::string name = "Vdelta" + std::string(first) + "_" + std::string(second);
    // The parentheses go because the text becomes the name of a new vector: "v(1)" and "v(2)" give
    // "Vdeltav1_v2", while the expression after the equals sign keeps them.
    std::erase_if(name, [](char c) { return c == '(' || c == ')'; });
    std::string line;
    if (first == "0" && second != "0")
        line = name + " = " + std::string(second) + "\r\n";
    else if (first != "0" && second != "0")
        line = name + " = " + std::string(first) + " - " + std::string(second) + "\r\n";
    else if (first != "0")
        line = name + " = " + std::string(first) + "\r\n";
    if (!line.empty() && !place)
        line = kTargetLine + line;
    return line + PlotTail(name, analysis);
}

std::string MakePartDeltaScript(std::string_view labelName, std::string_view pin1, std::string_view pin2, int analysis,
                                bool place)
{
    // For label "R1" with pins "v(1)" and "v(2)" the assignment reads "VDelta_R1 = v(1) - v(2)".
    // With one pin absent, the other pin's text stands alone on the right.
    const std::string name = "VDelta_" + std::string(labelName);
    std::string line;
    if (!pin1.empty() && !pin2.empty())
        line = name + " = " + std::string(pin1) + " - " + std::string(pin2) + "\r\n";
    else if (!pin1.empty() || !pin2.empty())
        line = name + " = " + std::string(pin1.empty() ? pin2 : pin1) + "\r\n";
    else
        return {}; // nothing to plot
    if (!place)
        line = kTargetLine + line;
    return line + PlotTail(name, analysis);
}

std::string ViewerPlotScript(std::string_view vector, std::string_view plottedName, int analysis)
{
    // The first text only names the new traces; the second is where the data is read. With
    // "v(out)" and "ac1.v(out)" the dB trace is "db_v(out) = db(ac1.v(out))".
    const std::string v(vector), p(plottedName);
    if (analysis == probe::kAc)
        return "ph_" + v + " = phaseextend(phase(" + p + "))\r\nplot ph_" + v + "\r\n" + "db_" + v + " = db(" + p +
               ")\r\nplot db_" + v + "\r\n";
    return "plot " + p + "\r\n";
}

std::string PlacedWaveformScript(std::string_view vector, int analysis)
{
    // Device vectors are turned round first, so "@r1[i]" in a transient analysis is stored as
    // "plot i(r1)".
    const std::string rewritten = RewriteDeviceVector(vector);
    if (rewritten.empty())
        return {};
    return PlotTail(rewritten, analysis);
}

bool IsStoredProbeScriptAllowed(std::string_view script)
{
    // A script of blanks only is refused here, although a blank line within a script is accepted.
    if (Trim(script).empty())
        return false;
    while (true) {
        const std::size_t end = script.find('\n');
        // One refused line refuses the whole script. Without a further line feed, end is npos and
        // substr takes all that remains as the last line.
        if (!IsStoredScriptLine(script.substr(0, end)))
            return false;
        if (end == std::string_view::npos)
            return true;
        // After a final line feed the remainder is empty; it passes as an empty line and the loop
        // ends with true.
        script.remove_prefix(end + 1);
    }
}

LabelScript SplitLabelScript(std::string_view text)
{
    // The target line ends at the first line feed (with or without the
    // carriage return before it).
    const std::size_t end = text.find('\n');
    std::string_view target = text.substr(0, end);
    if (!target.empty() && target.back() == '\r')
        target.remove_suffix(1);
    LabelScript result;
    // A text of one line names a target but carries no script.
    result.script = end == std::string_view::npos ? std::string() : std::string(text.substr(end + 1));
    // Leading comment marks and blanks are skipped, so "* Trova" names the viewer just as "Trova"
    // does.
    while (!target.empty() && std::string_view("*; \t").find(target.front()) != std::string_view::npos)
        target.remove_prefix(1);
    const std::string lower = Lower(target);
    // A prefix is enough here, so "Trova5" also selects the viewer, whereas "plotvane" has to
    // match in full. Case does not matter.
    if (lower.starts_with("trova") || lower == "plotvane")
        result.target = ScriptTarget::Viewer;
    else if (lower.starts_with("spice"))
        result.target = ScriptTarget::Simulator;
    else if (lower == "parameter" || lower == "parameters")
        result.target = ScriptTarget::Parameters;
    return result;
}

// ---- the drawing's partners ----

bool DrawingProbePartners::OpenSession(CSimSessionDriver& session)
{
    if (!m_drawing.ConnectToLauncher())
        return false;
    try {
        CMarriksAppDriver* launcher = m_drawing.LauncherClient();
        std::shared_ptr<platform::Dispatch> object = launcher ? launcher->GetSpiceAdvise() : nullptr;
        if (object) {
            // On success the launcher connection stays open together with the session until
            // CloseSession lets both go.
            session.AttachDispatch(std::move(object));
            return true;
        }
    } catch (const platform::DispatchError&) {
    }
    // Reached when the launcher gives no session object or a call throws; the connection made
    // above must not outlive the failure.
    m_drawing.ReleaseLauncherDispatch();
    return false;
}

void DrawingProbePartners::CloseSession(CSimSessionDriver& session)
{
    // The session object came from the launcher, so it is let go before the launcher connection.
    session.ReleaseDispatch();
    m_drawing.ReleaseLauncherDispatch();
}

bool DrawingProbePartners::OpenLauncherViewer(CTrovaProbeDriver& viewer)
{
    if (!m_drawing.ConnectToLauncher())
        return false;
    try {
        CMarriksAppDriver* launcher = m_drawing.LauncherClient();
        std::shared_ptr<platform::Dispatch> object = launcher ? launcher->GetTrovaAdvise() : nullptr;
        if (object) {
            viewer.AttachDispatch(std::move(object));
            // The launcher connection is kept for as long as the viewer is used; the caller ends
            // it with CloseLauncher after releasing the viewer.
            return true;
        }
    } catch (const platform::DispatchError&) {
    }
    m_drawing.ReleaseLauncherDispatch();
    return false;
}

bool DrawingProbePartners::OpenViewerProbe(CTrovaProbeDriver& viewer)
{
    IpcMailbox* mailbox = m_drawing.App().Mailbox();
    if (!mailbox || !mailbox->billboard)
        return false;
    const IpcBillboard& b = *mailbox->billboard;
    // Both billboard bytes must agree before the running object is looked up: bit 0x04 of the
    // generation byte set and the presence byte not zero. No launcher connection is taken here, so
    // callers only release the viewer.
    if (!(b.byte(IpcBillboard::kViewerGeneration) & 0x04) || !b.byte(IpcBillboard::kViewerPresent))
        return false;
    return viewer.AttachActiveObject(CTrovaProbeDriver::kProgId);
}

void DrawingProbePartners::CloseLauncher()
{
    m_drawing.ReleaseLauncherDispatch();
}

// ---- probing ----

bool CrossProbe::Refuse(const std::string& name)
{
    // The message is stored for the view to show later, not shown now. The constant false lets
    // callers refuse and return in one statement.
    m_state.message = RefusedNameMessage(name);
    return false;
}

std::string CrossProbe::Send(CSimSessionDriver& session, std::string command)
{
    session.SendCommand(command);
    return session.GetErrorText();
}

bool CrossProbe::CheckVectorAvailable(std::string& vector, char letter)
{
    // The text is pasted into a display command below, so it is checked before a session is even
    // opened.
    if (!IsPlainVectorText(vector))
        return Refuse(vector);
    CSimSessionDriver session;
    if (!m_partners.OpenSession(session))
        return false;
    static constexpr const char* kSetplot[] = {"setplot tran", "setplot ac", "setplot dc", ""};
    // The clamp keeps the index inside the four entries: -1 is read as 0 and 7 as 3.
    const int analysis = std::clamp(m_state.analysis, 0, 3);
    bool available = false;
    try {
        if (!Send(session, kSetplot[analysis]).empty()) {
            // The session is closed before the message box, so it is not held while the user
            // reads. This path shows its own message and leaves m_state.message alone.
            m_partners.CloseSession(session);
            platform::messages().show("The requested analysis type is not available", kErrorCaption,
                                      platform::mb::IconError);
            return false;
        }
        std::string working = vector;
        // Leaving out the first letter matches both "Error" and "error".
        bool found = Send(session, "display " + working).find("rror") == std::string::npos;
        if (!found && letter == 'Y') {
            // With 'Y' the name may lack its type letter: "out" is tried as "vout", "iout" and
            // "wout", and the first one displayed without an error wins.
            for (const char* prefix : {"v", "i", "w"}) {
                working = prefix + vector;
                if (Send(session, "display " + working).find("rror") == std::string::npos) {
                    found = true;
                    break;
                }
            }
        }
        if (found) {
            // The output read here belongs to the last display command, which is the one that
            // succeeded.
            const std::string output = Trim(session.GetOutputText());
            // A vector of length 1 is a single point and not a waveform. The leading blank in the
            // pattern keeps "101 long" from matching.
            available = !output.empty() && output.find(" 1 long") == std::string::npos;
        }
        // The caller's name changes only once a form with data is found; after a failure it is
        // still the text passed in.
        if (available && letter == 'Y')
            vector = working;
    } catch (const platform::DispatchError&) {
        // The exception ends here so that the session is closed below on this path too.
        available = false;
    }
    m_partners.CloseSession(session);
    if (!available)
        m_state.message = kVectorUnavailable;
    return available;
}

std::string CrossProbe::MakeDeviceProbeVector(const std::string& device, int quantity, int mode, bool plotting,
                                              char letter)
{
    // Mode 3 is resolved from the quantity: 0 gives current, 2 gives power, and other quantities
    // give 0, which the next test turns into an empty result.
    if (mode == 3)
        mode = quantity == probe::kQuantityVoltageCurrent ? 1 : quantity == probe::kQuantityPower ? 2 : 0;
    if ((mode != 1 && mode != 2) || device.empty())
        return {};
    if (!IsCommandSafeName(device, CommandNameUse::Device)) {
        Refuse(device);
        return {};
    }
    std::string vector;
    if (letter == 'Y') {
        vector = device;
    } else {
        // The first letter of the device selects the parameter, in either case. "Q1" gives
        // "@Q1[icc]" for current and "@Q1[p]" for power, while a current source "I1" is its own
        // current vector. A letter outside the lists ends with an empty result and no message.
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(device.front())));
        const bool current = mode == 1;
        if (!current && std::string_view("BCLRVIDJMQZ").find(first) != std::string_view::npos)
            vector = "@" + device + "[p]";
        else if (std::string_view("BCLRV").find(first) != std::string_view::npos)
            vector = "@" + device + "[i]";
        else if (first == 'I')
            vector = device;
        else if (std::string_view("DJM").find(first) != std::string_view::npos)
            vector = "@" + device + "[id]";
        else if (first == 'Q')
            vector = "@" + device + "[icc]";
        else if (first == 'Z')
            vector = "@" + device + "[iss]";
        else
            return {};
    }
    // Lowered before the check, so the text the session confirms is the text that is returned.
    vector = Lower(vector);
    if (!CheckVectorAvailable(vector, letter))
        return {};
    // When placing in AC, the vector of a device starting with i is rebuilt from the device name
    // and keeps the case of the rest: "ISrc" gives "iSrc" where the lowered text was "isrc".
    if (m_state.analysis == probe::kAc && !plotting && (device.front() == 'i' || device.front() == 'I'))
        vector = "i" + device.substr(1);
    return vector;
}

bool CrossProbe::PlotInViewer(const std::string& vector, int newPlot, char letter)
{
    if (vector.empty())
        return false;
    if (!IsPlainVectorText(vector))
        return Refuse(vector);
    // Worked out before newPlot is cleared for the letter 'Y' below. With quantity 0 and newPlot 1
    // the mode is 1 even if newPlot then becomes 0; swapping the two statements would change that.
    const int mode = (m_state.quantity == 0 && newPlot == 1) ? 1 : m_state.quantity;
    if (letter == 'y' || letter == 'Y')
        newPlot = 0;
    bool plotted = false;
    CTrovaProbeDriver launcherViewer;
    // The launcher's viewer and the running viewer's probe object are tried independently, and
    // both may plot. One success is enough for a true result.
    if (m_partners.OpenLauncherViewer(launcherViewer)) {
        try {
            launcherViewer.SetAnalysisKind(m_state.analysis);
            // PlotVector takes its text by non-const reference, so it works on a copy.
            std::string v = vector;
            launcherViewer.PlotVector(v, newPlot, mode);
            plotted = true;
        } catch (const platform::DispatchError&) {
            platform::messages().show("Plotvane was unable to display the requested waveform.", kErrorCaption,
                                      platform::mb::IconError);
        }
        launcherViewer.ReleaseDispatch();
        // Closed before the second path, which may connect to the launcher again to open a
        // session.
        m_partners.CloseLauncher();
    }
    CTrovaProbeDriver viewer;
    if (m_partners.OpenViewerProbe(viewer)) {
        const std::string rewritten = RewriteDeviceVector(vector);
        std::string plottedName = rewritten;
        CSimSessionDriver session;
        // The session is needed only for the name of the current plot. If it cannot be had, the
        // vector is plotted without that prefix.
        if (m_partners.OpenSession(session)) {
            try {
                const std::string plot = session.GetCurrentPlotName();
                // The plot name comes from the session and goes into a script, so it has to pass
                // the name check as well. With "tran1" and "v(out)" the plotted name is
                // "tran1.v(out)".
                if (IsCommandSafeName(plot, CommandNameUse::Device))
                    plottedName = plot + "." + rewritten;
            } catch (const platform::DispatchError&) {
            }
            m_partners.CloseSession(session);
        }
        try {
            viewer.SetAnalysisType(m_state.analysis);
            std::string script = ViewerPlotScript(rewritten, plottedName, m_state.analysis);
            viewer.Plot(script, newPlot, mode);
            plotted = true;
        } catch (const platform::DispatchError&) {
            platform::messages().show("Plotvane5 was unable to display the requested waveform.", kErrorCaption,
                                      platform::mb::IconError);
        }
        viewer.ReleaseDispatch();
    }
    if (!plotted)
        platform::messages().beep(platform::mb::IconWarning);
    return plotted;
}

OpReadout CrossProbe::ShowOperatingPoint(const std::string& name, bool device)
{
    OpReadout readout{{}, device};
    // Ground is answered without opening a session.
    if (!device && Lower(name) == "gnd")
        return {"Ground Node", true};
    if (!IsPlainVectorText(name)) {
        Refuse(name);
        return readout;
    }
    CSimSessionDriver session;
    if (!m_partners.OpenSession(session))
        return readout;
    try {
        // Selects the operating-point plot; if the session answers with an error, the analysis is
        // run to produce one.
        if (Lower(Send(session, "setplot op")).starts_with("error:"))
            Send(session, "op");
        // Sends "show q1" for device "Q1" and "print spval v(out)" for node "v(out)"; the output
        // fetched next is that of this command.
        Send(session, (device ? "show " : "print spval ") + Lower(name));
        readout.text = session.GetOutputText();
    } catch (const platform::DispatchError&) {
        // Text from a failed exchange is dropped; ProbeNode then opens no window.
        readout.text.clear();
    }
    m_partners.CloseSession(session);
    return readout;
}

ProbeResult CrossProbe::ProbeNode(std::string name, bool wire, char letter, bool ctrl, bool place)
{
    ProbeResult result;
    // A click without Ctrl drops a held first node, so the next Ctrl-click starts a new pair.
    if (!ctrl)
        m_state.pendingFirstNode.clear();
    if (!IsCommandSafeName(name, CommandNameUse::Node) && !IsCommandSafeName(name, CommandNameUse::Device)) {
        Refuse(name);
        return result;
    }
    // A numbered node is not a vector name by itself: "5" becomes "v(5)", and ground "0" becomes
    // "v(0)".
    if (IsDigit(name.front()))
        name = "v(" + name + ")";
    if (m_state.analysis == probe::kOp) {
        // The letter list applies to part names only. A wire on a node called "out" must still be
        // asked for, though its first letter is in the list.
        if (wire || !HasNoOpData(name)) {
            result.op = ShowOperatingPoint(name, false);
            result.showOp = !result.op.text.empty();
        }
        return result;
    }
    // Ground has no vector to look up, so it skips the check.
    if (name != "v(0)" && !CheckVectorAvailable(name, letter))
        return result;
    // The bare "0" is the form in which MakeDifferentialScript recognises ground.
    if (name == "v(0)")
        name = "0";
    // Brings a name such as "out" to "v(out)". For 'Y' the form found by CheckVectorAvailable is
    // kept as it is.
    if (name != "0" && letter != 'Y' && !name.starts_with("v("))
        name = "v(" + name + ")";
    if (ctrl) {
        // Two Ctrl-clicks make a pair: node 1 is held as "v(1)", then node 2 completes
        // "Vdeltav1_v2 = v(1) - v(2)" and the held node is cleared, so a third click starts
        // afresh.
        if (!m_state.pendingFirstNode.empty()) {
            const std::string script = MakeDifferentialScript(m_state.pendingFirstNode, name, m_state.analysis, place);
            if (place) {
                result.placeScript = script;
            } else {
                // The flag and the browser matter only to a Parameters target, so a throwaway flag
                // and a null browser do here.
                bool unusedWarn = false;
                SendScript(script, unusedWarn, nullptr);
            }
            m_state.pendingFirstNode.clear();
            result.differentialEnded = true;
        } else {
            m_state.pendingFirstNode = name;
            result.differentialStarted = true;
        }
        return result;
    }
    if (place)
        result.placeScript = PlacedWaveformScript(name, m_state.analysis);
    else
        result.plotted = PlotInViewer(name, 0, letter);
    return result;
}

ProbeResult CrossProbe::ProbePart(const std::string& device, char letter, bool ctrl, bool place,
                                  const std::string& deltaScript)
{
    ProbeResult result;
    if (!IsCommandSafeName(device, CommandNameUse::Device)) {
        result.probed = Refuse(device);
        return result;
    }
    if (m_state.analysis == probe::kOp) {
        // Unlike a node, a part asks for the window even when its readout comes back empty.
        result.showOp = true;
        if (!HasNoOpData(device))
            result.op = ShowOperatingPoint(device, true);
        else
            result.op = {"No OP Data\ndevice\t" + device, true};
        return result;
    }
    if (ctrl) {
        if (place) {
            result.placeScript = deltaScript;
        } else if (!deltaScript.empty()) {
            // An empty script, as MakePartDeltaScript gives for a part with neither pin, is not
            // sent.
            bool unusedWarn = false;
            SendScript(deltaScript, unusedWarn, nullptr);
        }
        return result;
    }
    // Mode 3 leaves the choice between current and power to the drawing's quantity. The vector
    // comes back already checked against the session, or empty.
    const std::string vector = MakeDeviceProbeVector(device, m_state.quantity, 3, !place, letter);
    if (vector.empty()) {
        result.probed = false;
        return result;
    }
    if (place)
        result.placeScript = PlacedWaveformScript(vector, m_state.analysis);
    else
        result.plotted = PlotInViewer(vector, 1, letter);
    return result;
}

bool CrossProbe::SendScript(std::string_view text, bool& paramWarn, CPartBrowserDriver* browser)
{
    const LabelScript label = SplitLabelScript(text);
    switch (label.target) {
    case ScriptTarget::Viewer: {
        CTrovaProbeDriver viewer;
        // The viewer must already be running, as the probe object is only looked up, not started.
        if (!m_partners.OpenViewerProbe(viewer)) {
            Fail("Dravmont was unable to launch Plotvane to receive the script.");
            return false;
        }
        try {
            viewer.PlotVB(label.script);
            return true;
        } catch (const platform::DispatchError&) {
            Fail(kScriptNotSent);
            return false;
        }
    }
    case ScriptTarget::Simulator: {
        CSimSessionDriver session;
        if (!m_partners.OpenSession(session)) {
            Fail(kScriptNotSent);
            return false;
        }
        // The outcome is kept in a flag so that the session is closed before a failure message
        // opens.
        bool sent = true;
        try {
            std::string command = label.script;
            session.SendCommand(command);
        } catch (const platform::DispatchError&) {
            sent = false;
        }
        m_partners.CloseSession(session);
        if (!sent)
            Fail(kScriptNotSent);
        return sent;
    }
    case ScriptTarget::Parameters:
        // Only this target needs the browser, so a null pointer is accepted for the others and
        // reported as a failure here.
        if (!browser) {
            Fail(kScriptNotSent);
            return false;
        }
        try {
            // The browser receives the current warning setting, and its answer becomes the
            // caller's new setting.
            paramWarn = browser->SetParameters(label.script, paramWarn, true);
            return true;
        } catch (const platform::DispatchError&) {
            Fail(kScriptNotSent);
            return false;
        }
    case ScriptTarget::Unknown: break;
    }
    // An unrecognised first line ends here: nothing is sent and the user is told.
    Fail(kScriptNotSent);
    return false;
}

} // namespace schematic
