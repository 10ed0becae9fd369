// The input is an NVM image, tried as it is and with a CRC appended. What parses must survive being written and
// parsed again, and then corrects the sample tuning.
#include "sim/tuning/characterisation_records.h"
#include "tests/tuning/support.h"

#include <cstdlib>

using namespace qv;

namespace {

sim::ByteVector tuningThatUsesTheNvm(int shadingMethod, bool withOptics)
{
    sim::Tuning tuning{sim::characterisationRecords()};
    tuning.set({0x104, 100,
                sim::recordBody().u16(3).at(70).u16s({0, 1, 0, 0}).u32(0).u16s({1, 3500, 65535}).zeros(22).bytes()});
    tuning.set({0x106, 101, sim::recordBody().at(16).u16(shadingMethod).at(24).bytes()});
    tuning.record(11).setU16(8, 1); // one table, for speed
    if (!withOptics)
        tuning.remove(13);
    return tuning.aiqb();
}

sim::ByteVector rewritten(Bytes image)
{
    const test::NvmContent content = test::parseNvm(image);
    if (!content)
        std::abort();
    return test::copyOf(*test::NvmImage(qv_nvm_binary_create(content.get())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::array tunings{tuningThatUsesTheNvm(0, true), tuningThatUsesTheNvm(1, false)};

    const Bytes input(data, size);
    test::parseNvm(input);
    const sim::ByteVector sealed = sim::ByteWriter().append(input).u16(sim::crc16(input)).bytes();
    const test::NvmContent content = test::parseNvm(sealed);
    if (!content)
        return 0;

    const sim::ByteVector written = rewritten(sealed);
    if (rewritten(written) != written)
        std::abort();
    test::calibrate(tunings[content->reserved % tunings.size()], sealed);
    return 0;
}
