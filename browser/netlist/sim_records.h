// The simulation-control records that the browser document keeps beside the
// test records (test_records.h) come with this header: the vector lists and
// scripts (sim_scripts.h) and the simulation template (sim_templates.h);
// and the one way their stored forms write or read a field.
#pragma once

#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/sim_templates.h"
#include "browser/netlist/test_records.h"
#include "platform/archive.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace browser {

// Writes or reads one value, as the archive's direction says.
template <class T>
void SerializeField(platform::Archive& ar, T& v)
{
    if (ar.isStoring())
        ar << v;
    else
        ar >> v;
}

} // namespace browser
