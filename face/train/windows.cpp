/*
 * Produces the two kinds of samples a cascade is trained on, both as census codes of a window's
 * inner pixels. Faces are painted straight into a window by faceWindow, with small errors of
 * place, size and roll. Counterexamples are mined: View renders a distorted photograph, scanViews
 * runs the current cascade over it, and windows that pass without showing a face are kept. Both
 * run as parallel jobs with a random stream each, and their parts are joined in the order of the
 * jobs, so the timing of threads does not change the result.
 */
#include "face/train/windows.h"

#include "face/train/varied_face.h"

namespace qv::face::train {
namespace {

// Pixels are counted from 0 at their centres, so a window of 24 pixels, for example, would have
// its middle at 11.5.
constexpr float kWindowMiddle = (kWindowSide - 1) / 2.0f;

BrvBitmap bitmapOf(sim::Picture& picture)
{
    BrvBitmap bitmap;
    bitmap.wrap(picture.pixels.data(), {picture.width, picture.height}, Format::Grey, picture.width);
    return bitmap;
}

// `corner` is the code at the window's top left and `pitch` the codes in a row of the picture.
// Copying starts one row and one column in, since a census code compares a pixel with its
// neighbours and those of the border lie outside the window.
void addWindow(Samples& samples, const std::uint16_t* corner, int pitch)
{
    std::uint16_t* sample = samples.add();
    for (int row = 1; row <= kInnerSide; ++row)
        std::copy_n(corner + row * pitch + 1, kInnerSide, sample + candidateAt(row, 1));
}

/// A rounded thing of a head's size. Without these the cascade trusts the outline of a face more than its features.
void paintOval(sim::Picture& picture, const Texture& texture, Random& random)
{
    const Vec centre{uniform(random, 0, picture.width), uniform(random, 0, picture.height)};
    const float width = uniform(random, 8, 13);
    const Vec radii{width, width * uniform(random, 1, 1.6)};
    const Vec slope{random.normal(0.2f), random.normal(0.15f)};
    const float roundness = uniform(random, 0, 0.6);
    const float contrast = logUniform(random, 0.1, 1.5);
    const float edge = logUniform(random, 0.05, 0.4);
    // Exposed for a brightness of 1, which is that of the oval's middle before texture.
    const Camera camera(1, random);
    const auto clipped = [](float at, int count) { return std::clamp(static_cast<int>(at), 0, count); };
    // The soft edge ends at 1 + edge / 2, at most 1.2 radii, so 1.3 leaves nothing of it out.
    // Clipping lets an oval hang over the picture's border.
    const Vec first = centre - radii * 1.3f;
    const Vec last = centre + radii * 1.3f;
    for (int y = clipped(first.y, picture.height); y < clipped(last.y, picture.height); ++y) {
        for (int x = clipped(first.x, picture.width); x < clipped(last.x, picture.width); ++x) {
            const Vec at = (Vec{static_cast<float>(x), static_cast<float>(y)} - centre) / radii;
            // Darker toward the rim, as a round thing is, with a tilt as if lit from one side.
            const float shade = 1 - roundness * at.squaredLength() + slope.x * at.x + slope.y * at.y;
            const float value = shade * (1 + contrast * (texture(at * 0.5f) - 0.45f));
            std::uint8_t& pixel = picture.at(x, y);
            pixel = static_cast<std::uint8_t>(mix(pixel, camera(value, random), ramp(1 - at.length(), edge)) + 0.5f);
        }
    }
}

/// One level of a pyramid over a photograph that has been flipped, turned, stretched and exposed anew.
class View {
public:
    // portrait_ is set before source_, which depends on it. Both refer into `data`, which must
    // outlive the view.
    View(const DataSet& data, Random& random)
        : portrait_(random.chance(0.2) ? &data.anyPortrait(random) : nullptr),
          source_(portrait_ ? portrait_->photo() : data.anyBackground(random))
    {
        constexpr float kLargestSide = 256;
        // Photograph pixels for one pixel of the view; above 1 the view is smaller than the
        // photograph.
        step_ = portrait_ ? logUniform(random, 0.7, 4) : logUniform(random, 0.5, 5);
        // Mostly quarter turns, often with a few degrees added, otherwise any angle.
        roll_ = random.chance(0.65) ? 90.0f * static_cast<float>(random.integer(0, 3)) : uniform(random, 0, 360);
        roll_ += random.chance(0.7) ? random.normal(6) : 0;
        // Portraits may be mirrored but keep their proportions, which showsFace relies on when it
        // takes one scale for both directions.
        stretch_ = {random.chance(0.5) ? -1.0f : 1.0f, portrait_ ? 1 : logUniform(random, 0.75, 1.33)};

        const Vec extent{static_cast<float>(source_.width), static_cast<float>(source_.height)};
        // A photograph of 1000 x 1000 at a step of 5 gives 200 pixels plus half a window; at 0.5
        // the limit of 256 applies. The extra half window keeps small photographs from giving next
        // to nothing to scan.
        const float side = std::min(kLargestSide, std::sqrt(extent.x * extent.y) / step_ + kWindowSide / 2);
        const Vec centre = extent * Vec{uniform(random, 0.35, 0.65), uniform(random, 0.35, 0.65)};
        toSource_ = Placement::of({}, centre, step_, roll_);
        // Needs the step, the stretch and the placement, so it comes after them.
        render(static_cast<int>(side), random);
        if (!portrait_ && random.chance(0.15))
            for (int ovals = picture_.width * picture_.height / 4000; ovals >= 0; --ovals)
                paintOval(picture_, Texture(data, random), random);
    }

