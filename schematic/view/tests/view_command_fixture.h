// Tests of page-view commands that open a dialog: a new drawing shown in an
// offscreen page view, an editor shell that counts changes of the units
// preference, and a helper that runs a command and acts on its dialog.
#pragma once

#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/view/ui/drav_page_view.h"

#include "platform/message_service.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace schematic::test {

struct UnitsCountingShell : EditorShell {
    explicit UnitsCountingShell(CDravApp& app) : EditorShell(app) {}
    int unitsChanges = 0;
    void UnitsPreferenceChanged() override { ++unitsChanges; }
};

class ViewCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetShell(&shell);
        drawing->OnNewDocument();
        drawing->SetModifiedFlag(false);
        view = std::make_unique<CDravPageView>(*drawing);
        drawing->AddView(view.get());
        view->resize(300, 200);
        view->show();
        QApplication::processEvents();
        view->OnInitialUpdate();
    }
    void TearDown() override
    {
        drawing->RemoveView(view.get());
        app.SetShell(nullptr);
    }

    // Runs the command; its dialog, once open, gets the changes and then is
    // accepted or rejected.
    template <class Dialog>
    void RunDialogCommand(int command, const std::function<void(Dialog&)>& change, bool accept)
    {
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            change(*dialog);
            accept ? dialog->accept() : dialog->reject();
            if (dialog->isVisible())
                dialog->reject(); // a refused OK must not hang the test
        });
        ASSERT_TRUE(view->OnViewCommand(command));
    }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    UnitsCountingShell shell{app};
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    std::unique_ptr<CDravPageView> view;
};

} // namespace schematic::test
