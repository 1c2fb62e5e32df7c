#include "core/ColourContrast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The relative luminance of an sRGB colour: its channels made linear, weighted as the eye sees them.
// (Painting asks it for every pixel of a caption: the 256 linear values are worked out once.)
double relativeLuminance(const QColor& c) {
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> values {};
        for (int channel = 0; channel < 256; ++channel) {
            const double v = channel / 255.0;
            values[size_t(channel)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return 0.2126 * linear[size_t(c.red())] + 0.7152 * linear[size_t(c.green())] + 0.0722 * linear[size_t(c.blue())];
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& ground) {
    return ContrastRatio(ground, Qt::black) >= ContrastRatio(ground, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}
