// The command-line program: arguments, files and exit codes.
#include "texteditor/translator/pspice_convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProgramRun runConvert(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    ProgramRun run;
    run.exitCode = texteditor::RunPspiceConvert(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string writeScratchFile(const std::string& name, const std::string& text)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string readScratchFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ConvertProgram, HelpAndUsageErrors)
{
    const ProgramRun help = runConvert({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: pspice_convert"), std::string::npos);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-o"}, {"--frobnicate", "a.cir"}, {"a.cir", "b.cir"}}) {
        const ProgramRun run = runConvert(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("Usage:"), std::string::npos);
    }
}

TEST(ConvertProgram, FilesThatCannotBeReadOrWritten)
{
    EXPECT_EQ(runConvert({::testing::TempDir() + "no-such-deck.cir"}).exitCode, 2);
    EXPECT_EQ(runConvert({::testing::TempDir()}).exitCode, 2); // a folder
    const std::string deck = writeScratchFile("ok.cir", "t\n.OP\n");
    const ProgramRun run = runConvert({deck, "-o", ::testing::TempDir() + "missing-folder/out.cir"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos);
}

TEST(ConvertProgram, TranslatesToAFileOrStandardOutput)
{
    const std::string deck = writeScratchFile("deck.cir", "Deck\r\n.DC LIN V1 0 1 0.5 ; sweep\r\n.OPTIONS NOPAGE\r\n"
                                                          "R1 1 0 1k\r\n.END\r\n");
    const ProgramRun toStdout = runConvert({deck});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, "Deck\n* Translated from PSpice to Simtrel format by Lexmo5\n"
                            ".DC V1 0 1 0.5 ; sweep\nR1 1 0 1k\n.END\n"
                            "* The following items were ignored, because they are not supported in\n* Simtrel:\n"
                            "* \"NOPAGE\" in .OPTIONS\n");
    // The report names what was not translated as written, with its line.
    EXPECT_NE(toStdout.err.find("line 3: dropped"), std::string::npos) << toStdout.err;
    EXPECT_NE(toStdout.err.find("5 statements: 4 translated, 1 dropped, 1 ignored items"), std::string::npos)
        << toStdout.err;

    const std::string output = ::testing::TempDir() + "deck-Simtrel.cir";
    const ProgramRun toFile = runConvert({"--output", output, deck});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_TRUE(toFile.out.empty());
    EXPECT_EQ(readScratchFile(output), toStdout.out);
}

TEST(ConvertProgram, StopIsExitCodeOne)
{
    const std::string deck = writeScratchFile("stop.cir", "t\n.OP\nU1 1 2 NAND\n.END\n");
    const ProgramRun run = runConvert({deck});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "t\n* Translated from PSpice to Simtrel format by Lexmo5\n.OP\n"
                       "Digital Parts Not Supported >> U1 1 2 NAND\n");
    EXPECT_NE(run.err.find("line 3: refused"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Digital Parts Not Supported: U1 1 2 NAND"), std::string::npos) << run.err;
}

} // namespace
