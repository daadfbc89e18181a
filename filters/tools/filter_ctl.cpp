#include "filters/tools/filter_ctl.h"

#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image_reader.h"
#include "platform/automation.h"
#include "platform/dispatch_client.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace filters {

namespace {

constexpr const char* kUsage = "usage: filterctl PROGID SOURCE plots\n"
                               "       filterctl PROGID SOURCE vectors PLOT [--filters NAME,NAME...]\n"
                               "       filterctl PROGID SOURCE data PLOT X Y [--start N] [--count N]\n"
                               "\n"
                               "Reads waveforms through an import filter, as the waveform viewer does.\n"
                               "PROGID   the filter, e.g. Trova.PellmarkFilter (output listings),\n"
                               "         Trova.DorrikFilter (CSDF files), Trova.VistrelFilter\n"
                               "         (oscilloscope), Trova.MirrelFilter (running simulation)\n"
                               "SOURCE   the file to load; \"-\" loads without a name (instruments, the\n"
                               "         running simulation)\n"
                               "plots    lists the source's plots\n"
                               "vectors  lists a plot's vectors with their marks (complex, test point,\n"
                               "         scale); --filters chooses the name categories (default: the\n"
                               "         filter's recommended ones)\n"
                               "data     prints the points of Y against X (\"*\" for the plot's scale),\n"
                               "         read in blocks of 100000; --start and --count read one range\n"
                               "\n"
                               "Exit codes: 0 done, 2 bad command line, 3 no such filter, 4 the filter\n"
                               "refused (its message is shown), 5 unreadable data from the filter.\n";

// The viewer reads vectors in blocks of this many points.
constexpr std::int32_t kBlockPoints = 100000;

struct Command {
    std::string prog_id, source, action, plot, x, y;
    std::optional<std::string> categories;
    std::optional<std::int32_t> start, count;
};

std::optional<std::int32_t> parse_count(const std::string& text)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// The positional words and options; nullopt (after the message) when the
// command line is not one filterctl takes.
std::optional<Command> parse(const std::vector<std::string>& args, std::ostream& err)
{
    std::vector<std::string> words;
    Command c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if ((a == "--filters" || a == "--start" || a == "--count") && !has_value) {
            err << "filterctl: " << a << " needs a value\n";
            return std::nullopt;
        }
        if (a == "--filters") {
            c.categories = args[++i];
        } else if (a == "--start" || a == "--count") {
            const std::optional<std::int32_t> n = parse_count(args[++i]);
            if (!n) {
                err << "filterctl: " << a << " takes a number of points, not \"" << args[i] << "\"\n";
                return std::nullopt;
            }
            (a == "--start" ? c.start : c.count) = n;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            err << "filterctl: unknown option " << a << "\n";
            return std::nullopt;
        } else {
            words.push_back(a);
        }
    }
    const std::size_t wanted = words.size() < 3        ? 0
                               : words[2] == "plots"   ? 3
                               : words[2] == "vectors" ? 4
                               : words[2] == "data"    ? 6
                                                       : 0;
    if (wanted == 0 || words.size() != wanted) {
        err << kUsage;
        return std::nullopt;
    }
    c.prog_id = words[0];
    c.source = words[1] == "-" ? "" : words[1];
    c.action = words[2];
    if (wanted >= 4)
        c.plot = words[3];
    if (wanted == 6) {
        c.x = words[4];
        c.y = words[5];
    }
    return c;
}

// The filter's calls through the client, and its refusals as messages.
class FilterSession {
public:
    FilterSession(std::shared_ptr<platform::Dispatch> filter, std::ostream& err) : err_(err)
    {
        filter_.AttachDispatch(std::move(filter));
    }

