#include "plugin/controller/cpf_store.h"

#include "plugin/platform/trace.h"

#include <gtest/gtest.h>

namespace qv::plugin {
namespace {

TEST(CpfStore, AFailedLoadTracesTheFilesThatWereTried)
{
    std::string lastFailure;
    const TraceListener listener([&](TraceArea area, std::string_view line) {
        if (area == TraceArea::Failure)
            lastFailure = line;
    });
    const ADVCI_SENSOR_RECORD sensor{.identifier = makeGuid("{02C13994-06D4-4204-854A-BC5C1BD63509}"),
                                     .sensorName = {"Absent"},
                                     .moduleName = {"Module"}};
    EXPECT_EQ(CpfStore::LoadCpf(sensor), nullptr);
    EXPECT_NE(lastFailure.find("Absent_Module.cpf"), std::string::npos) << lastFailure;
    EXPECT_NE(lastFailure.find("IMX219_3BA825T2.cpf"), std::string::npos) << lastFailure;
}

} // namespace
} // namespace qv::plugin
