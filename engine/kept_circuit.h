// The circuit a batch's engine keeps loaded from one case to the next.
//
// The cases of a Monte Carlo batch are one circuit with other values, and
// for a small case reading the circuit anew (ngspice parses it and sets it
// up) is most of the case's time. When a case's circuit differs from the
// loaded one only in values (see valueAlterations), the loaded circuit is
// given the new values with ngspice's "alter" and "altermod" commands
// instead. Any other difference, a value that cannot be handed over exactly
// (see exactValueText), or a command that prints anything loads the circuit
// anew: a case's results are those of its circuit read anew, bit for bit.
#pragma once

#include "engine/ngspice_session.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A value as a netlist gives it to ngspice (digits with an optional point,
// an optional exponent, an optional scale: "1.023456K", "4.7e-9", "2MEG"),
// written so that ngspice's command interpreter reads the same number as
// its netlist reader reads from the value: all digits as one whole number
// and the power of ten, "1023456e-3" (both readers then make the number in
// one multiplication, where from "1.023456K" they round differently).
// Nothing for any other text (an expression, a unit after the scale, a
// scale that is no power of ten such as "mil", more than 15 digits).
std::optional<std::string> exactValueText(std::string_view value);

// The commands that give the circuit `loaded` the values of `next` (both as
// handed to ngspice: title first, ".end" last, continuations joined), or
// nothing when they differ otherwise. What may differ, outside subcircuit
// definitions:
// - the value (fourth word) of a resistor, capacitor, inductor (not in a
//   circuit with a coupling "K" element) or independent source: "alter";
// - the value of a parameter (not "level" nor "version") of a diode or
//   bipolar transistor model (".model NAME d|npn|pnp ...", a bipolar one
//   without a level other than 1): "altermod";
// - a comment line ("*").
// Old and new values must both be plain numbers and the new one not zero.
// Identical circuits give no command.
std::optional<std::vector<std::string>> valueAlterations(const std::vector<std::string>& loaded,
                                                         const std::vector<std::string>& next);

class KeptCircuit {
public:
    // Loads a circuit into ngspice: by altering the one kept loaded where
    // valueAlterations allows it, else anew (the kept one removed first).
    // False when ngspice refused the circuit or reported an error while
    // reading it.
    bool load(NgspiceSession& spice, const std::vector<std::string>& lines);
    // A circuit loaded by `load` is in ngspice.
    bool holdsCircuit() const noexcept { return inSimulator_; }
    // The circuit in ngspice is no longer what it was loaded as (a run with
    // errors): it is removed from ngspice and the next circuit loaded anew.
    void remove(NgspiceSession& spice);

private:
    bool loadAnew(NgspiceSession& spice, const std::vector<std::string>& lines);

    std::vector<std::string> lines_;                    // of the circuit in ngspice, when it may be altered
    std::vector<NgspiceSession::Message> loadMessages_; // what reading it printed
    bool inSimulator_ = false;
};

} // namespace engine
