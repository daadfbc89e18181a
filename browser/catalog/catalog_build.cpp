// Writes "index.@@@" and "dbase.@@@" of the model libraries named on the
// command line into a folder of the install root. Usage:
//   catalog_build <root folder> <library.lib>...
// Every library is listed as "..\pr\<file name>" with the built-in generic
// symbol library "..\dv\symlib.sym".
#include "browser/catalog/catalog_writer.h"
#include "platform/byte_stream.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// The bytes go to a neighbouring ".new" file that is renamed over the target only after the write
// succeeded, so a failed write leaves the old catalogue file as it was. False means that the write
// or the rename failed.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    const std::filesystem::path temporary = path.string() + ".new";
    {
        // The inner block ends the stream's life, and so closes the file, before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr char kUsage[] = "usage: catalog_build ROOT-FOLDER LIBRARY.lib...\n"
                              "Writes the part index (index.@@@) and part database (dbase.@@@) of the\n"
                              "model libraries into ROOT-FOLDER.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc < 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<browser::catalog::CatalogPart> parts;
    for (int i = 2; i < argc; ++i) {
        std::string text;
        try {
            // A throw here ends the run before either catalogue file is written.
            const auto bytes = platform::readWholeFile(argv[i]);
            text.assign(bytes.begin(), bytes.end());
        } catch (const std::exception&) {
            std::cerr << "Error opening file:\n" << argv[i] << "\n";
            return 1;
        }
        // The folder given on the command line is dropped: "work/bipolar.lib" is stored as
        // "\pr\bipolar.lib", and the ".." on the first line of the index goes before it when the
        // entry is read.
        const std::string stored = "\\pr\\" + std::filesystem::path(argv[i]).filename().string();
        auto found = browser::catalog::ReadLibraryParts(text, stored, "\\dv\\symlib.sym");
        parts.insert(parts.end(), found.begin(), found.end());
    }
    std::string database, problem;
    // The database is built before any file is written, so parts that do not fit its format leave
    // both files on disk untouched.
    if (!browser::catalog::WriteDatabase(parts, database, problem)) {
        std::cerr << "catalog_build: " << problem << "\n";
        return 1;
    }
    const std::filesystem::path root(argv[1]);
    if (!WriteFile(root / "index.@@@", browser::catalog::WriteIndex("..", "..", parts)) ||
        !WriteFile(root / "dbase.@@@", database)) {
        std::cerr << "catalog_build: cannot write into " << root << "\n";
        return 1;
    }
    return 0;
}
