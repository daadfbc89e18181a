/*
 * Routes message boxes and beeps to the installed service and provides two services that need no
 * window. messages() returns the installed object or a console fallback, and callers get a button
 * id either way. The console service answers from the style, the recording one from its queue
 * first.
 */
#include "platform/message_service.h"

#include "platform/text.h"

#include <cstdio>

namespace platform {

namespace {

class ConsoleMessageService : public MessageService {
public:
    int show(const std::string& text, const std::string& caption, std::uint32_t style) override
    {
        std::fprintf(stderr, "[%s] %s\n", messageTextToUtf8(caption).c_str(), messageTextToUtf8(text).c_str());
        return defaultAnswer(style);
    }
    void beep(std::uint32_t) override {}
    void tone(unsigned, unsigned) override {}
};

MessageService* g_installed = nullptr;

} // namespace

// For three buttons the third is tested before the second: YesNoCancel with DefButton3 gives
// Cancel, with DefButton2 No, with neither Yes.
int defaultAnswer(std::uint32_t style) noexcept
{
    switch (style & mb::ButtonMask) {
    case mb::OkCancel: return (style & mb::DefButton2) ? id::Cancel : id::Ok;
    case mb::AbortRetryIgnore: return id::Abort;
    case mb::YesNoCancel: return (style & mb::DefButton3) ? id::Cancel : (style & mb::DefButton2) ? id::No : id::Yes;
    case mb::YesNo: return (style & mb::DefButton2) ? id::No : id::Yes;
    case mb::RetryCancel: return id::Retry;
    default: return id::Ok;
    }
}

int MessageService::custom(const CustomBox& box)
{
    std::fprintf(stderr, "[%s] %s\n", messageTextToUtf8(box.caption).c_str(), messageTextToUtf8(box.text).c_str());
    return id::Button1;
}

MessageService& messages()
{
    if (g_installed)
        return *g_installed;
    static ConsoleMessageService console;
    return console;
}

void setMessageService(MessageService* service)
{
    g_installed = service;
}

// The queued answer is returned without a check against the style's buttons. custom takes from the
// same queue, so answers must be queued in the order of the calls.
int RecordingMessageService::show(const std::string& text, const std::string& caption, std::uint32_t style)
{
    shown.push_back({text, caption, style});
    if (answers.empty())
        return defaultAnswer(style);
    int a = answers.front();
    answers.pop_front();
    return a;
}

int RecordingMessageService::custom(const CustomBox& box)
{
    custom_shown.push_back(box);
    if (answers.empty())
        return id::Button1;
    int a = answers.front();
    answers.pop_front();
    return a;
}

} // namespace platform
