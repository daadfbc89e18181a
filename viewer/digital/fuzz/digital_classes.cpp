// Links the digital viewer's stored classes into a program that reads
// graph documents without naming them itself (the document reader's fuzz
// replay), so that stored buses are read instead of refused.
#include "viewer/digital/digital_bus.h"

namespace digital {

const platform::RuntimeClass& StoredBusClass();
const platform::RuntimeClass& StoredBusClass()
{
    return CDigiBus::kClass;
}

} // namespace digital
