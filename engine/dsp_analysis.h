// The DSP analysis: a netlist whose statements include ".DSP n1 n2 ..." is a
// sampled-data network (unit delays, behavioural sources, inputs) for the
// DSP code generator, which reads the network's reduced matrix from the
// listing under "##### Reduced Matrix After Gauss Elimination". ngspice
// reads neither the statement nor the unit delays (ZDELAY code models), so
// the engine makes this analysis itself in place of ngspice's run: the
// statement is a comment for ngspice (deck_preparation.h), the circuit is
// not handed to it, and the matrix is built from the circuit's lines.
//
// Building the matrix needs the generator's network reader, which links
// the suite's Qt-based libraries; it lives in a library of its own beside
// the program (lib/libtessaly4_dsp.so), loaded only for a DSP analysis, so
// that every other run starts without Qt as before.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Whether a statement's first word (any case) is ".dsp".
bool isDspStatement(std::string_view keyword);

// The section's lines for the listing, or why there is none.
struct DspSection {
    bool ok = false;
    std::vector<std::string> lines; // heading, node names, one line per row
    std::string message;            // when !ok: "Error: ..." for the listing
};

// Builds the section from the circuit's lines (title first, as ngspice
// would be given them).
using DspAnalyser = std::function<DspSection(const std::vector<std::string>& circuit)>;

// The library's file name and its entry, a function
//   extern "C" bool <kDspEntry>(const std::string* circuit, std::string* section, std::string* message)
// that writes the section's text (lines ended by "\n") or the reason it
// cannot be made.
inline constexpr const char* kDspLibrary = "libtessaly4_dsp.so";
inline constexpr const char* kDspEntry = "tessaly4_dsp_section";
using DspEntry = bool (*)(const std::string* circuit, std::string* section, std::string* message);

// The section's lines from an entry's answer.
DspSection dspSectionFrom(bool built, const std::string& section, const std::string& message);

// The analysis through the library beside the program (in the install
// tree's lib folder); a library that cannot be loaded is the section's
// error.
DspSection analyseDspCircuit(const std::vector<std::string>& circuit);

} // namespace engine
