/*
 * Runs RunBinningPass on netlists in a scratch project and checks what comes back: the status, the
 * name of the prepared netlist, the text on disk and the message boxes. A test makes its
 * ScratchProject, has useFixture fill it and set the search folders, and then starts the pass.
 * ScopedRecordingMessages must exist before the pass runs, because it collects the boxes the
 * checks read. One test also hands the prepared netlist to a real ngspice.
 */
#include "launcher/binning_pass.h"

#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

// The project is const, yet proj.run() gives access to run settings that stay changed, so the
// folders set here are the ones a later RunBinningPass(proj.run(), ...) sees. The fourth folder is
// the one the binning library is looked up in.
void useFixture(const ScratchProject& proj)
{
    for (const char* f : {"nmos.bin", "nmos.par", "mos.ckt"})
        fs::copy_file(fs::path(KORVALEN_TEST_DATA) / "binning" / f, proj.project() / f,
                      fs::copy_options::overwrite_existing);
    proj.run().folders = {proj.project().string(), proj.launcherDir().string(), proj.root().string(),
                          std::string(KORVALEN_ROOT_DIR) + "/lib"};
}

} // namespace

TEST(BinningPass, MosfetsGetTheirBins)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    useFixture(proj);
    proj.write("NMOS.EVL", "stale\n"); // a stale evaluation is never used
    std::string prepared;
    ASSERT_EQ(RunBinningPass(proj.run(), "mos.ckt", &prepared), 0);
    // A .ckt netlist is prepared in place: the returned name is the input's own, and the golden
    // text is compared with that same file. A .cir netlist gets a .tmp file beside it instead.
    EXPECT_EQ(prepared, "mos.ckt");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(proj.read("mos.ckt"), preptest::readFile(fs::path(KORVALEN_TEST_DATA) / "binning" / "mos.ckt.golden"));
    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    fs::path log = proj.project() / "ngspice.log";
    std::string cmd =
        "/usr/bin/ngspice -b '" + (proj.project() / "mos.ckt").string() + "' > '" + log.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << preptest::readFile(log);
    // Leaving out the first letter matches both "Error" and "error". The log holds stderr too,
    // because of the 2>&1 in the command.
    EXPECT_EQ(preptest::readFile(log).find("rror"), std::string::npos) << preptest::readFile(log);
}

TEST(BinningPass, TheUsersNetlistIsNotRewritten)
{
    ScratchProject proj;
    useFixture(proj);
    fs::rename(proj.project() / "mos.ckt", proj.project() / "mos.cir");
    std::string before = proj.read("mos.cir");
    std::string prepared;
    ASSERT_EQ(RunBinningPass(proj.run(), "mos.cir", &prepared), 0);
    EXPECT_EQ(prepared, "mos.tmp");
    EXPECT_EQ(proj.read("mos.cir"), before);
    EXPECT_NE(proj.read("mos.tmp").find("M1 D G 0 0 NCH1 L=2U W=5U"), std::string::npos);
}

TEST(BinningPass, NetlistsWithoutBinsAndFailures)
{
    struct Case {
        const char* name;
        std::string netlist;
        // The status and the box are independent: a missing width shows a box and still gives 0,
        // while a refused library shows one and gives 1.
        int result;
        const char* box;
        const char* caption;
    } cases[] = {
        {"no binned model", "T\nM1 D G 0 0 NMOD L=1U W=1U\n.MODEL NMOD NMOS\n.END\n", 0, nullptr, nullptr},
        {"missing width",
         "T\n.MODEL NCH NMOS LEVEL=8B B=NMOS.BIN P=NMOS.PAR L=BINNING.DLL\nM7 D G 0 0 NCH L=1U\n.END\n", 0,
         "No length or width specified for ,  M7", "Simtrel Init Error"},
        {"library not allowed",
         "T\n.MODEL NCH NMOS LEVEL=8B B=NMOS.BIN P=NMOS.PAR L=..\\EVIL.DLL\nM1 D G 0 0 NCH L=1U W=1U\n.END\n", 1,
         "The binning library ..\\EVIL.DLL cannot be used: a model may name only BINNING, the install tree's "
         "lib/libbinning.so.",
         "Simtrel Init Error"},
        {"short model", "T\n.MODEL NCH NMOS LEVEL=8B B=NMOS.BIN\nM1 D G 0 0 NCH L=1U W=1U\n.END\n", 1, "NCH",
         "Marrike Error in BSIM3 model syntax for"},
    };
    for (const auto& c : cases) {
        // A fresh project and recorder for each case, since the pass may rewrite t.ckt in place
        // and the box count has to start from zero.
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        useFixture(proj);
        proj.write("t.ckt", c.netlist);
        EXPECT_EQ(RunBinningPass(proj.run(), "t.ckt"), c.result) << c.name;
        if (c.box) {
            ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
            EXPECT_EQ(boxes.shown[0].text, c.box);
            EXPECT_EQ(boxes.shown[0].caption, c.caption);
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << c.name;
            EXPECT_EQ(proj.read("t.ckt"), c.netlist);
        }
    }
    // A bin file outside the project folder is refused: its ".evl" would be
    // written there.
    for (const char* bin : {"..\\NMOS.BIN", "/tmp/NMOS.BIN", "C:\\NMOS.BIN"}) {
        ScratchProject outside;
        platform::ScopedRecordingMessages quiet;
        useFixture(outside);
        outside.write("o.ckt", std::string("T\n.MODEL NCH NMOS LEVEL=8B B=") + bin +
                                   " P=NMOS.PAR L=BINNING.DLL\nM1 D G 0 0 NCH L=1U W=1U\n.END\n");
        EXPECT_EQ(RunBinningPass(outside.run(), "o.ckt"), 1) << bin;
    }
    // A library that does not exist stops the run with its path named.
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    useFixture(proj);
    // Must follow useFixture, which sets the folders itself. Replacing the fourth entry with the
    // scratch root, which has no libbinning.so, makes the lookup fail with that path in the box.
    proj.run().folders = {proj.project().string(), proj.launcherDir().string(), proj.root().string(),
                          proj.root().string()};
    EXPECT_EQ(RunBinningPass(proj.run(), "mos.ckt"), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "The binning library " + (proj.root() / "libbinning.so").string() + " does not exist.");
}
