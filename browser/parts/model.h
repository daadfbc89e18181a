// Model records: the values of one ".MODEL" statement shared by every part
// that uses the model, and the document's list of them (parts hold indexes
// into it). Records are never removed: a record no part uses is stored as a
// free record (use count -1) and reused. The same module holds the normal
// distribution function and the library-wide random-number state used by the
// simulation control pages.
#pragma once

#include "platform/archive.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <string>
#include <vector>

namespace browser {

class Model : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Model)
public:
    Model() = default;
    void serialize(platform::Archive& ar) override;

    std::vector<std::string> values; // parallel to keys
    std::vector<std::uint32_t> keys; // model-table row indexes
    std::int32_t useCount = 0;       // -1: free record
    std::string name;
    std::int32_t variant = 0;
    char letter = 0;
    std::int32_t spare = 0; // kept in memory only
    std::string pinout;     // from the library's "*pinout" line; not stored
};

class CModel : public platform::Object {
    KORVALEN_DECLARE_DYNAMIC(CModel)
public:
    CModel() = default;
    void serialize(platform::Archive& ar) override;

    int count() const noexcept { return static_cast<int>(models_.size()); }
    // The record at index, or null outside the list.
    Model* at(int index) noexcept;
    const Model* at(int index) const noexcept;

    // The hint when 0 < hint < count and that record is live with the name
    // (letter not checked); else the first live record with name and letter;
    // -1 when none.
    int FindModel(const std::string& name, char letter, int hint) const;
    // The first live record with the name (any letter); else the first free
    // record reused empty; else a new record. Use count 0 for new ones.
    int FindOrAddModel(const std::string& name);
    // Appends a copy of record index under a new name (use count 0) and
    // returns its index; an index outside the list is returned as it is.
    int CopyModel(int index, const std::string& newName);
    // Appends "X" while a live record has the name.
    std::string MakeUniqueName(const std::string& name) const;

private:
    platform::ObjectArray<Model> models_;
};

// 1 when a exists and both have the same values (ignoring case) and keys.
int ModelsEqual(const Model* a, const Model* b);

// Abramowitz and Stegun 7.1.28, for x >= 0.
double Erf(double x);
// Standard normal distribution function.
double NormalCdf(double x);

// The random-number state of a run of the simulation control pages.
struct RandomState {
    std::uint32_t seed = 0;
    std::int32_t draws = 0;
    double cached = -1.0;
};
// Resets the state and seeds the C run-time generator with seed.
void SeedRandom(RandomState& state, std::uint32_t seed);

} // namespace browser
