// The four parameter pages of the "Transient Generators" sheet (PULSE, SIN,
// SFFM, EXP): one family with the same rules, differing only in their table
// of fields. A page reads a waveform text into its fields and builds its half
// of the text on OK: the kind's keyword is the source's, the page writes
// " value value ..." followed by CR LF.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace browser::generators {

// What the sheet draws beside a parameter page's fields.
enum class WaveformPicture { Pulse, Sin, Sffm, Exp };

struct ParameterField {
    int controlId;
    const char* label;
};

// One page of the family: its kind's keyword, template (the sheet's end code
// for OK), help topic, fields in parameter order and button ids.
struct ParameterPageSpec {
    const char* kind;
    int templateId;
    int helpTopic;
    std::vector<ParameterField> fields;
    int pictureControlId;
    WaveformPicture picture;
    int cancelId;
    int deleteId;
    int helpId;
};

const ParameterPageSpec& PulsePageSpec();
const ParameterPageSpec& SinPageSpec();
const ParameterPageSpec& SffmPageSpec();
const ParameterPageSpec& ExpPageSpec();

class ParameterPage {
public:
    explicit ParameterPage(const ParameterPageSpec& spec);

    const ParameterPageSpec& spec() const noexcept { return *spec_; }
    const std::vector<std::string>& parameters() const noexcept { return parameters_; }
    // Bit i (i >= 1) set when parameter i is not empty; parameter 0 never counts.
    int givenMask() const noexcept { return givenMask_; }
    const std::string& outputText() const noexcept { return outputText_; }

    // Fills the fields from a waveform text: its keyword is skipped, the
    // following tokens go to the parameters in order (extra ones are
    // ignored); parameters without a token keep what they held.
    void LoadWaveformText(const std::string& text);

    // Takes the texts the fields show (in parameter order): each parameter
    // keeps its first token, and the given mask is recomputed.
    void Store(const std::vector<std::string>& shown);

    // OK: empty parameters that a given one follows become "0"; the output
    // text is " p1 p2 ..." followed by CR LF (empty trailing parameters
    // leave their blanks).
    void BuildOutputText();

private:
    void RecomputeMask();

    const ParameterPageSpec* spec_;
    std::vector<std::string> parameters_;
    int givenMask_ = 0;
    std::string outputText_;
};

} // namespace browser::generators
