/*
 * Runs the standard message boxes as custom boxes and turns the button pressed back into a
 * standard answer. show() picks a row of choices by style, runs the box and reads the answer from
 * the same row, so the order within a row fixes both the layout and the answer. ProgramMessages
 * installs its own service object for its lifetime, unless the run is headless.
 */
#include "platform/widget_message_service.h"

#include "platform/message_box_dialog.h"

#include <QApplication>

#include <vector>

namespace platform {

namespace {

struct Choice {
    const char* caption;
    int answer;
};

// The buttons of a standard style, in the order they stand in the box.
std::vector<Choice> choices_of(std::uint32_t style)
{
    switch (style & mb::ButtonMask) {
    case mb::OkCancel: return {{"OK", id::Ok}, {"Cancel", id::Cancel}};
    case mb::AbortRetryIgnore: return {{"&Abort", id::Abort}, {"&Retry", id::Retry}, {"&Ignore", id::Ignore}};
    case mb::YesNoCancel: return {{"&Yes", id::Yes}, {"&No", id::No}, {"Cancel", id::Cancel}};
    case mb::YesNo: return {{"&Yes", id::Yes}, {"&No", id::No}};
    case mb::RetryCancel: return {{"&Retry", id::Retry}, {"Cancel", id::Cancel}};
    default: return {{"OK", id::Ok}};
    }
}

} // namespace

int WidgetMessageService::show(const std::string& text, const std::string& caption, std::uint32_t style)
{
    const std::vector<Choice> choices = choices_of(style);
    CustomBox box;
    box.text = text;
    box.caption = caption;
    box.style = style;
    // The focus index counts from 0, so DefButton3 gives 2; it is tested first and wins if the
    // style meets both tests.
    box.focus = (style & mb::DefButton3) ? 2 : (style & mb::DefButton2) ? 1 : 0;
    for (const Choice& c : choices)
        box.buttons.emplace_back(c.caption);
    const int pressed = RunCustomBox(box, nullptr);
    const int index = pressed - id::Button1;
    if (index >= 0 && index < static_cast<int>(choices.size()))
        return choices[static_cast<std::size_t>(index)].answer;
    // Reached when the result matches no button of the row: a plain OK box answers Ok, every other
    // style Cancel.
    return (style & mb::ButtonMask) == mb::Ok ? id::Ok : id::Cancel;
}

int WidgetMessageService::custom(const CustomBox& box)
{
    return RunCustomBox(box, nullptr);
}

void WidgetMessageService::beep(std::uint32_t)
{
    QApplication::beep();
}

void WidgetMessageService::tone(unsigned, unsigned)
{
    QApplication::beep();
}

void drawOffscreenWithoutDisplay(bool windowless_run)
{
    if (windowless_run && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool unseenQtPlatform(const std::string& name)
{
    return name == "offscreen" || name == "minimal";
}

ProgramMessages::ProgramMessages(bool headless_run)
    : headless_(headless_run || unseenQtPlatform(QApplication::platformName().toStdString()))
{
    if (!headless_)
        setMessageService(&boxes_);
}

ProgramMessages::~ProgramMessages()
{
    // Withdraws the pointer before boxes_ is destroyed; a headless run installed nothing and so
    // withdraws nothing.
    if (!headless_)
        setMessageService(nullptr);
}

} // namespace platform
