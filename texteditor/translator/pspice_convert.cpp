#include "texteditor/translator/pspice_convert.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "texteditor/translator/pspice_translator.h"

#include <cstdint>
#include <new>
#include <optional>
#include <ostream>
#include <sys/stat.h>

namespace texteditor {

namespace {

constexpr const char* kUsage = "Usage: pspice_convert [-o OUTPUT] INPUT\n"
                               "Translates the PSpice netlist or model library INPUT (at most 256 MB) into the\n"
                               "suite's SPICE dialect. The translated netlist goes to OUTPUT (standard output\n"
                               "when none is given), the report of what was translated, dropped or refused to\n"
                               "standard error. OUTPUT is written whole or not at all, never over INPUT, and\n"
                               "an existing OUTPUT is replaced only by a translation that refused nothing.\n"
                               "  -o, --output FILE  write the translated netlist to FILE\n"
                               "  -h, --help         show this text\n"
                               "Exit codes: 0 translated, 1 statements refused, 2 usage or file errors,\n"
                               "3 not enough memory.\n";

// The longest netlist read: far beyond any model library, small enough that
// a stray device or image is refused before it is read (a translation holds
// several times its input).
constexpr std::uint64_t kMaxInputBytes = 256ULL << 20;

struct ConvertOptions {
    bool help = false;
    std::string input;
    std::string output;
};

bool parseOptions(const std::vector<std::string>& args, ConvertOptions& options, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size()) {
                error = "pspice_convert: " + arg + " needs a file name";
                return false;
            }
            options.output = args[++i];
        } else if (arg.rfind("--output=", 0) == 0) {
            options.output = arg.substr(9);
        } else if (!arg.empty() && arg.front() == '-') {
            error = "pspice_convert: unknown option " + arg;
            return false;
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            error = "pspice_convert: one input file only";
            return false;
        }
    }
    if (!options.help && options.input.empty()) {
        error = "pspice_convert: no input file";
        return false;
    }
    return true;
}

// Why the files named cannot be used, before anything is read or written;
// empty when they can. An output that is the input (by another path or a
// link too) would lose the input, and one that is no regular file (a
// device) cannot be replaced by a file.
std::string filesRefusal(const ConvertOptions& options)
{
    struct stat input {};
    const bool inputFound = ::stat(options.input.c_str(), &input) == 0;
    if (inputFound && S_ISREG(input.st_mode) && static_cast<std::uint64_t>(input.st_size) > kMaxInputBytes)
        return "pspice_convert: " + options.input + " is too large to translate (" + std::to_string(input.st_size) +
               " bytes; the limit is " + std::to_string(kMaxInputBytes) + " bytes, 256 MB)";
    struct stat output {};
    if (options.output.empty() || ::stat(options.output.c_str(), &output) != 0)
        return {};
    if (inputFound && output.st_dev == input.st_dev && output.st_ino == input.st_ino)
        return "pspice_convert: the output " + options.output + " is the input file; name another output";
    if (!S_ISREG(output.st_mode))
        return "pspice_convert: the output " + options.output + " is not a regular file";
    return {};
}

// The most of one line of a message that the terminal shows, in bytes: a
// refused statement of megabytes is in the translation whole, as a comment.
constexpr std::size_t kShownLineBytes = 1000;

// A message as the terminal shows it: each further line indented, line-end
// CRs dropped, each line cut after kShownLineBytes bytes and the bytes that
// would drive the terminal escaped.
std::string shownText(std::string_view text)
{
    const std::vector<std::string> lines = ShownMessageLines(text, kShownLineBytes);
    std::string shown;
    for (std::size_t i = 0; i < lines.size(); ++i)
        shown += (i == 0 ? "" : "\n  ") + lines[i];
    return shown;
}

// The messages of the translation, one per block, on the error stream.
class StreamReporter : public TranslationReporter {
public:
    explicit StreamReporter(std::ostream& err) : err_(err) {}
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        err_ << shownText(caption + ": " + text) + "\n";
    }

private:
    std::ostream& err_;
};

const char* fateWord(StatementFate fate)
{
    switch (fate) {
    case StatementFate::Dropped: return "dropped";
    case StatementFate::Refused: return "refused";
    }
    return "";
}

