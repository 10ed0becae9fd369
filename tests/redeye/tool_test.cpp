// The fix-red-eyes tool, as a user runs it on a photograph of their own.
#ifdef QV_FIX_RED_EYES

#include "sim/drawing/eye.h"
#include "sim/support/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

// Gives the tool's exit code, or -1 if it did not exit by itself, so that never looks like
// success. A shell splits the arguments, so paths must hold no spaces.
int run(const std::string& arguments)
{
    const int status = std::system((std::string(QV_FIX_RED_EYES) + " " + arguments + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Odd sides, which no still has.
sim::Picture photograph(const sim::DrawnEye::Colour& pupil)
{
    // The eye's centre (64, 48) is also the middle pixel of the picture.
    sim::Picture picture = sim::skinPicture(129, 97);
    drawEye(picture, {.x = 64, .y = 48, .pupilRadius = 8, .pupil = pupil});
    addNoise(picture, 2, 3);
    return picture;
}

TEST(FixRedEyes, ChangesNothingButTheRedEye)
{
    const std::string in = testing::TempDir() + "fix_red_eyes_in.png";
    const std::string out = testing::TempDir() + "fix_red_eyes_out.png";
    for (const sim::DrawnEye::Colour pupil : {sim::DrawnEye::kBlackPupil, sim::DrawnEye::kRedPupil}) {
        const sim::Picture picture = photograph(pupil);
        ASSERT_TRUE(sim::savePng(in, picture));
        ASSERT_EQ(run(in + " " + out), 0) << "no face: the round trip through NV12 alone changes nothing";
        // PNG loses nothing, so any difference would come from the tool.
        EXPECT_EQ(sim::loadPicture(out, 3)->pixels, picture.pixels);

        ASSERT_EQ(run("--eye 64,48 " + in + " " + out), 0);
        const sim::Picture after = *sim::loadPicture(out, 3);
        int changedFar = 0;
        double redness = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                // More than 30 pixels from the centre of a pupil of radius 8, no pixel may change
                // its red channel.
                const bool far = std::hypot(x - 64, y - 48) > 30;
                changedFar += far && after.at(x, y, 0) != picture.at(x, y, 0);
                // Two pixels inside the pupil's edge, so its blended rim doesn't count. The disc
                // holds 113 pixels, by which the sum is divided below.
                if (std::hypot(x - 64, y - 48) <= 6)
                    redness += after.at(x, y, 0) - std::max(after.at(x, y, 1), after.at(x, y, 2));
            }
        EXPECT_EQ(changedFar, 0);
        // A pupil that isn't red must come back unchanged to the last pixel, even though the eye
        // was pointed out.
        if (pupil == sim::DrawnEye::kBlackPupil)
            EXPECT_EQ(after.pixels, picture.pixels);
        else
            EXPECT_LT(redness / 113, 20);
    }
}

TEST(FixRedEyes, RefusesBadOptionsAndUnreadableFiles)
{
    // A good photograph is saved first, so each refusal comes from the one thing wrong with that
    // run.
    const std::string in = testing::TempDir() + "fix_red_eyes_bad.png";
    ASSERT_TRUE(sim::savePng(in, photograph(sim::DrawnEye::kRedPupil)));
    const std::string out = testing::TempDir() + "fix_red_eyes_bad_out.png";
    // In turn: no output path, a size of 3, an eye without its y, an input that doesn't exist and
    // an output folder that doesn't exist.
    EXPECT_NE(run(in), 0);
    EXPECT_NE(run("--size 3 " + in + " " + out), 0);
    EXPECT_NE(run("--eye 64 " + in + " " + out), 0);
    EXPECT_NE(run(testing::TempDir() + "no_such_photograph.jpg " + out), 0);
    EXPECT_NE(run(in + " " + testing::TempDir() + "no_such_folder/out.png"), 0);
}

} // namespace

#endif
