// OpenCV's frontal face cascades, set up as they commonly are.
#pragma once

#include "sim/support/picture.h"

#include <opencv2/objdetect.hpp>

#include <stdexcept>

namespace bench {

constexpr char kLbpCascade[] = "lbpcascades/lbpcascade_frontalface.xml";
constexpr char kHaarCascade[] = "haarcascades/haarcascade_frontalface_default.xml";
constexpr char kHaarAlt2Cascade[] = "haarcascades/haarcascade_frontalface_alt2.xml";

class PeerCascade {
public:
    // Names are relative to this folder. OpenCV leaves the classifier empty when a file cannot be
    // loaded, hence the check below.
    explicit PeerCascade(const std::string& name) : cascade_("/usr/share/opencv4/" + name)
    {
        if (cascade_.empty())
            throw std::runtime_error("OpenCV's " + name + " is not installed");
    }

    std::vector<cv::Rect> find(const sim::Picture& grey)
    {
        std::vector<cv::Rect> faces;
        // Wraps the pixels without a copy, so `grey` must have one channel and unpadded rows. The
        // cast is there because cv::Mat takes a mutable pointer; detection just reads.
        const cv::Mat image(grey.height, grey.width, CV_8UC1, const_cast<std::uint8_t*>(grey.pixels.data()));
        cascade_.detectMultiScale(image, faces, 1.1, 3);
        return faces;
    }

private:
    cv::CascadeClassifier cascade_;
};

} // namespace bench
