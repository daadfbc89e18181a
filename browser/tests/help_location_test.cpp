// Help requests of the browser's windows: the compiled help names the code
// uses lead to HTML pages of the install tree's Help folder at an anchor;
// the shipped pages hold every topic the code asks for; a dialog's Help
// button reaches the desktop with the page's address.
#include "browser/netlist/browser_app.h"
#include "browser/netlist/help_location.h"
#include "browser/parts/help_topics.h"
#include "browser/parts/part.h"
#include "browser/parts/part_index.h"
#include "browser/tests/fake_drawing.h"
#include "browser/ui/widget_browser_ui.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace browser;

namespace {

// An install root (a native path) whose Help folder holds the two pages.
struct HelpRoot {
    // Initialised before the constructor body runs, so it holds the root that was set before this
    // object replaced it; the destructor puts that one back.
    std::string previous = platform::installRoot();
    std::string folder;
    explicit HelpRoot(const std::string& name = "browser_help_root") : folder(::testing::TempDir() + name)
    {
        // The destructor leaves the folder on disk, so pages from an earlier run with the same
        // name are cleared here. Otherwise a leftover models.html could change what the tests
        // find.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/Help");
        // Only these two pages exist; the cases for missing.html and models.html depend on the
        // others being absent.
        for (const char* page : {"Lexmo5.html", "QeSyntax.html"})
            std::ofstream(folder + "/Help/" + page) << "<html></html>";
        platform::setInstallRoot(folder);
    }
    ~HelpRoot() { platform::setInstallRoot(previous); }
    // A copy would restore the install root a second time, perhaps while another root is in use.
    HelpRoot(const HelpRoot&) = delete;
    HelpRoot& operator=(const HelpRoot&) = delete;
    std::string help(const std::string& name) const { return folder + "/Help/" + name; }
};

// Reads from the build's KORVALEN_ROOT_DIR, not from the root a HelpRoot sets. A file that cannot
// be opened gives an empty string, which the caller has to check.
std::string ReadStagedPage(const std::string& name)
{
    std::ifstream in(std::string(KORVALEN_ROOT_DIR) + "/Help/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The closing quote is part of the search, so "hid-17" is not satisfied by an id such as
// "hid-175". The match is exact: letter case counts, and the id must be in double quotes.
bool HasAnchor(const std::string& page, const std::string& anchor)
{
    return page.find("id=\"" + anchor + "\"") != std::string::npos;
}

} // namespace

TEST(HelpLocation, CompiledHelpNamesLeadToTheHtmlPagesAtTheirAnchors)
{
    // Must come before InstallDirectory(), since the expected pages lie under this temporary root.
    HelpRoot root;
    const std::string dir = InstallDirectory();
    struct Case {
        std::string location; // a help location, or a help file when topic >= 0
        int topic;
        std::string file;
        std::string anchor;
    };
    // For example, QeSyntax.chm::/htm/Subcircuit_Help.htm gives QeSyntax.html with the anchor
    // Subcircuit_Help: the page name loses its folder and extension. Topic 17 gives "hid-17". No
    // models.html is created, so the mapping must not depend on the page existing.
    const Case cases[] = {
        {dir + "Help\\Lexmo5.chm", help::kPwlPage, root.help("Lexmo5.html"), "hid-35"},
        {dir + "Help\\Lexmo5.chm", help::kUpdateCacheDialog, root.help("Lexmo5.html"), "hid-131305"},
        {dir + "HELP\\lexmo5.CHM", 17, root.help("Lexmo5.html"), "hid-17"}, // names in any case
        {dir + "Help\\Lexmo5.chm", 0, root.help("Lexmo5.html"), ""},        // a part without topic: the top
        {dir + "Help\\QeSyntax.chm::/htm/Subcircuit_Help.htm", -1, root.help("QeSyntax.html"), "Subcircuit_Help"},
        {dir + "Help\\QeSyntax.chm::/htm/Code_Model_Listing.HTM", -1, root.help("QeSyntax.html"), "Code_Model_Listing"},
        {dir + "Help\\models.chm::/htm/npn_transistors.htm", -1, root.help("models.html"), "npn_transistors"},
        {dir + "Help\\QeSyntax.chm", -1, root.help("QeSyntax.html"), ""},
    };
    for (const Case& c : cases) {
        // Topic 0 is a real context request that opens the top of the page, so -1 marks the plain
        // locations.
        const HelpPage page = c.topic >= 0 ? ContextHelpPage(c.location, c.topic) : HtmlHelpPage(c.location);
        EXPECT_EQ(page.file, c.file) << c.location;
        EXPECT_EQ(page.anchor, c.anchor) << c.location;
    }
}

TEST(HelpLocation, OnlyPagesInsideTheHelpFolderCount)
{
    HelpRoot root;
    EXPECT_TRUE(IsInHelpFolder(root.help("Lexmo5.html")));
    // Subfolders count, and the page need not exist.
    EXPECT_TRUE(IsInHelpFolder(root.help("vendor/notes.html")));
    EXPECT_FALSE(IsInHelpFolder(root.folder + "/models.html"));
    // This path starts with the Help folder's text but climbs out of it, so comparing prefixes
    // alone would wrongly accept it.
    EXPECT_FALSE(IsInHelpFolder(root.help("../Marriks.html")));
    EXPECT_FALSE(IsInHelpFolder(root.folder + "/Help"));
    EXPECT_FALSE(IsInHelpFolder(""));
}

TEST(ShippedHelp, EveryTopicTheWindowsAskForHasItsAnchor)
{
    const std::string browserPage = ReadStagedPage("Lexmo5.html");
    const std::string syntaxPage = ReadStagedPage("QeSyntax.html");
    ASSERT_FALSE(browserPage.empty()) << "Lexmo5.html is not in the install root's Help folder";
    ASSERT_FALSE(syntaxPage.empty()) << "QeSyntax.html is not in the install root's Help folder";
    // Filled while checking for duplicates, then used below to look up the part type codes.
    std::set<int> listed;
    for (const help::Topic& topic : help::kHelpTopics) {
        EXPECT_TRUE(listed.insert(topic.number).second) << "listed twice: " << topic.number;
        EXPECT_TRUE(HasAnchor(browserPage, HelpTopicAnchor(topic.number))) << topic.title;
    }
    // Syntax topics are already anchor names, so they are not passed through HelpTopicAnchor.
    for (std::string_view topic : help::kSyntaxTopics)
        EXPECT_TRUE(HasAnchor(syntaxPage, std::string(topic))) << topic;
    // A part asks for its part type code: every part class's code is listed
    // (0 opens the page's top).
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        for (int variant = 0; variant < 4; ++variant) {
            // Combinations that yield no part are skipped by the null check below.
            const std::unique_ptr<Part> part = CreatePartForLetter(letter, variant);
            if (part && part->partTypeCode != 0) {
                EXPECT_TRUE(listed.count(part->partTypeCode)) << letter << variant << " code " << part->partTypeCode;
            }
        }
}

TEST(WidgetBrowserUiHelp, UpdateCacheHelpButtonOpensItsTopic)
{
    platform::ScopedRecordingMessages messages;
    HelpRoot root("browser_help_r\u00e9sum\u00e9"); // the address keeps a name beyond ASCII
    WidgetBrowserUi ui;
    std::vector<QUrl> opened;
    ui.openHelpUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    // Replaces the modal loop, which would wait for a user. click() runs the button's handler
    // before it returns, so the address is recorded by the time RunDialog ends.
    ui.runModal = [](QDialog& dialog) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "Help")
                button->click();
        return static_cast<int>(QDialog::Rejected);
    };
    CBrowserApp app;
    app.SetUi(&ui);
    browsertest::Drawing d(app);
    ui.RunDialog(*d.doc, 233, -1);
    // Stops the test here, because the next lines index the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), root.help("Lexmo5.html"));
    EXPECT_EQ(opened[0].fragment().toStdString(), "hid-131305");
    EXPECT_TRUE(messages.shown.empty());
}

