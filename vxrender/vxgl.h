// The GL manager: what the current context offers (versions, vendor, extensions, limits), the
// binding of the entry points, the error check, and the hooks the window fills in at start-up.
#pragma once

#include <set>
#include <string>

// Calls the GL layer needs from the window system. The window layer sits above this library, so it
// registers these at start-up; until then the lookup answers null and the shared-context calls fail.
struct VXGLPlatformHooks
{
    void* (*getProcAddress)(const char* name) = nullptr;
    // The window-system extension string of the current context (GLX on this platform), may be empty.
    std::string (*getPlatformExtensions)() = nullptr;
    // Video memory of the current renderer in MB, 0 when the window system cannot tell.
    int (*queryVideoMemoryMB)() = nullptr;
    void* (*createSharedContext)() = nullptr;
    void (*makeContextCurrent)(void* context) = nullptr;
    void (*destroySharedContext)(void* context) = nullptr;
};

void vx_gl_set_platform_hooks(const VXGLPlatformHooks& hooks);
const VXGLPlatformHooks& vx_gl_platform_hooks();
// Null when no lookup is registered or the name is unknown.
void* vx_gl_get_proc_address(const char* name);

class VXGLManager
{
public:
    VXGLManager();

    // Reads the extension strings and binds the window-system functions; called on every context made current.
    void initWGL();
    // Detects everything on the current context. A second call without shutdownGL is a programmer error.
    bool initGL();
    void shutdownGL();

    void initExtensions();
    void loadExtensionStrings();
    void initGLStates();

    bool hasExtension(const std::string& name) const { return mGLExtensions.count(name) != 0; }
    std::string getRawGLString() const;
    void printGLInfoString() const;
    std::string getGLInfoString() const;

    // Splits a GL_VERSION or GL_SHADING_LANGUAGE_VERSION text into its numbers and the text after them.
    // Outside data: garbage gives 0s and never reads past the string.
    static bool parseVersionString(const std::string& text, int& major, int& minor, int& release,
                                   std::string& vendor_specific);
    static std::string classifyVendor(const std::string& vendor_upper);

    bool mInited = false;
    bool mIsDisabled = false;
    int mMaxSamples = 0;
    int mNumTextureImageUnits = 1;
    int mMaxSampleMaskWords = 0;
    int mMaxColorTextureSamples = 0;
    int mMaxDepthTextureSamples = 0;
    int mMaxIntegerSamples = 0;
    int mGLMaxVertexRange = 0;
    int mGLMaxIndexRange = 0;
    int mGLMaxTextureSize = 0;
    float mMaxAnisotropy = 0.f;
    int mMaxUniformBlockSize = 0;
    int mMaxVaryingVectors = 0;
    float mAliasedLineWidthRange[2] = {1.f, 1.f};
    float mSmoothLineWidthRange[2] = {1.f, 1.f};
    bool mHasCubeMapArray = false;
    bool mHasDebugOutput = false;
    bool mHasAnisotropic = false;
    bool mHasAMDAssociations = false;
    bool mHasNVXGpuMemoryInfo = false;
    bool mHasATIMemInfo = false;
    bool mIsAMD = false;
    bool mIsNVIDIA = false;
    bool mIsIntel = false;
    bool mIsApple = false;
    int mDownScaleMethod = 0;
    bool mHasRequirements = true;
    int mDriverVersionMajor = 1;
    int mDriverVersionMinor = 0;
    int mDriverVersionRelease = 0;
    float mGLVersion = 1.0f;
    int mGLSLVersionMajor = 0;
    int mGLSLVersionMinor = 0;
    std::string mDriverVersionVendorString;
    std::string mGLVersionString;
    int mVRAM = 0;
    // The other name some callers use for the same amount.
    int& mVideoMemoryMB = mVRAM;
    int mVRAMDetected = 0;
    std::string mGLVendor;
    std::string mGLVendorShort;
    std::string mGLRenderer;
    std::set<std::string> mGLExtensions;
    // Raw strings as the driver gave them, for the report.
    std::string mRawVendor;
    std::string mRawRenderer;

private:
    void readLimits();
};

extern VXGLManager gGLManager;
extern bool gHeadlessClient;
// When set, every GL error found by the checks is an error log (tests turn this on).
extern bool gDebugGL;

// Logs and clears pending GL errors; returns how many there were.
int vx_check_glerror(const char* file, int line);
void clear_glerror();
#define assert_glerror() vx_check_glerror(__FILE__, __LINE__)
