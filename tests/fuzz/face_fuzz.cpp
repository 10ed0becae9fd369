// A script of calls on one face session: settings, descriptors, pixels and records of the caller's own making.
#include "common/byte_reader.h"
#include "sim/drawing/face.h"
#include "tests/face/session.h"

#include <algorithm>
#include <cstdlib>

namespace {

/// Chance pixels never show a face, so a drawn one can be pasted in for the tracker to work on.
const sim::Picture& portrait()
{
    // The drawing is done once, on the first call, and that one picture is then reused by
    // reference for each paste, so nothing may write to it.
    static const sim::Picture picture = [] {
        sim::Picture drawn(64, 64, 1, 150);
        sim::drawFace(drawn, {.centre = {32, 32}, .side = 40});
        return drawn;
    }();
    return picture;
}

sim::Picture readPicture(qv::ByteReader& input)
{
    constexpr int kMaxPixels = 30'000;
    // The second side depends on the first so that the area stays within kMaxPixels: a first side
    // of 2200 leaves 30000 / 2200 = 13, so the second is 1 to 13. The names are loose for small
    // values, since a first side of 1 can meet a second of 256.
    const int longer = 1 + input.u16() % 2200;
    const int shorter = 1 + input.u8() % (kMaxPixels / longer);
    const int style = input.u8();
    sim::Picture picture = style & 1 ? sim::Picture(shorter, longer) : sim::Picture(longer, shorter);
    const qv::Bytes pattern = input.bytes(input.u8() % 32);
    // An empty pattern leaves the picture as it was constructed; the test also keeps the modulo
    // from dividing by zero.
    for (std::size_t index = 0; index < picture.pixels.size() && !pattern.empty(); ++index)
        picture.pixels[index] = pattern[index % pattern.size()];

    // Bits 1 and 2 of the style count the pasted faces, 0 to 3; a style of 6 gives three.
    for (int faces = style >> 1 & 3; faces > 0; --faces) {
        // The corner lies between -32 and 223 and the side between 32 and 159, so a face may stick
        // out of the picture or miss it. The loops below clip it.
        const int left = input.u8() - 32;
        const int top = input.u8() - 32;
        const int side = 32 + input.u8() / 2;
        for (int y = std::max(0, top); y < std::min(picture.height, top + side); ++y) {
            for (int x = std::max(0, left); x < std::min(picture.width, left + side); ++x) {
                // Scales the offset within the face to the 64 pixels of the portrait. The offset
                // is below the side, so the result stays below 64: 158 * 64 / 159 gives 63.
                const int across = (x - left) * 64 / side;
                const int down = (y - top) * 64 / side;
                // Bit 3 of the style swaps the coordinates, which lays the face on its side.
                picture.at(x, y) = style & 8 ? portrait().at(down, across) : portrait().at(across, down);
            }
        }
    }
    return picture;
}

void requireInside(int x, int y, const qv_frame_descr& frame)
{
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height)
        std::abort();
}

// The count is checked before the span is made, because a negative one would turn into a huge
// length. Right and bottom must themselves be pixels of the frame, not one past it.
void requireBoxesInside(const qv_face_session& session, const qv_frame_descr& frame)
{
    if (session.count < 0 || session.count > QV_FACE_MAX_FACES)
        std::abort();
    for (const qv_face_record& face : std::span(session.records, session.count)) {
        requireInside(face.left, face.top, frame);
        requireInside(face.right, face.bottom, frame);
    }
}

/// Only descriptors that the library can tell to be wrong: it has to believe a plausible size.
void runOnBadDescriptor(qv_face_session* session, qv_frame_descr frame, qv::ByteReader& input)
{
    const std::int32_t value = input.i32();
    switch (input.u8() % 5) {
    case 0:
        // A value that names a layout from 0 to QV_FRAME_YUY2 is swapped for -1, so what is passed
        // on lies outside that range.
        frame.layout = value >= 0 && value <= QV_FRAME_YUY2 ? -1 : value;
        break;
    case 1:
        // Widths from 1 to the stride become 0, which leaves zero, negative widths and those
        // beyond the stride.
        frame.width = value > 0 && value <= frame.stride ? 0 : value;
        break;
    case 2:
        frame.height = value > 0 && value <= 1 << 16 ? 0 : value;
        break;
    case 3:
        frame.width = frame.stride + 1;
        break;
    default:
        frame.data = nullptr;
    }
    qv_face_detect(session, &frame);
    qv_face_detect_in_image(session, &frame);
    qv_face_eye_detect(session, &frame);
    qv_face_mouth_detect(session, &frame);
}

// Takes operations 0 to 3: tracking, searching a single image, eyes and mouth, and a spoilt
// descriptor.
void runOnFrame(qv_face_session* session, int operation, qv::ByteReader& input)
{
    const sim::Picture picture = readPicture(input);
    const int layout = input.u8() % 6;
    const int padding = input.u8() % 8;
    // A turned search scans a square of the longer side, which for a long strip takes too long here.
    const bool strip = std::max(picture.width, picture.height) > 200;
    if (strip && operation == 1) {
        // Only angle_sets differs from the settings in force. Nothing here puts the former value
        // back, so later calls on the session start from it.
        qv_face_settings upright = session->settings;
        upright.angle_sets = 0x0101;
        qv_face_set_parameters(session, &upright);
    }
    // Read even where a strip makes it unused, so that the bytes after it keep their meaning.
    const std::int32_t rotation = input.i32();
    const qv::test::FaceFrame pixels(picture, layout, padding, strip && operation == 1 ? 0 : rotation);
    const qv_frame_descr* frame = pixels;
    switch (operation) {
    case 0:
        // Runs one to eight times on the same pixels, since 0 still gives one pass; this lets the
        // session carry state from pass to pass.
        for (int repeat = input.u8() % 8; repeat >= 0; --repeat)
            qv_face_detect(session, frame);
        requireBoxesInside(*session, *frame);
        break;
    case 1:
        qv_face_detect_in_image(session, frame);
        requireBoxesInside(*session, *frame);
        break;
    case 2:
        session->records[0].eyes_done = 0;
        qv_face_eye_detect(session, frame);
        qv_face_mouth_detect(session, frame);
        if (session->count > 0)
            requireInside(session->records[0].eye1_x, session->records[0].eye2_y, *frame);
        break;
    default:
        runOnBadDescriptor(session, *frame, input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::ByteReader input(qv::bytesAt(data, size));
    const qv::test::FaceSession session = qv::test::quietSession();
    // All calls share one session, so settings, records and a count set by one step are what the
    // next one meets. Twelve steps bound the time for an input.
    for (int calls = 0; calls < 12 && input.remaining() > 0; ++calls) {
        const int operation = input.u8() % 7;
        if (operation == 4) {
            const auto settings = input.read<qv_face_settings>();
            qv_face_set_parameters(session.get(), &settings);
        } else if (operation == 5) {
            // The count may be any 32-bit number here. The braces read the first five fields in
            // order and set the rest of the record to zero.
            session->count = input.i32();
            session->records[0] = {input.i32(), input.i32(), input.i32(), input.i32(), input.i32()};
        } else if (operation == 6) {
            qv_face_reinit(session.get());
        } else {
            runOnFrame(session.get(), operation, input);
        }
    }
    return 0;
}
