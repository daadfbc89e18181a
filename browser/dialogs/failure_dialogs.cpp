/*
 * Works out what the three failure dialogs show and hand back, without any window code. The
 * chooser writes the chosen row into the part's runIndex as soon as it is listed or picked, and
 * Accept() then turns that row into netlist text. The parameter numbers pass between SPICE texts
 * and doubles, with defaults for unreadable input. The status list keeps each selection flag
 * inside its row, so sorting carries the selection along.
 */
#include "browser/dialogs/failure_dialogs.h"

#include "browser/parts/failure.h"
#include "browser/parts/part.h"
#include "browser/parts/part_document.h"
#include "common/natural_order.h"
#include "common/spice_number.h"

#include <algorithm>

namespace browser {

namespace {

std::string PartName(const Part& part)
{
    return part.refDes.empty() ? std::string("unknown") : part.refDes;
}

// A mode's name as the list shows it; a record not made yet is named as the
// part would name it, without making it.
std::string ModeName(const Part& part, int n)
{
    // Modes count from 1 as in the type list, where row 0 is "Normal", but the vector counts from
    // 0.
    const Failure* mode = part.failures[static_cast<std::size_t>(n) - 1].get();
    return mode ? mode->name : "failure " + std::to_string(n);
}

// A blank text or one the SPICE reader refuses gives the fallback.
double NumberOr(const std::string& text, double fallback)
{
    double value = 0;
    if (text.find_first_not_of(" \t") == std::string::npos || !ParseSpiceValue(text, value))
        return fallback;
    return value;
}

std::string SpiceText(double value)
{
    std::string text;
    FormatSpiceValue(kBrowserExtraDecimals, text, value);
    return text;
}

} // namespace

// ---- Select Failure Mode -------------------------------------------------

FailureModeChooser::FailureModeChooser(PartDocument& document, int partIndex, int rememberedType)
    : document_(document), partIndex_(partIndex), rememberedType_(rememberedType)
{
    for (int i = 0; i < document_.partCount(); ++i) {
        const Part* p = document_.partAt(i);
        // The starting part is listed even with its faults off, so the dialog can show it; a
        // deleted part is left out even then.
        if (p && p->deletedState == 0 && (p->faultsOn || i == partIndex_))
            parts_.push_back({PartName(*p), i});
    }
    // Parts without a designator all compare equal as "unknown"; the stable sort keeps them in
    // document order.
    std::stable_sort(parts_.begin(), parts_.end(), [](const PartItem& a, const PartItem& b) {
        return korvalen::CompareNaturalNoCase(a.name, b.name) < 0;
    });
    FillTypes();
}

Part* FailureModeChooser::CurrentPartObject() const
{
    return partIndex_ >= 0 && partIndex_ < document_.partCount() ? document_.partAt(partIndex_) : nullptr;
}

int FailureModeChooser::CurrentPartRow() const
{
    for (std::size_t row = 0; row < parts_.size(); ++row)
        if (parts_[row].part == partIndex_)
            return static_cast<int>(row);
    // Reached when the current part is deleted or its index is outside the document.
    return -1;
}

void FailureModeChooser::FillTypes()
{
    types_.assign(1, "Normal");
    Part* part = CurrentPartObject();
    if (part && part->faultsOn) {
        const int modes = std::min(static_cast<int>(part->failures.size()), runkind::LastFailureMode);
        for (int n = 1; n <= modes; ++n)
            types_.push_back(ModeName(*part, n));
    }
    // The remembered row survives a part that lacks it. With 3 remembered and a part of two modes,
    // types_ has three entries, so row 0 is shown; a later part with three modes gets row 3 again.
    currentType_ = rememberedType_ >= 0 && rememberedType_ < static_cast<int>(types_.size()) ? rememberedType_ : 0;
    if (part)
        part->runIndex = currentType_;
}

bool FailureModeChooser::ChoosePart(int partIndex)
{
    if (partIndex < 0 || partIndex >= document_.partCount() || !document_.partAt(partIndex))
        return false;
    // FillTypes() reads partIndex_, so the index has to be set first. The part left behind keeps
    // its runIndex.
    partIndex_ = partIndex;
    FillTypes();
    return true;
}

void FailureModeChooser::ChooseType(int row)
{
    if (row < 0 || row >= static_cast<int>(types_.size()))
        return;
    rememberedType_ = currentType_ = row;
    if (Part* part = CurrentPartObject())
        part->runIndex = row;
}

FaultChoice FailureModeChooser::DontFail() const
{
    FaultChoice choice;
    // Only the remembered row is passed on, so the next opening can offer it although no fault is
    // set.
    choice.netListType = rememberedType_;
    return choice;
}

// "Normal" or a missing part ends as DontFail(). Otherwise row 2 gives mode 1, and a part R1 whose
// mode is named Open gives the caption "Faults: R1:Open".
FaultChoice FailureModeChooser::Accept()
{
    Part* part = CurrentPartObject();
    if (!part || currentType_ == 0)
        return DontFail();
    FaultChoice choice = DontFail();
    part->runIndex = currentType_;
    part->GetNetlistText(choice.faultText, currentType_);
    // A mode that overrides model rows names a model of the part's own,
    // which the fault text then carries.
    if (choice.faultText.find("Fail") != std::string::npos)
        choice.faultText += part->GetModelText();
    choice.mode = currentType_ - 1;
    choice.caption = "Faults: " + PartName(*part) + ":" + types_[static_cast<std::size_t>(currentType_)];
    choice.part = partIndex_;
    return choice;
}

// ---- Failure Parameters --------------------------------------------------

FailureParameterNumbers FailureParameterNumbers::From(const pages::FailureParameters& texts)
{
    const DefaultFailureTexts& fresh = DefaultFailureSettings();
    FailureParameterNumbers numbers;
    // Falls back twice: an unreadable text takes the default setting's text, and if that is
    // unreadable too, 0.
    numbers.openResistance = NumberOr(texts.openResistance, NumberOr(fresh.open, 0));
    numbers.shortResistance = NumberOr(texts.shortResistance, NumberOr(fresh.shortRes, 0));
    numbers.stuckResistance = NumberOr(texts.stuckResistance, NumberOr(fresh.stuck, 0));
    numbers.weight = NumberOr(texts.weight, 1.0);
    return numbers;
}

void FailureParameterNumbers::WriteTo(pages::FailureParameters& texts) const
{
    texts.openResistance = SpiceText(openResistance);
    texts.shortResistance = SpiceText(shortResistance);
    texts.stuckResistance = SpiceText(stuckResistance);
    texts.weight = SpiceText(weight);
}

// ---- Fault Simulation Status ---------------------------------------------

FaultStatusList::FaultStatusList(std::vector<FaultStatusRow> rows) : rows_(std::move(rows))
{
    SortByColumn(0);
}

void FaultStatusList::SetSelected(int row, bool selected)
{
    if (row >= 0 && row < static_cast<int>(rows_.size()))
        rows_[static_cast<std::size_t>(row)].selected = selected;
}

int FaultStatusList::FirstSelectedRow() const
{
    const auto it = std::find_if(rows_.begin(), rows_.end(), [](const FaultStatusRow& r) { return r.selected; });
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

// Row numbers held from before a sort may name other rows afterwards.
void FaultStatusList::SortByColumn(int column)
{
    // std::string compares its bytes as unsigned char, byte by byte.
    if (column == 0)
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const FaultStatusRow& a, const FaultStatusRow& b) { return a.partName < b.partName; });
    else
        std::stable_sort(rows_.begin(), rows_.end(), [](const FaultStatusRow& a, const FaultStatusRow& b) {
            // Byte order puts "Not simulated" ahead of "Simulated"; rows of equal status then go
            // by part name.
            return a.status != b.status ? a.status < b.status : a.partName < b.partName;
        });
}

// Selected texts are appended, so what the caller already had in the vector stays. With nothing
// selected only the message is set, and on success the message is left alone.
bool FaultStatusList::Simulate(std::vector<std::string>& texts, std::string& message) const
{
    if (FirstSelectedRow() < 0) {
        message = kNothingSelected;
        return false;
    }
    for (const FaultStatusRow& row : rows_)
        if (row.selected)
            texts.push_back(row.text);
    return true;
}

// Follows the same row order as Simulate(), so keys and appended texts pair up while neither order
// nor selection changes between the calls.
std::vector<std::int32_t> FaultStatusList::SelectedKeys() const
{
    std::vector<std::int32_t> keys;
    for (const FaultStatusRow& row : rows_)
        if (row.selected)
            keys.push_back(row.key);
    return keys;
}

} // namespace browser
