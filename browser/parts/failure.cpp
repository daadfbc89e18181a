/*
 * Stores and loads failure modes and their items, and supplies the default texts that a new mode
 * starts with. A Failure writes its items first and then its own texts, and reading follows the
 * same order.
 */
#include "browser/parts/failure.h"
#include "browser/parts/owned_objects.h"
#include "browser/parts/stream_pass.h"

namespace browser {

const char* FailureKindName(std::int32_t kind) noexcept
{
    static const char* const names[] = {"-", "Open", "Short", "Stuck", "OpenS"};
    // The table ends at OpenStuck (4), so ParamChange (5) gives an empty string, like any unknown
    // kind.
    if (kind < 0 || kind > 4)
        return "";
    return names[kind];
}

KORVALEN_IMPLEMENT_SERIAL(Failed_params, platform::Object, 0)

void Failed_params::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        ar << key << kind << text1 << text2;
    else
        ar >> key >> kind >> text1 >> text2;
}

// One shared instance, created on first use; each new Failure copies its texts, so later edits to
// a mode do not reach the defaults.
const DefaultFailureTexts& DefaultFailureSettings()
{
    static const DefaultFailureTexts settings;
    return settings;
}

KORVALEN_IMPLEMENT_SERIAL(Failure, platform::Object, 1)

Failure::Failure()
    : shortResistance(DefaultFailureSettings().shortRes), openResistance(DefaultFailureSettings().open),
      stuckResistance(DefaultFailureSettings().stuck), stuckSource("V=0")
{
}

// The items list of the copy starts empty, so a caller that needs the items has to copy them
// itself.
Failure::Failure(const Failure& other)
    : platform::Object(), shortResistance(other.shortResistance), openResistance(other.openResistance),
      stuckResistance(other.stuckResistance), stuckSource(other.stuckSource), name(other.name), note(other.note),
      weight(other.weight)
{
}

void Failure::serialize(platform::Archive& ar)
{
    SerializeOwnedArray(ar, items); // each item belongs to this record alone
    // Data before version 8 end after the name.
    const bool withNoteAndWeight = BrowserStreamPassOf(ar).dataVersion >= 8;
    // The version test applies to writing too: for version 7 data the note and weight are left
    // out, and on reading they keep their current values.
    if (ar.isStoring()) {
        ar << shortResistance << openResistance << stuckResistance << stuckSource << name;
        if (withNoteAndWeight)
            ar << note << weight;
    } else {
        ar >> shortResistance >> openResistance >> stuckResistance >> stuckSource >> name;
        if (withNoteAndWeight)
            ar >> note >> weight;
    }
}

} // namespace browser
