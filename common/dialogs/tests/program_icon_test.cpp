// The programs' icons as the install root ships them: each one the desktop
// entries name is there and can be drawn; an unknown name gives none.
#include "common/dialogs/ui/program_icon.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(ProgramIcon, TheShippedIconsDrawAndAnUnknownNameGivesNone)
{
    struct Case {
        const char* name;
        bool drawn;
    };
    const Case cases[] = {{"korvalen-drav5", true}, {"korvalen-trova5", true}, {"korvalen-none", false}, {"", false}};
    for (const Case& c : cases) {
        const QIcon icon = korvalen::ProgramIcon(c.name);
        EXPECT_EQ(!icon.isNull(), c.drawn) << c.name;
        if (c.drawn) {
            // Drawn, not empty: some pixel of the picture is opaque.
            const QImage picture = icon.pixmap(48, 48).toImage();
            EXPECT_GT(qAlpha(picture.pixel(24, 24)), 0) << c.name;
        }
    }
}

} // namespace

KORVALEN_TEST_APPLICATION(QApplication);
