// The project's parameter file ("name = value" lines written by the
// launcher's parameter pass) read once into a table, so that every lookup of
// the DSP checks and the code generator is a table lookup.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace browser::dspcode {

class ParameterFile {
public:
    ParameterFile() = default;

    // Every statement (continuation lines joined) whose first token is a
    // name and whose second token is its value; names compare ignoring case
    // and the first statement of a name wins. The file's first line counts
    // like any other.
    static ParameterFile FromText(std::string_view text);

    // The value text of name, "" when absent.
    std::string value(std::string_view name) const;
    bool has(std::string_view name) const;
    // The value read as a SPICE number and rounded half up (floor(x + 0.5));
    // nothing when absent or not a number.
    std::optional<long> rounded(std::string_view name) const;
    // The node names of the "LIMIT_HI_" (high) or "LIMIT_LO_" (low)
    // parameters, in file order.
    std::vector<std::string> limitNodes(bool high) const;

private:
    std::vector<std::pair<std::string, std::string>> entries_; // name, value in file order
    std::unordered_map<std::string, std::size_t> index_;       // lower-case name -> entry
};

// floor(x + 0.5): the rounding of every parameter the generator writes.
long RoundHalfUp(double x) noexcept;

} // namespace browser::dspcode
