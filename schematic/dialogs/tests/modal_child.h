// Window tests of dialogs that open child dialogs: press the button that
// opens one and let the test act on the child while it runs modally.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace schematic {

// The child is closed with Cancel when the action left it open; the test
// fails when no child of that type opened.
template <class Child>
void WithChild(QPushButton* opener, const std::function<void(Child&)>& act)
{
    bool reached = false;
    QTimer::singleShot(0, [&] {
        auto* child = dynamic_cast<Child*>(QApplication::activeModalWidget());
        ASSERT_NE(child, nullptr);
        reached = true;
        act(*child);
        if (child->isVisible())
            child->reject();
    });
    opener->click();
    EXPECT_TRUE(reached);
}

} // namespace schematic
