// The entry of the session library (see session_services.h).
#include "engine/session_host.h"

#include <exception>
#include <iostream>

// Makes the SessionHost and gives the caller ownership of it; a standard exception is reported and
// turned into null, so it does not cross the C entry.
extern "C" __attribute__((visibility("default"))) engine::SessionServices*
tessaly4_session_create(engine::EngineControl* control)
{
    if (control == nullptr)
        return nullptr;
    try {
        return new engine::SessionHost(*control);
    } catch (const std::exception& e) {
        std::cerr << "Tessaly4: the session cannot be made: " << e.what() << '\n';
        return nullptr;
    }
}
