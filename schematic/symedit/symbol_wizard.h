// The rules of the symbol creation wizard: four pages that describe a box
// symbol (the number of pins and the outline; the pins per side and their
// spacing; every pin's number, name, clock flag and lead style; the pins of
// the start and end markers). The wizard's window shows these values and
// asks this model what to do when a field is left or a page is turned; the
// result is a box description for the box builder (symbols/box_symbol.h).
#pragma once

#include "symbols/box_symbol.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace symedit {

inline constexpr int kMaxWizardPins = 256;
inline constexpr int kWizardVisibleRows = 10;
inline constexpr std::size_t kMaxPinNameLength = 16;
inline constexpr const char* kWizardCaption = "Symbol Creation Wizzard";
inline constexpr const char* kWizardQuestionCaption = "Dravmont";

enum class WizardSide { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// What turning a page answers: go on, stay after a message, or a question
// whose Yes goes on (after AcceptSumAsTotal).
struct PageTurn {
    enum class Kind { Proceed, Refused, AskQuestion } kind = Kind::Proceed;
    std::string message; // the message or the question
    std::string caption; // "Error" for range messages
};

class SymbolWizardModel {
public:
    // The total fixed to the names' count, the names preset (Edit Symbol's
    // and Make Subdrawing's wizard).
    void PresetNames(const std::vector<std::string>& names);

    // Page 1: the number of pins and the outline.
    int total = 1;
    bool totalFixed = false;
    symbols::BoxOutline outline = symbols::BoxOutline::Rectangle;
    PageTurn LeavePage1() const;

    // Page 2: the pins per side and their spacing (tenths of an inch).
    void ActivatePage2();
    // A count field left with a new value: that side counts as set by the
    // user and the sides not yet set are recomputed to keep the sum.
    void ChangeSideCount(WizardSide side, int value);
    int Count(WizardSide side) const { return m_counts[Index(side)]; }
    bool IsSetByUser(WizardSide side) const { return m_userSet[Index(side)]; }
    int spacing = 2;
    PageTurn LeavePage2() const;
    // The "change the total" question answered Yes.
    void AcceptSumAsTotal();
    int SideSum() const;

    // Page 3: the pins in placement order.
    void ActivatePage3();
    const std::vector<symbols::BoxPin>& Pins() const { return m_pins; }
    void SetPinName(int index, const std::string& name);
    void SetPinClock(int index, bool clock) { m_pins.at(static_cast<std::size_t>(index)).clock = clock; }
    void SetPinStyle(int index, symbols::LeadStyle style) { m_pins.at(static_cast<std::size_t>(index)).style = style; }
    // A pin-number field left: a number in 1..pins is taken and the pin that
    // had it gets the old one; anything else keeps the old number and
    // answers the range message.
    std::string ChangePinNumber(int index, int number);
    // The label before each pin's row ("Left Side:" on the first left pin...).
    std::vector<std::string> RowLabels() const;
    // The scroll bar's largest position, nullopt while all rows are visible.
    std::optional<int> ScrollMaximum() const;
    // Moves the first visible row by the amount, kept in its range.
    void ScrollRows(int move);
    int FirstVisibleRow() const { return m_firstRow; }

    // Page 4: the start and end pins.
    void ActivatePage4();
    std::vector<std::string> MarkerChoices() const;
    int startPin = -1;
    int endPin = -1;

    // The box the builder makes from the pages.
    symbols::BoxSymbolDescription Description() const;

private:
    static std::size_t Index(WizardSide side) { return static_cast<std::size_t>(side); }
    void KeepSumAfterSideChange(WizardSide side);
    int SumExcept(WizardSide side) const;
    int& At(WizardSide side) { return m_counts[Index(side)]; }

    int m_page2Total = 0; // the total the counts were last spread for
    std::array<int, 4> m_counts{};
    std::array<bool, 4> m_userSet{};
    std::vector<symbols::BoxPin> m_pins;
    bool m_page3Shown = false;
    bool m_page4Shown = false;
    int m_firstRow = 0;
    std::vector<std::string> m_presetNames;
};

} // namespace symedit
