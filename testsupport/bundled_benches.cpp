/*
 * Reads part entries from SPICE library files and builds for a model a small bench with the bounds
 * its results must keep. ReadBundledModels yields the models; MakeModelBench hands one to
 * BenchWriter, which picks a circuit by model type and part type and fills in devices, circuit
 * lines and checks. BenchSupplies, the circuit, the lines of DeviceLine and BenchControl can then
 * be joined into one deck, whose printed values go to ExpectBenchResults. The list of checks must
 * keep its order between BenchControl and ExpectBenchResults, since an index alone ties a value to
 * its check.
 */
#include "testsupport/bundled_benches.h"

#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace partstest {

namespace {

namespace fs = std::filesystem;

// Empty fields in the middle are kept, but getline yields none after a final separator: "a;;b"
// gives three fields, "a;b;" two.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The entries of one library with a part line, and what their model is.
// Text after the last delimiter belongs to no entry.
std::vector<BundledModel> ReadLibraryModels(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<BundledModel> models;
    BundledModel current;
    bool inEntry = false;
    // Closes the entry read so far and starts a fresh one. Entries without a part number are
    // dropped, and so is what stands before the first delimiter, because inEntry is still false
    // then.
    auto finish = [&] {
        if (inEntry && !current.partNumber.empty())
            models.push_back(current);
        current = BundledModel{};
        current.library = path.filename().string();
    };
    for (std::string line; std::getline(in, line);) {
        // The file is opened in binary mode, so the "\r" of a CRLF line end is still there and
        // would otherwise stick to the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("*****", 0) == 0) {
            finish();
            inEntry = true;
        } else if (line.rfind("*SRC=", 0) == 0) {
            const std::vector<std::string> fields = SplitAt(line.substr(5), ';');
            // A part line with another number of fields is passed over, which leaves partNumber
            // empty and so drops the entry. That includes a line whose last field, the
            // description, is empty.
            if (fields.size() == 5) {
                current.partNumber = fields[0];
                current.simulatorName = fields[1];
                current.type = fields[2];
                current.subType = fields[3];
                current.description = fields[4];
            }
        } else if (current.modelType.empty()) {
            // The first .MODEL or .SUBCKT line of an entry decides its type; once modelType is
            // set, the models inside a subcircuit are no longer looked at.
            const std::vector<std::string> words = Words(line);
            if (words.size() >= 3 && platform::asciiUpper(words[0]) == ".MODEL") {
                // The type may run into its parameters: the third word "D(IS=1n" is cut at the
                // parenthesis to "D", and a word without one is kept whole.
                current.modelType = platform::asciiUpper(words[2].substr(0, words[2].find('(')));
            } else if (words.size() >= 2 && platform::asciiUpper(words[0]) == ".SUBCKT") {
                current.modelType = "X";
                // The keyword and the subcircuit's name are not pins: ".SUBCKT NAME 1 2 3" has
                // five words and so 3 pins. Any further word on the line counts as a pin too.
                current.pins = static_cast<int>(words.size()) - 2;
            }
        }
    }
    return models;
}

// The number a description begins with (a reference's or regulator's
// voltage), and the number after a word in it ("Izt 49 mA").
double LeadingNumber(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

double NumberAfter(const std::string& text, const std::string& word)
{
    const std::size_t at = text.find(word);
    // A missing word gives 0.0, the same as a word with no number after it; strtod skips the
    // blanks between the word and its number.
    return at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at + word.size(), nullptr);
}

std::string Number(double value)
{
    std::ostringstream out;
    out.precision(6);
    out << value;
    return out.str();
}

// A check within a relative tolerance of a value of either sign.
BenchCheck Near(const std::string& label, const std::string& expression, double value, double tolerance)
{
    // For a negative value the products change places: -5 with 0.05 gives -5.25 and -4.75, and min
    // and max put them in order as low and high.
    const double a = value * (1 - tolerance), b = value * (1 + tolerance);
    return {label, expression, std::min(a, b), std::max(a, b)};
}

// Writes one model's bench.
class BenchWriter {
public:
    BenchWriter(const BundledModel& model, const std::string& key, ModelBench& bench)
        : m_(model), k_(key), bench_(bench)
    {
    }

