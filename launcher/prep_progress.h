// Progress of the netlist preprocessor. The passes hand short texts ("reading
// in ...", "loading include files", ...) to the launcher's status display and
// give the user interface a chance to stay responsive before each file read.
// Without a sink in the run both go nowhere.
#pragma once

#include <string>

namespace launcher {

class PrepProgressSink {
public:
    virtual ~PrepProgressSink() = default;
    // A short progress text for the status display.
    virtual void ShowProgress(const std::string& text) = 0;
    // Lets pending window messages through (before a file is read).
    virtual void KeepAlive() {}
};

struct PrepRun;

// Hands a text to the run's sink.
void ReportPrepProgress(const PrepRun& run, const std::string& text);
// Calls the run's sink's KeepAlive.
void KeepPrepAlive(const PrepRun& run);

} // namespace launcher
