// The launcher's help page: found once below the launcher folder, opened at
// the anchor of a help context; a missing page is reported once.
#include "launcher_test_support.h"

#include "launcher/launcher_help.h"

using namespace launchertest;
using launcher::LauncherHelp;

namespace {

class LauncherHelpTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        launcher::Launcher().help.opener = [this](const std::string& address) { opened.push_back(address); };
    }
    void show(LauncherHelp kind, int context = 0) { launcher::ShowLauncherHelp(launcher::Launcher(), kind, context); }
    std::string helpFile() { return launcher::LauncherHelpFile(launcher::Launcher()); }
    std::vector<std::string> opened;
};

TEST_F(LauncherHelpTest, OpensThePageAtTheAnchorOfEachKind)
{
    writeFile(root_ / "Help" / "Marriks.html", "<html></html>");
    const std::string page = "file://" + platform::nativePathFor(helpFile());
    struct Case {
        LauncherHelp kind;
        int context;
        const char* anchor; // nullptr: nothing opens
    };
    const Case cases[] = {
        {LauncherHelp::Context, 99, "#context-99"},
        {LauncherHelp::FirstTopic, 0, "#context-1"},
        {LauncherHelp::Contents, 0, "#contents"},
        {LauncherHelp::Close, 0, nullptr},
    };
    for (const Case& c : cases) {
        opened.clear();
        show(c.kind, c.context);
        if (c.anchor)
            EXPECT_EQ(opened, std::vector<std::string>{page + c.anchor});
        else
            EXPECT_TRUE(opened.empty());
    }
    EXPECT_TRUE(messages.shown.empty());
    // The page sits below the launcher folder, whose name is taken in lower case.
    EXPECT_EQ(helpFile().substr(helpFile().size() - 17), "Help\\Marriks.html");
}

TEST_F(LauncherHelpTest, AMissingPageIsReportedOnceAndHelpStaysOff)
{
    show(LauncherHelp::Context, 99);
    show(LauncherHelp::Contents);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Help File Not Found");
    EXPECT_EQ(messages.shown[0].text, helpFile());
    EXPECT_TRUE(opened.empty());
}

TEST_F(LauncherHelpTest, EachLauncherTestsItsOwnPage)
{
    // A launcher whose folder has no page turns its help off; this one's
    // page, found later, still opens.
    launcher::LauncherState other;
    other.launcherFolder = platform::toStoredPath((root_ / "elsewhere").string()) + "\\";
    launcher::ShowLauncherHelp(other, LauncherHelp::Contents);
    EXPECT_EQ(other.help.found, -1);
    ASSERT_EQ(messages.shown.size(), 1u);
    writeFile(root_ / "Help" / "Marriks.html", "<html></html>");
    show(LauncherHelp::Contents);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(messages.shown.size(), 1u);
}

} // namespace

namespace {

// The help shipped in the install root: the launcher's page holds the
// anchors that Help > Contents, the first topic and the start open, and
// every page it links to is there with its own contents anchor.
TEST(ShippedHelp, TheLauncherPageAndThePagesItLinksExist)
{
    const fs::path help = fs::path(KORVALEN_ROOT_DIR) / "Help";
    const std::string page = readFile(help / "Marriks.html");
    ASSERT_FALSE(page.empty()) << "no " << (help / "Marriks.html");
    for (const char* anchor : {"contents", "context-1", "context-99"})
        EXPECT_NE(page.find(std::string("id=\"") + anchor + "\""), std::string::npos) << anchor;
    for (const char* program : {"Tessaly4", "trova_script"}) {
        const std::string leaf = std::string(program) + ".html";
        EXPECT_NE(page.find("href=\"" + leaf + "\""), std::string::npos) << leaf;
        const std::string linked = readFile(help / leaf);
        EXPECT_NE(linked.find("id=\"contents\""), std::string::npos) << leaf;
        EXPECT_NE(linked.find(program), std::string::npos) << leaf;
    }
}

// Each program's F1 page is installed and says how to do the everyday work,
// not only what each menu item is; the viewer's help folder lists a page so
// that its Help menu offers more than an "Empty" item.
TEST(ShippedHelp, EveryProgramsPageIsInstalledWithItsEverydayTasks)
{
    const fs::path root(KORVALEN_ROOT_DIR);
    struct Case {
        const char* page;
        std::vector<const char*> tasks; // anchors of the task sections
    } cases[] = {
        {"Help/Drav5.html", {"task-draw", "task-wire", "task-setup", "task-probe", "task-rerun"}},
        {"Help/Trova5.html",
         {"task-open", "task-add", "task-zoom", "task-cursors", "task-measure", "task-save", "task-print", "task-rerun",
          "3013"}},
        {"Help/Marriks.html", {"contents"}},
    };
    for (const Case& c : cases) {
        const std::string text = readFile(root / c.page);
        ASSERT_FALSE(text.empty()) << c.page << " is not installed";
        EXPECT_NE(text.find("id=\"tasks\""), std::string::npos) << c.page;
        for (const char* anchor : c.tasks)
            EXPECT_NE(text.find(std::string("id=\"") + anchor + "\""), std::string::npos) << c.page << " #" << anchor;
    }
    const std::string listed = readFile(root / "pv" / "help" / "Plotvane Help.html");
    EXPECT_NE(listed.find("../../Help/Trova5.html"), std::string::npos) << "the viewer's help folder names its page";
}

} // namespace
