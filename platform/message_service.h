// Message boxes and beeps asked for from inside logic. The logic sees only the
// MessageService interface: programs with windows install the one of
// platform_ui (platform/widget_message_service.h), which shows Qt dialogs;
// headless programs keep the default, which writes to standard error; tests
// install a RecordingMessageService that records the exact texts and answers
// from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platform {

// Style bits of a message box, with the values the stored settings and the
// callers use (buttons in the low nibble, icon in the next one).
namespace mb {
constexpr std::uint32_t Ok = 0x0000;
constexpr std::uint32_t OkCancel = 0x0001;
constexpr std::uint32_t AbortRetryIgnore = 0x0002;
constexpr std::uint32_t YesNoCancel = 0x0003;
constexpr std::uint32_t YesNo = 0x0004;
constexpr std::uint32_t RetryCancel = 0x0005;
constexpr std::uint32_t ButtonMask = 0x000F;
constexpr std::uint32_t IconError = 0x0010;
constexpr std::uint32_t IconQuestion = 0x0020;
constexpr std::uint32_t IconWarning = 0x0030;
constexpr std::uint32_t IconInformation = 0x0040;
constexpr std::uint32_t IconMask = 0x00F0;
constexpr std::uint32_t DefButton2 = 0x0100;
constexpr std::uint32_t DefButton3 = 0x0200;
constexpr std::uint32_t SystemModal = 0x1000;
} // namespace mb

// Answers of a message box.
namespace id {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace id

// A box with captions of the caller's choosing: one to three buttons
// answering 1001, 1002 and 1003; Escape or the close box answer 2, a box
// that cannot be made 0. big: the text sits in a scrollable edit and the
// box can be resized.
struct CustomBox {
    std::string text;
    std::vector<std::string> buttons; // one to three captions
    std::uint32_t style = 0;          // only the icon bits count
    std::string caption;              // empty: the box's own title
    bool big = false;
    int focus = 0; // the button (0 to 2) that has the focus at start
};

namespace id {
constexpr int Button1 = 1001;
constexpr int Button2 = 1002;
constexpr int Button3 = 1003;
} // namespace id

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows a message box and returns the button pressed (id::...). Texts are
    // Windows-1252 bytes.
    virtual int show(const std::string& text, const std::string& caption, std::uint32_t style) = 0;
    // Shows a box with the caller's button captions; the default writes it
    // to standard error and answers with the first button.
    virtual int custom(const CustomBox& box);
    // The system sound of a message box kind (mb::Icon..., or 0 for the default beep).
    virtual void beep(std::uint32_t kind) = 0;
    // A tone of the given frequency and length.
    virtual void tone(unsigned frequencyHz, unsigned milliseconds) = 0;
};

// The service in force: the installed one, otherwise one that writes to
// standard error and answers with the default button.
MessageService& messages();
// Installs a service (not owned); nullptr restores the default.
void setMessageService(MessageService* service);

// The first button of a style, as a box answers when it is dismissed at once.
int defaultAnswer(std::uint32_t style) noexcept;

// A test double: records every message, beep and tone, and answers from a
// queue (the default button when the queue is empty).
class RecordingMessageService : public MessageService {
public:
    struct Message {
        std::string text;
        std::string caption;
        std::uint32_t style = 0;
    };

    int show(const std::string& text, const std::string& caption, std::uint32_t style) override;
    // Recorded in `custom_shown`; answers from the same queue (the first
    // button when it is empty).
    int custom(const CustomBox& box) override;
    void beep(std::uint32_t kind) override { beeps.push_back(kind); }
    void tone(unsigned frequencyHz, unsigned milliseconds) override { tones.emplace_back(frequencyHz, milliseconds); }

    void answer(int button) { answers.push_back(button); }
    void clear()
    {
        shown.clear();
        custom_shown.clear();
        beeps.clear();
        tones.clear();
        answers.clear();
    }

    std::vector<Message> shown;
    std::vector<CustomBox> custom_shown;
    std::vector<std::uint32_t> beeps;
    std::vector<std::pair<unsigned, unsigned>> tones;
    std::deque<int> answers;
};

// Installs a recording service for the lifetime of the object.
class ScopedRecordingMessages : public RecordingMessageService {
public:
    ScopedRecordingMessages() { setMessageService(this); }
    ~ScopedRecordingMessages() override { setMessageService(nullptr); }
    ScopedRecordingMessages(const ScopedRecordingMessages&) = delete;
    ScopedRecordingMessages& operator=(const ScopedRecordingMessages&) = delete;
};

} // namespace platform
