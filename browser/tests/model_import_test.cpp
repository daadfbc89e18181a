// Importing model text into the user library: which texts are accepted and
// under which name and pin count, the entry written, and the library file
// after a successful, a refused and a failed import.
#include "browser/exports/model_import.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace browser {
namespace {

namespace fs = std::filesystem;

const char* const kNotModelOrSubckt =
    "The first SPICE statement that is not a comment \r\nmust be .SUBCKT or .MODEL";

TEST(ModelImportClassify, KindNameAndPinsOfTheFirstStatement)
{
    struct Case {
        const char* what;
        const char* text;
        ModelTextKind kind;
        const char* name;
        int pins;
    };
    const Case cases[] = {
        {"model", ".MODEL D1N4148 D(IS=2.52n RS=.568 N=1.752)\r\n", ModelTextKind::Model, "D1N4148", 0},
        {"model in lower case", ".model q2n2222 npn(bf=200)", ModelTextKind::Model, "q2n2222", 0},
        {"comments and continuations first", "* vendor model\r\n+ stray\r\n*\r\n.MODEL BAT54 D(IS=1u)\r\n",
         ModelTextKind::Model, "BAT54", 0},
        {"blank CR line first", "\r\n.MODEL Z1 D(BV=5.1)", ModelTextKind::Model, "Z1", 0},
        {"subcircuit", ".SUBCKT OPA 1 2 3 4 5\r\nR1 1 2 1k\r\n.ENDS\r\n", ModelTextKind::Subcircuit, "OPA", 5},
        {"pins end at params:", ".subckt REG in out gnd PARAMS: VOUT=5 IMAX=1\r\n.ends\r\n",
         ModelTextKind::Subcircuit, "REG", 3},
        {"pins end at a brace", ".SUBCKT RX a b {R}\r\n.ENDS\r\n", ModelTextKind::Subcircuit, "RX", 2},
        {"pins on continuation lines", ".SUBCKT BIG 1 2 3\r\n* pins go on\r\n+ 4 5 6 7 8 9 10 11 12\r\n.ENDS\r\n",
         ModelTextKind::Subcircuit, "BIG", 12},
        {"no pins", ".SUBCKT NONE\r\n.ENDS\r\n", ModelTextKind::Subcircuit, "NONE", 0},
        {"empty", "", ModelTextKind::Empty, "", 0},
        {"comments only", "* nothing\r\n+ here\r\n", ModelTextKind::Empty, "", 0},
        {"comment without line end", "* nothing", ModelTextKind::Empty, "", 0},
        {"line feed alone first", "\n.MODEL D1 D", ModelTextKind::Unsupported, "", 0},
        {"element line", "R1 1 2 1k\r\n.MODEL D1 D\r\n", ModelTextKind::Unsupported, "", 0},
        {"indented model", "  .MODEL D1 D", ModelTextKind::Unsupported, "", 0},
        {"other dot statement", ".PARAM R=1k\r\n", ModelTextKind::Unsupported, "", 0},
    };
    for (const Case& c : cases) {
        const ModelTextClass got = ClassifyModelText(c.text);
        EXPECT_EQ(got.kind, c.kind) << c.what;
        EXPECT_EQ(got.name, c.name) << c.what;
        EXPECT_EQ(got.pinCount, c.pins) << c.what;
    }
}

TEST(ModelImportClassify, RefusalTexts)
{
    EXPECT_EQ(ModelTextRefusal(ModelTextKind::Empty), "No model found");
    EXPECT_EQ(ModelTextRefusal(ModelTextKind::Unsupported), kNotModelOrSubckt);
    EXPECT_EQ(ModelTextRefusal(ModelTextKind::Model), "");
    EXPECT_EQ(ModelTextRefusal(ModelTextKind::Subcircuit), "");
}

TEST(ModelImportEntry, HeaderLinesBeforeTheTextAndTheAppendedBlock)
{
    struct Case {
        const char* text;
        const char* entry;
    };
    const Case cases[] = {
        {".MODEL D1 D(IS=1n)\r\n", "*SRC=D1;D1;PartType;SubType;Notes\r\n.MODEL D1 D(IS=1n)\r\n"},
        {".SUBCKT S3 a b c\r\n.ENDS\r\n", "*SRC=S3;S3;PartType;SubType;Notes\r\n*SYM=03pin\r\n.SUBCKT S3 a b c\r\n.ENDS\r\n"},
        {".SUBCKT S0\r\n.ENDS", "*SRC=S0;S0;PartType;SubType;Notes\r\n*SYM=00pin\r\n.SUBCKT S0\r\n.ENDS"},
        {".SUBCKT S10 1 2 3 4 5 6 7 8 9 10\r\n.ENDS",
         "*SRC=S10;S10;PartType;SubType;Notes\r\n*SYM=10pin\r\n.SUBCKT S10 1 2 3 4 5 6 7 8 9 10\r\n.ENDS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelLibraryEntry(ClassifyModelText(c.text), c.text), c.entry) << c.text;

    EXPECT_EQ(DirectAppendBlock("*SRC=D1;D1;PartType;SubType;Notes\r\n.MODEL D1 D\r\n \t\r\n"),
              "******\r\n*SRC=D1;D1;PartType;SubType;Notes\r\n.MODEL D1 D\r\n*******\r\n");
}

// A scratch folder with the library, the recorded messages and the calls
// that reach the library manager and the editor.
class ModelImportLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "model_import_XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        library_ = (fs::path(folder_) / kImportLibraryName).string();
        platform::setMessageService(&messages_);
        services_.openInEditor = [this](const std::string& library, const std::string& name) {
            editorCalls_.push_back(library + "|" + name);
            return true;
        };
    }
    void TearDown() override
    {
        platform::setMessageService(nullptr);
        fs::remove_all(folder_);
    }

    void WriteLibrary(const std::string& text) { std::ofstream(library_, std::ios::binary) << text; }
    std::string ReadLibrary() const
    {
        std::ifstream in(library_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages_.shown)
            texts.push_back(m.text);
        return texts;
    }

    std::string folder_;
    std::string library_;
    platform::RecordingMessageService messages_;
    ModelImportServices services_;
    std::vector<std::string> editorCalls_;
};

const char* const kCheckDuplicates =
    "Please update your library and run the Catalux utility.\r\nMake sure this appended model in NOT duplicated!";

TEST_F(ModelImportLibrary, AcceptedTextIsAppendedAfterTheEntriesAlreadyThere)
{
    const std::string before = "******\r\n*SRC=OLD;OLD;PartType;SubType;Notes\r\n.MODEL OLD D\r\n*******\r\n";
    WriteLibrary(before);
    const char* text = "* from the maker\r\n.SUBCKT LM1 in out gnd params: g=1\r\nE1 out gnd in gnd {g}\r\n.ENDS\r\n\r\n";

    EXPECT_EQ(ImportModelText(text, library_, services_), ModelImportOutcome::Appended);

    EXPECT_EQ(ReadLibrary(), before + "******\r\n*SRC=LM1;LM1;PartType;SubType;Notes\r\n*SYM=03pin\r\n"
                                      "* from the maker\r\n.SUBCKT LM1 in out gnd params: g=1\r\n"
                                      "E1 out gnd in gnd {g}\r\n.ENDS\r\n*******\r\n");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kCheckDuplicates});
    EXPECT_EQ(editorCalls_, std::vector<std::string>{library_ + "|LM1"});
}

