// Offscreen images for the drawing tests: the application object that Qt's
// painting needs (for every test file that includes this), and
// images compared with the stored ones in tests/data.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace graph_test {

KORVALEN_TEST_APPLICATION(QGuiApplication);

// The number of pixels in which two images differ (all of them when their
// sizes differ).
inline int pixel_difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differ = 0;
    for (int yy = 0; yy < a.height(); ++yy)
        for (int xx = 0; xx < a.width(); ++xx)
            differ += a.pixel(xx, yy) != b.pixel(xx, yy);
    return differ;
}

// Compares with tests/data/<name>.png, or writes it with KORVALEN_REFRESH_GOLDEN=1.
inline void expect_golden(const QImage& image, const std::string& name, int tolerance)
{
    const char* refresh = std::getenv("KORVALEN_REFRESH_GOLDEN");
    const QString path = QString::fromStdString(std::string(KORVALEN_TEST_DATA) + "/" + name + ".png");
    if (refresh && std::string(refresh) == "1") {
        ASSERT_TRUE(image.save(path)) << name;
        return;
    }
    QImage stored(path);
    ASSERT_FALSE(stored.isNull()) << name << ": run with KORVALEN_REFRESH_GOLDEN=1 to write it";
    EXPECT_LE(pixel_difference(image, stored.convertToFormat(QImage::Format_RGB32)), tolerance) << name;
}

} // namespace graph_test
