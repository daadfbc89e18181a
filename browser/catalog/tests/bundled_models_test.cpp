// Every model of the bundled libraries, run once in ngspice: one deck holds
// a small bench circuit for each model (chosen by the part's type and
// sub-type), one operating point solves them all, and each bench's values
// must be those of a working part of its kind (forward drops, current gains,
// drain currents, an op-amp that follows its input, a comparator that
// switches, a reference or regulator at the voltage its description names).
#include "testsupport/ngspice_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct BundledModel {
    std::string library;
    std::string partNumber;
    std::string simulatorName;
    std::string type;
    std::string subType;
    std::string description;
    std::string modelType; // of the .MODEL line, upper case; "X" for a subcircuit
    int pins = 0;          // of a subcircuit
};

struct BenchCheck {
    std::string label;
    std::string expression;
    double low;
    double high;
};

std::string UpperText(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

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
std::vector<BundledModel> ReadLibraryModels(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<BundledModel> models;
    BundledModel current;
    bool inEntry = false;
    auto finish = [&] {
        if (inEntry && !current.partNumber.empty())
            models.push_back(current);
        current = BundledModel{};
        current.library = path.filename().string();
    };
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("*****", 0) == 0) {
            finish();
            inEntry = true;
        } else if (line.rfind("*SRC=", 0) == 0) {
            const std::vector<std::string> fields = SplitAt(line.substr(5), ';');
            if (fields.size() == 5) {
                current.partNumber = fields[0];
                current.simulatorName = fields[1];
                current.type = fields[2];
                current.subType = fields[3];
                current.description = fields[4];
            }
        } else if (current.modelType.empty()) {
            const std::vector<std::string> words = Words(line);
            if (words.size() >= 3 && UpperText(words[0]) == ".MODEL") {
                current.modelType = UpperText(words[2].substr(0, words[2].find('(')));
            } else if (words.size() >= 2 && UpperText(words[0]) == ".SUBCKT") {
                current.modelType = "X";
                current.pins = static_cast<int>(words.size()) - 2;
            }
        }
    }
    // Text after the last delimiter belongs to no entry.
    return models;
}

std::vector<BundledModel> ReadBundledModels(const fs::path& folder)
{
    std::vector<fs::path> libraries;
    for (const auto& file : fs::directory_iterator(folder))
        if (file.path().extension() == ".lib")
            libraries.push_back(file.path());
    std::sort(libraries.begin(), libraries.end());
    std::vector<BundledModel> all;
    for (const fs::path& library : libraries) {
        const std::vector<BundledModel> models = ReadLibraryModels(library);
        all.insert(all.end(), models.begin(), models.end());
    }
    return all;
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
    const double a = value * (1 - tolerance), b = value * (1 + tolerance);
    return {label, expression, std::min(a, b), std::max(a, b)};
}

// The deck: shared supplies, one bench per model, and the checks' values.
class BenchDeck {
public:
    explicit BenchDeck(const fs::path& folder)
    {
        lines_ << "bundled models\n";
        for (const auto& file : fs::directory_iterator(folder))
            if (file.path().extension() == ".lib")
                includes_.push_back(file.path().string());
        std::sort(includes_.begin(), includes_.end());
        for (const std::string& include : includes_)
            lines_ << ".include " << include << "\n";
        lines_ << "VP5 p5 0 5\nVM5 m5 0 -5\nVP10 p10 0 10\nVM10 m10 0 -10\nVP12 p12 0 12\nVM12 m12 0 -12\n"
                  "VP25 p25 0 2.5\nVM25 m25 0 -2.5\n";
    }

    // Adds the bench of one model; false when its kind has none.
    bool Add(const BundledModel& model)
    {
        const std::string k = std::to_string(++count_);
        const std::string& name = model.simulatorName;
        auto node = [&k](const char* suffix) { return "n" + k + suffix; };
        const std::string& type = model.modelType;
        if (type == "D")
            AddDiode(model, k, node("a"), node("z"), node("y"));
        else if (type == "NPN" || type == "PNP")
            AddBipolar(model, k, type == "NPN");
        else if (type == "NJF" || type == "PJF")
            AddJfet(name, k, type == "NJF");
        else if (type == "NMOS" || type == "PMOS")
            AddMosfet(model, k, type == "NMOS");
        else if (type == "R" || type == "C" || type == "L")
            AddPassive(name, k, type[0]);
        else if (type == "X" && model.type == "Op-Amps" && model.pins == 5)
            AddOpAmp(name, k);
        else if (type == "X" && model.type == "Comparators" && model.pins == 5)
            AddComparator(name, k);
        else if (type == "X" && (model.type == "References" || model.type == "Regulators"))
            return AddReference(model, k);
        else
            return false;
        return true;
    }

