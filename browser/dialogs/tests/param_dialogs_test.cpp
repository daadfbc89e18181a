// The Parameters dialog: which configuration it shows, saving on a change
// of configuration, on Apply and on OK (not on Cancel), the text of an
// older drawing handed to every configuration, and the warning before
// parameters are overwritten.
#include "browser/dialogs/param_dialogs.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/param_dialogs_ui.h"
#include "browser/netlist/param_statement.h"
#include "browser/parts/configuration.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace browser;
using namespace browsertest;

namespace {

// Gives each test a drawing with three configurations, 0 "Default", 1 "Second" and 2 "Third", and
// attaches a test ui to the application. Tests prepare data through config() and SetParams, then
// read or type into the dialog's widgets through the three accessors below, which look controls up
// by the dialog's own ids.
class ParametersDialog : public DialogDoc {
protected:
    WidgetBrowserUi ui;
    void SetUp() override
    {
        DialogDoc::SetUp();
        // The application keeps a pointer to ui, a member of this fixture, so TearDown has to
        // withdraw it before the fixture is destroyed.
        app.SetUi(&ui);
        d->fake->configs[1] = {"Second", {}};
        d->fake->configs[2] = {"Third", {}};
        // Each configuration is selected once before a test looks it up with config(). The order
        // ends on 0, so a test starts from "Default" unless it changes currentConfigNumber.
        for (int n : {2, 1, 0})
            d->doc->SelectConfig(n);
    }
    void TearDown() override { app.SetUi(nullptr); }
    // The result of FindConfig is dereferenced unchecked, so n must be a configuration the
    // document already holds.
    CConfig& config(int n) { return *d->doc->FindConfig(n); }
    // Names and values are parallel lists matched by index, so both need the same length.
    void SetParams(int n, std::vector<std::string> names, std::vector<std::string> values)
    {
        config(n).parameterNames = std::move(names);
        config(n).parameterValues = std::move(values);
    }
    static QPlainTextEdit& ParamEdit(const QWidget& w)
    {
        return *korvalen::FindControl<QPlainTextEdit>(w, CParametersDlg::kParameterText);
    }
    static QPlainTextEdit& ExtraEdit(const QWidget& w)
    {
        return *korvalen::FindControl<QPlainTextEdit>(w, CParametersDlg::kExtraText);
    }
    static QComboBox& Configs(const QWidget& w)
    {
        return *korvalen::FindControl<QComboBox>(w, CParametersDlg::kConfigList);
    }
};

TEST_F(ParametersDialog, ShowsTheRememberedConfigurationElseTheCurrentOne)
{
    d->doc->currentConfigNumber = 1;
    // -1 means that nothing is remembered yet. The editor takes the variable by reference and
    // writes its choice back, which is how one opening of the dialog passes its configuration on
    // to the next.
    int remembered = -1;
    {
        ParametersEditor editor(*d->doc, remembered);
        ASSERT_EQ(editor.entries().size(), 3u);
        EXPECT_EQ(editor.entries()[0].name, "Default");
        EXPECT_EQ(editor.entries()[2].name, "Third");
        EXPECT_EQ(editor.shown(), 1);
        EXPECT_EQ(remembered, 1) << "the current configuration is remembered";
        // The two texts belong to the configuration being left, not to number 2. They are empty
        // here, as only the number matters.
        editor.Choose(2, "", "");
    }
    EXPECT_EQ(remembered, 2);
    d->doc->currentConfigNumber = 0;
    EXPECT_EQ(ParametersEditor(*d->doc, remembered).shown(), 2) << "the remembered one wins over the current one";
    // A remembered configuration the drawing no longer lists gives way.
    d->fake->configs.erase(2);
    // Configuration 2 is gone, so the editor falls back to the current one, 0, and also overwrites
    // the stale remembered number.
    EXPECT_EQ(ParametersEditor(*d->doc, remembered).shown(), 0);
    EXPECT_EQ(remembered, 0);
}

TEST_F(ParametersDialog, ApplyRewritesTheTextInNormalForm)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"a=1\r\n", "a = 1\r\n"},
        {"a = 1\r\n\r\n  \r\nb 2\r\n", "a = 1\r\nb = 2\r\n"},
        {"x = 1 2\n", "x = 1 2\r\n"},
        {"lone\r\nnext=3", "lone = ???\r\nnext = 3\r\n"},
        {"\r\n \r\n", ""},
    };
    int remembered = -1;
    ParametersEditor editor(*d->doc, remembered);
    for (const Case& c : cases) {
        // Choosing the configuration already shown stores the typed texts and loads them again, so
        // what is read back is the stored form. The one editor serves all cases, each replacing
        // the parameters of the one before.
        editor.Choose(editor.shown(), c.typed, "* kept\r\n");
        EXPECT_EQ(editor.ShownParameterText(), c.shown) << c.typed;
        EXPECT_EQ(editor.ShownExtraText(), "* kept\r\n");
    }
    // Only blank lines: no parameters, so no statement even with free text.
    EXPECT_EQ(BuildParamStatement(*d->doc, 0), "");
}

