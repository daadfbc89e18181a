#include "platform/widget_message_service.h"

#include "platform/qt_text.h"

#include <QApplication>
#include <QMessageBox>

#include <vector>

namespace platform {

int WidgetMessageService::show(const std::string& text, const std::string& caption, std::uint32_t style)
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

void WidgetMessageService::beep(std::uint32_t) { QApplication::beep(); }

void WidgetMessageService::tone(unsigned, unsigned) { QApplication::beep(); }

} // namespace platform
