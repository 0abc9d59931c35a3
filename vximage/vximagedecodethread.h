// The service that decodes compressed images on a pool of threads and hands the results to a responder.
#pragma once

#include "vximageformatted.h"
#include "vxpointer.h"
#include "vxrefcount.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace VX
{
class WorkQueue;
template <class QUEUE>
class ThreadPoolUsing;
} // namespace VX

class VXImageDecodeThread
{
public:
    // Told on the pool thread that ran the request; hands results to other threads itself.
    class Responder : public VXThreadSafeRefCount
    {
    public:
        virtual void decodeFinished(bool success, const std::string& errorMessage, VXImageRaw* raw, VXImageRaw* aux,
                                    uint32_t requestHandle) = 0;

    protected:
        ~Responder() override = default;
    };

    typedef uint32_t handle_t;

    // The pool is named "ImageDecode"; its width comes from the thread-pool configuration, else defaultWidth.
    explicit VXImageDecodeThread(size_t defaultWidth = 8);
    ~VXImageDecodeThread();
    VXImageDecodeThread(const VXImageDecodeThread&) = delete;
    VXImageDecodeThread& operator=(const VXImageDecodeThread&) = delete;

    // Queues a decode; a discard level below 0 keeps the image's own. Returns the request handle (never 0), or
    // 0 when the pool is closed.
    handle_t decodeImage(const VXPointer<VXImageFormatted>& image, int32_t discard, bool needsAux,
                         const VXPointer<Responder>& responder);
    // Work items waiting in the queue.
    size_t pendingCount();
    void closePool();

    // The pool width the application's start-up configures for "ImageDecode": from the logical processor count
    // (or the setting "EmulateCoreCount" when it is set and not above it), min(cores - 4, 8) with at least 6
    // cores, else 2; a non-zero "HYImageDecodeThreads" replaces it, clamped to 1..32.
    static int32_t configuredWidth(int32_t logicalCores, int32_t emulateCoreCount, int32_t decodeThreadsSetting);

    // For tests: the value the handle counter continues from.
    void setRequestCounter(uint32_t value) { mRequestCounter.store(value); }

    struct ImageRequest
    {
        VXPointer<VXImageFormatted> mFormattedImage;
        int32_t mDiscardLevel = -1;
        handle_t mRequestHandle = 0;
        bool mNeedsAux = false;
        VXPointer<VXImageRaw> mDecodedImageRaw;
        VXPointer<VXImageRaw> mDecodedImageAux;
        bool mDecodedRaw = false;
        bool mDecodedAux = false;
        VXPointer<Responder> mResponder;
        std::string mErrorMessage;

        // Decodes on the calling thread; false when a decode failed.
        bool processRequest();
        // processRequest, then the responder.
        void finishRequest(bool completed);
    };

private:
    std::unique_ptr<VX::ThreadPoolUsing<VX::WorkQueue>> mThreadPool;
    std::atomic<uint32_t> mRequestCounter{0};
};
