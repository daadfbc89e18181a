// The viewer program running in the test (offscreen, private session bus):
// the application started as from an empty command line, its messages
// recorded, its profile in a temporary hive; closed without questions.
#pragma once

#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "viewer/app/app_command_line.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/trova_app.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace trova {

struct RunningViewer : ::testing::Test {
    platform::ScopedRecordingMessages messages;
    testsupport::TemporaryHive hive;
    std::unique_ptr<CTrovaApp> app = std::make_unique<CTrovaApp>(std::string(KORVALEN_ROOT_DIR) + "/pv/");

    void SetUp() override
    {
        ASSERT_FALSE(app->InitInstance(ParseCommandLine({})).has_value());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        app->DiscardAllModifications();
        app.reset();
        QApplication::processEvents();
    }
    CMainFrame& frame() { return *app->MainFrame(); }
    graphdoc::CTrovaDoc& active() { return *app->GetActiveDocument(); }
};

} // namespace trova
