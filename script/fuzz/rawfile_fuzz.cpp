// libFuzzer target for the raw-file reader: arbitrary bytes are loaded as a
// raw file; a load ends with a message or with plots whose vectors hold what
// was read. Every value of every vector loaded is then read and printed, so
// that a vector announcing more than it holds is a finding, as are a crash,
// a sanitizer report and a leak.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "script/script.h"

namespace {

// The file the input is written to, one per fuzzing process.
const std::string& input_path()
{
    static const std::string path = "/tmp/rawfile_fuzz_" + std::to_string(::getpid()) + ".raw";
    return path;
}

// Reads every value through the raw arrays; a vector whose length is more
// than its array holds stops the run.
double touch_every_value(const script::ScriptPlot* plot)
{
    double sum = 0;
    for (const script::ScriptVector* v = plot->vectors; v; v = v->next) {
        const std::size_t held = v->real_data ? v->real_data->size() : v->complex_data ? v->complex_data->size() : 0;
        if (v->length < 0 || static_cast<std::size_t>(v->length) > held)
            __builtin_trap();
        for (int i = 0; i < v->length; ++i)
            sum += v->re() ? v->re()[i] : v->cx()[i].real();
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(input_path().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    script::StringSink sink;
    {
        script::ScriptSession session(&sink);
        if (script::load_raw_file(input_path())) {
            volatile double sum = 0;
            for (const script::ScriptPlot* p = script::plot_list(); p; p = p->next)
                sum = sum + touch_every_value(p);
            script::cp_evloop("print all");
        }
    }
    std::remove(input_path().c_str());
    return 0;
}
