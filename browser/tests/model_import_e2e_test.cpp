// The import as a user meets it: model text goes into the user's own
// library folder, the install's part database builder compiles the bundled
// libraries and the user's into the user's catalogue, and the part index
// then names the model and the library that holds it; the install is only
// read; a wide subcircuit is then placed from the Part Browser and
// netlisted. The root is a scratch copy of the staged root's builder,
// lists, symbols and bundled libraries, and the user's data folder one of
// each test's own.
#include "browser/exports/model_import.h"

#include "fake_drawing.h"
#include "import_source_ui.h"

#include "browser/partbrowser/part_find.h"
#include "browser/parts/part_index.h"
#include "browser/parts/pattern_search.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "symbols/symbol.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace browser {
namespace {

namespace fs = std::filesystem;

class ImportIntoInstallRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "import_install_XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        const fs::path staged = KORVALEN_ROOT_DIR;
        fs::create_directories(fs::path(root_) / "dv");
        fs::copy(staged / "pr", fs::path(root_) / "pr", fs::copy_options::recursive);
        for (const char* file : {"lib.@@@", "sym.@@@", "dv/Catalux", "dv/symlib.sym", "index.@@@", "dbase.@@@"})
            fs::copy(staged / file, fs::path(root_) / file);
        platform::setMessageService(&messages_);
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            savedDataHome_ = data;
        ::setenv("XDG_DATA_HOME", (root_ + "-data").c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
        platform::setMessageService(nullptr);
        fs::remove_all(root_);
        fs::remove_all(root_ + "-data");
    }

    bool IndexFinds(const std::string& name, PartIndexEntry& entry) const
    {
        std::ifstream index(InstalledCatalog().index, std::ios::binary);
        PatternSearch search;
        // The index reader takes the name with the blank that ends it there.
        return index && FindPartInIndexFile(index, name + " ", entry, search);
    }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages_.shown)
            texts.push_back(m.text);
        return texts;
    }

    std::string root_;
    std::string savedDataHome_;
    platform::RecordingMessageService messages_;
};

// Every file and folder below `root` with its size and time of change.
std::vector<std::string> TreeListing(const fs::path& root)
{
    std::vector<std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        listing.push_back(entry.path().lexically_relative(root).string() + " " +
                          std::to_string(entry.is_regular_file() ? entry.file_size() : 0) + " " +
                          std::to_string(entry.last_write_time().time_since_epoch().count()));
    std::sort(listing.begin(), listing.end());
    return listing;
}

const char* const kAppendedNotice =
    "Please update your library and run the Catalux utility.\r\nMake sure this appended model in NOT duplicated!";

TEST_F(ImportIntoInstallRoot, ImportedModelIsFoundAfterTheRebuildAndADuplicateIsReported)
{
    testsupport::InstallRootScope scope(root_);
    ModelImportServices services;
    services.rebuildPartDatabase = RebuildPartDatabase;
    PartIndexEntry entry;
    ASSERT_FALSE(IndexFinds("DIMPORT1", entry));

    EXPECT_EQ(ImportModelText("* from a maker's sheet\r\n.MODEL DIMPORT1 D(IS=3n RS=0.5 N=1.8)\r\n",
                              ImportLibraryPath(), services),
              ModelImportOutcome::Appended);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kAppendedNotice});
    ASSERT_TRUE(IndexFinds("DIMPORT1", entry));
    EXPECT_EQ(entry.letter, 'D');
    EXPECT_NE(entry.modelLibrary.find(kImportLibraryName), std::string::npos) << entry.modelLibrary;
    // The bundled parts are still there.
    EXPECT_TRUE(IndexFinds("1N4148", entry));

    // The same name again: the entry is appended, and the builder refuses
    // the duplicate, which the import reports.
    messages_.clear();
    EXPECT_EQ(ImportModelText(".MODEL DIMPORT1 D(IS=4n)", ImportLibraryPath(), services), ModelImportOutcome::Appended);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kAppendedNotice, RebuildFailedMessage()}));
}

