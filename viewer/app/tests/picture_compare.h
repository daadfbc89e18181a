// Comparing a picture of the graph with a reference with a tolerance: fonts
// and anti-aliasing differ a little between machines, a missing or moved
// trace does not. Also finds where a reference lies in a larger picture (a
// screenshot), so that a window placed a few pixels elsewhere still matches.
#pragma once

#include <QImage>
#include <QPoint>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace trova::imagecmp {

// The mean difference of two pictures' grey levels (0..255), with the share
// of the pixels that differ by more than a third of the scale. Pictures of
// different sizes differ wholly.
struct Difference {
    double mean = 255;
    double far_share = 1;
};

inline Difference CompareGrey(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return {};
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    long far = 0;
    for (int y = 0; y < ga.height(); ++y) {
        const uchar* pa = ga.constScanLine(y);
        const uchar* pb = gb.constScanLine(y);
        for (int x = 0; x < ga.width(); ++x) {
            const int d = std::abs(int(pa[x]) - int(pb[x]));
            sum += d;
            far += d > 85 ? 1 : 0;
        }
    }
    const double n = static_cast<double>(ga.width()) * ga.height();
    return {sum / n, static_cast<double>(far) / n};
}

// The mean grey difference of the reference laid at `at` in the picture,
// every `step`-th pixel in both directions.
inline double MeanAt(const QImage& picture, const QImage& reference, QPoint at, int step)
{
    double sum = 0;
    long n = 0;
    for (int y = 0; y < reference.height(); y += step) {
        const uchar* pr = reference.constScanLine(y);
        const uchar* pp = picture.constScanLine(at.y() + y) + at.x();
        for (int x = 0; x < reference.width(); x += step, ++n)
            sum += std::abs(int(pr[x]) - int(pp[x]));
    }
    return n ? sum / static_cast<double>(n) : 255;
}

// Where the reference fits the picture best: a coarse search over every
// fourth position on every fourth pixel, then a fine one around the best.
// nullopt when the reference does not fit into the picture.
inline std::optional<QPoint> FindReference(const QImage& picture, const QImage& reference)
{
    if (reference.isNull() || picture.width() < reference.width() || picture.height() < reference.height())
        return std::nullopt;
    const QImage gp = picture.convertToFormat(QImage::Format_Grayscale8);
    const QImage gr = reference.convertToFormat(QImage::Format_Grayscale8);
    const int max_x = gp.width() - gr.width(), max_y = gp.height() - gr.height();
    QPoint best;
    double best_mean = std::numeric_limits<double>::max();
    const auto consider = [&](int x, int y, int step) {
        const double mean = MeanAt(gp, gr, {x, y}, step);
        if (mean < best_mean) {
            best_mean = mean;
            best = {x, y};
        }
    };
    for (int y = 0; y <= max_y; y += 4)
        for (int x = 0; x <= max_x; x += 4)
            consider(x, y, 4);
    const QPoint coarse = best;
    best_mean = std::numeric_limits<double>::max();
    for (int y = std::max(0, coarse.y() - 4); y <= std::min(max_y, coarse.y() + 4); ++y)
        for (int x = std::max(0, coarse.x() - 4); x <= std::min(max_x, coarse.x() + 4); ++x)
            consider(x, y, 1);
    return best;
}

} // namespace trova::imagecmp
