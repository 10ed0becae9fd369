/*
 * Runs stills through the red-eye pipe and measures the redness of pupils and the bytes changed
 * elsewhere. Tests enter either through the C calls create, configure, execute and destroy, where
 * the pipe finds the faces itself, or through a pipe built here whose face list is fixed, so that
 * the corrector is judged apart from the detector. Either way the result comes back as a copy, and
 * the input still serves as the reference for comparison. Drawn eyes come first, then a portrait
 * with painted pupils, then real photographs, which are skipped where the folder is absent.
 */
#include "ipf/engine.h"
#include "ipf/pipe_builder.h"
#include "ipf/redeye/redeye_pipe.h"
#include "sim/drawing/face.h"
#include "sim/isp/nv12.h"
#include "tests/redeye/support.h"

#include <gtest/gtest.h>
#include <qv/face.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

using namespace qv;
using namespace qv::test;
using sim::Still;

namespace {

/// Takes over a pipe's result as a caller does: with free(), once the pipe is gone.
Still adopt(qv_frame_descr* result, Still like)
{
    // `like` arrives by value, so the caller's still keeps its own bytes while this copy takes on
    // the result's.
    EXPECT_EQ(std::tie(result->width, result->height, result->stride), std::tie(like.width, like.height, like.stride));
    EXPECT_EQ(result->layout, like.layout);
    const auto* const bytes = static_cast<const std::uint8_t*>(result->data);
    // The length comes from the result, not from `like`, so a result of another size fails any
    // later comparison of bytes.
    like.bytes.assign(bytes, bytes + result->size);
    // The pixels and the descriptor are two allocations. The pixels go first because their address
    // is held in the descriptor.
    std::free(result->data);
    std::free(result);
    return like;
}

// Drives the whole pipe by its C calls, with detection included. The result is read only after
// destroy, which proves that it does not depend on the pipe's memory.
Still runPipe(Still& still)
{
    const qv_frame_descr frame = frameOf(still);
    qv_ipf_pipe* pipe = nullptr;
    qv_frame_descr* result = nullptr;
    EXPECT_EQ(qv_ipf_pipes_auto_redeye_create(&pipe, &frame), QV_OK);
    EXPECT_EQ(qv_ipf_pipes_auto_redeye_configure(pipe), QV_OK);
    EXPECT_EQ(qv_ipf_pipes_auto_redeye_execute(pipe, &result), QV_OK);
    EXPECT_EQ(qv_ipf_pipes_auto_redeye_destroy(pipe), QV_OK);
    return adopt(result, still);
}

/// Stands in for face analysis.
class KnownFaces final : public ipf::Engine {
public:
    explicit KnownFaces(std::vector<qv_face_record> faces) : Engine({QV_IPF_KIND_FRAME}), faces_(std::move(faces)) {}

private:
    // Reserves room for the largest list, however many faces the test supplies, because the size
    // is declared before `work` runs. A test may therefore pass at most QV_FACE_MAX_FACES records.
    ipf::Needs declare(const ipf::Containers&) override
    {
        return {.outputs = {ipf::declareContainer(QV_IPF_KIND_FACE_LIST, QV_FACE_MAX_FACES * sizeof(qv_face_record))}};
    }

    qv_status work(const ipf::Buffers& buffers) override
    {
        // The records are copied into the output container and the header points there, not into
        // `faces_`, so the next engine reads the list from the pipe's own buffer.
        qv_face_record* const records = &buffers.outputs.data<qv_face_record>(0);
        std::ranges::copy(faces_, records);
        buffers.outputs.header<qv_face_list>(0) = {static_cast<int>(faces_.size()), records};
        return QV_OK;
    }

