// Part-list groups: the live parts of a configuration grouped by element
// letter, value and part number, with their reference designators in
// natural order and the distinct package keys of the group.
#pragma once

#include <list>
#include <memory>
#include <string>

namespace browser {

struct BomGroup {
    int letter = 0;
    std::string value;
    std::string partNumber;
    std::list<std::string> refDes;
    std::list<std::string> packageKeys;
    int noKeyCount = 0;

    void Add(const std::string& designator, const std::string& packageKey);
};

class BomList {
public:
    void AddPart(int letter, const std::string& value, const std::string& partNumber, const std::string& refDes,
                 const std::string& packageKey);
    const std::list<BomGroup>& groups() const noexcept { return groups_; }

private:
    std::list<BomGroup> groups_;
};

} // namespace browser
