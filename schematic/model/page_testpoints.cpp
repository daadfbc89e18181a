// Attaching pin test points to the part pins they lie on, and naming
// measuring parts after what they measure.
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"

namespace schematic {

// Keeps a test point tied to the part it lies on, and builds label text from that tie. Attaching
// detaches the test point from a part it has left, looks for a new one at its position, asks the
// browser whether the pair is allowed, and records undo last. Labelling then reads the m_part and
// m_pin that attaching stored, so a test point without a part yields a message and an empty
// string.
void CDravPage::AttachPinTestPoint(CDravCPTestPt* tp)
{
    if (!m_drawing || !tp)
        return;
    CPartBrowserDriver& b = m_drawing->Browser();
    const Point32 P{tp->m_x, tp->m_y};
    CDravPart* old = tp->m_part;
    const std::int32_t oldPin = tp->m_pin;
    // Kind 3 belongs to a single pin, so sliding from one pin to another of the same part still
    // goes through detach and reattach.
    if (old && old->HitTest(P.x, P.y)) {
        if (tp->m_kind != 3 || old->PinAtPoint(P.x, P.y) == oldPin)
            return;
    }
    bool dropped = false;
    if (old) {
        old->DetachTestPoint(tp);
        b.OkToAtachTestpoint(-1, tp->Suffix(), tp->m_partId, -1);
        tp->m_part = nullptr;
        tp->m_pin = -1;
        dropped = true;
    }
    CDravPart* candidate = nullptr;
    int pin = -1;
    if (tp->m_kind == 3) {
        std::vector<std::pair<CDravPart*, int>> found;
        for (const PinHit& h : PinsAtPoint(P.x, P.y, nullptr)) {
            auto* part = platform::objectCast<CDravPart>(h.item);
            // Kind 3 attaches only to parts whose browser key is 'X', and a hit without a pin
            // number cannot be used.
            if (!part || h.item == tp || h.pin < 0 || b.GetPartKey(part->m_partId) != 'X')
                continue;
            found.push_back({part, h.pin});
        }
        if (found.size() == 1) {
            candidate = found.front().first;
            pin = found.front().second;
        } else if (found.size() > 1) {
            std::vector<std::string> lines;
            for (const auto& [part, p] : found)
                lines.push_back("Subckt: " + m_drawing->GetPartString(part->m_partId) + ", Pin: " + std::to_string(p));
            const int chosen = m_drawing->App().Dialogs().ListPick(lines);
            // An answer outside the list picks nothing, so the test point stays unattached.
            if (chosen >= 0 && static_cast<std::size_t>(chosen) < found.size()) {
                candidate = found[static_cast<std::size_t>(chosen)].first;
                pin = found[static_cast<std::size_t>(chosen)].second;
            }
        }
        if (candidate && !b.OkToAtachTestpoint(candidate->m_partId, "x", tp->m_partId, pin))
            candidate = nullptr;
    } else {
        candidate = platform::objectCast<CDravPart>(HitTestItem(P.x, P.y, &CDravPart::kClass));
        if (candidate && !b.OkToAtachTestpoint(candidate->m_partId, tp->Suffix(), tp->m_partId, -1))
            candidate = nullptr;
    }
    if (candidate) {
        // The link is set before the part is asked to accept the test point, and is rolled back if
        // the part refuses.
        tp->m_part = candidate;
        if (tp->m_kind == 3)
            tp->m_pin = pin;
        if (!candidate->AttachTestPoint(tp)) {
            tp->m_part = nullptr;
            tp->m_pin = -1;
        }
    }
    // Undo is recorded only when an old attachment was dropped. A move between pins of one part
    // needs just the test point's own record; a change of part also records the old part and, if
    // there is one, the new part.
    if (dropped) {
        RecordTestPointUndo(tp, oldPin, old);
        if (old != tp->m_part) {
            RecordTestPointUndo(old, 1, tp);
            if (tp->m_part)
                RecordTestPointUndo(tp->m_part, 0, tp);
        }
    }
}

std::string CDravPage::UpdateProbeLabel(CDravDrwgItem* item, const std::string& label)
{
    if (!m_drawing || !item)
        return {};
    std::string text;
    // An empty label gives '\0', which matches no case below, so the result is empty.
    const char first = label.empty() ? '\0' : label[0];
    if (auto* tp = platform::objectCast<CDravCPTestPt>(item)) {
        if (!tp->m_part) {
            platform::messages().show("Test Point " + label + " is not connected.\r\nIt will be skipped.",
                                      "Unconnected Test Point", platform::mb::Ok);
            return {};
        }
        const std::string r = m_drawing->GetPartString(tp->m_part->m_partId);
        if (tp->m_kind == 1 && (first == 'W' || first == 'Y'))
            text = "W" + r;
        else if (tp->m_kind == 2 && (first == 'I' || first == 'Y'))
            text = "I" + r;
        else if (tp->m_kind == 3 && (first == 'I' || first == 'Y'))
            text = "I" + r + "_" + std::to_string(tp->m_pin + 1);
    } else if (platform::objectCast<CDravPart>(item) && (first == 'V' || first == 'Y')) {
        // With two or more nodes only the first two pins are named: nodes 3 and 0 give V3_V0.
        if (item->GetNodeCount() > 1)
            text = "V" + m_drawing->GetNodeName(item->GetPinNode(0, false)) + "_V" +
                   m_drawing->GetNodeName(item->GetPinNode(1, false));
        else if (item->GetNodeCount() == 1)
            text = "V" + m_drawing->GetNodeName(item->GetPinNode(0, false));
    }
    // Leaving here keeps the browser's existing label untouched when the first letter does not
    // suit the item.
    if (text.empty())
        return {};
    m_drawing->Browser().SetLabel(item->m_partId, text);
    int position = m_group;
    item->RefreshLabels(m_drawing->ActiveView(), position);
    return text;
}

} // namespace schematic