    std::vector<qv_face_record> faces_;
};

// Chains the fixed face list to the real correction engine, which takes the still first and the
// list second. Eye points are thus exact and no detector can blur a test's outcome. Unlike in
// `runPipe`, the result is adopted while the pipe still exists, since `pipe` is released only
// after the return value is made.
Still correctFaces(Still& still, const std::vector<qv_face_record>& faces)
{
    const qv_frame_descr frame = frameOf(still);
    ipf::PipeBuilder builder("known faces", 2, ipf::ListPtr(qv_ipf_buffer_list_create_from_frame(&frame)));
    const ipf::Port input = builder.input()[0];
    const ipf::Port list = builder.add(ipf::EnginePtr(new KnownFaces(faces)), {input})[0];
    const ipf::PipePtr pipe = builder.finish({builder.add(redeye::makeCorrectionEngine(), {input, list})[0]});
    qv_frame_descr* result = nullptr;
    EXPECT_EQ(qv_ipf_pipes_auto_redeye_configure(pipe.get()), QV_OK);
    EXPECT_EQ(qv_ipf_pipes_auto_redeye_execute(pipe.get(), &result), QV_OK);
    return adopt(result, still);
}

/// Whether the stills differ only within `reach` pixels of the places; padding counts.
bool differsOnlyNear(Still one, const Still& other, const std::vector<sim::DrawnFace::Place>& places, int reach)
{
    // Overwrites the permitted squares of `one` with the bytes of `other`, then compares
    // everything, so any byte that still differs lies outside them. With a place at 40, 30 and a
    // reach of 14, columns 26 to 54 and rows 16 to 44 are excused. The squares are not clipped
    // here, so places need that much room inside the still.
    for (const sim::DrawnFace::Place place : places)
        for (int y = static_cast<int>(place.y) - reach; y <= place.y + reach; ++y)
            for (int x = static_cast<int>(place.x) - reach; x <= place.x + reach; ++x)
                for (const int offset : one.offsetsOf(x, y))
                    one.bytes[offset] = other.bytes[offset];
    return one.bytes == other.bytes;
}

// Three equal red eyes are drawn, but only the first two belong to a face whose eyes were found.
TEST(RedEyePipe, ChangesOnlyTheEyesThatWereFoundInPaddedRows)
{
    sim::Picture picture = sim::skinPicture(200, 60);
    for (const float x : {40.0f, 100.0f, 160.0f})
        drawEye(picture, {.x = x, .y = 30, .pupilRadius = 6});
    addNoise(picture, 1, 1);
    // The second record points straight at the third eye, but its eyes_done is 0, so the points
    // must be ignored. The third record claims found eyes outside the still. Indexed by width
    // without a range check, 360, 29 would wrap round to the third eye, as 29 * 200 + 360 = 30 *
    // 200 + 160. INT_MIN and INT_MAX would overflow a plain int subtraction between the points.
    const std::vector<qv_face_record> faces = {
        {.eye1_x = 40, .eye1_y = 30, .eye2_x = 100, .eye2_y = 30, .eyes_done = 1},
        {.eye1_x = 160, .eye1_y = 30, .eye2_x = 160, .eye2_y = 30, .eyes_done = 0},
        {.eye1_x = 160 + 200, .eye1_y = 29, .eye2_x = INT_MIN, .eye2_y = INT_MAX, .eyes_done = 1}};

    for (const Still::Layout layout : {Still::Nv12, Still::I420, Still::Rgbx}) {
        SCOPED_TRACE(layout);
        Still still(picture, layout, 24);
        const Still before = still;
        const Still after = correctFaces(still, faces);
        // The pipe must write to its own result and leave the caller's pixels as they were.
        EXPECT_TRUE(still.bytes == before.bytes);
        EXPECT_LT(pupilRedness(after, 40, 30, 6), 20);
        EXPECT_LT(pupilRedness(after, 100, 30, 6), 20);
        // The third eye at 160 lies outside both squares, so this also proves that it kept its
        // red, and that the row padding was carried over.
        EXPECT_TRUE(differsOnlyNear(after, before, {{40, 30}, {100, 30}}, 14));
    }
}

// A red sign or a lamp that the detector takes for a pair of eyes can be round and as red as a pupil. A red area
// wider than a third of the eye points' spacing can lie in no iris of that face.
TEST(RedEyePipe, LeavesARedAreaLargerThanAnIrisOfItsFaceAlone)
{
    sim::Picture picture = sim::skinPicture(200, 60);
    drawEye(picture, {.x = 40, .y = 30, .pupilRadius = 6});
    addNoise(picture, 1, 1);
    // The pupil is 12 pixels wide. Spacings of 24 and 30 allow 8 and 10 pixels, so the disc is too
    // large and stays; 48 and 120 allow 16 and 40, so it is corrected. The second eye point falls
    // on plain skin each time.
    const struct {
        int eyeSpacing;
        bool corrected;
    } cases[] = {{24, false}, {30, false}, {48, true}, {120, true}};
    for (const auto& known : cases) {
        SCOPED_TRACE(known.eyeSpacing);
        Still still(picture, Still::Nv12);
        const Still after = correctFaces(
            still, {{.eye1_x = 40, .eye1_y = 30, .eye2_x = 40 + known.eyeSpacing, .eye2_y = 30, .eyes_done = 1}});
        EXPECT_EQ(pupilRedness(after, 40, 30, 6) < 20, known.corrected);
        // A refused area must leave the still identical to the byte, not merely still red, while a
        // corrected one must show a difference.
        EXPECT_EQ(after.bytes == still.bytes, !known.corrected);
    }
}

TEST(RedEyePipe, ReturnsTheSameBytesWhenThereIsNoFace)
{
    sim::Picture picture = sim::skinPicture(96, 64);
    addNoise(picture, 2, 1);
    // With padded rows the comparison covers the bytes between rows as well as the pixels.
    Still still(picture, Still::Nv12, 32);
    EXPECT_TRUE(runPipe(still).bytes == still.bytes);
}

// An eye point that falls on the glint can make the corrector give up, and where the points fall is up to the model.
TEST(RedEyePipe, CorrectsFacesThatTheDetectorFinds)
{
    // Counted over all three sizes, six eyes in total, so that one miss is tolerated wherever it
    // falls.
    int missedEyes = 0;
    for (const float side : {140.0f, 180.0f, 220.0f}) {
        SCOPED_TRACE(side);
        const sim::DrawnFace face = {
            .centre = {200, 180}, .side = side, .pupil = sim::DrawnEye::kRedPupil, .pupilShare = 0.7f};
        sim::Picture picture(400, 380, 3, 150);
        drawFace(picture, face);
        addNoise(picture, 1, 1);
        Still still(picture, Still::Nv12, 48);

        const Still after = runPipe(still);
        for (const sim::DrawnFace::Place eye : {face.leftEye(), face.rightEye()}) {
            // Proves that the drawn pupil is red beforehand. Without it, a pale drawing would pass
            // as corrected.
            EXPECT_GT(pupilRedness(still, eye.x, eye.y, face.pupilRadius()), 90);
            missedEyes += pupilRedness(after, eye.x, eye.y, face.pupilRadius()) >= 20;
        }
        // Holds for a missed eye too: the corrector may give up, but it may not change pixels
        // elsewhere.
        EXPECT_TRUE(differsOnlyNear(after, still, {face.leftEye(), face.rightEye()}, 24));
    }
    EXPECT_LE(missedEyes, 1);
}

/// A grey portrait, enlarged and tinted like skin, with red discs painted over its pupils.
struct RedEyedPortrait {
    static constexpr int kScale = 2;
    static constexpr int kMargin = 60;
    // In pixels of the enlarged picture, not of the photograph.
    static constexpr float kPupilRadius = 5;

