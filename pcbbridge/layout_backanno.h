// Back-annotation from a routed layout: the part names and the pins that
// the layout (class 200) gave the parts of its part list (class 201) are
// folded back into the part list and into the part attribute elements
// (class 850), where the browser reads them as the attribute "$" of the part
// and of each pin; attribute routes copy further layout attributes across;
// the back-annotation markers (class 202) are removed.
#pragma once

#include "pcbbridge/ddb_element.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ddb {

constexpr std::int32_t kLayoutClass = 200;
constexpr std::int32_t kPartListClass = 201;
constexpr std::int32_t kBackannoMarkerClass = 202;

struct BackannoPin {
    std::string name;
    std::string layout_name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool matched = false;
};

struct BackannoPart {
    std::string name; // the part element; a name beginning with "[" has none
    std::string layout_name;
    std::string layout_second;
    std::vector<BackannoPin> pins;
    bool matched = false;
};

struct BackannoNumbered {
    std::string name;
    std::string second;
    std::int32_t number = 0;
    bool matched = false;
};

// Copies the layout's value of (layout part, layout attribute) into the
// attribute of the part element.
struct BackannoRoute {
    std::string layout_part;
    std::string layout_attribute;
    std::string part_element;
    std::string attribute;
    std::string value;
    bool set = false;
};

struct BackannoTables {
    std::vector<BackannoPart> parts;
    std::vector<BackannoNumbered> numbered;
    std::vector<BackannoRoute> routes; // sorted by (layout part, layout attribute), no two alike
};

// Reads the part list (class 201) of the layout from an open database.
int ReadBackannoPartList(DdbAccess& access, int handle, const std::string& layout, BackannoTables& tables);
// Matches the layout (class 200) against the tables.
int MatchLayout(DdbAccess& access, int handle, const std::string& layout, BackannoTables& tables);
// The whole back-annotation: 0, or -1 when a step failed. A step that fails
// changes nothing of the database.
int RunBackAnnotation(DdbAccess& access, const std::string& path, const std::string& layout);

} // namespace ddb
