// Parameter blocks read from and written to structured data.
#include "vxsdparam.h"

#include "vxstring.h"

#include <mutex>

using namespace VXInitParam;

namespace
{
Parser::ReadFuncMap gReadFuncs;
Parser::WriteFuncMap gWriteFuncs;
// Stays empty: structured data has no schema to describe.
Parser::InspectFuncMap gInspectFuncs;

VXParamSDParser& sdParser(Parser& parser)
{
    return static_cast<VXParamSDParser&>(parser);
}

const VXSD& currentLeaf(Parser& parser)
{
    const VXSD* leaf = sdParser(parser).currentReadValue();
    return leaf ? *leaf : VXSD::sharedUndefined();
}

// The node of the whole path being written, or null when no write is under way.
VXSD* nodeForStack(Parser& parser, NameStack& stack)
{
    VXSD* root = sdParser(parser).writeRoot();
    if (!root)
    {
        return nullptr;
    }
    NameStackRange range(stack.begin(), stack.end());
    return &VXParamSDParser::writeNodeForPath(*root, range);
}

template <typename T>
bool writeAsSD(Parser& parser, const void* value, NameStack& stack)
{
    VXSD* node = nodeForStack(parser, stack);
    if (!node)
    {
        return false;
    }
    *node = VXSD(*static_cast<const T*>(value));
    return true;
}
} // namespace

VXParamSDParser::VXParamSDParser()
    : Parser(gReadFuncs, gWriteFuncs, gInspectFuncs), mCurReadValue(nullptr), mWriteRoot(nullptr)
{
    static std::once_flag sRegistered;
    std::call_once(sRegistered, [this] { registerTypes(); });
}

VXParamSDParser::~VXParamSDParser() = default;

void VXParamSDParser::registerTypes()
{
    registerFuncs<Flag>([](Parser& parser, void*) { return sdParser(parser).currentReadValue() == &undefinedMarker(); },
                        [](Parser& parser, const void*, NameStack& stack)
                        { return nodeForStack(parser, stack) != nullptr; });
    registerFuncs<int32_t>(
        [](Parser& parser, void* value)
        {
            *static_cast<int32_t*>(value) = currentLeaf(parser).asInteger();
            return true;
        },
        &writeAsSD<int32_t>);
    // Kept as the same 32 bits, so the largest values travel as negative integers.
    registerFuncs<uint32_t>(
        [](Parser& parser, void* value)
        {
            *static_cast<uint32_t*>(value) = uint32_t(currentLeaf(parser).asInteger());
            return true;
        },
        [](Parser& parser, const void* value, NameStack& stack)
        {
            VXSD* node = nodeForStack(parser, stack);
            if (!node)
            {
                return false;
            }
            *node = VXSD(int32_t(*static_cast<const uint32_t*>(value)));
            return true;
        });
    registerFuncs<float>(
        [](Parser& parser, void* value)
        {
            *static_cast<float*>(value) = float(currentLeaf(parser).asReal());
            return true;
        },
        [](Parser& parser, const void* value, NameStack& stack)
        {
            VXSD* node = nodeForStack(parser, stack);
            if (!node)
            {
                return false;
            }
            *node = VXSD(double(*static_cast<const float*>(value)));
            return true;
        });
    registerFuncs<double>(
        [](Parser& parser, void* value)
        {
            *static_cast<double*>(value) = currentLeaf(parser).asReal();
            return true;
        },
        &writeAsSD<double>);
    registerFuncs<bool>(
        [](Parser& parser, void* value)
        {
            *static_cast<bool*>(value) = currentLeaf(parser).asBoolean();
            return true;
        },
        &writeAsSD<bool>);
    registerFuncs<std::string>(
        [](Parser& parser, void* value)
        {
            *static_cast<std::string*>(value) = currentLeaf(parser).asString();
            return true;
        },
        &writeAsSD<std::string>);
    registerFuncs<VXUUID>(
        [](Parser& parser, void* value)
        {
            *static_cast<VXUUID*>(value) = currentLeaf(parser).asUUID();
            return true;
        },
        &writeAsSD<VXUUID>);
    registerFuncs<VXDate>(
        [](Parser& parser, void* value)
        {
            *static_cast<VXDate*>(value) = currentLeaf(parser).asDate();
            return true;
        },
        &writeAsSD<VXDate>);
    registerFuncs<VXURI>(
        [](Parser& parser, void* value)
        {
            *static_cast<VXURI*>(value) = currentLeaf(parser).asURI();
            return true;
        },
        &writeAsSD<VXURI>);
    registerFuncs<VXSD>(
        [](Parser& parser, void* value)
        {
            *static_cast<VXSD*>(value) = currentLeaf(parser);
            return true;
        },
        &writeAsSD<VXSD>);
}