    BrvBitmap bitmap() { return bitmapOf(picture_); }

    /// Whether the window shows enough of a face that it may be taken for one.
    bool showsFace(int x, int y) const
    {
        if (!portrait_)
            return false;
        const Vec centre = inSource(static_cast<float>(x) + kWindowMiddle, static_cast<float>(y) + kWindowMiddle);
        // The window's side as a share of the face's box. A window over 96 photograph pixels, on a
        // face with 200 to the unit, has 0.48 and does not count: it shows a part of a face, which
        // the cascade should reject.
        const float relativeSide = kWindowSide * step_ / portrait_->toPhoto().unitX.length();
        return relativeSide > 0.55f && (portrait_->toPhoto().inverse()(centre) - kBoxCentre).length() < 0.25f;
    }

private:
    Vec inSource(float x, float y) const
    {
        const float middle = static_cast<float>(picture_.width) / 2;
        // Stretch and mirror act on the view's own axes, before the turn. The view is square, so
        // one middle serves both.
        return toSource_(Vec{x - middle, y - middle} * stretch_);
    }

    void render(int side, Random& random)
    {
        // Comes first, because inSource reads the width of picture_ to find the middle.
        picture_ = sim::Picture(side, side);
        const Camera camera = random.chance(0.5) ? Camera(0.45f, random) : Camera();
        const bool inverted = !portrait_ && random.chance(0.2);
        // Taking single pixels while shrinking gives jagged, grainy pictures; the other views are
        // interpolated.
        const bool aliased = step_ > 1 && random.chance(0.6);
        // A face must not come back mirrored; a background may, and the seam makes symmetrical things to be fooled by.
        const bool blackBeyond = portrait_ || random.chance(0.25);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const Vec wanted = inSource(static_cast<float>(x), static_cast<float>(y));
                const Vec at = reflectedInto(source_, wanted);
                // Reflection moves a place by twice its distance from the border, so places more
                // than half a pixel outside are left unpainted.
                if (blackBeyond && (at - wanted).squaredLength() > 1)
                    continue;
                // Reflected places lie within the picture, so cutting off the fraction gives a
                // valid pixel.
                const float value = aliased ? source_.at(static_cast<int>(at.x), static_cast<int>(at.y)) * (1.0f / 255)
                                            : sample(source_, at);
                picture_.at(x, y) = camera(inverted ? 1 - value : value, random);
            }
        }
    }

    const Portrait* portrait_;
    const sim::Picture& source_;
    float step_;
    float roll_;
    Vec stretch_;
    Placement toSource_;
    sim::Picture picture_;
};

