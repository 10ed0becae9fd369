// compare-faces DATA_FOLDER: the accuracy of the built-in models beside OpenCV's cascades, on the held-out scenes.
#include "bench/face_peers.h"
#include "face/train/scenes.h"

#include <cstdio>
#include <map>

namespace {

using namespace qv::face;
using namespace qv::face::train;

/// The peers place no eyes.
Finder peerFinder(const std::string& name)
{
    // The name is captured by value, because the finder outlives this call.
    return [name](const sim::Picture& picture) {
        // The finders made here share one map per thread, so it is keyed by the cascade's name.
        // Since find() is not const, threads do not share a cascade.
        thread_local std::map<std::string, bench::PeerCascade> cascades;
        std::vector<SeenFace> seen;
        // try_emplace builds a PeerCascade, and so loads its file, on the first picture that a
        // thread searches under this name. Later pictures reuse it.
        for (const cv::Rect& face : cascades.try_emplace(name, name).first->second.find(picture))
            seen.push_back({{face.x, face.y, face.br().x, face.br().y}});
        return seen;
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: compare-faces DATA_FOLDER\n", stderr);
        return 2;
    }
    try {
        cv::setNumThreads(1);
        const DataSet heldOut(argv[1], Split::HeldOut);
        report("qv_face", finderOf(builtInCascade(), builtInPointModel()), heldOut);
        for (const char* name : {bench::kLbpCascade, bench::kHaarCascade, bench::kHaarAlt2Cascade})
            report(name, peerFinder(name), heldOut);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "compare-faces: %s\n", error.what());
        return 1;
    }
}
