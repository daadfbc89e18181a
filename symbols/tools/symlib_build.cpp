// symlib_build: writes the built-in symbol library from its sources.
//
//   symlib_build OUTPUT.sym [--boxes N] SOURCE.txt...
//
// Each source file becomes the stream named after the file (without ".txt"),
// so "q.2.txt" becomes the symbol "q.2". "--boxes N" adds the generic box
// symbols "01pin" to "NNpin" (N at most 99): a subcircuit of that many pins
// imported into a model library names the symbol of its pin count (larger
// boxes are built by the readers of a library that has "01pin"). The
// library is written to a temporary name next to the output and renamed over
// it when complete.
#include "platform/compound_file.h"
#include "symbols/box_symbol.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/tools/symlib_source.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxBoxPins = 99;

// The box of `pins` pins named 1 to pins, stored as "NNpin".
bool SaveGenericBox(CQeOleStorage& library, int pins)
{
    const std::unique_ptr<symbols::CDravSymbol> symbol = symbols::MakeGenericBoxSymbol(pins);
    return symbol && symbol->SaveToLibrary(library, symbols::GenericBoxSymbolName(pins));
}

} // namespace

int main(int argc, char** argv)
{
    constexpr char kUsage[] = "usage: symlib_build OUTPUT.sym [--boxes N] SOURCE.txt...\n"
                              "Writes the symbol library OUTPUT.sym, one symbol a source file, named\n"
                              "after the file without \".txt\"; --boxes N adds the box symbols \"01pin\"\n"
                              "to \"NNpin\" (N from 1 to 99).\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc < 3) {
        std::cerr << kUsage;
        return 2;
    }
    const fs::path output = argv[1];
    int firstSource = 2;
    int boxes = 0;
    if (std::string(argv[2]) == "--boxes") {
        char* end = nullptr;
        boxes = argc > 3 ? static_cast<int>(std::strtol(argv[3], &end, 10)) : 0;
        if (boxes < 1 || boxes > kMaxBoxPins || end == nullptr || *end != '\0') {
            std::cerr << kUsage;
            return 2;
        }
        firstSource = 4;
    }
    const fs::path temporary = output.string() + ".tmp";
    std::error_code ec;
    fs::remove(temporary, ec);
    {
        CQeOleStorage library;
        if (!library.Create(temporary.string(), platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE |
                                                    platform::STGM_CREATE | platform::STGM_TRANSACTED)) {
            std::cerr << "symlib_build: cannot create " << temporary << "\n";
            return 1;
        }
        for (int pins = 1; pins <= boxes; ++pins) {
            if (!SaveGenericBox(library, pins)) {
                std::cerr << "symlib_build: cannot write the box symbol of " << pins << " pins\n";
                return 1;
            }
        }
        for (int i = firstSource; i < argc; ++i) {
            const fs::path source = argv[i];
            std::ifstream in(source, std::ios::binary);
            if (!in) {
                std::cerr << "symlib_build: cannot read " << source << "\n";
                return 1;
            }
            std::ostringstream text;
            text << in.rdbuf();
            std::string name = source.filename().string();
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                name.resize(name.size() - 4);
            try {
                auto symbol = symbols::ParseSymbolSource(text.str());
                if (!symbol->SaveToLibrary(library, name)) {
                    std::cerr << "symlib_build: cannot write the symbol " << name << "\n";
                    return 1;
                }
            } catch (const symbols::SymbolSourceError& e) {
                std::cerr << source.string() << ": " << e.what() << "\n";
                return 1;
            }
        }
        if (!library.Commit() || !library.Close()) {
            std::cerr << "symlib_build: cannot write " << temporary << "\n";
            return 1;
        }
    }
    fs::rename(temporary, output, ec);
    if (ec) {
        std::cerr << "symlib_build: cannot rename to " << output << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
