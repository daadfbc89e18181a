#include "filters/tools/filter_ctl.h"

#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image_reader.h"
#include "platform/automation.h"
#include "platform/dispatch_client.h"
#include "platform/text.h"

#include <algorithm>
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
                               "         scale); --filters chooses the name categories by the filter's\n"
                               "         names (default: the filter's recommended ones; a name the\n"
                               "         filter does not have is refused with the names it has)\n"
                               "data     prints the points of Y against X (\"*\" for the plot's scale),\n"
                               "         read in blocks of 100000; --start and --count read one range\n"
                               "\n"
                               "Each command asks the filter what the viewer asks before it (the plots,\n"
                               "then the plot's vectors, length and categories), so none needs another\n"
                               "before it.\n"
                               "\n"
                               "Exit codes: 0 done, 2 bad command line, 3 no such filter, 4 the filter\n"
                               "refused or gave no data, or the source has no such plot or no points in\n"
                               "it (the message says which), 5 unreadable data from the filter.\n";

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
    if (c.categories && words[2] != "vectors") {
        err << "filterctl: --filters is for the vectors command\n";
        return std::nullopt;
    }
    if ((c.start || c.count) && words[2] != "data") {
        err << "filterctl: --start and --count are for the data command\n";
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

// The viewer's text for a code, or ours where the viewer shows none.
std::string_view code_text(std::int32_t code)
{
    if (const std::string_view text = ImportFilterCodeText(code); !text.empty())
        return text;
    switch (code) {
    case kFilterNoXName: return "No x vector was named.";
    case kFilterZAxisHeader: return "Setting up z-axis vector header.";
    case kFilterNoSweepVariable: return "A section of the file has no sweep variable.";
    case kFilterCancelled: return "No source was chosen (a file filter needs the file's name).";
    default: return "the filter failed";
    }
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
        err_ << "**** ERROR: " << code_text(code) << " **** (code " << code << ")\n";
        return false;
    }
    platform::CImportFilterDriver& filter() { return filter_; }

private:
    platform::CImportFilterDriver filter_;
    std::ostream& err_;
};

// Items joined by a separator ("\n" for a list the filter takes, ", " for
// a message).
template <typename Items>
std::string joined(const Items& items, std::string_view separator)
{
    std::string text;
    for (const auto& item : items)
        text.append(text.empty() ? "" : separator).append(item);
    return text;
}

// The names of --filters: separated by commas, blanks around them dropped.
std::vector<std::string> named_categories(const std::string& option)
{
    std::vector<std::string> names;
    for (std::size_t from = 0; from <= option.size();) {
        const std::size_t comma = std::min(option.find(',', from), option.size());
        if (std::string name = platform::trimmed(std::string_view(option).substr(from, comma - from)); !name.empty())
            names.push_back(std::move(name));
        from = comma + 1;
    }
    return names;
}

// The categories the filter recommends: every usable one whose
// recommendation is not "F", as the viewer preselects them.
std::vector<std::string> recommended_categories(const std::vector<std::string_view>& usable,
                                                const std::string& recommended)
{
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < usable.size(); ++i)
        if (i >= recommended.size() || recommended[i] != 'F')
            chosen.emplace_back(usable[i]);
    return chosen;
}

