// Importing model text into the user library: which texts are accepted and
// under which name and pin count, the entry written, and the library file
// after a successful, a refused and a failed import.
#include "browser/exports/model_import.h"
#include "browser/parts/part_index.h"

#include "import_source_ui.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace browser {
namespace {

namespace fs = std::filesystem;

// Checks the import in layers: first the functions that classify model text and build its library
// entry, then ImportModelText and ImportModelFromUser against a scratch library file, and last
// RebuildPartDatabase against a small shell script in place of the builder. The middle layer
// replaces the editor, the library manager and the rebuild with callbacks, so that a test sees
// which were reached and with what arguments. Both fixtures work in a temporary folder of their
// own that TearDown removes. Expected messages and file contents are compared byte for byte, line
// ends included.
const char* const kNotModelOrSubckt = "The first SPICE statement that is not a comment \r\nmust be .SUBCKT or .MODEL";

// The table fixes where the first statement begins and where its pin list stops. Leading "*" and
// "+" lines and a blank line ending in CR LF are skipped, while a lone line feed or an indented
// ".MODEL" makes the text Unsupported. Names keep the case they were written in.
TEST(ModelImportClassify, KindNameAndPinsOfTheFirstStatement)
{
    struct Case {
        const char* what;
        const char* text;
        ModelTextKind kind;
        const char* name;
        // Zero for a model, for refused text and for a subcircuit without pins. Counting stops at
        // "PARAMS:" in either case or at a brace, so "in out gnd PARAMS: VOUT=5 IMAX=1" gives 3.
        // It runs on over continuation lines, even past a comment between them: BIG has 3 pins on
        // its first line and 9 on the next, 12 in all.
        int pins;
    };
    const Case cases[] = {
        {"model", ".MODEL D1N4148 D(IS=2.52n RS=.568 N=1.752)\r\n", ModelTextKind::Model, "D1N4148", 0},
        {"model in lower case", ".model q2n2222 npn(bf=200)", ModelTextKind::Model, "q2n2222", 0},
        {"comments and continuations first", "* vendor model\r\n+ stray\r\n*\r\n.MODEL BAT54 D(IS=1u)\r\n",
         ModelTextKind::Model, "BAT54", 0},
        {"blank CR line first", "\r\n.MODEL Z1 D(BV=5.1)", ModelTextKind::Model, "Z1", 0},
        {"subcircuit", ".SUBCKT OPA 1 2 3 4 5\r\nR1 1 2 1k\r\n.ENDS\r\n", ModelTextKind::Subcircuit, "OPA", 5},
        {"pins end at params:", ".subckt REG in out gnd PARAMS: VOUT=5 IMAX=1\r\n.ends\r\n", ModelTextKind::Subcircuit,
         "REG", 3},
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
    // The checks are EXPECTs, so one wrong case does not hide the ones after it; the label tells
    // which row failed.
    for (const Case& c : cases) {
        const ModelTextClass got = ClassifyModelText(c.text);
        EXPECT_EQ(got.kind, c.kind) << c.what;
        EXPECT_EQ(got.name, c.name) << c.what;
        EXPECT_EQ(got.pinCount, c.pins) << c.what;
    }
}

// The imported entry is listed under the part type of its model, as the
// bundled libraries name it, never under a placeholder.
TEST(ModelImportEntry, PartTypeFollowsTheModelType)
{
    // The keyword after the model's name decides the type, in upper or lower case and with or
    // without a parenthesis after it. SW has no type of its own and falls back to "Imported"; a
    // subcircuit gets "Subcircuits" whatever its name.
    const struct {
        const char* text;
        const char* type;
    } cases[] = {
        {".MODEL Q1 NPN(BF=100)", "BJTs NPN"},
        {".model q2 pnp bf=80", "BJTs PNP"},
        {"* maker\r\n.MODEL D1 D(IS=1n)", "Diodes"},
        {".MODEL J1 NJF", "JFETs N"},
        {".MODEL J2 PJF", "JFETs P"},
        {".MODEL M1 NMOS(LEVEL=1)", "MOSFETs N"},
        {".MODEL M2 PMOS", "MOSFETs P"},
        {".MODEL R1 R", "Resistors"},
        {".MODEL C1 C", "Capacitors"},
        {".MODEL SW1 SW(RON=1)", "Imported"},
        {".SUBCKT AMP 1 2 3\r\n.ENDS", "Subcircuits"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImportedPartType(ClassifyModelText(c.text)), c.type) << c.text;
        EXPECT_EQ(ModelLibraryEntry(ClassifyModelText(c.text), c.text).find("PartType"), std::string::npos) << c.text;
    }
}

// An empty refusal means that the kind is accepted. The two other texts are the ones that the
// import tests below expect in the message box, so a change of wording shows up in both places.
TEST(ModelImportClassify, RefusalTexts)
{
    EXPECT_EQ(ModelTextRefusal(ModelTextKind::Empty), "No model found");
    EXPECT_EQ(ModelTextRefusal(ModelTextKind::Unsupported), kNotModelOrSubckt);
    EXPECT_EQ(ModelTextRefusal(ModelTextKind::Model), "");
    EXPECT_EQ(ModelTextRefusal(ModelTextKind::Subcircuit), "");
}

// An entry is a "*SRC=" line with the name twice, the part type, "Imported" and a description,
// followed by the text unchanged; no line end is added when the text has none. Only subcircuits
// get a "*SYM=" line, whose pin count is padded to two digits: 0 gives "00pin", 3 gives "03pin"
// and 10 gives "10pin".
TEST(ModelImportEntry, HeaderLinesBeforeTheTextAndTheAppendedBlock)
{
    struct Case {
        const char* text;
        const char* entry;
    };
    const Case cases[] = {
        {".MODEL D1 D(IS=1n)\r\n", "*SRC=D1;D1;Diodes;Imported;imported model\r\n.MODEL D1 D(IS=1n)\r\n"},
        {".SUBCKT S3 a b c\r\n.ENDS\r\n",
         "*SRC=S3;S3;Subcircuits;Imported;imported subcircuit\r\n*SYM=03pin\r\n.SUBCKT S3 a b c\r\n.ENDS\r\n"},
        {".SUBCKT S0\r\n.ENDS",
         "*SRC=S0;S0;Subcircuits;Imported;imported subcircuit\r\n*SYM=00pin\r\n.SUBCKT S0\r\n.ENDS"},
        {".SUBCKT S10 1 2 3 4 5 6 7 8 9 10\r\n.ENDS",
         "*SRC=S10;S10;Subcircuits;Imported;imported subcircuit\r\n*SYM=10pin\r\n.SUBCKT S10 1 2 3 4 5 6 7 8 9 "
         "10\r\n.ENDS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelLibraryEntry(ClassifyModelText(c.text), c.text), c.entry) << c.text;

    // The block opens with six stars and closes with seven. The whitespace-only line at the end of
    // the entry is dropped, so the closing row directly follows the last statement.
    EXPECT_EQ(DirectAppendBlock("*SRC=D1;D1;Diodes;Imported;imported model\r\n.MODEL D1 D\r\n \t\r\n"),
              "******\r\n*SRC=D1;D1;Diodes;Imported;imported model\r\n.MODEL D1 D\r\n*******\r\n");
}

// A scratch folder with the library, the recorded messages and the calls
// that reach the library manager and the editor.
class ModelImportLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the X's, so it needs a writable string that
        // lives through the call, not a temporary.
        std::string pattern = (fs::temp_directory_path() / "model_import_XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        // Only the path is set here. No library file exists until a test writes one or an import
        // creates it.
        library_ = (fs::path(folder_) / kImportLibraryName).string();
        platform::setMessageService(&messages_);
        // Only the editor callback is set. The library manager and rebuild callbacks stay unset,
        // so a plain test takes the direct append path; tests that need the others assign them.
        services_.openInEditor = [this](const std::string& library, const std::string& name) {
            editorCalls_.push_back(library + "|" + name);
            return true;
        };
    }
    void TearDown() override
    {
        // The service was set to the address of a member, so it has to be withdrawn before the
        // fixture is destroyed, or later messages would go to a dead object.
        platform::setMessageService(nullptr);
        fs::remove_all(folder_);
    }

    // Replaces the whole file. Binary mode keeps the CR LF pairs as given, and the temporary
    // stream closes at the end of the statement, so the text is on disk when the method returns.
    void WriteLibrary(const std::string& text) { std::ofstream(library_, std::ios::binary) << text; }
    // A library that does not exist reads as an empty string, so tests that care about the file's
    // existence ask the file system instead.
    std::string ReadLibrary() const
    {
        std::ifstream in(library_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Covers the plain messages only; the question box with its own buttons is recorded apart, in
    // custom_shown.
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
    // One "library|name" string for each time the import opened the editor, in call order. It
    // stays empty when nothing was appended.
    std::vector<std::string> editorCalls_;
};

// Expected after an append, before any report of a failed rebuild.
const char* const kCheckDuplicates =
    "Please update your library and run the Catalux utility.\r\nMake sure this appended model in NOT duplicated!";

// The new block goes after the old bytes, which must stay as they were. The maker's comment line
// is kept inside the entry, the blank line at the end is trimmed, and the pins stop at the
// lower-case "params:", which gives 3 and so "03pin".
TEST_F(ModelImportLibrary, AcceptedTextIsAppendedAfterTheEntriesAlreadyThere)
{
    const std::string before = "******\r\n*SRC=OLD;OLD;Diodes;Imported;imported model\r\n.MODEL OLD D\r\n*******\r\n";
    WriteLibrary(before);
    const char* text =
        "* from the maker\r\n.SUBCKT LM1 in out gnd params: g=1\r\nE1 out gnd in gnd {g}\r\n.ENDS\r\n\r\n";

    EXPECT_EQ(ImportModelText(text, library_, services_), ModelImportOutcome::Appended);

    EXPECT_EQ(ReadLibrary(), before +
                                 "******\r\n*SRC=LM1;LM1;Subcircuits;Imported;imported subcircuit\r\n*SYM=03pin\r\n"
                                 "* from the maker\r\n.SUBCKT LM1 in out gnd params: g=1\r\n"
                                 "E1 out gnd in gnd {g}\r\n.ENDS\r\n*******\r\n");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kCheckDuplicates});
    // The editor is opened once, with the library written to and the subcircuit's name taken from
    // the text.
    EXPECT_EQ(editorCalls_, std::vector<std::string>{library_ + "|LM1"});
}

// The text has no line end of its own, so the CR LF before the closing row of stars comes from the
// import.
TEST_F(ModelImportLibrary, MissingLibraryIsCreated)
{
    EXPECT_EQ(ImportModelText(".MODEL D9 D(IS=1n)", library_, services_), ModelImportOutcome::Appended);
    EXPECT_EQ(ReadLibrary(),
              "******\r\n*SRC=D9;D9;Diodes;Imported;imported model\r\n.MODEL D9 D(IS=1n)\r\n*******\r\n");
    // The user's library folder is made on the first import.
    const std::string nested = folder_ + "/first/import/" + kImportLibraryName;
    // Neither "first" nor "import" exists yet, so the import has to create more than one level of
    // folders.
    EXPECT_EQ(ImportModelText(".MODEL D8 D", nested, services_), ModelImportOutcome::Appended);
    EXPECT_TRUE(fs::is_regular_file(nested));
}

TEST_F(ModelImportLibrary, RefusedTextLeavesTheLibraryAlone)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {{"", "No model found"},
                          {"* only a comment\r\n", "No model found"},
                          {"\n.MODEL D1 D", kNotModelOrSubckt},
                          {"V1 1 0 5\r\n", kNotModelOrSubckt}};
    WriteLibrary("kept\r\n");
    for (const Case& c : cases) {
        // Without this the messages of earlier cases would pile up and the comparison with a
        // single message would fail.
        messages_.clear();
        EXPECT_EQ(ImportModelText(c.text, library_, services_), ModelImportOutcome::Refused) << c.text;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.text;
    }
    // Checked once after the loop, as a write by any of the cases would still show here.
    EXPECT_EQ(ReadLibrary(), "kept\r\n");
    EXPECT_TRUE(editorCalls_.empty());
}

TEST_F(ModelImportLibrary, FailedWriteIsReportedAndKeepsTheLibrary)
{
    WriteLibrary("kept\r\n");
    // The temporary file's name is taken by a folder: the write cannot
    // begin, whoever runs the test.
    fs::create_directory(library_ + ".tmp-" + std::to_string(::getpid()));

    // The import runs in this same process, so the process id in the blocked temporary name
    // matches the one it will use.
    EXPECT_EQ(ImportModelText(".MODEL D1 D", library_, services_), ModelImportOutcome::AppendFailed);

    EXPECT_EQ(ReadLibrary(), "kept\r\n");
    // An ASSERT, because the next check reads the second message and must not run when there is
    // none.
    ASSERT_EQ(messages_.shown.size(), 2u);
    // rfind with position 0 tests for a prefix. What follows the library's path is left open, and
    // is printed if the check fails.
    EXPECT_EQ(messages_.shown[1].text.rfind("Unable to add the model to the library " + library_, 0), 0u)
        << messages_.shown[1].text;
    EXPECT_TRUE(editorCalls_.empty());
}

// When the manager callback accepts the entry, the import ends there: no append, no message and no
// editor. The entry is handed over as ModelLibraryEntry builds it, without the rows of stars and
// without a line end added after the text.
TEST_F(ModelImportLibrary, LibraryManagerTakesTheEntryAndNothingIsWrittenHere)
{
    std::vector<std::string> handed;
    services_.startLibraryManager = [&](const std::string& library, const std::string& name, const std::string& entry) {
        handed = {library, name, entry};
        return true;
    };
    EXPECT_EQ(ImportModelText(".MODEL D2 D", library_, services_), ModelImportOutcome::HandedOver);
    EXPECT_EQ(handed,
              (std::vector<std::string>{library_, "D2", "*SRC=D2;D2;Diodes;Imported;imported model\r\n.MODEL D2 D"}));
    EXPECT_FALSE(fs::exists(library_));
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(editorCalls_.empty());
}

// The outcome is Appended whatever the rebuild returns, because the model is already in the
// library by then. Only Failed adds a second message; NotInstalled passes without one.
TEST_F(ModelImportLibrary, FailedRebuildIsReportedAfterTheAppend)
{
    const PartDatabaseRebuild outcomes[] = {PartDatabaseRebuild::Built, PartDatabaseRebuild::Failed,
                                            PartDatabaseRebuild::NotInstalled};
    for (PartDatabaseRebuild outcome : outcomes) {
        messages_.clear();
        int rebuilds = 0;
        // The callback refers to variables of this loop pass, so each pass assigns a new one.
        services_.rebuildPartDatabase = [&] {
            ++rebuilds;
            return outcome;
        };
        EXPECT_EQ(ImportModelText(".MODEL D3 D", library_, services_), ModelImportOutcome::Appended);
        EXPECT_EQ(rebuilds, 1);
        std::vector<std::string> expected{kCheckDuplicates};
        if (outcome == PartDatabaseRebuild::Failed)
            expected.push_back(RebuildFailedMessage());
        EXPECT_EQ(MessageTexts(), expected) << static_cast<int>(outcome);
    }
    // A refused text rebuilds nothing.
    int refusedRebuilds = 0;
    // This also replaces the callback left by the loop, whose captured variables no longer exist
    // and must not be touched by another import.
    services_.rebuildPartDatabase = [&] {
        ++refusedRebuilds;
        return PartDatabaseRebuild::Built;
    };
    ImportModelText("R1 1 0 1k", library_, services_);
    EXPECT_EQ(refusedRebuilds, 0);
}

using browsertest::ImportSourceUi;

// The button picks the source: Button1 the clipboard, Button2 a file, and Button3 or Cancel
// neither. The cancel and escape rows put a valid model on the clipboard, so an import that
// ignored the answer would leave a library behind. A row refused with no message is one where the
// user backed out.
TEST_F(ModelImportLibrary, CommandReadsTheChosenSource)
{
    const std::string modelFile = folder_ + "/vendor.lib";
    std::ofstream(modelFile, std::ios::binary) << "* vendor\r\n.MODEL FROMFILE D(IS=1n)\r\n";
    struct Case {
        const char* what;
        int button;
        ClipboardTextState clipboardState;
        const char* clipboard;
        std::string chosenFile;
        ModelImportOutcome outcome;
        const char* message;  // the one message after the question, or empty
        const char* imported; // the name then found in the library, or empty
    };
    const Case cases[] = {
        {"cancel", platform::id::Button3, ClipboardTextState::Read, ".MODEL X D", "", ModelImportOutcome::Refused, "",
         ""},
        {"escape", platform::id::Cancel, ClipboardTextState::Read, ".MODEL X D", "", ModelImportOutcome::Refused, "",
         ""},
        {"empty clipboard", platform::id::Button1, ClipboardTextState::Empty, "", "", ModelImportOutcome::Refused,
         "Clipboard is empty", ""},
        {"clipboard without text", platform::id::Button1, ClipboardTextState::NotText, "", "",
         ModelImportOutcome::Refused, "Clipboard text data is not available", ""},
        {"clipboard model", platform::id::Button1, ClipboardTextState::Read, ".MODEL FROMCLIP D(IS=2n)", "",
         ModelImportOutcome::Appended, kCheckDuplicates, "FROMCLIP"},
        {"clipboard element line", platform::id::Button1, ClipboardTextState::Read, "R1 1 0 1k", "",
         ModelImportOutcome::Refused, kNotModelOrSubckt, ""},
        {"no file chosen", platform::id::Button2, ClipboardTextState::Empty, "", "", ModelImportOutcome::Refused, "",
         ""},
        {"missing file", platform::id::Button2, ClipboardTextState::Empty, "", folder_ + "/absent.lib",
         ModelImportOutcome::Refused, "Unable to read the file status", ""},
        {"model file", platform::id::Button2, ClipboardTextState::Empty, "", modelFile, ModelImportOutcome::Appended,
         kCheckDuplicates, "FROMFILE"},
    };
    for (const Case& c : cases) {
        // Each case starts without a library, so the file's existence afterwards shows whether
        // this case imported something. Removing a file that is not there is no error.
        fs::remove(library_);
        messages_.clear();
        // The answer has to be in place before the import runs, since the question box is answered
        // from it during the call.
        messages_.answer(c.button);
        ImportSourceUi ui;
        ui.clipboardState = c.clipboardState;
        ui.clipboard = c.clipboard;
        ui.chosenFile = c.chosenFile;

        EXPECT_EQ(ImportModelFromUser(ui, library_, services_), c.outcome) << c.what;

        // Guards the access to the first box below, and shows that the user is asked exactly once,
        // also when the source then turns out to be unusable.
        ASSERT_EQ(messages_.custom_shown.size(), 1u) << c.what;
        const platform::CustomBox& box = messages_.custom_shown[0];
        EXPECT_EQ(box.text, "Import Model");
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"From Clipboard", "From File", "Cancel"}));
        EXPECT_EQ(box.caption, "Import");
        // Only the icon bits of the style are compared; the remaining bits are free to change.
        EXPECT_EQ(box.style & platform::mb::IconMask, platform::mb::IconQuestion);
        // An empty expected message stands for no message at all, not for one box with an empty
        // text.
        EXPECT_EQ(MessageTexts(),
                  std::string(c.message).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.what;
        const std::string imported = c.imported;
        EXPECT_EQ(fs::exists(library_), !imported.empty()) << c.what;
        if (!imported.empty()) {
            EXPECT_NE(ReadLibrary().find("*SRC=" + imported + ";" + imported + ";"), std::string::npos) << c.what;
        }
    }
}

