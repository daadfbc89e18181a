/*
 * Gathers loose C string arguments into one CustomBox request and hands it to the installed
 * message service, whose answer goes back to the caller unchanged. The two public functions differ
 * only in the big flag, which also sends the text through BigBoxText. Null strings are replaced on
 * the way, so the request holds only real strings.
 */
#include "common/dialogs/message_box.h"

#include "common/text_utils.h"

#include <QCoreApplication>

#include <string>
#include <vector>

namespace korvalen {

namespace {

bool given(const char* s)
{
    return s && *s;
}

std::string caption_of(const char* caption)
{
    if (caption)
        return caption;
    // The name is asked for only once an application object exists; before that the caption stays
    // empty.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationName().toStdString();
    return {};
}

} // namespace

std::string BigBoxText(const std::string& text)
{
    const std::size_t cr = text.find('\r');
    // Only the first CR and the first LF count, and they must be neighbours. "a\nb\r\nc" is
    // rebuilt, because its first LF stands before the CR.
    if (cr != std::string::npos && cr + 1 < text.size() && text[cr + 1] == '\n' && text.find('\n') == cr + 1)
        return text;
    std::vector<std::string> lines;
    SplitLines(text.c_str(), lines);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += "\r\n";
        joined += lines[i];
    }
    return joined;
}

platform::CustomBox CustomBoxOf(const char* text, const char* button1, const char* button2, const char* button3,
                                std::uint32_t style, const char* caption, bool big)
{
    platform::CustomBox box;
    box.text = text ? text : "";
    if (big)
        box.text = BigBoxText(box.text);
    // The first button is added even for a null caption, so a request has one to three buttons.
    box.buttons.emplace_back(button1 ? button1 : "");
    if (given(button2)) {
        box.buttons.emplace_back(button2);
        if (given(button3))
            box.buttons.emplace_back(button3);
    }
    box.style = style & platform::mb::IconMask;
    box.caption = caption_of(caption);
    box.big = big;
    return box;
}

int CustomMessageBox(const char* text, const char* button1, const char* button2, const char* button3,
                     std::uint32_t style, const char* caption)
{
    return platform::messages().custom(CustomBoxOf(text, button1, button2, button3, style, caption, false));
}

int CustomBigMessageBox(const char* text, const char* button1, const char* button2, const char* button3,
                        std::uint32_t style, const char* caption)
{
    return platform::messages().custom(CustomBoxOf(text, button1, button2, button3, style, caption, true));
}

} // namespace korvalen
