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

namespace imagecmp {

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

// As CompareGrey, but a pixel counts as far only when no pixel of the other
// picture within `radius` pixels comes near it, both ways: two renderings of
// one drawing whose scroll origins differ by a fraction of a pixel round
// some lines and dots a pixel apart; a missing or moved item still shows.
inline Difference CompareGreyWithin(const QImage& a, const QImage& b, int radius)
{
    Difference d = CompareGrey(a, b);
    if (d.far_share >= 1 || radius <= 0)
        return d;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    const auto unmatched = [radius](const QImage& from, const QImage& in, int x, int y) {
        const int v = from.constScanLine(y)[x];
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < in.width() && yy < in.height() &&
                    std::abs(int(in.constScanLine(yy)[xx]) - v) <= 85)
                    return false;
            }
        return true;
    };
    long far = 0;
    for (int y = 0; y < ga.height(); ++y)
        for (int x = 0; x < ga.width(); ++x)
            far += unmatched(ga, gb, x, y) || unmatched(gb, ga, x, y) ? 1 : 0;
    d.far_share = static_cast<double>(far) / (static_cast<double>(ga.width()) * ga.height());
    return d;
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

// Where the reference fits the picture best: a coarse search over both
// pictures shrunk to a quarter (averaged, so that thin lines a pixel or two
// apart still look alike), then a fine one around the best place. nullopt
// when the reference does not fit into the picture.
inline std::optional<QPoint> FindReference(const QImage& picture, const QImage& reference)
{
    constexpr int kShrink = 4;
    if (reference.width() < kShrink || reference.height() < kShrink || picture.width() < reference.width() ||
        picture.height() < reference.height())
        return std::nullopt;
    const QImage gp = picture.convertToFormat(QImage::Format_Grayscale8);
    const QImage gr = reference.convertToFormat(QImage::Format_Grayscale8);
    const auto shrunk = [](const QImage& image) {
        return image.scaled(image.width() / kShrink, image.height() / kShrink, Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    };
    const QImage sp = shrunk(gp), sr = shrunk(gr);
    QPoint best;
    double best_mean = std::numeric_limits<double>::max();
    const auto search = [&](const QImage& in, const QImage& ref, QPoint from, QPoint to) {
        best_mean = std::numeric_limits<double>::max();
        for (int y = std::max(0, from.y()); y <= std::min(in.height() - ref.height(), to.y()); ++y)
            for (int x = std::max(0, from.x()); x <= std::min(in.width() - ref.width(), to.x()); ++x)
                if (const double mean = MeanAt(in, ref, {x, y}, 1); mean < best_mean) {
                    best_mean = mean;
                    best = {x, y};
                }
    };
    search(sp, sr, {0, 0}, {sp.width(), sp.height()});
    const QPoint centre = best * kShrink;
    const QPoint reach(2 * kShrink, 2 * kShrink);
    search(gp, gr, centre - reach, centre + reach);
    return best;
}

} // namespace imagecmp
