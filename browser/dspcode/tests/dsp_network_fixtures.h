// Sampled-data networks shared by the DSP tests: an RC low-pass, a
// second-order low-pass (bilinear transform of a Butterworth section) and a
// PI control loop with a relative A/D input and a PWM output, each as the
// reduced matrix the engine gives, the parameter file, and the recurrence it
// stands for.
#pragma once

#include "browser/dspcode/parameter_file.h"
#include "browser/dspcode/reduced_matrix.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace dspfixtures {

struct MatrixEntry {
    int row;
    int column;
    double value;
};

struct Network {
    std::string label;
    std::string block;
    std::vector<std::string> states;
    std::vector<MatrixEntry> entries;
    std::string parText;
    int solvedRows;                          // j, as the network is built
    std::vector<std::pair<int, int>> delays; // zi state -> zo state, in copy order
    std::string userInput;                   // state the caller writes before each sample ("" for none)
    int adcChannel = -1;                     // relative A/D channel read by the routine
    int outputState;                         // the state the recurrence gives
    std::function<std::vector<double>(const std::vector<double>&)> exact; // outputs for an input sequence
};

inline browser::dspcode::ReducedMatrix MatrixOf(const Network& network)
{
    browser::dspcode::ReducedMatrix matrix;
    matrix.states = network.states;
    const int n = static_cast<int>(network.states.size());
    matrix.entries.assign(static_cast<std::size_t>(n) * (n + 1), 0.0);
    for (const MatrixEntry& entry : network.entries)
        matrix.at(entry.row, entry.column) = entry.value;
    return matrix;
}

// y[k] = a y[k-1] + (1 - a) x[k]: an RC low-pass sampled at T with
// a = exp(-T/RC) (impulse invariance of the step response).
inline Network RcLowPass()
{
    const double a = std::exp(-0.1); // T = RC / 10
    Network network;
    network.label = "RC low-pass";
    network.block = "rc";
    network.states = {"zi1", "out", "vin", "zo1"};
    network.entries = {{0, 1, -1.0}, {1, 2, -(1 - a)}, {1, 3, -a}};
    network.parText = "rc low-pass\n\nRADIX = 1.400000e+01\n";
    network.solvedRows = 2;
    network.delays = {{0, 3}};
    network.userInput = "vin";
    network.outputState = 1;
    network.exact = [a](const std::vector<double>& x) {
        std::vector<double> y(x.size());
        double previous = 0;
        for (std::size_t k = 0; k < x.size(); ++k)
            previous = y[k] = a * previous + (1 - a) * x[k];
        return y;
    };
    return network;
}

// Second-order Butterworth low-pass at a tenth of the Nyquist frequency:
// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, with two delay chains.
inline Network SecondOrderLowPass()
{
    const double pi = 3.14159265358979323846;
    const double k = std::tan(pi / 20);
    const double q = 1 / std::sqrt(2.0);
    const double norm = 1 / (1 + k / q + k * k);
    const double b0 = k * k * norm, b1 = 2 * b0, b2 = b0;
    const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
    Network network;
    network.label = "second-order low-pass";
    network.block = "biquad";
    //                0      1    2      3      4      5      6      7      8      9
    network.states = {"zi3", "y", "zi4", "zi2", "zi1", "vin", "zo1", "zo2", "zo3", "zo4"};
    network.entries = {{0, 1, -1.0}, {1, 5, -b0},  {1, 6, -b1},  {1, 7, -b2}, {1, 8, a1},
                       {1, 9, a2},   {2, 8, -1.0}, {3, 6, -1.0}, {4, 5, -1.0}};
    network.parText = "biquad\n\n* fixed point\nRADIX = 14\n";
    network.solvedRows = 5;
    network.delays = {{0, 8}, {2, 9}, {3, 7}, {4, 6}};
    network.userInput = "vin";
    network.outputState = 1;
    network.exact = [=](const std::vector<double>& x) {
        std::vector<double> y(x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = y[i];
        }
        return y;
    };
    return network;
}

