// The plug-ins' dialogs offscreen, and their registration with the part
// model.
#include "browser/codemodels/ui/code_model_dialogs.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace browser::codemodels {
namespace {

// Opens the dialog once for each parameter and finds its controls by number: 1000 for the table,
// 1001 for the input domain and 1002 for the fraction box.
TEST(CodeModelDialogs, OnlyTheEditedParameterCanBeChanged)
{
    PwlEdit shown;
    shown.heading = "* heading";
    shown.table = "0 0\r\n1 1";
    shown.inputDomain = "0.01";
    shown.fraction = true;
    for (PwlParameter edited : {PwlParameter::Table, PwlParameter::InputDomain, PwlParameter::Fraction}) {
        shown.edited = edited;
        PwlDialog dialog(shown);
        auto* table = korvalen::FindControl<QPlainTextEdit>(dialog, 1000);
        auto* domain = korvalen::FindControl<QLineEdit>(dialog, 1001);
        auto* fraction = korvalen::FindControl<QCheckBox>(dialog, 1002);
        ASSERT_TRUE(table && domain && fraction);
        EXPECT_EQ(table->isEnabled(), edited == PwlParameter::Table);
        EXPECT_EQ(domain->isEnabled(), edited == PwlParameter::InputDomain);
        EXPECT_EQ(fraction->isEnabled(), edited == PwlParameter::Fraction);
        // The box must show its value even when it is disabled, because the user still needs to
        // see the parameters that are not being edited.
        EXPECT_TRUE(fraction->isChecked());
    }
    shown.edited = PwlParameter::Table;
    PwlDialog dialog(shown);
    // The text is set with a bare LF, while the result must carry CR LF: TableFromLines turns only
    // that pair into a blank, so a lone LF would stay in the stored table.
    korvalen::FindControl<QPlainTextEdit>(dialog, 1000)->setPlainText(QStringLiteral("5 6\n7 8"));
    EXPECT_EQ(dialog.Result().table, "5 6\r\n7 8") << "lines end as the table's rules read them";
}

TEST(CodeModelDialogs, TheInstalledPluginsAreCreatedByTheirNames)
{
    // Registration has to come first, as the two lookups below go by name.
    RegisterInstalledCodeModelPlugins();
    const std::unique_ptr<CodeModelPlugin> pwl = CreateCodeModelPlugin(kPwlProgId);
    const std::unique_ptr<CodeModelPlugin> transfer = CreateCodeModelPlugin(kTransferProgId);
    ASSERT_TRUE(pwl && transfer);
    // Each plug-in is asked for a parameter the other does not handle, so swapped registrations
    // would fail here.
    EXPECT_EQ(pwl->queryParam("xy_array"), 1);
    EXPECT_EQ(transfer->queryParam("num_coeff"), 1);
    // A name nobody registered gives a null pointer.
    EXPECT_EQ(CreateCodeModelPlugin("MARRIK_OTHER"), nullptr);
}

} // namespace
} // namespace browser::codemodels

// Qt widgets need a QApplication to exist before they are built, so the tests run under that type.
KORVALEN_TEST_APPLICATION(QApplication);