    // False (after the filter's message) when it refused.
    bool check(std::int32_t code)
    {
        if (code == kFilterOk)
            return true;
        const std::string_view text = ImportFilterCodeText(code);
        err_ << "**** ERROR: " << (text.empty() ? "the filter failed" : text) << " **** (code " << code << ")\n";
        return false;
    }
    platform::CImportFilterDriver& filter() { return filter_; }

private:
    platform::CImportFilterDriver filter_;
    std::ostream& err_;
};

std::string categories_list(std::string names)
{
    for (char& c : names)
        if (c == ',')
            c = '\n';
    return names;
}

// The categories the filter recommends, as SetFilters takes them: every
// usable one whose recommendation is not "F", as the viewer preselects them.
std::string recommended_categories(const std::string& usable, const std::string& recommended)
{
    std::string chosen;
    const std::vector<std::string_view> names = SplitFilterList(usable);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i >= recommended.size() || recommended[i] != 'F')
            chosen.append(chosen.empty() ? "" : "\n").append(names[i]);
    return chosen;
}

void print_vectors(const std::string& list, std::ostream& out)
{
    for (const std::string_view item : SplitFilterList(list)) {
        const VectorEntry entry = SplitVectorListEntry(item);
        if (entry.name.empty())
            continue;
        out << entry.name;
        const char* separator = "\t";
        for (const auto& [bit, word] :
             {std::pair{kVectorFlagComplex, "complex"}, std::pair{kVectorFlagTestPoint, "test point"},
              std::pair{kVectorFlagScale, "scale"}})
            if (entry.flags & bit) {
                out << separator << word;
                separator = ", ";
            }
        out << '\n';
    }
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

void print_value(std::ostream& out, const PlotImageReader::Axis& axis, std::size_t i)
{
    out << number(axis.real(i));
    if (axis.complex)
        out << ',' << number(axis.imag(i));
}

// Prints one block's points; the header before the first block.
void print_block(const PlotImageReader& image, bool first, std::ostream& out)
{
    const PlotImageReader::Axis& x = image.axis(0);
    const PlotImageReader::Axis& y = image.axis(1);
    if (first) {
        out << "# source: " << image.source() << "\n# plot: " << image.plotName() << " (" << image.plotType()
            << ")\n# date: " << image.date() << '\n';
        out << "# " << x.name << " [unit " << x.unitCode << "]\t" << y.name << " [unit " << y.unitCode << "]\n";
    }
    const std::size_t n = std::min<std::size_t>(x.count, y.count);
    for (std::size_t i = 0; i < n; ++i) {
        print_value(out, x, i);
        out << '\t';
        print_value(out, y, i);
        out << '\n';
    }
}

// One GetVectorData call; the number of points it gave, or -1 (after the
// message) when it failed.
std::int64_t read_block(FilterSession& session, const Command& c, std::int32_t start, std::int32_t count, bool first,
                        std::ostream& out, std::ostream& err, int& exit_code)
{
    DataObjectSlot slot;
    const std::int32_t code = session.filter().GetVectorData(c.plot, c.x, c.y, "", start, count, slot);
    if (!session.check(code)) {
        exit_code = kCtlFilterError;
        return -1;
    }
    if (!slot) {
        err << "filterctl: the filter gave no data\n";
        exit_code = kCtlBadData;
        return -1;
    }
    const std::string block =
        slot->call("GetData", {platform::Variant::fromString(std::string(kPlotImageMimeType))}).toString();
    PlotImageReader image;
    if (!image.open(block) || !image.axis(0).inUse || !image.axis(1).inUse) {
        err << "filterctl: the filter's data cannot be read: "
            << (image.error().empty() ? "an axis is missing" : image.error()) << '\n';
        exit_code = kCtlBadData;
        return -1;
    }
    print_block(image, first, out);
    return image.axis(1).count;
}

// What a plot offers, asked for in the order in which the viewer fills its
// menus when a plot is chosen: Vectors, GetVectorLength, UsableModifiers,
// UsableFilters and RecommendedFilters; then the chosen categories go to
// SetFilters and the vectors are listed again under them. A filter may
// rely on that order (an oscilloscope reads only a channel that its last
// list reported as on).
struct PlotMenus {
    std::string vectors; // under the chosen categories
    std::int32_t length = 0;
};

// False (after the filter's message) when the filter refuses the plot.
bool open_plot(FilterSession& session, const Command& c, PlotMenus& menus)
{
    platform::CImportFilterDriver& filter = session.filter();
    if (!session.check(filter.Vectors(c.plot, menus.vectors)))
        return false;
    menus.length = filter.GetVectorLength(c.plot);
    filter.UsableModifiers(c.plot);
    const std::string usable = filter.UsableFilters();
    const std::string recommended = filter.RecommendedFilters();
    filter.SetFilters(c.categories ? categories_list(*c.categories) : recommended_categories(usable, recommended));
    return session.check(filter.Vectors(c.plot, menus.vectors));
}

// The plot's points in blocks from 0 until the length the filter gave (or
// a block that holds fewer points than asked for), or the one range asked
// for.
int print_data(FilterSession& session, const Command& c, std::int32_t length, std::ostream& out, std::ostream& err)
{
    int exit_code = kCtlOk;
    if (c.start || c.count)
        return read_block(session, c, c.start.value_or(0), c.count.value_or(kWholeVector), true, out, err, exit_code) <
                       0
                   ? exit_code
                   : kCtlOk;
    if (length <= 0) {
        err << "filterctl: the filter gives the plot \"" << c.plot << "\" no points (its length is " << length << ")\n";
        return kCtlFilterError;
    }
    for (std::int32_t start = 0;; start += kBlockPoints) {
        const std::int64_t got = read_block(session, c, start, kBlockPoints, start == 0, out, err, exit_code);
        if (got < 0)
            return exit_code;
        if (got < kBlockPoints || length - start <= kBlockPoints)
            return kCtlOk;
    }
}

// The calls of the viewer's order: SetBasePath, Load, GetSource, Plots, the
// plot's menus, then the command's own.
int run_command(const Command& c, const std::shared_ptr<platform::Dispatch>& filter, std::ostream& out,
                std::ostream& err)
{
    FilterSession session(filter, err);
    platform::CImportFilterDriver& filter_driver = session.filter();
    std::error_code no_folder;
    filter_driver.SetBasePath(std::filesystem::current_path(no_folder).string());
    if (!session.check(filter_driver.Load(c.source)))
        return kCtlFilterError;
    if (filter_driver.GetSource().empty()) {
        err << "filterctl: the filter has no source after loading\n";
        return kCtlFilterError;
    }
    std::string plots;
    if (!session.check(filter_driver.Plots(plots)))
        return kCtlFilterError;
    if (c.action == "plots") {
        out << plots << (plots.empty() || plots.back() == '\n' ? "" : "\n");
        return kCtlOk;
    }
    PlotMenus menus;
    if (!open_plot(session, c, menus))
        return kCtlFilterError;
    if (c.action == "vectors") {
        print_vectors(menus.vectors, out);
        return kCtlOk;
    }
    return print_data(session, c, menus.length, out, err);
}

} // namespace

int RunFilterCtl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return kCtlOk;
    }
    const std::optional<Command> command = parse(args, err);
    if (!command)
        return kCtlUsage;
    std::shared_ptr<platform::Dispatch> filter;
    try {
        filter = platform::createObject(command->prog_id);
    } catch (const platform::DispatchError& e) {
        err << "filterctl: cannot create the filter \"" << command->prog_id << "\": " << e.what() << '\n';
        return kCtlNoFilter;
    }
    if (!filter) {
        err << "filterctl: cannot create the filter \"" << command->prog_id << "\"\n";
        return kCtlNoFilter;
    }
    try {
        return run_command(*command, filter, out, err);
    } catch (const platform::DispatchError& e) {
        err << "filterctl: the filter's call failed: " << e.what() << '\n';
        return kCtlFilterError;
    }
}

} // namespace filters
