/*
 * Keeps the document's model records and finds, adds, copies, compares and stores them. Parts
 * refer to a record by its index, so the list keeps its order and a record is retired by a use
 * count of -1 instead of being erased. Lookups skip such records, and FindOrAddModel refills them
 * before it lets the list grow. The normal distribution and random seeding at the end share no
 * state with the list.
 */
#include "browser/parts/model.h"

#include "browser/parts/part_document.h"
#include "browser/parts/stream_pass.h"
#include "platform/crt_rand.h"
#include "platform/text.h"

#include <cmath>

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(Model, platform::Object, 0)

void Model::serialize(platform::Archive& ar)
{
    const bool documentData = BrowserStreamPassOf(ar).documentData;
    if (ar.isStoring()) {
        // Storing also changes the record in memory: an unused one loses its values and keys, and
        // in a document pass its count drops from 0 to -1, after which lookups by name no longer
        // find it.
        if (useCount <= 0) {
            values.clear();
            keys.clear();
        }
        platform::writeStringArray(ar, values);
        platform::writeDWordArray(ar, keys);
        if (documentData && useCount == 0)
            useCount = -1;
        ar << useCount << name << variant << static_cast<std::int32_t>(letter);
    } else {
        platform::readStringArray(ar, values);
        platform::readDWordArray(ar, keys);
        // Values and keys are parallel, and other code indexes one by positions of the other, so
        // unequal counts are refused before the remaining fields are read.
        if (values.size() != keys.size())
            throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                         "model record with unequal key and value counts");
        std::int32_t storedLetter = 0;
        // These fields must be read in the order they are written above, with the letter widened
        // to 32 bits.
        ar >> useCount >> name >> variant >> storedLetter;
        letter = static_cast<char>(storedLetter);
        if (documentData && useCount == 0)
            useCount = -1;
    }
}

KORVALEN_IMPLEMENT_DYNAMIC(CModel, platform::Object)

void CModel::serialize(platform::Archive& ar)
{
    platform::serializeObjectArray(ar, models_);
    if (ar.isLoading()) {
        // A null entry would break every index lookup; give it a free record.
        for (auto& m : models_)
            if (!m) {
                m = std::make_unique<Model>();
                m->useCount = -1;
            }
    }
}

Model* CModel::at(int index) noexcept
{
    return index >= 0 && index < count() ? models_[static_cast<std::size_t>(index)].get() : nullptr;
}

const Model* CModel::at(int index) const noexcept
{
    return index >= 0 && index < count() ? models_[static_cast<std::size_t>(index)].get() : nullptr;
}

int CModel::FindModel(const std::string& name, char letter, int hint) const
{
    // A hint of 0 is not taken as a hint; record 0 can still be found by the search below, which
    // also compares the letter.
    if (hint > 0 && hint < count()) {
        const Model& m = *models_[static_cast<std::size_t>(hint)];
        if (m.useCount >= 0 && m.name == name)
            return hint;
    }
    for (int i = 0; i < count(); ++i) {
        const Model& m = *models_[static_cast<std::size_t>(i)];
        if (m.useCount >= 0 && m.name == name && m.letter == letter)
            return i;
    }
    return -1;
}

int CModel::FindOrAddModel(const std::string& name)
{
    for (int i = 0; i < count(); ++i) {
        const Model& m = *models_[static_cast<std::size_t>(i)];
        if (m.useCount >= 0 && m.name == name)
            return i;
    }
    // Free records are tried only after the whole list was searched for the name, since a live
    // match may come after a free slot.
    for (int i = 0; i < count(); ++i) {
        Model& m = *models_[static_cast<std::size_t>(i)];
        if (m.useCount < 0) {
            m.name = name;
            m.useCount = 0;
            // The former owner's data is cleared so that nothing of it shows up under the new
            // name.
            m.letter = 0;
            m.variant = 0;
            m.values.clear();
            m.keys.clear();
            m.pinout.clear();
            return i;
        }
    }
    auto m = std::make_unique<Model>();
    m->name = name;
    models_.push_back(std::move(m));
    return count() - 1;
}

int CModel::CopyModel(int index, const std::string& newName)
{
    const Model* from = at(index);
    if (!from)
        return index;
    // The copy is appended even when free records exist, and its use count starts at 0 because no
    // part refers to it yet.
    auto m = std::make_unique<Model>();
    m->values = from->values;
    m->keys = from->keys;
    m->variant = from->variant;
    m->letter = from->letter;
    m->pinout = from->pinout;
    m->name = newName;
    models_.push_back(std::move(m));
    return count() - 1;
}

std::string CModel::MakeUniqueName(const std::string& name) const
{
    std::string result = name;
    for (;;) {
        bool taken = false;
        for (const auto& m : models_)
            if (m->useCount >= 0 && m->name == result) {
                taken = true;
                break;
            }
        if (!taken)
            return result;
        // With "NPN" and "NPNX" both live, "NPN" becomes "NPNX" and then "NPNXX"; names of free
        // records do not block a result.
        result += 'X';
    }
}

int ModelsEqual(const Model* a, const Model* b)
{
    if (!a || !b)
        return 0;
    // Keys are compared in order, so the same parameters stored in another sequence count as
    // different. The size check keeps the loop below inside b's values.
    if (a->values.size() != b->values.size() || a->keys != b->keys)
        return 0;
    for (std::size_t i = 0; i < a->values.size(); ++i)
        if (!platform::equalsNoCase(a->values[i], b->values[i]))
            return 0;
    return 1;
}

double Erf(double x)
{
    static const double a[6] = {0.0705230784, 0.0422820123, 0.0092705272, 0.0001520143, 0.0002765672, 0.0000430638};
    double sum = 1.0;
    double power = 1.0;
    // Sums 1 + a[0]x + a[1]x^2 up to a[5]x^6. At x = 0 the sum is 1, so the result is exactly 0.
    for (int i = 0; i < 6; ++i) {
        power *= x;
        sum += a[i] * power;
    }
    return 1.0 - 1.0 / std::pow(sum, 16.0);
}

double NormalCdf(double x)
{
    const double factor = 0.7071067914;
    if (x >= 0)
        return 0.5 * (1.0 + Erf(x * factor));
    // Erf holds for x >= 0 only, so a negative x is mirrored through erf(-x) = -erf(x).
    return 0.5 - 0.5 * Erf(-x * factor);
}

void SeedRandom(RandomState& s, std::uint32_t seed)
{
    s.draws = 0;
    s.seed = seed;
    // The same -1.0 that a new RandomState starts with, so no cached number of an earlier run
    // carries over.
    s.cached = -1.0;
    platform::crtSrand(seed);
}

} // namespace browser
