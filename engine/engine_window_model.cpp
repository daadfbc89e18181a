/*
 * Keeps what the window shows of a run and turns its buttons into requests to the EngineControl.
 * The run reports through loaded(), runStarted(), progress(), held() and ended(), which move the
 * state; a press just asks the control, and the state follows when the run reports back. A
 * snapshot carries state, percent, analysis and listing path as one text, which apply() takes into
 * a model; messages are not part of it.
 */
#include "engine/engine_window_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {
namespace {

bool set(EnvironmentGetter get, const char* name)
{
    // A variable that is set but empty counts as not set.
    const char* value = get(name);
    return value != nullptr && value[0] != '\0';
}

std::string fileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string_view trimmed(std::string_view text)
{
    // The result is a view into the caller's text, so it must not outlive it.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The window keeps the latest messages of a run that prints without end.
constexpr std::size_t kMaxMessages = 5000;

} // namespace

bool displayAvailable(EnvironmentGetter get)
{
    // QT_QPA_PLATFORM counts as well, since it can name a Qt platform that needs neither display
    // variable.
    return set(get, "DISPLAY") || set(get, "WAYLAND_DISPLAY") || set(get, "QT_QPA_PLATFORM");
}

ProgressReport parseProgressReport(std::string_view text)
{
    text = trimmed(text);
    // The end mark names no analysis; progress() then keeps the one it has.
    if (text == "--ready--")
        return {{}, 100};
    // "<analysis>: <number>%"
    const std::size_t colon = text.rfind(':');
    // At least one character must stand between the colon and the percent sign. For "tran: 45.5%"
    // the colon is at 4 and the size is 11, so the number is cut from 5 characters, " 45.5", and
    // trimmed.
    if (colon == std::string_view::npos || colon == 0 || text.size() < colon + 3 || text.back() != '%')
        return {};
    const std::string_view name = trimmed(text.substr(0, colon));
    const std::string number(trimmed(text.substr(colon + 1, text.size() - colon - 2)));
    if (name.empty() || number.empty())
        return {};
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // The whole field must be a number; strtod also reads "inf" and "nan", which the second test
    // turns away.
    if (end != number.c_str() + number.size() || !std::isfinite(value))
        return {};
    // Clamping keeps a report such as "-3%" from looking like no report, which progress() knows by
    // a negative percent.
    return {std::string(name), std::clamp(value, 0.0, 100.0)};
}

std::string analysisTitle(std::string_view analysis)
{
    static constexpr std::pair<std::string_view, std::string_view> kTitles[] = {
        {"tran", "Transient analysis"},
        {"ac", "AC analysis"},
        {"dc", "DC sweep"},
        {"op", "Operating point"},
        {"noise", "Noise analysis"},
        {"tf", "Transfer function"},
        {"sens", "Sensitivity analysis"},
        {"disto", "Distortion analysis"},
        {"pz", "Pole-zero analysis"},
        {"sp", "S-parameter analysis"},
    };
    for (const auto& [name, title] : kTitles)
        if (name == analysis)
            return std::string(title);
    return std::string(analysis);
}

// The name is taken from the member, since the parameter has been moved from by then; netlistPath_
// must therefore be declared before netlistName_.
EngineWindowModel::EngineWindowModel(EngineControl& control, std::string netlistPath, bool launcherPresent)
    : control_(control), netlistPath_(std::move(netlistPath)), netlistName_(fileName(netlistPath_)),
      launcherPresent_(launcherPresent)
{
}

void EngineWindowModel::loaded(bool ok)
{
    state_ = ok ? RunState::Waiting : RunState::Failed;
    changed();
}

void EngineWindowModel::runStarted()
{
    state_ = RunState::Running;
    analysis_.clear();
    percent_ = -1;
    // Otherwise a stop from an earlier run would mark this one as Stopped when it ends.
    stopPressed_ = false;
    changed();
}

bool EngineWindowModel::progress(std::string_view report)
{
    ProgressReport parsed = parseProgressReport(report);
    if (parsed.percent < 0)
        return false;
    // Fractions are cut off, so 45.2 and 45.9 of one analysis are the same 45 and the second
    // causes no redraw.
    const int percent = static_cast<int>(parsed.percent);
    const bool sameAnalysis = parsed.analysis.empty() || parsed.analysis == analysis_;
    if (sameAnalysis && percent == percent_)
        return false;
    if (!sameAnalysis)
        analysis_ = std::move(parsed.analysis);
    percent_ = percent;
    changed();
    return true;
}

void EngineWindowModel::held(bool on)
{
    // A hold reported outside an active run must not bring an ended run back to Held or Running.
    if (!runActive())
        return;
    const RunState next = on ? RunState::Held : RunState::Running;
    if (next != state_) {
        state_ = next;
        changed();
    }
}

void EngineWindowModel::ended(bool errors, const std::string& listingPath, const std::string& lastAnalysis)
{
    listingPath_ = listingPath;
    // Errors outrank a pressed Stop: a run that was stopped and also failed shows Failed.
    state_ = errors ? RunState::Failed : stopPressed_ ? RunState::Stopped : RunState::Finished;
    if (analysis_.empty())
        analysis_ = lastAnalysis;
    // A stopped or failed run keeps the last percent it reached.
    if (state_ == RunState::Finished && !analysis_.empty())
        percent_ = 100;
    changed();
}

void EngineWindowModel::addMessage(std::string line)
{
    if (messages_.size() == kMaxMessages) {
        // Half goes at once, so that the costly shift of the vector comes once in 2500 messages:
        // at 5000 lines the oldest 2500 go, and the new one makes 2501.
        messages_.erase(messages_.begin(), messages_.begin() + kMaxMessages / 2);
        droppedMessages_ += kMaxMessages / 2;
    }
    messages_.push_back(std::move(line));
    changed();
}

std::string EngineWindowModel::stateText() const
{
    switch (state_) {
    case RunState::Loading: return "Loading the netlist";
    case RunState::Waiting: return "Loaded and paused: press Run to simulate";
    case RunState::Running: return "Running";
    case RunState::Held: return "Paused: press Run to go on";
    case RunState::Stopped: return "Stopped: what the run made is written to " + fileName(listingPath_);
    case RunState::Finished: return "Finished: the results are written to " + fileName(listingPath_);
    case RunState::Failed: return "Failed: see the messages below";
    }
    return {};
}

std::string EngineWindowModel::titleText() const
{
    return netlistName_ + " - Tessaly4";
}

std::string EngineWindowModel::analysisText() const
{
    if (analysis_.empty())
        return state_ == RunState::Running || state_ == RunState::Held ? "Analysis: starting" : "Analysis: none";
    return "Analysis: " + analysisTitle(analysis_);
}

void EngineWindowModel::pressRun()
{
    if (canRun())
        control_.requestRun();
}

void EngineWindowModel::pressPause()
{
    if (canPause())
        control_.requestPause();
}

void EngineWindowModel::pressStop()
{
    if (!canStop())
        return;
    // Set before the requests, so that an end reported while they run already counts as stopped.
    stopPressed_ = true;
    control_.requestStop();
    // A held run takes the stop and then goes on to its end instead of
    // holding again at the next analysis.
    if (state_ == RunState::Held)
        control_.requestRun();
}

std::string EngineWindowModel::closeQuestion() const
{
    return "The simulation of " + netlistName_ +
           " is running.\nStop it and close this window? What it has made so far is written.";
}

void EngineWindowModel::apply(const Snapshot& snapshot)
{
    // An equal snapshot leaves the revision alone, so that repeated sending causes no redraw.
    if (snapshot == this->snapshot())
        return;
    state_ = snapshot.state;
    percent_ = snapshot.percent;
    analysis_ = snapshot.analysis;
    listingPath_ = snapshot.listingPath;
    changed();
}

std::string encodeSnapshot(const EngineWindowModel::Snapshot& s)
{
    // The listing path comes last because decodeSnapshot() takes all that follows the third tab as
    // one field; a tab in a path therefore survives.
    return std::to_string(static_cast<int>(s.state)) + '\t' + std::to_string(s.percent) + '\t' + s.analysis + '\t' +
           s.listingPath;
}

std::optional<EngineWindowModel::Snapshot> decodeSnapshot(std::string_view text)
{
    std::string_view fields[4];
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = text.find('\t');
        if (tab == std::string_view::npos)
            return std::nullopt;
        fields[i] = text.substr(0, tab);
        text.remove_prefix(tab + 1);
    }
    fields[3] = text;
    const auto number = [](std::string_view field, int low, int high) -> std::optional<int> {
        // Four characters are enough for "-1" to "100" and keep strtol far from overflow.
        if (field.empty() || field.size() > 4)
            return std::nullopt;
        const std::string digits(field);
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 10);
        if (end != digits.c_str() + digits.size() || value < low || value > high)
            return std::nullopt;
        return static_cast<int>(value);
    };
    // Failed serves as the upper bound, so it must stay the last RunState; a state added after it
    // would be refused here.
    const std::optional<int> state = number(fields[0], 0, static_cast<int>(RunState::Failed));
    const std::optional<int> percent = number(fields[1], -1, 100);
    if (!state || !percent || fields[2].find('\t') != std::string_view::npos)
        return std::nullopt;
    return EngineWindowModel::Snapshot{static_cast<RunState>(*state), *percent, std::string(fields[2]),
                                       std::string(fields[3])};
}

bool EngineWindowModel::pressClose(platform::MessageService& messages)
{
    if (runActive()) {
        // The second button, No, is the default, so a stray Enter does not end the run.
        const int answer = messages.show(closeQuestion(), "Tessaly4",
                                         platform::mb::YesNo | platform::mb::IconQuestion | platform::mb::DefButton2);
        if (answer != platform::id::Yes)
            return false;
        // The run may have ended while the question was open; pressStop() checks canStop() again
        // and then does nothing.
        pressStop();
    } else if (!launcherPresent_) {
        // With no run active and no launcher present, closing the window also asks the engine to
        // quit.
        control_.requestQuit();
    }
    closed_ = true;
    changed();
    return true;
}

} // namespace engine
