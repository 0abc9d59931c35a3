// The local file-system thread "LFS": file writes (and reads) off the calling thread, reported to responders.
#pragma once

#include "vxpointer.h"
#include "vxqueuedthread.h"
#include "vxrefcount.h"

#include <atomic>
#include <cstdint>
#include <string>

class VXLFSThread : public VXQueuedThread
{
public:
    enum operation_t
    {
        FILE_READ = 0,
        FILE_WRITE = 1
    };

    // Told exactly once how many bytes were transferred (0 on failure or abort), on the LFS thread, or on
    // the thread that runs or shuts down the queue.
    class Responder : public VXThreadSafeRefCount
    {
    public:
        ~Responder() override;
        virtual void completed(int32_t bytes) = 0;
    };

    class Request : public QueuedRequest
    {
    public:
        // buffer is the caller's and must stay valid until the responder has been told. A negative
        // offset means the end of the file.
        Request(VXLFSThread* thread, handle_t handle, operation_t op, const std::string& filename, uint8_t* buffer,
                int32_t offset, int32_t numbytes, Responder* responder);

        bool processRequest() override;
        void onFinished(bool completed) override;
        void deleteRequest() override;

        operation_t getOperation() const { return mOperation; }
        const std::string& getFilename() const { return mFileName; }
        int32_t getBytes() const { return mBytes; }
        int32_t getBytesRead() const { return mBytesRead; }

    protected:
        // Dropping the reference without telling the responder: deleteRequest tells it first.
        ~Request() override;

    private:
        VXLFSThread* mThread;
        operation_t mOperation;
        std::string mFileName;
        uint8_t* mBuffer;
        int32_t mOffset;
        int32_t mBytes;
        int32_t mBytesRead = 0;
        VXPointer<Responder> mResponder;
    };

    explicit VXLFSThread(bool threaded = true);

    static void initClass(bool local_is_threaded = true);
    // Runs (unthreaded) or wakes (threaded) the queue; returns the pending count.
    static int32_t updateClass(uint32_t ms_elapsed);
    // Requests still queued are aborted: their responders get 0 and no file is touched.
    static void cleanupClass();

    handle_t write(const std::string& filename, uint8_t* buffer, int32_t offset, int32_t numbytes,
                   Responder* responder);

    static VXLFSThread* sInstance;

private:
    // Set by cleanupClass: what is still queued then is not performed.
    std::atomic<bool> mAbortAll{false};
};
