// The command-line program: arguments, files and exit codes.
#include "texteditor/translator/pspice_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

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

    // An output that is no regular file (a pipe, a folder) is never replaced
    // by a file.
    const std::string pipe = ::testing::TempDir() + "pipe.cir";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& output : {pipe, ::testing::TempDir()}) {
        const ProgramRun refused = runConvert({deck, "-o", output});
        EXPECT_EQ(refused.exitCode, 2) << output;
        EXPECT_NE(refused.err.find("is not a regular file"), std::string::npos) << refused.err;
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// An output that is the input, however it is named, is refused before
// anything is written: the input keeps its text.
TEST(ConvertProgram, AnOutputThatIsTheInputIsRefused)
{
    const std::string text = "t\n.SUBCKT A 1 2\nR1 1 2 1k\n";
    const std::string deck = writeScratchFile("same.cir", text);
    fs::create_directories(::testing::TempDir() + "sub");
    fs::create_symlink(deck, ::testing::TempDir() + "same-link.cir");
    fs::create_hard_link(deck, ::testing::TempDir() + "same-hard.cir");
    const std::string others[] = {deck, ::testing::TempDir() + "sub/../same.cir",
                                  ::testing::TempDir() + "same-link.cir", ::testing::TempDir() + "same-hard.cir"};
    for (const std::string& output : others) {
        const ProgramRun run = runConvert({"-o", output, deck});
        EXPECT_EQ(run.exitCode, 2) << output;
        EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
        EXPECT_EQ(readScratchFile(deck), text) << output;
    }
}

// The output is written whole through a temporary file beside it: a
// translation that refused statements leaves an existing output as it was
// (and writes a new one), a complete one replaces it and keeps its mode.
TEST(ConvertProgram, AnExistingOutputIsReplacedOnlyByACompleteTranslation)
{
    const std::string folder = ::testing::TempDir() + "outputs/";
    fs::create_directories(folder);
    const std::string refusing = writeScratchFile("outputs/refusing.cir", "t\nK1 L1 L2 2\n.END\n");
    const std::string good = writeScratchFile("outputs/good.cir", "t\nR1 1 0 1k\n.END\n");
    const std::string output = writeScratchFile("outputs/out.cir", "* an earlier translation\n");
    ::chmod(output.c_str(), 0600);

    const ProgramRun kept = runConvert({"-o", output, refusing});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("is left as it was"), std::string::npos) << kept.err;
    EXPECT_EQ(readScratchFile(output), "* an earlier translation\n");

    const std::string fresh = folder + "fresh.cir";
    EXPECT_EQ(runConvert({"-o", fresh, refusing}).exitCode, 1);
    EXPECT_NE(readScratchFile(fresh).find("* Syntax Error >> K1 L1 L2 2"), std::string::npos);

    EXPECT_EQ(runConvert({"-o", output, good}).exitCode, 0);
    EXPECT_NE(readScratchFile(output).find("R1 1 0 1k"), std::string::npos);
    EXPECT_EQ(fs::status(output).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fresh.cir", "good.cir", "out.cir", "refusing.cir"}))
        << "no temporary file is left";
}

// A file beyond 256 MB is refused with a message before it is read (a
// sparse file: nothing of it is on the disk).
TEST(ConvertProgram, AnInputBeyondTheSizeLimitIsRefusedUnread)
{
    const std::string big = ::testing::TempDir() + "big.cir";
    std::ofstream(big, std::ios::binary) << "t\n";
    fs::resize_file(big, (256U << 20) + 1);
    const std::string output = ::testing::TempDir() + "big-out.cir";
    const ProgramRun run = runConvert({"-o", output, big});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("is too large to translate (268435457 bytes; the limit is 268435456 bytes"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(output));
}

// Bytes of the input that a terminal takes for commands reach the error
// stream escaped.
TEST(ConvertProgram, MessagesShowControlBytesEscaped)
{
    const std::string deck = writeScratchFile("escape.cir", "t\nU1 1 2 \x1b]0;title\x07\nK1 L1 \x1b[2J\n.END\n");
    const ProgramRun run = runConvert({deck});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("U1 1 2 \\x1b]0;title\\x07"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("K1 L1 \\x1b[2J"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err.find('\x07'), std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space the process holds now, in bytes.
std::size_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// Memory that runs out while a large deck is read or translated ends the
// program with a message and exit code 3 (in a child process whose address
// space is bounded a little above what it holds).
TEST(ConvertProgram, MemoryThatRunsOutIsAMessage)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unbounded address space";
    std::string deck = "t\n";
    for (int i = 0; deck.size() < (24U << 20); ++i)
        deck += "R" + std::to_string(i) + " " + std::to_string(i) + " 0 {RVAL*" + std::to_string(i) + "}\n";
    const std::string path = writeScratchFile("huge.cir", deck);
    deck = std::string();
    const std::string errors = ::testing::TempDir() + "huge.err";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit bound{addressSpaceInUse() + (48U << 20), RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &bound);
        std::ostringstream out;
        std::ostringstream err;
        const int code = texteditor::RunPspiceConvert({path}, out, err);
        std::ofstream(errors) << err.str();
        std::_Exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the program did not end by itself";
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(readScratchFile(errors).find("memory"), std::string::npos) << readScratchFile(errors);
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
    EXPECT_NE(toStdout.err.find("5 statements: 4 translated, 1 dropped, 0 refused, 1 ignored items"), std::string::npos)
        << toStdout.err;

    const std::string output = ::testing::TempDir() + "deck-Simtrel.cir";
    const ProgramRun toFile = runConvert({"--output", output, deck});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_TRUE(toFile.out.empty());
    EXPECT_EQ(readScratchFile(output), toStdout.out);
}

// The statement that begins with `head` in a translation, its continuation
// lines joined (each "+ " read as a blank).
std::string joinedStatement(const std::string& translation, const std::string& head)
{
    std::istringstream lines(translation);
    std::string statement;
    for (std::string line; std::getline(lines, line);) {
        if (!statement.empty() && line.rfind("+ ", 0) == 0)
            statement += " " + line.substr(2);
        else if (!statement.empty())
            break;
        else if (line.rfind(head, 0) == 0)
            statement = line;
    }
    return statement;
}

std::vector<double> numbersOf(const std::string& text, const char* separators)
{
    std::vector<double> numbers;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
        const std::size_t end = text.find_first_of(separators, at);
        numbers.push_back(std::stod(text.substr(at, end - at)));
        at = end;
    }
    return numbers;
}

// A statement of several megabytes (a PWL source of 300,000 points) and a
// TABLE of 100,000 points come out whole: every point, in its order.
TEST(ConvertProgram, LongStatementsTranslateWhole)
{
    constexpr int kPwlPoints = 300000;
    constexpr int kTablePoints = 100000;
    std::string pwlText;
    for (int i = 0; i < kPwlPoints; ++i)
        pwlText += " " + std::to_string(i) + "e-6 " + std::to_string(i % 2);
    std::string tableText;
    for (int i = 0; i < kTablePoints; ++i)
        tableText += " (" + std::to_string(i) + ".5," + std::to_string(i % 7) + ")";
    const std::string deck = writeScratchFile("long.cir", "long\nV1 1 0 PWL(" + pwlText +
                                                              ")\nE1 2 0 TABLE {V(1)} =" + tableText + "\n.END\n");
    ASSERT_GT(fs::file_size(deck), 4U << 20);
    const ProgramRun run = runConvert({deck});
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);

    const std::string source = joinedStatement(run.out, "V1 ");
    const std::size_t points = source.find("PWL ");
    ASSERT_NE(points, std::string::npos) << source.substr(0, 200);
    EXPECT_EQ(numbersOf(source.substr(points + 4), " "), numbersOf(pwlText, " "));

    // pwl(min(max(V(1),first x),last x), x1, y1, ...)
    const std::string behavioural = joinedStatement(run.out, "BE1 ");
    const std::string clampText = "pwl(min(max(V(1),0.5),99999.5),";
    const std::size_t clamp = behavioural.find(clampText);
    ASSERT_NE(clamp, std::string::npos) << behavioural.substr(0, 200);
    ASSERT_EQ(behavioural.back(), ')');
    const std::size_t first = clamp + clampText.size();
    EXPECT_EQ(numbersOf(behavioural.substr(first, behavioural.size() - 1 - first), ", "), numbersOf(tableText, " (,)"));
}

// The numbers that follow each occurrence of marker in text (where a digit
// follows it), in their order.
std::vector<long> numbersAfter(const std::string& text, const std::string& marker)
{
    std::vector<long> numbers;
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const std::size_t digits = at + marker.size();
        if (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            numbers.push_back(std::stol(text.substr(digits, 12)));
    }
    return numbers;
}

// A statement of 20,000 items of each kind that reaches a handler of its own
// comes out whole, cut into continuation lines: every item once, in order.
TEST(ConvertProgram, EveryKindOfLongStatementTranslatesWhole)
{
    constexpr long kItems = 20000;
    const struct {
        const char* kind;
        std::string before; // the deck up to the items
        std::string item;   // each item, its number where "#" stands
        std::string after;  // the rest of the deck
        std::string head;   // the start of the translated statement
        std::string marker; // what stands before each item's number there
    } cases[] = {
        {"a .SUBCKT header", "t\n.SUBCKT WIDE", " N#", "\nR1 N0 N1 1k\n.ENDS\n.END\n", ".SUBCKT WIDE", " N"},
        {"a call", "t\nX1", " N#", " WIDE\n.END\n", "X1 ", " N"},
        {"a .PARAM list", "t\n.PARAM", " P#={#*2}", "\n.END\n", ".PARAM", " P"},
        {"a VALUE expression", "t\nE1 1 0 VALUE={V(2)", "+1m*V(#)", "}\n.END\n", "BE1 ", "*V("},
        {"a .MODEL on continuation lines", "t\n.MODEL MBIG NMOS(LEVEL=3", "\n+ KP=#u", ")\n.END\n", ".MODEL MBIG",
         "KP="},
        {"an .IC list", "t\n.IC", " V(#)=1", "\n.END\n", ".IC", "V("},
        {"a .PRINT list", "t\nV1 1 0 1\n.TRAN 1u 1m\n.PRINT TRAN", " V(#)", "\n.END\n", ".PRINT", "V("},
    };
    std::vector<long> expected;
    for (long i = 0; i < kItems; ++i)
        expected.push_back(i);
    for (const auto& c : cases) {
        std::string deck = c.before;
        for (long i = 0; i < kItems; ++i) {
            std::string item = c.item;
            for (std::size_t at = item.find('#'); at != std::string::npos; at = item.find('#'))
                item.replace(at, 1, std::to_string(i));
            deck += item;
        }
        const ProgramRun run = runConvert({writeScratchFile("long-kind.cir", deck + c.after)});
        ASSERT_EQ(run.exitCode, 0) << c.kind << ": " << run.err.substr(0, 2000);
        const std::string statement = joinedStatement(run.out, c.head);
        ASSERT_FALSE(statement.empty()) << c.kind << ": " << run.out.substr(0, 300);
        EXPECT_EQ(numbersAfter(statement, c.marker), expected) << c.kind << ": " << statement.substr(0, 300);
    }
}

// A refused statement of 100 KB is whole in the translation, as a comment
// where it stood, and cut in the messages, where no line runs far beyond
// 1,000 bytes.
TEST(ConvertProgram, MessagesCutALongRefusedStatement)
{
    std::string statement = "U1";
    std::vector<long> nodes;
    for (long i = 0; statement.size() < 100000; ++i) {
        statement += " N" + std::to_string(i);
        nodes.push_back(i);
    }
    const ProgramRun run = runConvert({writeScratchFile("long-refused.cir", "t\n" + statement + "\n.END\n")});
    EXPECT_EQ(run.exitCode, 1);
    const std::size_t comment = run.out.find("* Digital Parts Not Supported >> U1 N0 ");
    const std::size_t end = run.out.find("\n.END\n");
    ASSERT_LT(comment, end) << run.out.substr(0, 300);
    EXPECT_EQ(numbersAfter(run.out.substr(comment, end - comment), " N"), nodes);
    EXPECT_NE(run.err.find("line 2: refused: Digital Parts Not Supported >> U1 N0 N1 N2"), std::string::npos)
        << run.err.substr(0, 300);
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 1100U) << line.substr(0, 100);
}

// A refused statement stays in the translation as a comment, the rest is
// translated, and the exit code says that something was refused.
TEST(ConvertProgram, ARefusedStatementIsExitCodeOne)
{
    const std::string deck = writeScratchFile("stop.cir", "t\n.OP\nU1 1 2 NAND\n.END\n");
    const ProgramRun run = runConvert({deck});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.rfind("t\n* Translated from PSpice to Simtrel format by Lexmo5\n.OP\n"
                            "* Digital Parts Not Supported >> U1 1 2 NAND\n.END\n",
                            0),
              0U)
        << run.out;
    EXPECT_NE(run.err.find("line 3: refused: Digital Parts Not Supported >> U1 1 2 NAND\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("4 statements: 3 translated, 0 dropped, 1 refused"), std::string::npos) << run.err;
}

} // namespace
