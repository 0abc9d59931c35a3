// Codestream check ahead of the decoding library: main and tile-part headers, the packet order of each tile and
// every packet header, read the way the library reads them, so that no packet it skips or reads claims more bytes
// than its tile holds and no tile-part length promises more than arrived.
#include "vxj2cstreamcheck.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace
{
constexpr uint32_t MARKER_SOC = 0xFF4F;
constexpr uint32_t MARKER_CAP = 0xFF50;
constexpr uint32_t MARKER_SIZ = 0xFF51;
constexpr uint32_t MARKER_COD = 0xFF52;
constexpr uint32_t MARKER_COC = 0xFF53;
constexpr uint32_t MARKER_TLM = 0xFF55;
constexpr uint32_t MARKER_PLM = 0xFF57;
constexpr uint32_t MARKER_PLT = 0xFF58;
constexpr uint32_t MARKER_CPF = 0xFF59;
constexpr uint32_t MARKER_QCD = 0xFF5C;
constexpr uint32_t MARKER_QCC = 0xFF5D;
constexpr uint32_t MARKER_RGN = 0xFF5E;
constexpr uint32_t MARKER_POC = 0xFF5F;
constexpr uint32_t MARKER_PPM = 0xFF60;
constexpr uint32_t MARKER_PPT = 0xFF61;
constexpr uint32_t MARKER_CRG = 0xFF63;
constexpr uint32_t MARKER_COM = 0xFF64;
constexpr uint32_t MARKER_MCT = 0xFF74;
constexpr uint32_t MARKER_MCC = 0xFF75;
constexpr uint32_t MARKER_MCO = 0xFF77;
constexpr uint32_t MARKER_CBD = 0xFF78;
constexpr uint32_t MARKER_SOT = 0xFF90;
constexpr uint32_t MARKER_SOD = 0xFF93;
constexpr uint32_t MARKER_EOC = 0xFFD9;

constexpr uint32_t STYLE_PRECINCTS = 0x01;
constexpr uint32_t STYLE_SOP = 0x02;
constexpr uint32_t STYLE_EPH = 0x04;
constexpr uint32_t BLOCK_LAZY = 0x01;
constexpr uint32_t BLOCK_TERMALL = 0x04;
constexpr uint32_t BLOCK_HT = 0x40;
constexpr uint32_t BLOCK_HT_MIXED = 0x80;
constexpr uint32_t MAX_RESOLUTIONS = 33;
// Coding passes one code-block can have over all layers: 3 per bit-plane of the largest sample depth.
constexpr uint32_t MAX_PASSES_PER_BLOCK = 164;
// Steps of the position-driven progressions, which walk the tile in precinct-sized strides.
constexpr uint64_t MAX_POSITION_STEPS = uint64_t(1) << 24;

uint32_t read16(const uint8_t* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t read32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t ceilDiv(uint32_t a, uint32_t b)
{
    return uint32_t((uint64_t(a) + b - 1) / b);
}

int64_t ceilDivPow2(int64_t a, uint32_t b)
{
    return (a + (int64_t(1) << b) - 1) >> b;
}

int64_t floorDivPow2(int64_t a, uint32_t b)
{
    return a >> b;
}

uint32_t floorLog2(uint32_t a)
{
    uint32_t l = 0;
    while (a > 1)
    {
        a >>= 1;
        ++l;
    }
    return l;
}

struct ComponentCoding
{
    uint32_t precinctStyle = 0;
    uint32_t resolutions = 0;
    uint32_t blockWidth = 0; // exponents
    uint32_t blockHeight = 0;
    uint32_t blockStyle = 0;
    uint8_t precinctWidth[MAX_RESOLUTIONS] = {};
    uint8_t precinctHeight[MAX_RESOLUTIONS] = {};
};

// A progression order change: packets of layers below layerEnd, resolutions and components in the ranges.
struct ProgressionChange
{
    uint32_t resolutionFirst;
    uint32_t componentFirst;
    uint32_t layerEnd;
    uint32_t resolutionEnd;
    uint32_t componentEnd;
    uint32_t order;
};

struct TileCoding
{
    uint32_t style = 0;
    uint32_t progression = 0;
    uint32_t layers = 0;
    std::vector<ComponentCoding> components;
    std::vector<ProgressionChange> changes;
};

struct SizeInfo
{
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t tileWidth = 0, tileHeight = 0, tileX0 = 0, tileY0 = 0;
    uint32_t tilesAcross = 0, tilesDown = 0;
    std::vector<uint8_t> dx, dy;
};

// The library's bit reader over packet headers: a byte after 0xFF gives 7 bits, reads past the end give zeros.
struct BitReader
{
    const uint8_t* start;
    const uint8_t* at;
    const uint8_t* end;
    uint32_t buffer = 0;
    uint32_t count = 0;
    bool ranOut = false;

    BitReader(const uint8_t* data, size_t size) : start(data), at(data), end(data + size) {}

    bool byteIn()
    {
        buffer = (buffer << 8) & 0xFFFF;
        count = buffer == 0xFF00 ? 7 : 8;
        if (at >= end)
        {
            ranOut = true;
            return false;
        }
        buffer |= *at++;
        return true;
    }
    uint32_t bit()
    {
        if (count == 0)
        {
            byteIn();
        }
        --count;
        return (buffer >> count) & 1;
    }
    uint32_t read(uint32_t bits)
    {
        uint32_t value = 0;
        for (int32_t i = int32_t(bits) - 1; i >= 0; --i)
        {
            value |= bit() << i;
        }
        return value;
    }
    bool alignIn()
    {
        if ((buffer & 0xFF) == 0xFF && !byteIn())
        {
            return false;
        }
        count = 0;
        return true;
    }
    size_t used() const { return size_t(at - start); }
};

// Tag tree with the library's node values (999 until known) and decode walk.
class TagTree
{
public:
    void build(uint32_t width, uint32_t height)
    {
        mNodes.clear();
        if (width == 0 || height == 0)
        {
            return;
        }
        std::vector<std::pair<uint32_t, uint32_t>> levels;
        uint32_t w = width;
        uint32_t h = height;
        size_t total = 0;
        for (;;)
        {
            levels.emplace_back(w, h);
            total += size_t(w) * h;
            if (uint64_t(w) * h <= 1)
            {
                break;
            }
            w = (w + 1) / 2;
            h = (h + 1) / 2;
        }
        mNodes.assign(total, Node());
        size_t offset = 0;
        for (size_t level = 0; level + 1 < levels.size(); ++level)
        {
            const uint32_t lw = levels[level].first;
            const uint32_t lh = levels[level].second;
            const size_t next = offset + size_t(lw) * lh;
            const uint32_t pw = levels[level + 1].first;
            for (uint32_t y = 0; y < lh; ++y)
            {
                for (uint32_t x = 0; x < lw; ++x)
                {
                    mNodes[offset + size_t(y) * lw + x].parent = int32_t(next + size_t(y / 2) * pw + x / 2);
                }
            }
            offset = next;
        }
    }
    void reset()
    {
        for (Node& n : mNodes)
        {
            n.value = 999;
            n.low = 0;
        }
    }
    uint32_t decode(BitReader& bits, uint32_t leaf, int32_t threshold)
    {
        int32_t stack[32];
        int32_t depth = 0;
        int32_t node = int32_t(leaf);
        while (mNodes[size_t(node)].parent >= 0 && depth < 32)
        {
            stack[depth++] = node;
            node = mNodes[size_t(node)].parent;
        }
        int32_t low = 0;
        for (;;)
        {
            Node& n = mNodes[size_t(node)];
            if (low > n.low)
            {
                n.low = low;
            }
            else
            {
                low = n.low;
            }
            while (low < threshold && low < n.value)
            {
                if (bits.read(1))
                {
                    n.value = low;
                }
                else
                {
                    ++low;
                }
            }
            n.low = low;
            if (depth == 0)
            {
                break;
            }
            node = stack[--depth];
        }
        return mNodes[size_t(node)].value < threshold ? 1 : 0;
    }
    size_t size() const { return mNodes.size(); }

private:
    struct Node
    {
        int32_t value = 999;
        int32_t low = 0;
        int32_t parent = -1;
    };
    std::vector<Node> mNodes;
};

// What the library carries for a code-block from one layer's packet to the next.
struct BlockState
{
    uint32_t segments = 0;
    uint32_t lengthBits = 0;
    uint32_t lastMaxPasses = 0;
    uint32_t lastPasses = 0;
    uint32_t totalPasses = 0;
};

struct Precinct
{
    uint32_t blocksAcross = 0;
    uint32_t blocksDown = 0;
    size_t firstBlock = 0;
    TagTree inclusion;
    TagTree zeroPlanes;
};

struct Band
{
    bool empty = true;
    std::vector<Precinct> precincts;
};

struct Resolution
{
    uint32_t precinctWidthExp = 0;
    uint32_t precinctHeightExp = 0;
    uint32_t precinctsAcross = 0;
    uint32_t precinctsDown = 0;
    uint32_t bandCount = 0;
    Band bands[3];
};

struct TileComponent
{
    uint32_t dx = 1, dy = 1;
    std::vector<Resolution> resolutions;
};

struct TilePart
{
    size_t sot = 0;       // offset of the SOT marker
    size_t bodyStart = 0; // first byte after SOD
    size_t bodyEnd = 0;   // end of the body as present
    uint32_t psot = 0;    // declared length
    size_t keptBody = 0;  // bytes of the body handed over
    uint32_t tile = 0;
    uint32_t declaredParts = 0; // TNsot as written
    uint32_t handedParts = 0;   // TNsot as handed over
};

struct Tile
{
    bool seen = false;
    uint32_t partsRead = 0;
    uint32_t partsDeclared = 0;
    TileCoding coding;
    std::vector<size_t> parts; // indices into the tile-part list
};
} // namespace

struct VXJ2CStreamCheck::Impl
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    SizeInfo siz;
    uint32_t components = 0;
    TileCoding defaults;
    bool haveCod = false;
    size_t mainHeaderEnd = 0;
    uint64_t packets = 0; // over the tiles walked so far
    std::string error;

    bool fail(const char* text)
    {
        if (error.empty())
        {
            error = text;
        }
        return false;
    }

    bool readSiz(const uint8_t* p, uint32_t length);
    bool readCodingStyle(const uint8_t* p, uint32_t length, ComponentCoding& target, uint32_t style);
    bool readCod(const uint8_t* p, uint32_t length, TileCoding& target);
    bool readCoc(const uint8_t* p, uint32_t length, TileCoding& target);
    bool readPoc(const uint8_t* p, uint32_t length, TileCoding& target);
    bool markerAllowed(uint32_t marker, bool inTile);
    bool packetsOfTile(const Tile& tile, uint32_t tileIndex, const std::vector<TilePart>& parts, uint32_t reduce,
                       size_t& keep);
};

