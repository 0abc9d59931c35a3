// Reply record: the body reference it holds.
#include "vxhttpresponse.h"

#include "bufferarray.h"

namespace VXCore
{
HttpResponse::~HttpResponse()
{
    setBody(nullptr);
}

size_t HttpResponse::getBodySize() const
{
    return mBufferArray ? mBufferArray->size() : 0;
}

void HttpResponse::setBody(BufferArray* ba)
{
    if (ba == mBufferArray)
    {
        return;
    }
    if (mBufferArray)
    {
        mBufferArray->release();
    }
    if (ba)
    {
        ba->addRef();
    }
    mBufferArray = ba;
}
} // namespace VXCore
