/*
 * Checks the exchange of values between a dialog's controls and program variables. Controls are
 * registered under numeric ids, and the exchange's direction flag decides which side is written:
 * false fills the control from the variable, true fills the variable from the control. Preparing a
 * control also marks it as the one a later failure reports and focuses, so the prepare call has to
 * come before fail().
 */
#include "platform/data_exchange.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class DataExchangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Widgets need a QApplication, and a process may hold only one, so an instance that
        // already exists is reused.
        if (!QApplication::instance()) {
            // QApplication keeps referring to argc and argv, so these are static to stay valid as
            // long as it does.
            static int argc = 1;
            static char name[] = "data_exchange_test";
            static char* argv[] = {name, nullptr};
            static QApplication app(argc, argv);
        }
    }

    QWidget dialog;
    // The dialog is the parent and deletes both edits; being declared first, it exists before they
    // are built.
    QLineEdit* edit = new QLineEdit(&dialog);
    QLineEdit* other = new QLineEdit(&dialog);
};

TEST_F(DataExchangeTest, ControlsByIdAndDirection)
{
    DataExchange dx(&dialog, true);
    EXPECT_TRUE(dx.saveAndValidate());
    EXPECT_EQ(dx.dialog(), &dialog);
    EXPECT_EQ(dx.control(1), nullptr);
    dx.addControl(1, other);
    dx.addControl(1, edit); // a later registration replaces the earlier one
    EXPECT_EQ(dx.control(1), edit);
    EXPECT_EQ(dx.prepareControl(2), nullptr);
    EXPECT_EQ(dx.prepareEditControl(1), edit);
    EXPECT_EQ(dx.lastControl(), edit);
    EXPECT_EQ(dx.lastControlId(), 1);
    EXPECT_FALSE(DataExchange(&dialog, false).saveAndValidate());
}

TEST_F(DataExchangeTest, TextMovesBothWaysAsWindows1252)
{
    // The literal is split after \xB5 because F is a hex digit and would otherwise be read as part
    // of the escape.
    std::string value = "4.7\xB5"
                        "F \x80"; // micro sign and euro sign
    DataExchange load(&dialog, false);
    load.addControl(5, edit);
    exchangeText(load, 5, value);
    EXPECT_EQ(edit->text(), QString::fromUtf8("4.7\xC2\xB5"
                                              "F \xE2\x82\xAC"));

    // The same variable now goes the other way: the two UTF-8 bytes C2 B5 come back as the single
    // byte B5.
    edit->setText(QString::fromUtf8("10\xC2\xB5"));
    DataExchange save(&dialog, true);
    save.addControl(5, edit);
    exchangeText(save, 5, value);
    EXPECT_EQ(value, "10\xB5");

    std::string untouched = "keep";
    exchangeText(save, 99, untouched); // unknown control
    EXPECT_EQ(untouched, "keep");
}

TEST_F(DataExchangeTest, FailFocusesAndSelectsTheLastEditControl)
{
    dialog.show();
    dialog.activateWindow();
    // focusWidget() reports a widget only in the active window, and focus starts on the other edit
    // so that the check below proves it moved.
    QApplication::setActiveWindow(&dialog);
    other->setFocus();
    edit->setText("bad value");
    DataExchange dx(&dialog, true);
    dx.addControl(3, edit);
    dx.prepareEditControl(3);
    try {
        dx.fail();
        FAIL() << "fail() returned";
    } catch (const DataExchangeFailure& f) {
        EXPECT_EQ(f.controlId(), 3);
    }
    EXPECT_EQ(edit->selectedText(), "bad value");
    EXPECT_EQ(QApplication::focusWidget(), edit);

    // A plain control gets the focus but no selection.
    edit->deselect();
    // The same line edit is prepared as a plain control, so the prepare call decides about
    // selecting, not the widget's class.
    dx.prepareControl(3);
    EXPECT_THROW(dx.fail(), DataExchangeFailure);
    EXPECT_TRUE(edit->selectedText().isEmpty());

    // Without a prepared control the failure still ends the exchange.
    DataExchange empty(&dialog, true);
    try {
        empty.fail();
    } catch (const DataExchangeFailure& f) {
        EXPECT_EQ(f.controlId(), 0);
    }
}

TEST_F(DataExchangeTest, TextOfOtherKindsOfControls)
{
    QLabel label(&dialog);
    QComboBox combo(&dialog);
    combo.setEditable(true);
    QPlainTextEdit plain(&dialog);
    // This widget has no parent, so it is a top-level window rather than a control of the dialog.
    QWidget bare;
    struct {
        QWidget* control;
        std::string text;
    } cases[] = {
        {&label, "Gain"}, {&combo, "1k"}, {&plain, "line 1\nline 2"}, {&bare, "Title \xB5"}, {edit, ""},
    };
    for (auto& c : cases) {
        setControlText(c.control, c.text);
        EXPECT_EQ(controlText(c.control), c.text);
    }
    EXPECT_EQ(controlText(nullptr), "");
    setControlText(nullptr, "ignored");
}

TEST_F(DataExchangeTest, CaptionDefaultsToTheApplicationName)
{
    QCoreApplication::setApplicationName("Trova5");
    DataExchange dx(&dialog, true);
    EXPECT_EQ(dx.caption(), "Trova5");
    dx.setCaption("Dravmont Error");
    EXPECT_EQ(dx.caption(), "Dravmont Error");
}

} // namespace
