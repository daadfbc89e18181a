#include "schematic/dialogs/refdes_numbering.h"

#include "platform/automation.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/page.h"

#include <cctype>

namespace schematic {

// ---- the browser's parts ----

std::string BrowserRefDesParts::RefDes(std::int32_t partId)
{
    return m_drawing.GetPartString(partId);
}
std::int32_t BrowserRefDesParts::PartKey(std::int32_t partId)
{
    return m_drawing.Browser().GetPartKey(partId);
}
std::int32_t BrowserRefDesParts::RefNum(std::int32_t partId)
{
    return m_drawing.Browser().GetRefNum(partId);
}
std::int32_t BrowserRefDesParts::PkgIndex(std::int32_t partId)
{
    return m_drawing.Browser().GetPkgIndex(partId);
}
std::int32_t BrowserRefDesParts::PkgSize(std::int32_t partId)
{
    return m_drawing.Browser().GetPkgSize(partId);
}
std::string BrowserRefDesParts::PartName(std::int32_t partId)
{
    return m_drawing.Browser().GetPartName(partId);
}
void BrowserRefDesParts::SetRefNum(std::int32_t partId, std::int32_t number, std::int32_t pkgIndex)
{
    m_drawing.Browser().SetRefNum(partId, number, pkgIndex);
}

// ---- location order ----

void RefDesSortList::Add(const RefDesEntry& entry)
{
    if (entry.partId < 0)
        return;
    const std::int64_t column = (std::int64_t(entry.centre.x) - m_origin.x) / 2540;
    const std::int64_t row = (std::int64_t(m_origin.y) - entry.centre.y) / 2540;
    // Equal keys go after those already there (multimap inserts at the
    // upper bound), as the list's insertion rule wants.
    m_entries.emplace(Key{column + 100 * row, entry.centre.x}, entry);
}

void RefDesSortList::Add(CDravDrwgItem& item, CDravPage* page)
{
    const Rect32& r = item.m_rect;
    const Point32 centre{static_cast<std::int32_t>((std::int64_t(r.left) + r.right) / 2),
                         static_cast<std::int32_t>((std::int64_t(r.top) + r.bottom) / 2)};
    Add(RefDesEntry{&item, page, item.m_partId, centre});
}

int RefDesLetterSlot(char letter)
{
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// ---- automatic ----

namespace {
bool SecondIsDigit(const std::string& refDes)
{
    return refDes.size() > 1 && std::isdigit(static_cast<unsigned char>(refDes[1]));
}
} // namespace

void AutomaticRenumbering::RenumberOne(const RefDesEntry& e, std::vector<Change>& changes)
{
    char letter = static_cast<char>(m_parts.PartKey(e.partId) & 0xFF);
    const std::string refDes = m_parts.RefDes(e.partId);
    if (SecondIsDigit(refDes) && refDes[0] != letter)
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(refDes[0])));
    m_done.insert(e.partId);
    if (letter == 'Y' || letter == 'y') {
        m_testPoints.push_back(e);
        return;
    }
    const int slot = RefDesLetterSlot(letter);
    if (!SecondIsDigit(refDes) || slot < 0)
        return; // no counter for it: the designator stays
    const std::int32_t size = m_parts.PkgSize(e.partId);
    const std::int32_t oldNumber = m_parts.RefNum(e.partId);
    const std::int32_t oldIndex = m_parts.PkgIndex(e.partId);
    std::int32_t number = 0, index = 0;
    if (size > 1) {
        const std::string name = m_parts.PartName(e.partId);
        std::int32_t& next = m_nextPkgIndex[name];
        index = next;
        if (index == 0)
            m_pkgNumber[name] = number = ++m_counters[static_cast<std::size_t>(slot)];
        else
            number = m_pkgNumber[name];
        next = index + 1 < size ? index + 1 : 0;
    } else {
        number = ++m_counters[static_cast<std::size_t>(slot)];
    }
    m_parts.SetRefNum(e.partId, number, index);
    changes.push_back({e, oldNumber, oldIndex});
}

// Each part is looked at once: parts of earlier pages stay in the location
// list (so later pages continue their counters) but are not visited again.
std::vector<AutomaticRenumbering::Change> AutomaticRenumbering::RenumberPage(const std::vector<RefDesEntry>& entries)
{
    for (const RefDesEntry& e : entries)
        m_list.Add(e);
    std::vector<Change> changes;
    for (const auto& [key, e] : m_list)
        if (!m_done.count(e.partId))
            RenumberOne(e, changes);
    return changes;
}

namespace {

// A test point takes the name of what it measures, as one undo step.
void RenameTestPoint(CDravDrawing& drawing, const RefDesEntry& testPoint)
{
    const std::string before = drawing.GetPartString(testPoint.partId);
    const std::string after = testPoint.page->UpdateProbeLabel(testPoint.item, before);
    if (!after.empty() && after != before) {
        testPoint.page->RecordPartLabelUndo(testPoint.item, before);
        testPoint.page->InvalidateItemInViews(testPoint.item);
    }
}

} // namespace

