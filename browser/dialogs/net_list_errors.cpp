/*
 * Keeps a list of parts whose net list text needs repair, with one of them current, and drops
 * entries once they no longer belong there. Fill sets up the list, Select and OpenCurrent act on
 * one entry, and Recheck tests the current one again. The document may close while the list still
 * exists, so each of these asks the application whether it is live before using it.
 */
#include "browser/dialogs/net_list_errors.h"

#include "browser/automation/part_browser.h"
#include "browser/netlist/browser_app.h"
#include "browser/parts/part.h"
#include "platform/automation.h"

namespace browser {

// The pointer is stored while the document is open. DocumentAlive then needs only key_ and app_
// and does not read doc_, which may be gone by then.
NetListErrorsList::NetListErrorsList(PartBrowser& doc) : doc_(doc), app_(doc.app()), key_(&doc) {}

bool NetListErrorsList::DocumentAlive() const
{
    return app_.IsLiveDocument(key_);
}

bool NetListErrorsList::Fill(const std::vector<int>& parts)
{
    entries_.clear();
    current_ = -1;
    exhausted_ = false;
    if (!DocumentAlive())
        return false;
    for (int i : parts)
        if (const Part* p = doc_.partAt(i))
            entries_.push_back({p->refDes.empty() ? std::string("unknown") : p->refDes, i});
    if (entries_.empty())
        return false;
    current_ = 0;
    FindInDrawing(entries_[0].part);
    return true;
}

void NetListErrorsList::FindInDrawing(int part)
{
    const int config = doc_.currentConfigNumber;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { d.FindSelect(part, config); });
}

void NetListErrorsList::Select(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(entries_.size()) || !DocumentAlive())
        return;
    current_ = entry;
    FindInDrawing(entries_[static_cast<std::size_t>(entry)].part);
}

void NetListErrorsList::OpenCurrent()
{
    if (current_ < 0 || current_ >= static_cast<int>(entries_.size()) || !DocumentAlive())
        return;
    const int part = entries_[static_cast<std::size_t>(current_)].part;
    doc_.DoLabel(part, "");
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { d.InvalidatePart(part); });
}

bool NetListErrorsList::StillUnhappy(int part)
{
    Part* p = doc_.partAt(part);
    if (!p)
        return false;
    std::string text;
    p->GetNetlistText(text, p->runIndex);
    bool unhappy = SpiceDoc::NetlistTextHasProblem(text);
    // The model text is examined only when the element line has no problem and the part has a
    // private tolerance model.
    if (!unhappy && p->privateToleranceModel)
        unhappy = SpiceDoc::NetlistTextHasProblem(p->GetModelText());
    // The verdict is also left on the part, where it remains after the entry has been dropped.
    p->healthy = unhappy ? 0 : 1;
    return unhappy;
}

void NetListErrorsList::Recheck()
{
    if (!DocumentAlive()) {
        entries_.clear();
        current_ = -1;
        exhausted_ = true;
        return;
    }
    const int config = doc_.currentConfigNumber;
    auto drop = [&] { entries_.erase(entries_.begin() + current_); };
    while (current_ >= 0 && current_ < static_cast<int>(entries_.size())) {
        const int part = entries_[static_cast<std::size_t>(current_)].part;
        WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { d.UdateNet(config); });
        // A part that is gone is dropped and the loop starts again at the first entry, so several
        // can go in one call. A repaired part, by contrast, ends the loop after a single drop.
        if (!doc_.ConfigHasPart(part, config) || !doc_.partAt(part) || doc_.partAt(part)->deletedState != 0) {
            drop();
            current_ = 0;
            continue;
        }
        if (!StillUnhappy(part)) {
            drop();
            // Normally the next entry slides into the freed index. When the last of three is
            // dropped, current_ is 2 with two entries left, so it steps back to 1. The entry that
            // becomes current is not tested until the next call.
            if (current_ >= static_cast<int>(entries_.size()) && current_ > 0)
                --current_;
        }
        break;
    }
    if (entries_.empty()) {
        current_ = -1;
        exhausted_ = true;
        return;
    }
    if (current_ < 0 || current_ >= static_cast<int>(entries_.size()))
        current_ = 0;
    Select(current_);
}

} // namespace browser
