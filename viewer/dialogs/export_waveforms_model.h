// The rules of the Export Waveforms dialog: the choice between the raw
// samples and a linear x grid of a number of points, the grid spacing shown
// while the number is typed, and the check when the dialog is accepted.
// The export itself is graph::ExportWaveforms (viewer/graph/export_waveforms.h).
#pragma once

#include "viewer/graph/export_waveforms.h"

#include <optional>
#include <string>

namespace viewerdlg {

// The fewest and the most points of a linear grid. The upper bound keeps a
// typed number from asking for more memory than any export needs.
inline constexpr unsigned kFewestExportPoints = 3;
inline constexpr unsigned kMostExportPoints = 10'000'000;

class CExportWaveformsModel {
public:
    // names: one per line, the x vector first; x_span: x maximum minus x
    // minimum; units: the x axis' unit text.
    CExportWaveformsModel(std::string names, double x_span, std::string units, bool linearize_allowed);
    explicit CExportWaveformsModel(const graph::ExportVectors& vectors);

    const std::string& Names() const { return names_; }
    const std::string& Units() const { return units_; }
    const std::string& Spacing() const { return spacing_; }
    bool LinearizeAllowed() const { return linearize_allowed_; }
    // 0 raw data, 1 linearize.
    int Mode() const { return mode_; }
    void SetMode(int mode);
    bool PointsEnabled() const { return mode_ == 1; }
    const std::string& PointsText() const { return points_text_; }

    // The points edit: every change, focus in and focus out.
    void PointsEdited(const std::string& text);
    void PointsFocusIn() { editing_ = true; }
    void PointsFocusOut();
    // "Yes": false after a message, the dialog stays open with the focus on the edit.
    bool Accept();
    // The caller's answers after "Yes".
    graph::ExportAnswers Answers() const;

    // How much the dialog and the names' static grow so that every name
    // shows: the names' height beyond the static's (0 when they fit).
    static int ExtraHeight(int names_height, int static_height);

private:
    // Reads the points text; with check, out-of-range and non-numbers are
    // refused with a message.
    std::optional<unsigned> ReadPoints(bool check) const;
    void UpdateSpacing(unsigned points);

    std::string names_;
    double x_span_ = 0;
    std::string units_;
    bool linearize_allowed_ = false;
    int mode_ = 0;
    std::string points_text_ = "101";
    unsigned points_ = 101;
    std::string spacing_;
    bool editing_ = false;
};

} // namespace viewerdlg
