/*
 * Parses .PRINT lines into requests, computes the columns they ask for, and records which vectors
 * of a plot each request names. A request belongs to a plot when its analysis word equals the
 * plot's name without trailing digits. addPrintedColumns has to run before notePrintedVectors,
 * because the second finds a derived column such as VM(out) only once it has been appended. Vector
 * lookups ignore letter case, and an item that cannot be resolved is dropped without a message.
 */
#include "engine/print_columns.h"

#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

namespace engine {
namespace {

// Items of a print list: words at blanks, except inside parentheses.
std::vector<std::string> splitItems(const std::string& text)
{
    // The depth counter keeps a comma or blank inside parentheses from ending an item, so "tran
    // V(a, b) out" gives "tran", "V(a,b)" and "out".
    std::vector<std::string> items;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if ((c == ' ' || c == '\t' || c == ',') && depth == 0) {
            if (!current.empty())
                items.push_back(current);
            current.clear();
            continue;
        }
        if (c == ' ' || c == '\t')
            continue;
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        current += c;
    }
    if (!current.empty())
        items.push_back(current);
    return items;
}

// Gives the first vector whose name matches in any letter case, or null. The pointer leads into
// plot.vectors, so it must not be used after a vector is added.
const SimVector* findVector(const SimPlot& plot, const std::string& name)
{
    const std::string key = platform::asciiLower(name);
    for (const SimVector& v : plot.vectors)
        if (platform::asciiLower(v.name) == key)
            return &v;
    return nullptr;
}

// A node's voltage: ngspice's plots name a named node's "out" and a
// numbered node's "V(1)".
const SimVector* nodeVoltage(const SimPlot& plot, const std::string& node)
{
    const SimVector* named = findVector(plot, node);
    return named != nullptr ? named : findVector(plot, "v(" + node + ")");
}

// The number that ngspice appends to a plot's name is cut off, so "tran1" and "tran2" both answer
// a ".print tran" request.
std::string kindOf(const std::string& plotName)
{
    std::string kind = platform::asciiLower(plotName);
    while (!kind.empty() && std::isdigit(static_cast<unsigned char>(kind.back())))
        kind.pop_back();
    return kind;
}

// A null vector stands for ground and reads as zero, as does a point past the end of a shorter
// vector; real data gets a zero imaginary part.
std::complex<double> at(const SimVector* v, std::size_t k)
{
    if (v == nullptr || k >= v->real.size())
        return {};
    return {v->real[k], v->complex && k < v->imag.size() ? v->imag[k] : 0.0};
}

// The derived column of one item, or nothing.
std::optional<SimVector> derive(const SimPlot& plot, const std::string& item, PhaseUnit phase)
{
    // For "VDB(out)" the parenthesis is at 3, function becomes "vdb", quantity 'v', part "db" and
    // inside "out". Refusing an empty function here is what makes function[0] and substr(1) valid.
    const std::size_t open = item.find('(');
    if (open == std::string::npos || item.back() != ')' || open == 0)
        return std::nullopt;
    const std::string function = platform::asciiLower(item.substr(0, open));
    const std::string inside = item.substr(open + 1, item.size() - open - 2);
    const char quantity = function[0];
    const std::string part = function.substr(1); // "", "m", "db", "p", "r", "i"
    if ((quantity != 'v' && quantity != 'i') ||
        !(part.empty() || part == "m" || part == "db" || part == "p" || part == "r" || part == "i"))
        return std::nullopt;

    const SimVector* a = nullptr;
    const SimVector* b = nullptr;
    if (quantity == 'v') {
        const std::size_t comma = inside.find(',');
        const std::string first = inside.substr(0, comma);
        const std::string second = comma == std::string::npos ? std::string() : inside.substr(comma + 1);
        // Ground is "0" and has no vector: a or b stays null for it, and at() supplies the zero.
        // V(0,out) therefore gives the negated voltage of out.
        if (first != "0" && (a = nodeVoltage(plot, first)) == nullptr)
            return std::nullopt;
        if (!second.empty() && second != "0" && (b = nodeVoltage(plot, second)) == nullptr)
            return std::nullopt;
        if (a == nullptr && b == nullptr)
            return std::nullopt;
    } else {
        if (inside.find(',') != std::string::npos || (a = findVector(plot, inside + "#branch")) == nullptr)
            return std::nullopt;
    }
    const std::size_t length = (a != nullptr ? a : b)->length();
    const bool complexSource = (a != nullptr && a->complex) || (b != nullptr && b->complex);

    SimVector out;
    out.name = item;
    out.type = quantity == 'v' ? 3 : 4;
    // Only the plain difference V(a,b) of complex data keeps both parts; a named part is a real
    // column, and imag then stays empty.
    out.complex = complexSource && part.empty();
    std::vector<double> real(length);
    std::vector<double> imag(out.complex ? length : 0);
    for (std::size_t k = 0; k < length; ++k) {
        const std::complex<double> z = at(a, k) - at(b, k);
        // The real part serves both the plain form and "r". For z = 3+4i the others give m 5, db
        // 13.98, i 4 and p 0.927 radians or 53.13 degrees.
        double value = z.real();
        if (part == "m")
            value = std::abs(z);
        else if (part == "db")
            value = 20.0 * std::log10(std::abs(z));
        else if (part == "p")
            value = std::arg(z) * (phase == PhaseUnit::Degrees ? 180.0 / std::numbers::pi : 1.0);
        else if (part == "i")
            value = z.imag();
        real[k] = value;
        if (out.complex)
            imag[k] = z.imag();
    }
    out.real = std::move(real);
    out.imag = std::move(imag);
    return out;
}

// The vector of the plot that a print item names, or -1.
int printedVector(const SimPlot& plot, const std::string& item)
{
    const auto indexOf = [&plot](const std::string& name) {
        const SimVector* found = findVector(plot, name);
        return found == nullptr ? -1 : static_cast<int>(found - plot.vectors.data());
    };
    // The exact name comes first, so a vector really called "pole(1)" or "V(1)" is found before
    // its parentheses are taken apart.
    if (const int named = indexOf(item); named >= 0)
        return named;
    const std::string key = platform::asciiLower(item);
    // The length test shuts out "v()"; for "v(out)", six characters long, substr(2, 3) yields
    // "out".
    const bool wrapped = key.size() > 3 && key[1] == '(' && key.back() == ')' && key.find(',') == std::string::npos;
    if (wrapped && key[0] == 'v')
        return indexOf(item.substr(2, item.size() - 3));
    if (wrapped && key[0] == 'i')
        return indexOf(item.substr(2, item.size() - 3) + "#branch");
    if (kindOf(plot.name) == "noise")
        return indexOf(item + "_spectrum");
    return -1;
}

} // namespace

