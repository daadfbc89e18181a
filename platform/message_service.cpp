#include "platform/message_service.h"

#include "platform/qt_text.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace platform {

namespace {

class QtMessageService : public MessageService {
public:
    int show(const std::string& text, const std::string& caption, std::uint32_t style) override
    {
        QMessageBox box;
        box.setText(toQString(text));
        box.setWindowTitle(toQString(caption));
        switch (style & mb::IconMask) {
        case mb::IconError: box.setIcon(QMessageBox::Critical); break;
        case mb::IconQuestion: box.setIcon(QMessageBox::Question); break;
        case mb::IconWarning: box.setIcon(QMessageBox::Warning); break;
        case mb::IconInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct Choice {
            QMessageBox::StandardButton button;
            int answer;
        };
        std::vector<Choice> choices;
        switch (style & mb::ButtonMask) {
        case mb::OkCancel: choices = {{QMessageBox::Ok, id::Ok}, {QMessageBox::Cancel, id::Cancel}}; break;
        case mb::AbortRetryIgnore:
            choices = {{QMessageBox::Abort, id::Abort}, {QMessageBox::Retry, id::Retry}, {QMessageBox::Ignore, id::Ignore}};
            break;
        case mb::YesNoCancel:
            choices = {{QMessageBox::Yes, id::Yes}, {QMessageBox::No, id::No}, {QMessageBox::Cancel, id::Cancel}};
            break;
        case mb::YesNo: choices = {{QMessageBox::Yes, id::Yes}, {QMessageBox::No, id::No}}; break;
        case mb::RetryCancel: choices = {{QMessageBox::Retry, id::Retry}, {QMessageBox::Cancel, id::Cancel}}; break;
        default: choices = {{QMessageBox::Ok, id::Ok}}; break;
        }
        QMessageBox::StandardButtons buttons;
        for (const auto& c : choices)
            buttons |= c.button;
        box.setStandardButtons(buttons);
        std::size_t def = (style & mb::DefButton3) ? 2 : (style & mb::DefButton2) ? 1 : 0;
        if (def < choices.size())
            box.setDefaultButton(choices[def].button);
        int r = box.exec();
        for (const auto& c : choices)
            if (c.button == r)
                return c.answer;
        return (style & mb::ButtonMask) == mb::Ok ? id::Ok : id::Cancel;
    }

    void beep(std::uint32_t) override { QApplication::beep(); }
    void tone(unsigned, unsigned) override { QApplication::beep(); }
};

class ConsoleMessageService : public MessageService {
public:
    int show(const std::string& text, const std::string& caption, std::uint32_t style) override
    {
        std::fprintf(stderr, "[%s] %s\n", cp1252ToUtf8(caption).c_str(), cp1252ToUtf8(text).c_str());
        return defaultAnswer(style);
    }
    void beep(std::uint32_t) override {}
    void tone(unsigned, unsigned) override {}
};

MessageService* g_installed = nullptr;

} // namespace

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

MessageService& messages()
{
    if (g_installed)
        return *g_installed;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        static QtMessageService qt;
        return qt;
    }
    static ConsoleMessageService console;
    return console;
}

void setMessageService(MessageService* service) { g_installed = service; }

int RecordingMessageService::show(const std::string& text, const std::string& caption, std::uint32_t style)
{
    shown.push_back({text, caption, style});
    if (answers.empty())
        return defaultAnswer(style);
    int a = answers.front();
    answers.pop_front();
    return a;
}

} // namespace platform
