// The help launcher: a readable file inside the help folder is opened (at
// its context anchor for a context command); a file that cannot be read, or
// lies outside the help folder by its path, "..", or a link, is refused
// with a message naming it, and nothing is opened.
#include "helpcomment/help_launcher.h"
#include "helpcomment/quoralis_exports.h"

#include "platform/message_service.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct HelpTree {
    fs::path root = fs::path(testing::TempDir()) / "helpcomment_help";
    fs::path help = root / "Help";
    HelpTree()
    {
        fs::remove_all(root);
        fs::create_directories(help / "htm");
        fs::create_directories(root / "etc");
        std::ofstream(help / "Drav5.html") << "<html></html>";
        std::ofstream(help / "htm" / "topic.htm") << "<html></html>";
        std::ofstream(root / "outside.htm") << "<html></html>";
        fs::create_symlink(root / "outside.htm", help / "link.htm");
    }
};

} // namespace

TEST(HelpLauncher, OpensFilesOfTheHelpFolderOnly)
{
    HelpTree tree;
    const std::string help = tree.help.string();
    const std::string canonicalHelp = fs::canonical(tree.help).string();
    const struct {
        std::string path;
        unsigned int command;
        std::uint64_t data;
        std::string address; // empty: refused
        const char* caption;
    } cases[] = {
        {help + "/Drav5.html", 0, 0, "file://" + canonicalHelp + "/Drav5.html", nullptr},
        {help + "/htm/topic.htm", helpcomment::kHelpContextCommand, 42, "file://" + canonicalHelp + "/htm/topic.htm#42",
         nullptr},
        {help + "/htm/../Drav5.html", 1, 7, "file://" + canonicalHelp + "/Drav5.html", nullptr},
        {help + "/missing.html", 0, 0, "", "Help File Not Found"},
        {"", 0, 0, "", "Help File Not Found"},
        {help + "/htm", 0, 0, "", "Help File Not Found"},
        {tree.root.string() + "/outside.htm", 0, 0, "", "Help File Outside the Help Folder"},
        {help + "/../outside.htm", 0, 0, "", "Help File Outside the Help Folder"},
        {help + "/link.htm", 0, 0, "", "Help File Outside the Help Folder"},
    };
    for (const auto& c : cases) {
        platform::ScopedRecordingMessages messages;
        std::vector<std::string> opened;
        const int answer = helpcomment::DisplayHelp(c.path, c.command, c.data, help, [&](const std::string& a) {
            opened.push_back(a);
            return true;
        });
        EXPECT_EQ(answer, c.address.empty() ? 0 : 1) << c.path;
        EXPECT_EQ(opened, c.address.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.address})
            << c.path;
        ASSERT_EQ(messages.shown.size(), c.caption ? 1u : 0u) << c.path;
        if (c.caption) {
            EXPECT_EQ(messages.shown[0].text, c.path);
            EXPECT_EQ(messages.shown[0].caption, c.caption);
        }
    }
    // Without a help folder nothing is shown.
    platform::ScopedRecordingMessages messages;
    EXPECT_EQ(helpcomment::DisplayHelp(help + "/Drav5.html", 0, 0, "", nullptr), 0);
}

// The exported call checks against the install root's help folder.
TEST(HelpLauncher, TheExportedCallRefusesWhatTheHelpFolderDoesNotHold)
{
    HelpTree tree;
    testsupport::InstallRootScope root(tree.root.string());
    platform::ScopedRecordingMessages messages;
    const std::string outside = (tree.root / "outside.htm").string();
    EXPECT_EQ(DisplayHtmlHelp(nullptr, outside.c_str(), 0, 0), 0);
    EXPECT_EQ(DisplayHtmlHelp(nullptr, nullptr, 0, 0), 0);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, outside);
    EXPECT_EQ(messages.shown[1].caption, "Help File Not Found");
}
