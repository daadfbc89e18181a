// The message service of programs with windows: the suite's own message
// boxes (platform/message_box_dialog.h) and the application's beep. A program installs it (setMessageService) once its
// QApplication exists; the libraries it loads reach it through messages().
#pragma once

#include "platform/message_service.h"

#include <string>

namespace platform {

class WidgetMessageService : public MessageService {
public:
    int show(const std::string& text, const std::string& caption, std::uint32_t style) override;
    int custom(const CustomBox& box) override;
    void beep(std::uint32_t kind) override;
    void tone(unsigned frequencyHz, unsigned milliseconds) override;
};

// Before the QApplication is made: a run that shows no window (a print, a
// picture) draws offscreen when there is no display to connect to, instead
// of failing to start.
void drawOffscreenWithoutDisplay(bool windowless_run);

// Whether a Qt platform plugin shows its windows to nobody ("offscreen",
// "minimal").
bool unseenQtPlatform(const std::string& name);

// The message service of a program's run, installed while the object
// lives: the boxes of WidgetMessageService when a person sees the program's
// windows; else (the caller's headless run, or an unseen Qt platform) the
// default service, which writes each message to standard error and takes
// the box's default answer instead of waiting on a box nobody can answer.
// Made once the QApplication exists.
class ProgramMessages {
public:
    explicit ProgramMessages(bool headless_run);
    ~ProgramMessages();
    ProgramMessages(const ProgramMessages&) = delete;
    ProgramMessages& operator=(const ProgramMessages&) = delete;
    bool headless() const noexcept { return headless_; }

private:
    WidgetMessageService boxes_;
    bool headless_;
};

} // namespace platform
