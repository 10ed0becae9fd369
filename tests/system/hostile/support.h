// What the tests with a hostile driver share: absurd numbers, and proof that the camera has come through.
#pragma once

#include "tests/system/loop/support.h"

namespace sim {

/// How many times whatever is random is tried: QV_HOSTILE_SEEDS=N in the environment, else 1. Every call is spoilt in
/// turn; QV_HOSTILE_SEEDS=0 asks for the short form, which spoils only the first and the last call of each kind.
int seedsAskedFor();

/// Small pictures and a small grid keep the many trials cheap.
RigSetup smallCamera();
Stream smallStream(StreamMode mode = StreamMode::Preview);

/// Mostly a number at which code tends to break.
std::uint32_t absurdWord(Random& random);
/// Replaces a few of the words. Those at the front, where a record has its sizes, are the likeliest.
void spoilSomeWords(std::span<std::uint8_t> bytes, Random& random);

/// Does what an application does after an error: gives up the capture, and sets the controls and the stream anew.
void startAfresh(CameraRig& rig);
/// The next frame of the running stream leads to new parameters, and a request is obeyed and completed.
void expectResponsive(CameraRig& rig);
/// Exposure, white balance and focus find a new scene. They do not when something absurd has stuck in their state.
void expectSettles(CameraRig& rig);

} // namespace sim