bool VXJ2CStreamCheck::Impl::readSiz(const uint8_t* p, uint32_t length)
{
    if (length < 36)
    {
        return fail("Damaged SIZ segment");
    }
    siz.x1 = read32(p + 2);
    siz.y1 = read32(p + 6);
    siz.x0 = read32(p + 10);
    siz.y0 = read32(p + 14);
    siz.tileWidth = read32(p + 18);
    siz.tileHeight = read32(p + 22);
    siz.tileX0 = read32(p + 26);
    siz.tileY0 = read32(p + 30);
    components = read16(p + 34);
    if (components == 0 || components > 16384 || length != 36 + 3 * components)
    {
        return fail("Damaged SIZ segment");
    }
    if (siz.x0 >= siz.x1 || siz.y0 >= siz.y1 || siz.tileWidth == 0 || siz.tileHeight == 0 || siz.tileX0 > siz.x0 ||
        siz.tileY0 > siz.y0 || uint64_t(siz.tileX0) + siz.tileWidth <= siz.x0 ||
        uint64_t(siz.tileY0) + siz.tileHeight <= siz.y0 || siz.x1 > 0x7FFFFFFF || siz.y1 > 0x7FFFFFFF)
    {
        return fail("Damaged SIZ segment");
    }
    siz.tilesAcross = ceilDiv(siz.x1 - siz.tileX0, siz.tileWidth);
    siz.tilesDown = ceilDiv(siz.y1 - siz.tileY0, siz.tileHeight);
    siz.dx.resize(components);
    siz.dy.resize(components);
    uint64_t sampleBytes = 0;
    for (uint32_t c = 0; c < components; ++c)
    {
        const uint8_t* entry = p + 36 + 3 * c;
        siz.dx[c] = entry[1];
        siz.dy[c] = entry[2];
        if ((entry[0] & 0x7F) + 1 > 31 || siz.dx[c] == 0 || siz.dy[c] == 0)
        {
            return fail("Damaged SIZ segment");
        }
        const uint64_t w = ceilDiv(siz.x1, siz.dx[c]) - ceilDiv(siz.x0, siz.dx[c]);
        const uint64_t h = ceilDiv(siz.y1, siz.dy[c]) - ceilDiv(siz.y0, siz.dy[c]);
        sampleBytes += w * h * 4;
        if (sampleBytes > MAX_SAMPLE_BYTES)
        {
            return fail("JPEG 2000 image too large");
        }
    }
    const uint64_t tiles = uint64_t(siz.tilesAcross) * siz.tilesDown;
    if (tiles * (uint64_t(components) + 4) > MAX_TILE_RECORDS)
    {
        return fail("JPEG 2000 image has too many tiles");
    }
    return true;
}

