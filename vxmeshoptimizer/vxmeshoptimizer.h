// Vertex welding, index remapping and vertex-cache ordering on raw vertex and index arrays.
#pragma once

#include <cstddef>
#include <cstdint>

// The geometry code keeps its vertices in 16-byte four-float slots and its texture coordinates in
// 8-byte pairs; these helpers take them as plain floats so that this library stays below the math types.
class VXMeshOptimizer
{
public:
    // One vertex attribute stream for the multi-stream remap: `size` bytes of each element are compared,
    // elements are `stride` bytes apart.
    struct Stream
    {
        const void* data;
        size_t size;
        size_t stride;
    };

    // Builds a remap table over positions (12 bytes compared, 16-byte stride), normals (12 bytes,
    // 16-byte stride) and texture coordinates (8 bytes, 8-byte stride). Indices at or above the vertex
    // count are read as 0 (with a warning). Vertices equal in all three streams share one new number,
    // numbered in order of first use through the index list; vertices no index uses get 0xFFFFFFFF.
    // `remap` holds `vertex_count` entries. Returns the number of distinct vertices.
    static size_t generateRemapMultiU16(uint32_t* remap, const uint16_t* indices, size_t index_count,
                                        const float* positions, const float* normals, const float* tex_coords,
                                        size_t vertex_count);

    // Any set of streams; `indices` may be null, when every vertex is used once in order (index_count
    // must then equal vertex_count). `remap` holds `vertex_count` entries.
    static size_t generateRemapMulti(uint32_t* remap, const uint32_t* indices, size_t index_count, size_t vertex_count,
                                     const Stream* streams, size_t stream_count);

    // Every index replaced by its table entry.
    static void remapIndexBufferU16(uint16_t* destination, const uint16_t* indices, size_t index_count,
                                    const uint32_t* remap);

    // Every 16- or 8-byte source element copied to the slot its table entry names; elements without a
    // slot (0xFFFFFFFF) are dropped.
    static void remapVertexBuffer16(void* destination, const void* source, size_t vertex_count, const uint32_t* remap);
    static void remapVertexBuffer8(void* destination, const void* source, size_t vertex_count, const uint32_t* remap);

    // Reorders a triangle list for the post-transform vertex cache. `destination` may not alias `indices`.
    static void optimizeVertexCache(uint32_t* destination, const uint32_t* indices, size_t index_count,
                                    size_t vertex_count);
};