std::vector<PrintRequest> printRequests(const std::vector<std::string>& circuit)
{
    std::vector<PrintRequest> requests;
    bool continuing = false;
    for (const std::string& raw : circuit) {
        const std::string line = platform::trimmed(raw, " \t\r");
        // continuing is true only directly after a .print line that made a request or after one of
        // its continuations, so requests.back() exists here.
        if (continuing && !line.empty() && line[0] == '+') {
            for (std::string& item : splitItems(line.substr(1)))
                requests.back().items.push_back(std::move(item));
            continue;
        }
        continuing = false;
        if (platform::asciiLower(line.substr(0, 6)) != ".print" ||
            (line.size() > 6 && line[6] != ' ' && line[6] != '\t'))
            continue;
        std::vector<std::string> words = splitItems(line.substr(6));
        if (words.empty())
            continue;
        PrintRequest request;
        request.analysis = platform::asciiLower(words[0]);
        request.items.assign(words.begin() + 1, words.end());
        requests.push_back(std::move(request));
        continuing = true;
    }
    return requests;
}

void addPrintedColumns(SimPlot& plot, const std::vector<PrintRequest>& requests, PhaseUnit phase)
{
    const std::string kind = kindOf(plot.name);
    for (const PrintRequest& request : requests) {
        if (request.analysis != kind)
            continue;
        for (const std::string& item : request.items) {
            // This also stops a second request for the same item from adding its column again.
            if (findVector(plot, item) != nullptr)
                continue;
            // A plain node voltage or branch current is already a column.
            const std::string key = platform::asciiLower(item);
            if ((key.rfind("v(", 0) == 0 && key.find(',') == std::string::npos) || key.rfind("i(", 0) == 0)
                continue;
            // derive has copied its numbers out of the plot, so no pointer into plot.vectors is
            // still in use when push_back moves the storage.
            if (std::optional<SimVector> column = derive(plot, item, phase))
                plot.vectors.push_back(std::move(*column));
        }
    }
}

void notePrintedVectors(SimPlot& plot, const std::vector<PrintRequest>& requests)
{
    const std::string kind = kindOf(plot.name);
    const int scale = layoutPlot(plot).scale;
    for (const PrintRequest& request : requests) {
        if (request.analysis != kind)
            continue;
        std::vector<int> named;
        // Keeps the first mention of a vector and drops -1. With the scale at 0, b at 1 and a at
        // 2, "b all" notes 1, 2 while "all" alone notes 2, 1.
        const auto note = [&named](int index) {
            if (index >= 0 && std::find(named.begin(), named.end(), index) == named.end())
                named.push_back(index);
        };
        for (const std::string& item : request.items) {
            if (platform::asciiLower(item) != "all") {
                note(printedVector(plot, item));
                continue;
            }
            // ngspice prints "all" in the order of the names' bytes.
            std::vector<int> all;
            for (std::size_t i = 0; i < plot.vectors.size(); ++i)
                if (static_cast<int>(i) != scale)
                    all.push_back(static_cast<int>(i));
            std::stable_sort(all.begin(), all.end(), [&plot](int a, int b) {
                return plot.vectors[static_cast<std::size_t>(a)].name < plot.vectors[static_cast<std::size_t>(b)].name;
            });
            for (int index : all)
                note(index);
        }
        // The lists hold indices, which stay right only while vectors are appended, not removed or
        // reordered. Each request gets its own list.
        if (!named.empty())
            plot.printed.push_back(std::move(named));
    }
}

} // namespace engine