    // Tells whether a bench was made. Op-amps and comparators are taken with exactly five pins, as
    // their circuits wire five nodes; references and regulators go on to decide by pins and
    // voltage in Reference.
    bool Write()
    {
        const std::string& type = m_.modelType;
        if (type == "D")
            Diode();
        else if (type == "NPN" || type == "PNP")
            Bipolar(type == "NPN");
        else if (type == "NJF" || type == "PJF")
            Jfet(type == "NJF");
        else if (type == "NMOS" || type == "PMOS")
            Mosfet(type == "NMOS");
        else if (type == "R" || type == "C" || type == "L")
            Passive(type[0]);
        else if (type == "X" && m_.type == "Op-Amps" && m_.pins == 5)
            OpAmp();
        else if (type == "X" && m_.type == "Comparators" && m_.pins == 5)
            Comparator();
        else if (type == "X" && (m_.type == "References" || m_.type == "Regulators"))
            return Reference();
        else
            return false;
        return true;
    }

private:
    // The key is part of each node and element name, so that benches with different keys can share
    // one deck without their nodes being joined.
    std::string Node(const char* suffix) const { return "n" + k_ + suffix; }
    void Device(std::vector<std::string> nodes, std::string value = {})
    {
        bench_.devices.push_back({std::move(nodes), std::move(value)});
    }
    void Line(const std::string& text) { bench_.circuit += text + "\n"; }
    void Check(const std::string& what, const std::string& expression, double low, double high)
    {
        bench_.checks.push_back({m_.partNumber + " " + what, expression, low, high});
    }

    void Diode()
    {
        // Forward at 10 mA (an LED at 20 mA).
        const bool led = m_.subType == "LED";
        const std::string anode = Node("a");
        // A SPICE current source drives its current through itself from the first node to the
        // second, so with 0 first the current comes out at the anode and flows forward through the
        // diode.
        Line("IF" + k_ + " 0 " + anode + (led ? " 20m" : " 10m"));
        Device({anode, "0"});
        if (led)
            Check("forward at 20 mA", "v(" + anode + ")", 1.0, 4.0);
        else if (m_.subType == "Schottky")
            Check("forward at 10 mA", "v(" + anode + ")", 0.15, 0.8);
        else
            Check("forward at 10 mA", "v(" + anode + ")", 0.45, 1.2);
        if (m_.subType != "Zener")
            return;
        // Reverse at the test current: the description's voltage; at a
        // tenth of it, still near it (a sharp knee).
        const double vz = LeadingNumber(m_.description);
        // The description gives milliamperes: "Izt 49 mA" becomes 0.049 A, and the knee is tested
        // at 0.0049 A.
        const double izt = NumberAfter(m_.description, "Izt ") * 1e-3;
        const std::string zener = Node("z"), knee = Node("y");
        Line("IZ" + k_ + " 0 " + zener + " " + Number(izt));
        // The anode is at 0 and the current enters at the cathode, so the diode works in breakdown
        // and the node shows the Zener voltage as a positive number.
        Device({"0", zener});
        Line("IK" + k_ + " 0 " + knee + " " + Number(izt / 10));
        Device({"0", knee});
        // For 5.1 V the bounds are 4.845 to 5.355 V at the test current, and 4.335 to 5.202 V for
        // the knee below.
        bench_.checks.push_back(Near(m_.partNumber + " Zener voltage at Izt", "v(" + zener + ")", vz, 0.05));
        Check("Zener voltage at Izt / 10", "v(" + knee + ")", 0.85 * vz, 1.02 * vz);
    }

    void Bipolar(bool npn)
    {
        // Collector at 5 V from the emitter through an ammeter, the base fed
        // by a current: the current gain and the base-emitter voltage.
        const std::string base = Node("b"), collector = Node("c");
        // The same text serves as the source's value and as the divisor of the gain check, so the
        // two cannot drift apart.
        const std::string ib = m_.subType == "Power" ? "1m" : "10u";
        if (npn)
            Line("VC" + k_ + " p5 " + collector + " 0\nIB" + k_ + " 0 " + base + " " + ib);
        else
            Line("VC" + k_ + " " + collector + " m5 0\nIB" + k_ + " " + base + " 0 " + ib);
        // The nodes are collector, base and emitter. For a PNP the two sources above are turned
        // round, so the collector current still reads positive in the zero-volt source and the
        // gain needs no sign; the base-emitter voltage does.
        Device({collector, base, "0"});
        Check("current gain", "i(vc" + k_ + ")/" + ib, 10, 2000);
        Check("base-emitter voltage", std::string(npn ? "" : "-") + "v(" + base + ")", 0.45, 1.0);
    }

    void Jfet(bool nChannel)
    {
        // Drain current at VGS = 0 and VDS = 10 V, and cut off at |VGS| = 12 V.
        const std::string supply = nChannel ? "p10" : "m10", cutOff = nChannel ? "m12" : "p12";
        // The zero-volt source is an ammeter from the supply to the drain. A P-channel device
        // drives the current through it the other way, which is why the check below puts a minus
        // before it.
        Line("VD" + k_ + " " + supply + " " + Node("d") + " 0");
        Device({Node("d"), "0", "0"});
        Line("VE" + k_ + " " + supply + " " + Node("e") + " 0");
        Device({Node("e"), cutOff, "0"});
        Check("drain current at VGS = 0", std::string(nChannel ? "" : "-") + "i(vd" + k_ + ")", 0.1e-3, 0.3);
        Check("drain current cut off", "abs(i(ve" + k_ + "))", 0, 10e-6);
    }

