// The rules of the three one-question prompts of the part pages and the
// Optimizer set-up: a new model's name, one parameter's value, and which
// optimized parameters to delete.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace browser {

class CModel;
class Part;

// ---- "Model Name" ----

// True when no model of the list carries the name (letter case counts);
// otherwise says "Name is not unique" and answers false. Without a list
// every name is taken.
bool AcceptModelName(const std::string& name, const CModel* models);

// ---- "Parameter Value" ----

constexpr std::size_t kParameterValueLimit = 12;

// The value a prompt suggests: the text after its first "=" with leading
// white space removed, when that "=" is not its first character; else empty.
std::string SuggestedParameterValue(const std::string& prompt);
// True when the value fits the field; otherwise says so and answers false.
bool AcceptParameterValue(const std::string& value);

// ---- "Delete Selections" ----

// The text of an optimized parameter's row: the part's reference designator,
// a blank and the row's name in the part's instance table (key >= 0) or
// model table (at -key).
std::string OptimizedParameterText(const Part& part, int key);

// The list of the rows in natural order: each entry's row index, so that
// rows of the same text stay told apart.
std::vector<std::size_t> SortedRowOrder(const std::vector<std::string>& rowTexts);

// Removes the rows at the given indices, keeping the order of the others.
template <typename Row>
void RemoveRows(std::vector<Row>& rows, std::vector<std::size_t> remove)
{
    std::vector<Row> kept;
    kept.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bool drop = false;
        for (std::size_t r : remove)
            drop = drop || r == i;
        if (!drop)
            kept.push_back(std::move(rows[i]));
    }
    rows = std::move(kept);
}

} // namespace browser