TEST_F(ParametersDialog, AnOlderDrawingsTextGoesToEveryConfigurationAtTheFirstOpening)
{
    d->doc->paramOverride = ".param old=1";
    SetParams(1, {"a"}, {"2"});
    // Until the editor is opened, the drawing's old text stands in place of the configuration's
    // own parameters: a=2 is set but absent from the statement.
    EXPECT_EQ(BuildParamStatement(*d->doc, 1), ".param old=1\r\n");
    int remembered = -1;
    // Constructing the editor is enough to move the old text into each configuration; no button is
    // needed. The document's copy is emptied, so the statement now holds both the configuration's
    // own line and the old one.
    ParametersEditor editor(*d->doc, remembered);
    EXPECT_TRUE(d->doc->paramOverride.empty());
    for (int n : {0, 1, 2})
        EXPECT_EQ(config(n).extraParameterText, ".param old=1") << n;
    EXPECT_EQ(BuildParamStatement(*d->doc, 1), ".param a=2\r\n.param old=1\r\n");
}

TEST_F(ParametersDialog, OkSavesTheShownTextCancelOnlyDropsIt)
{
    SetParams(0, {"a"}, {"1"});
    int remembered = -1;
    {
        CParametersDlg dialog(*d->doc, remembered);
        // The edit control hands its text back with plain "\n" line ends, although the stored
        // normal form uses CR LF.
        EXPECT_EQ(ParamEdit(dialog).toPlainText(), "a = 1\n");
        ParamEdit(dialog).setPlainText("a = 5\nb = 6");
        // Choosing another configuration saves the shown one first.
        Configs(dialog).setCurrentIndex(1);
        // setCurrentIndex from code does not emit activated, which Qt reserves for a user's
        // choice, so the test emits it by hand.
        emit Configs(dialog).activated(1);
        EXPECT_EQ(ParamEdit(dialog).toPlainText(), "");
        ParamEdit(dialog).setPlainText("c = 7");
        dialog.show();
        // Cancel discards "c = 7", typed for configuration 1. The "a = 5", "b = 6" of
        // configuration 0 stay, because they were saved when the other configuration was chosen.
        dialog.reject();
    }
    EXPECT_EQ(config(0).parameterValues, (std::vector<std::string>{"5", "6"}));
    EXPECT_TRUE(config(1).parameterNames.empty()) << "Cancel saves nothing of what is shown";
    EXPECT_EQ(remembered, 1);

    // Taken before the second dialog, so that the last check sees the marks made by Apply and OK
    // and not those of the first dialog.
    const int marks = d->fake->dirtyMarks;
    CParametersDlg dialog(*d->doc, remembered);
    EXPECT_EQ(Configs(dialog).currentIndex(), 1);
    ParamEdit(dialog).setPlainText("c = 7\n");
    // Free text is not parsed into names and values; it follows the .param line in the statement
    // as typed.
    ExtraEdit(dialog).setPlainText(".include x.lib");
    korvalen::FindControl<QPushButton>(dialog, CParametersDlg::kApply)->click();
    EXPECT_EQ(ParamEdit(dialog).toPlainText(), "c = 7\n") << "Apply shows the normal form";
    dialog.show();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(config(1).parameterNames, (std::vector<std::string>{"c"}));
    EXPECT_EQ(BuildParamStatement(*d->doc, 1), ".param c=7\r\n.include x.lib\r\n");
    EXPECT_GT(d->fake->dirtyMarks, marks);
}

// The warning before SetParameters overwrites parameters: Cancel keeps
// them, OK replaces them, and "Don't warn me again." clears the warning.
TEST_F(ParametersDialog, TheReplaceWarningDecidesWhetherParametersAreOverwritten)
{
    struct Case {
        bool accept;
        bool dontWarn;
        bool warnAfter;
        std::vector<std::string> valuesAfter;
    };
    const Case cases[] = {
        {false, false, true, {"1"}},
        {true, false, true, {"2"}},
        {true, true, false, {"2"}},
    };
    for (const Case& c : cases) {
        // Every case starts again from a = 1, since an accepted warning in the case before has
        // left a = 2.
        SetParams(0, {"a"}, {"1"});
        int warnings = 0;
        // Stands in for the modal loop: it sets the check box and returns the button's result at
        // once. A dialog of another kind is rejected and not counted, so the count of 1 below
        // covers the replace warning alone.
        ui.runModal = [&](QDialog& dialog) {
            auto* warning = dynamic_cast<CReplaceParamsDlg*>(&dialog);
            if (!warning)
                return static_cast<int>(QDialog::Rejected);
            ++warnings;
            korvalen::FindControl<QCheckBox>(dialog, CReplaceParamsDlg::kDontWarnAgain)->setChecked(c.dontWarn);
            return static_cast<int>(c.accept ? QDialog::Accepted : QDialog::Rejected);
        };
        // The return value tells whether to go on warning. It turns false in the third case, where
        // the box is checked and OK pressed; the stored value shows separately whether "a 2"
        // replaced "a 1".
        EXPECT_EQ(d->doc->SetParameters("a 2\r\n", true, false), c.warnAfter);
        EXPECT_EQ(warnings, 1);
        EXPECT_EQ(config(0).parameterValues, c.valuesAfter);
    }
}

} // namespace

// Qt widgets can be created only while a QApplication exists, so the plain core application would
// not do here.
KORVALEN_TEST_APPLICATION(QApplication);
