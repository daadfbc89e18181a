// Every kind of text the waveform pages write runs in ngspice: a source with
// the page's text drives a resistor through a transient analysis, and
// ngspice must finish cleanly without an error line.
#include "sheet_driver.h"

#include "browser/generators/parameter_page.h"
#include "browser/generators/ui/point_editor_view.h"
#include "browser/generators/ui/pwl_page_widget.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace generatorstest;

namespace {

// Runs ngspice in batch mode on a netlist with the source text; returns the
// listing, failing the test on a bad exit or an error line.
void ExpectRunsInNgspice(const std::string& name, const std::string& generatorText)
{
    SCOPED_TRACE(name + ": " + generatorText);
    const char* tmp = std::getenv("TEST_TMPDIR");
    const std::string base = std::string(tmp ? tmp : "/tmp") + "/" + name;
    // The first line is the netlist's title, which SPICE never reads as an element. The generator
    // text is followed directly by R1, so it must end with its own line break or the resistor
    // would join the source line. The stream is a temporary, so the file is closed at the end of
    // the statement, before ngspice opens it.
    std::ofstream(base + ".cir", std::ios::binary) << "generator " << name << "\r\nV1 1 0 " << generatorText
                                                   << "R1 1 0 1k\r\n.tran 10n 5u\r\n.print tran v(1)\r\n.end\r\n";
    // Both output streams go into the log, so errors printed to either one reach the checks below.
    const std::string command = "/usr/bin/ngspice -b '" + base + ".cir' > '" + base + ".log' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream log(base + ".log");
    std::stringstream listing;
    listing << log.rdbuf();
    EXPECT_EQ(status, 0) << listing.str();
    std::string lower = listing.str();
    // Lower case lets one search find "Error" and "ERROR" alike. The cast to unsigned char is
    // needed because tolower is undefined for negative char values.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("error"), std::string::npos) << listing.str();
    // An exit status of 0 does not prove that an analysis ran, so the listing must also carry its
    // heading.
    EXPECT_NE(lower.find("transient analysis"), std::string::npos) << listing.str();
}

// One page filled in by hand. The page number picks both the sheet's tab and the spec in the
// test's array, so it must stay within 0 to 3, and fields may not be longer than that spec's field
// list.
struct ParameterCase {
    const char* name;
    int page;
    std::vector<const char*> fields; // in the page's field order
};

TEST_F(SheetTest, ParameterPagesTextsRunInNgspice)
{
    const ParameterCase cases[] = {
        {"pulse_full", 0, {"0", "5", "1n", "1n", "1n", "1u", "2u", "0"}},
        {"pulse_zero_fill", 0, {"0", "", "", "", "", "", "1u", ""}},
        {"sin", 1, {"0", "1", "1Meg", "0", "0", "0"}},
        {"sin_short", 1, {"0", "1", "1Meg", "", "", ""}},
        {"sffm", 2, {"0", "1", "10Meg", "2", "1Meg", "0"}},
        {"exp", 3, {"0", "5", "1n", "2n", "3n", "4n"}},
        {"exp_two_values", 3, {"0", "5", "", "", "", ""}},
    };
    for (const ParameterCase& c : cases) {
        Edit([&c](CPropShhetDlog& sheet) {
            sheet.SetActivePage(c.page);
            const auto& spec = *std::array{&browser::generators::PulsePageSpec(), &browser::generators::SinPageSpec(),
                                           &browser::generators::SffmPageSpec(),
                                           &browser::generators::ExpPageSpec()}[static_cast<std::size_t>(c.page)];
            // Empty strings are typed too, so a field left out is really blank. In pulse_zero_fill
            // the blanks before "1u" go out as 0, while the one after it stays blank.
            for (std::size_t i = 0; i < c.fields.size(); ++i)
                Type(sheet, c.page, spec.fields[i].controlId, c.fields[i]);
            Press(sheet, c.page, 1);
        });
        ExpectRunsInNgspice(c.name, source.GeneratorText());
    }
}

TEST_F(SheetTest, PwlPageTextsRunInNgspice)
{
    std::string many;
    // The points run 0n 0, 100n 1, 200n 0 and so on to 2400n 0. The times rise strictly, and the
    // list is long enough to need continuation lines.
    for (int i = 0; i < 25; ++i)
        many += std::to_string(i * 100) + "n " + std::to_string(i % 2) + "\n";
    const std::pair<const char*, std::string> cases[] = {
        {"pwl_repeat", "0 0\n1u 1\n2u 0\n"},
        {"pwl_wrapped", many},
    };
    for (const auto& [name, points] : cases) {
        Edit([this, &points, &name](CPropShhetDlog& sheet) {
            sheet.SetActivePage(4);
            Control<QPlainTextEdit>(sheet, 4, 1028)->setPlainText(QString::fromStdString(points));
            // Comparing as std::string compares the characters; two const char pointers would
            // compare addresses.
            if (std::string(name) == "pwl_repeat")
                Control<QCheckBox>(sheet, 4, 1459)->setChecked(true);
            Press(sheet, 4, 1);
        });
        ExpectRunsInNgspice(name, source.GeneratorText());
    }
    // The source still holds the text of the last case, so pwl_wrapped must stay last in the list.
    EXPECT_NE(source.GeneratorText().find("\r\n+"), std::string::npos);
}

TEST_F(SheetTest, PointsAddedWithTheMouseRunInNgspice)
{
    Edit([](CPropShhetDlog& sheet) {
        sheet.SetActivePage(4);
        auto& view = static_cast<browser::generators::PwlPageWidget*>(sheet.page(4))->view();
        view.resize(440, 260);
        // In a 440 by 260 view these pixels lie at 0, 0.2, 0.5 and 0.8 of t max, so each click
        // appends a later point. The first is one pixel above the plot's corner, because a click
        // on the corner itself adds nothing.
        for (const QPoint& p : {QPoint(40, 239), QPoint(116, 125), QPoint(230, 30), QPoint(344, 200)}) {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, QPointF(p), view.mapToGlobal(QPointF(p)), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&view, &event);
            }
        }
        EXPECT_EQ(Control<QPlainTextEdit>(sheet, 4, 1028)->toPlainText().count('\n'), 4);
        Press(sheet, 4, 1);
    });
    // An assertion, so that a source of another kind ends the test before ngspice runs on its
    // text.
    ASSERT_EQ(source.GeneratorKind(), browser::genkind::Pwl);
    ExpectRunsInNgspice("pwl_mouse", source.GeneratorText());
}

} // namespace

KORVALEN_TEST_APPLICATION(QApplication);
