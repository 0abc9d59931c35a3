// Zero-coding of the message part of a packet: runs of zero bytes become a zero and a count.
#pragma once

#include <cstdint>

// Packets and the expansion buffer hold at most this many bytes.
constexpr int32_t VX_ZERO_CODE_MAX_PACKET = 8192;
// Bytes 0 to 5 (flags, sequence number, extra-header length) are never coded.
constexpr int32_t VX_PACKET_HEADER_SIZE = 6;
constexpr uint8_t VX_ZERO_CODE_FLAG = 0x80;

// Codes bytes [0, size) into out, which must hold 2 * size bytes (the worst case: lone zeros). A run of zeros
// becomes 0 and its length, at most 255 per run. Returns the coded length.
uint32_t vx_zero_code_encode(const uint8_t* in, uint32_t size, uint8_t* out);

// Expands coded bytes into out, whose first outStart bytes are already written; the result never passes
// VX_ZERO_CODE_MAX_PACKET bytes in all. Returns the total length written (outStart included), or -1 when the
// coded runs would pass the limit.
int32_t vx_zero_code_expand(const uint8_t* in, int32_t size, uint8_t* out, int32_t outStart);

// Whole packets: the header is copied (the flag cleared on expansion, left to the caller on encoding).
uint32_t vx_zero_code_encode_packet(const uint8_t* packet, uint32_t size, uint8_t* out);
// out holds VX_ZERO_CODE_MAX_PACKET bytes; returns the expanded length, 0 for a packet shorter than its header
// and -1 on overflow.
int32_t vx_zero_code_expand_packet(const uint8_t* packet, int32_t size, uint8_t* out);
