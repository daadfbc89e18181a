// Glyphmend: converts symbols of the old binary format into a symbol library.
// Each log line goes to standard output; messages and questions go to
// standard error (questions are answered No unless --convert-target).
#include "platform/message_service.h"
#include "symconvert/glyphmend_doc.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// Goes to standard output for --help and to standard error after a wrong command line. The exit
// codes named in it must stay in step with ExitCode.
constexpr char kUsage[] = "usage: Glyphmend [--library] [--convert-target] TARGET.sym OLD-FILE...\n"
                          "\n"
                          "Converts symbols of the old binary format into the symbol library TARGET.sym\n"
                          "(created when missing), one stream per symbol. Streams already in the\n"
                          "library are never overwritten.\n"
                          "\n"
                          "  (default)         OLD-FILE... are old single-symbol files; each becomes the\n"
                          "                    stream named after the file without folder and extension\n"
                          "  --library         OLD-FILE is one old symbol library; each entry becomes the\n"
                          "                    stream named by its code (R1 becomes R.1)\n"
                          "  --convert-target  a TARGET.sym that exists but is no compound file is\n"
                          "                    converted into one (its bytes kept in the stream CONTENTS);\n"
                          "                    without it such a target is refused\n"
                          "  --help            this text\n"
                          "\n"
                          "Exit codes: 0 converted (every symbol stored or found stored already);\n"
                          "1 conversion failed (the target cannot be opened or written, a symbol could\n"
                          "not be stored, or nothing was converted); 2 wrong command line; 3 the\n"
                          "--library input is no old symbol library.\n";

// The values are part of the command line's contract with calling scripts, so an existing number
// must keep its meaning.
enum ExitCode { kConverted = 0, kFailed = 1, kUsageError = 2, kNotOldLibrary = 3 };

// Messages to standard error; a question is answered Yes only when allowed.
class ConsoleMessages : public platform::MessageService {
public:
    explicit ConsoleMessages(bool answerYes) : answerYes_(answerYes) {}
    // The title is dropped, as each line already starts with the program's name. The style also
    // carries bits other than the buttons, so it is masked before the comparison: YesNo combined
    // with an icon is still seen as a question. Styles without Yes and No get the platform's
    // default answer.
    int show(const std::string& text, const std::string&, std::uint32_t style) override
    {
        std::cerr << "Glyphmend: " << text << "\n";
        const std::uint32_t buttons = style & platform::mb::ButtonMask;
        if (buttons == platform::mb::YesNo || buttons == platform::mb::YesNoCancel)
            return answerYes_ ? platform::id::Yes : platform::id::No;
        return platform::defaultAnswer(style);
    }
    void beep(std::uint32_t) override {}
    void tone(unsigned, unsigned) override {}

private:
    bool answerYes_;
};

struct Options {
    bool library = false;
    bool convertTarget = false;
    std::string target;
    std::vector<std::string> inputs;
};

// False after a message when the command line is wrong.
bool ParseOptions(int argc, char** argv, Options& options)
{
    // Starts at 1 to pass over the program name. Options may stand anywhere, so "--library T.sym
    // old.lib" and "T.sym old.lib --library" mean the same.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Of the arguments starting with "-", a lone "-" is taken as a file name, because the
        // unknown-option test asks for more than one character.
        if (arg == "--library")
            options.library = true;
        else if (arg == "--convert-target")
            options.convertTarget = true;
        else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "Glyphmend: unknown option " << arg << "\n";
            return false;
        } else if (options.target.empty())
            options.target = arg;
        else
            options.inputs.push_back(arg);
    }
    if (options.target.empty() || options.inputs.empty()) {
        std::cerr << "Glyphmend: a target library and at least one old file are needed\n";
        return false;
    }
    // main passes only the first input to ConvertLibraryFile, so further ones would be dropped
    // without a word.
    if (options.library && options.inputs.size() != 1) {
        std::cerr << "Glyphmend: --library converts exactly one old library\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Looked for in a pass of its own, because ParseOptions would refuse --help as an unknown
    // option; this way help is given even when the rest of the line is wrong.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return kConverted;
        }
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << kUsage;
        return kUsageError;
    }
    // The service is registered by address, so the object must live until it is unregistered
    // below, after the conversion.
    ConsoleMessages messages(options.convertTarget);
    platform::setMessageService(&messages);
    symconvert::CGlyphmendDoc doc;
    // Prints each line as the conversion logs it, not the whole log at the end.
    doc.SetLineListener([](const std::string& line) { std::cout << line << "\n"; });
    const symconvert::ConversionOutcome outcome = options.library
                                                      ? doc.ConvertLibraryFile(options.inputs.front(), options.target)
                                                      : doc.ConvertSymbolFiles(options.inputs, options.target);
    platform::setMessageService(nullptr);
    std::cout.flush();
    // Failed leaves the switch for the shared return below, which also gives the function a result
    // for a value outside the enumeration.
    switch (outcome) {
    case symconvert::ConversionOutcome::Finished: return kConverted;
    case symconvert::ConversionOutcome::NotOldLibrary: return kNotOldLibrary;
    case symconvert::ConversionOutcome::Failed: break;
    }
    return kFailed;
}