    std::string Netlist() const
    {
        std::ostringstream control;
        control << ".control\nop\n";
        for (std::size_t i = 0; i < checks_.size(); ++i)
            control << "let ck" << i << " = " << checks_[i].expression << "\nprint ck" << i << "\n";
        control << "quit\n.endc\n.end\n";
        return lines_.str() + control.str();
    }

    const std::vector<BenchCheck>& Checks() const { return checks_; }

private:
    void Check(const std::string& name, const std::string& what, const std::string& expression, double low,
               double high)
    {
        checks_.push_back({name + " " + what, expression, low, high});
    }

    void AddDiode(const BundledModel& m, const std::string& k, const std::string& anode, const std::string& zener,
                  const std::string& knee)
    {
        // Forward at 10 mA (an LED at 20 mA).
        const bool led = m.subType == "LED";
        lines_ << "IF" << k << " 0 " << anode << (led ? " 20m" : " 10m") << "\nD" << k << " " << anode << " 0 "
               << m.simulatorName << "\n";
        if (led)
            Check(m.partNumber, "forward at 20 mA", "v(" + anode + ")", 1.0, 4.0);
        else if (m.subType == "Schottky")
            Check(m.partNumber, "forward at 10 mA", "v(" + anode + ")", 0.15, 0.8);
        else
            Check(m.partNumber, "forward at 10 mA", "v(" + anode + ")", 0.45, 1.2);
        if (m.subType != "Zener")
            return;
        // Reverse at the test current: the description's voltage; at a
        // tenth of it, still near it (a sharp knee).
        const double vz = LeadingNumber(m.description);
        const double izt = NumberAfter(m.description, "Izt ") * 1e-3;
        lines_ << "IZ" << k << " 0 " << zener << " " << Number(izt) << "\nDZ" << k << " 0 " << zener << " "
               << m.simulatorName << "\nIK" << k << " 0 " << knee << " " << Number(izt / 10) << "\nDK" << k
               << " 0 " << knee << " " << m.simulatorName << "\n";
        checks_.push_back(Near(m.partNumber + " Zener voltage at Izt", "v(" + zener + ")", vz, 0.05));
        Check(m.partNumber, "Zener voltage at Izt / 10", "v(" + knee + ")", 0.85 * vz, 1.02 * vz);
    }

    void AddBipolar(const BundledModel& m, const std::string& k, bool npn)
    {
        // Collector at 5 V from the emitter through an ammeter, the base fed
        // by a current: the current gain and the base-emitter voltage.
        const std::string base = "n" + k + "b", collector = "n" + k + "c";
        const std::string ib = m.subType == "Power" ? "1m" : "10u";
        if (npn)
            lines_ << "VC" << k << " p5 " << collector << " 0\nIB" << k << " 0 " << base << " " << ib << "\n";
        else
            lines_ << "VC" << k << " " << collector << " m5 0\nIB" << k << " " << base << " 0 " << ib << "\n";
        lines_ << "Q" << k << " " << collector << " " << base << " 0 " << m.simulatorName << "\n";
        Check(m.partNumber, "current gain", "i(vc" + k + ")/" + ib, 10, 2000);
        Check(m.partNumber, "base-emitter voltage", std::string(npn ? "" : "-") + "v(" + base + ")", 0.45, 1.0);
    }

    void AddJfet(const std::string& name, const std::string& k, bool nChannel)
    {
        // Drain current at VGS = 0 and VDS = 10 V, and cut off at |VGS| = 12 V.
        const std::string supply = nChannel ? "p10" : "m10", cutOff = nChannel ? "m12" : "p12";
        lines_ << "VD" << k << " " << supply << " n" << k << "d 0\nJ" << k << " n" << k << "d 0 0 " << name << "\n"
               << "VE" << k << " " << supply << " n" << k << "e 0\nJE" << k << " n" << k << "e " << cutOff << " 0 "
               << name << "\n";
        Check(name, "drain current at VGS = 0", std::string(nChannel ? "" : "-") + "i(vd" + k + ")", 0.1e-3, 0.3);
        Check(name, "drain current cut off", "abs(i(ve" + k + "))", 0, 10e-6);
    }