// An install the user cannot write: the import lands in the user's library
// folder, the user's catalogue lists the new part under its real type, and
// the install tree is as it was.
TEST_F(ImportIntoInstallRoot, ImportLeavesTheInstallAsItWasAndListsTheRealType)
{
    testsupport::InstallRootScope scope(root_);
    ModelImportServices services;
    services.rebuildPartDatabase = RebuildPartDatabase;
    const std::vector<std::string> before = TreeListing(root_);
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        fs::permissions(entry.path(), write, fs::perm_options::remove);
    fs::permissions(root_, write, fs::perm_options::remove);

    const ModelImportOutcome outcome =
        ImportModelText(".MODEL QREADONLY NPN(BF=150)\r\n", ImportLibraryPath(), services);

    fs::permissions(root_, fs::perms::owner_write, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(outcome, ModelImportOutcome::Appended);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kAppendedNotice});
    EXPECT_EQ(TreeListing(root_), before);
    EXPECT_EQ(ImportLibraryPath(), root_ + "-data/Korvalen/libraries/" + kImportLibraryName);
    EXPECT_TRUE(fs::is_regular_file(ImportLibraryPath()));

    PartIndexEntry entry;
    ASSERT_TRUE(IndexFinds("QREADONLY", entry));
    EXPECT_EQ(entry.letter, 'Q');
    EXPECT_EQ(platform::nativePathFor(entry.modelLibrary), ImportLibraryPath());
    EXPECT_TRUE(IndexFinds("1N4148", entry)) << "the bundled parts stay listed";

    PartDatabase database;
    ASSERT_TRUE(database.Open(InstalledCatalog().database, InstalledCatalog().database, false));
    ASSERT_EQ(database.LoadCategoryTable(), 0);
    std::string npnRecords;
    for (const CategoryGroup& group : database.categories()) {
        EXPECT_NE(group.name, "PartType");
        if (group.name == "BJTs NPN") {
            ASSERT_TRUE(database.ReadRange(group.firstRecord, group.byteLength, npnRecords));
        }
    }
    EXPECT_NE(npnRecords.find("QREADONLY;QREADONLY;BJTs NPN;Imported;"), std::string::npos) << npnRecords;
}

// The Import command as the editor runs it: the user picks the source in
// the question box, the text comes from the clipboard or the chosen file,
// and the Part Browser's Find reaches the new model in the rebuilt part
// database.
TEST_F(ImportIntoInstallRoot, ImportFromTheClipboardOrAFileReachesThePartBrowser)
{
    testsupport::InstallRootScope scope(root_);
    ModelImportServices services;
    services.rebuildPartDatabase = RebuildPartDatabase;
    const std::string vendorFile = root_ + "/vendor.lib";
    std::ofstream(vendorFile, std::ios::binary) << "* from the maker\r\n.MODEL QFROMFILE NPN(BF=180 IS=2f)\r\n";
    const struct {
        const char* what;
        int button;
        const char* clipboard;
        std::string file;
        const char* name;
        char letter;
    } cases[] = {
        {"clipboard", platform::id::Button1, ".MODEL DFROMCLIP D(IS=5n N=1.9)", "", "DFROMCLIP", 'D'},
        {"file", platform::id::Button2, "", vendorFile, "QFROMFILE", 'Q'},
    };
    for (const auto& c : cases) {
        messages_.clear();
        messages_.answer(c.button);
        browsertest::ImportSourceUi ui;
        ui.clipboardState = ClipboardTextState::Read;
        ui.clipboard = c.clipboard;
        ui.chosenFile = c.file;

        EXPECT_EQ(ImportModelFromUser(ui, ImportLibraryPath(), services), ModelImportOutcome::Appended) << c.what;

        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kAppendedNotice}) << c.what;
        EXPECT_EQ(ui.waitCursors, 1) << c.what;
        PartIndexEntry entry;
        ASSERT_TRUE(IndexFinds(c.name, entry)) << c.what;
        EXPECT_EQ(entry.letter, c.letter) << c.what;
        PartFindModel find;
        ASSERT_TRUE(find.Load(InstalledCatalog().database)) << c.what;
        find.searchText = c.name;
        EXPECT_GE(find.FindFirst(), 0) << c.what;
        EXPECT_EQ(find.foundName().rfind(c.name, 0), 0u) << find.foundName();
    }
}

