#include "texteditor/translator/pspice_convert.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "texteditor/translator/pspice_translator.h"

#include <ostream>
#include <sys/stat.h>

namespace texteditor {

namespace {

constexpr const char* kUsage = "Usage: pspice_convert [-o OUTPUT] INPUT\n"
                               "Translates the PSpice netlist INPUT into the suite's SPICE dialect.\n"
                               "The translated netlist goes to OUTPUT (standard output when none is given),\n"
                               "the report of what was translated, dropped or refused to standard error.\n"
                               "  -o, --output FILE  write the translated netlist to FILE\n"
                               "  -h, --help         show this text\n"
                               "Exit codes: 0 translated, 1 stopped at a line it cannot translate,\n"
                               "2 usage or file errors.\n";

// The longest netlist read: far beyond any model library, small enough that
// a stray device or image is refused before it is read.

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

// Reads the netlist into a line store, as the text editor opens it.
bool loadSource(const std::string& path, LineStore& store, std::string& error)
{
    const LoadResult loaded = store.LoadFile(path);
    if (!loaded.Loaded()) {
        error = "pspice_convert: " + loaded.message;
        return false;
    }
    return true;
}

// The messages of the translation, one per block, on the error stream.
class StreamReporter : public TranslationReporter {
public:
    explicit StreamReporter(std::ostream& err) : err_(err) {}
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        std::string shown;
        for (const char c : text) {
            if (c == '\r')
                continue;
            shown += c;
            if (c == '\n')
                shown += "  ";
        }
        err_ << caption + ": " + shown + "\n";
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
        text += "line " + std::to_string(entry.lineNumber) + ": " + fateWord(entry.fate);
        if (!entry.reason.empty())
            text += ": " + entry.reason;
        if (!entry.text.empty() && entry.text != entry.reason)
            text += ": " + entry.text;
        text += '\n';
    }
    text += "pspice_convert: " + std::to_string(report.statements) +
            " statements: " + std::to_string(report.translated) + " translated, " + std::to_string(dropped) +
            " dropped, " + std::to_string(report.unsupportedItems.size()) + " ignored items";
    if (!report.completed)
        text += "; stopped: " + report.stopMessage;
    text += '\n';
    err << text;
}

} // namespace

int RunPspiceConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    ConvertOptions options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        err << error << "\n" << kUsage;
        return kConvertUsageOrFile;
    }
    if (options.help) {
        out << kUsage;
        return kConvertTranslated;
    }
    LineStore store;
    if (!loadSource(options.input, store, error)) {
        err << error << "\n";
        return kConvertUsageOrFile;
    }
    LineStoreStatementSource source(store);
    VectorTarget target;
    StreamReporter reporter(err);
    PSpiceTranslator translator(reporter);
    const bool translated = translator.TranslateLines(source, target);
    std::string text;
    for (std::string& line : target.lines) {
        text += line;
        text += '\n';
        std::string().swap(line);
    }
    if (options.output.empty()) {
        out << text;
    } else {
        try {
            platform::writeWholeFileAtomic(options.output, text.data(), text.size());
        } catch (const std::exception& failure) {
            err << "pspice_convert: cannot write " << options.output << ": " << failure.what() << "\n";
            return kConvertUsageOrFile;
        }
    }
    writeReport(translator.Report(), err);
    return translated ? kConvertTranslated : kConvertStopped;
}

} // namespace texteditor
