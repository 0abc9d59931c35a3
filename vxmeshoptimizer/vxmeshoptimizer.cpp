// Vertex welding, index remapping and vertex-cache ordering on raw vertex and index arrays.
#include "vxmeshoptimizer.h"

#include "vxerror.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

void remapVertexBuffer(void* destination, const void* source, size_t vertex_count, const uint32_t* remap,
                       size_t element_size)
{
    auto* dst = static_cast<unsigned char*>(destination);
    const auto* src = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < vertex_count; ++i)
    {
        if (remap[i] != NO_SLOT)
        {
            std::memcpy(dst + size_t(remap[i]) * element_size, src + i * element_size, element_size);
        }
    }
}
} // namespace

size_t VXMeshOptimizer::generateRemapMultiU16(uint32_t* remap, const uint16_t* indices, size_t index_count,
                                              const float* positions, const float* normals, const float* tex_coords,
                                              size_t vertex_count)
{
    std::vector<uint32_t> wide(index_count);
    size_t out_of_range = 0;
    for (size_t i = 0; i < index_count; ++i)
    {
        const uint32_t index = indices[i];
        if (index >= vertex_count)
        {
            ++out_of_range;
            wide[i] = 0;
        }
        else
        {
            wide[i] = index;
        }
    }
    if (out_of_range > 0)
    {
        VX_WARNS() << out_of_range << " indices are out of range." << VX_ENDL;
    }

    const Stream streams[] = {
        {positions, sizeof(float) * 3, sizeof(float) * 4},
        {normals, sizeof(float) * 3, sizeof(float) * 4},
        {tex_coords, sizeof(float) * 2, sizeof(float) * 2},
    };
    return generateRemapMulti(remap, wide.data(), index_count, vertex_count, streams, 3);
}

size_t VXMeshOptimizer::generateRemapMulti(uint32_t* remap, const uint32_t* indices, size_t index_count,
                                           size_t vertex_count, const Stream* streams, size_t stream_count)
{
    if (vertex_count == 0)
    {
        return 0;
    }
    // The optimiser takes triangle lists only and stops the process on anything else.
    if (index_count % 3 != 0)
    {
        VX_WARNS() << "Vertex remap needs whole triangles, got " << index_count << " indices" << VX_ENDL;
        return 0;
    }
    std::vector<meshopt_Stream> meshopt_streams(stream_count);
    for (size_t i = 0; i < stream_count; ++i)
    {
        meshopt_streams[i] = {streams[i].data, streams[i].size, streams[i].stride};
    }
    return meshopt_generateVertexRemapMulti(remap, indices, index_count, vertex_count, meshopt_streams.data(),
                                            stream_count);
}

void VXMeshOptimizer::remapIndexBufferU16(uint16_t* destination, const uint16_t* indices, size_t index_count,
                                          const uint32_t* remap)
{
    for (size_t i = 0; i < index_count; ++i)
    {
        destination[i] = static_cast<uint16_t>(remap[indices[i]]);
    }
}

void VXMeshOptimizer::remapVertexBuffer16(void* destination, const void* source, size_t vertex_count,
                                          const uint32_t* remap)
{
    remapVertexBuffer(destination, source, vertex_count, remap, 16);
}

void VXMeshOptimizer::remapVertexBuffer8(void* destination, const void* source, size_t vertex_count,
                                         const uint32_t* remap)
{
    remapVertexBuffer(destination, source, vertex_count, remap, 8);
}

void VXMeshOptimizer::optimizeVertexCache(uint32_t* destination, const uint32_t* indices, size_t index_count,
                                          size_t vertex_count)
{
    if (index_count == 0 || index_count % 3 != 0)
    {
        // Not a triangle list: nothing to reorder, the order stays as it was.
        if (destination != indices)
        {
            std::copy(indices, indices + index_count, destination);
        }
        return;
    }
    meshopt_optimizeVertexCache(destination, indices, index_count, vertex_count);
}
