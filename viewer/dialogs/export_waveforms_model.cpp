/*
 * Holds the state of a waveform export dialog: the names, a mode, and a point count with the
 * spacing that results from it. Typed text goes through ReadPoints, which either reports errors in
 * message boxes or stays silent, depending on its argument. PointsEdited, PointsFocusOut and
 * Accept choose between the two, partly through the shared editing_ flag. Answers then turns the
 * mode and the last stored count into the export settings.
 */
#include "viewer/dialogs/export_waveforms_model.h"

#include "common/eng_number.h"
#include "platform/message_service.h"

#include <charconv>
#include <cmath>

namespace viewerdlg {

namespace {

constexpr const char* kCaption = "Plotvane";

} // namespace

CExportWaveformsModel::CExportWaveformsModel(std::string names, double x_span, std::string units,
                                             bool linearize_allowed)
    : names_(std::move(names)), x_span_(x_span), units_(std::move(units)), linearize_allowed_(linearize_allowed)
{
    UpdateSpacing(points_);
}

CExportWaveformsModel::CExportWaveformsModel(const graph::ExportVectors& vectors)
    : CExportWaveformsModel(vectors.JoinedNames(), vectors.x_span, vectors.units_text, vectors.linearize_allowed)
{
}

void CExportWaveformsModel::UpdateSpacing(unsigned points)
{
    char buffer[kEngNumberBufferSize] = {};
    // N points have N - 1 gaps, so a span of 1 with 101 points gives 0.01. Converting to double
    // before subtracting keeps a count of 0 from wrapping around.
    FormatEngNumber(-1, buffer, x_span_ / (static_cast<double>(points) - 1));
    spacing_ = buffer;
}

void CExportWaveformsModel::SetMode(int mode)
{
    // Any mode other than 1 becomes 0, and so does 1 when linearizing is not allowed.
    mode_ = mode == 1 && linearize_allowed_ ? 1 : 0;
}

std::optional<unsigned> CExportWaveformsModel::ReadPoints(bool check) const
{
    std::string text = points_text_;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        if (!check)
            return 2u; // an empty edit counts as 2 points while it is typed in
        // Makes the range below empty, so a blank text is reported as not a number.
        start = text.size();
    }
    unsigned long long value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole trimmed text must be digits, so "-5", "1e3" and "10.5" are refused.
    if (error != std::errc() || end != last || first == last) {
        if (check)
            platform::messages().show("Please enter a positive whole number.", kCaption,
                                      platform::mb::Ok | platform::mb::IconWarning);
        return std::nullopt;
    }
    // A count that is too small passes in a silent read, because it may be the start of a longer
    // number. One that is too large is refused in both cases, since more digits cannot mend it.
    if (check && value < kFewestExportPoints) {
        platform::messages().show("Please enter a number equal to or grater than " +
                                      std::to_string(kFewestExportPoints) + ".",
                                  kCaption, platform::mb::Ok | platform::mb::IconWarning);
        return std::nullopt;
    }
    if (value > kMostExportPoints) {
        if (check)
            platform::messages().show("Please enter a number equal to or less than " +
                                          std::to_string(kMostExportPoints) + ".",
                                      kCaption, platform::mb::Ok | platform::mb::IconWarning);
        return std::nullopt;
    }
    return static_cast<unsigned>(value);
}

void CExportWaveformsModel::PointsEdited(const std::string& text)
{
    points_text_ = text;
    const std::optional<unsigned> points = ReadPoints(!editing_);
    if (!points)
        return;
    points_ = *points;
    // A smaller count is stored, but the displayed spacing stays at its last value, which also
    // avoids dividing by zero at 1 point.
    if (points_ >= kFewestExportPoints)
        UpdateSpacing(points_);
}

void CExportWaveformsModel::PointsFocusOut()
{
    const std::optional<unsigned> points = ReadPoints(false);
    if (points)
        points_ = *points;
    editing_ = false;
}

bool CExportWaveformsModel::Accept()
{
    editing_ = false;
    // Mode 0 does not use the points, so a bad text there does not block acceptance.
    if (mode_ == 0)
        return true;
    const std::optional<unsigned> points = ReadPoints(true);
    if (!points) {
        // Further typing after the error message is read silently again.
        editing_ = true;
        return false;
    }
    points_ = *points;
    return true;
}

graph::ExportAnswers CExportWaveformsModel::Answers() const
{
    graph::ExportAnswers answers;
    // The count is tested again because silent reads can leave points_ below the minimum.
    answers.linearize = mode_ == 1 && points_ >= kFewestExportPoints;
    answers.points = static_cast<int>(points_);
    return answers;
}

int CExportWaveformsModel::ExtraHeight(int names_height, int static_height)
{
    return names_height > static_height ? names_height - static_height : 0;
}

} // namespace viewerdlg
