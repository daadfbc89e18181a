// What the editor's own windows decide: the splash swallows the key that
// hides it and never comes back; the About sheet's pages, its only button
// and its component paths.
#include "schematic/shell/ui/about_sheet.h"
#include "schematic/shell/ui/splash_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace drav5 {
namespace {

// Counts the key presses that reach the owner window, so a swallowed key shows as no change.
class KeyCounter : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Gives the tests the one application object Qt allows in a process, creating it if none exists
// yet.
class ShellWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application keeps referring to argc and argv, so they are static and outlive this
        // function.
        static int argc = 1;
        static char arg0[] = "shell_windows_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
};

TEST_F(ShellWindows, TheSplashSwallowsTheKeyThatHidesItAndTheNextKeyPasses)
{
    KeyCounter owner;
    owner.show();
    SplashState state;
    state.Enable(true);
    // Showing has to be enabled first; the splash window is made only after the state has agreed.
    ASSERT_TRUE(state.BeginShow());
    // Declared after the state and the owner it is given, so it is destroyed before them.
    CStartupSplashWnd splash(state, &owner);
    EXPECT_TRUE(splash.isVisible());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The key goes to the owner, not to the splash, and still must not be counted. Delivery is
    // synchronous, so the results can be checked at once.
    QApplication::sendEvent(&owner, &press);
    EXPECT_EQ(owner.keys, 0);
    EXPECT_FALSE(splash.isVisible());
    // The splash is hidden by now and must no longer hold keys back from the owner.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&owner, &again);
    EXPECT_EQ(owner.keys, 1);
}

TEST_F(ShellWindows, TheAboutSheetShowsFourPagesAnOkButtonAndTheComponents)
{
    // The third and fifth paths are left empty, to show that a component without a path gets an
    // empty field.
    AboutComponents components{"/suite/dv/Drav5", "/suite/lib/libbrowser.so", "", "/suite/Marriks", ""};
    CAboutSheet sheet("Version Number:   5.1.0", components);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("About Dravmont"));
    // Stops here on a wrong count, before the loop asks for the captions by index.
    ASSERT_EQ(sheet.Pages()->count(), 4);
    const QStringList captions = {QStringLiteral("Program"), QStringLiteral("Korvalen"), QStringLiteral("Credits"),
                                  QStringLiteral("Components")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sheet.Pages()->tabText(i), captions[i]);
    // Labels are found by object name, so this one must keep it.
    const auto* version = sheet.findChild<QLabel*>(QStringLiteral("VersionText"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Version Number:   5.1.0"));
    const auto* buttons = sheet.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->buttons().size(), 1);
    // Fields count from 0 in the order of the paths above: 1 is the browser library, 2 the empty
    // path.
    EXPECT_EQ(sheet.ComponentField(1)->text(), QStringLiteral("/suite/lib/libbrowser.so"));
    EXPECT_EQ(sheet.ComponentField(2)->text(), QString());
    EXPECT_TRUE(sheet.ComponentField(3)->isReadOnly());
}

} // namespace
} // namespace drav5
