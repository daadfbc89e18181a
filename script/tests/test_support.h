// Helpers of the interpreter's tests: a file's bytes, the resident memory
// of the test process (for tests that show that a request does not grow
// it), and an expression's values.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "script/script.h"

namespace script_test {

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::size_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Evaluates an expression into the vector r of the current plot, as a
// script's "let r = ..." does; its values (complex or real), empty when
// the expression gave nothing.
inline std::vector<script::cplx> let_values(const std::string& expr)
{
    script::cp_evloop("unlet r");
    script::cp_evloop("let r = " + expr);
    const script::ScriptVector* v = script::vec_get("r");
    std::vector<script::cplx> values;
    for (int i = 0; v && v->has_data() && i < v->length; ++i)
        values.push_back(v->complex_data ? v->cxpart(i) : script::cplx(v->realpart(i)));
    return values;
}

// The real values of the vector a name gives (empty for none or complex data).
inline std::vector<double> real_values(const std::string& name)
{
    const script::ScriptVector* v = script::vec_get(name);
    return v && v->real_data ? std::vector<double>(v->re(), v->re() + v->length) : std::vector<double>{};
}

} // namespace script_test
