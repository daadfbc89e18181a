// The bridge's store of parts, pins and nets, filled one call at a time by
// the browser and written in one go as a netlist element. Parts, each part's
// pins and the nets are kept sorted by name (plain byte order) and found by
// binary search; nets get ids 0, 1, 2, ... in the order they are first named.
#pragma once

#include "pcbbridge/ddb_element.h"
#include "pcbbridge/ddb_memory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ddb {

constexpr std::size_t kMaxDdbName = 40;

// The name rule for every name that enters through the bridge: the first 40
// characters, refused when one of them is white space, a control character
// or "~", with A to Z turned into a to z. An empty text passes.
std::optional<std::string> CheckDdbName(const char* text);
// Whether an attribute value holds a control character (a line break would
// end its line in every text a layout tool writes of it). Such a value is
// neither stored nor handed out.
bool HoldsControlCharacter(std::string_view text);
// A text argument that is given and not empty.
inline bool IsPresentText(const char* text)
{
    return text && *text;
}

struct StoredPin {
    std::string name;
    std::int32_t net_id = -1;
};

struct StoredPart {
    std::string name;
    std::string type;
    DdbArray<StoredPin> pins{DdbArrayStep::Pins};
};

struct StoredNet {
    std::string name;
    std::int32_t id = 0;
};

enum class StorePartResult : int { Stored = 0, BadArgument = -1, Exists = -2, OutOfMemory = -3 };
enum class StorePinResult : int {
    Stored = 0,
    BadArgument = -1,
    NoSuchPart = -2,
    HasNet = -3,
    NoMoreNetIds = -4,
    OutOfMemory = -5,
};

class PartNetStore {
public:
    void Clear();
    bool Empty() const { return parts_.Count() == 0 && nets_.Count() == 0; }
    StorePartResult StorePart(const char* name, const char* type);
    StorePinResult StorePin(const char* part, const char* pin, const char* net);

    const DdbArray<StoredPart>& Parts() const { return parts_; }
    const DdbArray<StoredNet>& Nets() const { return nets_; }

    // Writes the netlist element (class 901) under `element` and one part
    // attribute element (class 850) per part into the open database.
    int WriteNetlist(DdbAccess& access, int handle, const std::string& element) const;

    // A test seam: the next net id handed out.
    void SetNextNetId(std::int32_t id) { next_net_id_ = id; }

private:
    DdbArray<StoredPart> parts_{DdbArrayStep::Parts};
    DdbArray<StoredNet> nets_{DdbArrayStep::Nets};
    std::int32_t next_net_id_ = 0;
};

constexpr std::int32_t kNetlistClass = 901;
constexpr std::int32_t kPartClass = 850;

} // namespace ddb
