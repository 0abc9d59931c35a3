// Parameter blocks: the parser base, descriptor registration and the walks over a block's descriptor.
#include "vxinitparam.h"

#include "vxerror.h"
#include "vxstring.h"

#include <algorithm>

namespace VXInitParam
{
namespace
{
// Unnamed parameters may hold blocks with unnamed parameters of their own type; a value that none of them takes
// would otherwise be handed down without end.
constexpr int sMaxDeserializeDepth = 256;
thread_local int gDeserializeDepth = 0;

struct DepthGuard
{
    DepthGuard() { ++gDeserializeDepth; }
    ~DepthGuard() { --gDeserializeDepth; }
};

const char* const sMisregisteredMessage =
    "Attempted to register param with block defined for parent class, make sure to derive from "
    "VXInitParam::Block<YOUR_CLASS, PARAM_BLOCK_BASE_CLASS>";
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Parser

Parser::Parser(ReadFuncMap& readFuncs, WriteFuncMap& writeFuncs, InspectFuncMap& inspectFuncs)
    : mParseSilently(false), mReadFuncs(&readFuncs), mWriteFuncs(&writeFuncs), mInspectFuncs(&inspectFuncs)
{
}

Parser::~Parser() = default;

void Parser::parserWarning(const std::string& message)
{
    if (mParseSilently)
    {
        return;
    }
    VX_LOG_CLASS(Parser);
    VX_WARNS() << message << VX_ENDL;
}

void Parser::parserError(const std::string& message)
{
    if (mParseSilently)
    {
        return;
    }
    VX_LOG_CLASS(Parser);
    VX_ERRS() << message << VX_ENDL;
}

void Parser::registerFuncs(const std::type_info& type, ReadFunc readFunc, WriteFunc writeFunc)
{
    mReadFuncs->emplace(std::type_index(type), readFunc);
    mWriteFuncs->emplace(std::type_index(type), writeFunc);
}

void Parser::registerInspectFunc(const std::type_info& type, InspectFunc func)
{
    mInspectFuncs->emplace(std::type_index(type), std::move(func));
}

Parser::ReadFunc Parser::findReadFunc(const std::type_info& type) const
{
    auto found = mReadFuncs->find(std::type_index(type));
    return found == mReadFuncs->end() ? nullptr : found->second;
}

Parser::WriteFunc Parser::findWriteFunc(const std::type_info& type) const
{
    auto found = mWriteFuncs->find(std::type_index(type));
    return found == mWriteFuncs->end() ? nullptr : found->second;
}

bool Parser::callInspectFunc(const std::type_info& type, NameStack& stack, int32_t minCount, int32_t maxCount,
                             const std::vector<std::string>* possibleValues) const
{
    auto found = mInspectFuncs->find(std::type_index(type));
    if (found == mInspectFuncs->end() || !found->second)
    {
        return false;
    }
    found->second(stack, minCount, maxCount, possibleValues);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Param and descriptors

Param::Param(const BaseBlock* enclosingBlock)
    : mEnclosingBlockOffsetLow(0), mEnclosingBlockOffsetHigh(0), mIsProvided(0)
{
    const char* self = reinterpret_cast<const char*>(this);
    const char* block = reinterpret_cast<const char*>(enclosingBlock);
    if (!enclosingBlock || self <= block || size_t(self - block) > sMaxOffset)
    {
        VX_LOG_CLASS(Param);
        VX_ERRS() << "Parameter constructed outside of a parameter block" << VX_ENDL;
        return;
    }
    const size_t offset = size_t(self - block);
    mEnclosingBlockOffsetLow = uint16_t(offset & 0xFFFF);
    mEnclosingBlockOffsetHigh = uint8_t((offset >> 16) & 0x7F);
}

BaseBlock& Param::enclosingBlock() const
{
    const size_t offset = size_t(mEnclosingBlockOffsetLow) | (size_t(mEnclosingBlockOffsetHigh) << 16);
    return *const_cast<BaseBlock*>(reinterpret_cast<const BaseBlock*>(reinterpret_cast<const char*>(this) - offset));
}

ParamDescriptor::ParamDescriptor(size_t handle, MergeFunc mergeFunc, DeserializeFunc deserializeFunc,
                                 SerializeFunc serializeFunc, ValidationFunc validationFunc, InspectFunc inspectFunc,
                                 int32_t minCount, int32_t maxCount)
    : mHandle(handle), mMergeFunc(mergeFunc), mDeserializeFunc(deserializeFunc), mSerializeFunc(serializeFunc),
      mInspectFunc(inspectFunc), mValidationFunc(validationFunc), mMinCount(minCount), mMaxCount(maxCount)
{
}

const ParamDescriptorPtr* ParamNameMap::find(const std::string& name) const
{
    auto found = mIndex.find(name);
    return found == mIndex.end() ? nullptr : &mEntries[found->second].second;
}

void ParamNameMap::set(const std::string& name, const ParamDescriptorPtr& param)
{
    auto found = mIndex.find(name);
    if (found != mIndex.end())
    {
        mEntries[found->second].second = param;
        return;
    }
    mIndex.emplace(name, mEntries.size());
    mEntries.emplace_back(name, param);
}

void BlockDescriptor::addParam(const ParamDescriptorPtr& param, const char* name)
{
    mAllParams.push_back(param);
    if (param->mHandle >= mMaxParamOffset)
    {
        VX_LOG_CLASS(BlockDescriptor);
        VX_ERRS() << sMisregisteredMessage << VX_ENDL;
    }
    if (name && *name)
    {
        mNamedParams.set(name, param);
    }
    else
    {
        mUnnamedParams.push_back(param);
    }
    if (param->mValidationFunc)
    {
        mValidationList.emplace_back(param->mHandle, param->mValidationFunc);
    }
}

bool BlockDescriptor::isUnnamed(size_t handle) const
{
    return std::any_of(mUnnamedParams.begin(), mUnnamedParams.end(),
                       [handle](const ParamDescriptorPtr& param) { return param->mHandle == handle; });
}

void registerParam(BlockDescriptor& descriptor, const BaseBlock* enclosingBlock, const Param* param, const char* name,
                   ParamDescriptor::MergeFunc mergeFunc, ParamDescriptor::DeserializeFunc deserializeFunc,
                   ParamDescriptor::SerializeFunc serializeFunc, ParamDescriptor::ValidationFunc validationFunc,
                   ParamDescriptor::InspectFunc inspectFunc, int32_t minCount, int32_t maxCount)
{
    const size_t handle = enclosingBlock->paramHandle(param);
    if (descriptor.mState != BlockDescriptor::Initializing)
    {
        if (handle >= descriptor.mParamAtHandle.size() || !descriptor.mParamAtHandle[handle])
        {
            VX_LOG_CLASS(BlockDescriptor);
            VX_ERRS() << sMisregisteredMessage << VX_ENDL;
        }
        return;
    }
    descriptor.addParam(std::make_shared<ParamDescriptor>(handle, mergeFunc, deserializeFunc, serializeFunc,
                                                          validationFunc, inspectFunc, minCount, maxCount),
                        name);
}

// ---------------------------------------------------------------------------------------------------------------
// BaseBlock

BaseBlock::BaseBlock() : mValidated(false), mProvided(false) {}

BaseBlock::~BaseBlock() = default;

void BaseBlock::paramChanged(const Param&, bool userProvided)
{
    if (userProvided)
    {
        mValidated = false;
        mProvided = true;
    }
}

BlockDescriptor& BaseBlock::getBlockDescriptor()
{
    static BlockDescriptor sDescriptor;
    return sDescriptor;
}

BlockDescriptor& BaseBlock::descriptorOfType()
{
    return getBlockDescriptor();
}

const BlockDescriptor& BaseBlock::descriptorOfType() const
{
    return getBlockDescriptor();
}

void BaseBlock::init(BlockDescriptor& descriptor, const BlockDescriptor& baseDescriptor, size_t blockSize)
{
    switch (descriptor.mState)
    {
    case BlockDescriptor::NotInitialized:
        descriptor.mMaxParamOffset = blockSize;
        for (const auto& entry : baseDescriptor.mNamedParams)
        {
            descriptor.mNamedParams.set(entry.first, entry.second);
        }
        descriptor.mUnnamedParams.insert(descriptor.mUnnamedParams.end(), baseDescriptor.mUnnamedParams.begin(),
                                         baseDescriptor.mUnnamedParams.end());
        descriptor.mValidationList.insert(descriptor.mValidationList.end(), baseDescriptor.mValidationList.begin(),
                                          baseDescriptor.mValidationList.end());
        descriptor.mAllParams.insert(descriptor.mAllParams.end(), baseDescriptor.mAllParams.begin(),
                                     baseDescriptor.mAllParams.end());
        descriptor.mState = BlockDescriptor::Initializing;
        break;
    case BlockDescriptor::Initializing:
        descriptor.mMaxParamOffset = blockSize;
        descriptor.mParamAtHandle.assign(blockSize, false);
        for (const ParamDescriptorPtr& param : descriptor.mAllParams)
        {
            if (param->mHandle < blockSize)
            {
                descriptor.mParamAtHandle[param->mHandle] = true;
            }
        }
        descriptor.mState = BlockDescriptor::Initialized;
        break;
    case BlockDescriptor::Initialized:
        // Read concurrently from here on: nothing is written.
        break;
    }
}

void BaseBlock::addSynonym(Param& param, const std::string& synonym)
{
    BlockDescriptor& descriptor = descriptorOfType();
    if (descriptor.mState != BlockDescriptor::Initializing)
    {
        return;
    }
    const size_t handle = paramHandle(&param);
    if (handle >= descriptor.mMaxParamOffset)
    {
        VX_LOG_CLASS(BaseBlock);
        VX_ERRS() << sMisregisteredMessage << VX_ENDL;
    }
    auto found = std::find_if(descriptor.mAllParams.begin(), descriptor.mAllParams.end(),
                              [handle](const ParamDescriptorPtr& p) { return p->mHandle == handle; });
    if (found == descriptor.mAllParams.end())
    {
        return;
    }
    if (synonym.empty())
    {
        descriptor.mUnnamedParams.push_back(*found);
    }
    else
    {
        descriptor.mNamedParams.set(synonym, *found);
    }
}

bool BaseBlock::deserializeBlock(Parser& parser, NameStackRange& range, bool newName)
{
    if (gDeserializeDepth >= sMaxDeserializeDepth)
    {
        return false;
    }
    DepthGuard depth;

    BlockDescriptor& descriptor = descriptorOfType();
    const bool namesLeft = range.first != range.second;
    newName = namesLeft ? range.first->second : true;

    if (namesLeft)
    {
        if (const ParamDescriptorPtr* found = descriptor.mNamedParams.find(range.first->first))
        {
            const ParamDescriptor& param = **found;
            NameStackRange rest(std::next(range.first), range.second);
            if (param.mDeserializeFunc &&
                param.mDeserializeFunc(*getParamFromHandle(param.mHandle), parser, rest, newName))
            {
                range.first->second = false;
                return true;
            }
            return false;
        }
    }

    for (const ParamDescriptorPtr& param : descriptor.mUnnamedParams)
    {
        if (!param->mDeserializeFunc)
        {
            continue;
        }
        NameStackRange whole = range;
        if (param->mDeserializeFunc(*getParamFromHandle(param->mHandle), parser, whole, newName))
        {
            return true;
        }
    }

    if (namesLeft)
    {
        return false;
    }
    // The input addressed this block itself without a value for any parameter.
    Flag flag;
    return parser.readValue(flag);
}

bool BaseBlock::acceptValue(NameStack& stack, Parser& parser, bool silent)
{
    NameStackRange range(stack.begin(), stack.end());
    if (deserializeBlock(parser, range, true))
    {
        return true;
    }
    if (!silent)
    {
        parser.parserWarning(vx_format("Failed to parse parameter \"%s\"", parser.getCurrentElementName().c_str()));
    }
    return false;
}

namespace
{
PredicateValue providedValue(bool provided)
{
    PredicateValue value;
    value.set(PredicateProvided, provided);
    return value;
}
} // namespace

bool BaseBlock::serializeBlock(Parser& parser, NameStack& stack, PredicateRule rule, const BaseBlock* diffBlock) const
{
    if (!rule.check(providedValue(mProvided)))
    {
        return false;
    }
    const BlockDescriptor& descriptor = descriptorOfType();
    bool written = false;

    for (const ParamDescriptorPtr& param : descriptor.mUnnamedParams)
    {
        const Param* value = getParamFromHandle(param->mHandle);
        if (!param->mSerializeFunc || !rule.check(providedValue(value->anyProvided())))
        {
            continue;
        }
        const Param* diff = diffBlock ? diffBlock->getParamFromHandle(param->mHandle) : nullptr;
        written |= param->mSerializeFunc(*value, parser, stack, rule, diff);
    }

    for (auto entry = descriptor.mNamedParams.begin(); entry != descriptor.mNamedParams.end(); ++entry)
    {
        const ParamDescriptor& param = *entry->second;
        const Param* value = getParamFromHandle(param.mHandle);
        if (!param.mSerializeFunc || !rule.check(providedValue(value->anyProvided())))
        {
            continue;
        }
        // Already written without a name.
        if (descriptor.isUnnamed(param.mHandle))
        {
            continue;
        }
        // A parameter with synonyms is written once, under its first name: written under every name, a repeated
        // parameter would come back with each element several times.
        if (std::any_of(descriptor.mNamedParams.begin(), entry,
                        [&param](const ParamNameMap::Entry& earlier)
                        { return earlier.second->mHandle == param.mHandle; }))
        {
            continue;
        }
        const Param* diff = diffBlock ? diffBlock->getParamFromHandle(param.mHandle) : nullptr;
        stack.emplace_back(entry->first, true);
        written |= param.mSerializeFunc(*value, parser, stack, rule, diff);
        stack.pop_back();
    }

    if (!written && rule.accepts(PredicateEmpty))
    {
        written = parser.writeValue(Flag(), stack);
    }
    return written;
}

bool BaseBlock::inspectBlock(Parser& parser, NameStack stack, int32_t, int32_t) const
{
    const BlockDescriptor& descriptor = descriptorOfType();
    for (const ParamDescriptorPtr& param : descriptor.mUnnamedParams)
    {
        if (!param->mInspectFunc)
        {
            continue;
        }
        stack.emplace_back(std::string(), true);
        param->mInspectFunc(*getParamFromHandle(param->mHandle), parser, stack, param->mMinCount, param->mMaxCount);
        stack.pop_back();
    }
    for (const auto& entry : descriptor.mNamedParams)
    {
        const ParamDescriptor& param = *entry.second;
        if (!param.mInspectFunc)
        {
            continue;
        }
        stack.emplace_back(entry.first, !descriptor.isUnnamed(param.mHandle));
        param.mInspectFunc(*getParamFromHandle(param.mHandle), parser, stack, param.mMinCount, param.mMaxCount);
        stack.pop_back();
    }
    return true;
}

bool BaseBlock::mergeBlock(const BlockDescriptor& descriptor, const BaseBlock& other, bool overwrite)
{
    bool changed = false;
    for (const ParamDescriptorPtr& param : descriptor.mAllParams)
    {
        if (param->mMergeFunc)
        {
            changed |= param->mMergeFunc(*getParamFromHandle(param->mHandle), *other.getParamFromHandle(param->mHandle),
                                         overwrite);
        }
    }
    return changed;
}

bool BaseBlock::validateBlock(bool emitErrors) const
{
    if (mValidated)
    {
        return true;
    }
    const BlockDescriptor& descriptor = descriptorOfType();
    for (const auto& [handle, validate] : descriptor.mValidationList)
    {
        if (validate(getParamFromHandle(handle)))
        {
            continue;
        }
        if (emitErrors)
        {
            std::string name;
            for (const auto& entry : descriptor.mNamedParams)
            {
                if (entry.second->mHandle == handle)
                {
                    name = entry.first;
                    break;
                }
            }
            VX_LOG_CLASS(BaseBlock);
            VX_WARNS() << "Invalid param \"" << name << "\"" << VX_ENDL;
        }
        return false;
    }
    mValidated = true;
    return true;
}

template class TypedParam<bool>;
template class TypedParam<int32_t>;
template class TypedParam<uint32_t>;
template class TypedParam<float>;
template class TypedParam<double>;
template class TypedParam<std::string>;
} // namespace VXInitParam
