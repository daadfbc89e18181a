// What the program tests that draw in the editor's window share: the
// messages shown, as one text; lower-case text; parts placed by their keys
// and wires dragged, with Qt's test events on the drawing view.
#pragma once

#include "platform/message_service.h"
#include "platform/records.h"
#include "schematic/document/drav_app.h"
#include "schematic/model/drawing_item.h"
#include "schematic/view/ui/drav_page_view.h"

#include <QTest>

#include <cctype>
#include <string>

namespace drav5::test {

// "[caption] text" a line, for the messages of failed expectations.
inline std::string Said(const platform::RecordingMessageService& messages)
{
    std::string all;
    for (const auto& m : messages.shown)
        all += "[" + m.caption + "] " + m.text + "\n";
    return all;
}

inline std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A click of the Normal tool on empty paper (the current point), then the
// placement key (after a digit key for a prefix of 0 to 9): the part
// placed, selected; null when none was.
inline schematic::CDravDrwgItem* PlaceByKey(schematic::CDravApp& context, schematic::CDravPageView& view,
                                            platform::Point32 at, Qt::Key key, int prefix = -1)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.DrawingToPixel(at));
    context.LastPlacedItem() = nullptr;
    if (prefix >= 0)
        QTest::keyClick(&view, static_cast<Qt::Key>(Qt::Key_0 + prefix));
    QTest::keyClick(&view, key);
    return context.LastPlacedItem();
}

// A straight wire dragged with the Wire tool.
inline void DragWire(schematic::CDravPageView& view, platform::Point32 from, platform::Point32 to)
{
    const QPoint a = view.DrawingToPixel(from), b = view.DrawingToPixel(to);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
    QTest::mouseMove(view.viewport(), (a + b) / 2);
    QTest::mouseMove(view.viewport(), b);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, b);
}

} // namespace drav5::test
