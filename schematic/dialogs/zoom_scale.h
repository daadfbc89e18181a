#pragma once
// The default zoom scale factor as the "Default Scale Factor" dialog edits
// it: full scale, twice, or a custom factor of 0.25 to 4.

#include <optional>
#include <string>

namespace schematic {

inline constexpr double kMinScaleFactor = 0.25;
inline constexpr double kMaxScaleFactor = 4.0;

class ScaleFactorChoice {
public:
    enum Button : int { kFullScale = 0, kDoubleScale = 1, kCustomScale = 2 };

    explicit ScaleFactorChoice(double factor);

    int ButtonIndex() const { return m_button; }
    void SetButtonIndex(int button);
    // The custom field: "%4.2f" of the factor at the start, at most 4
    // characters.
    const std::string& CustomText() const { return m_customText; }
    void SetCustomText(const std::string& text) { m_customText = text.substr(0, 4); }

    // The factor of the fields; a custom text that is no number of 0.25 to
    // 4 is refused with the range message and gives none.
    std::optional<double> Factor() const;

private:
    int m_button = kFullScale;
    std::string m_customText;
};

} // namespace schematic
