// Feeds arbitrary text to the URI splitter, the decoders, the query reader, the browser escaping and the
// strict URI reader; the text form must come back unchanged and escaping must undo exactly.
#include "vxfuzzcommon.h"
#include "vxsd.h"
#include "vxuri.h"
#include "vxuriparser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const VXURI uri(text);
    // Only an empty scheme (a leading ":") is lost from the text form.
    if (uri.asString() != (text.compare(0, 1, ":") == 0 ? text.substr(1) : text))
    {
        __builtin_trap();
    }
    (void)uri.hostName();
    (void)uri.hostNameAndPort();
    (void)uri.path();
    (void)uri.pathArray();
    (void)uri.queryMap();
    if (VXURI::unescape(VXURI::escape(text)) != text)
    {
        __builtin_trap();
    }
    (void)VXURI::escapeForBrowser(text);
    (void)VXURI::buildHTTP(text, VXSD(text), VXURI::queryMap(text));

    VXUriParser parser(text);
    parser.normalize();
    parser.extractParts();
    std::string host;
    parser.schemeAndHost(host, true);
    return 0;
}
