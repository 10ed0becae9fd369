// The tuning file, from the folder to the driver.
#include "tests/system/loop/support.h"

namespace sim {
namespace {

ByteVector fileWithDriverParts()
{
    return writeTuningFile(
        sampleTuning().aiqb(), writeDrvBlob({{0x11, 0x2233}, {0xA0B0C0D0, 7}}),
        writeHalBlob({HalEntry::list(106, {HalEntry::number(14, -3.9f), HalEntry::fixed(15, 258.5)})}));
}

TEST(TuningFile, GivesTheDriverItsConfigurationRecords)
{
    const CameraRig rig({.tuningFile = fileWithDriverParts()});
    const std::vector<Call> lists = rig.driver().calls(Op::SetConfigList);
    const std::vector<Call> records = rig.driver().calls(Op::SetConfig);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(records.size(), 1u);
    // A count of 2 comes first, then each pair as two little-endian 32-bit words: 0x11 with
    // 0x2233, and 0xA0B0C0D0 with 7.
    EXPECT_EQ(lists[0].data,
              (ByteVector{2, 0, 0, 0, 0x11, 0, 0, 0, 0x33, 0x22, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0, 7, 0, 0, 0}));
    // Fractions are cut off towards zero: -3.9 arrives as FD FF FF FF, which is -3, and 258.5 as
    // 02 01 00 00, which is 258.
    EXPECT_EQ(records[0].data,
              (ByteVector{1, 0, 0, 0, 0, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const CameraRig bare({.tuningFile = sampleTuning().aiqb()});
    EXPECT_TRUE(bare.driver().calls(Op::SetConfigList).empty());
    EXPECT_TRUE(bare.driver().calls(Op::SetConfig).empty());
}

TEST(TuningFile, ADamagedOrMissingOneFailsEveryLoad)
{
    // Only the container's checksum guards the last part, so a load that skipped it would succeed.
    ByteVector damaged = fileWithDriverParts();
    damaged[damaged.size() - 4] ^= 0x10;
    for (const ByteVector& file : {damaged, ByteVector{}}) {
        CameraRig rig({.tuningFile = file, .open = false});
        EXPECT_THROW(rig.open(), std::runtime_error);
        EXPECT_THROW(rig.open(), std::runtime_error);
        // One query for each attempt: the second open starts again from the sensor instead of
        // repeating a remembered failure.
        EXPECT_EQ(rig.driver().calls(Op::GetSensor).size(), 2u);
        EXPECT_TRUE(rig.driver().calls(Op::SetConfig).empty());
        expectCleanEnd(rig);
        EXPECT_TRUE(rig.library().canUnload());
    }
}

TEST(TuningFile, TheSensorsIdentifierNamesASecondChoice)
{
    CameraRig rig({.identity = {.sensorId = guid(L"{DBCD7B19-F6D8-48BE-88D3-7E9ECDABD9D0}")}, .open = false});
    const std::wstring second = programFolder() + L"stand-in\\BF3A20_GNDF130874.cpf";
    // The rig was made without opening, so the file can move before anything reads it. With the
    // first name gone, the open below depends on the second. Replacing an existing file keeps a
    // leftover from an aborted run from blocking the move.
    ASSERT_TRUE(MoveFileExW(rig.tuningPath().c_str(), second.c_str(), MOVEFILE_REPLACE_EXISTING));
    // An EXPECT lets the test go on after a failure, so the moved file is still deleted.
    EXPECT_NO_THROW(rig.open());
    DeleteFileW(second.c_str());
}

TEST(TuningFile, ACameraWithItsOwnIspNeedsNone)
{
    CameraRig rig({.identity = {.cameraType = 1}, .tuningFile = {}});
    EXPECT_TRUE(rig.driver().calls(Op::EnableEvent).empty());
    EXPECT_EQ(rig.control()->SetSceneMode(SCENE_MODE_SUNSET), S_OK);
    // Even without a tuning file the interface call has to reach the driver as an extended
    // control, with the sunset scene as the single bit 0x40.
    EXPECT_EQ(rig.driver().queues.control(set::kExtended, request::kScene).word(2), 0x40u);
    expectCleanEnd(rig);
}

} // namespace
} // namespace sim
