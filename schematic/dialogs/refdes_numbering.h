// Renumbering of reference designators (R1, Q12): the parts' letters and
// numbers as the browser object keeps them, the location order of parts on
// the drawing (rows of one inch from the top, left to right), the automatic
// renumbering by location, and the manual one of the "Re-Assign RefDes
// Numbers" window, where each clicked part takes the next number of its
// letter.
#pragma once

#include "platform/records.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravDrwgItem;
class CDravPage;
using platform::Point32;

// What renumbering reads and changes of the parts (the browser object in
// the editor; a table in tests and benchmarks).
class RefDesParts {
public:
    virtual ~RefDesParts() = default;
    virtual std::string RefDes(std::int32_t partId) = 0;
    virtual std::int32_t PartKey(std::int32_t partId) = 0;
    virtual std::int32_t RefNum(std::int32_t partId) = 0;
    virtual std::int32_t PkgIndex(std::int32_t partId) = 0;
    virtual std::int32_t PkgSize(std::int32_t partId) = 0;
    virtual std::string PartName(std::int32_t partId) = 0;
    virtual void SetRefNum(std::int32_t partId, std::int32_t number, std::int32_t pkgIndex) = 0;
};

// The parts of a drawing through its browser object.
class BrowserRefDesParts : public RefDesParts {
public:
    explicit BrowserRefDesParts(CDravDrawing& drawing) : m_drawing(drawing) {}
    std::string RefDes(std::int32_t partId) override;
    std::int32_t PartKey(std::int32_t partId) override;
    std::int32_t RefNum(std::int32_t partId) override;
    std::int32_t PkgIndex(std::int32_t partId) override;
    std::int32_t PkgSize(std::int32_t partId) override;
    std::string PartName(std::int32_t partId) override;
    void SetRefNum(std::int32_t partId, std::int32_t number, std::int32_t pkgIndex) override;

private:
    CDravDrawing& m_drawing;
};

// A part on the drawing as the location order sees it.
struct RefDesEntry {
    CDravDrwgItem* item = nullptr;
    CDravPage* page = nullptr;
    std::int32_t partId = -1;
    Point32 centre{};
};

// Parts in location order from an origin: cells of one inch (2540 units),
// rows counted downward from the origin, each row left to right, parts of one
// cell by the x of their centres; equal places keep the order they came in.
class RefDesSortList {
public:
    explicit RefDesSortList(Point32 origin) : m_origin(origin) {}
    // Entries without a part id are ignored.
    void Add(const RefDesEntry& entry);
    void Add(CDravDrwgItem& item, CDravPage* page);
    std::size_t Size() const { return m_entries.size(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    using Key = std::pair<std::int64_t, std::int32_t>; // cell key, centre x
    Point32 m_origin;
    std::multimap<Key, RefDesEntry> m_entries;
};

// The counter slot of a designator letter ('A' to 'Z', either case); -1 for
// anything else.
int RefDesLetterSlot(char letter);

// Automatic renumbering by location, page after page: parts are numbered per
// letter in location order; the parts of one multi-part package share a
// number with package indexes 0, 1, ...; designators whose second character
// is not a digit are kept.
class AutomaticRenumbering {
public:
    struct Change {
        RefDesEntry entry;
        std::int32_t oldNumber = 0;
        std::int32_t oldPkgIndex = 0;
    };
    AutomaticRenumbering(RefDesParts& parts, Point32 origin) : m_parts(parts), m_list(origin) {}
    // Adds a page's parts to the location list and renumbers every part of
    // the list not renumbered before; answers the changes in order.
    std::vector<Change> RenumberPage(const std::vector<RefDesEntry>& entries);
    // The test points met so far (they are not numbered: they are named
    // after what they measure), and the same list taken, leaving it empty.
    const std::vector<RefDesEntry>& TestPoints() const { return m_testPoints; }
    std::vector<RefDesEntry> TakeTestPoints() { return std::exchange(m_testPoints, {}); }

private:
    void RenumberOne(const RefDesEntry& entry, std::vector<Change>& changes);

    RefDesParts& m_parts;
    RefDesSortList m_list;
    std::array<std::int32_t, 26> m_counters{};
    std::set<std::int32_t> m_done;
    std::map<std::string, std::int32_t> m_nextPkgIndex;
    std::map<std::string, std::int32_t> m_pkgNumber;
    std::vector<RefDesEntry> m_testPoints;
};

// The drawing's "Automatic" command: every page of the drawing in page order,
// one undo group per page, each change recorded for undo.
void RenumberDrawingByLocation(CDravDrawing& drawing, RefDesParts& parts, Point32 origin);

// The "Re-Assign RefDes Numbers" window's rules: the chosen part type (0 for
// all types, else 'A' + index - 1), where numbering starts, the counters and
// the last part numbered.
class ManualRenumbering {
public:
    struct Result {
        bool refused = false; // another letter than the chosen type: beeped
        bool changed = false; // the part took a new number
        std::int32_t oldNumber = 0;
        std::int32_t oldPkgIndex = 0;
    };
    explicit ManualRenumbering(RefDesParts& parts) : m_parts(parts) {}

    // The entries of the type list, " All Types" first.
    static const std::vector<std::string>& TypeNames();
    void SetType(int index) { m_type = index; }
    int Type() const { return m_type; }
    // "Start numbering from RefDes of first clicked part." (else from 1).
    void SetStartFromFirst(bool on) { m_startFromFirst = on; }
    bool StartFromFirst() const { return m_startFromFirst; }
    // The two start buttons are enabled for a single type only.
    bool StartButtonsEnabled() const { return m_type > 0; }

    // The part clicked: its next number.
    Result Assign(std::int32_t partId);

private:
    RefDesParts& m_parts;
    std::array<std::int32_t, 26> m_counters{};
    std::string m_lastName;
    std::int32_t m_lastNumber = 0;
    std::int32_t m_lastPkgIndex = 0;
    int m_type = 0;
    bool m_startFromFirst = false;
};

// The window's part for a clicked item: renumbers it, records the undo on
// its page and selects it; items without a part id are ignored.
ManualRenumbering::Result AssignNextRefDes(ManualRenumbering& rules, CDravDrwgItem& item, CDravPage& page);

} // namespace schematic
