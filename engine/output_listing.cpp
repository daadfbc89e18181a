#include "engine/output_listing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace {

constexpr int kTypeVoltage = 3;

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The plot's kind: its name without the trailing number ("tran1" -> "tran").
std::string plotKind(const std::string& name)
{
    std::size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    return lowered(name.substr(0, end));
}

bool endsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isPlainNode(const std::string& name)
{
    return !name.empty() && name.find_first_of("()@#[] \t=") == std::string::npos;
}

std::string trimmedRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A double as 8 little-endian bytes.
void appendDouble(std::string& out, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    for (int k = 0; k < 8; ++k)
        bytes[k] = static_cast<char>((bits >> (8 * k)) & 0xff);
    out.append(bytes, sizeof bytes);
}

// Rows [begin, end) of a table of the columns [first, last) of a layout.
void formatRows(std::string& out, const SimPlot& plot, const PlotLayout& layout, std::size_t first,
                std::size_t last, std::size_t begin, std::size_t end)
{
    const SimVector& scale = plot.vectors[static_cast<std::size_t>(layout.scale)];
    out.reserve(out.size() + (end - begin) * (last - first + 1) * 46);
    for (std::size_t row = begin; row < end; ++row) {
        appendValue(out, scale.real[row]);
        for (std::size_t c = first; c < last; ++c) {
            const SimVector& v = plot.vectors[static_cast<std::size_t>(layout.columns[c])];
            out += ' ';
            appendValue(out, row < v.real.size() ? v.real[row] : 0.0);
            if (v.complex) {
                out += ' ';
                appendValue(out, row < v.imag.size() ? v.imag[row] : 0.0);
            }
        }
        out += "\r\n";
    }
}

// The rows of a long table are formatted in slices on several threads.
void appendRows(std::string& out, const SimPlot& plot, const PlotLayout& layout, std::size_t first, std::size_t last)
{
    constexpr std::size_t kRowsPerSlice = 16384;
    const std::size_t rows = plot.vectors[static_cast<std::size_t>(layout.scale)].length();
    const std::size_t threads = std::min<std::size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 8, (rows + kRowsPerSlice - 1) / kRowsPerSlice});
    if (threads <= 1) {
        formatRows(out, plot, layout, first, last, 0, rows);
        return;
    }
    std::vector<std::string> slices(threads);
    std::vector<std::thread> workers;
    const std::size_t per = (rows + threads - 1) / threads;
    for (std::size_t t = 0; t < threads; ++t) {
        const std::size_t begin = std::min(rows, t * per);
        const std::size_t end = std::min(rows, begin + per);
        workers.emplace_back([&, t, begin, end] { formatRows(slices[t], plot, layout, first, last, begin, end); });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::size_t total = out.size();
    for (const std::string& slice : slices)
        total += slice.size();
    out.reserve(total);
    for (const std::string& slice : slices)
        out += slice;
}

} // namespace

void appendValue(std::string& out, double value)
{
    // The listing holds hundreds of thousands of numbers; the general
    // conversion costs most of the time it takes to write. Ordinary values
    // are scaled to a 16-digit integer instead (exact to a unit or two in
    // the last digit, like the value itself); the rest take the general way.
    const double magnitude = std::fabs(value);
    if (std::isfinite(value) && magnitude >= 1e-280 && magnitude < 1e280) {
        static const auto kPowers = [] {
            std::array<double, 601> p{};
            for (int k = -300; k <= 300; ++k)
                p[static_cast<std::size_t>(k + 300)] = std::pow(10.0, k);
            return p;
        }();
        const auto power = [](int k) { return kPowers[static_cast<std::size_t>(k + 300)]; };
        int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
        double scaled = exponent <= 15 ? magnitude * power(15 - exponent) : magnitude / power(exponent - 15);
        auto digits = static_cast<std::uint64_t>(std::llround(scaled));
        if (digits >= 10000000000000000ULL) {
            digits = (digits + 5) / 10;
            ++exponent;
        } else if (digits < 1000000000000000ULL) {
            scaled = exponent <= 14 ? magnitude * power(16 - exponent) : magnitude / power(exponent - 16);
            digits = static_cast<std::uint64_t>(std::llround(scaled));
            --exponent;
        }
        if (digits >= 1000000000000000ULL && digits < 10000000000000000ULL) {
            char text[32];
            char* p = text;
            if (value < 0)
                *p++ = '-';
            char mantissa[16];
            for (int i = 15; i >= 0; --i) {
                mantissa[i] = static_cast<char>('0' + digits % 10);
                digits /= 10;
            }
            *p++ = mantissa[0];
            *p++ = '.';
            std::memcpy(p, mantissa + 1, 15);
            p += 15;
            *p++ = 'e';
            *p++ = exponent < 0 ? '-' : '+';
            const int e = exponent < 0 ? -exponent : exponent;
            if (e >= 100)
                *p++ = static_cast<char>('0' + e / 100);
            *p++ = static_cast<char>('0' + e / 10 % 10);
            *p++ = static_cast<char>('0' + e % 10);
            out.append(text, p);
            return;
        }
    }
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 15);
    out.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

