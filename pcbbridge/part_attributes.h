// The part attribute elements (class 850): one per part, named by the part,
// a sequence of records each opened by an integer code and ended by int 0:
//   1  str                              the netlist element the part belongs to
//   2  str name, str value              an attribute of the part
//   3  str sub, str name, str value     an attribute of a pin of the part
//   4  int, str sub, str name, str value  a numbered one, kept as it is
#pragma once

#include "pcbbridge/ddb_element.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ddb {

enum class AttributeCode : std::int32_t { End = 0, Netlist = 1, Part = 2, Pin = 3, Numbered = 4 };

struct AttributeRecord {
    AttributeCode code = AttributeCode::Part;
    std::int32_t number = 0; // numbered records only
    std::string sub;         // empty for a part's own attribute
    std::string name;
    std::string value;
};

struct PartAttributes {
    std::string netlist; // the first code-1 text
    std::vector<AttributeRecord> records;
};

// Reads the class-850 element `name` of an open database in full. -1 (code
// 128 when it is absent, 6 for an unknown record code).
int ReadPartAttributes(DdbAccess& access, int handle, const std::string& name, PartAttributes& attributes);
// Stores the element anew: the code-1 record when the netlist text is not
// empty, the records in their order, int 0.
int WritePartAttributes(DdbAccess& access, int handle, const std::string& name, const PartAttributes& attributes);

} // namespace ddb