TEST_F(ImportIntoInstallRoot, ImportedSubcircuitsAreDrawnWithTheBoxOfTheirPinCount)
{
    // The import names the symbol "NNpin" of the subcircuit's pin count; the
    // install's symbol library holds it, so that the rebuild ends cleanly and
    // the index draws the subcircuit with that box.
    testsupport::InstallRootScope scope(root_);
    ModelImportServices services;
    services.rebuildPartDatabase = RebuildPartDatabase;
    const struct {
        const char* name;
        const char* text;
        const char* symbol;
    } cases[] = {
        {"XREG3", ".SUBCKT XREG3 IN GND OUT\r\nR1 IN OUT 1\r\nR2 OUT GND 1k\r\n.ENDS XREG3\r\n", "\\03pin"},
        {"XAMP8",
         ".SUBCKT XAMP8 A B C D E F G H PARAMS: GAIN=2\r\nR1 A B 1k\r\nR2 C D 1k\r\nR3 E F 1k\r\n"
         "R4 G H 1k\r\n.ENDS XAMP8\r\n",
         "\\08pin"},
        {"XTWELVE", ".SUBCKT XTWELVE 1 2 3 4 5 6 7 8 9 10 11 12\r\nR1 1 12 1k\r\n.ENDS\r\n", "\\12pin"},
    };
    for (const auto& c : cases) {
        messages_.clear();
        EXPECT_EQ(ImportModelText(c.text, ImportLibraryPath(), services), ModelImportOutcome::Appended) << c.name;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kAppendedNotice}) << c.name;
        PartIndexEntry entry;
        ASSERT_TRUE(IndexFinds(c.name, entry)) << c.name;
        EXPECT_EQ(entry.letter, 'X');
        const std::string symbol = GetPartSymbolPath(entry, "/root/");
        EXPECT_EQ(symbol.substr(symbol.size() - 6), c.symbol) << symbol;
    }
    std::ifstream log(UserCatalogLogPath(), std::ios::binary);
    const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logText.find("No Unresolved Symbols"), std::string::npos) << logText;
}

// The symbol a part index entry names, read as the drawing reads it.
std::unique_ptr<symbols::CDravSymbol> SymbolOf(const PartIndexEntry& entry, const std::string& root)
{
    const std::string path = GetPartSymbolPath(entry, root + "/");
    const std::size_t slash = path.rfind('\\');
    auto symbol = std::make_unique<symbols::CDravSymbol>();
    if (slash == std::string::npos ||
        !symbol->LoadFromLibrary(platform::nativePathFor(path.substr(0, slash)), path.substr(slash + 1), true))
        return nullptr;
    return symbol;
}

TEST_F(ImportIntoInstallRoot, ASubcircuitOfMoreThan99PinsIsPlacedAndNetlisted)
{
    testsupport::InstallRootScope scope(root_);
    ModelImportServices services;
    services.rebuildPartDatabase = RebuildPartDatabase;
    constexpr int kPins = 120;
    std::string text = ".SUBCKT XWIDE120";
    std::vector<std::string> nodes;
    for (int pin = 1; pin <= kPins; ++pin) {
        text += " P" + std::to_string(pin);
        nodes.push_back("n" + std::to_string(pin));
    }
    text += "\r\n";
    for (int pin = 1; pin < kPins; ++pin)
        text += "R" + std::to_string(pin) + " P" + std::to_string(pin) + " P" + std::to_string(pin + 1) + " 1k\r\n";
    text += ".ENDS XWIDE120\r\n";
    EXPECT_EQ(ImportModelText(text, ImportLibraryPath(), services), ModelImportOutcome::Appended);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kAppendedNotice}) << "the rebuild resolves its symbol";

    PartIndexEntry entry;
    ASSERT_TRUE(IndexFinds("XWIDE120", entry));
    EXPECT_EQ(entry.letter, 'X');
    const std::unique_ptr<symbols::CDravSymbol> symbol = SymbolOf(entry, root_);
    ASSERT_NE(symbol, nullptr) << GetPartSymbolPath(entry, root_ + "/");
    EXPECT_EQ(symbol->m_pins.size(), static_cast<std::size_t>(kPins));

    browsertest::ChosenPartSession session;
    session.ui.choice.entry = entry;
    session.ui.choice.displayName = "XWIDE120";
    {
        browsertest::Drawing d(session.app);
        EditorMenu menu;
        const int id = d.doc->DoBrowse(&menu);
        Part* part = d.doc->partAt(id);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->letter, 'X');
        d.fake->Place(0, id, nodes);
        // The netlist breaks long statements into continuation lines.
        std::string netlist;
        for (const char c : d.doc->GetDravmont(0))
            if (c != '\r')
                netlist += c;
        for (std::size_t at = netlist.find("\n+ "); at != std::string::npos; at = netlist.find("\n+ ", at))
            netlist.replace(at, 3, " ");
        std::string expected = "\nX1";
        for (const std::string& node : nodes)
            expected += " " + node;
        expected += " XWIDE120\n";
        EXPECT_NE(netlist.find(expected), std::string::npos) << netlist;
        EXPECT_NE(netlist.find(".SUBCKT XWIDE120 P1 P2"), std::string::npos) << netlist;
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kAppendedNotice});
}

} // namespace
} // namespace browser
