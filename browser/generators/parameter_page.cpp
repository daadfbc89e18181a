/*
 * Turns a waveform text into editable fields and back for four source kinds that share one class
 * and differ only in their spec tables. LoadWaveformText spreads the tokens over the parameters,
 * Store takes the edited texts back and refreshes the given mask, and BuildOutputText uses that
 * mask to fill gaps and write the values. Store must therefore run before BuildOutputText whenever
 * the fields have changed, since loading does not touch the mask.
 */
#include "browser/generators/parameter_page.h"

#include "browser/generators/generator_numbers.h"
#include "browser/parts/help_topics.h"
#include "browser/parts/spice_text.h"
#include "common/spice_number.h"

namespace browser::generators {

const ParameterPageSpec& PulsePageSpec()
{
    // Fields stand in parameter order, not in id order, because a row's index is also its
    // parameter's index; swapping rows would swap values in the text.
    static const ParameterPageSpec spec{"PULSE",
                                        142,
                                        help::kPulsePage,
                                        {{1058, "Initial Value"},
                                         {1057, "Pulsed Value"},
                                         {1059, "Delay Time"},
                                         {1060, "Rise Time"},
                                         {1064, "Fall Time"},
                                         {1061, "Pulse Width"},
                                         {1063, "Period"},
                                         {1066, "Phase Delay"}},
                                        1065,
                                        WaveformPicture::Pulse,
                                        1050,
                                        1036,
                                        1035};
    return spec;
}

const ParameterPageSpec& SinPageSpec()
{
    // The last three ids are cancel, delete and help: 1035 is delete here and in EXP, but help in
    // PULSE and SFFM.
    static const ParameterPageSpec spec{"SIN",
                                        106,
                                        help::kSinPage,
                                        {{1066, "Offset"},
                                         {1065, "Peak Amplitude"},
                                         {1067, "Frequency"},
                                         {1068, "DelayTime"},
                                         {1069, "Damping Coef."},
                                         {1199, "Phase Delay"}},
                                        1070,
                                        WaveformPicture::Sin,
                                        2,
                                        1035,
                                        1036};
    return spec;
}

const ParameterPageSpec& SffmPageSpec()
{
    static const ParameterPageSpec spec{"SFFM",
                                        144,
                                        help::kSffmPage,
                                        {{1066, "Offset"},
                                         {1065, "Peak Amplitude"},
                                         {1067, "Carrier Freq."},
                                         {1068, "Modulaion index"},
                                         {1069, "Modulation Freq."},
                                         {1071, "Phase Delay"}},
                                        1070,
                                        WaveformPicture::Sffm,
                                        2,
                                        1036,
                                        1035};
    return spec;
}

const ParameterPageSpec& ExpPageSpec()
{
    static const ParameterPageSpec spec{"EXP",
                                        145,
                                        help::kExpPage,
                                        {{1066, "Initial value"},
                                         {1065, "Pulsed value"},
                                         {1067, "Rise delay"},
                                         {1068, "Rise time const."},
                                         {1069, "Fall delay"},
                                         {1071, "Fall time const."}},
                                        1070,
                                        WaveformPicture::Exp,
                                        2,
                                        1035,
                                        1036};
    return spec;
}

// The spec is kept by pointer, so it must outlive the page, as the static tables above do.
ParameterPage::ParameterPage(const ParameterPageSpec& spec) : spec_(&spec), parameters_(spec.fields.size())
{
    // A spec needs at least one field. The placeholder in parameter 1 counts as given, so the mask
    // then starts at 2.
    parameters_[0] = "???";
    if (parameters_.size() > 1)
        parameters_[1] = "???";
    RecomputeMask();
}

void ParameterPage::LoadWaveformText(const std::string& text)
{
    const std::string copy = text;
    const char* cursor = copy.c_str();
    std::string token;
    ReadNetlistToken(cursor, token); // the kind's keyword
    std::size_t index = 0;
    // An empty token ends the text; if even the keyword is empty, the loop is skipped and the
    // fields stay. The index keeps counting past the last field, so surplus tokens are dropped.
    while (!token.empty()) {
        ReadNetlistToken(cursor, token);
        if (token.empty())
            break;
        if (index < parameters_.size())
            parameters_[index] = token;
        ++index;
    }
    if (index >= parameters_.size())
        TrimTrailingWhiteSpace(parameters_.back());
}

void ParameterPage::Store(const std::vector<std::string>& shown)
{
    // A shorter list leaves the remaining parameters as they were.
    for (std::size_t i = 0; i < parameters_.size() && i < shown.size(); ++i) {
        parameters_[i] = shown[i];
        TrimValueToken(parameters_[i]);
    }
    RecomputeMask();
}

void ParameterPage::RecomputeMask()
{
    givenMask_ = 0;
    for (std::size_t i = 1; i < parameters_.size(); ++i)
        if (!parameters_[i].empty())
            givenMask_ |= 1 << i;
}

void ParameterPage::BuildOutputText()
{
    outputText_.clear();
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        // With parameter 2 empty and only 1 and 3 given, the mask is 2 + 8 = 10, above 1 << 2 = 4,
        // so it becomes "0". With only 1 given the mask is 2 and it stays empty.
        if (parameters_[i].empty() && givenMask_ > (1 << i))
            parameters_[i] = "0";
        outputText_ += ' ' + parameters_[i];
    }
    outputText_ += "\r\n";
}

} // namespace browser::generators
