/*
 * Turns the sampled voltages of a bus's nodes into the text shown for one sample. Build reads the
 * node data through a callback and may sense the logic levels from it, while Restore takes samples
 * and levels as stored; either one replaces definition, samples, table and stored vectors
 * together. FormatSample then picks the path: analog text straight from the first node, one
 * character per node for binary, or a number summed by Accumulate and written by FormatValue.
 */
#include "viewer/digital/digital_bus.h"

#include "common/eng_number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace digital {

namespace {

std::string pad_left(std::string text, int width)
{
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

template <class... Args>
std::string print(const char* format, Args... args)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    // The text did not fit the buffer, so the first call only measured it and a second writes it
    // in full; the extra byte is for the terminator.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

} // namespace

Display DisplayForText(const std::string& text)
{
    for (int i = 0; i < 4; ++i)
        if (text == kDisplayNames[i])
            return static_cast<Display>(i);
    return text == kAnalogDisplay ? Display::Analog : Display::Mnemonic;
}

bool CDigiBus::Build(const BusDefinition& definition, const MnemonicTable* table, const WaveformPairReader& read)
{
    // Vectors kept from a loaded record could otherwise be written in place of the new samples on
    // the next save.
    stored_vectors_.clear();
    definition_ = definition;
    table_.reset();
    if (definition_.display == Display::Mnemonic && table)
        table_ = *table;
    else if (definition_.display != Display::Mnemonic)
        definition_.display_text.clear();
    const auto& nodes = definition_.nodes;
    samples_.assign(nodes.size(), {});
    bool all_read = true;
    for (std::size_t i = 0; i < nodes.size(); i += 2) {
        const bool pair = i + 1 < nodes.size();
        // Nodes a, b and c give two reads: v(a) as x with v(b) as y, then "*" with v(c), whose x
        // data is dropped.
        const std::string x = pair ? "v(" + nodes[i] + ")" : "*";
        const std::string y = pair ? "v(" + nodes[i + 1] + ")" : "v(" + nodes[i] + ")";
        auto data = read ? read(x, y) : std::nullopt;
        // A failed read, or an empty callback, leaves the samples of its nodes empty; ValueAt then
        // gives 0.0 for them.
        if (!data) {
            all_read = false;
            continue;
        }
        if (pair) {
            samples_[i] = std::move(data->first);
            samples_[i + 1] = std::move(data->second);
        } else {
            samples_[i] = std::move(data->second);
        }
    }
    // Sensing has to wait for the whole loop, as one pair of levels serves every node; with
    // another logic type the definition's own levels stay.
    if (definition_.logic_type == 0)
        std::tie(definition_.level0, definition_.level1) = SenseLevels(samples_);
    return all_read;
}

void CDigiBus::Restore(const BusDefinition& definition, std::vector<std::vector<double>> node_samples,
                       const MnemonicTable* table)
{
    stored_vectors_.clear();
    definition_ = definition;
    samples_ = std::move(node_samples);
    samples_.resize(definition_.nodes.size());
    table_.reset();
    if (definition_.display == Display::Mnemonic && table)
        table_ = *table;
}

void CDigiBus::Restore(const BusDefinition& definition, std::vector<std::unique_ptr<graph::CGraphVector>> vectors,
                       const MnemonicTable* table)
{
    std::vector<std::vector<double>> samples(vectors.size());
    for (std::size_t k = 0; k < vectors.size(); ++k) {
        const graph::CGraphVector* v = vectors[k].get();
        const int n = v ? v->PointCount() : 0;
        samples[k].reserve(static_cast<std::size_t>(std::max(n, 0)));
        for (int i = 0; i < n; ++i)
            samples[k].push_back(v->GetValueAt(i));
    }
    // This call clears stored_vectors_, so the vectors must be moved in after it.
    Restore(definition, std::move(samples), table);
    stored_vectors_ = std::move(vectors);
}

std::pair<double, double> CDigiBus::SenseLevels(const std::vector<std::vector<double>>& samples)
{
    double low = 10.0;
    double high = -10.0;
    for (const auto& node : samples) {
        for (double v : node) {
            if (std::isnan(v))
                continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    const double span = high - low;
    // Data from 0 to 5 V gives a span of 5 and levels of 0.1 and 4.9.
    return {low + 0.02 * span, high - 0.02 * span};
}

double CDigiBus::ValueAt(std::size_t node, std::size_t sample) const
{
    if (node >= samples_.size() || sample >= samples_[node].size())
        return 0.0;
    return samples_[node][sample];
}

Bit CDigiBus::ReadBit(std::size_t node, std::size_t sample) const
{
    const double v = ValueAt(node, sample);
    Bit bit;
    // NaN fails both comparisons, so it is tested by name and reads as Zero. With levels 0.1 and
    // 4.9, a value of 4.9 is still Undefined, while 0.1 is Zero.
    if (v > definition_.level1)
        bit = Bit::One;
    else if (std::isnan(v) || v <= definition_.level0)
        bit = Bit::Zero;
    else
        return Bit::Undefined;
    // Undefined has returned already, so inversion swaps only Zero and One; an inverted NaN reads
    // as One.
    if (definition_.invert)
        bit = bit == Bit::One ? Bit::Zero : Bit::One;
    return bit;
}

std::string CDigiBus::FormatBits(std::size_t sample, int width) const
{
    std::string bits;
    for (std::size_t k = definition_.nodes.size(); k-- > 0;) {
        const Bit bit = ReadBit(k, sample);
        bits.insert(bits.begin(), bit == Bit::One ? '1' : bit == Bit::Zero ? '0' : 'U');
    }
    return pad_left(bits + "b", width);
}

std::optional<double> CDigiBus::Accumulate(std::size_t sample) const
{
    const std::size_t count = definition_.nodes.size();
    double value = 0.0;
    for (std::size_t visited = 0; visited < count; ++visited) {
        // Walks from the last node, the least significant, so visited is the bit's place. Eight
        // BCD nodes 0100 0010 add 2 at place 1 and 4 * 10 at place 6, giving 42; in binary the
        // same bits give 66. Any other encoding code adds nothing and leaves 0.
        const Bit bit = ReadBit(count - 1 - visited, sample);
        if (bit == Bit::Undefined)
            return std::nullopt;
        if (bit == Bit::Zero)
            continue;
        if (definition_.encoding == static_cast<int>(Encoding::Binary))
            value += std::ldexp(1.0, static_cast<int>(visited));
        else if (definition_.encoding == static_cast<int>(Encoding::Bcd))
            value += std::ldexp(1.0, static_cast<int>(visited % 4)) * std::pow(10.0, static_cast<double>(visited / 4));
    }
    return value;
}

std::string CDigiBus::FormatValue(double value, int width) const
{
    const auto integer = static_cast<unsigned long long>(value);
    switch (definition_.display) {
    case Display::Decimal: return print("%*G", width, value);
    case Display::Hexadecimal: {
        // One digit per four nodes, rounded up: five nodes give 2 digits, so 10 shows as 0Ah. The
        // width loses one for the suffix letter.
        const int digits = static_cast<int>((definition_.nodes.size() + 3) / 4);
        return print("%*.*llXh", width - 1, digits, integer);
    }
    case Display::Octal: return print("%*lloo", width - 1, integer);
    case Display::Mnemonic:
        if (!table_)
            return {};
        return print("%*s", width, integer < table_->size() ? (*table_)[integer].c_str() : "");
    default: return {};
    }
}

std::string CDigiBus::FormatSample(std::size_t sample, int width) const
{
    if (definition_.display == Display::Analog)
        return pad_left(FormatEngNumberStr(ValueAt(0, sample), 4, false), width);
    if (definition_.display == Display::Binary)
        return FormatBits(sample, width);
    const auto value = Accumulate(sample);
    // One undefined bit spoils the whole number, unlike FormatBits, which marks just that bit with
    // U.
    if (!value)
        return pad_left("*NaN*", width);
    return FormatValue(*value, width);
}

} // namespace digital
