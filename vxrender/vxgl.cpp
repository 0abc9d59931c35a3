// GL capability detection, entry-point binding and the GL error check.
#include "vxgl.h"

#include "vxerror.h"
#include "vxglentry.h"

#include <algorithm>
#include <cctype>
#include <sstream>

VXGLManager gGLManager;
bool gHeadlessClient = false;
bool gDebugGL = false;

namespace
{
VXGLPlatformHooks sHooks;

std::string toUpper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string glString(GLenum which)
{
    if (!glGetString)
    {
        return {};
    }
    const GLubyte* s = glGetString(which);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

void addWords(std::set<std::string>& into, const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    while (in >> word)
    {
        into.insert(word);
    }
}

const char* errorName(GLenum error)
{
    switch (error)
    {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    default: return "unknown GL error";
    }
}
} // namespace

void vx_gl_set_platform_hooks(const VXGLPlatformHooks& hooks)
{
    sHooks = hooks;
}

const VXGLPlatformHooks& vx_gl_platform_hooks()
{
    return sHooks;
}

void* vx_gl_get_proc_address(const char* name)
{
    if (!sHooks.getProcAddress || !name)
    {
        return nullptr;
    }
    return sHooks.getProcAddress(name);
}

VXGLManager::VXGLManager() = default;

bool VXGLManager::parseVersionString(const std::string& text, int& major, int& minor, int& release,
                                     std::string& vendor_specific)
{
    major = minor = release = 0;
    vendor_specific.clear();
    // Some implementations prefix the numbers ("OpenGL ES 3.2", "OpenGL ES GLSL ES 3.20").
    size_t pos = 0;
    while (pos < text.size() && !std::isdigit(static_cast<unsigned char>(text[pos])))
    {
        ++pos;
    }
    int parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3 && pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
    {
        long value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        {
            // Bounded: a hostile string of digits saturates rather than overflowing.
            value = std::min<long>(value * 10 + (text[pos] - '0'), 1000000);
            ++pos;
        }
        parts[count++] = static_cast<int>(value);
        if (pos < text.size() && text[pos] == '.' && pos + 1 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[pos + 1])))
        {
            ++pos;
        }
        else
        {
            break;
        }
    }
    major = parts[0];
    minor = parts[1];
    release = parts[2];
    while (pos < text.size() && text[pos] == ' ')
    {
        ++pos;
    }
    if (pos < text.size())
    {
        vendor_specific = text.substr(pos);
    }
    return count >= 2;
}

std::string VXGLManager::classifyVendor(const std::string& vendor_upper)
{
    if (vendor_upper.find("ATI ") != std::string::npos || vendor_upper.rfind("AMD", 0) == 0 ||
        vendor_upper.rfind("ATI", 0) == 0)
    {
        return "AMD";
    }
    if (vendor_upper.find("NVIDIA") != std::string::npos)
    {
        return "NVIDIA";
    }
    if (vendor_upper.find("INTEL") != std::string::npos)
    {
        return "INTEL";
    }
    if (vendor_upper.find("APPLE") != std::string::npos)
    {
        return "APPLE";
    }
    return "MISC";
}

void VXGLManager::loadExtensionStrings()
{
    mGLExtensions.clear();
    auto get_integer = reinterpret_cast<PFNGLGETINTEGERVPROC>(vx_gl_get_proc_address("glGetIntegerv"));
    auto get_stringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(vx_gl_get_proc_address("glGetStringi"));
    if (get_integer && get_stringi)
    {
        GLint count = 0;
        get_integer(GL_NUM_EXTENSIONS, &count);
        // A driver cannot have more names than this; a garbage count must not spin for ever.
        count = std::clamp<GLint>(count, 0, 100000);
        for (GLint i = 0; i < count; ++i)
        {
            const GLubyte* name = get_stringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name)
            {
                mGLExtensions.insert(reinterpret_cast<const char*>(name));
            }
        }
        // A compatibility context may also answer the old single string; core contexts give an error here.
    }
    if (sHooks.getPlatformExtensions)
    {
        addWords(mGLExtensions, sHooks.getPlatformExtensions());
    }
}

void VXGLManager::initWGL()
{
    loadExtensionStrings();
    mHasAMDAssociations = hasExtension("GLX_AMD_gpu_association") || hasExtension("WGL_AMD_gpu_association");
}

bool VXGLManager::initGL()
{
    if (mInited)
    {
        VX_ERRS("RenderInit") << "Calling init on VXGLManager after already initialized!" << VX_ENDL;
        return false;
    }
    vxgl::bindBaseGroup();
    mRawVendor = glString(GL_VENDOR);
    mRawRenderer = glString(GL_RENDERER);
    mGLVendor = toUpper(mRawVendor);
    mGLRenderer = toUpper(mRawRenderer);
    mGLVendorShort = classifyVendor(mGLVendor);
    mIsAMD = mGLVendorShort == "AMD";
    mIsNVIDIA = mGLVendorShort == "NVIDIA";
    mIsIntel = mGLVendorShort == "INTEL";
    mIsApple = mGLVendorShort == "APPLE";

    mGLVersionString = glString(GL_VERSION);
    int release = 0;
    parseVersionString(mGLVersionString, mDriverVersionMajor, mDriverVersionMinor, release,
                       mDriverVersionVendorString);
    mDriverVersionRelease = release;
    mGLVersion = static_cast<float>(mDriverVersionMajor) + static_cast<float>(mDriverVersionMinor) * 0.1f;
    std::string glsl_vendor;
    int glsl_release = 0;
    parseVersionString(glString(GL_SHADING_LANGUAGE_VERSION), mGLSLVersionMajor, mGLSLVersionMinor, glsl_release,
                       glsl_vendor);
    // "4.60" means 4.6: the minor number counts in hundredths.
    if (mGLSLVersionMinor >= 10 && mGLSLVersionMinor % 10 == 0)
    {
        mGLSLVersionMinor /= 10;
    }

    initExtensions();
    readLimits();
    if (sHooks.queryVideoMemoryMB)
    {
        mVRAM = sHooks.queryVideoMemoryMB();
    }
    initGLStates();
    clear_glerror();
    return true;
}

