#pragma once

#include <qv/frame.h>

namespace qv::plugin {

/// Outlines each face with lines two pixels wide, cut to the frame, which is NV12 or YUY2; false for another layout.
/// A face whose top left corner is not strictly inside the frame gets no box.
bool DrawFaceBoxes(const qv_face_list& faces, const qv_frame_descr& frame);

} // namespace qv::plugin
