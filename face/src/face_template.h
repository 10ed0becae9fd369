// A face's likeness in 16 x 16 pixels, and the diamond search that finds it again in the next frame. Only the disc
// inside the template is compared, because its corners show background.
#pragma once

#include "face/src/bitmap.h"

#include <array>

namespace qv::face {

class FaceTemplate {
public:
    static constexpr int kSide = 16;

    struct Match {
        int cost;    ///< the sum of squared differences
        Point shift; ///< from the centre of the area
    };

    FaceTemplate() = default;
    FaceTemplate(const BrvBitmap& grey, const Box& box);

    /// A good match costs less. It grows with the template's contrast.
    int threshold() const { return threshold_; }

    /// Searches an area that has been scaled like the template.
    Match findIn(const BrvBitmap& area) const;

private:
    int variance() const;
    int costAt(const BrvBitmap& area, Point corner) const;

    std::array<std::uint8_t, kSide * kSide> pixels_{};
    int threshold_ = 0;
};

} // namespace qv::face