bool VXJ2CStreamCheck::Impl::readCodingStyle(const uint8_t* p, uint32_t length, ComponentCoding& target, uint32_t style)
{
    if (length < 5)
    {
        return fail("Damaged coding style");
    }
    ComponentCoding c;
    c.precinctStyle = style & STYLE_PRECINCTS;
    c.resolutions = uint32_t(p[0]) + 1;
    c.blockWidth = uint32_t(p[1]) + 2;
    c.blockHeight = uint32_t(p[2]) + 2;
    c.blockStyle = p[3];
    if (c.resolutions > MAX_RESOLUTIONS || c.blockWidth > 10 || c.blockHeight > 10 ||
        c.blockWidth + c.blockHeight > 12 || (c.blockStyle & BLOCK_HT_MIXED) || p[4] > 1)
    {
        return fail("Damaged coding style");
    }
    const uint32_t used = 5 + (c.precinctStyle ? c.resolutions : 0);
    if (length != used)
    {
        return fail("Damaged coding style");
    }
    for (uint32_t r = 0; r < c.resolutions; ++r)
    {
        if (c.precinctStyle)
        {
            const uint8_t v = p[5 + r];
            if (r != 0 && ((v & 0xF) == 0 || (v >> 4) == 0))
            {
                return fail("Damaged coding style");
            }
            c.precinctWidth[r] = v & 0xF;
            c.precinctHeight[r] = v >> 4;
        }
        else
        {
            c.precinctWidth[r] = 15;
            c.precinctHeight[r] = 15;
        }
    }
    target = c;
    return true;
}

bool VXJ2CStreamCheck::Impl::readCod(const uint8_t* p, uint32_t length, TileCoding& target)
{
    if (length < 5)
    {
        return fail("Damaged COD segment");
    }
    const uint32_t style = p[0];
    if (style & ~(STYLE_PRECINCTS | STYLE_SOP | STYLE_EPH))
    {
        return fail("Damaged COD segment");
    }
    if (p[1] > 4)
    {
        return fail("Unknown progression order");
    }
    const uint32_t layers = read16(p + 2);
    if (layers == 0 || p[4] > 1)
    {
        return fail("Damaged COD segment");
    }
    ComponentCoding coding;
    if (!readCodingStyle(p + 5, length - 5, coding, style))
    {
        return false;
    }
    target.style = style;
    target.progression = p[1];
    target.layers = layers;
    // The library gives every component this style, whatever component styles came before.
    target.components.assign(components, coding);
    return true;
}

bool VXJ2CStreamCheck::Impl::readCoc(const uint8_t* p, uint32_t length, TileCoding& target)
{
    const uint32_t indexBytes = components <= 256 ? 1 : 2;
    if (length < indexBytes + 1 || target.components.size() != components)
    {
        return fail("Damaged COC segment");
    }
    const uint32_t component = indexBytes == 1 ? p[0] : read16(p);
    if (component >= components)
    {
        return fail("Damaged COC segment");
    }
    return readCodingStyle(p + indexBytes + 1, length - indexBytes - 1, target.components[component], p[indexBytes]);
}

bool VXJ2CStreamCheck::Impl::readPoc(const uint8_t* p, uint32_t length, TileCoding& target)
{
    const uint32_t indexBytes = components <= 256 ? 1 : 2;
    const uint32_t entry = 5 + 2 * indexBytes;
    const uint32_t count = length / entry;
    if (count == 0 || length % entry != 0 || target.changes.size() + count >= 32)
    {
        return fail("Damaged progression order change");
    }
    for (uint32_t i = 0; i < count; ++i, p += entry)
    {
        ProgressionChange pc;
        pc.resolutionFirst = p[0];
        pc.componentFirst = indexBytes == 1 ? p[1] : read16(p + 1);
        // The library bounds the layers by the coding style read so far, whatever comes later.
        pc.layerEnd = std::min(read16(p + 1 + indexBytes), target.layers);
        pc.resolutionEnd = p[3 + indexBytes];
        pc.componentEnd = std::min(indexBytes == 1 ? p[4 + indexBytes] : read16(p + 4 + indexBytes), components);
        pc.order = p[4 + 2 * indexBytes];
        target.changes.push_back(pc);
    }
    return true;
}

bool VXJ2CStreamCheck::Impl::markerAllowed(uint32_t marker, bool inTile)
{
    switch (marker)
    {
    case MARKER_COD:
    case MARKER_COC:
    case MARKER_QCD:
    case MARKER_QCC:
    case MARKER_RGN:
    case MARKER_COM:
    case MARKER_MCT:
    case MARKER_MCC:
    case MARKER_MCO:
        return true;
    case MARKER_PLT:
        return inTile;
    case MARKER_TLM:
    case MARKER_PLM:
    case MARKER_CRG:
    case MARKER_CBD:
    case MARKER_CAP:
    case MARKER_CPF:
        return !inTile;
    case MARKER_PPM:
    case MARKER_PPT:
        return fail("Packed packet headers are not supported");
    default:
        return fail("Unknown marker in a JPEG 2000 header");
    }
}

VXJ2CStreamCheck::VXJ2CStreamCheck() : mImpl(std::make_unique<Impl>()) {}

VXJ2CStreamCheck::~VXJ2CStreamCheck() = default;

uint32_t VXJ2CStreamCheck::imageWidth() const
{
    return mImpl->siz.x1 - mImpl->siz.x0;
}

uint32_t VXJ2CStreamCheck::imageHeight() const
{
    return mImpl->siz.y1 - mImpl->siz.y0;
}

uint32_t VXJ2CStreamCheck::components() const
{
    return mImpl->components;
}

bool VXJ2CStreamCheck::readMainHeader(const uint8_t* data, size_t size)
{
    Impl& d = *mImpl;
    d = Impl();
    mError.clear();
    d.data = data;
    d.size = size;
    bool ok = true;
    if (!data || size < 4 || read16(data) != MARKER_SOC)
    {
        ok = d.fail("Not a JPEG 2000 codestream");
    }
    size_t at = 2;
    bool first = true;
    while (ok)
    {
        if (at + 4 > size)
        {
            ok = d.fail("JPEG 2000 header cut short");
            break;
        }
        const uint32_t marker = read16(data + at);
        if (marker == MARKER_SOT)
        {
            break;
        }
        const uint32_t length = read16(data + at + 2);
        if (length < 2 || at + 2 + length > size)
        {
            ok = d.fail("JPEG 2000 header cut short");
            break;
        }
        const uint8_t* body = data + at + 4;
        const uint32_t bodyLength = length - 2;
        if (first != (marker == MARKER_SIZ))
        {
            ok = d.fail("Damaged JPEG 2000 header");
        }
        else if (marker == MARKER_SIZ)
        {
            ok = d.readSiz(body, bodyLength);
        }
        else if (marker == MARKER_COD)
        {
            ok = d.readCod(body, bodyLength, d.defaults);
            d.haveCod = true;
        }
        else if (marker == MARKER_COC)
        {
            ok = d.readCoc(body, bodyLength, d.defaults);
        }
        else if (marker == MARKER_POC)
        {
            ok = d.readPoc(body, bodyLength, d.defaults);
        }
        else
        {
            ok = d.markerAllowed(marker, false);
        }
        first = false;
        at += 2 + length;
    }
    if (ok && !d.haveCod)
    {
        ok = d.fail("JPEG 2000 header without a coding style");
    }
    d.mainHeaderEnd = at;
    if (!ok)
    {
        mError = d.error;
    }
    return ok;
}

