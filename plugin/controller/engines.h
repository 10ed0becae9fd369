// The imaging libraries, started on one tuning file.
#pragma once

#include "common/byte_reader.h"
#include "plugin/platform/handles.h"

#include <qv/aiq.h>
#include <qv/dvs.h>
#include <qv/isp.h>
#include <qv/mkn.h>

namespace qv::plugin {

/// The widest and the highest statistics grid that the libraries take.
inline constexpr std::uint32_t kLargestGridSide = 150;

class Engines {
public:
    /// Null unless both 3A and the ISP calculation start. The libraries keep neither of the two blocks.
    static std::unique_ptr<Engines> EngineInit(const qv_aiq_tuning_binary& tuning, Bytes nvm);

    qv_aiq_context* aiq() const { return aiq_.get(); }
    qv_isp_2_2_context* isp() const { return isp_.get(); }
    /// Null when stabilisation could not start.
    qv_dvs2_context* dvs() const { return dvs_.get(); }

    /// Both are empty when there is no makernote, and valid until a library runs again.
    Bytes makernote();
    /// With both sections and a record that describes the frame.
    Bytes rawMakernote(std::uint32_t width, std::uint32_t height);

private:
    /// Sends the libraries' log lines to the trace while it lives.
    struct LogToTrace {
        LogToTrace();
        ~LogToTrace();
        LogToTrace(const LogToTrace&) = delete;
        LogToTrace& operator=(const LogToTrace&) = delete;
    };

    std::unique_ptr<qv_mkn_buffer, HandleCloser<qv_mkn_uninit>> makernote_;
    LogToTrace log_;
    std::unique_ptr<qv_aiq_context, HandleCloser<qv_aiq_deinit>> aiq_;
    std::unique_ptr<qv_isp_2_2_context, HandleCloser<qv_isp_2_2_deinit>> isp_;
    std::unique_ptr<qv_dvs2_context, HandleCloser<qv_dvs2_deinit>> dvs_;
};

} // namespace qv::plugin
