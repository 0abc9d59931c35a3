// Fuzzes filling parameter blocks from structured data and writing them back.
#include "vxfuzzcommon.h"
#include "vxsdparam.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace VXInitParam;

namespace
{
// Turns bytes into a structured-data value whose keys are mostly names the blocks below know.
class ValueBuilder
{
public:
    ValueBuilder(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    VXSD value(int depth)
    {
        const uint8_t op = next();
        switch (op % 8)
        {
        case 0:
        case 1:
        {
            if (depth > 12)
            {
                return VXSD();
            }
            VXSD result = VXSD::emptyMap();
            const int count = next() % 6;
            for (int i = 0; i < count && more(); ++i)
            {
                result[std::string_view(key())] = value(depth + 1);
            }
            return result;
        }
        case 2:
        {
            if (depth > 12)
            {
                return VXSD();
            }
            VXSD result = VXSD::emptyArray();
            const int count = next() % 6;
            for (int i = 0; i < count && more(); ++i)
            {
                result.append(value(depth + 1));
            }
            return result;
        }
        case 3:
            return VXSD(int32_t(uint32_t(next()) << 24 | uint32_t(next()) << 16 | uint32_t(next()) << 8 | next()));
        case 4:
        {
            std::string text;
            const int length = next() % 12;
            for (int i = 0; i < length; ++i)
            {
                text.push_back(char(next()));
            }
            return VXSD(text);
        }
        case 5:
            return VXSD(double(int8_t(next())) / 3.0);
        case 6:
            return VXSD();
        default:
            return VXSD(bool(next() & 1));
        }
    }

    bool more() const { return mPos < mSize; }

private:
    uint8_t next() { return mPos < mSize ? mData[mPos++] : 0; }
    std::string key()
    {
        static const char* const sKeys[] = {"name",     "count", "align",  "cells",  "cell",  "width",
                                            "label",    "mode",  "number", "text",   "value", "old",
                                            "children", "leaf",  "",       "unknown"};
        return sKeys[next() % (sizeof(sKeys) / sizeof(sKeys[0]))];
    }

    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

enum class Align
{
    Left,
    Right
};
} // namespace

namespace VXInitParam
{
template <>
struct TypeValues<Align> : TypeValuesHelper<Align, TypeValues<Align>>
{
    static void declareNames(NameTable& names)
    {
        names.declare("left", Align::Left);
        names.declare("right", Align::Right);
    }
};
} // namespace VXInitParam

namespace
{
struct FuzzCell : Block<FuzzCell>
{
    Optional<int32_t> width{"width"};
    Optional<std::string> label{"label"};
};

struct FuzzMode : ChoiceBlock<FuzzMode>
{
    Alternative<int32_t> number{"number"};
    Alternative<std::string> text{"text"};
    Alternative<FuzzCell> cell{"cell"};
};

// Nested by name: an unnamed repeated block of its own type would take every value one level deeper, up to the
// reader's depth limit, and each input would build and write a chain hundreds of blocks deep. The unnamed
// repeated block is a cell instead.
struct FuzzTree : Block<FuzzTree>
{
    Optional<int32_t> leaf{"leaf"};
    Repeated<FuzzTree> children{"children"};
    Repeated<FuzzCell> cells;
};

struct FuzzParams : Block<FuzzParams>
{
    Mandatory<std::string> name{"name"};
    Optional<uint32_t> count{"count"};
    Optional<Align> align{"align"};
    Repeated<FuzzCell, AtMost<4>> cells{"cells"};
    Optional<FuzzMode> mode{"mode"};
    Optional<VXSD> value{"value"};
    Discarded old{"old"};
    Optional<FuzzTree> tree{"tree"};
    Repeated<std::string> labels{"label"};

    FuzzParams()
    {
        addSynonym(cells, "cell");
        addSynonym(tree, "");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    ValueBuilder builder(data, size);
    const VXSD input = builder.value(0);

    VXParamSDParser parser;
    FuzzParams params;
    parser.readSD(input, params, true);
    params.validateBlock(false);

    VXSD written;
    parser.writeSD(written, params);
    VXSDParamAdapter<FuzzParams> again(written);
    // What was written reads back to a block that writes the same value.
    VXSD rewritten;
    parser.writeSD(rewritten, again);
    if (!vxfuzz::sameValue(written, rewritten))
    {
        std::abort();
    }

    VXSD everything;
    parser.writeSD(everything, again, PredicateRule());

    FuzzParams merged;
    merged.fillFrom(params);
    merged.overwriteFrom(again);
    return 0;
}
