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

const SimVector* findVector(const SimPlot& plot, const std::string& name)
{
    const std::string key = platform::asciiLower(name);
    for (const SimVector& v : plot.vectors)
        if (platform::asciiLower(v.name) == key)
            return &v;
    return nullptr;
}

std::string kindOf(const std::string& plotName)
{
    std::string kind = platform::asciiLower(plotName);
    while (!kind.empty() && std::isdigit(static_cast<unsigned char>(kind.back())))
        kind.pop_back();
    return kind;
}

std::complex<double> at(const SimVector* v, std::size_t k)
{
    if (v == nullptr || k >= v->real.size())
        return {};
    return {v->real[k], v->complex && k < v->imag.size() ? v->imag[k] : 0.0};
}

// The derived column of one item, or nothing.
std::optional<SimVector> derive(const SimPlot& plot, const std::string& item)
{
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
        if (first != "0" && (a = findVector(plot, first)) == nullptr)
            return std::nullopt;
        if (!second.empty() && second != "0" && (b = findVector(plot, second)) == nullptr)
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
    out.complex = complexSource && part.empty();
    std::vector<double> real(length);
    std::vector<double> imag(out.complex ? length : 0);
    for (std::size_t k = 0; k < length; ++k) {
        const std::complex<double> z = at(a, k) - at(b, k);
        double value = z.real();
        if (part == "m")
            value = std::abs(z);
        else if (part == "db")
            value = 20.0 * std::log10(std::abs(z));
        else if (part == "p")
            value = std::arg(z) * 180.0 / std::numbers::pi;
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

} // namespace

std::vector<PrintRequest> printRequests(const std::vector<std::string>& circuit)
{
    std::vector<PrintRequest> requests;
    bool continuing = false;
    for (const std::string& raw : circuit) {
        const std::string line = platform::trimmed(raw, " \t\r");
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

void addPrintedColumns(SimPlot& plot, const std::vector<PrintRequest>& requests)
{
    const std::string kind = kindOf(plot.name);
    for (const PrintRequest& request : requests) {
        if (request.analysis != kind)
            continue;
        for (const std::string& item : request.items) {
            if (findVector(plot, item) != nullptr)
                continue;
            // A plain node voltage or branch current is already a column.
            const std::string key = platform::asciiLower(item);
            if ((key.rfind("v(", 0) == 0 && key.find(',') == std::string::npos) || key.rfind("i(", 0) == 0)
                continue;
            if (std::optional<SimVector> column = derive(plot, item))
                plot.vectors.push_back(std::move(*column));
        }
    }
}

} // namespace engine
