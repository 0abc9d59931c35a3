// VXHost: the IPv4 address and port of a peer of the message protocol, with its text forms and name look-ups.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// A small value type, copied freely. Equality and order look at the address and the port only, never at the
// capability text. The address is held in network byte order, the port in host order.
class VXHost
{
public:
    VXHost() = default;
    VXHost(uint32_t ipv4Addr, uint32_t port) : mPort(port), mIP(ipv4Addr) {}
    // Text of the form address ":" port; without a colon the whole text is the address and the port is 0.
    explicit VXHost(const std::string& ipAndPort);
    VXHost(const VXHost& other) = default;
    // Copies the address and the port only: the target keeps its own capability text.
    VXHost& operator=(const VXHost& other);

    bool isValid() const { return mIP != 0 && mPort != 0; }
    void invalidate()
    {
        mIP = 0;
        mPort = 0;
    }

    uint32_t getAddress() const { return mIP; }
    uint32_t getPort() const { return mPort; }
    void setAddress(uint32_t ip) { mIP = ip; }
    void setPort(uint32_t port) { mPort = port; }
    void set(uint32_t ip, uint32_t port)
    {
        mIP = ip;
        mPort = port;
    }
    const std::string& getUntrustedSimulatorCap() const { return mUntrustedMessageCap; }
    void setUntrustedSimulatorCap(const std::string& url) { mUntrustedMessageCap = url; }

    // The address as dotted text.
    std::string getAddressText() const;
    // Address ":" port, e.g. 192.168.1.2:13000.
    std::string getAddressAndPort() const;
    // The name found by reverse look-up, or an empty string (with a warning).
    std::string getHostName() const;
    // Looks the name up and takes its first address; the port does not change. False when nothing was found,
    // in which case the address is the name read as dotted text (0 when it is none).
    bool setHostByName(const std::string& hostname);

    friend bool operator==(const VXHost& a, const VXHost& b) { return a.mIP == b.mIP && a.mPort == b.mPort; }
    friend bool operator!=(const VXHost& a, const VXHost& b) { return !(a == b); }
    friend bool operator<(const VXHost& a, const VXHost& b)
    {
        return a.mIP < b.mIP || (a.mIP == b.mIP && a.mPort < b.mPort);
    }

private:
    uint32_t mPort = 0;
    uint32_t mIP = 0;
    std::string mUntrustedMessageCap;
};

std::ostream& operator<<(std::ostream& os, const VXHost& host);
