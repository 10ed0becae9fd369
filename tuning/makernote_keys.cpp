#include "tuning/makernote.h"

namespace qv::tuning {

const char* aiqMakernoteKey()
{
    return QV_AIQ_MAKERNOTE_KEY;
}

const char* ispMakernoteKey()
{
    return QV_ISP_MAKERNOTE_KEY;
}

} // namespace qv::tuning
