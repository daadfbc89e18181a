// trova_script: runs a script file through the interpreter and prints the
// Output text (and the interpreter's standard-output lines) on stdout.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "viewer/script/script.h"

namespace {

// All three channels share stdout, so errors and console lines appear in the order they are
// issued, between the output text. A string_view need not end in a zero, hence fwrite with an
// explicit size.
class StdoutSink : public script::ScriptSink {
public:
    void output(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void error(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void console(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
};

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means the script never started; 1 means that it ran and reported failure.
    if (argc != 2) {
        std::fprintf(stderr, "usage: trova_script <script file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "trova_script: cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    StdoutSink sink;
    // The interpreter is handed the sink's address, so the sink is declared first and stays in
    // scope until interp_shutdown has returned.
    script::interp_init(&sink);
    bool ok = script::run_script_text(text.str());
    std::fflush(stdout);
    script::interp_shutdown();
    return ok ? 0 : 1;
}