std::string formatValue(double value)
{
    std::string out;
    appendValue(out, value);
    return out;
}

PlotLayout layoutPlot(const SimPlot& plot)
{
    PlotLayout layout;
    const std::string kind = plotKind(plot.name);
    layout.keyword = upper(kind);
    if (kind == "tran")
        layout.title = "TRANSIENT ANALYSIS";
    else if (kind == "ac")
        layout.title = "AC ANALYSIS";
    else if (kind == "dc")
        layout.title = "DC TRANSFER CURVES";
    else if (kind == "op")
        layout.title = "OPERATING POINT";
    else if (kind == "noise")
        layout.title = "NOISE SPECTRAL DENSITY CURVES (AC ANALYSIS)";
    else if (kind == "disto") {
        // One plot per product ("DISTORTION - IM: f1+f2", "... f1-f2",
        // "... 2f1-f2", or the harmonics): each is a table of its own under
        // its plot type, all printed under the keyword DISTO.
        layout.keyword = "DISTO";
        layout.title = plot.type.rfind("DISTORTION", 0) == 0 ? plot.type : "DISTORTION";
    }
    else
        layout.title = upper(kind) + " ANALYSIS";

    // The scale: a vector named like one, else (for a plot of several points)
    // the first vector ngspice made.
    for (std::size_t i = 0; i < plot.vectors.size(); ++i) {
        const std::string name = lowered(plot.vectors[i].name);
        if (name == "time" || name == "frequency" || endsWith(name, "-sweep")) {
            layout.scale = static_cast<int>(i);
            break;
        }
    }
    if (layout.scale < 0 && kind != "op") {
        for (std::size_t i = 0; i < plot.vectors.size(); ++i) {
            if (plot.vectors[i].length() > 1) {
                layout.scale = static_cast<int>(i);
                break;
            }
        }
    }
    if (layout.scale >= 0 && plot.vectors[static_cast<std::size_t>(layout.scale)].length() == 0)
        layout.scale = -1;
    if (kind == "noise" && layout.scale < 0)
        layout.title = "INTEGRATED NOISE";

    const std::size_t rows = layout.scale >= 0 ? plot.vectors[static_cast<std::size_t>(layout.scale)].length() : 0;
    for (std::size_t i = 0; i < plot.vectors.size(); ++i) {
        if (static_cast<int>(i) == layout.scale)
            continue;
        const SimVector& vector = plot.vectors[i];
        if (layout.scale >= 0 && vector.length() == rows)
            layout.columns.push_back(static_cast<int>(i));
        else if (vector.length() >= 1)
            layout.singles.push_back(static_cast<int>(i));
    }
    return layout;
}

std::string listingName(const SimPlot& plot, const SimVector& vector, bool isScale)
{
    const std::string kind = plotKind(plot.name);
    const std::string& name = vector.name;
    if (isScale)
        return name;
    if (kind == "noise") {
        if (endsWith(name, "_spectrum"))
            return name.substr(0, name.size() - std::string_view("_spectrum").size());
        return name;
    }
    if (endsWith(name, "#branch"))
        return "i(" + name.substr(0, name.size() - std::string_view("#branch").size()) + ")";
    if (vector.type == kTypeVoltage && isPlainNode(name)) {
        // Node voltages: every vector of a table, and the operating point's
        // values; a measurement result keeps its own name.
        const PlotLayout layout = layoutPlot(plot);
        const bool tableColumn = layout.scale >= 0 && vector.length() ==
            plot.vectors[static_cast<std::size_t>(layout.scale)].length();
        if (tableColumn || kind == "op")
            return "v(" + name + ")";
    }
    return name;
}