// The part database builder of an install root, a script that leaves a
// mark of its arguments and ends with the exit code it is given.
class PartDatabaseBuilderRoot : public ::testing::Test {
protected:
    // The folders are made but no builder is put in them, which the first rebuild of the test
    // below relies on.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "import_root_XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ + "/dv");
        fs::create_directories(root_ + "/pr");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes or overwrites the script, which stores its arguments in "builder_ran" next to itself
    // and exits with the given code. The stream is closed before chmod, and the execute permission
    // is needed for the script to be run as a program.
    void InstallBuilder(int exitCode)
    {
        const std::string builder = root_ + "/dv/Catalux";
        std::ofstream(builder) << "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/builder_ran\"\nexit " << exitCode
                               << "\n";
        ::chmod(builder.c_str(), 0755);
    }
    // Returns an empty string if the script left no mark, so a builder that never ran fails the
    // comparison of arguments.
    std::string BuilderArguments() const
    {
        std::ifstream in(root_ + "/dv/builder_ran");
        std::string line;
        std::getline(in, line);
        return line;
    }

    std::string root_;
};

TEST_F(PartDatabaseBuilderRoot, RebuildIsJudgedByTheBuildersExitCode)
{
    // RebuildPartDatabase and the path functions take no root as an argument; this scope makes the
    // scratch folder the install root while the test runs.
    testsupport::InstallRootScope scope(root_);
    // The user's library and catalogue, never the install's folders.
    EXPECT_EQ(ImportLibraryPath(), UserLibraryFolder() + "/" + kImportLibraryName);
    EXPECT_EQ(UserLibraryFolder(), UserCatalogFolder() + "/libraries");
    // Finding no match at position 0 means that the library's path does not begin with the install
    // root.
    EXPECT_EQ(ImportLibraryPath().rfind(root_, 0), std::string::npos);
    // Has to come before the first InstallBuilder call, while dv/Catalux does not exist yet.
    EXPECT_EQ(RebuildPartDatabase(), PartDatabaseRebuild::NotInstalled);
    struct Case {
        int exitCode;
        PartDatabaseRebuild result;
    };
    const Case cases[] = {
        {0, PartDatabaseRebuild::Built}, {1, PartDatabaseRebuild::Failed}, {2, PartDatabaseRebuild::Failed}};
    for (const Case& c : cases) {
        // Clears the previous run's mark, so the arguments read below can only come from this
        // case.
        fs::remove(root_ + "/dv/builder_ran");
        InstallBuilder(c.exitCode);
        EXPECT_EQ(RebuildPartDatabase(), c.result) << c.exitCode;
        EXPECT_EQ(BuilderArguments(), "-a --data " + UserCatalogFolder()) << c.exitCode;
    }
    // The user's list names the install's libraries (this install has no
    // list of its own) and then the user's folder.
    std::ifstream list(UserCatalogFolder() + "/lib.@@@", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string listText((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    // The script writes nothing but its mark, so the list does not come from the builder. Its
    // order matters here: the install's folder first, then the user's in stored form, each ending
    // in CR LF. Three rebuilds have run by now, and the user's folder must still be listed once.
    EXPECT_EQ(listText, "..\\PR\r\n" + platform::toStoredPath(UserLibraryFolder()) + "\r\n");
}

} // namespace
} // namespace browser