bool VXJ2CStreamCheck::prepare(uint32_t reduce)
{
    Impl& d = *mImpl;
    mOutData = nullptr;
    mOutSize = 0;
    mChanged = false;
    mCopy.clear();
    if (!d.error.empty() || !d.haveCod)
    {
        mError = d.error.empty() ? "JPEG 2000 header not read" : d.error;
        return false;
    }
    const uint8_t* data = d.data;
    const size_t size = d.size;
    const uint64_t tileCount = uint64_t(d.siz.tilesAcross) * d.siz.tilesDown;
    std::vector<Tile> tiles(static_cast<size_t>(tileCount));
    d.packets = 0;
    std::vector<TilePart> parts;

    // Tile-parts: headers read in full, bodies bounded by the data present. The walk stops at the first thing
    // the library would not take as a tile-part; what follows is not handed over.
    size_t at = d.mainHeaderEnd;
    size_t end = at; // end of what is handed over
    bool ok = true;
    bool keepEoc = false;
    while (ok && at + 12 <= size && read16(data + at) == MARKER_SOT)
    {
        const uint8_t* sot = data + at;
        const uint32_t index = read16(sot + 4);
        const uint32_t psot = read32(sot + 6);
        const uint32_t part = sot[10];
        const uint32_t declared = sot[11];
        if (read16(sot + 2) != 10 || index >= tileCount || (psot != 0 && psot < 14))
        {
            ok = d.fail("Damaged tile-part header");
            break;
        }
        Tile& tile = tiles[index];
        if (part != tile.partsRead || (tile.partsDeclared && part >= tile.partsDeclared) ||
            (declared && part >= declared))
        {
            ok = d.fail("Tile-parts out of order");
            break;
        }
        if (!tile.seen)
        {
            tile.seen = true;
            tile.coding = d.defaults;
        }
        // Tile-part header: markers up to SOD, all within the declared length.
        size_t h = at + 12;
        const size_t declaredEnd = psot ? at + size_t(psot) : std::numeric_limits<size_t>::max();
        bool headerDone = false;
        while (ok && h + 2 <= size)
        {
            const uint32_t marker = read16(data + h);
            if (marker == MARKER_SOD)
            {
                headerDone = true;
                h += 2;
                break;
            }
            if (h + 4 > size)
            {
                break;
            }
            const uint32_t length = read16(data + h + 2);
            if (length < 2)
            {
                ok = d.fail("Damaged tile-part header");
                break;
            }
            if (h + 2 + length > size)
            {
                break;
            }
            const uint8_t* body = data + h + 4;
            if (marker == MARKER_COD)
            {
                ok = d.readCod(body, length - 2, tile.coding);
            }
            else if (marker == MARKER_COC)
            {
                ok = d.readCoc(body, length - 2, tile.coding);
            }
            else if (marker == MARKER_POC)
            {
                ok = d.readPoc(body, length - 2, tile.coding);
            }
            else
            {
                ok = d.markerAllowed(marker, true);
            }
            h += 2 + length;
        }
        if (!ok)
        {
            break;
        }
        if (!headerDone)
        {
            break; // cut short in the header: this tile-part and the rest stay out
        }
        if (h > declaredEnd)
        {
            ok = d.fail("Damaged tile-part header");
            break;
        }
        TilePart tp;
        tp.sot = at;
        tp.bodyStart = h;
        tp.psot = psot;
        tp.tile = index;
        tp.declaredParts = declared;
        tp.handedParts = declared;
        if (psot)
        {
            tp.bodyEnd = std::min(declaredEnd, size);
        }
        else
        {
            tp.bodyEnd = size >= h + 2 && read16(data + size - 2) == MARKER_EOC ? size - 2 : size;
            keepEoc = tp.bodyEnd != size;
        }
        tp.keptBody = tp.bodyEnd - tp.bodyStart;
        tile.parts.push_back(parts.size());
        parts.push_back(tp);
        ++tile.partsRead;
        if (declared)
        {
            tile.partsDeclared = declared;
        }
        end = tp.bodyEnd;
        if (!psot || declaredEnd >= size)
        {
            break;
        }
        at = declaredEnd;
    }
    if (ok && !parts.empty() && parts.back().psot != 0 && parts.back().bodyEnd + 2 <= size &&
        read16(data + parts.back().bodyEnd) == MARKER_EOC)
    {
        keepEoc = true;
    }
    if (ok && parts.empty())
    {
        ok = d.fail("JPEG 2000 codestream without tile data");
    }

    // Packets of each tile: how much of its data the library may be given.
    for (size_t t = 0; ok && t < tiles.size(); ++t)
    {
        if (tiles[t].parts.empty())
        {
            continue;
        }
        for (const ComponentCoding& c : tiles[t].coding.components)
        {
            if (c.resolutions <= reduce)
            {
                ok = d.fail("Discard level beyond the resolutions of the image");
            }
        }
        size_t keep = 0;
        if (ok && d.packetsOfTile(tiles[t], uint32_t(t), parts, reduce, keep))
        {
            for (size_t i : tiles[t].parts)
            {
                TilePart& tp = parts[i];
                const size_t length = tp.bodyEnd - tp.bodyStart;
                tp.keptBody = std::min(length, keep);
                keep -= tp.keptBody;
            }
        }
        else
        {
            ok = false;
        }
    }
    if (!ok)
    {
        mError = d.error;
        return false;
    }

    // A tile whose later tile-parts did not arrive is announced with the parts there are: the library decodes a
    // tile only once it has read as many parts as announced, and fails the whole image at the end of the data.
    for (TilePart& tp : parts)
    {
        const Tile& tile = tiles[tp.tile];
        if (tp.declaredParts != 0 && tile.partsRead < tile.partsDeclared)
        {
            tp.handedParts = tile.partsRead;
        }
    }

    // Hand over the caller's bytes when every tile-part stays as declared; else a copy with the bodies cut and
    // the lengths rewritten to what is there.
    bool same = true;
    for (const TilePart& tp : parts)
    {
        if (tp.psot == 0 || tp.keptBody != tp.bodyEnd - tp.bodyStart || tp.sot + tp.psot != tp.bodyEnd ||
            tp.handedParts != tp.declaredParts)
        {
            same = false;
        }
    }
    if (same)
    {
        mOutData = data;
        mOutSize = end + (keepEoc ? 2 : 0);
        mChanged = mOutSize != size;
        return true;
    }
    mCopy.reserve(size);
    mCopy.insert(mCopy.end(), data, data + d.mainHeaderEnd);
    for (const TilePart& tp : parts)
    {
        const size_t start = mCopy.size();
        mCopy.insert(mCopy.end(), data + tp.sot, data + tp.bodyStart + tp.keptBody);
        const uint32_t length = uint32_t(tp.bodyStart - tp.sot + tp.keptBody);
        uint8_t* field = mCopy.data() + start + 6;
        field[0] = uint8_t(length >> 24);
        field[1] = uint8_t(length >> 16);
        field[2] = uint8_t(length >> 8);
        field[3] = uint8_t(length);
        field[5] = uint8_t(tp.handedParts);
    }
    if (keepEoc)
    {
        mCopy.push_back(0xFF);
        mCopy.push_back(0xD9);
    }
    mOutData = mCopy.data();
    mOutSize = mCopy.size();
    mChanged = true;
    return true;
}