    void Mosfet(bool nChannel)
    {
        // On at the gate voltage of the sheet's on-resistance, off at VGS = 0,
        // both at |VDS| = 10 V.
        const double gate = m_.subType == "Power" ? 10 : m_.subType == "Logic level" ? 4.5 : 5;
        const std::string supply = nChannel ? "p10" : "m10";
        const std::string sign = nChannel ? "" : "-";
        Line("VG" + k_ + " " + Node("g") + " 0 " + sign + Number(gate));
        Line("VD" + k_ + " " + supply + " " + Node("d") + " 0");
        // The nodes are drain, gate, source and bulk; the bulk is tied to the source at 0.
        Device({Node("d"), Node("g"), "0", "0"});
        Line("VE" + k_ + " " + supply + " " + Node("e") + " 0");
        Device({Node("e"), "0", "0", "0"});
        // The upper bound of 1e4 A leaves the current practically open: the check asks just that
        // the device conducts.
        Check("drain current on", sign + "i(vd" + k_ + ")", m_.subType == "Small signal" ? 0.02 : 1.0, 1e4);
        Check("drain current off", "abs(i(ve" + k_ + "))", 0, 10e-6);
    }

    void Passive(char letter)
    {
        // 1 mA into 1 kohm (a capacitor beside a 1 kohm resistor; an inductor
        // at DC is a short).
        const std::string node = Node("a");
        Line("IP" + k_ + " 0 " + node + " 1m");
        // The unused choice of value does not matter at DC; for a resistor, 1 mA through 1k gives
        // the 1 V that the check expects within 1 %.
        Device({node, "0"}, letter == 'R' ? "1k" : letter == 'C' ? "1u" : "1m");
        // At the operating point a capacitor carries no current, so without this resistor the
        // source's current would have no path to 0.
        if (letter == 'C')
            Line("RP" + k_ + " " + node + " 0 1k");
        if (letter == 'L')
            Check("voltage across at DC", "v(" + node + ")", -1e-3, 1e-3);
        else
            Check("voltage at 1 mA", "v(" + node + ")", 0.99, 1.01);
    }

    void OpAmp()
    {
        // On +-2.5 V: a follower of 0.5 V within 10 mV, and an inverting
        // amplifier of gain -2 on 0.2 V within 20 mV (its offset counts three
        // times).
        const std::string in = Node("i"), out = Node("o"), source = Node("j"), sum = Node("m"), inv = Node("q");
        Line("VI" + k_ + " " + in + " 0 0.5");
        // The nodes are the non-inverting input, the inverting input, the positive and negative
        // supply and the output; the output repeated as second node closes the follower's loop.
        Device({in, out, "p25", "m25", out});
        // 20k over 10k gives the gain of -2, so 0.2 V at the source becomes -0.4 V, within 0.02 V
        // either way.
        Line("VJ" + k_ + " " + source + " 0 0.2\nRA" + k_ + " " + source + " " + sum + " 10k\nRB" + k_ + " " + sum +
             " " + inv + " 20k");
        Device({"0", sum, "p25", "m25", inv});
        Check("follower output", "v(" + out + ")", 0.49, 0.51);
        Check("inverting amplifier output", "v(" + inv + ")", -0.42, -0.38);
    }

    void Comparator()
    {
        // On 5 V with a 10 kohm pull-up: high when the non-inverting input is
        // 100 mV above the other, low the other way round.
        const std::string a = Node("h"), b = Node("l"), high = Node("u"), low = Node("w");
        Line("VH" + k_ + " " + a + " 0 1.1\nVL" + k_ + " " + b + " 0 1.0");
        Device({a, b, "p5", "0", high});
        // The output stage may only pull down, so the resistor to 5 V is what lifts the node when
        // the output lets go.
        Line("RH" + k_ + " p5 " + high + " 10k");
        Device({b, a, "p5", "0", low});
        Line("RL" + k_ + " p5 " + low + " 10k");
        Check("output high", "v(" + high + ")", 4.5, 5.01);
        Check("output low", "v(" + low + ")", -0.01, 0.5);
    }

