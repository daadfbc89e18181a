// The subcircuits of a DSP analysis's circuit laid out flat. A DSP network
// may call subcircuits made of behavioural sources only; the network's
// matrix is built from B statements, so each call becomes the B statements
// of its definition, with the definition's nodes renamed: a pin becomes the
// node the call connects, ground stays "0", and an inner node "n" of call
// "X1" becomes "X1_n" (a C identifier, as the generated code's state
// names must be). The source "B1" of call "X1" becomes "B1_X1".
#pragma once

#include <string>
#include <vector>

namespace engine {

struct FlatCircuit {
    bool ok = false;
    std::vector<std::string> lines; // title first; "+" lines joined to their statements
    std::string message;            // why not, naming the call or definition
};

// Refuses: a call of a subcircuit the circuit does not define, a call whose
// node count differs from the definition's pins, a definition that holds
// anything but B sources (comments and dot statements aside), and a
// definition without its ".ends".
FlatCircuit flattenDspSubcircuits(const std::vector<std::string>& circuit);

} // namespace engine
