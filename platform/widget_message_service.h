// The message service of programs with windows: the suite's own message
// boxes (platform/message_box_dialog.h) and the application's beep. A program installs it (setMessageService) once its
// QApplication exists; the libraries it loads reach it through messages().
#pragma once

#include "platform/message_service.h"

namespace platform {

class WidgetMessageService : public MessageService {
public:
    int show(const std::string& text, const std::string& caption, std::uint32_t style) override;
    int custom(const CustomBox& box) override;
    void beep(std::uint32_t kind) override;
    void tone(unsigned frequencyHz, unsigned milliseconds) override;
};

} // namespace platform