namespace
{
// The layout of one tile as the library builds it for decoding: resolutions, bands, precincts and code-blocks.
struct TileLayout
{
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<TileComponent> components;
    std::vector<BlockState> blocks;
    uint32_t maxResolutions = 0;
    uint64_t maxPrecincts = 0;
    uint64_t packets = 0;
};

uint32_t initialMaxPasses(uint32_t blockStyle, bool first, uint32_t previousMax)
{
    if (blockStyle & BLOCK_TERMALL)
    {
        return 1;
    }
    if (blockStyle & BLOCK_LAZY)
    {
        if (first)
        {
            return 10;
        }
        return (previousMax == 1 || previousMax == 10) ? 2 : 1;
    }
    return 109;
}

uint32_t numberOfPasses(BitReader& bits)
{
    if (!bits.read(1))
    {
        return 1;
    }
    if (!bits.read(1))
    {
        return 2;
    }
    uint32_t n = bits.read(2);
    if (n != 3)
    {
        return 3 + n;
    }
    n = bits.read(5);
    if (n != 31)
    {
        return 6 + n;
    }
    return 37 + bits.read(7);
}

const char* buildLayout(const SizeInfo& siz, const TileCoding& coding, uint32_t tileIndex, TileLayout& layout)
{
    const uint32_t p = tileIndex % siz.tilesAcross;
    const uint32_t q = tileIndex / siz.tilesAcross;
    const uint64_t tx0 = uint64_t(siz.tileX0) + uint64_t(p) * siz.tileWidth;
    const uint64_t ty0 = uint64_t(siz.tileY0) + uint64_t(q) * siz.tileHeight;
    layout.x0 = uint32_t(std::max<uint64_t>(tx0, siz.x0));
    layout.y0 = uint32_t(std::max<uint64_t>(ty0, siz.y0));
    layout.x1 = uint32_t(std::min<uint64_t>(tx0 + siz.tileWidth, siz.x1));
    layout.y1 = uint32_t(std::min<uint64_t>(ty0 + siz.tileHeight, siz.y1));
    if (layout.x0 >= layout.x1 || layout.y0 >= layout.y1)
    {
        return "Damaged tile geometry";
    }
    const size_t componentCount = coding.components.size();
    layout.components.resize(componentCount);
    uint64_t blockCount = 0;
    uint64_t precinctCount = 0;
    for (size_t c = 0; c < componentCount; ++c)
    {
        const ComponentCoding& cc = coding.components[c];
        TileComponent& tc = layout.components[c];
        tc.dx = siz.dx[c];
        tc.dy = siz.dy[c];
        const int64_t cx0 = ceilDiv(layout.x0, tc.dx);
        const int64_t cy0 = ceilDiv(layout.y0, tc.dy);
        const int64_t cx1 = ceilDiv(layout.x1, tc.dx);
        const int64_t cy1 = ceilDiv(layout.y1, tc.dy);
        tc.resolutions.resize(cc.resolutions);
        layout.maxResolutions = std::max(layout.maxResolutions, cc.resolutions);
        for (uint32_t r = 0; r < cc.resolutions; ++r)
        {
            Resolution& res = tc.resolutions[r];
            const uint32_t level = cc.resolutions - 1 - r;
            const int64_t rx0 = ceilDivPow2(cx0, level);
            const int64_t ry0 = ceilDivPow2(cy0, level);
            const int64_t rx1 = ceilDivPow2(cx1, level);
            const int64_t ry1 = ceilDivPow2(cy1, level);
            const uint32_t pdx = cc.precinctWidth[r];
            const uint32_t pdy = cc.precinctHeight[r];
            res.precinctWidthExp = pdx;
            res.precinctHeightExp = pdy;
            const int64_t startX = floorDivPow2(rx0, pdx) << pdx;
            const int64_t startY = floorDivPow2(ry0, pdy) << pdy;
            const int64_t endX = ceilDivPow2(rx1, pdx) << pdx;
            const int64_t endY = ceilDivPow2(ry1, pdy) << pdy;
            if (endX > 0x7FFFFFFF || endY > 0x7FFFFFFF)
            {
                return "Damaged tile geometry";
            }
            res.precinctsAcross = rx0 == rx1 ? 0 : uint32_t((endX - startX) >> pdx);
            res.precinctsDown = ry0 == ry1 ? 0 : uint32_t((endY - startY) >> pdy);
            const uint64_t precincts = uint64_t(res.precinctsAcross) * res.precinctsDown;
            layout.maxPrecincts = std::max(layout.maxPrecincts, precincts);
            layout.packets += precincts * coding.layers;
            int64_t groupX = startX;
            int64_t groupY = startY;
            uint32_t groupWidthExp = pdx;
            uint32_t groupHeightExp = pdy;
            res.bandCount = 1;
            if (r != 0)
            {
                groupX = ceilDivPow2(startX, 1);
                groupY = ceilDivPow2(startY, 1);
                if (pdx == 0 || pdy == 0)
                {
                    return "Damaged coding style";
                }
                groupWidthExp = pdx - 1;
                groupHeightExp = pdy - 1;
                res.bandCount = 3;
            }
            const uint32_t blockWidthExp = std::min(cc.blockWidth, groupWidthExp);
            const uint32_t blockHeightExp = std::min(cc.blockHeight, groupHeightExp);
            for (uint32_t b = 0; b < res.bandCount; ++b)
            {
                Band& band = res.bands[b];
                int64_t bx0, by0, bx1, by1;
                if (r == 0)
                {
                    bx0 = rx0;
                    by0 = ry0;
                    bx1 = rx1;
                    by1 = ry1;
                }
                else
                {
                    const int64_t xb = (b + 1) & 1;
                    const int64_t yb = ((b + 1) >> 1) & 1;
                    bx0 = ceilDivPow2(cx0 - (xb << level), level + 1);
                    by0 = ceilDivPow2(cy0 - (yb << level), level + 1);
                    bx1 = ceilDivPow2(cx1 - (xb << level), level + 1);
                    by1 = ceilDivPow2(cy1 - (yb << level), level + 1);
                }
                band.empty = bx1 - bx0 == 0 || by1 - by0 == 0;
                precinctCount += precincts;
                if (precinctCount > VXJ2CStreamCheck::MAX_CODE_BLOCKS_PER_TILE)
                {
                    return "JPEG 2000 tile too complex";
                }
                band.precincts.resize(size_t(precincts));
                for (uint32_t k = 0; k < precincts; ++k)
                {
                    Precinct& prc = band.precincts[k];
                    const int64_t gx0 = groupX + (int64_t(k % res.precinctsAcross) << groupWidthExp);
                    const int64_t gy0 = groupY + (int64_t(k / res.precinctsAcross) << groupHeightExp);
                    const int64_t px0 = std::max(gx0, bx0);
                    const int64_t py0 = std::max(gy0, by0);
                    const int64_t px1 = std::min(gx0 + (int64_t(1) << groupWidthExp), bx1);
                    const int64_t py1 = std::min(gy0 + (int64_t(1) << groupHeightExp), by1);
                    const int64_t across = (ceilDivPow2(px1, blockWidthExp) << blockWidthExp) -
                                           (floorDivPow2(px0, blockWidthExp) << blockWidthExp);
                    const int64_t down = (ceilDivPow2(py1, blockHeightExp) << blockHeightExp) -
                                         (floorDivPow2(py0, blockHeightExp) << blockHeightExp);
                    if (across < 0 || down < 0)
                    {
                        return "Damaged tile geometry";
                    }
                    prc.blocksAcross = uint32_t(across >> blockWidthExp);
                    prc.blocksDown = uint32_t(down >> blockHeightExp);
                    prc.firstBlock = size_t(blockCount);
                    blockCount += uint64_t(prc.blocksAcross) * prc.blocksDown;
                    if (blockCount > VXJ2CStreamCheck::MAX_CODE_BLOCKS_PER_TILE)
                    {
                        return "JPEG 2000 tile too complex";
                    }
                    if (!band.empty)
                    {
                        prc.inclusion.build(prc.blocksAcross, prc.blocksDown);
                        prc.zeroPlanes.build(prc.blocksAcross, prc.blocksDown);
                    }
                }
            }
        }
    }
    // The library keeps a flag for every layer, resolution, component and precinct slot of the tile.
    const uint64_t slots = (uint64_t(coding.layers) + 1) * layout.maxResolutions * componentCount *
                           std::max<uint64_t>(layout.maxPrecincts, 1);
    if (layout.packets > VXJ2CStreamCheck::MAX_PACKETS || slots > VXJ2CStreamCheck::MAX_PACKETS * 4)
    {
        return "JPEG 2000 tile too complex";
    }
    layout.blocks.resize(size_t(blockCount));
    return nullptr;
}

// One tile's packets in the library's order, each read as the library reads it.
class PacketWalk
{
public:
    PacketWalk(const TileCoding& coding, TileLayout& layout, const uint8_t* data, size_t size, uint32_t reduce)
        : mCoding(coding), mLayout(layout), mData(data), mSize(size), mReduce(reduce)
    {
    }

