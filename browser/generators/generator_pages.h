// The six pages of the "Transient Generators" sheet as one set: PULSE, SIN,
// SFFM, EXP, PWL and FILE at positions 0 to 5. A source keeps its set for as
// long as it lives, so every opening of the sheet finds each page as it was
// last left. The set loads the source's text into the page at the start
// position and gives back the text of the page that ended the sheet.
#pragma once

#include "browser/generators/file_page.h"
#include "browser/generators/parameter_page.h"
#include "browser/generators/pwl_page.h"

#include <string>

namespace browser::generators {

// End codes of the sheet besides the pages' template numbers.
inline constexpr int kSheetCancel = 2;
inline constexpr int kSheetDelete = 1035;
inline constexpr int kPageCount = 6;
inline constexpr int kPwlPosition = 4;
inline constexpr int kFilePosition = 5;

inline constexpr const char* kSheetCaption = "Transient Generators";

struct GeneratorPages {
    ParameterPage pulse{PulsePageSpec()};
    ParameterPage sin{SinPageSpec()};
    ParameterPage sffm{SffmPageSpec()};
    ParameterPage exp{ExpPageSpec()};
    PwlPage pwl;
    FilePage file;

    // The parameter page at positions 0 to 3, else null.
    ParameterPage* ParameterPageAt(int position);

    // Loads the waveform text into the page at position (0 to 5; others
    // load nothing).
    void LoadWaveformText(int position, const std::string& text);

    // The text of the page whose template number ended the sheet (the FILE
    // page's path); empty for other codes.
    std::string PageText(int endCode) const;
};

// The template number of the page at a position (0 to 5), else 0.
int TemplateAt(int position);

} // namespace browser::generators
