/*
 * Collects parts into list groups one at a time: a part joins the group that has its letter, value
 * and part number, or opens a new one. AddPart chooses the place of a new group, while
 * BomGroup::Add keeps designators ordered and package keys distinct within an existing group.
 */
#include "browser/netlist/bom_list.h"

#include "browser/netlist/spice_doc.h"

#include <algorithm>

namespace browser {

void BomGroup::Add(const std::string& designator, const std::string& packageKey)
{
    if (packageKey.empty())
        ++noKeyCount;
    else if (std::find(packageKeys.begin(), packageKeys.end(), packageKey) == packageKeys.end())
        packageKeys.push_back(packageKey);
    // Inserts before the first designator that sorts after the new one, so R2 lands between R1 and
    // R10, and an equal designator goes behind the one already there.
    auto at = std::find_if(refDes.begin(), refDes.end(),
                           [&](const std::string& r) { return CompareNatural(designator, r) < 0; });
    refDes.insert(at, designator);
}

void BomList::AddPart(int letter, const std::string& value, const std::string& partNumber, const std::string& refDes,
                      const std::string& packageKey)
{
    BomGroup group;
    group.letter = letter;
    group.value = value;
    group.partNumber = partNumber;
    group.refDes.push_back(refDes);
    if (packageKey.empty())
        group.noKeyCount = 1;
    else
        group.packageKeys.push_back(packageKey);
    if (groups_.empty()) {
        groups_.push_back(std::move(group));
        return;
    }
    auto runStart = groups_.end(), runEnd = groups_.end();
    for (auto it = groups_.begin(); it != groups_.end(); ++it) {
        if (it->letter == letter) {
            if (runStart == groups_.end())
                runStart = it;
            // The scan covers the whole list, even past the letter's first run, before a new group
            // is considered.
            if (it->value == value && it->partNumber == partNumber) {
                it->Add(refDes, packageKey);
                return;
            }
        } else if (runStart != groups_.end() && runEnd == groups_.end()) {
            runEnd = it;
        }
    }
    // Without a run for this letter, the search covers all groups.
    for (auto it = runStart == groups_.end() ? groups_.begin() : runStart; it != groups_.end(); ++it) {
        if (it == runEnd) {
            // The letter's run ends here: the group goes after its last member.
            groups_.insert(it, std::move(group));
            return;
        }
        if (!it->refDes.empty() && CompareNatural(refDes, it->refDes.front()) < 0) {
            groups_.insert(it, std::move(group));
            return;
        }
    }
    groups_.push_back(std::move(group));
}

} // namespace browser
