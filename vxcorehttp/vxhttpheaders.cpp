// Header list lookups.
#include "vxhttpheaders.h"

namespace VXCore
{
const std::string* HttpHeaders::find(const std::string& name) const
{
    for (auto it = mHeaders.rbegin(); it != mHeaders.rend(); ++it)
    {
        if (it->first == name)
        {
            return &it->second;
        }
    }
    return nullptr;
}

void HttpHeaders::remove(const std::string& name)
{
    for (auto it = mHeaders.begin(); it != mHeaders.end(); ++it)
    {
        if (it->first == name)
        {
            mHeaders.erase(it);
            return;
        }
    }
}
} // namespace VXCore
