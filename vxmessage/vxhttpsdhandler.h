// Completion handler for requests issued directly whose replies are structured data: a failure call with the
// status, or a success call with the decoded body.
#pragma once

#include "vxhttpcommon.h"
#include "vxhttphandler.h"

#include "vxsd.h"

class VXHttpSDHandler : public VXCore::HttpHandler
{
public:
    void onCompleted(VXCore::HttpHandle handle, VXCore::HttpResponse* response) override;

protected:
    // The body is undefined when the reply had none or it did not decode.
    virtual void onSuccess(VXCore::HttpResponse* response, const VXSD& content) = 0;
    virtual void onFailure(VXCore::HttpResponse* response, VXCore::HttpStatus status) = 0;
};