    // False with an error when the library would fail or could not be handed the tile safely; else the bytes
    // of the tile's data the library may see.
    bool run(size_t& keep, const char*& error);

private:
    enum class Step
    {
        Next,
        Stop,
        Fail
    };

    Step packet(uint32_t layer, uint32_t resolution, uint32_t component, uint32_t precinct);
    Step cut(size_t at, bool skipped);
    uint32_t neededResolutions() const;
    bool visit(uint32_t layer, uint32_t resolution, uint32_t component, uint32_t precinct, Step& step);
    bool positionPrecinct(uint32_t component, uint32_t resolution, uint32_t x, uint32_t y, uint32_t& precinct);
    void stepFor(uint32_t first, uint32_t last, uint32_t& dx, uint32_t& dy) const;

    const TileCoding& mCoding;
    TileLayout& mLayout;
    const uint8_t* mData;
    size_t mSize;
    uint32_t mReduce;
    size_t mAt = 0;
    size_t mKeep = 0;
    // End of the last packet the decode reads; packets of dropped resolutions after it need not be handed over.
    size_t mNeededEnd = 0;
    bool mSawSkipped = false;
    const char* mError = nullptr;
    std::vector<uint8_t> mSeen;
    uint64_t mStepsLeft = MAX_POSITION_STEPS;