// A PI loop: e = ref0 - ADC0 (clamped), i = i1 + Ki e (clamped), u = Kp e + i
// (clamped, the PWM output).
inline Network PiControlLoop()
{
    const double kp = 0.5, ki = 0.125;
    Network network;
    network.label = "PI control loop";
    network.block = "pi_loop";
    network.states = {"pwm1", "zi1", "vind0", "zo1"};
    network.entries = {{0, 1, -1.0}, {0, 2, -kp}, {1, 2, -ki}, {1, 3, -1.0}};
    network.parText = "pi loop\nRADIX = 12\nref0 = 2000\nLIMIT_HI_vind0 = 4000\nLIMIT_LO_vind0 = -4000\n"
                      "LIMIT_HI_zi1 = 3000\nLIMIT_LO_zi1 = -3000\nLIMIT_HI_pwm1 = 5000\nLIMIT_LO_pwm1 = 0\n"
                      "PWMPERIOD = 6000\npi_loop_Statei.zi1 = 10\nKadcin = 3\nKadc = 2\n";
    network.solvedRows = 2;
    network.delays = {{1, 3}};
    network.adcChannel = 0;
    network.outputState = 0;
    network.exact = [=](const std::vector<double>& adc) {
        const auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; };
        std::vector<double> u(adc.size());
        double integral = 0;
        for (std::size_t k = 0; k < adc.size(); ++k) {
            const double e = clamp(2000 - adc[k], -4000, 4000);
            integral = clamp(integral + ki * e, -3000, 3000);
            u[k] = clamp(kp * e + integral, 0, 5000);
        }
        return u;
    };
    return network;
}

// The limits of a state from the parameter file, as the routine applies
// them: nothing when absent.
struct Clamp {
    bool high = false, low = false;
    long highValue = 0, lowValue = 0;
    double apply(double v) const
    {
        if (high && v > highValue)
            v = static_cast<double>(highValue);
        if (low && v < lowValue)
            v = static_cast<double>(lowValue);
        return v;
    }
};

inline std::vector<Clamp> ClampsOf(const Network& network, const browser::dspcode::ParameterFile& parameters)
{
    std::vector<Clamp> clamps(network.states.size());
    for (std::size_t i = 0; i < network.states.size(); ++i) {
        if (auto v = parameters.rounded("LIMIT_HI_" + network.states[i]))
            clamps[i].high = true, clamps[i].highValue = *v;
        if (auto v = parameters.rounded("LIMIT_LO_" + network.states[i]))
            clamps[i].low = true, clamps[i].lowValue = *v;
    }
    return clamps;
}

// One sample of the network solved from the bottom row up. `fixed`: the
// coefficients quantised to radix bits and every sum truncated as a 16-bit
// state; otherwise in doubles.
inline void SolveSample(const Network& network, const std::vector<Clamp>& clamps, int radix, bool fixed, double input,
                        double reference, std::vector<double>& x)
{
    const browser::dspcode::ReducedMatrix a = MatrixOf(network);
    const int n = a.size();
    for (int i = 0; i < n; ++i) {
        if (network.states[i] == network.userInput) {
            x[i] = input;
        } else if (network.adcChannel >= 0 && network.states[i].find("ind") != std::string::npos) {
            x[i] = clamps[i].apply(reference - input);
        }
    }
    for (int r = network.solvedRows - 1; r >= 0; --r) {
        double sum = 0;
        long accumulator = 0;
        for (int c = r + 1; c < n; ++c) {
            if (fixed)
                accumulator +=
                    static_cast<long>(std::floor(0.5 - a.at(r, c) * std::ldexp(1.0, radix))) * static_cast<long>(x[c]);
            else
                sum -= a.at(r, c) * x[c];
        }
        x[r] = clamps[r].apply(fixed ? static_cast<double>(static_cast<short>(accumulator >> radix)) : sum);
    }
    for (const auto& [from, to] : network.delays)
        x[to] = x[from];
}

} // namespace dspfixtures
