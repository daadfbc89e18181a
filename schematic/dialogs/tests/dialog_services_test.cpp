// The editor's answers to the drawing model's dialog requests: each request
// opens its window over the given parent and brings back what the user chose
// there (a timer plays the user on the modal window).
#include "schematic/dialogs/ui/dialog_services_qt.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace schematic {
namespace {

// Runs `user` on the modal window as soon as it shows.
void WhenModal(std::function<void(QDialog&)> user)
{
    QTimer::singleShot(0, [user] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal window opened";
        user(*dialog);
    });
}

struct DialogServicesFixture : ::testing::Test {
    QWidget parent;
    QtDialogServices services{[this] { return &parent; }};
    platform::ScopedRecordingMessages messages;
};

TEST_F(DialogServicesFixture, AListPickAnswersTheChosenRowOrMinusOneOnCancel)
{
    const std::vector<std::string> lines{"X1 amp", "X2 filter", "X3 buffer"};
    WhenModal([this](QDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &parent);
        auto* list = dialog.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);
        list->setCurrentRow(1);
        dialog.accept();
    });
    EXPECT_EQ(services.ListPick(lines), 1);
    WhenModal([](QDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(services.ListPick(lines), -1);
}

TEST_F(DialogServicesFixture, ANodeNameIsTheNameTypedInItsWindow)
{
    CDravApp app;
    CDravDrawing drawing(app);
    const std::int32_t node = drawing.NewNode();
    std::string name = drawing.GetNodeName(node);
    bool hide = false;
    WhenModal([this](QDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &parent);
        auto* edit = dialog.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText("VOUT");
        dialog.accept();
    });
    EXPECT_EQ(services.NodeName(drawing, node, name, hide, true), 1);
    EXPECT_EQ(name, "VOUT");
    std::string untouched = "KEEP";
    WhenModal([](QDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(services.NodeName(drawing, node, untouched, hide, true), 2);
    EXPECT_EQ(untouched, "KEEP");
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