    sim::Picture picture;
    // Places in the enlarged picture, margin included, left eye of the table first.
    std::vector<sim::DrawnFace::Place> pupils;
};

/// Antialiased: each pixel takes the share of its 4 x 4 samples that fall inside.
void paintDisc(sim::Picture& picture, sim::DrawnFace::Place centre, float radius, const sim::DrawnEye::Colour& colour)
{
    // Goes one pixel beyond the radius so that partly covered edge pixels are reached. Nothing is
    // clipped here, so the disc and that border must lie within the picture.
    for (int y = static_cast<int>(centre.y - radius) - 1; y <= centre.y + radius + 1; ++y) {
        for (int x = static_cast<int>(centre.x - radius) - 1; x <= centre.x + radius + 1; ++x) {
            int inside = 0;
            // Samples sit at -0.375, -0.125, 0.125 and 0.375 from the pixel's centre on each axis,
            // which puts pixel centres at whole coordinates.
            for (int sample = 0; sample < 16; ++sample)
                inside += std::hypot(x + (sample % 4 + 0.5f) / 4 - 0.5f - centre.x,
                                     y + (sample / 4 + 0.5f) / 4 - 0.5f - centre.y) <= radius;
            // Adding 8 before dividing by 16 rounds to the nearest level. With 6 samples inside,
            // 100 blended towards 200 gives (1000 + 1200 + 8) / 16 = 138, for an exact 137.5.
            for (int channel = 0; channel < 3; ++channel)
                picture.at(x, y, channel) = static_cast<std::uint8_t>(
                    (picture.at(x, y, channel) * (16 - inside) + colour[channel] * inside + 8) / 16);
        }
    }
}

/// The pupils that the photographs' landmark table gives for `file`.
std::optional<std::array<float, 4>> pupilsOf(const std::string& file)
{
    // If the table cannot be opened, no row is read and the function ends with nullopt.
    std::ifstream table(QV_PHOTOGRAPHS "/faces/landmarks.csv");
    std::string line;
    std::getline(table, line);
    std::vector<std::string> columns;
    // Reusing `line` for the fields is harmless, because the stream has already copied the row.
    for (std::stringstream header(line); std::getline(header, line, ',');)
        columns.push_back(line);
    // Columns are located by the header's name, so others may be added before them. The three
    // after pupil_l_x must exist and complete the order x, y, x, y that `redEyedPortrait` relies
    // on.
    const auto first = std::ranges::find(columns, "pupil_l_x") - columns.begin();
    while (std::getline(table, line)) {
        std::vector<std::string> fields;
        for (std::stringstream row(line); std::getline(row, line, ',');)
            fields.push_back(line);
        // A row with a different number of fields from the header is passed over. That includes
        // one whose last field is empty, since getline yields no field after a final comma.
        if (fields.size() == columns.size() && fields[0] == file)
            return std::array{std::stof(fields[first]), std::stof(fields[first + 1]), std::stof(fields[first + 2]),
                              std::stof(fields[first + 3])};
    }
    return std::nullopt;
}

// Gives nullopt when either the photograph or its row in the table is missing.
std::optional<RedEyedPortrait> redEyedPortrait(const std::string& file)
{
    const std::optional<sim::Picture> grey = sim::loadPicture(QV_PHOTOGRAPHS "/faces/" + file, 1);
    const std::optional<std::array<float, 4>> pupils = pupilsOf(file);
    if (!grey || !pupils)
        return std::nullopt;
    constexpr int k = RedEyedPortrait::kScale;
    constexpr int margin = RedEyedPortrait::kMargin;
    RedEyedPortrait portrait = {sim::Picture(grey->width * k + 2 * margin, grey->height * k + 2 * margin, 3, 150)};
    for (int y = 0; y < grey->height * k; ++y) {
        for (int x = 0; x < grey->width * k; ++x) {
            // Whole-number division repeats each grey pixel as a block of 2 x 2.
            const int level = grey->at(x / k, y / k);
            // A level of 224 gives the skin colour itself and 112 about half of it, so the
            // portrait's shading survives the tint.
            for (int channel = 0; channel < 3; ++channel)
                portrait.picture.at(x + margin, y + margin, channel) =
                    static_cast<std::uint8_t>(level * sim::DrawnEye::kSkin[channel] / 224);
        }
    }
    // The half pixels keep a landmark on the same spot when enlarged. A coordinate of 10 becomes
    // 10.5 * 2 - 0.5 + 60 = 80.5, midway between pixels 80 and 81, the two that pixel 10 turned
    // into.
    for (int eye = 0; eye < 2; ++eye) {
        // Landmarks count from the centre of the top-left pixel.
        const sim::DrawnFace::Place pupil = {((*pupils)[2 * eye] + 0.5f) * k - 0.5f + margin,
                                             ((*pupils)[2 * eye + 1] + 0.5f) * k - 0.5f + margin};
        portrait.pupils.push_back(pupil);
        paintDisc(portrait.picture, pupil, RedEyedPortrait::kPupilRadius, sim::DrawnEye::kRedPupil);
    }
    return portrait;
}

TEST(RedEyePipe, CorrectsAPhotographedFaceWithRedPupils)
{
    if (!std::filesystem::exists(QV_PHOTOGRAPHS))
        GTEST_SKIP() << "the photographs are not in " QV_PHOTOGRAPHS;
    const std::optional<RedEyedPortrait> portrait = redEyedPortrait("lon-001_03.jpg");
    // Must stop the test here, as the portrait is dereferenced below.
    ASSERT_TRUE(portrait);
    sim::Picture noisy = portrait->picture;
    addNoise(noisy, 1, 1);
    Still still(noisy, Still::Nv12, 16);

    const Still after = runPipe(still);
    for (const sim::DrawnFace::Place pupil : portrait->pupils) {
        EXPECT_GT(pupilRedness(still, pupil.x, pupil.y, RedEyedPortrait::kPupilRadius), 90);
        EXPECT_LT(pupilRedness(after, pupil.x, pupil.y, RedEyedPortrait::kPupilRadius), 20);
    }
    EXPECT_TRUE(differsOnlyNear(after, still, portrait->pupils, 24));
}

/// A photograph as the camera's image pin would give it, and what the pipe makes of it.
struct Photograph {
    sim::Picture before;
    sim::Picture after; ///< the original's pixels wherever the still came back unchanged
};

// Gives back an empty Photograph, after a recorded failure, when the file cannot be loaded or the
// pipe yields no result of the right size.
Photograph throughPipe(const std::string& path)
{
    const std::optional<sim::Picture> picture = sim::loadPicture(path, 3);
    EXPECT_TRUE(picture) << path;
    if (!picture)
        return {};
    // The sides are made even first because the pipe refuses odd ones.
    sim::Nv12 still = sim::toNv12(sim::evenSided(*picture));
    const qv_frame_descr frame = {still.bytes.data(), static_cast<std::uint32_t>(still.bytes.size()),
                                  still.width,        still.height,
                                  QV_FRAME_NV12,      still.width};
    qv_ipf_pipe* pipe = nullptr;
    qv_frame_descr* result = nullptr;
    // The statuses are not compared here. `result` starts as null, and the check after destroy
    // catches a run that produced nothing.
    qv_ipf_pipes_auto_redeye_create(&pipe, &frame);
    qv_ipf_pipes_auto_redeye_configure(pipe);
    qv_ipf_pipes_auto_redeye_execute(pipe, &result);
    qv_ipf_pipes_auto_redeye_destroy(pipe);
    EXPECT_TRUE(result && result->size == still.bytes.size());
    if (!result || result->size != still.bytes.size())
        return {};
    // Copied for its dimensions; the bytes are then replaced by the pipe's.
    sim::Nv12 corrected = still;
    std::copy_n(static_cast<const std::uint8_t*>(result->data), result->size, corrected.bytes.begin());
    std::free(result->data);
    std::free(result);

    // Converting to NV12 and back alters colours by itself. So `after` starts as the original and
    // takes converted values only where the pipe changed luma or chroma, which keeps the
    // conversion's loss out of untouched areas. One chroma sample serves 2 x 2 pixels, so a change
    // to it brings in all four.
    Photograph photograph = {*picture, *picture};
    const sim::Picture converted = sim::toPicture(corrected);
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            if (still.luma(x, y) != corrected.luma(x, y) || still.cb(x, y) != corrected.cb(x, y) ||
                still.cr(x, y) != corrected.cr(x, y))
                for (int channel = 0; channel < 3; ++channel)
                    photograph.after.at(x, y, channel) = converted.at(x, y, channel);
    return photograph;
}

/// R - max(G, B) over a disc.
double discRedness(const sim::Picture& picture, float centreX, float centreY, float radius)
{
    // A pixel of 200, 60, 50 counts 140 and a grey one 0. The value is negative where green or
    // blue leads.
    return meanOverDisc(centreX, centreY, radius, [&](int x, int y) {
        return picture.at(x, y, 0) - std::max(picture.at(x, y, 1), picture.at(x, y, 2));
    });
}

// Real photographs: a still without red eyes must come back as it was, and red pupils must lose their red. The
// figures are printed for docs/limits.md; the bounds hold what was measured, so that a change for the worse shows.
TEST(RedEyePipe, LeavesPlainPhotographsAloneAndCorrectsRedPupils)
{
    const std::string folder = QV_PHOTOGRAPHS "/redeye/";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "the photographs are not in " << folder;

    int plain = 0;
    int unchanged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "plain")) {
        const Photograph photograph = throughPipe(entry.path().string());
        int largest = 0;
        for (std::size_t index = 0; index < photograph.before.pixels.size(); ++index)
            largest = std::max(largest, std::abs(photograph.after.pixels[index] - photograph.before.pixels[index]));
        ++plain;
        // Unchanged means here that no channel of any pixel moved by more than 12 levels, not that
        // the bytes are equal.
        unchanged += largest <= 12;
        if (largest > 12)
            std::cout << entry.path().filename().string() << ": changed by up to " << largest << " levels\n";
    }

    std::ifstream list(folder + "pupils.csv");
    std::string line;
    std::getline(list, line);
    // Keyed by file, so a photograph with several listed pupils goes through the pipe once.
    std::map<std::string, Photograph> corrected;
    int pupils = 0;
    int fixed = 0;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string file;
        float x = 0;
        float y = 0;
        float radius = 0;
        char comma = 0;
        std::getline(fields, file, ',');
        // Each row reads file, x, y, radius. The name is split off first, and `comma` swallows the
        // separators between the numbers.
        fields >> x >> comma >> y >> comma >> radius;
        if (!corrected.contains(file))
            corrected[file] = throughPipe(folder + "red/" + file);
        const Photograph& photograph = corrected[file];
        const double before = discRedness(photograph.before, x, y, radius);
        const double after = discRedness(photograph.after, x, y, radius);
        std::cout << file << " " << x << "," << y << ": redness " << before << " -> " << after << "\n";
        ++pupils;
        fixed += after < 20;
    }
    std::cout << unchanged << " of " << plain << " plain photographs unchanged, " << fixed << " of " << pupils
              << " red pupils corrected\n";
    EXPECT_EQ(unchanged, plain);
    // Asks for at least 70 in 100 without fractions: 7 of 10 passes with 700 against 700, while 6
    // of 9 fails with 600 against 630.
    EXPECT_GE(fixed * 100, pupils * 70);
}

