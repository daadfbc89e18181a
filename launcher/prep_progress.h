// Progress of the netlist preprocessor. The passes hand short texts ("reading
// in ...", "loading include files", ...) to the launcher's status display and
// give the user interface a chance to stay responsive before each file read.
// Without an installed sink both go nowhere.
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

// Installs a sink (not owned); nullptr removes it.
void SetPrepProgressSink(PrepProgressSink* sink);
PrepProgressSink* GetPrepProgressSink();

// Hands a text to the installed sink.
void ReportPrepProgress(const std::string& text);
// Calls the installed sink's KeepAlive.
void KeepPrepAlive();

// Installs a sink for the lifetime of the object and restores the previous one.
class ScopedPrepProgressSink {
public:
    explicit ScopedPrepProgressSink(PrepProgressSink* sink) : previous_(GetPrepProgressSink())
    {
        SetPrepProgressSink(sink);
    }
    ~ScopedPrepProgressSink() { SetPrepProgressSink(previous_); }
    ScopedPrepProgressSink(const ScopedPrepProgressSink&) = delete;
    ScopedPrepProgressSink& operator=(const ScopedPrepProgressSink&) = delete;

private:
    PrepProgressSink* previous_;
};

} // namespace launcher