TEST_F(ModelImportLibrary, MissingLibraryIsCreated)
{
    EXPECT_EQ(ImportModelText(".MODEL D9 D(IS=1n)", library_, services_), ModelImportOutcome::Appended);
    EXPECT_EQ(ReadLibrary(), "******\r\n*SRC=D9;D9;PartType;SubType;Notes\r\n.MODEL D9 D(IS=1n)\r\n*******\r\n");
}

TEST_F(ModelImportLibrary, RefusedTextLeavesTheLibraryAlone)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {{"", "No model found"}, {"* only a comment\r\n", "No model found"},
                          {"\n.MODEL D1 D", kNotModelOrSubckt}, {"V1 1 0 5\r\n", kNotModelOrSubckt}};
    WriteLibrary("kept\r\n");
    for (const Case& c : cases) {
        messages_.clear();
        EXPECT_EQ(ImportModelText(c.text, library_, services_), ModelImportOutcome::Refused) << c.text;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.text;
    }
    EXPECT_EQ(ReadLibrary(), "kept\r\n");
    EXPECT_TRUE(editorCalls_.empty());
}

TEST_F(ModelImportLibrary, FailedWriteIsReportedAndKeepsTheLibrary)
{
    WriteLibrary("kept\r\n");
    // The temporary file's name is taken by a folder: the write cannot
    // begin, whoever runs the test.
    fs::create_directory(library_ + ".tmp-" + std::to_string(::getpid()));

    EXPECT_EQ(ImportModelText(".MODEL D1 D", library_, services_), ModelImportOutcome::AppendFailed);

    EXPECT_EQ(ReadLibrary(), "kept\r\n");
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[1].text.rfind("Unable to add the model to the library " + library_, 0), 0u)
        << messages_.shown[1].text;
    EXPECT_TRUE(editorCalls_.empty());
}

TEST_F(ModelImportLibrary, LibraryManagerTakesTheEntryAndNothingIsWrittenHere)
{
    std::vector<std::string> handed;
    services_.startLibraryManager = [&](const std::string& library, const std::string& name,
                                        const std::string& entry) {
        handed = {library, name, entry};
        return true;
    };
    EXPECT_EQ(ImportModelText(".MODEL D2 D", library_, services_), ModelImportOutcome::HandedOver);
    EXPECT_EQ(handed, (std::vector<std::string>{library_, "D2", "*SRC=D2;D2;PartType;SubType;Notes\r\n.MODEL D2 D"}));
    EXPECT_FALSE(fs::exists(library_));
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(editorCalls_.empty());
}

} // namespace
} // namespace browser
