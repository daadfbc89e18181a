/*
 * Carries the description of a box symbol through four wizard pages: the Activate methods fit a
 * page's state to what the earlier pages set, and the Leave methods answer whether the page may be
 * left. The total drives the rest: page 2 spreads it over the side counts, page 3 sizes the pin
 * list to it, and page 4 keeps the marker indices inside that list. Description copies the values
 * as they stand and checks nothing, so the pages have to be activated and left in order for the
 * counts, pins and markers to agree.
 */
#include "schematic/symedit/symbol_wizard.h"

#include "schematic/model/name_rules.h"

#include <algorithm>

namespace symedit {

namespace {

using symbols::BoxPin;
using symbols::LeadStyle;

// An empty text from RangeMessage means the value is in range, and the default PageTurn then lets
// the page go on.
PageTurn RangeRefusal(long long value, long long minimum, long long maximum, const char* label)
{
    const std::string message = schematic::RangeMessage(value, minimum, maximum, label);
    if (message.empty())
        return {};
    return {PageTurn::Kind::Refused, message, "Error"};
}

BoxPin NewPin(int index)
{
    return {index + 1, false, LeadStyle::None, {}};
}

// Whether the numbers are 1..n, each once.
bool IsPermutation(const std::vector<BoxPin>& pins)
{
    std::vector<bool> seen(pins.size(), false);
    for (const BoxPin& pin : pins) {
        // A number of 0 or below becomes a huge index in this cast; the tests below run before
        // seen[at] is read, so it never indexes the vector.
        const auto at = static_cast<std::size_t>(pin.number - 1);
        if (pin.number < 1 || at >= pins.size() || seen[at])
            return false;
        seen[at] = true;
    }
    // As many distinct numbers in 1..n as there are pins leave no gap, so no second pass is
    // needed; an empty list passes too.
    return true;
}

} // namespace

void SymbolWizardModel::PresetNames(const std::vector<std::string>& names)
{
    total = static_cast<int>(names.size());
    // Makes LeavePage2 refuse a differing sum instead of offering to change the total.
    totalFixed = true;
    m_presetNames = names;
}

PageTurn SymbolWizardModel::LeavePage1() const
{
    return RangeRefusal(total, 1, kMaxWizardPins, "The number of pins");
}

void SymbolWizardModel::ActivatePage2()
{
    // Coming back with the same total keeps the counts the user entered; only a changed total
    // spreads the pins anew.
    if (m_page2Total == total)
        return;
    m_page2Total = total;
    // The odd pin goes left: 7 pins give 3 on the right and 4 on the left.
    At(WizardSide::Right) = total / 2;
    At(WizardSide::Left) = total - total / 2;
    At(WizardSide::Top) = 0;
    At(WizardSide::Bottom) = 0;
}

int SymbolWizardModel::SideSum() const
{
    return m_counts[0] + m_counts[1] + m_counts[2] + m_counts[3];
}

int SymbolWizardModel::SumExcept(WizardSide side) const
{
    return SideSum() - Count(side);
}

void SymbolWizardModel::ChangeSideCount(WizardSide side, int value)
{
    // A field left without a change must not count as set by the user, or it would stop being
    // recomputed.
    if (Count(side) == value)
        return;
    At(side) = value;
    m_userSet[Index(side)] = true;
    KeepSumAfterSideChange(side);
}

// The sides not set by the user take what the total leaves over; a count
// that would go below 0 is 0.
void SymbolWizardModel::KeepSumAfterSideChange(WizardSide side)
{
    const int n = m_page2Total;
    // SumExcept leaves out the side's own old count, so only the other three matter: with n 10 and
    // the others at 4, 2 and 0, the side becomes 4.
    const auto fill = [&](WizardSide s) { At(s) = std::max(0, n - SumExcept(s)); };
    // The second side takes the odd pin, since it is worked out from the half already stored: 5
    // left over gives 2 and 3. A negative remainder gives 0 for both.
    const auto split = [&](WizardSide half, WizardSide rest, int leftOver) {
        At(half) = std::max(0, leftOver / 2);
        At(rest) = std::max(0, leftOver - Count(half));
    };
    using S = WizardSide;
    const bool horizontal = side == S::Left || side == S::Right;
    // The opposite side gives way first. With 10 pins at 5 and 5, setting left to 3 makes right 7;
    // setting right to 4 afterwards leaves 3 over, so bottom gets 1 and top 2.
    if (horizontal) {
        const S partner = side == S::Left ? S::Right : S::Left;
        if (!IsSetByUser(partner))
            fill(partner);
        else if (!IsSetByUser(S::Top) && !IsSetByUser(S::Bottom))
            split(S::Bottom, S::Top, n - Count(S::Left) - Count(S::Right));
        else if (!IsSetByUser(S::Top))
            fill(S::Top);
        else if (!IsSetByUser(S::Bottom))
            fill(S::Bottom);
        return;
    }
    const S partner = side == S::Top ? S::Bottom : S::Top;
    // For top and bottom the left and right sides give way first, and the opposite side comes
    // last. Once all four are set nothing is adjusted, and LeavePage2 has to catch a wrong sum.
    if (!IsSetByUser(S::Left) && !IsSetByUser(S::Right))
        split(S::Right, S::Left, n - Count(S::Top) - Count(S::Bottom));
    else if (!IsSetByUser(S::Left))
        fill(S::Left);
    else if (!IsSetByUser(S::Right))
        fill(S::Right);
    else if (!IsSetByUser(partner))
        fill(partner);
}

PageTurn SymbolWizardModel::LeavePage2() const
{
    const std::pair<WizardSide, const char*> fields[] = {{WizardSide::Left, "Number on the left"},
                                                         {WizardSide::Top, "Number on the top"},
                                                         {WizardSide::Right, "Number on the right"},
                                                         {WizardSide::Bottom, "Number on the bottom"}};
    PageTurn turn = RangeRefusal(spacing, 1, 10, "Minimum spacing");
    // The first refusal is kept, so the user sees one message at a time, spacing first.
    for (const auto& [side, label] : fields)
        if (turn.kind == PageTurn::Kind::Proceed)
            turn = RangeRefusal(Count(side), 0, kMaxWizardPins, label);
    if (turn.kind != PageTurn::Kind::Proceed)
        return turn;
    const int sum = SideSum();
    if (sum == m_page2Total)
        return {};
    const std::string head = "The numbers of pins entered for all four sides total " + std::to_string(sum) + ".\n";
    const std::string n = std::to_string(m_page2Total);
    if (totalFixed)
        return {PageTurn::Kind::Refused,
                head + "The total number of pins is fixed at " + n + ".\n" + "You must change the numbers to total " +
                    n + " pins.",
                kWizardQuestionCaption};
    return {PageTurn::Kind::AskQuestion,
            head + "You previously specified " + n + " for the entire symbol.\n" +
                "Do you want to change the total from " + n + " to " + std::to_string(sum) + "?",
            kWizardQuestionCaption};
}

void SymbolWizardModel::AcceptSumAsTotal()
{
    total = SideSum();
    // Moving both totals together stops ActivatePage2 from spreading the accepted counts again.
    m_page2Total = total;
}

void SymbolWizardModel::ActivatePage3()
{
    const auto count = static_cast<std::size_t>(std::max(0, total));
    const std::size_t before = m_pins.size();
    // Pins that stay keep their edits. Shrinking the numbers 4, 2, 3, 1 to three pins leaves 4, 2,
    // 3, which is no permutation, so they become 1, 2, 3.
    m_pins.resize(count);
    for (std::size_t k = before; k < count; ++k)
        m_pins[k] = NewPin(static_cast<int>(k));
    // A shrunk list may keep numbers beyond its count: number them afresh.
    if (!IsPermutation(m_pins))
        for (std::size_t k = 0; k < count; ++k)
            m_pins[k].number = static_cast<int>(k) + 1;
    // Preset names go in only once, so returning to the page does not overwrite names edited
    // there.
    if (!m_page3Shown) {
        m_page3Shown = true;
        for (std::size_t k = 0; k < count && k < m_presetNames.size(); ++k)
            SetPinName(static_cast<int>(k), m_presetNames[k]);
    }
    // A move of 0 pulls the first visible row back into range after the list has shrunk.
    ScrollRows(0);
}

void SymbolWizardModel::SetPinName(int index, const std::string& name)
{
    m_pins.at(static_cast<std::size_t>(index)).name = name.substr(0, kMaxPinNameLength);
}

std::string SymbolWizardModel::ChangePinNumber(int index, int number)
{
    const int count = static_cast<int>(m_pins.size());
    BoxPin& pin = m_pins.at(static_cast<std::size_t>(index));
    const std::string message = schematic::RangeMessage(number, 1, count, "Pin number");
    if (!message.empty())
        return message;
    // Swapping keeps the numbers a permutation: in 1, 2, 3, giving the first pin 3 makes it 3, 2,
    // 1.
    const int old = pin.number;
    for (int k = 0; k < count; ++k) {
        BoxPin& other = m_pins[static_cast<std::size_t>(k)];
        if (k != index && other.number == number) {
            other.number = old;
            break;
        }
    }
    pin.number = number;
    return {};
}

std::vector<std::string> SymbolWizardModel::RowLabels() const
{
    std::vector<std::string> labels(m_pins.size());
    const int l = Count(WizardSide::Left);
    const int b = Count(WizardSide::Bottom);
    const int r = Count(WizardSide::Right);
    // Later sides win where empty sides make the first pins coincide.
    const std::pair<int, const char*> heads[] = {
        {0, "Left Side:"}, {l, "Bottom Side:"}, {l + b, "Right Side:"}, {l + b + r, "Top Side:"}};
    // With 2 left, 0 bottom and 2 right pins, row 2 first gets the bottom label and then the right
    // one; the top label at row 4 falls outside the four rows and is dropped.
    for (const auto& [at, text] : heads)
        if (at < static_cast<int>(labels.size()))
            labels[static_cast<std::size_t>(at)] = text;
    return labels;
}

std::optional<int> SymbolWizardModel::ScrollMaximum() const
{
    const int count = static_cast<int>(m_pins.size());
    if (count <= kWizardVisibleRows)
        return std::nullopt;
    // 12 pins with 10 visible rows give 2, where the last row shows the last pin.
    return count - kWizardVisibleRows;
}

void SymbolWizardModel::ScrollRows(int move)
{
    m_firstRow = std::clamp(m_firstRow + move, 0, ScrollMaximum().value_or(0));
}

void SymbolWizardModel::ActivatePage4()
{
    const int count = static_cast<int>(m_pins.size());
    if (!m_page4Shown) {
        m_page4Shown = true;
        startPin = count > 0 ? 0 : -1;
        endPin = count - 1;
        return;
    }
    // Later visits keep the chosen markers and only pull back those beyond a shortened list; an
    // empty list gives -1.
    startPin = std::min(startPin, count - 1);
    endPin = std::min(endPin, count - 1);
}

std::vector<std::string> SymbolWizardModel::MarkerChoices() const
{
    std::vector<std::string> lines;
    // Lines follow the list and not the pin numbers, so a line's position is the index that
    // startPin and endPin hold.
    for (const BoxPin& pin : m_pins)
        lines.push_back(std::to_string(pin.number) + ": " + pin.name);
    return lines;
}

symbols::BoxSymbolDescription SymbolWizardModel::Description() const
{
    symbols::BoxSymbolDescription box;
    box.left = Count(WizardSide::Left);
    box.right = Count(WizardSide::Right);
    box.top = Count(WizardSide::Top);
    box.bottom = Count(WizardSide::Bottom);
    // A tenth of an inch is 254 units of 0.01 mm, so a spacing of 2 gives 508.
    box.pitch = spacing * 254;
    box.outline = outline;
    box.pins = m_pins;
    box.startPin = startPin;
    box.endPin = endPin;
    return box;
}

} // namespace symedit
