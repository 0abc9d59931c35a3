// Text forms and name look-ups of peer addresses.
#include "vxhost.h"

#include "vxerror.h"
#include "vxnet.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>

VXHost::VXHost(const std::string& ipAndPort)
{
    std::string::size_type colon = ipAndPort.find(':');
    if (colon == std::string::npos)
    {
        mIP = ip_string_to_u32(ipAndPort.c_str());
        mPort = 0;
        return;
    }
    mIP = ip_string_to_u32(ipAndPort.substr(0, colon).c_str());
    mPort = uint32_t(atol(ipAndPort.c_str() + colon + 1));
}

VXHost& VXHost::operator=(const VXHost& other)
{
    if (this != &other)
    {
        mIP = other.mIP;
        mPort = other.mPort;
    }
    return *this;
}

std::string VXHost::getAddressText() const
{
    char buffer[17];
    const char* text = ip_u32_to_string_buf(mIP, buffer);
    return text ? text : "(bad IP addr)";
}

std::string VXHost::getAddressAndPort() const
{
    char buffer[40];
    snprintf(buffer, sizeof(buffer), "%s:%u", getAddressText().c_str(), mPort);
    return buffer;
}

std::string VXHost::getHostName() const
{
    if (mIP == 0)
    {
        VX_WARNS() << "VXHost::getHostName() : Invalid IP address" << VX_ENDL;
        return std::string();
    }
    std::string name;
    int32_t err = net_host_name_for_address(mIP, name);
    if (err != 0)
    {
        VX_WARNS() << "VXHost::getHostName() : Couldn't find host name for address " << mIP << ", Error: " << err
                   << VX_ENDL;
        return std::string();
    }
    return name;
}

bool VXHost::setHostByName(const std::string& hostname)
{
    std::string upper = hostname;
    for (char& c : upper)
    {
        c = char(toupper(static_cast<unsigned char>(c)));
    }

    uint32_t found = 0;
    int32_t err = net_address_for_host_name(upper, found);
    if (err != 0)
    {
        // A dotted address the resolver refuses by name may still resolve in reverse.
        uint32_t ip = ip_string_to_u32(hostname.c_str());
        std::string name;
        if (ip != 0 && net_host_name_for_address(ip, name) == 0)
        {
            found = ip;
            err = 0;
        }
    }
    if (err == 0)
    {
        mIP = found;
        return true;
    }

    mIP = ip_string_to_u32(upper.c_str());
    if (net_error_is_not_found(err))
    {
        VX_WARNS() << "VXHost::setAddress(): host not found" << VX_ENDL;
    }
    else if (net_error_is_try_again(err))
    {
        VX_WARNS() << "VXHost::setAddress(): try again" << VX_ENDL;
    }
    else if (net_error_is_unrecoverable(err))
    {
        VX_WARNS() << "VXHost::setAddress(): unrecoverable error" << VX_ENDL;
    }
    else
    {
        VX_WARNS() << "VXHost::setAddress(): unknown error - " << err << VX_ENDL;
    }
    return false;
}

std::ostream& operator<<(std::ostream& os, const VXHost& host)
{
    char buffer[17];
    const char* text = ip_u32_to_string_buf(host.getAddress(), buffer);
    os << (text ? text : "(bad IP addr)") << ":" << host.getPort();
    return os;
}
