// CSDF texts for the reader's tests, written to scratch files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace csdftest {

// A file of its own in the test's scratch folder, removed afterwards.
struct ScratchFile {
    std::filesystem::path path;
    // The process id in the name keeps test processes that run at once apart; two live objects of
    // one name in the same process would share a file.
    ScratchFile(const std::string& name, const std::string& text)
        : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".csd"))
    {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before a reader opens the path. Binary mode keeps CR LF as given.
        std::ofstream(path, std::ios::binary) << text;
    }
    ~ScratchFile()
    {
        // The overload with an error code does not throw, which a destructor must not do.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    std::string name() const { return path.string(); }
};

// An empty analysis, nodes or sweepVar leaves its keyword out altogether; the other fields are
// written even when empty.
struct HeaderOptions {
    std::string source = "Simtrel4";
    std::string analysis = "Transient Analysis";
    std::string sweepVar = "Time";
    std::string sweepMode = "VAR_STEP";
    std::string nodes = "3";
    std::string complexValues = "NO";
};

inline std::string header(const HeaderOptions& o)
{
    std::string h = "#H\n"
                    "SOURCE='" +
                    o.source +
                    "' VERSION='1.0'\n"
                    "SUBTITLE='sub' TITLE='RC test'\n"
                    "TIME='13:05:07' DATE='12/01/2026' TEMPERATURE='27.0'\n";
    if (!o.analysis.empty())
        h += "ANALYSIS='" + o.analysis + "' SERIALNO='1'\n";
    h += "ALLVALUES='NO' COMPLEXVALUES='" + o.complexValues + "'";
    if (!o.nodes.empty())
        h += " NODES='" + o.nodes + "'";
    h += "\n";
    if (!o.sweepVar.empty())
        h += "SWEEPVAR='" + o.sweepVar + "' ";
    h += "SWEEPMODE='" + o.sweepMode + "'\nXBEGIN='0.0' XEND='1.0e-3'\nDGTLDATA='NO'\n";
    return h;
}

// The semicolon makes TP1 a test point of V(1). The three names without it match the default NODES
// of 3.
inline constexpr const char* kNames = "#N\n'V(1)';'TP1' 'V(2)'\n'I(V1)'\n";

// Record k: sweep k*1e-4, v(1) = k, v(2) = 10 + k, i(v1) = 0.5 k; every
// second record continues on a second line.
inline std::string records(int count)
{
    std::string r;
    for (int k = 0; k < count; ++k) {
        r += "#C " + std::to_string(k * 1e-4) + " 3\n";
        r += std::to_string(k) + ".0:1 " + std::to_string(10 + k) + ".0:2";
        // Record 1 becomes "1.0:1 11.0:2", a line feed and "0.500000:3", while record 2 keeps its
        // three values on one line.
        r += (k % 2) ? "\n" : " ";
        r += std::to_string(k * 0.5) + ":3\r\n";
    }
    return r;
}

inline std::string section(const HeaderOptions& o = {}, int count = 20)
{
    return header(o) + kNames + records(count) + "#;\n";
}

} // namespace csdftest
