#include "browser/netlist/sim_records.h"

#include "browser/netlist/spice_doc.h"

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(FaultList, platform::Object, 0)

void FaultList::serialize(platform::Archive& ar)
{
    SerializeField(ar, name);
    platform::serializeDWordArray(ar, partIds);
}

} // namespace browser