const VXSD& VXParamSDParser::undefinedMarker()
{
    static const VXSD sUndefinedMarker;
    return sUndefinedMarker;
}

std::string VXParamSDParser::getCurrentElementName()
{
    std::string name = "sd";
    for (const auto& entry : mNameStack)
    {
        name += vx_format("[%s]", entry.first.c_str());
    }
    return name;
}

void VXParamSDParser::walkValues(const LeafCallback& callback, const VXSD& value, NameStack& stack)
{
    switch (value.type())
    {
    case VXSD::TypeMap:
        for (auto it = value.beginMap(); it != value.endMap(); ++it)
        {
            stack.emplace_back(it->first, true);
            walkValues(callback, it->second, stack);
            stack.pop_back();
        }
        break;
    case VXSD::TypeArray:
        for (auto it = value.beginArray(); it != value.endArray(); ++it)
        {
            stack.emplace_back(std::string(), true);
            walkValues(callback, *it, stack);
            stack.pop_back();
        }
        break;
    case VXSD::TypeUndefined:
        if (callback)
        {
            callback(undefinedMarker(), stack);
        }
        break;
    default:
        if (callback)
        {
            callback(value, stack);
        }
        break;
    }
}

VXSD& VXParamSDParser::writeNodeForPath(VXSD& root, NameStackRange& range)
{
    VXSD* node = &root;
    for (auto it = range.first; it != range.second; ++it)
    {
        if (!it->first.empty())
        {
            node = &(*node)[std::string_view(it->first)];
        }
        else
        {
            if (node->type() != VXSD::TypeArray)
            {
                *node = VXSD::emptyArray();
            }
            const size_t size = node->size();
            // A new entry appends; otherwise the last element (the first, of an empty array) is written again.
            const size_t index = it->second ? size : (size ? size - 1 : 0);
            node = &(*node)[index];
        }
        it->second = false;
    }
    return *node;
}

void VXParamSDParser::readSD(const VXSD& value, BaseBlock& block, bool silent)
{
    mCurReadValue = nullptr;
    mNameStack.clear();
    setParseSilently(silent);
    walkValues(
        [this, &block](const VXSD& leaf, NameStack&)
        {
            mCurReadValue = &leaf;
            block.acceptValue(mNameStack, *this, false);
        },
        value, mNameStack);
    mCurReadValue = nullptr;
}

void VXParamSDParser::writeSD(VXSD& value, const BaseBlock& block, PredicateRule rule, const BaseBlock* diffBlock)
{
    mNameStack.clear();
    mWriteRoot = &value;
    NameStack stack;
    block.serializeBlock(*this, stack, rule, diffBlock);
    // The value belongs to the caller: no later write may reach it through this parser.
    mWriteRoot = nullptr;
}

namespace VXInitParam
{
bool ParamValue<VXSD, NOT_BLOCK>::deserializeBlock(Parser& parser, NameStackRange& range, bool)
{
    if (range.first == range.second)
    {
        VXSD whole;
        if (parser.readValue(whole))
        {
            mValue = whole;
            return true;
        }
    }
    std::string text;
    if (!parser.readValue(text))
    {
        return false;
    }
    VXParamSDParser::writeNodeForPath(mValue, range) = text;
    return true;
}

bool ParamValue<VXSD, NOT_BLOCK>::serializeBlock(Parser& parser, NameStack& stack, PredicateRule,
                                                 const BaseBlock*) const
{
    if (parser.writeValue(mValue, stack))
    {
        return true;
    }
    VXParamSDParser::walkValues(
        [&parser](const VXSD& leaf, NameStack& path) { parser.writeValue(leaf.asString(), path); }, mValue, stack);
    return true;
}
} // namespace VXInitParam