void VXGLManager::initExtensions()
{
    loadExtensionStrings();
    mHasCubeMapArray = mGLVersion >= 3.99f;
    mHasDebugOutput = mGLVersion >= 4.29f;
    mHasAnisotropic = mGLVersion >= 4.59f || hasExtension("GL_EXT_texture_filter_anisotropic") ||
                      hasExtension("GL_ARB_texture_filter_anisotropic");
    mHasNVXGpuMemoryInfo = hasExtension("GL_NVX_gpu_memory_info");
    mHasATIMemInfo = hasExtension("GL_ATI_meminfo");
    mInited = true;
    vxgl::bindCoreGroups(mGLVersion);
}

void VXGLManager::readLimits()
{
    if (!glGetIntegerv || !glGetFloatv)
    {
        return;
    }
    auto geti = [](GLenum e, int& out)
    {
        GLint v = out;
        glGetIntegerv(e, &v);
        out = v;
    };
    geti(GL_MAX_TEXTURE_IMAGE_UNITS, mNumTextureImageUnits);
    geti(GL_MAX_TEXTURE_SIZE, mGLMaxTextureSize);
    if (mGLVersion >= 1.19f)
    {
        geti(GL_MAX_ELEMENTS_VERTICES, mGLMaxVertexRange);
        geti(GL_MAX_ELEMENTS_INDICES, mGLMaxIndexRange);
    }
    if (mGLVersion >= 2.99f)
    {
        geti(GL_MAX_SAMPLES, mMaxSamples);
        geti(GL_MAX_VARYING_COMPONENTS, mMaxVaryingVectors);
        mMaxVaryingVectors /= 4;
    }
    if (mGLVersion >= 3.09f)
    {
        geti(GL_MAX_UNIFORM_BLOCK_SIZE, mMaxUniformBlockSize);
        mMaxUniformBlockSize = std::min(mMaxUniformBlockSize, 65536);
    }
    if (mGLVersion >= 3.19f)
    {
        geti(GL_MAX_SAMPLE_MASK_WORDS, mMaxSampleMaskWords);
        geti(GL_MAX_COLOR_TEXTURE_SAMPLES, mMaxColorTextureSamples);
        geti(GL_MAX_DEPTH_TEXTURE_SAMPLES, mMaxDepthTextureSamples);
        geti(GL_MAX_INTEGER_SAMPLES, mMaxIntegerSamples);
    }
    if (mGLVersion >= 4.09f)
    {
        geti(GL_MAX_VARYING_VECTORS, mMaxVaryingVectors);
    }
    if (mHasAnisotropic)
    {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &mMaxAnisotropy);
    }
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, mAliasedLineWidthRange);
    glGetFloatv(GL_SMOOTH_LINE_WIDTH_RANGE, mSmoothLineWidthRange);
}

void VXGLManager::initGLStates()
{
    // Nothing is cached yet: state tracking starts from GL defaults on a fresh context.
}

void VXGLManager::shutdownGL()
{
    if (!mInited)
    {
        return;
    }
    if (glFinish)
    {
        glFinish();
    }
    assert_glerror();
    mInited = false;
}

std::string VXGLManager::getRawGLString() const
{
    return mRawVendor + " " + mRawRenderer;
}

std::string VXGLManager::getGLInfoString() const
{
    std::ostringstream out;
    out << "GL_VENDOR      " << mRawVendor << "\n"
        << "GL_RENDERER    " << mRawRenderer << "\n"
        << "GL_VERSION     " << mGLVersionString << "\n"
        << "GLSL           " << mGLSLVersionMajor << "." << mGLSLVersionMinor << "\n"
        << "Extensions     " << mGLExtensions.size() << "\n"
        << "Video memory   " << mVRAM << " MB\n";
    return out.str();
}

void VXGLManager::printGLInfoString() const
{
    VX_INFOS("RenderInit") << getGLInfoString() << VX_ENDL;
}

int vx_check_glerror(const char* file, int line)
{
    if (!glGetError || gHeadlessClient)
    {
        return 0;
    }
    int count = 0;
    // A lost context can answer an error for ever; a bounded loop keeps the check from hanging.
    for (GLenum error = glGetError(); error != GL_NO_ERROR && count < 32; error = glGetError())
    {
        ++count;
        if (gDebugGL)
        {
            VX_ERRS("RenderState") << "GL error " << errorName(error) << " (0x" << std::hex << error << std::dec
                                    << ") at " << file << ":" << line << VX_ENDL;
        }
        else
        {
            VX_WARNS("RenderState") << "GL error " << errorName(error) << " at " << file << ":" << line << VX_ENDL;
        }
    }
    return count;
}

void clear_glerror()
{
    if (!glGetError)
    {
        return;
    }
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}