void RenumberDrawingByLocation(CDravDrawing& drawing, RefDesParts& parts, Point32 origin)
{
    AutomaticRenumbering renumbering(parts, origin);
    for (const auto& page : drawing.Pages()) {
        page->StartGroup();
        std::vector<RefDesEntry> entries;
        for (CDravDrwgItem* item : page->IncludedItems())
            if (item->m_partId >= 0) {
                const Rect32& r = item->m_rect;
                entries.push_back({item,
                                   page.get(),
                                   item->m_partId,
                                   {static_cast<std::int32_t>((std::int64_t(r.left) + r.right) / 2),
                                    static_cast<std::int32_t>((std::int64_t(r.top) + r.bottom) / 2)}});
            }
        try {
            for (const auto& change : renumbering.RenumberPage(entries)) {
                change.entry.page->RecordPartRenumberUndo(change.entry.item, change.oldNumber, change.oldPkgIndex);
                change.entry.page->InvalidateItemInViews(change.entry.item);
            }
            for (const RefDesEntry& testPoint : renumbering.TakeTestPoints())
                RenameTestPoint(drawing, testPoint);
        } catch (const platform::DispatchError&) {
            platform::messages().show("The parts could not be renumbered.", "Dravmont Error", platform::mb::IconError);
            return;
        }
    }
}

// ---- manual ----

const std::vector<std::string>& ManualRenumbering::TypeNames()
{
    static const std::vector<std::string> names = {" All Types",
                                                   "A - Code Models",
                                                   "B - B Elements",
                                                   "C - Capacitors",
                                                   "D - Diodes",
                                                   "E - VCVSs",
                                                   "F - CCVSs",
                                                   "G - VCCSs",
                                                   "H - CCVSs",
                                                   "I - Current Sources",
                                                   "J - JFETs",
                                                   "K - Coupled Inductors",
                                                   "L - Inductors",
                                                   "M - MOSFETs",
                                                   "N",
                                                   "O - Lossy Trans. Lines",
                                                   "P",
                                                   "Q - BJTs",
                                                   "R - Resistors",
                                                   "S - Volt. Cont. Switches",
                                                   "T - Lossles Trans. Lines",
                                                   "U - Unif. Dist. RCs",
                                                   "V - Voltage Sources",
                                                   "W - Cur. Cont. Switches",
                                                   "X - Subcircuits",
                                                   "Y - Test Points",
                                                   "Z - MESFETs"};
    return names;
}

ManualRenumbering::Result ManualRenumbering::Assign(std::int32_t partId)
{
    Result result;
    if (partId < 0)
        return result;
    const std::string refDes = m_parts.RefDes(partId);
    const int slot = refDes.empty() ? -1 : RefDesLetterSlot(refDes[0]);
    if (slot < 0 || (m_type > 0 && slot != m_type - 1)) {
        platform::messages().beep(platform::mb::IconError);
        result.refused = true;
        return result;
    }
    std::int32_t& counter = m_counters[static_cast<std::size_t>(slot)];
    const std::int32_t current = m_parts.RefNum(partId);
    const std::int32_t index = m_parts.PkgIndex(partId);
    const std::string name = m_parts.PartName(partId);
    const std::int32_t size = m_parts.PkgSize(partId);
    if (m_startFromFirst && m_type > 0 && counter == 0) {
        counter = current;
        m_lastNumber = current;
        m_lastPkgIndex = index;
    } else {
        std::int32_t number = 0, newIndex = 0;
        if (size >= 2 && name == m_lastName && m_lastPkgIndex < size - 1) {
            number = m_lastNumber;
            newIndex = m_lastPkgIndex + 1;
        } else {
            number = ++counter;
        }
        m_parts.SetRefNum(partId, number, newIndex);
        result = {false, true, current, index};
        m_lastNumber = number;
        m_lastPkgIndex = newIndex;
    }
    m_lastName = name;
    return result;
}

ManualRenumbering::Result AssignNextRefDes(ManualRenumbering& rules, CDravDrwgItem& item, CDravPage& page)
{
    if (item.m_partId < 0)
        return {};
    ManualRenumbering::Result r;
    try {
        r = rules.Assign(item.m_partId);
    } catch (const platform::DispatchError&) {
        platform::messages().beep(platform::mb::IconError);
        return {true, false, 0, 0};
    }
    if (r.changed)
        page.RecordPartRenumberUndo(&item, r.oldNumber, r.oldPkgIndex);
    if (!r.refused) {
        item.SetSelect(true);
        page.InvalidateItemInViews(&item);
    }
    return r;
}

} // namespace schematic
