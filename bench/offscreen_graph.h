// What the graph benchmarks run in: Qt's application object drawing
// offscreen (no display is needed) and an interpreter session, which the
// graph objects reach for their vectors and units.
#pragma once

#include "viewer/script/script.h"

#include <QGuiApplication>

namespace bench {

inline int offscreen_platform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return 0;
}

class OffscreenGraph {
public:
    // The platform is chosen before the application object is made.
    OffscreenGraph(int& argc, char** argv) : app_((offscreen_platform(), argc), argv) {}

private:
    QGuiApplication app_;
    script::StringSink sink_;
    script::ScriptSession session_{&sink_};
};

} // namespace bench
