// The UDP socket of the message system and IPv4 address conversions, over POSIX sockets.
#pragma once

#include <cstdint>
#include <string>

class VXHost;

// Largest datagram the message system reads or writes.
constexpr int32_t NET_BUFFER_SIZE = 8192;

// Result codes of start_net.
enum
{
    NET_OK = 0,
    NET_ERR_STARTUP = 1,
    NET_ERR_SOCKET = 2,
    NET_ERR_NO_PORT = 3,
    NET_ERR_BIND = 4
};

// Opens a non-blocking UDP socket bound to any local address and the given port; when that port is taken, the
// first free one of 13000 to 13050. The bound port comes back in port (so 0 asks the system to choose).
int32_t start_net(int32_t& socketOut, int32_t& port);
void stop_net(int32_t socket);

// One datagram of at most NET_BUFFER_SIZE bytes: its size, 0 when nothing is waiting (or the peer refused an
// earlier send), -1 on another error. The source is kept for get_last_sender.
int32_t receive_packet(int32_t socket, char* receiveBuffer);
VXHost get_last_sender();
// Sends one datagram to the address (network order) and port (host order). A refusal by the peer counts as sent.
bool send_packet(int32_t socket, const char* sendBuffer, int32_t size, uint32_t recipient, int32_t port);

// Dotted text to an address in network order; 0 (with a warning) for bad text.
uint32_t ip_string_to_u32(const char* ipString);
// The dotted text in one shared buffer that the next call overwrites; "(bad IP addr)" on failure.
char* ip_u32_to_string(uint32_t ip);
// The same text into the caller's buffer of at least 17 characters; null when the address cannot be written.
char* ip_u32_to_string_buf(uint32_t ip, char* buffer);

// Name look-ups behind VXHost. Both return 0 on success, else the resolver's error code.
int32_t net_host_name_for_address(uint32_t ip, std::string& name);
int32_t net_address_for_host_name(const std::string& name, uint32_t& ip);
// Texts of the resolver's error classes.
bool net_error_is_not_found(int32_t code);
bool net_error_is_try_again(int32_t code);
bool net_error_is_unrecoverable(int32_t code);
