// Replays stored fuzzing inputs through a fuzz target's entry point without
// libFuzzer, so that a normal build (or one with the sanitizers on) checks
// every input of the kept corpora. Arguments are files or folders; a folder's
// regular files are read in name order. A finding of the target aborts the
// program (and a sanitizer report ends it), which fails the test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const fs::path& given, std::error_code& error)
{
    if (!fs::is_directory(given, error))
        return {given};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(given, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool replay(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc < 2 ? stderr : stdout,
                     "usage: %s FILE-OR-FOLDER...\n"
                     "Runs every stored input through the fuzz target; exits 1 if an input\n"
                     "cannot be read or none was found.\n",
                     argv[0]);
        return argc < 2 ? 2 : 0;
    }
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const auto files = inputsOf(argv[i], error);
        if (error) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[i], error.message().c_str());
            return 1;
        }
        for (const auto& file : files) {
            if (!replay(file)) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            ++replayed;
        }
    }
    std::printf("%zu inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