// The report is built whole and written at once: the error stream is
// unbuffered, and a library of models can list thousands of lines.
void writeReport(const TranslationReport& report, std::ostream& err)
{
    int dropped = 0;
    std::string text;
    for (const ReportEntry& entry : report.entries) {
        dropped += entry.fate == StatementFate::Dropped;
        std::string line = "line " + std::to_string(entry.lineNumber) + ": " + fateWord(entry.fate);
        if (!entry.reason.empty())
            line += ": " + entry.reason;
        // A refusal's error line names the statement already.
        if (!entry.text.empty() && !entry.reason.ends_with(entry.text))
            line += ": " + entry.text;
        text += shownText(line) + '\n';
    }
    std::string summary = "pspice_convert: " + std::to_string(report.statements) +
                          " statements: " + std::to_string(report.translated) + " translated, " +
                          std::to_string(dropped) + " dropped, " + std::to_string(report.refused) + " refused, " +
                          std::to_string(report.unsupportedItems.size()) + " ignored items";
    if (!report.completed)
        summary += "; " + report.stopMessage;
    err << text + shownText(summary) + '\n';
}

// The translated lines as one text, each line released once copied.
std::string joinedText(std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (std::string& line : lines) {
        text += line;
        text += '\n';
        std::string().swap(line);
    }
    return text;
}

// Writes the translation to standard output or to the output file, through
// a temporary file beside it renamed into place (platform::
// writeWholeFileAtomic keeps an existing file's mode). An existing output
// is replaced only by a translation that refused nothing. False after a
// message.
bool writeTranslation(const ConvertOptions& options, const std::string& text, bool translated, std::ostream& out,
                      std::ostream& err)
{
    if (options.output.empty()) {
        out << text << std::flush;
        if (!out)
            err << "pspice_convert: cannot write the translation to standard output\n";
        return static_cast<bool>(out);
    }
    struct stat existing {};
    if (!translated && ::stat(options.output.c_str(), &existing) == 0) {
        err << shownText("pspice_convert: " + options.output +
                         " is left as it was: a translation that refused statements does not replace it") +
                   "\n";
        return true;
    }
    try {
        platform::writeWholeFileAtomic(options.output, text.data(), text.size());
    } catch (const std::exception& failure) {
        err << shownText("pspice_convert: cannot write " + options.output + ": " + failure.what()) + "\n";
        return false;
    }
    return true;
}

// Loads the input as the text editor opens it and translates it into the
// target; the source's store goes once translated, so that its memory
// serves the text written. An exit code, after a message, when the file
// cannot be loaded.
std::optional<int> translateFile(const std::string& input, PSpiceTranslator& translator, VectorTarget& target,
                                 std::ostream& err)
{
    LineStore store;
    const LoadResult loaded = store.LoadFile(input);
    if (!loaded.Loaded()) {
        err << shownText("pspice_convert: " + loaded.message) + "\n";
        return loaded.status == LoadStatus::OutOfMemory ? kConvertOutOfMemory : kConvertUsageOrFile;
    }
    LineStoreStatementSource source(store);
    translator.TranslateLines(source, target, SourceKindOfFileName(input));
    return std::nullopt;
}

int convert(const ConvertOptions& options, std::ostream& out, std::ostream& err)
{
    if (const std::string refusal = filesRefusal(options); !refusal.empty()) {
        err << shownText(refusal) + "\n";
        return kConvertUsageOrFile;
    }
    VectorTarget target;
    StreamReporter reporter(err);
    PSpiceTranslator translator(reporter);
    if (const std::optional<int> failure = translateFile(options.input, translator, target, err))
        return *failure;
    const bool translated = translator.Report().completed;
    if (!writeTranslation(options, joinedText(target.lines), translated, out, err))
        return kConvertUsageOrFile;
    writeReport(translator.Report(), err);
    return translated ? kConvertTranslated : kConvertRefused;
}

} // namespace

int RunPspiceConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    ConvertOptions options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        err << shownText(error) << "\n" << kUsage;
        return kConvertUsageOrFile;
    }
    if (options.help) {
        out << kUsage;
        return kConvertTranslated;
    }
    try {
        return convert(options, out, err);
    } catch (const std::bad_alloc&) {
        // Nothing is allocated for this message: memory has run out.
        err << "pspice_convert: not enough memory to translate " << options.input << "\n";
        return kConvertOutOfMemory;
    }
}

} // namespace texteditor
