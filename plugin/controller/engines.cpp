/*
 * Starts the imaging libraries on one tuning file and reads makernotes from the store they share.
 * EngineInit parses the characterisation, creates the store and hands both to 3A and the ISP
 * calculation, without which there are no engines. Makernotes and stabilisation may be missing.
 */
#include "plugin/controller/engines.h"

#include "plugin/platform/trace.h"

#include <qv/cmc.h>
#include <qv/log.h>

#include <cstdio>

namespace qv::plugin {
namespace {

constexpr std::uint32_t kMakernoteCreator = 1;
constexpr std::uint32_t kFirstSectionEnd = 28000;
constexpr std::uint32_t kSecondSectionEnd = 110592;

// Copied into the makernote byte for byte, so the layout is fixed: the ten reserved bytes after
// the first three fields put paddingBytes at offset 22, and paddingPixels follows at 28.
struct RawFrameRecord {
    static constexpr qv_mkn_dnid kName = 0x100;
    static constexpr std::uint32_t kRowAlignment = 128; ///< pixels

    std::uint32_t format = 0x0A100000;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t reservedHead[10] = {};
    std::uint16_t paddingBytes;
    std::uint32_t reservedMiddle = 0;
    std::uint16_t paddingPixels;
    std::uint8_t reservedTail[6] = {};
};
QV_PIN_SIZE(RawFrameRecord, 36);
QV_PIN_OFFSET(RawFrameRecord, paddingPixels, 28);

template <TraceArea Area>
[[gnu::format(gnu_printf, 1, 0)]] void traceLibraryLine(const char* format, va_list arguments)
{
    constexpr int kLongestLine = 254;
    // Measuring uses up an argument list, so it works on a copy and leaves the original for the
    // trace.
    va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    // A longer line is dropped whole, not cut. A negative length means that formatting failed.
    if (length >= 0 && length <= kLongestLine)
        traceMessage(Area, format, arguments);
}

void discardLine(const char*, va_list) {}

constexpr qv_log_callbacks kLogCallbacks{.info = traceLibraryLine<TraceArea::LibraryInfo>,
                                         .error = traceLibraryLine<TraceArea::LibraryError>,
                                         .debug = traceLibraryLine<TraceArea::LibraryDebug>};
constexpr qv_print_hooks kSilentHooks{discardLine, discardLine, discardLine};

} // namespace

Engines::LogToTrace::LogToTrace()
{
    qv_log_init(&kLogCallbacks);
}

// Members are destroyed in reverse order, so the libraries, declared after the log member, close
// while their log lines still have somewhere to go.
Engines::LogToTrace::~LogToTrace()
{
    qv_log_deinit();
}

std::unique_ptr<Engines> Engines::EngineInit(const qv_aiq_tuning_binary& tuning, Bytes nvm)
{
    // Released when this function returns, so it has to outlast all three library starts below.
    const std::unique_ptr<qv_cmc_sections, HandleCloser<qv_cmc_parser_deinit>> cmc(qv_cmc_parser_init(&tuning));
    if (!cmc) {
        traceFailure("3A: the tuning's characterisation cannot be read");
        return nullptr;
    }

    // Constructing the object installs the log callbacks, so the starts below can already be
    // traced.
    auto engines = std::make_unique<Engines>();
    engines->makernote_.reset(qv_mkn_init(kMakernoteCreator, kFirstSectionEnd, kSecondSectionEnd));
    qv_mkn_buffer* store = engines->makernote_.get();
    if (!store)
        traceFailure("3A: running without makernotes");

    const qv_data_ref nvmImage{nvm.empty() ? nullptr : const_cast<std::uint8_t*>(nvm.data()), nvm.size()};
    engines->aiq_.reset(qv_aiq_init(&tuning, &nvmImage, nullptr, kLargestGridSide, kLargestGridSide, cmc.get(), store));
    engines->isp_.reset(qv_isp_2_2_init(&tuning, kLargestGridSide, kLargestGridSide, cmc.get(), store));

    qv_dvs2_context* dvs = nullptr;
    if (qv_dvs2_init(&dvs, &tuning, cmc.get(), nullptr, &kSilentHooks) != QV_OK)
        traceFailure("3A: running without stabilisation");
    engines->dvs_.reset(dvs);

    if (!engines->aiq_ || !engines->isp_) {
        traceFailure("3A: the %s did not start", engines->aiq_ ? "ISP calculation" : "3A library");
        return nullptr;
    }
    return engines;
}

Bytes Engines::makernote()
{
    const qv_data_ref blob = qv_mkn_prepare(makernote_.get(), 0);
    return bytesOf(&blob);
}

Bytes Engines::rawMakernote(std::uint32_t width, std::uint32_t height)
{
    // Negation wraps at a multiple of 128, so the remainder is what the row lacks to the next
    // multiple. A width of 1000 gives 24 pixels, or 48 bytes at two a pixel; 1024 gives 0.
    const auto padding = static_cast<std::uint16_t>(-width % RawFrameRecord::kRowAlignment);
    const RawFrameRecord record{.width = width,
                                .height = height,
                                .paddingBytes = static_cast<std::uint16_t>(2 * padding),
                                .paddingPixels = padding};
    if (qv_mkn_add_record(makernote_.get(), QV_MKN_FMT_U8, record.kName, &record, sizeof record, nullptr) != QV_OK) {
        traceFailure("3A: the makernote has no room for the raw frame's record");
        return {};
    }
    const qv_data_ref blob = qv_mkn_prepare(makernote_.get(), QV_MKN_SECOND_SECTION);
    return bytesOf(&blob);
}

} // namespace qv::plugin