    struct Segment
    {
        uint32_t maxPasses;
        uint32_t passes;
    };
    struct Included
    {
        BlockState* block;
        uint32_t passes;
        Segment last;
        uint32_t lastIndex;
    };
    std::vector<Included> mIncluded;
};

bool PacketWalk::visit(uint32_t layer, uint32_t resolution, uint32_t component, uint32_t precinct, Step& step)
{
    const uint64_t stepC = std::max<uint64_t>(mLayout.maxPrecincts, 1);
    const uint64_t stepR = stepC * mLayout.components.size();
    const uint64_t stepL = stepR * mLayout.maxResolutions;
    const uint64_t index = layer * stepL + resolution * stepR + component * stepC + precinct;
    if (index >= mSeen.size())
    {
        mError = "Damaged packet order";
        step = Step::Fail;
        return false;
    }
    if (mSeen[size_t(index)])
    {
        step = Step::Next;
        return true;
    }
    mSeen[size_t(index)] = 1;
    step = packet(layer, resolution, component, precinct);
    return step == Step::Next;
}

PacketWalk::Step PacketWalk::packet(uint32_t layer, uint32_t resolution, uint32_t component, uint32_t precinct)
{
    TileComponent& tc = mLayout.components[component];
    Resolution& res = tc.resolutions[resolution];
    if (precinct >= uint64_t(res.precinctsAcross) * res.precinctsDown)
    {
        mError = "Damaged packet order";
        return Step::Fail;
    }
    const uint32_t blockStyle = mCoding.components[component].blockStyle;
    // Packets of the resolutions this decode drops are skipped by the library without the bounds its reading
    // path keeps, so one of them may never reach past the tile's data.
    const uint32_t needed = mCoding.components[component].resolutions - mReduce;
    const bool skipped = resolution >= needed;

    if (layer == 0)
    {
        for (uint32_t b = 0; b < res.bandCount; ++b)
        {
            Band& band = res.bands[b];
            if (band.empty)
            {
                continue;
            }
            Precinct& prc = band.precincts[precinct];
            prc.inclusion.reset();
            prc.zeroPlanes.reset();
            const size_t count = size_t(prc.blocksAcross) * prc.blocksDown;
            for (size_t i = 0; i < count; ++i)
            {
                mLayout.blocks[prc.firstBlock + i] = BlockState();
            }
        }
    }

    const size_t start = mAt;
    size_t header = mAt;
    if ((mCoding.style & STYLE_SOP) && mSize - header >= 6 && mData[header] == 0xFF && mData[header + 1] == 0x91)
    {
        header += 6;
    }
    BitReader bits(mData + header, mSize - header);
    uint64_t body = 0;
    mIncluded.clear();
    if (bits.read(1))
    {
        for (uint32_t b = 0; b < res.bandCount; ++b)
        {
            Band& band = res.bands[b];
            if (band.empty)
            {
                continue;
            }
            Precinct& prc = band.precincts[precinct];
            const uint32_t count = prc.blocksAcross * prc.blocksDown;
            for (uint32_t k = 0; k < count; ++k)
            {
                BlockState& block = mLayout.blocks[prc.firstBlock + k];
                const uint32_t included =
                    block.segments == 0 ? prc.inclusion.decode(bits, k, int32_t(layer + 1)) : bits.read(1);
                if (!included)
                {
                    continue;
                }
                if (block.segments == 0)
                {
                    int32_t zero = 0;
                    while (!prc.zeroPlanes.decode(bits, k, zero))
                    {
                        ++zero;
                    }
                    block.lengthBits = 3;
                }
                const uint32_t passes = numberOfPasses(bits);
                uint32_t increment = 0;
                while (bits.read(1))
                {
                    ++increment;
                    if (increment > 64)
                    {
                        break;
                    }
                }
                block.lengthBits += increment;
                if (block.totalPasses + passes > MAX_PASSES_PER_BLOCK || block.lengthBits > 64)
                {
                    mError = "Damaged packet header";
                    return Step::Fail;
                }
                uint32_t segmentIndex = 0;
                Segment segment{};
                if (block.segments == 0)
                {
                    segment = Segment{initialMaxPasses(blockStyle, true, 0), 0};
                }
                else
                {
                    segmentIndex = block.segments - 1;
                    segment = Segment{block.lastMaxPasses, block.lastPasses};
                    if (segment.passes == segment.maxPasses)
                    {
                        ++segmentIndex;
                        segment = Segment{initialMaxPasses(blockStyle, false, segment.maxPasses), 0};
                    }
                }
                int32_t left = int32_t(passes);
                do
                {
                    uint32_t fresh;
                    if (blockStyle & BLOCK_HT)
                    {
                        fresh = segmentIndex == 0 ? 1 : uint32_t(left);
                    }
                    else
                    {
                        fresh = uint32_t(std::min(int32_t(segment.maxPasses - segment.passes), left));
                    }
                    const uint32_t lengthBits = block.lengthBits + floorLog2(fresh);
                    if (lengthBits > 32)
                    {
                        mError = "Damaged packet header";
                        return Step::Fail;
                    }
                    body += bits.read(lengthBits);
                    segment.passes += fresh;
                    left -= int32_t(fresh);
                    if (left > 0)
                    {
                        ++segmentIndex;
                        segment = Segment{initialMaxPasses(blockStyle, false, segment.maxPasses), 0};
                    }
                } while (left > 0);
                mIncluded.push_back(Included{&block, passes, segment, segmentIndex});
            }
        }
        if (!bits.alignIn())
        {
            return cut(start, skipped);
        }
    }
    else
    {
        bits.alignIn();
    }
    size_t headerEnd = header + bits.used();
    if (bits.ranOut)
    {
        // The header itself is cut short: the library is given nothing from this packet on.
        return cut(start, skipped);
    }
    if (mCoding.style & STYLE_EPH)
    {
        if (mSize - headerEnd < 2)
        {
            return cut(start, skipped);
        }
        if (mData[headerEnd] != 0xFF || mData[headerEnd + 1] != 0x92)
        {
            mError = "Damaged packet header";
            return Step::Fail;
        }
        headerEnd += 2;
    }
    if (body > mSize - headerEnd)
    {
        // Data cut short inside this packet: the reading path stops at the end of the data, the skipping path
        // must not see the packet at all.
        return skipped ? cut(start, true) : cut(mSize, false);
    }
    for (const Included& inc : mIncluded)
    {
        inc.block->segments = inc.lastIndex + 1;
        inc.block->lastMaxPasses = inc.last.maxPasses;
        inc.block->lastPasses = inc.last.passes;
        inc.block->totalPasses += inc.passes;
    }
    mAt = headerEnd + size_t(body);
    if (skipped)
    {
        mSawSkipped = true;
    }
    else
    {
        mNeededEnd = mAt;
    }
    return Step::Next;
}

PacketWalk::Step PacketWalk::cut(size_t at, bool skipped)
{
    // Without EPH markers the library reads missing packets as empty, so the data can end with the last packet
    // the decode reads; with them every packet must be there.
    mKeep = skipped && !(mCoding.style & STYLE_EPH) ? mNeededEnd : at;
    if (skipped)
    {
        mSawSkipped = true;
    }
    return Step::Stop;
}

uint32_t PacketWalk::neededResolutions() const
{
    uint32_t needed = 0;
    for (const ComponentCoding& c : mCoding.components)
    {
        needed = std::max(needed, c.resolutions - mReduce);
    }
    return needed;
}

void PacketWalk::stepFor(uint32_t first, uint32_t last, uint32_t& dx, uint32_t& dy) const
{
    dx = 0;
    dy = 0;
    for (uint32_t c = first; c < last; ++c)
    {
        const TileComponent& tc = mLayout.components[c];
        const uint32_t resolutions = uint32_t(tc.resolutions.size());
        for (uint32_t r = 0; r < resolutions; ++r)
        {
            const Resolution& res = tc.resolutions[r];
            const uint32_t sx = res.precinctWidthExp + resolutions - 1 - r;
            const uint32_t sy = res.precinctHeightExp + resolutions - 1 - r;
            if (sx < 32 && tc.dx <= std::numeric_limits<uint32_t>::max() / (1u << sx))
            {
                const uint32_t v = tc.dx * (1u << sx);
                dx = dx ? std::min(dx, v) : v;
            }
            if (sy < 32 && tc.dy <= std::numeric_limits<uint32_t>::max() / (1u << sy))
            {
                const uint32_t v = tc.dy * (1u << sy);
                dy = dy ? std::min(dy, v) : v;
            }
        }
    }
}

bool PacketWalk::positionPrecinct(uint32_t component, uint32_t resolution, uint32_t x, uint32_t y, uint32_t& precinct)
{
    const TileComponent& tc = mLayout.components[component];
    const uint32_t resolutions = uint32_t(tc.resolutions.size());
    if (resolution >= resolutions)
    {
        return false;
    }
    const Resolution& res = tc.resolutions[resolution];
    const uint32_t level = resolutions - 1 - resolution;
    const uint32_t dx = tc.dx;
    const uint32_t dy = tc.dy;
    if (level >= 32 || ((dx << level) >> level) != dx || ((dy << level) >> level) != dy)
    {
        return false;
    }
    if ((dx << level) > 0x7FFFFFFFu || (dy << level) > 0x7FFFFFFFu)
    {
        return false;
    }
    const uint32_t trx0 = ceilDiv(mLayout.x0, dx << level);
    const uint32_t try0 = ceilDiv(mLayout.y0, dy << level);
    const uint32_t trx1 = ceilDiv(mLayout.x1, dx << level);
    const uint32_t try1 = ceilDiv(mLayout.y1, dy << level);
    const uint32_t rpx = res.precinctWidthExp + level;
    const uint32_t rpy = res.precinctHeightExp + level;
    if (rpx >= 31 || ((dx << rpx) >> rpx) != dx || rpy >= 31 || ((dy << rpy) >> rpy) != dy)
    {
        return false;
    }
    if (!((y % (dy << rpy) == 0) || (y == mLayout.y0 && ((try0 << level) % (1u << rpy)))))
    {
        return false;
    }
    if (!((x % (dx << rpx) == 0) || (x == mLayout.x0 && ((trx0 << level) % (1u << rpx)))))
    {
        return false;
    }
    if (res.precinctsAcross == 0 || res.precinctsDown == 0 || trx0 == trx1 || try0 == try1)
    {
        return false;
    }
    const uint32_t prci = (ceilDiv(x, dx << level) >> res.precinctWidthExp) - (trx0 >> res.precinctWidthExp);
    const uint32_t prcj = (ceilDiv(y, dy << level) >> res.precinctHeightExp) - (try0 >> res.precinctHeightExp);
    precinct = prci + prcj * res.precinctsAcross;
    return true;
}

bool PacketWalk::run(size_t& keep, const char*& error)
{
    const uint32_t layers = mCoding.layers;
    const uint32_t components = uint32_t(mLayout.components.size());
    const uint32_t maxRes = mLayout.maxResolutions;
    const uint64_t slots = (uint64_t(layers) + 1) * maxRes * components * std::max<uint64_t>(mLayout.maxPrecincts, 1);
    mSeen.assign(size_t(slots), 0);
    mKeep = mSize;
    Step step = Step::Next;

    // The progressions in force: the coding style's over everything, or the tile's list of changes, which share
    // one record of the packets already seen.
    std::vector<ProgressionChange> progressions = mCoding.changes;
    const bool changed = !progressions.empty();
    if (!changed)
    {
        progressions.push_back(ProgressionChange{0, 0, layers, maxRes, components, mCoding.progression});
    }
    // Resolution-first orders put every packet the decode drops after the ones it reads; with EPH markers the
    // library needs them all, so they are walked too.
    const uint32_t lastNeeded = (changed || (mCoding.style & STYLE_EPH)) ? 256 : neededResolutions();

    auto precincts = [&](uint32_t c, uint32_t r) -> uint32_t
    {
        const Resolution& res = mLayout.components[c].resolutions[r];
        return res.precinctsAcross * res.precinctsDown;
    };
    auto tick = [&]() -> bool
    {
        if (mStepsLeft-- == 0)
        {
            mError = "JPEG 2000 tile too complex";
            step = Step::Fail;
            return false;
        }
        return true;
    };

    bool going = true;
    for (const ProgressionChange& pc : progressions)
    {
        if (!going)
        {
            break;
        }
        if (pc.componentFirst >= components || pc.componentEnd > components)
        {
            mError = "Damaged progression order change";
            step = Step::Fail;
            break;
        }
        auto layersAt = [&](uint32_t r, uint32_t c, uint32_t p) -> bool
        {
            for (uint32_t l = 0; l < pc.layerEnd; ++l)
            {
                if (!visit(l, r, c, p, step))
                {
                    return false;
                }
            }
            return true;
        };
        auto resolutionsOf = [&](uint32_t c)
        { return std::min<uint32_t>(pc.resolutionEnd, uint32_t(mLayout.components[c].resolutions.size())); };

        switch (pc.order)
        {
        case 0: // layer, resolution, component, position
            for (uint32_t l = 0; going && l < pc.layerEnd; ++l)
            {
                for (uint32_t r = pc.resolutionFirst; going && r < pc.resolutionEnd; ++r)
                {
                    for (uint32_t c = pc.componentFirst; going && c < pc.componentEnd; ++c)
                    {
                        going = tick();
                        for (uint32_t p = 0; going && r < resolutionsOf(c) && p < precincts(c, r); ++p)
                        {
                            going = visit(l, r, c, p, step);
                        }
                    }
                }
            }
            break;
        case 1: // resolution, layer, component, position
            for (uint32_t r = pc.resolutionFirst; going && r < pc.resolutionEnd; ++r)
            {
                if (r >= lastNeeded)
                {
                    mSawSkipped = true;
                    break;
                }
                for (uint32_t l = 0; going && l < pc.layerEnd; ++l)
                {
                    for (uint32_t c = pc.componentFirst; going && c < pc.componentEnd; ++c)
                    {
                        going = tick();
                        for (uint32_t p = 0; going && r < resolutionsOf(c) && p < precincts(c, r); ++p)
                        {
                            going = visit(l, r, c, p, step);
                        }
                    }
                }
            }
            break;
        case 2: // resolution, position, component, layer
        case 3: // position, component, resolution, layer
        {
            uint32_t dx = 0;
            uint32_t dy = 0;
            stepFor(0, components, dx, dy);
            if (dx == 0 || dy == 0)
            {
                going = false;
                break;
            }
            const bool resolutionFirst = pc.order == 2;
            const uint32_t outerFirst = resolutionFirst ? pc.resolutionFirst : 0;
            const uint32_t outerEnd = resolutionFirst ? pc.resolutionEnd : 1;
            for (uint32_t r0 = outerFirst; going && r0 < outerEnd; ++r0)
            {
                if (resolutionFirst && r0 >= lastNeeded)
                {
                    mSawSkipped = true;
                    break;
                }
                for (uint32_t y = mLayout.y0; going && y < mLayout.y1; y += dy - (y % dy))
                {
                    for (uint32_t x = mLayout.x0; going && x < mLayout.x1; x += dx - (x % dx))
                    {
                        for (uint32_t c = pc.componentFirst; going && c < pc.componentEnd; ++c)
                        {
                            const uint32_t rFirst = resolutionFirst ? r0 : pc.resolutionFirst;
                            const uint32_t rEnd = resolutionFirst ? r0 + 1 : resolutionsOf(c);
                            for (uint32_t r = rFirst; going && r < rEnd; ++r)
                            {
                                uint32_t p = 0;
                                going = tick();
                                if (going && positionPrecinct(c, r, x, y, p))
                                {
                                    going = layersAt(r, c, p);
                                }
                            }
                        }
                    }
                }
            }
            break;
        }
        case 4: // component, position, resolution, layer
            for (uint32_t c = pc.componentFirst; going && c < pc.componentEnd; ++c)
            {
                uint32_t dx = 0;
                uint32_t dy = 0;
                stepFor(c, c + 1, dx, dy);
                if (dx == 0 || dy == 0)
                {
                    going = false;
                    break;
                }
                for (uint32_t y = mLayout.y0; going && y < mLayout.y1; y += dy - (y % dy))
                {
                    for (uint32_t x = mLayout.x0; going && x < mLayout.x1; x += dx - (x % dx))
                    {
                        for (uint32_t r = pc.resolutionFirst; going && r < resolutionsOf(c); ++r)
                        {
                            uint32_t p = 0;
                            going = tick();
                            if (going && positionPrecinct(c, r, x, y, p))
                            {
                                going = layersAt(r, c, p);
                            }
                        }
                    }
                }
            }
            break;
        default:
            mError = "Unknown progression order";
            step = Step::Fail;
            going = false;
            break;
        }
    }
    if (step == Step::Fail)
    {
        error = mError ? mError : "Damaged packet header";
        return false;
    }
    if (step == Step::Stop)
    {
        keep = mKeep;
    }
    else
    {
        keep = mSawSkipped && !(mCoding.style & STYLE_EPH) ? mNeededEnd : mSize;
    }
    return true;
}
} // namespace

bool VXJ2CStreamCheck::Impl::packetsOfTile(const Tile& tile, uint32_t tileIndex, const std::vector<TilePart>& parts,
                                           uint32_t reduce, size_t& keep)
{
    TileLayout layout;
    if (const char* problem = buildLayout(siz, tile.coding, tileIndex, layout))
    {
        return fail(problem);
    }
    packets += layout.packets;
    if (packets > VXJ2CStreamCheck::MAX_PACKETS)
    {
        return fail("JPEG 2000 image too complex");
    }
    // The library reads a tile's parts as one run of bytes.
    std::vector<uint8_t> joined;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    if (tile.parts.size() == 1)
    {
        const TilePart& tp = parts[tile.parts[0]];
        bytes = data + tp.bodyStart;
        length = tp.bodyEnd - tp.bodyStart;
    }
    else
    {
        for (size_t i : tile.parts)
        {
            joined.insert(joined.end(), data + parts[i].bodyStart, data + parts[i].bodyEnd);
        }
        bytes = joined.data();
        length = joined.size();
    }
    PacketWalk walk(tile.coding, layout, bytes, length, reduce);
    const char* problem = nullptr;
    if (!walk.run(keep, problem))
    {
        return fail(problem);
    }
    return true;
}
