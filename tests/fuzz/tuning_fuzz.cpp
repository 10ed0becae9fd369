// The input is an AIQB blob. It goes through the container reader as it is, and then, sealed, through the calibration.
#include "sim/tuning/characterisation_records.h"
#include "tests/tuning/support.h"
#include "tuning/container.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::array nvmImages{sim::ByteVector(), sim::sampleNvm(false).image(), sim::sampleNvm(true).image()};

    sim::ByteVector blob(data, data + size);
    Bytes found;
    tuning::libtbd_check(blob, tuning::kTagAiqb);
    tuning::libtbd_find_record(blob, 0x107, 0, found);
    test::parseSections(blob);
    if (size < sizeof(tuning::libtbd_blob_head))
        return 0;

    sim::seal(blob);
    const test::Store store(qv_mkn_init(0, 512, 0));
    const std::uint8_t unreadByte = blob[offsetof(tuning::libtbd_blob_head, reserved)];
    test::calibrate(blob, nvmImages[unreadByte % nvmImages.size()], store.get());
    return 0;
}
