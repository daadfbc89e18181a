// Transcript tests: each script of tests/data/transcripts runs in a fresh
// interpreter inside an empty folder; its Output text, followed by every file
// the script wrote there, must equal the script's .out file.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/tests/test_support.h"

#include "script/script.h"

namespace {

using script_test::read_file;

namespace fs = std::filesystem;

class Transcript : public ::testing::TestWithParam<const char*> {};

TEST_P(Transcript, OutputMatches)
{
    const fs::path dir = fs::path(KORVALEN_TEST_DATA) / "transcripts";
    const std::string name = GetParam();
    const std::string script = read_file(dir / (name + ".scr"));
    const std::string expected = read_file(dir / (name + ".out"));
    ASSERT_FALSE(script.empty()) << name;

    const fs::path work = fs::temp_directory_path() / ("script_transcript_" + name);
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);

    script::StringSink sink;
    {
        script::ScriptSession session(&sink);
        // Scripts reach the fixtures through $datadir.
        script::cp_vset_string("datadir", KORVALEN_TEST_DATA);
        script::run_script_text(script);
    }
    for (std::size_t at; (at = sink.transcript.find(KORVALEN_TEST_DATA)) != std::string::npos;)
        sink.transcript.replace(at, std::string(KORVALEN_TEST_DATA).size(), "$datadir");

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(work))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string got = sink.transcript;
    for (const auto& f : files)
        got += "--- file " + f.filename().string() + "\n" + read_file(f);
    fs::current_path(before);
    fs::remove_all(work);
    // KORVALEN_REFRESH_TRANSCRIPTS=1 rewrites the expected transcripts (review the diff).
    if (const char* refresh = std::getenv("KORVALEN_REFRESH_TRANSCRIPTS"); refresh && std::string(refresh) == "1") {
        std::ofstream(dir / (name + ".out"), std::ios::binary) << got;
        return;
    }
    EXPECT_EQ(got, expected) << name;
}

const char* const kScripts[] = {
    "control",  "repeat_in_loop", "goto",    "variables", "aliases",       "functions", "dispatch",
    "redirect", "braces",         "compose", "errors",    "ngspice_files", "abort",     "numbers",
};

INSTANTIATE_TEST_SUITE_P(Scripts, Transcript, ::testing::ValuesIn(kScripts));

} // namespace
