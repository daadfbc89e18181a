// symlib_build: writes the built-in symbol library from its sources.
//
//   symlib_build OUTPUT.sym SOURCE.txt...
//
// Each source file becomes the stream named after the file (without ".txt"),
// so "q.2.txt" becomes the symbol "q.2". The library is written to a
// temporary name next to the output and renamed over it when complete.
#include "platform/compound_file.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/tools/symlib_source.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    constexpr char kUsage[] = "usage: symlib_build OUTPUT.sym SOURCE.txt...\n"
                              "Writes the symbol library OUTPUT.sym, one symbol a source file, named\n"
                              "after the file without \".txt\".\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc < 3) {
        std::cerr << kUsage;
        return 2;
    }
    const fs::path output = argv[1];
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
        for (int i = 2; i < argc; ++i) {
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
