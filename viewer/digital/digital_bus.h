// One bus of the digital-data viewer: a group of circuit nodes whose voltages
// are read as logic bits and shown together as one value at each clock edge.
#pragma once

#include "platform/runtime_class.h"
#include "viewer/graph/graph_vector.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace digital {

// How the bits combine into a value.
enum class Encoding { Binary = 0, Bcd = 1 };

// How the value is shown (the display code).
enum class Display { Decimal = 0, Hexadecimal = 1, Octal = 2, Binary = 3, Analog = 4, Mnemonic = 5 };

// The display texts the set-up offers before any mnemonic table.
inline constexpr const char* kDisplayNames[] = {"Decimal", "Hexadecimal", "Octal", "Binary"};
inline constexpr const char* kAnalogDisplay = "Analog";

// The display code of a display text: its place among the built-in names
// (exact case), 4 for "Analog", else 5 (the text names a mnemonic table).
Display DisplayForText(const std::string& text);

// A value-to-text table; entry v holds the mnemonic of value v.
using MnemonicTable = std::vector<std::string>;
inline constexpr const char* kUndefinedMnemonic = "undefined";

// A logic bit: 0, 1 or neither (between the two levels).
enum class Bit { Zero, One, Undefined };

// What a bus is made of, as the set-up gives it.
struct BusDefinition {
    std::string name;
    std::vector<std::string> nodes; // most significant first
    int encoding = 0;
    Display display = Display::Decimal;
    int logic_type = 0; // 0 sensed from the data, 1 given levels
    double level0 = 0.0;
    double level1 = 0.0;
    bool invert = false;
    std::string display_text; // the table name for Display::Mnemonic
};

// Reads the x and y data of two waveform expressions ("v(a)", "*" for the
// default scale); none when they cannot be read.
using WaveformPairReader = std::function<std::optional<std::pair<std::vector<double>, std::vector<double>>>(
    const std::string& x, const std::string& y)>;

// The text a sample shows at least this wide in the listing.
inline constexpr int kSampleWidth = 12;

// A bus is stored with its document (class name "CDigiBus"): its definition,
// levels and node vectors; the record's reading and writing are in
// digital_bus_file.cpp.
class CDigiBus : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDigiBus)
public:
    CDigiBus() = default;
    void serialize(platform::Archive& ar) override;

    // Stores the definition and reads the node data through read, two nodes
    // per call. False when a pair could not be read (the other pairs are
    // still read, and sensed levels come from what was read). table is the
    // mnemonic table the display text names (null when none); the bus keeps
    // its own copy, so later edits of the tables leave a built bus alone.
    bool Build(const BusDefinition& definition, const MnemonicTable* table, const WaveformPairReader& read);
    // A bus made from stored parts (a loaded document): no data is read.
    void Restore(const BusDefinition& definition, std::vector<std::vector<double>> node_samples,
                 const MnemonicTable* table);
    // The same from the node vectors a document file held; they are kept, so
    // that saving the bus again writes them as they were read.
    void Restore(const BusDefinition& definition, std::vector<std::unique_ptr<graph::CGraphVector>> vectors,
                 const MnemonicTable* table);
    // The node vectors read with the bus; empty for a bus built from data.
    const std::vector<std::unique_ptr<graph::CGraphVector>>& StoredVectors() const { return stored_vectors_; }

    // The bit of node k at sample j; a sample past the data reads 0.0.
    Bit ReadBit(std::size_t node, std::size_t sample) const;
    // The bus's text at sample j, at least width characters wide.
    std::string FormatSample(std::size_t sample, int width) const;

    const BusDefinition& Definition() const { return definition_; }
    const std::vector<std::vector<double>>& NodeSamples() const { return samples_; }
    double Level0() const { return definition_.level0; }
    double Level1() const { return definition_.level1; }

    // The sensed levels of a set of node data: 2 % inside the span of the
    // data, where the span always reaches 10 V down and -10 V up.
    static std::pair<double, double> SenseLevels(const std::vector<std::vector<double>>& samples);

private:
    double ValueAt(std::size_t node, std::size_t sample) const;
    std::string FormatBits(std::size_t sample, int width) const;
    std::optional<double> Accumulate(std::size_t sample) const;
    std::string FormatValue(double value, int width) const;

    BusDefinition definition_;
    std::vector<std::vector<double>> samples_; // one per node, own copies
    std::optional<MnemonicTable> table_;
    std::vector<std::unique_ptr<graph::CGraphVector>> stored_vectors_;
};

} // namespace digital
