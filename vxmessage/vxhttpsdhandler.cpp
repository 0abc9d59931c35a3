// Structured-data completion handler.
#include "vxhttpsdhandler.h"

#include "vxhttpcorohandler.h"
#include "vxhttpresponse.h"

#include "vxerror.h"

void VXHttpSDHandler::onCompleted(VXCore::HttpHandle, VXCore::HttpResponse* response)
{
    const VXCore::HttpStatus status = response->getStatus();
    if (!status)
    {
        onFailure(response, status);
        return;
    }
    VXSD body;
    const bool decoded = response->getBodySize() != 0 && VXCoreHttpUtil::responseToVXSD(response, false, body);
    if (!decoded)
    {
        VXCore::HttpHeaders::ptr_t headers = response->getHeaders();
        const std::string* type = headers ? headers->find(VXCore::HttpConstants::HEADER_CONTENT_TYPE) : nullptr;
        if (type && *type == VXCore::HttpConstants::CONTENT_TYPE_VXSD_XML)
        {
            VX_WARNS() << "Failed to deserialize . " << response->getRequestURL() << " [status:" << status.toString()
                       << "] "
                       << " body: " << VXCoreHttpUtil::responseToString(response) << VX_ENDL;
        }
    }
    onSuccess(response, body);
}
