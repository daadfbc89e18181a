// What the instrument list shows when several instruments answer: one line
// per resource, an identification added to a line once asked for, and the
// rule that an instrument that did not answer cannot be chosen.
#pragma once

#include <string>
#include <vector>

namespace filters::vistrel {

class InstrumentSelection {
public:
    explicit InstrumentSelection(std::vector<std::string> resources);

    std::size_t size() const { return resources_.size(); }
    const std::string& Resource(std::size_t index) const { return resources_.at(index); }
    // The resource name, with "  =  " and its identification once known.
    std::string Line(std::size_t index) const;
    bool Identified(std::size_t index) const;
    void SetIdentification(std::size_t index, std::string identification);
    // OK takes a line unless its identification says it did not answer.
    bool CanChoose(std::size_t index) const;
    // One entry per resource, empty where none was asked for.
    const std::vector<std::string>& identifications() const { return identifications_; }

private:
    std::vector<std::string> resources_;
    std::vector<std::string> identifications_;
};

} // namespace filters::vistrel
