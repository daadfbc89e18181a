// What the suite can do so far, shown end to end on the pieces that exist:
// a symbol library file written and read back through the compound-file
// wrapper, SPICE and engineering numbers, and the programs' mailbox block.
#include "common/eng_number.h"
#include "common/ipc_billboard.h"
#include "common/spice_number.h"
#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "symbols/qe_ole_storage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns the exit code as well as printing, so that a failing step can end main with a single
// return.
int fail(const char* what)
{
    std::fprintf(stderr, "demo: %s\n", what);
    return 1;
}

} // namespace

constexpr char kUsage[] = "usage: foundation_demo [INSTALL-ROOT]\n"
                          "Shows the suite's foundations end to end: a symbol library written and read\n"
                          "back, SPICE and engineering numbers, and the programs' mailbox block.\n"
                          "INSTALL-ROOT defaults to the current folder. Exit codes: 0 shown, 1 a step failed.\n";

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An argument that begins with a dash is refused, so that a mistyped option is not taken for
    // the install root.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    fs::path root = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    // The process number in the name keeps two demos that run at once out of each other's folder.
    fs::path work = fs::temp_directory_path() / ("korvalen-demo-" + std::to_string(::getpid()));
    fs::create_directories(work);
    std::string library = (work / "demo.sym").string();

    std::printf("Install root: %s\n", root.string().c_str());

    // A symbol library: one stream per symbol, names compared without case.
    {
        CQeOleStorage storage;
        if (!storage.Create(library, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_CREATE))
            return fail("cannot create the library");
        for (const char* name : {"r", "c", "d.1"}) {
            auto stream = storage.OpenStream("", name, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE);
            if (!stream)
                return fail("cannot create a stream");
            // The body is written without a closing null, since size() does not count it: "symbol
            // r" makes eight bytes.
            std::string body = std::string("symbol ") + name;
            stream->write(body.data(), body.size());
        }
        // The library was opened with STGM_SHARE_EXCLUSIVE, so it is closed before the next block
        // opens the same file for reading.
        storage.Close();
    }
    {
        CQeOleStorage storage;
        if (!storage.Open(library, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE))
            return fail("cannot open the library");
        // Asks for "R" where "r" was stored, to show that case does not matter, and for "x", which
        // was never stored, to show a miss.
        std::printf("Library %s holds \"R\": %s, \"x\": %s\n", library.c_str(),
                    storage.StreamExists("R") ? "yes" : "no", storage.StreamExists("x") ? "yes" : "no");
    }

    // Numbers as the netlist and the dialogs write them.
    std::printf("SPICE numbers:");
    // In SPICE MEG is a million while M alone is milli, so 10MEG means 1e7; 4.7k means 4700.
    for (const char* text : {"4.7k", "10MEG", "1.5e-9", "100n", "2.2u"}) {
        // Starts at 0 for each text, so a parse that sets nothing cannot show the number before
        // it.
        double v = 0;
        ParseSpiceValue(text, v);
        std::string out;
        FormatSpiceValue(kBrowserExtraDecimals, out, v);
        std::printf("  %s -> %s", text, out.c_str());
    }
    std::printf("\nEngineering numbers:");
    // The values run from -4.7e-9 to 2.2e6, so that small, large and negative numbers are each
    // shown.
    for (double v : {1234.0, 0.0125, -4.7e-9, 2.2e6})
        std::printf("  %s", FormatEngNumberStr(v, 3, false).c_str());
    std::printf("\n");

    // The mailbox the programs share.
    IpcBillboard billboard;
    auto opened = billboard.open();
    // The launcher byte is read only once the mailbox is open; otherwise the message is printed
    // and the demo goes on.
    if (opened.ok())
        std::printf("Mailbox \"%s\": %zu bytes, launcher present byte = %u\n", std::string(IpcBillboard::kName).c_str(),
                    IpcBillboard::kSize, static_cast<unsigned>(billboard.byte(IpcBillboard::kLauncherPresent)));
    else
        std::printf("Mailbox could not be opened: %s\n", opened.message.c_str());
    billboard.release();

    // Both storage objects ended with their blocks above, before the folder that holds their
    // library is removed.
    fs::remove_all(work);
    std::printf("The schematic editor draws, edits and simulates the examples: %s/dv/Drav5 <drawing>\n",
                root.string().c_str());
    return 0;
}