FalseAlarms scanViews(const DataSet& data, const Cascade& cascade, std::span<const int> thresholds, double keptShare,
                      Random random)
{
    constexpr int kViews = 16;
    FalseAlarms found;
    WindowScanner scanner(cascade);
    for (int count = 0; count < kViews; ++count) {
        View view(data, random);
        const BrvBitmap bitmap = view.bitmap();
        scanner.load(bitmap);
        for (int y = 0; y < scanner.rowCount(); ++y) {
            // Windows over a face are in this count too, although they are never counted as
            // passed.
            found.windows += bitmap.width() - kWindowSide;
            for (const WindowScanner::Hit& hit : scanner.scanRow(y, thresholds)) {
                if (view.showsFace(hit.x, y))
                    continue;
                ++found.passed;
                // `passed` counts each false alarm, kept or not, because the caller works out the
                // share to keep from it.
                if (random.chance(keptShare))
                    addWindow(found.samples, scanner.codesAt(hit.x, y), bitmap.width());
            }
        }
    }
    return found;
}

} // namespace

sim::Picture faceWindow(const DataSet& data, Random& random)
{
    const Portrait& portrait = data.anyPortrait(random);
    const float defocus = random.chance(0.15) ? uniform(random, 0, 1.5) : 0;
    // The blur is that of a face photographed at 24 to 170 pixels, so windows range from crisp to
    // soft. Size gives at most 2 and defocus up to 1.5 more, hence the limit at 3, the softest
    // level there is.
    const VariedFace face(portrait, std::min(3.0f, blurOfSize(logUniform(random, 24, 170)) + defocus), data, random);
    const Vec shift{boundedNormal(random, 0.6f, 1), boundedNormal(random, 0.6f, 1)};
    // Between about 0.84 and 1.2. It is the window's side in face units, so at 1.2 the face's box
    // fills 83% of the window.
    const float scale = std::exp(boundedNormal(random, 0.13f, 0.18f));
    const float roll = boundedNormal(random, 15, 28);
    // The pyramid samples the top of each cell, so the box's centre lies half a pixel below the window's middle.
    const Vec centre = Vec{kWindowMiddle, kWindowMiddle + 0.5f} + shift;
    return photograph(face, kWindowSide, Placement::of(centre, kBoxCentre, scale / kWindowSide, roll), random);
}

Samples faceSamples(const DataSet& data, int count, Random& random)
{
    constexpr int kPerJob = 500;
    constexpr int kJobs = 100;
    Samples all(kCandidates);
    // A round adds 50,000 samples and rounds are not cut short, so the result may exceed `count`
    // by nearly that many: 120,000 wanted gives 150,000.
    all.reserve(count + kPerJob * kJobs);
    while (all.size() < count) {
        // A new seed for each round; the job's number then tells the jobs of a round apart.
        const std::uint64_t seed = random.bits();
        std::vector<Samples> parts(kJobs, Samples(kCandidates));
        parallelFor(kJobs, [&](int job) {
            Random own = randomFor(seed, job);
            std::array<std::uint16_t, kWindowSide * kWindowSide> codes{};
            for (int i = 0; i < kPerJob; ++i) {
                sim::Picture window = faceWindow(data, own);
                censusTransform(bitmapOf(window), codes.data());
                addWindow(parts[job], codes.data(), kWindowSide);
            }
        });
        for (const Samples& part : parts)
            all.append(part);
    }
    return all;
}

FalseAlarms mineFalseAlarms(const DataSet& data, const Cascade& cascade, std::span<const int> thresholds, int wanted,
                            double maxWindows, Random& random)
{
    constexpr int kJobs = 200;
    FalseAlarms all;
    all.samples.reserve(wanted + wanted / 4);
    // Where many windows pass, only a share is kept, so that the samples come from many views. The first round
    // measures that share.
    double keptShare = 0;
    // Ends with enough samples or with the windows used up, so the result may hold fewer than
    // wanted. It may also hold more, as a round is finished once begun.
    while (all.samples.size() < wanted && all.windows < maxWindows) {
        const std::uint64_t seed = random.bits();
        std::vector<FalseAlarms> parts(kJobs);
        parallelFor(kJobs, [&](int job) {
            parts[job] = scanViews(data, cascade, thresholds, keptShare, randomFor(seed, job));
        });
        for (const FalseAlarms& part : parts) {
            all.samples.append(part.samples);
            all.windows += part.windows;
            all.passed += part.passed;
        }
        // Wanted samples over the passes expected in the whole budget. With 10,000 wanted, a
        // budget of 1,000 million windows and 999 passed of the first million, a million passes
        // are expected and the share is 0.01. Adding 1 avoids a division by zero when nothing has
        // passed.
        keptShare = wanted / (maxWindows * (all.passed + 1) / all.windows);
    }
    return all;
}

} // namespace qv::face::train
