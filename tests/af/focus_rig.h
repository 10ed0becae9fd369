// The closed loop of the 3A rig, with exposure settled and focus about to run.
#pragma once

#include "sim/tuning/characterisation_records.h"
#include "sim/tuning/focus_record.h"
#include "tests/aiq/rig.h"

namespace qv::test {

/// A textured surface that is sharp with the lens at `position`.
inline sim::Surface subjectAt(double position, float texture = 1)
{
    return {.distanceMm = static_cast<float>(sim::module::focusDistanceMm(position)), .texture = texture};
}

inline sim::Scene sceneOf(const sim::Surface& surface)
{
    return sim::Scene(surface, 40, 30);
}

/// For a camera whose lens is `inverted` too.
inline RigSetup invertedModule()
{
    RigSetup setup{.nvm = sim::sampleNvm(true).image()};
    setup.tuning.set(sim::opticsRecord(true));
    return setup;
}

class FocusRig : public Rig {
public:
    FocusRig(sim::Scene scene, int start, qv_aiq_frame_kind kind = QV_AIQ_FRAME_PREVIEW, RigSetup setup = {})
        : Rig(std::move(scene), std::move(setup))
    {
        gridWidth = 40;
        gridHeight = 30;
        camera.lens.position = afSettings.lens_position = start;
        afSettings.frame_kind = kind;
    }

    /// Runs exposure alone until it has nothing more to do.
    void settleExposure()
    {
        constexpr int kEnoughFrames = 30;
        exposed_ = true;
        runAe();
        for (int i = 0; i < kEnoughFrames; ++i) {
            expose();
            runAe();
        }
    }

    /// One frame of focus and exposure.
    const qv_aiq_af_output& step()
    {
        if (!exposed_)
            settleExposure();
        expose();
        const qv_aiq_af_output& result = runAf();
        runAe();
        path.push_back(camera.lens.position);
        return result;
    }

    /// Hands the last statistics in again at the time of a new frame, as a driver does that has nothing newer.
    const qv_aiq_af_output& repeatFrame()
    {
        camera.step();
        report();
        return runAf();
    }

    bool concluded() const { return af && af->status >= QV_AIQ_AF_FOCUSED && af->final_reached && !af->move; }

    /// Steps until a search has come to its end. Returns the frames that took, or `limit` + 1.
    int focus(int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            step();
            if (concluded())
                return frame;
        }
        return limit + 1;
    }

    /// Steps until the result is void or a search starts, and on to the end of that search.
    int refocus(int limit)
    {
        int frames = 0;
        for (; frames < limit && concluded(); ++frames)
            step();
        return frames + focus(limit - frames);
    }

    /// In how many of the next frames the lens is told to move.
    int movesIn(int frames)
    {
        int moves = 0;
        for (int i = 0; i < frames; ++i)
            moves += step().move != 0;
        return moves;
    }

    /// How far the lens stands from a position.
    double errorFrom(double position) const { return std::abs(camera.lens.focusPosition() - position); }

    std::vector<int> path; ///< the actuator's position after each step

private:
    bool exposed_ = false;
};

} // namespace qv::test
