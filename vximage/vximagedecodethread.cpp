// The image decode service: one work item per request on the "ImageDecode" pool.
#include "vximagedecodethread.h"

#include "threadpool.h"
#include "vxerror.h"

#include <algorithm>

VXImageDecodeThread::VXImageDecodeThread(size_t defaultWidth)
    : mThreadPool(std::make_unique<VX::ThreadPoolUsing<VX::WorkQueue>>("ImageDecode", defaultWidth, 1024 * 1024, true))
{
    mThreadPool->start();
}

VXImageDecodeThread::~VXImageDecodeThread()
{
    mThreadPool.reset();
}

VXImageDecodeThread::handle_t VXImageDecodeThread::decodeImage(const VXPointer<VXImageFormatted>& image,
                                                               int32_t discard, bool needsAux,
                                                               const VXPointer<Responder>& responder)
{
    handle_t handle = ++mRequestCounter;
    if (handle == 0)
    {
        // The counter wrapped: 0 means "refused".
        handle = ++mRequestCounter;
    }
    ImageRequest request;
    request.mFormattedImage = image;
    request.mDiscardLevel = discard;
    request.mRequestHandle = handle;
    request.mNeedsAux = needsAux;
    request.mResponder = responder;

    const bool posted = mThreadPool->getQueue().post(
        [request = std::move(request)]() mutable
        {
            const bool done = request.processRequest();
            request.finishRequest(done);
        });
    if (!posted)
    {
        VX_DEBUGS() << "Tried to start decoding on shutdown" << VX_ENDL;
        return 0;
    }
    return handle;
}

int32_t VXImageDecodeThread::configuredWidth(int32_t logicalCores, int32_t emulateCoreCount,
                                             int32_t decodeThreadsSetting)
{
    int32_t cores = logicalCores;
    if (emulateCoreCount > 0 && emulateCoreCount <= logicalCores)
    {
        cores = emulateCoreCount;
    }
    int32_t width = cores >= 6 ? std::min(cores - 4, 8) : 2;
    if (decodeThreadsSetting != 0)
    {
        width = std::clamp(decodeThreadsSetting, 1, 32);
    }
    return width;
}

size_t VXImageDecodeThread::pendingCount()
{
    return mThreadPool->getQueue().size();
}

void VXImageDecodeThread::closePool()
{
    mThreadPool->close();
}

bool VXImageDecodeThread::ImageRequest::processRequest()
{
    if (mFormattedImage.isNull())
    {
        return true;
    }
    VXImageDataLock imageLock(mFormattedImage.get());
    VXImageDataLock rawLock(mDecodedImageRaw.get());
    VXImageDataLock auxLock(mDecodedImageAux.get());

    bool result = true;
    if (!mDecodedRaw)
    {
        if (mDecodedImageRaw.isNull())
        {
            if (!mFormattedImage->updateData())
            {
                return true; // nothing to decode
            }
            if (int64_t(mFormattedImage->getWidth()) * mFormattedImage->getHeight() *
                    mFormattedImage->getComponents() ==
                0)
            {
                return true;
            }
            if (mDiscardLevel >= 0)
            {
                mFormattedImage->setDiscardLevel(int8_t(mDiscardLevel));
            }
            mDecodedImageRaw = new VXImageRaw(mFormattedImage->getWidth(), mFormattedImage->getHeight(),
                                              mFormattedImage->getComponents());
        }
        if (mDecodedImageRaw->isBufferInvalid())
        {
            VX_WARNS() << "No memory for VXImageRaw of size " << mFormattedImage->getWidth() << "x"
                       << mFormattedImage->getHeight() << "x" << int(mFormattedImage->getComponents()) << VX_ENDL;
            mDecodedRaw = false;
            mErrorMessage = VXImageFormatted::lastErrorText();
            return false;
        }
        result = mFormattedImage->decode(mDecodedImageRaw, 0.0f);
        mDecodedRaw = result && !mDecodedImageRaw->isBufferInvalid();
        mErrorMessage = VXImageFormatted::lastErrorText();
        if (!result)
        {
            return false;
        }
    }
    if (mNeedsAux && !mDecodedAux && mFormattedImage.notNull())
    {
        if (mDecodedImageAux.isNull())
        {
            mDecodedImageAux = new VXImageRaw(mFormattedImage->getWidth(), mFormattedImage->getHeight(), 1);
        }
        result = mFormattedImage->decodeChannels(mDecodedImageAux, 0.0f, 4, 4);
        mDecodedAux = result && !mDecodedImageAux->isBufferInvalid();
        mErrorMessage = VXImageFormatted::lastErrorText();
    }
    return result;
}

void VXImageDecodeThread::ImageRequest::finishRequest(bool completed)
{
    if (mResponder.notNull())
    {
        const bool success = completed && mDecodedRaw && (!mNeedsAux || mDecodedAux);
        mResponder->decodeFinished(success, mErrorMessage, mDecodedImageRaw.get(), mDecodedImageAux.get(),
                                   mRequestHandle);
    }
    // The references go with the work item.
}
