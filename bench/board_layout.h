// The layout system's side of a transfer, for the benchmarks: a layout that
// places every transferred part under a new name ("L" and a number counted
// from firstNumber) with
// the physical names of its first two pins swapped, its part list and the
// marker that asks for back-annotation.
#pragma once

#include "pcbbridge/ddb_element.h"
#include "pcbbridge/layout_backanno.h"

#include <string>
#include <vector>

// A transferred part: its element name and the pins it was stored with.
struct BoardLayoutPart {
    std::string element;
    std::vector<std::string> pins;
};

inline void StoreBoardLayout(const std::string& path, const std::vector<BoardLayoutPart>& parts, int firstNumber = 0)
{
    using namespace ddb;
    DdbAccess access;
    const int h = access.OpenDatabase(path, DdbOpenMode::Update);
    access.ElementCreate(h, kPartListClass, "board", true);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        access.PutInt(h, 1);
        access.PutString(h, parts[p].element);
        access.PutString(h, "");
        access.PutInt(h, static_cast<std::int32_t>(parts[p].pins.size()));
        for (std::size_t pin = 0; pin < parts[p].pins.size(); ++pin) {
            access.PutString(h, parts[p].pins[pin]);
            access.PutString(h, "");
            access.PutInt(h, static_cast<std::int32_t>(p));
            access.PutInt(h, static_cast<std::int32_t>(pin));
        }
    }
    access.PutInt(h, 0);
    access.ElementFinish(h);
    access.ElementCreate(h, kLayoutClass, "board", true);
    access.PutInt(h, 3);
    access.PutInt(h, 2);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::vector<std::string>& pins = parts[p].pins;
        access.PutString(h, "L" + std::to_string(firstNumber + static_cast<int>(p)));
        access.PutString(h, "SO16");
        access.PutInt(h, static_cast<std::int32_t>(pins.size()));
        access.PutInt(h, 0);
        for (std::size_t pin = 0; pin < pins.size(); ++pin) {
            const std::size_t physical = pin < 2 && pins.size() >= 2 ? 1 - pin : pin;
            access.PutString(h, pins[physical]);
            access.PutInt(h, 0);
            access.PutInt(h, 3);
            access.PutInt(h, static_cast<std::int32_t>(p));
            access.PutInt(h, static_cast<std::int32_t>(pin));
            access.PutInt(h, 0);
        }
        access.PutInt(h, p + 1 < parts.size() ? 2 : 0);
    }
    access.ElementFinish(h);
    access.ElementCreate(h, kBackannoMarkerClass, "board", true);
    access.PutInt(h, 0);
    access.ElementFinish(h);
    access.CloseDatabase(h);
}
