/*
 * Stores and loads a package as its text lines, then the reserved number.
 */
#include "browser/parts/package.h"

#include "platform/object_containers.h"

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(Package, platform::Object, 0)

void Package::serialize(platform::Archive& ar)
{
    platform::serializeStringArray(ar, lines);
    platform::serializeValue(ar, reserved);
}

} // namespace browser