    void AddMosfet(const BundledModel& m, const std::string& k, bool nChannel)
    {
        // On at the gate voltage of the sheet's on-resistance, off at VGS = 0,
        // both at |VDS| = 10 V.
        const double gate = m.subType == "Power" ? 10 : m.subType == "Logic level" ? 4.5 : 5;
        const std::string supply = nChannel ? "p10" : "m10";
        const std::string sign = nChannel ? "" : "-";
        lines_ << "VG" << k << " n" << k << "g 0 " << sign << Number(gate) << "\nVD" << k << " " << supply << " n"
               << k << "d 0\nM" << k << " n" << k << "d n" << k << "g 0 0 " << m.simulatorName << "\nVE" << k << " "
               << supply << " n" << k << "e 0\nME" << k << " n" << k << "e 0 0 0 " << m.simulatorName << "\n";
        Check(m.partNumber, "drain current on", sign + "i(vd" + k + ")", m.subType == "Small signal" ? 0.02 : 1.0,
              1e4);
        Check(m.partNumber, "drain current off", "abs(i(ve" + k + "))", 0, 10e-6);
    }

    void AddPassive(const std::string& name, const std::string& k, char letter)
    {
        // 1 mA into 1 kohm (a capacitor beside a 1 kohm resistor; an inductor
        // at DC is a short).
        const std::string value = letter == 'R' ? "1k" : letter == 'C' ? "1u" : "1m";
        lines_ << "IP" << k << " 0 n" << k << "a 1m\n"
               << letter << k << " n" << k << "a 0 " << name << " " << value << "\n";
        if (letter == 'C')
            lines_ << "RP" << k << " n" << k << "a 0 1k\n";
        if (letter == 'L')
            Check(name, "voltage across at DC", "v(n" + k + "a)", -1e-3, 1e-3);
        else
            Check(name, "voltage at 1 mA", "v(n" + k + "a)", 0.99, 1.01);
    }

    void AddOpAmp(const std::string& name, const std::string& k)
    {
        // On +-2.5 V: a follower of 0.5 V within 10 mV, and an inverting
        // amplifier of gain -2 on 0.2 V within 20 mV (its offset counts three
        // times).
        const std::string in = "n" + k + "i", out = "n" + k + "o", src = "n" + k + "j", sum = "n" + k + "m",
                          inv = "n" + k + "q";
        lines_ << "VI" << k << " " << in << " 0 0.5\nX" << k << " " << in << " " << out << " p25 m25 " << out << " "
               << name << "\nVJ" << k << " " << src << " 0 0.2\nRA" << k << " " << src << " " << sum
               << " 10k\nRB" << k << " " << sum << " " << inv << " 20k\nXI" << k << " 0 " << sum << " p25 m25 " << inv
               << " " << name << "\n";
        Check(name, "follower output", "v(" + out + ")", 0.49, 0.51);
        Check(name, "inverting amplifier output", "v(" + inv + ")", -0.42, -0.38);
    }

    void AddComparator(const std::string& name, const std::string& k)
    {
        // On 5 V with a 10 kohm pull-up: high when the non-inverting input is
        // 100 mV above the other, low the other way round.
        const std::string a = "n" + k + "h", b = "n" + k + "l", high = "n" + k + "u", low = "n" + k + "w";
        lines_ << "VH" << k << " " << a << " 0 1.1\nVL" << k << " " << b << " 0 1.0\nXH" << k << " " << a << " " << b
               << " p5 0 " << high << " " << name << "\nRH" << k << " p5 " << high << " 10k\nXL" << k << " " << b
               << " " << a << " p5 0 " << low << " " << name << "\nRL" << k << " p5 " << low << " 10k\n";
        Check(name, "output high", "v(" + high + ")", 4.5, 5.01);
        Check(name, "output low", "v(" + low + ")", -0.01, 0.5);
    }

