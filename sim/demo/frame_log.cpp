/*
 * Turns the recorded frames into a verdict in words, a CSV table and an SVG plot. For the plot,
 * svg() lists the panels and stacks them down the page. For each one drawPanel scales the chosen
 * quantity, axisOver picks round limits, and the grid and the curve are placed through the same
 * two axes. Text grows piece by piece through append. The plot and steadiness() need at least one
 * frame, and frames count from 0 throughout.
 */
#include "sim/demo/frame_log.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace sim::demo {
namespace {

// A piece is cut after 255 characters, so long output such as the curve is built from many calls.
// The attribute lets the compiler check the arguments against the format.
[[gnu::format(gnu_printf, 2, 3)]] void append(std::string& text, const char* format, ...)
{
    char piece[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(piece, sizeof piece, format, arguments);
    va_end(arguments);
    text += piece;
}

constexpr int kPageWidth = 820;
constexpr int kPlotLeft = 84;
constexpr int kPlotRight = 790;
constexpr int kFirstPanelTop = 76;
constexpr int kPanelHeight = 104;
// The 42 pixels between two panels hold the frame numbers of the upper one, 17 below its axis, and
// the title of the lower one, 7 above its top.
constexpr int kPanelPitch = 146;

/// A range of round numbers, and the pixels that its ends fall on.
struct Axis {
    double low;
    double high;
    double step;
    int lowPixel;
    int highPixel;

    // A vertical axis has the larger pixel at its low end, which makes the last factor negative
    // and lets values rise up the page. With 0 to 60 on pixels 84 to 790, 30 falls on 437.
    double pixel(double value) const { return lowPixel + (value - low) / (high - low) * (highPixel - lowPixel); }
};

// Steps are 1, 2, 5 or 10 times a power of ten, and both ends move outwards to whole steps. For 0
// to 59 in at most 12 steps, rough is 4.92, decade 1 and step 5, which gives 0 to 60.
Axis axisOver(double least, double most, int mostSteps, int lowPixel, int highPixel)
{
    // A range of at least 1 keeps the logarithm finite when all values are equal.
    const double rough = std::max(most - least, 1.0) / mostSteps;
    const double decade = std::pow(10, std::floor(std::log10(rough)));
    const double step = decade * (rough <= decade ? 1 : rough <= 2 * decade ? 2 : rough <= 5 * decade ? 5 : 10);
    const double low = step * std::floor(least / step);
    // The axis is at least one step wide, or pixel() would divide by zero: a constant 5 with 4
    // steps gives 5 to 5.5.
    return {low, std::max(step * std::ceil(most / step), low + step), step, lowPixel, highPixel};
}

// The texts go into the markup as they stand, so they must not contain angle brackets or
// ampersands.
struct Panel {
    const char* title;
    const char* unit;
    const char* colour;
    double FrameRecord::*quantity;
    double scale = 1;
    const char* truthName = nullptr; ///< without one, the axis starts at 0
    double truth = 0;
};

void drawAxes(std::string& svg, const Axis& x, const Axis& y)
{
    // The extra half step keeps the topmost line when repeated additions round to slightly above
    // high.
    for (double value = y.low; value < y.high + y.step / 2; value += y.step) {
        append(svg, "<path d='M%d %.1fH%d' stroke='#ddd'/>", kPlotLeft, y.pixel(value), kPlotRight);
        append(svg, "<text x='%d' y='%.1f' text-anchor='end'>%g</text>\n", kPlotLeft - 8, y.pixel(value) + 4, value);
    }
    for (double frame = x.low; frame <= x.high; frame += x.step) {
        append(svg, "<path d='M%.1f %dv4' stroke='#555'/>", x.pixel(frame), y.lowPixel);
        append(svg, "<text x='%.1f' y='%d' text-anchor='middle'>%g</text>\n", x.pixel(frame), y.lowPixel + 17, frame);
    }
    append(svg, "<path d='M%d %dV%dH%d' fill='none' stroke='#555'/>\n", kPlotLeft, y.highPixel, y.lowPixel, kPlotRight);
}

void drawPanel(std::string& svg, const FrameLog& log, const Panel& panel, int top)
{
    std::vector<double> values;
    for (const FrameRecord& frame : log.frames)
        values.push_back(frame.*panel.quantity * panel.scale);
    const auto [least, most] = std::ranges::minmax(values);
    const Axis x = axisOver(0, static_cast<double>(values.size() - 1), 12, kPlotLeft, kPlotRight);
    // The truth takes part in the limits so that its dashed line stays inside the panel.
    const Axis y = axisOver(std::min(least, panel.truth), std::max(most, panel.truth), 4, top + kPanelHeight, top);

    drawAxes(svg, x, y);
    append(svg, "<text x='%d' y='%d' font-weight='bold' fill='%s'>%s</text>\n", kPlotLeft, top - 7, panel.colour,
           panel.title);
    append(svg, "<text transform='translate(26 %d) rotate(-90)' text-anchor='middle'>%s</text>\n",
           top + kPanelHeight / 2, panel.unit);
    if (const auto face = log.firstFrameWithFace()) {
        append(svg, "<path d='M%.1f %dv%d' stroke='#999'/>", x.pixel(*face), top, kPanelHeight);
        // The line crosses each panel, but its label appears in the first one only.
        if (top == kFirstPanelTop)
            append(svg, "<text x='%.1f' y='%d'>face found</text>\n", x.pixel(*face) + 5, y.lowPixel - 7);
    }
    if (panel.truthName) {
        append(svg, "<path d='M%d %.1fH%d' stroke='#222' stroke-dasharray='5 4'/>", kPlotLeft, y.pixel(panel.truth),
               kPlotRight);
        append(svg, "<text x='%d' y='%d' text-anchor='end'>dashed: %s, %.0f</text>\n", kPlotRight, top - 7,
               panel.truthName, panel.truth);
    }
    append(svg, "<polyline fill='none' stroke='%s' stroke-width='2' stroke-linejoin='round' points='", panel.colour);
    for (std::size_t frame = 0; frame < values.size(); ++frame)
        append(svg, "%.1f,%.1f ", x.pixel(static_cast<double>(frame)), y.pixel(values[frame]));
    svg += "'/>\n";
}

} // namespace

// Searches backwards for the last frame outside the band around the final value. With 60 frames
// and the last stray at index 19, 40 steady frames follow it and the answer is frame 20. The final
// value must not be negative, or the band would exclude even the last frame.
std::string FrameLog::steadiness(const std::function<double(const FrameRecord&)>& quantity, double share) const
{
    constexpr int kLeastSteadyFrames = 10;
    const double last = quantity(frames.back());
    const auto strays = [&](const FrameRecord& frame) { return std::abs(quantity(frame) - last) > share * last; };
    const auto stray = std::find_if(frames.rbegin(), frames.rend(), strays);
    // A log of fewer than ten frames ends here too, even if nothing in it changed.
    if (stray - frames.rbegin() < kLeastSteadyFrames)
        return "still changing";
    return "steady from frame " + std::to_string(frames.rend() - stray);
}

std::optional<int> FrameLog::firstFrameWithFace() const
{
    // The count itself is the condition: a frame with 0 faces is passed over.
    const auto found = std::ranges::find_if(frames, &FrameRecord::faces);
    return found == frames.end() ? std::nullopt : std::optional<int>(found - frames.begin());
}

std::string FrameLog::csv() const
{
    // The columns must keep the order of the arguments below.
    std::string table = "frame,level,exposure_us,gain,cct,lens,faces\n";
    int index = 0;
    for (const FrameRecord& frame : frames)
        append(table, "%d,%.1f,%.0f,%.3f,%.0f,%.0f,%d\n", index++, frame.level, frame.exposureUs, frame.gain,
               frame.kelvin, frame.lens, frame.faces);
    return table;
}

std::string FrameLog::svg() const
{
    const Panel panels[] = {
        {"Mean level of the raw picture", "0 to 255", "#333333", &FrameRecord::level},
        {"Exposure time (traded for gain while the picture changes)", "milliseconds", "#0072b2",
         &FrameRecord::exposureUs, 1e-3},
        {"Sensor gain", "times", "#8e5ba6", &FrameRecord::gain},
        {"Estimated colour temperature", "kelvin", "#d55e00", &FrameRecord::kelvin, 1, "the light", trueKelvin},
        {"Lens position", "actuator steps", "#00845f", &FrameRecord::lens, 1, "sharp on the subject", sharpLens},
    };
    // Five panels give 76 + 5 * 146 + 10 = 816, which puts the caption at 802, below the last
    // frame numbers at 781.
    const int height = kFirstPanelTop + static_cast<int>(std::size(panels)) * kPanelPitch + 10;

    std::string svg;
    append(svg, "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' viewBox='0 0 %d %d' ", kPageWidth,
           height, kPageWidth, height);
    // Added directly, because append would take the percent signs for conversions.
    svg += "font-family='sans-serif' font-size='12' fill='#222'>\n<rect width='100%' height='100%' fill='white'/>\n";
    append(svg, "<text x='%d' y='34' font-size='18'>How exposure, white balance and focus settle</text>\n", kPlotLeft);
    int top = kFirstPanelTop;
    for (const Panel& panel : panels) {
        drawPanel(svg, *this, panel, top);
        top += kPanelPitch;
    }
    append(svg, "<text x='%d' y='%d' text-anchor='middle'>preview frame</text>\n</svg>\n", (kPlotLeft + kPlotRight) / 2,
           height - 14);
    return svg;
}

} // namespace sim::demo
