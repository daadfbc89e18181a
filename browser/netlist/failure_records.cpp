// Interim failure weights, standing in until the failure records are merged.
#include "browser/netlist/failure_records.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/spice_number.h"
namespace browser {
double FailureWeight(std::int32_t id, const SpiceDoc& doc, double w0)
{
    if (id == kNoFault)
        return w0;
    const Part* p = doc.partAt(static_cast<int>(FailurePartIndex(id)));
    const int mode = FailureModeIndex(id);
    if (!p || mode >= static_cast<int>(p->failures.size()) || !p->failures[static_cast<std::size_t>(mode)])
        return w0;
    const std::string& text = p->failures[static_cast<std::size_t>(mode)]->weight;
    double v = 1.0;
    if (text.find_first_not_of(" \t") == std::string::npos)
        return 1.0;
    ParseSpiceValue(text, v);
    return v;
}
} // namespace browser
