// The browser's way to the text editor: the editor's document object found
// on the session bus (the test serves a stand-in there), never only among
// the classes of the browser's own process.
#include "browser/launcher/text_editor_link.h"

#include "browser/launcher/marriks_link.h"
#include "platform/automation_bus.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

KORVALEN_TEST_APPLICATION(QCoreApplication);

namespace browser {
namespace {

// Stands in for the editor's document: keeps every openLib call.
class EditorDocumentStandIn : public platform::Dispatch {
public:
    std::vector<std::pair<std::string, std::string>> calls;
    bool fail = false;

    const platform::DispatchTable& dispatchTable() const override
    {
        using platform::VarType;
        static const platform::DispatchTable table = {
            {"openLib",
             platform::MemberKind::Method,
             {VarType::String, VarType::String},
             VarType::Int32,
             [](platform::Dispatch& self, platform::CallKind, platform::DispatchArgs& args) {
                 auto& standIn = static_cast<EditorDocumentStandIn&>(self);
                 if (standIn.fail)
                     throw std::runtime_error("the editor refused");
                 standIn.calls.emplace_back(args[0].toString(), args[1].toString());
                 return platform::Variant::fromInt(0);
             }},
        };
        return table;
    }
};

TEST(BrowserTextEditorLink, OpenLibReachesTheEditorOnTheBus)
{
    ASSERT_TRUE(platform::sessionBusAvailable()) << "the test runs on a session bus of its own";
    // No editor runs and its program cannot be started: false, no throw.
    platform::registerLocalServer(kTextEditorProgId, "/nonexistent/pr/Lexmo5");
    EXPECT_FALSE(OpenInTextEditor("/w/diodes.lib", ".MODEL D1N4148"));

    auto editor = std::make_shared<EditorDocumentStandIn>();
    std::string error;
    ASSERT_TRUE(platform::registerActiveObject(kTextEditorProgId, editor, &error)) << error;
    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {{"/w/diodes.lib", ".MODEL D1N4148"}, {"/w/report.txt", ""}};
    for (const Case& c : cases)
        EXPECT_TRUE(OpenInTextEditor(c.path, c.text)) << c.path;
    ASSERT_EQ(editor->calls.size(), 2U);
    EXPECT_EQ(editor->calls[0], std::make_pair(cases[0].path, cases[0].text));
    EXPECT_EQ(editor->calls[1], std::make_pair(cases[1].path, cases[1].text));

    editor->fail = true;
    EXPECT_FALSE(OpenInTextEditor("/w/diodes.lib", "")) << "a failed call is a failure, not an exception";
    platform::revokeActiveObject(kTextEditorProgId);
}

} // namespace
} // namespace browser
