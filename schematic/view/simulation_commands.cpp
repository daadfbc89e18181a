/*
 * Carries out the simulation menu's commands by passing them to the drawing's part browser.
 * Simulate and ExportDsp first go through ChooseProject, which settles whether the drawing or the
 * current project is meant and may make this drawing join in place of an open project drawing.
 * Dispatch errors from the browser calls are caught in each command and shown as a message. The
 * state object carries the pending reNet flag into a run and keeps the configuration that run was
 * for, which OpValuesCurrent compares later.
 */
#include "schematic/view/simulation_commands.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"

namespace schematic {

namespace {

constexpr std::string_view kProjectPrefix = "Project :: ";

bool SamePath(const std::string& a, const std::string& b)
{
    return platform::equalNamesNoCase(platform::nativePathFor(a), platform::nativePathFor(b));
}

void ReportBrowserFailure(const platform::DispatchError& e)
{
    platform::messages().show(std::string("The simulation could not be requested: ") + e.what(), "Dravmont Error",
                              platform::mb::IconError);
}

// Restores autosave when the browser's dialog is done.
class AutosavePause {
public:
    // m_flag is declared before m_before, so the reference is bound by the time the old value is
    // read through it. Restoring that value, not false, keeps a suppression that was already on,
    // and the destructor does so on an exception too.
    explicit AutosavePause(CDravApp& app) : m_flag(app.AutosaveSuppressed()), m_before(m_flag) { m_flag = true; }
    ~AutosavePause() { m_flag = m_before; }
    AutosavePause(const AutosavePause&) = delete;
    AutosavePause& operator=(const AutosavePause&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

} // namespace

std::string ProjectPathOf(std::string_view projectName)
{
    // A name without the prefix gives an empty path, which callers take as no project: "Project ::
    // main" gives "main", plain "main" gives nothing.
    if (!projectName.starts_with(kProjectPrefix))
        return {};
    return std::string(projectName.substr(kProjectPrefix.size()));
}

std::vector<std::string> ParseSetupNames(std::string_view names)
{
    std::vector<std::string> list;
    while (true) {
        const std::size_t end = names.find('\n');
        // Each name must end with a newline, and an empty name ends the list: "a\nb\n" gives a and
        // b, while "a\nb" gives a alone.
        if (end == std::string_view::npos || end == 0)
            return list;
        list.emplace_back(names.substr(0, end));
        names.remove_prefix(end + 1);
    }
}

// Answers true only when this drawing has taken over from the open project drawing. Being the
// project already, or the project not being open here, answers false; the callers ignore the
// result and carry on.
bool SimulationCommands::JoinProjectIfOpen()
{
    const std::string project = ProjectPathOf(m_drawing.Browser().GetProjectName());
    if (project.empty() || SamePath(project, m_drawing.GetPathName()))
        return false;
    EditorShell& shell = m_drawing.App().Shell();
    CDravDrawing* owner = shell.FindDrawing(project);
    if (!owner || owner == &m_drawing)
        return false;
    // The project's drawing must separate before this one joins, and the join is not tried if that
    // fails. The shell's current drawing and title change only after both succeed.
    if (!owner->Browser().SeparateFromMarriks() || !m_drawing.Browser().JoinMarriks())
        return false;
    shell.SetCurrentDrawing(&m_drawing);
    shell.UpdateFrameTitle(m_drawing);
    return true;
}

// Answers whether the command should go on. inProject becomes true only when the user is asked and
// picks the current project; in the other cases that go on, the command works on this drawing
// itself.
bool SimulationCommands::ChooseProject(bool ask, bool& inProject)
{
    inProject = false;
    const std::string path = m_drawing.GetPathName();
    const std::string projectName = m_drawing.Browser().GetProjectName();
    if (path.empty()) {
        platform::messages().show("The current drawing has not been saved,\r\nso it cannot be made into a project. "
                                  "You must\r\neither select a drawing from the current project,\r\nor save your "
                                  "work on this one",
                                  "Error", platform::mb::IconWarning);
        return false;
    }
    // With no project, or with this drawing as the project, there is nothing to join or ask.
    if (!projectName.starts_with(kProjectPrefix) || SamePath(ProjectPathOf(projectName), path))
        return true;
    // The configuration is noted before the membership check and set again if the check left
    // another one current.
    const std::int32_t config = m_drawing.CurrentConfigNumber();
    const bool member = m_drawing.Browser().IsDrwgInProject(config);
    if (m_drawing.CurrentConfigNumber() != config)
        m_drawing.SetConfig(config);
    if (!member) {
        JoinProjectIfOpen();
        return true;
    }
    // A caller that does not ask gets the same result as the "Change Project" button.
    if (!ask) {
        JoinProjectIfOpen();
        return true;
    }
    platform::CustomBox box;
    box.text = "This drawing is a subdrawing of the current project.\nDo you want to simulate the current project, or\n"
               "change the project to this drawing before simulation?";
    box.buttons = {"Current Project", "Change Project", "Cancel"};
    box.style = platform::mb::IconQuestion;
    box.caption = "Dravmont";
    switch (platform::messages().custom(box)) {
    case platform::id::Button1: inProject = true; return true;
    case platform::id::Button2: JoinProjectIfOpen(); return true;
    // Cancel, like any answer other than the first two buttons, stops the command.
    default: return false;
    }
}

void SimulationCommands::Simulate(const std::string& parameters)
{
    try {
        bool inProject = false;
        if (!ChooseProject(true, inProject))
            return;
        // Taken after ChooseProject, which may have switched configurations and set them back;
        // OpValuesCurrent compares against this number.
        m_state.opConfig = m_drawing.CurrentConfigNumber();
        EditorPreferences& prefs = m_drawing.App().Preferences();
        // Empty parameters leave both the browser's parameters and the warning preference alone.
        // Otherwise the browser's answer becomes the new preference, stored as 1 or 0.
        if (!parameters.empty())
            prefs.paramWarn = m_drawing.Browser().SetParameters(parameters, prefs.paramWarn != 0, false) ? 1 : 0;
        // Read and cleared before the request, so a flag set again while the call runs is kept for
        // the next simulation.
        const bool reNet = m_state.reNet;
        m_state.reNet = false;
        if (inProject)
            m_drawing.Browser().SimulateProject(reNet);
        else
            m_drawing.Browser().Simulate(reNet);
    } catch (const platform::DispatchError& e) {
        ReportBrowserFailure(e);
    }
}

void SimulationCommands::ExportDsp()
{
    try {
        bool inProject = false;
        // Passing false means no project question; an unsaved drawing still stops the export with
        // a message.
        if (ChooseProject(false, inProject))
            m_drawing.Browser().ExportDSP();
    } catch (const platform::DispatchError& e) {
        ReportBrowserFailure(e);
    }
}

void SimulationCommands::SimulationControl()
{
    try {
        JoinProjectIfOpen();
        CEditControlsDriver& setup = m_drawing.Setup();
        // Names are requested only from an attached setup driver; a detached one is treated like a
        // setup without names and ends in the message below.
        const std::string names = setup.IsAttached() ? setup.GetNames() : std::string();
        if (names.empty()) {
            platform::messages().show("It is not possible to open the Marriks-Simulation Control dialog unless"
                                      "\nat least one Simulation Setup test configuration has been defined.",
                                      "Dravmont Error", platform::mb::IconError);
            return;
        }
        // Both are noted before the dialog opens, because the dialog may leave another
        // configuration or setup selected.
        const std::int32_t config = m_drawing.CurrentConfigNumber();
        const std::string setupName = setup.GetConfiguration();
        std::int32_t result = 0;
        {
            // The inner block ends the pause as soon as the dialog returns, before any
            // configuration is put back.
            AutosavePause pause(m_drawing.App());
            result = m_drawing.Browser().marriks();
        }
        // With a result of 1 the configuration and setup stay as the dialog left them; any other
        // result puts the earlier ones back, each only if it differs.
        if (result == 1)
            return;
        if (m_drawing.CurrentConfigNumber() != config)
            m_drawing.SetConfig(config);
        if (setup.GetConfiguration() != setupName)
            setup.SetConfiguration(setupName);
    } catch (const platform::DispatchError& e) {
        ReportBrowserFailure(e);
    }
}

void SimulationCommands::SetupDialog(int id)
{
    // Without an attached browser the command does nothing and shows no message; an id outside the
    // switch is ignored as well.
    if (!m_drawing.Browser().IsAttached())
        return;
    try {
        CPartBrowserDriver& b = m_drawing.Browser();
        switch (id) {
        case 33111: b.ShowStdDlg(); break;
        case 33112: b.ShowMonteDlg(); break;
        case 33113: b.ShowOptDlg(); break;
        case 33114: b.ShowSweepDlg(); break;
        case 33115: b.ShowParamDlg(); break;
        case 33116: b.ShowToleranceDlg(); break;
        default: break;
        }
    } catch (const platform::DispatchError& e) {
        ReportBrowserFailure(e);
    }
}

void SimulationCommands::NetListEdit()
{
    try {
        m_drawing.Browser().netEdit();
    } catch (const platform::DispatchError& e) {
        ReportBrowserFailure(e);
    }
}

void SimulationCommands::TextEdit()
{
    try {
        m_drawing.Browser().textedit();
    } catch (const platform::DispatchError& e) {
        ReportBrowserFailure(e);
    }
}

bool SimulationCommands::OpValuesCurrent() const
{
    // A negative recorded number never counts as current, whatever the drawing's configuration.
    // After a run for configuration 2, switching to 3 answers false and switching back answers
    // true.
    return m_state.opConfig >= 0 && m_state.opConfig == m_drawing.CurrentConfigNumber();
}

} // namespace schematic
