// The import as a user meets it: model text goes into the user library of
// an install root, the install's own part database builder compiles the
// libraries again, and the part index then names the model and the library
// that holds it. The root is a scratch copy of the staged root's builder,
// lists, symbols and bundled libraries.
#include "browser/exports/model_import.h"

#include "browser/parts/part_index.h"
#include "browser/parts/pattern_search.h"
#include "platform/message_service.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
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
        for (const char* file : {"lib.@@@", "sym.@@@", "dv/Catalux", "dv/symlib.sym"})
            fs::copy(staged / file, fs::path(root_) / file);
        platform::setMessageService(&messages_);
    }
    void TearDown() override
    {
        platform::setMessageService(nullptr);
        fs::remove_all(root_);
    }

    bool IndexFinds(const std::string& name, PartIndexEntry& entry) const
    {
        std::ifstream index(root_ + "/index.@@@", std::ios::binary);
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
    platform::RecordingMessageService messages_;
};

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
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kAppendedNotice, kRebuildFailed}));
}

} // namespace
} // namespace browser
