// The plans of the real-data transform: FFTW plans over one in-place buffer
// per radix, kept by the interpreter context that made them.
#include <cstring>
#include <mutex>

#include <fftw3.h>

#include "script/script.h"
#include "script/script_fft.h"
#include "script/script_state.h"

namespace script {

namespace {

// FFTW's planner keeps tables of its own for the whole process and is not
// safe to call from two threads at once; every context takes this lock to
// make or destroy a plan (running a plan needs no lock). The lock guards
// the library, not any interpreter state.
std::mutex& planner_lock()
{
    static std::mutex lock;
    return lock;
}

fftw_complex* as_complex(double* buffer)
{
    return reinterpret_cast<fftw_complex*>(buffer);
}

} // namespace

std::unique_ptr<FftPlan> FftPlan::make(int radix)
{
    const std::size_t n = std::size_t(1) << radix;
    // In place: N real values in, N/2 + 1 complex values out.
    const std::size_t values = n + 2;
    if (values * sizeof(double) > data_memory_limit())
        return nullptr;
    std::unique_ptr<FftPlan> plan(new FftPlan());
    plan->radix_ = radix;
    plan->points_ = n;
    plan->buffer_ = fftw_alloc_real(values);
    if (!plan->buffer_)
        return nullptr;
    const std::lock_guard<std::mutex> hold(planner_lock());
    const int size = static_cast<int>(n);
    plan->forward_ = fftw_plan_dft_r2c_1d(size, plan->buffer_, as_complex(plan->buffer_), FFTW_ESTIMATE);
    plan->inverse_ = fftw_plan_dft_c2r_1d(size, as_complex(plan->buffer_), plan->buffer_, FFTW_ESTIMATE);
    if (!plan->forward_ || !plan->inverse_)
        return nullptr; // the lock is let go before the plan's end takes it again
    return plan;
}

FftPlan::~FftPlan()
{
    {
        const std::lock_guard<std::mutex> hold(planner_lock());
        if (forward_)
            fftw_destroy_plan(static_cast<fftw_plan>(forward_));
        if (inverse_)
            fftw_destroy_plan(static_cast<fftw_plan>(inverse_));
    }
    fftw_free(buffer_);
}

void FftPlan::forward(const double* x, cplx* y)
{
    std::memcpy(buffer_, x, points_ * sizeof(double));
    fftw_execute(static_cast<fftw_plan>(forward_));
    // FFTW gives X[k] = sum x[n] e^(-2 pi i k n / N); for real x the wanted
    // sum with e^(+...) is the conjugate of X[k].
    const fftw_complex* c = as_complex(buffer_);
    const std::size_t half = points_ / 2;
    const double n = static_cast<double>(points_);
    const double scale = 2.0 / n;
    y[0] = cplx(c[0][0] / n, c[half][0] / n);
    for (std::size_t k = 1; k < half; ++k)
        y[k] = cplx(c[k][0] * scale, -c[k][1] * scale);
}

void FftPlan::inverse(const cplx* y, double* x)
{
    // x[n] = Re(Y0) + Im(Y0)(-1)^n + sum Re(Y[k] e^(-2 pi i k n / N)): the
    // half-complex input of FFTW's c2r is conj(Y[k]) / 2, with the mean and
    // the half-rate term in the first and last places.
    fftw_complex* c = as_complex(buffer_);
    const std::size_t half = points_ / 2;
    c[0][0] = y[0].real();
    c[0][1] = 0;
    c[half][0] = y[0].imag();
    c[half][1] = 0;
    for (std::size_t k = 1; k < half; ++k) {
        c[k][0] = 0.5 * y[k].real();
        c[k][1] = -0.5 * y[k].imag();
    }
    fftw_execute(static_cast<fftw_plan>(inverse_));
    std::memcpy(x, buffer_, points_ * sizeof(double));
}

FftPlanTable::FftPlanTable() = default;

FftPlanTable::~FftPlanTable()
{
    clear();
}

FftPlan* FftPlanTable::plan(int radix)
{
    if (radix < kFftMinRadix || radix > kFftMaxRadix)
        return nullptr;
    std::unique_ptr<FftPlan>& slot = plans_[static_cast<std::size_t>(radix)];
    if (!slot)
        slot = FftPlan::make(radix);
    if (!slot)
        script_fprintf(Stream::Err, "There is not enough memory for a transform of radix %d. Initialization aborted.\n",
                       radix);
    return slot.get();
}

bool FftPlanTable::holds(int radix) const
{
    return radix >= kFftMinRadix && radix <= kFftMaxRadix && plans_[static_cast<std::size_t>(radix)];
}

void FftPlanTable::clear() noexcept
{
    for (auto& slot : plans_)
        slot.reset();
}

void fft_free_all()
{
    state().fft_plans.clear();
}

} // namespace script
