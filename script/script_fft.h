// The discrete Fourier transform of real data between a plot and its two
// companion plots (time and frequency), and the plans that compute it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "script/script.h"

namespace script {

constexpr int kFftMinRadix = 3;
constexpr int kFftMaxRadix = 26;

// The transform of 2^radix real points: FFTW plans over one buffer of their
// own. Not copyable; made only through FftPlanTable.
class FftPlan {
public:
    ~FftPlan();
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;

    // The plan of the radix; null when its buffer does not fit within the
    // interpreter's data memory or cannot be had.
    static std::unique_ptr<FftPlan> make(int radix);

    int radix() const { return radix_; }
    std::size_t points() const { return points_; }
    // The spectrum of points() real values x into points()/2 values y:
    // y[k] = (2/N) sum x[n] e^(+2 pi i k n / N) for k from 1; y[0] holds the
    // mean and, as its imaginary part, the term at half the sampling rate.
    void forward(const double* x, cplx* y);
    // The inverse: points() real values from points()/2 spectrum values.
    void inverse(const cplx* y, double* x);

private:
    FftPlan() = default;
    int radix_ = 0;
    std::size_t points_ = 0;
    double* buffer_ = nullptr; // points_ + 2 values, transformed in place
    void* forward_ = nullptr;  // the planner's plans (fftw_plan)
    void* inverse_ = nullptr;
};

// The plans of one interpreter context, one per radix, made the first time
// a radix is asked for and kept until clear() or the context's end. Plans
// are made and destroyed under one lock, as the planner is not thread-safe.
class FftPlanTable {
public:
    FftPlanTable();
    ~FftPlanTable();
    FftPlanTable(const FftPlanTable&) = delete;
    FftPlanTable& operator=(const FftPlanTable&) = delete;

    // The plan of the radix (kFftMinRadix to kFftMaxRadix), made when there
    // is none; null, after a message, when its buffer does not fit.
    FftPlan* plan(int radix);
    // Whether the table holds a plan of the radix.
    bool holds(int radix) const;
    void clear() noexcept;

private:
    std::array<std::unique_ptr<FftPlan>, kFftMaxRadix + 1> plans_;
};

// Prepares the plot for transforms with the radix (the fftinit command on
// that plot); false, after a message, when it was not prepared.
bool fft_prepare(ScriptPlot* plot, int radix);

// The plot prepared (with radix 12 when it was not) and both of its
// companions there; false after a message.
bool fft_ensure_prepared(ScriptPlot* plot);

// The vector re-sampled over its plot's default scale onto the points of
// the prepared plot's time companion, which becomes current and holds the
// result under the vector's name; with reuse, a permanent vector of that
// name and length there takes the values, else such a vector is freed and
// a new one made. Null after a message.
ScriptVector* fft_time_copy(ScriptPlot* plot, const ScriptVector& v, bool reuse);

// A destroyed plot leaves the links of the plots it was a companion of:
// their twins are cleared and a plot that lost a companion is no longer
// prepared (a later fftinit prepares it afresh).
void fft_forget_plot(const ScriptPlot* gone);

// Deletes the named vector of the current plot: a shown one through the
// graph document, any other by making it temporary and collecting it.
// False, after a message, when there is none or the document refuses.
bool delete_vector_named(const std::string& name);

// Gives the current plot the name: through the graph document when one
// holds its graph plot, else as its own name (unless equal but for case);
// the document's pending plot name is cleared when it is that name.
void name_current_plot(const std::string& name);

} // namespace script