TEST(RedEyePipe, TakesAStrideOfZeroAsPackedRowsInEveryEngine)
{
    const sim::DrawnFace face = {
        .centre = {200, 180}, .side = 220, .pupil = sim::DrawnEye::kRedPupil, .pupilShare = 0.7f};
    // The width is even, as the pipe demands, but 402 = 4 * 100 + 2. An engine that rounded an
    // implied stride up to 404 would read skewed rows and give other bytes.
    sim::Picture picture(402, 380, 3, 150); // its rows are not whole words
    drawFace(picture, face);
    addNoise(picture, 1, 1);
    Still stated(picture, Still::Nv12);
    Still implied = stated;
    // The same packed pixels, now without a stated stride. `adopt` also expects the result to
    // report 0 again.
    implied.stride = 0;

    const Still expected = runPipe(stated);
    // Makes sure that a correction took place, since two untouched stills would agree whatever the
    // engines made of the stride.
    ASSERT_FALSE(expected.bytes == stated.bytes);
    EXPECT_TRUE(runPipe(implied).bytes == expected.bytes);
}

TEST(RedEyePipe, RefusesStillsThatItCannotCorrect)
{
    Still still(sim::skinPicture(32, 32), Still::Nv12, 8);
    // Each copy of a valid descriptor is spoilt in one respect, so a refusal can have only that
    // cause.
    std::vector frames(7, frameOf(still));
    frames[0].layout = QV_FRAME_YUY2;
    frames[1].width = 31;
    frames[2].height = 31;
    frames[3].stride = 30;
    frames[4].stride = -40;
    // The 8 bytes of padding after the last row hold no pixels, so losing them alone would leave
    // the picture whole. The ninth byte cuts into the last row.
    frames[5].size -= 8 + 1;
    frames[6].data = nullptr;
    for (qv_frame_descr& frame : frames) {
        SCOPED_TRACE(&frame - frames.data());
        qv_ipf_pipe* pipe = nullptr;
        // Starts as a non-null pointer, so the check below proves that execute clears it on
        // failure.
        qv_frame_descr* result = &frame;
        EXPECT_EQ(qv_ipf_pipes_auto_redeye_create(&pipe, &frame), QV_ERR_ARGUMENT);
        // A caller may carry on after a failed create: the later calls must report the error for
        // whatever it left in `pipe`, and destroy must still succeed.
        EXPECT_EQ(qv_ipf_pipes_auto_redeye_configure(pipe), QV_ERR_ARGUMENT);
        EXPECT_EQ(qv_ipf_pipes_auto_redeye_execute(pipe, &result), QV_ERR_ARGUMENT);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(qv_ipf_pipes_auto_redeye_destroy(pipe), QV_OK);
    }
}

} // namespace