    bool Reference()
    {
        const double volts = LeadingNumber(m_.description);
        const std::string in = Node("s"), out = Node("o");
        if (m_.type == "References" && m_.subType.rfind("Shunt", 0) == 0 && m_.pins <= 3) {
            // 1 mA from 15 V through a resistor (the reference pin of an
            // adjustable shunt on its cathode).
            Line("VS" + k_ + " " + in + " 0 15\nRS" + k_ + " " + in + " " + out + " " + Number((15 - volts) / 1e-3));
            Device(m_.pins == 3 ? std::vector<std::string>{out, "0", out} : std::vector<std::string>{out, "0"});
            bench_.checks.push_back(Near(m_.partNumber + " voltage at 1 mA", "v(" + out + ")", volts, 0.02));
        } else if (m_.pins == 3) {
            // Input, ground (or adjust) and output: the input beyond the output
            // by 3 V (a regulator 5 V), a load of 10 kohm (a regulator's 10 mA).
            const bool regulator = m_.type == "Regulators";
            const double headroom = regulator ? 5 : 3;
            // The headroom is added away from zero: a -5 V regulator gets -10 V at its input, a 5
            // V one 10 V. The load takes the magnitude, 5 V / 10 mA = 500 ohm, as a resistance
            // must stay positive.
            const double input = volts + (volts < 0 ? -headroom : headroom);
            const double load = regulator ? std::abs(volts) / 10e-3 : 10e3;
            Line("VS" + k_ + " " + in + " 0 " + Number(input));
            Device({in, "0", out});
            Line("RL" + k_ + " " + out + " 0 " + Number(load));
            bench_.checks.push_back(Near(m_.partNumber + " output", "v(" + out + ")", volts, regulator ? 0.04 : 0.02));
        } else {
            return false;
        }
        // A description that does not begin with a number reads as 0 V and has no bench. Parts may
        // have been written by then, so a caller must drop the bench when the result is false.
        return volts != 0;
    }

    const BundledModel& m_;
    const std::string k_;
    ModelBench& bench_;
};

} // namespace

std::vector<BundledModel> ReadBundledModels(const std::string& folder)
{
    std::vector<fs::path> libraries;
    for (const auto& file : fs::directory_iterator(folder))
        if (file.path().extension() == ".lib")
            libraries.push_back(file.path());
    // A directory is iterated in no set order; sorting makes the list of models the same on each
    // run.
    std::sort(libraries.begin(), libraries.end());
    std::vector<BundledModel> all;
    for (const fs::path& library : libraries) {
        const std::vector<BundledModel> models = ReadLibraryModels(library);
        all.insert(all.end(), models.begin(), models.end());
    }
    return all;
}

char DeviceLetter(const BundledModel& model)
{
    const std::string& type = model.modelType;
    if (type == "NPN" || type == "PNP")
        return 'Q';
    if (type == "NJF" || type == "PJF")
        return 'J';
    if (type == "NMOS" || type == "PMOS")
        return 'M';
    // A model whose entry had no .MODEL or .SUBCKT line has an empty type and gets '?', which
    // avoids reading the first character of an empty string.
    return type.empty() ? '?' : type[0]; // D, R, C, L and X
}

bool MakeModelBench(const BundledModel& model, const std::string& key, ModelBench& bench)
{
    // The bench is emptied first, so one object can be used again for model after model.
    bench = ModelBench{};
    return BenchWriter(model, key, bench).Write();
}

std::string BenchSupplies()
{
    // A node's name tells sign and voltage, with p25 and m25 standing for plus and minus 2.5 V;
    // the benches above rely on these names.
    return "VP5 p5 0 5\nVM5 m5 0 -5\nVP10 p10 0 10\nVM10 m10 0 -10\nVP12 p12 0 12\nVM12 m12 0 -12\n"
           "VP25 p25 0 2.5\nVM25 m25 0 -2.5\n";
}

std::string DeviceLine(const BundledModel& model, const std::string& elementName, const BenchDevice& device)
{
    std::string line = elementName;
    for (const std::string& node : device.nodes)
        line += " " + node;
    // The model's name follows the nodes and a value comes last, as in "R1 na 0 NAME 1k".
    line += " " + model.simulatorName;
    if (!device.value.empty())
        line += " " + device.value;
    return line + "\n";
}

std::string BenchControl(const std::vector<BenchCheck>& checks)
{
    std::string control = ".control\nop\n";
    // Each check becomes a vector named by its index, ck0, ck1 and so on, the names under which
    // ExpectBenchResults looks for the values.
    for (std::size_t i = 0; i < checks.size(); ++i)
        control +=
            "let ck" + std::to_string(i) + " = " + checks[i].expression + "\nprint ck" + std::to_string(i) + "\n";
    return control + "quit\n.endc\n";
}

void ExpectBenchResults(const std::vector<BenchCheck>& checks, const std::map<std::string, double>& results)
{
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const auto found = results.find("ck" + std::to_string(i));
        // A missing value fails its own check and the loop goes on, so that one expression that
        // did not evaluate does not hide the rest. A NaN fails as well, since it satisfies neither
        // bound.
        if (found == results.end()) {
            ADD_FAILURE() << checks[i].label << ": no value";
            continue;
        }
        EXPECT_GE(found->second, checks[i].low) << checks[i].label;
        EXPECT_LE(found->second, checks[i].high) << checks[i].label;
    }
}

} // namespace partstest
