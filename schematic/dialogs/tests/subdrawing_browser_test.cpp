// The subdrawing browser's rules over a fixture folder: what a folder lists,
// the places list, going up, and what the button says and does.
#include "schematic/dialogs/subdrawing_browser.h"

#include "platform/message_service.h"
#include "schematic/dialogs/tests/subdrawing_folder_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace schematic {
namespace {

using Kind = SubdrawingBrowserRow::Kind;
using test::SubdrawingFolder;

// Places end with a slash, as the browser's folders do, so a drawing's path is the folder plus the
// file name.
const std::vector<std::string> kPlaces = {"/", "/home/user/"};

// The rows expected while the browser lists kPlaces; the two must be changed together.
std::vector<SubdrawingBrowserRow> PlaceRows()
{
    return {{Kind::Place, "/", ""}, {Kind::Place, "/home/user/", ""}};
}

TEST(SubdrawingBrowser, AFolderListsItsFoldersThenEachSubdrawingWithItsDrawing)
{
    SubdrawingFolder folder;
    // Names sort without regard to case and with numbers by value, so Sub2 comes before sub10. The
    // fixture creates folders, files and streams in another order, so the sorting is the lister's
    // own. Streams such as "Contents", without the subdrawing ending, give no row.
    const std::vector<SubdrawingBrowserRow> expected = {
        {Kind::Folder, "sub", ""},          {Kind::Folder, "Sub2", ""},         {Kind::Folder, "sub10", ""},
        {Kind::Subdrawing, "a.DWG", "ONE"}, {Kind::Subdrawing, "a.DWG", "TWO"}, {Kind::Subdrawing, "b.dwg", "THREE"},
    };
    SubdrawingBrowser browser(folder.root, kPlaces);
    EXPECT_EQ(browser.Rows(), expected) << "plain.DWG is no compound file and lib.sym no drawing: nothing";
    EXPECT_EQ(browser.Folder(), folder.root);
    EXPECT_FALSE(browser.ListingPlaces());
    // Without its trailing slash the folder lists the same.
    EXPECT_EQ(ListSubdrawingFolder(folder.root.substr(0, folder.root.size() - 1)), expected);
    // A file that is no compound file and a file that does not exist both give an empty list.
    EXPECT_TRUE(SubdrawingsOfDrawing(folder.root + "plain.DWG").empty());
    EXPECT_TRUE(SubdrawingsOfDrawing(folder.root + "missing.DWG").empty());
}

TEST(SubdrawingBrowser, AFolderThatCannotBeListedGivesThePlaces)
{
    SubdrawingFolder folder;
    // A missing folder, a file taken as a folder and an empty start all end at the places list.
    for (const std::string& start : {folder.root + "missing/", folder.root + "plain.DWG/", std::string()}) {
        SubdrawingBrowser browser(start, kPlaces);
        EXPECT_TRUE(browser.ListingPlaces()) << start;
        EXPECT_EQ(browser.Folder(), "My Computer") << start;
        EXPECT_EQ(browser.Rows(), PlaceRows()) << start;
    }
    // A folder that cannot be listed gives a false result, which is how it differs from a folder
    // listed without rows.
    EXPECT_FALSE(ListSubdrawingFolder(folder.root + "missing/"));
}

TEST(SubdrawingBrowser, UpGoesToTheParentFolderAndAboveTheRootToThePlaces)
{
    SubdrawingFolder folder;
    // The root ends with a slash, so the first parent_path() removes just that and the second goes
    // up: "/tmp/x/" becomes "/tmp/x", then "/tmp". The slash is added back to match the browser's
    // form.
    const std::string parent = std::filesystem::path(folder.root).parent_path().parent_path().string() + "/";
    struct Row {
        std::string start;
        std::string after; // the folder field after "Directory ^"
    };
    const std::vector<Row> rows = {
        {folder.root, parent},
        {folder.root + "sub/", folder.root},
        {"/", "My Computer"},
        {"", "My Computer"}, // the places list stays
    };
    for (const Row& r : rows) {
        SubdrawingBrowser browser(r.start, kPlaces);
        browser.Up();
        EXPECT_EQ(browser.Folder(), r.after) << r.start;
        EXPECT_EQ(browser.ListingPlaces(), r.after == "My Computer") << r.start;
    }
}

TEST(SubdrawingBrowser, TheButtonOpensPlacesAndFoldersAndChoosesASubdrawing)
{
    SubdrawingFolder folder;
    platform::ScopedRecordingMessages messages;
    // The fixture folder is the one place, so row 0 leads into it and the test does not depend on
    // the machine's folders.
    SubdrawingBrowser browser("", {folder.root});
    EXPECT_EQ(browser.ButtonText(std::nullopt), "Open");
    // The button's state depends on whether a row is selected and not on its kind, and so it can
    // be asked without a browser.
    EXPECT_FALSE(SubdrawingBrowser::ButtonEnabled(std::nullopt));
    EXPECT_EQ(browser.Press(std::nullopt), SubdrawingBrowser::Outcome::Beep);
    EXPECT_EQ(messages.beeps, std::vector<std::uint32_t>{platform::mb::IconWarning});

    EXPECT_EQ(browser.ButtonText(0), "Open");
    EXPECT_TRUE(SubdrawingBrowser::ButtonEnabled(0));
    EXPECT_EQ(browser.Press(0), SubdrawingBrowser::Outcome::Listed) << "the place";
    EXPECT_EQ(browser.Folder(), folder.root);
    // Row 0 means something else after each press, because the list was refilled: first the place,
    // now the folder "sub".
    EXPECT_EQ(browser.Press(0), SubdrawingBrowser::Outcome::Listed) << "the folder \"sub\"";
    EXPECT_EQ(browser.Folder(), folder.root + "sub/");
    const std::vector<SubdrawingBrowserRow> inSub = {{Kind::Subdrawing, "c.DWG", "FOUR"}};
    EXPECT_EQ(browser.Rows(), inSub);
    browser.Up();

    // Back in the root the rows are 0 to 2 for sub, Sub2 and sub10, then 3 to 5 for ONE, TWO and
    // THREE. Row 4 is therefore TWO in a.DWG.
    EXPECT_EQ(browser.ButtonText(2), "Open") << "a folder";
    EXPECT_EQ(browser.ButtonText(4), "Place") << "a subdrawing";
    EXPECT_EQ(browser.ButtonText(99), "Open");
    // A row past the end is treated like no selection: the text stays "Open" and pressing beeps.
    EXPECT_EQ(browser.Press(99), SubdrawingBrowser::Outcome::Beep);
    EXPECT_EQ(browser.Press(4), SubdrawingBrowser::Outcome::Chosen);
    EXPECT_EQ(browser.DrawingPath(), folder.root + "a.DWG");
    EXPECT_EQ(browser.SubdrawingName(), "TWO");
}

TEST(SubdrawingBrowser, PlacesAreTheRootAndTheHomeFolder)
{
    // With or without its trailing slash the home folder gives the same place, and an empty one is
    // left out.
    EXPECT_EQ(SubdrawingPlaces("/home/user", ""), kPlaces);
    EXPECT_EQ(SubdrawingPlaces("/home/user/", ""), kPlaces);
    EXPECT_EQ(SubdrawingPlaces("", ""), std::vector<std::string>{"/"});
    // A home folder of "/" would repeat the root. The process id makes a name for which a media
    // folder is unlikely to exist.
    EXPECT_EQ(SubdrawingPlaces("/", "nobody-with-media-" + std::to_string(::getpid())), std::vector<std::string>{"/"})
        << "no second root, no missing media folders";
}

} // namespace
} // namespace schematic