    bool AddReference(const BundledModel& m, const std::string& k)
    {
        const double volts = LeadingNumber(m.description);
        const std::string in = "n" + k + "s", out = "n" + k + "o";
        const std::string& name = m.simulatorName;
        if (m.type == "References" && m.subType == "Shunt" && m.pins == 2) {
            // 1 mA from 15 V through a resistor.
            lines_ << "VS" << k << " " << in << " 0 15\nRS" << k << " " << in << " " << out << " "
                   << Number((15 - volts) / 1e-3) << "\nX" << k << " " << out << " 0 " << name << "\n";
            checks_.push_back(Near(name + " voltage at 1 mA", "v(" + out + ")", volts, 0.02));
        } else if (m.type == "References" && m.subType == "Shunt adjustable" && m.pins == 3) {
            // The same with the reference pin on the cathode.
            lines_ << "VS" << k << " " << in << " 0 15\nRS" << k << " " << in << " " << out << " "
                   << Number((15 - volts) / 1e-3) << "\nX" << k << " " << out << " 0 " << out << " " << name << "\n";
            checks_.push_back(Near(name + " voltage at 1 mA", "v(" + out + ")", volts, 0.02));
        } else if (m.pins == 3) {
            // Input, ground (or adjust) and output: the input beyond the output
            // by 3 V (a regulator 5 V), a load of 10 kohm (a regulator's 10 mA).
            const bool regulator = m.type == "Regulators";
            const double headroom = regulator ? 5 : 3;
            const double input = volts + (volts < 0 ? -headroom : headroom);
            const double load = regulator ? std::abs(volts) / 10e-3 : 10e3;
            lines_ << "VS" << k << " " << in << " 0 " << Number(input) << "\nX" << k << " " << in << " 0 " << out
                   << " " << name << "\nRL" << k << " " << out << " 0 " << Number(load) << "\n";
            checks_.push_back(Near(name + " output", "v(" + out + ")", volts, regulator ? 0.04 : 0.02));
        } else {
            return false;
        }
        return volts != 0;
    }

    std::ostringstream lines_;
    std::vector<std::string> includes_;
    std::vector<BenchCheck> checks_;
    int count_ = 0;
};

const fs::path& BundledLibraryFolder()
{
    static const fs::path folder = fs::path(KORVALEN_ROOT_DIR) / "pr";
    return folder;
}

TEST(BundledModels, EveryModelWorksInNgspice)
{
    const std::vector<BundledModel> models = ReadBundledModels(BundledLibraryFolder());
    BenchDeck deck(BundledLibraryFolder());
    for (const BundledModel& model : models)
        EXPECT_TRUE(deck.Add(model)) << "no bench for " << model.partNumber << " (" << model.type << ", "
                                     << model.modelType << ") in " << model.library;
    const std::map<std::string, double> results = partstest::RunNgspice("bundled_models", deck.Netlist());
    const std::vector<BenchCheck>& checks = deck.Checks();
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const auto found = results.find("ck" + std::to_string(i));
        if (found == results.end()) {
            ADD_FAILURE() << checks[i].label << ": no value";
            continue;
        }
        EXPECT_GE(found->second, checks[i].low) << checks[i].label;
        EXPECT_LE(found->second, checks[i].high) << checks[i].label;
    }
}

TEST(BundledModels, CatalogueHoldsTheCommonPartsOfEveryKind)
{
    // At least so many parts of each kind (type, and sub-type where one
    // kind has several), and 150 semiconductors in all.
    std::map<std::string, int> counts;
    int semiconductors = 0;
    for (const BundledModel& m : ReadBundledModels(BundledLibraryFolder())) {
        ++counts[m.type];
        ++counts[m.type + "/" + m.subType];
        if (m.type != "Resistors" && m.type != "Capacitors" && m.type != "Inductors")
            ++semiconductors;
    }
    EXPECT_GE(semiconductors, 150);
    const struct {
        const char* kind;
        int least;
    } wanted[] = {
        {"Resistors", 3},
        {"Capacitors", 3},
        {"Inductors", 3},
        {"Diodes/Small signal", 5},
        {"Diodes/Rectifier", 5},
        {"Diodes/Schottky", 5},
        {"Diodes/Zener", 20},
        {"Diodes/LED", 5},
        {"BJTs NPN/General purpose", 5},
        {"BJTs NPN/Power", 5},
        {"BJTs PNP/General purpose", 5},
        {"BJTs PNP/Power", 5},
        {"JFETs N", 10},
        {"JFETs P", 5},
        {"MOSFETs N/Small signal", 3},
        {"MOSFETs N/Power", 10},
        {"MOSFETs P/Small signal", 3},
        {"MOSFETs P/Power", 5},
        {"Op-Amps", 15},
        {"Comparators", 5},
        {"References", 10},
        {"Regulators", 10},
    };
    for (const auto& w : wanted)
        EXPECT_GE(counts[w.kind], w.least) << w.kind;
}

} // namespace