std::string buildListing(const ListingInput& input)
{
    std::string out;
    const auto line = [&out](const std::string& text) {
        out += trimmedRight(text);
        out += "\r\n";
    };

    std::vector<PlotLayout> layouts;
    layouts.reserve(input.plots.size());
    for (const SimPlot& plot : input.plots)
        layouts.push_back(layoutPlot(plot));

    // 1. The deck, with a "*.PRINT" line per table before its ".END".
    std::vector<std::string> prints;
    for (std::size_t p = 0; p < input.plots.size(); ++p) {
        const SimPlot& plot = input.plots[p];
        if (layouts[p].scale < 0 || layouts[p].columns.empty())
            continue;
        std::string text = "*.PRINT " + layouts[p].keyword;
        for (int c : layouts[p].columns)
            text += " " + listingName(plot, plot.vectors[static_cast<std::size_t>(c)], false);
        prints.push_back(text);
    }
    bool endWritten = false;
    for (const std::string& echoed : input.echo) {
        std::string body = echoed;
        body.erase(0, body.find_first_not_of(" \t"));
        if (lowered(trimmedRight(body)) == ".end") {
            for (const std::string& p : prints)
                line(p);
            line(echoed);
            endWritten = true;
            break;
        }
        line(echoed);
    }
    if (!endWritten) {
        for (const std::string& p : prints)
            line(p);
        line(".END");
    }

    // 2. Messages.
    if (!input.messages.empty()) {
        line("");
        for (const std::string& message : input.messages)
            line(message);
    }

    // 3. and 4. Tables and single values.
    for (std::size_t p = 0; p < input.plots.size(); ++p) {
        const SimPlot& plot = input.plots[p];
        const PlotLayout& layout = layouts[p];
        if (layout.scale >= 0 && !layout.columns.empty()) {
            const SimVector& scale = plot.vectors[static_cast<std::size_t>(layout.scale)];
            for (std::size_t first = 0; first < layout.columns.size(); first += kColumnsPerTable) {
                const std::size_t last = std::min(layout.columns.size(), first + kColumnsPerTable);
                line("");
                line("**** " + layout.title);
                line("");
                std::string header = listingName(plot, scale, true);
                for (std::size_t c = first; c < last; ++c) {
                    const SimVector& v = plot.vectors[static_cast<std::size_t>(layout.columns[c])];
                    header += " " + listingName(plot, v, false);
                    if (v.complex)
                        header += " IMAGINARY";
                }
                line(header);
                line("");
                appendRows(out, plot, layout, first, last);
            }
        }
        if (!layout.singles.empty()) {
            line("");
            line("**** " + (layout.scale >= 0 ? layout.keyword + " MEASUREMENTS" : layout.title));
            line("");
            for (int s : layout.singles) {
                const SimVector& v = plot.vectors[static_cast<std::size_t>(s)];
                std::string text = listingName(plot, v, false) + " = " + formatValue(v.real.front());
                if (v.complex && !v.imag.empty())
                    text += " " + formatValue(v.imag.front());
                line(text);
            }
        }
    }

    // 5. What the commands printed.
    if (!input.printed.empty()) {
        line("");
        for (const std::string& printed : input.printed)
            line(printed);
    }
    return out;
}

std::string buildRawFile(const std::vector<SimPlot>& plots)
{
    std::string out;
    char date[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S  %Y", &local);
    for (const SimPlot& plot : plots) {
        const PlotLayout layout = layoutPlot(plot);
        std::vector<int> order;
        if (layout.scale >= 0) {
            order.push_back(layout.scale);
            order.insert(order.end(), layout.columns.begin(), layout.columns.end());
        } else {
            order = layout.singles;
        }
        if (order.empty())
            continue;
        bool complex = false;
        for (int i : order)
            complex = complex || plot.vectors[static_cast<std::size_t>(i)].complex;
        const std::size_t points = plot.vectors[static_cast<std::size_t>(order.front())].length();
        out += "Title: " + plot.title + "\n";
        out += std::string("Date: ") + date + "\n";
        out += "Plotname: " + layout.title + "\n";
        out += std::string("Flags: ") + (complex ? "complex" : "real") + "\n";
        out += "No. Variables: " + std::to_string(order.size()) + "\n";
        out += "No. Points: " + std::to_string(points) + "\n";
        out += "Variables:\n";
        for (std::size_t k = 0; k < order.size(); ++k) {
            const SimVector& v = plot.vectors[static_cast<std::size_t>(order[k])];
            out += "\t" + std::to_string(k) + "\t" + listingName(plot, v, static_cast<int>(k) == 0 && layout.scale >= 0) +
                   "\t" + (v.type == 1 ? "time" : v.type == 2 ? "frequency" : v.type == 3 ? "voltage" :
                           v.type == 4 ? "current" : "notype") + "\n";
        }
        out += "Binary:\n";
        out.reserve(out.size() + points * order.size() * (complex ? 16 : 8));
        for (std::size_t row = 0; row < points; ++row) {
            for (int i : order) {
                const SimVector& v = plot.vectors[static_cast<std::size_t>(i)];
                appendDouble(out, row < v.real.size() ? v.real[row] : 0.0);
                if (complex)
                    appendDouble(out, v.complex && row < v.imag.size() ? v.imag[row] : 0.0);
            }
        }
    }
    return out;
}

bool writeFileAtomically(const std::string& nativePath, const std::string& contents, std::string& error)
{
    const std::string temporary = nativePath + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), nativePath.c_str()) != 0) {
        error = "cannot write " + nativePath + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace engine
