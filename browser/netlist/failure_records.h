// Interim ambiguity groups and failure weights, standing in until the failure records are merged.
#pragma once
#include "browser/netlist/test_records.h"
#include "platform/archive.h"
#include "platform/object_containers.h"
#include <string>
#include <vector>
namespace browser {
class VectorList;
class AmbiguityGroup : public platform::Object {
public:
    AmbiguityGroup() = default;
    AmbiguityGroup(const AmbiguityGroup& o) { CopyFrom(o); }
    AmbiguityGroup& operator=(const AmbiguityGroup&) = delete;
    void CopyFrom(const AmbiguityGroup& o)
    {
        members = o.members;
        measurement = o.measurement;
        state = o.state;
        kind = o.kind;
        vectorList = o.vectorList;
    }
    void Serialize(platform::Archive& ar)
    {
        if (ar.isStoring()) {
            ar.writeObject(measurement);
            ar << state;
            platform::writeDWordArray(ar, members);
            ar << kind;
        } else {
            measurement = ar.readObjectAs<CMeasure>();
            ar >> state;
            platform::readDWordArray(ar, members);
            ar >> kind;
        }
    }
    std::string GetText(const class SpiceDoc&, const VectorList*, const std::string& prefix, int mode, int indent) const
    {
        std::string tabs(static_cast<std::size_t>(indent), '\t');
        std::string m;
        for (auto id : members)
            m += tabs + (id == -1 ? std::string("NoFault") : "F" + std::to_string(id)) + "\r\n";
        if (mode == 2)
            return m;
        if (!measurement || !measurement->test)
            return "unknown";
        std::string line = tabs + ((mode & 9) ? prefix + measurement->test->userName + " " : std::string()) + "v";
        int s = state - 3;
        if (s >= 0)
            ++s;
        std::string suf = kind == 1 ? (s < 0 ? " lo" : " hi") : (kind >= 2 ? "::" + std::to_string(s) : "");
        if (mode == 1 || mode == 4)
            return line + suf;
        if (mode == 15)
            return line + suf + "\r\n" + m;
        return line;
    }
    CMeasure* measurement = nullptr;
    std::int32_t state = 0;
    std::int32_t kind = 0;
    std::vector<std::int32_t> members;
    std::int32_t holdsReference = 0;
    double secondaryScore = 0;
    double entropy = 0;
    VectorList* vectorList = nullptr;
};
double FailureWeight(std::int32_t id, const SpiceDoc& doc, double noFaultWeight);
} // namespace browser
