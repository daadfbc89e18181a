#include "launcher/prep_progress.h"

namespace launcher {

namespace {

PrepProgressSink* g_sink = nullptr;

} // namespace

void SetPrepProgressSink(PrepProgressSink* sink) { g_sink = sink; }
PrepProgressSink* GetPrepProgressSink() { return g_sink; }

void ReportPrepProgress(const std::string& text)
{
    if (g_sink)
        g_sink->ShowProgress(text);
}

void KeepPrepAlive()
{
    if (g_sink)
        g_sink->KeepAlive();
}

} // namespace launcher