TEST(WidgetBrowserUiHelp, PagesThatCannotBeOpenedAreTold)
{
    platform::ScopedRecordingMessages messages;
    HelpRoot root;
    WidgetBrowserUi ui;
    // The hook captures this by reference, so each case below can set the desktop's answer without
    // replacing the hook.
    bool desktopOpens = true;
    int opened = 0;
    ui.openHelpUrl = [&](const QUrl&) {
        ++opened;
        return desktopOpens;
    };
    const std::string dir = InstallDirectory();
    struct Case {
        std::string location;
        bool desktopOpens;
        std::string message; // empty: the page opens
    };
    // In the third case models.html does not exist yet, but the message is about the folder: the
    // location is checked before existence. In the last case the page exists and the desktop
    // refuses it.
    const Case cases[] = {
        {dir + "Help\\QeSyntax.chm::/htm/Model_Statement.htm", true, ""},
        {dir + "Help\\missing.chm::/htm/x.htm", true, "The help file " + root.help("missing.html") + " was not found."},
        {dir + "models.chm::/htm/x.htm", true,
         "The help file " + root.folder + "/models.html is not in the help folder of the installation."},
        {dir + "Help\\QeSyntax.chm", false,
         "No program of this desktop opens the help file " + root.help("QeSyntax.html") + "."},
    };
    for (const Case& c : cases) {
        messages.clear();
        opened = 0;
        desktopOpens = c.desktopOpens;
        ui.ShowHtmlHelp(c.location);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.shown.empty()) << c.location;
            EXPECT_EQ(opened, 1) << c.location;
        } else {
            ASSERT_EQ(messages.shown.size(), 1u) << c.location;
            EXPECT_EQ(messages.shown[0].text, c.message);
        }
    }
    // Files outside the Help folder never reach the desktop.
    messages.clear();
    opened = 0;
    // Now the outside page exists, so only its location can be the reason it is refused.
    std::ofstream(root.folder + "/models.html") << "<html></html>";
    ui.ShowHtmlHelp(dir + "models.chm::/htm/x.htm");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// The tests create widgets, which Qt allows only while a QApplication exists.
KORVALEN_TEST_APPLICATION(QApplication);
