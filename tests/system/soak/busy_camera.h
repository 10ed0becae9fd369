// A camera that several threads use at once, each doing whatever comes into its head.
#pragma once

#include "tests/system/soak/ledger.h"

#include <atomic>

namespace sim {

class BusyCamera {
public:
    BusyCamera();

    /// Runs frames, restarts streams and takes stills, until the camera has made that many frames in all.
    void filmUntil(int frameCount, std::uint64_t seed);
    /// Changes controls every few frames, whatever the camera is doing just then.
    void meddleUntil(int frameCount, std::uint64_t seed);
    /// Runs a preview until no request is open, and throws when one stays open. Then it uses each part that allocates
    /// on demand, always in the same way, so that the plug-in should hold the same memory after every call.
    void comeToRest();

    CameraRig rig;
    Ledger ledger{rig.driver()};
    std::atomic<int> frames{0};
    std::atomic<int> restarts{0};
    std::atomic<int> stills{0};

private:
    void awaitCompletions();
    void sendRequest(Random& random);
    void sendAwaitedRequest(Random& random);
    void callInterface(Random& random);
    void takeTurn(Random& random);
    void takeStill(bool hdr);
    void start(StreamMode mode);

    /// The rig lets one thread at a time run the stream. Meanwhile the others change controls.
    std::mutex stream_;
};

} // namespace sim
