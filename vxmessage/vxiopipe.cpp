// Pipe status names.
#include "vxiopipe.h"

namespace
{
const char* const kSuccessNames[VXIOPipe::STATUS_SUCCESS_COUNT] = {
    "STATUS_OK", "STATUS_STOP", "STATUS_DONE", "STATUS_BREAK", "STATUS_NEED_PROCESS"};
const char* const kErrorNames[VXIOPipe::STATUS_ERROR_COUNT] = {
    "STATUS_ERROR",           "STATUS_NOT_IMPLEMENTED",  "STATUS_PRECONDITION_NOT_MET",
    "STATUS_NO_CONNECTION",   "STATUS_LOST_CONNECTION",  "STATUS_EXPIRED"};
} // namespace

std::string VXIOPipe::statusName(PipeStatus status)
{
    if (status >= 0 && status < STATUS_SUCCESS_COUNT)
    {
        return kSuccessNames[status];
    }
    if (status < 0 && -status - 1 < STATUS_ERROR_COUNT)
    {
        return kErrorNames[-status - 1];
    }
    return std::string();
}
