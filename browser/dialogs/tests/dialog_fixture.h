// A browser document on a fake drawing for the dialog tests, with property
// sheets that answer from a script and the recording message service.
#pragma once

#include "browser/netlist/browser_app.h"
#include "browser/parts/part.h"
#include "browser/tests/fake_drawing.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace browsertest {

struct ScriptedSheets : browser::PartSheetService {
    std::deque<int> answers;
    std::vector<int> parts;
    // Runs while a sheet is open (the user repairs the part there).
    std::function<void(browser::Part&)> during;
    int RunPartSheet(browser::Part& part, const std::string&, bool, bool, bool) override
    {
        parts.push_back(part.partId);
        if (during)
            during(part);
        if (answers.empty())
            return 2;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    int RunGeneratorSheet(browser::Part&, int, const std::string&, std::string&) override { return 2; }
};

// A window's control by id; a missing one fails the test that asked.
template <typename Widget>
Widget& WindowControl(const QWidget& window, int id)
{
    Widget* w = korvalen::FindControl<Widget>(window, id);
    if (!w)
        throw std::runtime_error("no control " + std::to_string(id));
    return *w;
}

// Runs a modal window as a user would: act does what the window shows, and
// the window is then closed with OK when act left it open.
inline std::function<int(QDialog&)> ActThenOk(const std::function<void(QDialog&)>& act)
{
    return [&act](QDialog& dialog) {
        dialog.show();
        if (act)
            act(dialog);
        if (dialog.isVisible())
            dialog.accept();
        return dialog.isVisible() ? static_cast<int>(QDialog::Rejected) : dialog.result();
    };
}

class DialogDoc : public ::testing::Test {
protected:
    platform::ScopedRecordingMessages messages;
    browser::CBrowserApp app;
    ScriptedSheets sheets;
    std::unique_ptr<Drawing> d;

    void SetUp() override
    {
        app.partSheets = &sheets;
        d = std::make_unique<Drawing>(app);
    }

    // A resistor named refDes with a value in configuration 0.
    int Resistor(const std::string& refDes, const std::string& value)
    {
        const int id = AddPart(*d, "R", value, {"1", "0"});
        part(id).SetRefDes(refDes);
        return id;
    }
    browser::Part& part(int id) { return *d->doc->partAt(id); }
    // The drawing tells the document which parts its configuration holds.
    void Feed() { d->fake->UdateNet(0); }
    // The document becomes the open project's, linked through the mailbox.
    void OpenProject()
    {
        d->doc->launcherLink.billboard = &app.link.mapping;
        app.link.linkState = 1;
    }
};

} // namespace browsertest