bool lists_vector(const std::string& list, std::string_view name)
{
    for (const std::string_view item : SplitFilterList(list))
        if (platform::equalsNoCase(SplitVectorListEntry(item).name, name))
            return true;
    return false;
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

// What a plot offers, asked for in the order in which the viewer fills its
// menus when a plot is chosen: Vectors, GetVectorLength, UsableModifiers,
// UsableFilters and RecommendedFilters; then the chosen categories go to
// SetFilters and the vectors are listed again under them. A filter may
// rely on that order (an oscilloscope reads only a channel that its last
// list reported as on).
struct PlotMenus {
    std::string vectors; // under the chosen categories
    std::int32_t length = 0;
    std::vector<std::string> categories, chosen;
};

// After a refused data call: a requested name that the plot's list lacks is
// most likely misspelt, so each such name is told, and where the names are.
void explain_refusal(const Command& c, const PlotMenus& menus, std::ostream& err)
{
    for (const std::string& name : {c.x, c.y})
        if (name != "*" && !lists_vector(menus.vectors, name))
            err << "filterctl: \"" << name << "\" is not among the vectors that \"filterctl " << c.prog_id << ' '
                << (c.source.empty() ? "-" : c.source) << " vectors " << c.plot << "\" lists\n";
}

// One GetVectorData call; the number of points it gave, or -1 (after the
// message) when it failed.
std::int64_t read_block(FilterSession& session, const Command& c, const PlotMenus& menus, std::int32_t start,
                        std::int32_t count, bool first, std::ostream& out, std::ostream& err, int& exit_code)
{
    DataObjectSlot slot;
    const std::int32_t code = session.filter().GetVectorData(c.plot, c.x, c.y, "", start, count, slot);
    if (!session.check(code)) {
        explain_refusal(c, menus, err);
        exit_code = kCtlFilterError;
        return -1;
    }
    // No object with success is how a filter declines a name it has no
    // data for (an oscilloscope's channel that is off).
    if (!slot) {
        err << "filterctl: the filter gave no data\n";
        explain_refusal(c, menus, err);
        exit_code = kCtlFilterError;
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

// Fills menus; kCtlOk, or the exit code after the message when the filter
// refuses the plot or --filters names a category the filter does not have.
int open_plot(FilterSession& session, const Command& c, PlotMenus& menus, std::ostream& err)
{
    platform::CImportFilterDriver& filter = session.filter();
    if (!session.check(filter.Vectors(c.plot, menus.vectors)))
        return kCtlFilterError;
    menus.length = filter.GetVectorLength(c.plot);
    filter.UsableModifiers(c.plot);
    const std::string usable = filter.UsableFilters();
    const std::vector<std::string_view> usable_names = SplitFilterList(usable);
    menus.categories.assign(usable_names.begin(), usable_names.end());
    menus.chosen = c.categories ? named_categories(*c.categories)
                                : recommended_categories(usable_names, filter.RecommendedFilters());
    for (const std::string& name : menus.chosen)
        if (std::find(menus.categories.begin(), menus.categories.end(), name) == menus.categories.end()) {
            err << "filterctl: the filter has no category \"" << name << "\"; "
                << (menus.categories.empty() ? "it has none" : "its categories: " + joined(menus.categories, ", "))
                << '\n';
            return kCtlUsage;
        }
    filter.SetFilters(joined(menus.chosen, "\n"));
    return session.check(filter.Vectors(c.plot, menus.vectors)) ? kCtlOk : kCtlFilterError;
}

// Lists the plot's vectors; an empty list says why on err.
void print_vectors(const Command& c, const PlotMenus& menus, std::ostream& out, std::ostream& err)
{
    bool any = false;
    for (const std::string_view item : SplitFilterList(menus.vectors)) {
        const VectorEntry entry = SplitVectorListEntry(item);
        if (entry.name.empty())
            continue;
        any = true;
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
    if (!any)
        err << "filterctl: the plot \"" << c.plot << "\" lists no vectors of the categories chosen ("
            << (menus.chosen.empty() ? "none" : joined(menus.chosen, ", "))
            << "); the filter's categories: " << (menus.categories.empty() ? "none" : joined(menus.categories, ", "))
            << '\n';
}

// The plot's points in blocks from 0 until the length the filter gave (or
// a block that holds fewer points than asked for), or the one range asked
// for.
int print_data(FilterSession& session, const Command& c, const PlotMenus& menus, std::ostream& out, std::ostream& err)
{
    int exit_code = kCtlOk;
    if (c.start || c.count)
        return read_block(session, c, menus, c.start.value_or(0), c.count.value_or(kWholeVector), true, out, err,
                          exit_code) < 0
                   ? exit_code
                   : kCtlOk;
    if (menus.length <= 0) {
        err << "filterctl: the filter gives the plot \"" << c.plot << "\" no points (its length is " << menus.length
            << ")\n";
        return kCtlFilterError;
    }
    for (std::int32_t start = 0;; start += kBlockPoints) {
        const std::int64_t got = read_block(session, c, menus, start, kBlockPoints, start == 0, out, err, exit_code);
        if (got < 0)
            return exit_code;
        if (got < kBlockPoints || menus.length - start <= kBlockPoints)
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
    const std::vector<std::string_view> plot_names = SplitFilterList(plots);
    if (c.action == "plots") {
        out << plots << (plots.empty() || plots.back() == '\n' ? "" : "\n");
        return kCtlOk;
    }
    // Only a listed plot, as the viewer offers only those: a CSDF file's
    // filter would read its first plot for any other name.
    if (std::find(plot_names.begin(), plot_names.end(), c.plot) == plot_names.end()) {
        err << "filterctl: the source has no plot \"" << c.plot
            << "\"; its plots: " << (plot_names.empty() ? "none" : joined(plot_names, ", ")) << '\n';
        return kCtlFilterError;
    }
    PlotMenus menus;
    if (const int exit_code = open_plot(session, c, menus, err); exit_code != kCtlOk)
        return exit_code;
    if (c.action == "vectors") {
        print_vectors(c, menus, out, err);
        return kCtlOk;
    }
    return print_data(session, c, menus, out, err);
}

} // namespace

int RunFilterCtl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if ((args.size() == 1 && args[0] == "-h") || std::find(args.begin(), args.end(), "--help") != args.end()) {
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
