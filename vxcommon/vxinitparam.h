// Declarative parameter blocks: parameters, block descriptors, the parser base and the parameter kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

class VXSD;

namespace VXInitParam
{
class BaseBlock;
class Param;

// Path of the value being read or written: (name, isNew) per level; an empty name is an array level.
using NameStack = std::vector<std::pair<std::string, bool>>;
// The part of a name stack still to be resolved, as (first, last).
using NameStackRange = std::pair<NameStack::iterator, NameStack::iterator>;

// A name without a value.
struct Flag
{
};

// ---------------------------------------------------------------------------------------------------------------
// Serialization predicates

enum SerializePredicate
{
    PredicateProvided = 0,
    PredicateRequired = 1,
    PredicateValid = 2,
    PredicateHasDefault = 3,
    PredicateEmpty = 4
};

// The combinations of the five predicates in which predicate e holds.
constexpr uint32_t predicateMask(SerializePredicate e)
{
    constexpr uint32_t masks[] = {0xAAAAAAAAu, 0xCCCCCCCCu, 0xF0F0F0F0u, 0xFF00FF00u, 0xFFFF0000u};
    return masks[e];
}

// What is known about a value: bit i set means the combination i of the predicates is still possible.
class PredicateValue
{
public:
    constexpr PredicateValue() = default;
    constexpr explicit PredicateValue(uint32_t bits) : mBits(bits) {}

    constexpr void set(SerializePredicate e, bool value)
    {
        const uint32_t mask = predicateMask(e);
        const unsigned shift = 1u << e;
        mBits = value ? ((mBits & mask) | ((mBits & ~mask) << shift)) : ((mBits & ~mask) | ((mBits & mask) >> shift));
    }
    constexpr uint32_t bits() const { return mBits; }

private:
    uint32_t mBits = 0xFFFFFFFFu;
};

// The combinations a writer accepts.
class PredicateRule
{
public:
    constexpr PredicateRule() = default;
    constexpr explicit PredicateRule(uint32_t bits) : mBits(bits) {}

    static constexpr PredicateRule is(SerializePredicate e) { return PredicateRule(predicateMask(e)); }
    static constexpr PredicateRule isNot(SerializePredicate e) { return PredicateRule(~predicateMask(e)); }

    constexpr bool check(PredicateValue value) const { return (mBits & value.bits()) != 0; }
    // Whether some accepted combination has predicate e true.
    constexpr bool accepts(SerializePredicate e) const { return (mBits & predicateMask(e)) != 0; }
    constexpr uint32_t bits() const { return mBits; }

    constexpr PredicateRule operator&&(PredicateRule other) const { return PredicateRule(mBits & other.mBits); }
    constexpr PredicateRule operator||(PredicateRule other) const { return PredicateRule(mBits | other.mBits); }
    constexpr PredicateRule operator!() const { return PredicateRule(~mBits); }

private:
    uint32_t mBits = 0xFFFFFFFFu;
};

// Provided and not empty: what the widget code writes out.
constexpr PredicateRule defaultPredicateRule()
{
    return PredicateRule(0x0000AAAAu);
}

// ---------------------------------------------------------------------------------------------------------------
// Parser base: per-type function tables of the derived parser class.

class Parser
{
public:
    using ReadFunc = bool (*)(Parser& parser, void* value);
    using WriteFunc = bool (*)(Parser& parser, const void* value, NameStack& stack);
    using InspectFunc =
        std::function<void(NameStack& stack, int32_t minCount, int32_t maxCount, const std::vector<std::string>*)>;
    using ReadFuncMap = std::unordered_map<std::type_index, ReadFunc>;
    using WriteFuncMap = std::unordered_map<std::type_index, WriteFunc>;
    using InspectFuncMap = std::unordered_map<std::type_index, InspectFunc>;

    Parser(ReadFuncMap& readFuncs, WriteFuncMap& writeFuncs, InspectFuncMap& inspectFuncs);
    virtual ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    template <typename T>
    bool readValue(T& value)
    {
        if (ReadFunc func = findReadFunc(typeid(T)))
        {
            return func(*this, &value);
        }
        if constexpr (std::is_enum_v<T>)
        {
            if (ReadFunc func = findReadFunc(typeid(int32_t)))
            {
                int32_t number = 0;
                if (func(*this, &number))
                {
                    value = static_cast<T>(number);
                    return true;
                }
            }
        }
        return false;
    }

    template <typename T>
    bool writeValue(const T& value, NameStack& stack)
    {
        WriteFunc func = findWriteFunc(typeid(T));
        return func && func(*this, &value, stack);
    }

    template <typename T>
    bool inspectValue(NameStack& stack, int32_t minCount, int32_t maxCount,
                      const std::vector<std::string>* possibleValues)
    {
        return callInspectFunc(typeid(T), stack, minCount, maxCount, possibleValues);
    }

    void setParseSilently(bool silent) { mParseSilently = silent; }
    bool getParseSilently() const { return mParseSilently; }

    // Printable path of the element being read, for messages.
    virtual std::string getCurrentElementName() = 0;
    virtual std::string getCurrentFileName() = 0;
    virtual void parserWarning(const std::string& message);
    // Ends the program unless the parser is silent.
    virtual void parserError(const std::string& message);

protected:
    // Keeps the first entry when T is already registered.
    template <typename T>
    void registerFuncs(ReadFunc readFunc, WriteFunc writeFunc)
    {
        registerFuncs(typeid(T), readFunc, writeFunc);
    }
    template <typename T>
    void registerInspectFunc(InspectFunc func)
    {
        registerInspectFunc(typeid(T), std::move(func));
    }
    void registerFuncs(const std::type_info& type, ReadFunc readFunc, WriteFunc writeFunc);
    void registerInspectFunc(const std::type_info& type, InspectFunc func);
    bool tablesEmpty() const { return mReadFuncs->empty(); }

private:
    ReadFunc findReadFunc(const std::type_info& type) const;
    WriteFunc findWriteFunc(const std::type_info& type) const;
    bool callInspectFunc(const std::type_info& type, NameStack& stack, int32_t minCount, int32_t maxCount,
                         const std::vector<std::string>* possibleValues) const;

    bool mParseSilently;
    ReadFuncMap* mReadFuncs;
    WriteFuncMap* mWriteFuncs;
    InspectFuncMap* mInspectFuncs;
};

// ---------------------------------------------------------------------------------------------------------------
// Parameter header and descriptors

#pragma pack(push, 1)
// Header of every parameter: a 23-bit offset back to the enclosing block and the provided flag. Three bytes so that
// small parameters stay small inside large widget blocks; everything else is in the shared descriptor.
class Param
{
public:
    static constexpr size_t sMaxOffset = (size_t(1) << 23) - 1;

    // The header's own bit; a block-valued parameter's isProvided also asks its block to validate.
    bool anyProvided() const { return mIsProvided; }
    void setProvided(bool provided) { mIsProvided = provided; }
    BaseBlock& enclosingBlock() const;

protected:
    explicit Param(const BaseBlock* enclosingBlock);
    Param(const Param& other) = default;
    // The offset belongs to where this parameter lies, so assignment carries only the flag.
    Param& operator=(const Param& other)
    {
        mIsProvided = other.mIsProvided;
        return *this;
    }

private:
    uint16_t mEnclosingBlockOffsetLow;
    uint8_t mEnclosingBlockOffsetHigh : 7;
    uint8_t mIsProvided : 1;
};
#pragma pack(pop)
static_assert(sizeof(Param) == 3, "the parameter header must stay three bytes");

struct ParamDescriptor
{
    using MergeFunc = bool (*)(Param& dst, const Param& src, bool overwrite);
    using DeserializeFunc = bool (*)(Param& param, Parser& parser, NameStackRange& range, bool newName);
    using SerializeFunc = bool (*)(const Param& param, Parser& parser, NameStack& stack, PredicateRule rule,
                                   const Param* diff);
    using InspectFunc = void (*)(const Param& param, Parser& parser, NameStack& stack, int32_t minCount,
                                 int32_t maxCount);
    using ValidationFunc = bool (*)(const Param* param);

    ParamDescriptor(size_t handle, MergeFunc mergeFunc, DeserializeFunc deserializeFunc, SerializeFunc serializeFunc,
                    ValidationFunc validationFunc, InspectFunc inspectFunc, int32_t minCount, int32_t maxCount);

    size_t mHandle;
    MergeFunc mMergeFunc;
    DeserializeFunc mDeserializeFunc;
    SerializeFunc mSerializeFunc;
    InspectFunc mInspectFunc;
    ValidationFunc mValidationFunc;
    int32_t mMinCount;
    int32_t mMaxCount;
};
using ParamDescriptorPtr = std::shared_ptr<ParamDescriptor>;

// Names of a block's parameters: hashed for reading, kept in registration order for writing and inspecting, so
// that output follows the declaration order of the block.
class ParamNameMap
{
public:
    using Entry = std::pair<std::string, ParamDescriptorPtr>;
    using const_iterator = std::vector<Entry>::const_iterator;

    const ParamDescriptorPtr* find(const std::string& name) const;
    // Replaces the entry of that name, keeping its place.
    void set(const std::string& name, const ParamDescriptorPtr& param);
    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }
    size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }

private:
    std::vector<Entry> mEntries;
    std::unordered_map<std::string, size_t> mIndex;
};

// What every block of one type shares: where its parameters lie and how to handle them.
class BlockDescriptor
{
public:
    enum DescriptorState
    {
        NotInitialized = 0,
        Initializing = 1,
        Initialized = 2
    };

    void addParam(const ParamDescriptorPtr& param, const char* name);
    // Whether another descriptor of the same handle is registered without a name.
    bool isUnnamed(size_t handle) const;

    ParamNameMap mNamedParams;
    std::vector<ParamDescriptorPtr> mUnnamedParams;
    std::vector<std::pair<size_t, ParamDescriptor::ValidationFunc>> mValidationList;
    std::vector<ParamDescriptorPtr> mAllParams;
    size_t mMaxParamOffset = 0;
    DescriptorState mState = NotInitialized;
    // By handle, once closed: whether a registered parameter lies there. A parameter constructed elsewhere belongs
    // to a type that derives from this one without its own descriptor, and would silently never be read.
    std::vector<bool> mParamAtHandle;
};

// ---------------------------------------------------------------------------------------------------------------
// Blocks

class BaseBlock
{
public:
    BaseBlock();
    virtual ~BaseBlock();
    BaseBlock(const BaseBlock&) = default;
    BaseBlock& operator=(const BaseBlock&) = default;

    virtual void paramChanged(const Param& changedParam, bool userProvided);
    virtual BlockDescriptor& descriptorOfType();
    virtual const BlockDescriptor& descriptorOfType() const;

    // The root descriptor: always empty.
    static BlockDescriptor& getBlockDescriptor();

    bool deserializeBlock(Parser& parser, NameStackRange& range, bool newName);
    // Feeds one value found by a parser under the path of names in stack.
    bool acceptValue(NameStack& stack, Parser& parser, bool silent);
    bool serializeBlock(Parser& parser, NameStack& stack, PredicateRule rule, const BaseBlock* diffBlock) const;
    bool inspectBlock(Parser& parser, NameStack stack = NameStack(), int32_t minCount = 0,
                      int32_t maxCount = 2147483647) const;
    bool mergeBlock(const BlockDescriptor& descriptor, const BaseBlock& other, bool overwrite);
    bool validateBlock(bool emitErrors = true) const;

    bool isProvided() const { return mProvided; }
    bool isValidated() const { return mValidated; }

    size_t paramHandle(const Param* param) const
    {
        return size_t(reinterpret_cast<const char*>(param) - reinterpret_cast<const char*>(this));
    }
    Param* getParamFromHandle(size_t handle)
    {
        return handle ? reinterpret_cast<Param*>(reinterpret_cast<char*>(this) + handle) : nullptr;
    }
    const Param* getParamFromHandle(size_t handle) const
    {
        return handle ? reinterpret_cast<const Param*>(reinterpret_cast<const char*>(this) + handle) : nullptr;
    }

protected:
    // Binds a construction to its type's descriptor and advances the descriptor's state.
    void init(BlockDescriptor& descriptor, const BlockDescriptor& baseDescriptor, size_t blockSize);
    // Another name for a parameter; only while the type's descriptor is being filled.
    void addSynonym(Param& param, const std::string& synonym);

    mutable bool mValidated;
    bool mProvided;
};

// Registers a freshly constructed parameter while its block type's descriptor is being filled, and checks
// on every construction that the parameter lies inside the type that owns the descriptor.
void registerParam(BlockDescriptor& descriptor, const BaseBlock* enclosingBlock, const Param* param, const char* name,
                   ParamDescriptor::MergeFunc mergeFunc, ParamDescriptor::DeserializeFunc deserializeFunc,
                   ParamDescriptor::SerializeFunc serializeFunc, ParamDescriptor::ValidationFunc validationFunc,
                   ParamDescriptor::InspectFunc inspectFunc, int32_t minCount, int32_t maxCount);

// Per-type support of Block and ChoiceBlock: the descriptor, the block of the type being constructed on this thread,
// and the one-time descriptor build.
template <typename DERIVED_BLOCK>
struct BlockTypeSupport
{
    static BlockDescriptor& descriptor()
    {
        static BlockDescriptor sDescriptor;
        return sDescriptor;
    }
    // Per thread, so that blocks of the same type built on several threads at once each find their own.
    static BaseBlock*& currentBlock()
    {
        static thread_local BaseBlock* sCurrent = nullptr;
        return sCurrent;
    }
    static bool& buildingPrototypes()
    {
        static thread_local bool sBuilding = false;
        return sBuilding;
    }
    // The descriptor is filled by two throwaway constructions (the first registers, the second closes it) under
    // a thread-safe one-time initialisation, so no user construction ever sees a half-filled descriptor.
    static void ensureDescriptorBuilt()
    {
        if (buildingPrototypes())
        {
            return;
        }
        static const bool sBuilt = []
        {
            buildingPrototypes() = true;
            {
                DERIVED_BLOCK first;
                DERIVED_BLOCK second;
            }
            buildingPrototypes() = false;
            return true;
        }();
        (void)sBuilt;
    }
};

// ---------------------------------------------------------------------------------------------------------------
// Value names

// No declared names by default.
template <typename T, typename Enable = void>
struct TypeValues
{
    static constexpr bool sHasNames = false;
    static const std::vector<std::string>* possibleValues() { return nullptr; }
};

// Base of TypeValues specialisations that declare names: DERIVED supplies
// static void declareNames(NameTable& table) calling table.declare("left", LEFT) and so on.
template <typename T, typename DERIVED>
struct TypeValuesHelper
{
    static constexpr bool sHasNames = true;

    class NameTable
    {
    public:
        // A later entry of the same name replaces the earlier one.
        void declare(const std::string& name, const T& value)
        {
            auto found = mValueNameMap.find(name);
            if (found == mValueNameMap.end())
            {
                mValueNameMap.emplace(name, value);
                mNames.push_back(name);
            }
            else
            {
                found->second = value;
            }
        }
        std::unordered_map<std::string, T> mValueNameMap;
        std::vector<std::string> mNames;
    };

    static const NameTable& table()
    {
        static const NameTable sTable = []
        {
            NameTable table;
            DERIVED::declareNames(table);
            return table;
        }();
        return sTable;
    }
    static bool valueForName(const std::string& name, T& value)
    {
        const auto& map = table().mValueNameMap;
        auto found = map.find(name);
        if (found == map.end())
        {
            return false;
        }
        value = found->second;
        return true;
    }
    // The first declared name of the value, or empty.
    static std::string nameForValue(const T& value)
    {
        for (const std::string& name : table().mNames)
        {
            if (table().mValueNameMap.at(name) == value)
            {
                return name;
            }
        }
        return std::string();
    }
    static const std::vector<std::string>* possibleValues() { return &table().mNames; }
};

// ---------------------------------------------------------------------------------------------------------------
// Value storage

struct IS_A_BLOCK
{
};
struct NOT_BLOCK
{
};

template <typename T>
using block_tag_t = std::conditional_t<std::is_base_of_v<BaseBlock, T>, IS_A_BLOCK, NOT_BLOCK>;

template <typename T>
concept EqualityComparable = requires(const T& a, const T& b)
{
    {
        a == b
        } -> std::convertible_to<bool>;
};

template <typename T>
bool valuesEqual(const T& a, const T& b)
{
    if constexpr (EqualityComparable<T>)
    {
        return a == b;
    }
    else
    {
        return false;
    }
}

template <typename T, typename BLOCK_T = block_tag_t<T>>
class ParamValue
{
public:
    using value_t = T;
    ParamValue() : mValue() {}
    explicit ParamValue(const T& value) : mValue(value) {}
    const T& getValue() const { return mValue; }
    T& getValue() { return mValue; }
    void setValue(const T& value) { mValue = value; }

protected:
    T mValue;
};

// A block value is its own storage.
template <typename T>
class ParamValue<T, IS_A_BLOCK> : public T
{
public:
    using value_t = T;
    ParamValue() = default;
    explicit ParamValue(const T& value) : T(value) {}
    const T& getValue() const { return *this; }
    T& getValue() { return *this; }
    void setValue(const T& value) { static_cast<T&>(*this) = value; }
};

// Structured-data values are blocks of their own; defined in vxsdparam.h, which a block with such a parameter
// must include.
template <>
class ParamValue<VXSD, NOT_BLOCK>;

// A plain value with, for types with declared names, the name it was last given by.
template <typename T, bool HAS_NAMES>
class NamedParamValue : public ParamValue<T>
{
public:
    NamedParamValue() = default;
    explicit NamedParamValue(const T& value) : ParamValue<T>(value) {}
    const std::string& getValueName() const
    {
        static const std::string sEmpty;
        return sEmpty;
    }
    void setValueName(const std::string&) {}
    void clearValueName() {}
};

template <typename T>
class NamedParamValue<T, true> : public ParamValue<T>
{
public:
    NamedParamValue() = default;
    explicit NamedParamValue(const T& value) : ParamValue<T>(value) {}
    const std::string& getValueName() const { return mValueName; }
    void setValueName(const std::string& name) { mValueName = name; }
    void clearValueName() { mValueName.clear(); }

private:
    std::string mValueName;
};

// Reads a plain value, through a declared name first when the type has names.
template <typename T, typename NAME_VALUE_LOOKUP>
bool readPlainValue(Parser& parser, NamedParamValue<T, NAME_VALUE_LOOKUP::sHasNames>& storage)
{
    if constexpr (NAME_VALUE_LOOKUP::sHasNames)
    {
        std::string name;
        if (parser.readValue(name))
        {
            T value;
            if (NAME_VALUE_LOOKUP::valueForName(name, value))
            {
                storage.setValue(value);
                storage.setValueName(name);
                return true;
            }
        }
    }
    T value = storage.getValue();
    if (!parser.readValue(value))
    {
        return false;
    }
    storage.setValue(value);
    storage.clearValueName();
    return true;
}

// Writes a plain value: the type itself, else its declared name, else (for enumerations) its number.
template <typename T, typename NAME_VALUE_LOOKUP>
bool writePlainValue(Parser& parser, const T& value, NameStack& stack, const std::string* diffValueName)
{
    if (parser.writeValue(value, stack))
    {
        return true;
    }
    if constexpr (NAME_VALUE_LOOKUP::sHasNames)
    {
        const std::string name = NAME_VALUE_LOOKUP::nameForValue(value);
        if (!name.empty())
        {
            return (!diffValueName || name != *diffValueName) && parser.writeValue(name, stack);
        }
    }
    if constexpr (std::is_enum_v<T>)
    {
        return parser.writeValue(static_cast<int32_t>(value), stack);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Typed parameters

template <typename T, typename NAME_VALUE_LOOKUP = TypeValues<T>, bool HAS_MULTIPLE_VALUES = false,
          typename VALUE_IS_BLOCK = block_tag_t<ParamValue<T>>>
class TypedParam;

// A single plain value.
template <typename T, typename NAME_VALUE_LOOKUP>
class TypedParam<T, NAME_VALUE_LOOKUP, false, NOT_BLOCK> : public Param,
                                                           public NamedParamValue<T, NAME_VALUE_LOOKUP::sHasNames>
{
public:
    using value_t = T;
    using self_t = TypedParam;
    using storage_t = NamedParamValue<T, NAME_VALUE_LOOKUP::sHasNames>;

    TypedParam(BlockDescriptor& descriptor, BaseBlock* enclosingBlock, const char* name,
               ParamDescriptor::ValidationFunc validateFunc, int32_t minCount, int32_t maxCount)
        : Param(enclosingBlock), storage_t()
    {
        doRegister(descriptor, enclosingBlock, name, validateFunc, minCount, maxCount);
    }
    TypedParam(BlockDescriptor& descriptor, BaseBlock* enclosingBlock, const char* name, const T& value,
               ParamDescriptor::ValidationFunc validateFunc, int32_t minCount, int32_t maxCount)
        : Param(enclosingBlock), storage_t(value)
    {
        doRegister(descriptor, enclosingBlock, name, validateFunc, minCount, maxCount);
    }

    bool isProvided() const { return Param::anyProvided(); }
    const T& get() const { return this->getValue(); }
    const T& operator()() const { return this->getValue(); }
    operator const T&() const { return this->getValue(); }

    void set(const T& value, bool markProvided = true)
    {
        this->setValue(value);
        // A stale name would be written instead of the new value.
        this->clearValueName();
        setProvided(markProvided);
        enclosingBlock().paramChanged(*this, markProvided);
    }

    static bool deserializeParam(Param& param, Parser& parser, NameStackRange& range, bool)
    {
        self_t& self = static_cast<self_t&>(param);
        if (range.first != range.second)
        {
            return false;
        }
        if (!readPlainValue<T, NAME_VALUE_LOOKUP>(parser, self))
        {
            return false;
        }
        self.setProvided(true);
        self.enclosingBlock().paramChanged(self, true);
        return true;
    }

    static bool serializeParam(const Param& param, Parser& parser, NameStack& stack, PredicateRule rule,
                               const Param* diffParam)
    {
        const self_t& self = static_cast<const self_t&>(param);
        const self_t* diff = static_cast<const self_t*>(diffParam);
        PredicateValue predicates;
        if (diff && valuesEqual(diff->getValue(), self.getValue()))
        {
            predicates.set(PredicateHasDefault, true);
        }
        predicates.set(PredicateValid, true);
        predicates.set(PredicateProvided, self.anyProvided());
        predicates.set(PredicateEmpty, false);
        if (!rule.check(predicates))
        {
            return false;
        }
        if (!stack.empty())
        {
            stack.back().second = true;
        }
        if (!self.getValueName().empty())
        {
            if (!diff || diff->getValueName() != self.getValueName())
            {
                return parser.writeValue(self.getValueName(), stack);
            }
            return false;
        }
        if (!diff || !valuesEqual(diff->getValue(), self.getValue()))
        {
            return writePlainValue<T, NAME_VALUE_LOOKUP>(parser, self.getValue(), stack,
                                                         diff ? &diff->getValueName() : nullptr);
        }
        return false;
    }

    static void inspectParam(const Param&, Parser& parser, NameStack& stack, int32_t minCount, int32_t maxCount)
    {
        parser.inspectValue<T>(stack, minCount, maxCount, nullptr);
        if constexpr (NAME_VALUE_LOOKUP::sHasNames)
        {
            parser.inspectValue<std::string>(stack, minCount, maxCount, NAME_VALUE_LOOKUP::possibleValues());
        }
    }

    static bool mergeWith(Param& dstParam, const Param& srcParam, bool overwrite)
    {
        self_t& dst = static_cast<self_t&>(dstParam);
        const self_t& src = static_cast<const self_t&>(srcParam);
        if (src.anyProvided() && (overwrite || !dst.anyProvided()))
        {
            dst.setValue(src.getValue());
            dst.clearValueName();
            dst.setProvided(true);
            dst.enclosingBlock().paramChanged(dst, true);
            return true;
        }
        return false;
    }

private:
    void doRegister(BlockDescriptor& descriptor, BaseBlock* enclosingBlock, const char* name,
                    ParamDescriptor::ValidationFunc validateFunc, int32_t minCount, int32_t maxCount)
    {
        registerParam(descriptor, enclosingBlock, this, name, &mergeWith, &deserializeParam, &serializeParam,
                      validateFunc, &inspectParam, minCount, maxCount);
    }
};

// A single value that is itself a block (a parameter block, a custom value or structured data). The header
// follows the block.
template <typename T, typename NAME_VALUE_LOOKUP>
class TypedParam<T, NAME_VALUE_LOOKUP, false, IS_A_BLOCK> : public ParamValue<T>, public Param
{
public:
    using value_t = T;
    using self_t = TypedParam;
    using storage_t = ParamValue<T>;

    TypedParam(BlockDescriptor& descriptor, BaseBlock* enclosingBlock, const char* name,
               ParamDescriptor::ValidationFunc validateFunc, int32_t minCount, int32_t maxCount)
        : storage_t(), Param(enclosingBlock)
    {
        doRegister(descriptor, enclosingBlock, name, validateFunc, minCount, maxCount);
    }
    TypedParam(BlockDescriptor& descriptor, BaseBlock* enclosingBlock, const char* name, const T& value,
               ParamDescriptor::ValidationFunc validateFunc, int32_t minCount, int32_t maxCount)
        : storage_t(value), Param(enclosingBlock)
    {
        doRegister(descriptor, enclosingBlock, name, validateFunc, minCount, maxCount);
    }

    // Provided and, being a block, valid.
    bool isProvided() const { return Param::anyProvided() && this->validateBlock(false); }
    const T& get() const { return this->getValue(); }
    const T& operator()() const { return this->getValue(); }

    void set(const T& value, bool markProvided = true)
    {
        this->setValue(value);
        setProvided(markProvided);
        enclosingBlock().paramChanged(*this, markProvided);
    }

    // A change anywhere inside marks every enclosing level.
    void paramChanged(const Param& changedParam, bool userProvided) override
    {
        storage_t::paramChanged(changedParam, userProvided);
        if (userProvided)
        {
            setProvided(true);
        }
        enclosingBlock().paramChanged(*this, userProvided);
    }

    static bool deserializeParam(Param& param, Parser& parser, NameStackRange& range, bool newName)
    {
        self_t& self = static_cast<self_t&>(param);
        if (!self.storage_t::deserializeBlock(parser, range, newName))
        {
            return false;
        }
        self.setProvided(true);
        self.enclosingBlock().paramChanged(self, true);
        return true;
    }

    static bool serializeParam(const Param& param, Parser& parser, NameStack& stack, PredicateRule rule,
                               const Param* diffParam)
    {
        const self_t& self = static_cast<const self_t&>(param);
        PredicateValue predicates;
        predicates.set(PredicateValid, self.validateBlock(false));
        predicates.set(PredicateProvided, self.anyProvided());
        if (!rule.check(predicates))
        {
            return false;
        }
        if (!stack.empty())
        {
            stack.back().second = true;
        }
        const self_t* diff = static_cast<const self_t*>(diffParam);
        return self.storage_t::serializeBlock(parser, stack, rule,
                                              diff ? static_cast<const BaseBlock*>(diff) : nullptr);
    }

    static void inspectParam(const Param& param, Parser& parser, NameStack& stack, int32_t minCount, int32_t maxCount)
    {
        const self_t& self = static_cast<const self_t&>(param);
        parser.inspectValue<T>(stack, minCount, maxCount, nullptr);
        self.inspectBlock(parser, stack, minCount, maxCount);
    }

    static bool mergeWith(Param& dstParam, const Param& srcParam, bool overwrite)
    {
        self_t& dst = static_cast<self_t&>(dstParam);
        const self_t& src = static_cast<const self_t&>(srcParam);
        if (!src.anyProvided())
        {
            return false;
        }
        if constexpr (std::is_same_v<T, VXSD>)
        {
            // Structured data is kept as given: a default never replaces it.
            return false;
        }
        else if constexpr (requires { storage_t::sIsCustomValue; })
        {
            return storage_t::mergeCustom(dst, src, dst.isProvided(), src.isProvided(), overwrite) && dst.markMerged();
        }
        else
        {
            if constexpr (requires { storage_t::sIsChoiceBlock; })
            {
                const bool dstProvided = dst.isProvided();
                const bool srcProvided = src.isProvided();
                const bool srcOverrides = srcProvided && (overwrite || !dstProvided);
                if (dst.getCurrentChoice() != src.getCurrentChoice())
                {
                    if (!srcOverrides)
                    {
                        return false;
                    }
                    // The alternative being left must not stay set beside the new one.
                    if (Param* previous = dst.getParamFromHandle(dst.getCurrentChoice()))
                    {
                        previous->setProvided(false);
                    }
                    dst.setCurrentChoice(src.getCurrentChoice());
                }
            }
            if (!dst.mergeBlock(storage_t::getBlockDescriptor(), src, overwrite))
            {
                return false;
            }
            return dst.markMerged();
        }
    }

private:
    void doRegister(BlockDescriptor& descriptor, BaseBlock* enclosingBlock, const char* name,
                    ParamDescriptor::ValidationFunc validateFunc, int32_t minCount, int32_t maxCount)
    {
        registerParam(descriptor, enclosingBlock, this, name, &mergeWith, &deserializeParam, &serializeParam,
                      validateFunc, &inspectParam, minCount, maxCount);
    }
    bool markMerged()
    {
        setProvided(true);
        enclosingBlock().paramChanged(*this, true);
        return true;
    }
};

// Storage of one element of a repeated parameter. A class of its own, decided only when used, so that a block may
// hold a repeated parameter of its own type (a menu of menus) while that type is still incomplete.
template <typename T, typename NAME_VALUE_LOOKUP>
struct RepeatedElementBase
{
    using type = std::conditional_t<std::is_base_of_v<BaseBlock, ParamValue<T>>, ParamValue<T>,
                                    NamedParamValue<T, NAME_VALUE_LOOKUP::sHasNames>>;
};

template <typename T, typename NAME_VALUE_LOOKUP>
class RepeatedElement : public RepeatedElementBase<T, NAME_VALUE_LOOKUP>::type
{
    using base_t = typename RepeatedElementBase<T, NAME_VALUE_LOOKUP>::type;

public:
    RepeatedElement() = default;
    explicit RepeatedElement(const T& value) : base_t(value) {}
};

// Several values: blocks or plain values.
template <typename T, typename NAME_VALUE_LOOKUP, typename VALUE_IS_BLOCK>
class TypedParam<T, NAME_VALUE_LOOKUP, true, VALUE_IS_BLOCK> : public Param
{
public:
    using value_t = T;
    using self_t = TypedParam;
    using element_t = RepeatedElement<T, NAME_VALUE_LOOKUP>;
    using container_t = std::vector<element_t>;

    static constexpr bool holdsBlocks() { return std::is_base_of_v<BaseBlock, ParamValue<T>>; }

    TypedParam(BlockDescriptor& descriptor, BaseBlock* enclosingBlock, const char* name,
               ParamDescriptor::ValidationFunc validateFunc, int32_t minCount, int32_t maxCount)
        : Param(enclosingBlock), mMinCount(size_t(ptrdiff_t(minCount))), mMaxCount(size_t(ptrdiff_t(maxCount)))
    {
        registerParam(descriptor, enclosingBlock, this, name, &mergeWith, &deserializeParam, &serializeParam,
                      validateFunc, &inspectParam, minCount, maxCount);
    }

    bool isProvided() const { return Param::anyProvided(); }
    size_t size() const { return mValues.size(); }
    bool empty() const { return mValues.empty(); }
    size_t minCount() const { return mMinCount; }
    size_t maxCount() const { return mMaxCount; }
    const container_t& values() const { return mValues; }

    // A block element, or a plain element's value.
    decltype(auto) operator[](size_t index)
    {
        if constexpr (holdsBlocks())
        {
            return static_cast<element_t&>(mValues[index]);
        }
        else
        {
            return static_cast<const T&>(mValues[index].getValue());
        }
    }
    decltype(auto) operator[](size_t index) const
    {
        if constexpr (holdsBlocks())
        {
            return static_cast<const element_t&>(mValues[index]);
        }
        else
        {
            return static_cast<const T&>(mValues[index].getValue());
        }
    }
    typename container_t::iterator begin() { return mValues.begin(); }
    typename container_t::iterator end() { return mValues.end(); }
    typename container_t::const_iterator begin() const { return mValues.begin(); }
    typename container_t::const_iterator end() const { return mValues.end(); }

    // A new default element, which the caller then fills.
    element_t& add(bool markProvided = true)
    {
        mValues.emplace_back();
        changed(markProvided);
        return mValues.back();
    }
    void add(const T& value, bool markProvided = true)
    {
        mValues.emplace_back(value);
        changed(markProvided);
    }
    void set(const std::vector<T>& values, bool markProvided = true)
    {
        mValues.clear();
        for (const T& value : values)
        {
            mValues.emplace_back(value);
        }
        changed(markProvided);
    }
    void clear(bool markProvided = true)
    {
        mValues.clear();
        changed(markProvided);
    }

    // Elements that validate (every plain element does).
    size_t numValidElements() const
    {
        if constexpr (holdsBlocks())
        {
            size_t count = 0;
            for (const element_t& element : mValues)
            {
                count += element.validateBlock(false) ? 1 : 0;
            }
            return count;
        }
        else
        {
            return mValues.size();
        }
    }

    // Refreshes every block element's validation; the count decides.
    static bool validateCount(const Param* param)
    {
        const self_t& self = *static_cast<const self_t*>(param);
        (void)self.numValidElements();
        return self.mValues.size() >= self.mMinCount && self.mValues.size() <= self.mMaxCount;
    }

    static bool deserializeParam(Param& param, Parser& parser, NameStackRange& range, bool newName)
    {
        self_t& self = static_cast<self_t&>(param);
        if constexpr (holdsBlocks())
        {
            return self.deserializeBlockElement(parser, range, newName);
        }
        else
        {
            return self.deserializePlainElement(parser, range);
        }
    }

    static bool serializeParam(const Param& param, Parser& parser, NameStack& stack, PredicateRule rule, const Param*)
    {
        const self_t& self = static_cast<const self_t&>(param);
        PredicateValue predicates;
        predicates.set(PredicateRequired, self.mMinCount > 0);
        const size_t valid = self.numValidElements();
        predicates.set(PredicateValid, valid >= self.mMinCount && valid <= self.mMaxCount);
        predicates.set(PredicateProvided, self.anyProvided());
        predicates.set(PredicateEmpty, self.mValues.empty());
        if (!rule.check(predicates))
        {
            return false;
        }
        bool written = false;
        if constexpr (holdsBlocks())
        {
            for (const element_t& element : self.mValues)
            {
                stack.emplace_back(std::string(), true);
                written |= element.element_t::serializeBlock(parser, stack, rule, nullptr);
                stack.pop_back();
            }
            if (!written && rule.accepts(PredicateEmpty))
            {
                written = parser.writeValue(Flag(), stack);
            }
        }
        else
        {
            for (const element_t& element : self.mValues)
            {
                stack.emplace_back(std::string(), true);
                bool elementWritten = false;
                if (!element.getValueName().empty())
                {
                    elementWritten = parser.writeValue(element.getValueName(), stack);
                }
                else
                {
                    elementWritten = writePlainValue<T, NAME_VALUE_LOOKUP>(parser, element.getValue(), stack, nullptr);
                }
                stack.pop_back();
                if (!elementWritten)
                {
                    break;
                }
                written = true;
            }
        }
        return written;
    }

    static void inspectParam(const Param&, Parser& parser, NameStack& stack, int32_t minCount, int32_t maxCount)
    {
        parser.inspectValue<T>(stack, minCount, maxCount, nullptr);
        if constexpr (holdsBlocks())
        {
            const element_t prototype;
            prototype.inspectBlock(parser, stack, minCount, maxCount);
        }
        else if constexpr (NAME_VALUE_LOOKUP::sHasNames)
        {
            parser.inspectValue<std::string>(stack, minCount, maxCount, NAME_VALUE_LOOKUP::possibleValues());
        }
    }

    // With overwrite the source's elements follow the destination's; without, they come first.
    static bool mergeWith(Param& dstParam, const Param& srcParam, bool overwrite)
    {
        self_t& dst = static_cast<self_t&>(dstParam);
        const self_t& src = static_cast<const self_t&>(srcParam);
        if (src.mValues.empty())
        {
            return false;
        }
        if (overwrite)
        {
            dst.mValues.insert(dst.mValues.end(), src.mValues.begin(), src.mValues.end());
        }
        else
        {
            dst.mValues.insert(dst.mValues.begin(), src.mValues.begin(), src.mValues.end());
        }
        dst.changed(true);
        return true;
    }

private:
    void changed(bool markProvided)
    {
        setProvided(markProvided);
        enclosingBlock().paramChanged(*this, markProvided);
    }

    // Values for the same element (levels not new) fill one element; a new name or array entry starts another.
    bool deserializeBlockElement(Parser& parser, NameStackRange& range, bool newName)
    {
        NameStackRange elementRange = range;
        bool newArrayValue = false;
        NameStack::iterator arrayEntry = range.second;
        if (elementRange.first != elementRange.second && elementRange.first->first.empty())
        {
            arrayEntry = elementRange.first;
            newArrayValue = arrayEntry->second;
            ++elementRange.first;
        }
        bool appended = false;
        if (newName || newArrayValue || mValues.empty())
        {
            mValues.emplace_back();
            appended = true;
        }
        if (!mValues.back().element_t::deserializeBlock(parser, elementRange, newName))
        {
            if (appended)
            {
                mValues.pop_back();
            }
            return false;
        }
        changed(true);
        if (newArrayValue)
        {
            arrayEntry->second = false;
        }
        return true;
    }

    // Each value read becomes a new element; only an array level may be left in the path.
    bool deserializePlainElement(Parser& parser, NameStackRange& range)
    {
        const auto left = std::distance(range.first, range.second);
        if (left > 1 || (left == 1 && !range.first->first.empty()))
        {
            return false;
        }
        element_t element;
        if (!readPlainValue<T, NAME_VALUE_LOOKUP>(parser, element))
        {
            return false;
        }
        mValues.push_back(std::move(element));
        changed(true);
        return true;
    }

    container_t mValues;
    size_t mMinCount;
    size_t mMaxCount;
};

// ---------------------------------------------------------------------------------------------------------------
// Count ranges of repeated parameters

struct AnyCount
{
    static constexpr int32_t minCount = 0;
    static constexpr int32_t maxCount = -1;
};
template <int32_t MIN>
struct AtLeast
{
    static constexpr int32_t minCount = MIN;
    static constexpr int32_t maxCount = -1;
};
template <int32_t MAX>
struct AtMost
{
    static constexpr int32_t minCount = 0;
    static constexpr int32_t maxCount = MAX;
};
template <int32_t MIN, int32_t MAX>
struct Between
{
    static constexpr int32_t minCount = MIN;
    static constexpr int32_t maxCount = MAX;
};
template <int32_t COUNT>
struct Exactly
{
    static constexpr int32_t minCount = COUNT;
    static constexpr int32_t maxCount = COUNT;
};

// Makes the kinds of a block type: each names its block type's descriptor and construction slot.
#define VX_INITPARAM_SINGLE_KIND_(KIND, VALIDATE, MIN, MAX)                                                            \
    template <typename T, typename NAME_VALUE_LOOKUP = TypeValues<T>>                                                  \
    class KIND : public TypedParam<T, NAME_VALUE_LOOKUP, false>                                                        \
    {                                                                                                                  \
        using super_t = TypedParam<T, NAME_VALUE_LOOKUP, false>;                                                       \
                                                                                                                       \
    public:                                                                                                            \
        explicit KIND(const char* name = "")                                                                           \
            : super_t(support_t::descriptor(), support_t::currentBlock(), name, VALIDATE, MIN, MAX)                    \
        {                                                                                                              \
        }                                                                                                              \
        KIND(const char* name, const T& value)                                                                         \
            : super_t(support_t::descriptor(), support_t::currentBlock(), name, value, VALIDATE, MIN, MAX)             \
        {                                                                                                              \
        }                                                                                                              \
        KIND(const KIND&) = default;                                                                                   \
        KIND& operator=(const KIND&) = default;                                                                        \
        DERIVED_BLOCK& operator=(const T& value)                                                                       \
        {                                                                                                              \
            this->set(value);                                                                                          \
            return static_cast<DERIVED_BLOCK&>(this->enclosingBlock());                                                \
        }                                                                                                              \
        DERIVED_BLOCK& operator()(const T& value)                                                                      \
        {                                                                                                              \
            this->set(value);                                                                                          \
            return static_cast<DERIVED_BLOCK&>(this->enclosingBlock());                                                \
        }                                                                                                              \
        using super_t::operator();                                                                                     \
        static bool validate(const Param* param) { return static_cast<const super_t*>(param)->isProvided(); }          \
    }

template <typename DERIVED_BLOCK, typename BASE_BLOCK = BaseBlock>
class Block : public BASE_BLOCK
{
protected:
    using support_t = BlockTypeSupport<DERIVED_BLOCK>;

public:
    using block_t = DERIVED_BLOCK;
    using base_block_t = BASE_BLOCK;

    Block()
    {
        support_t::ensureDescriptorBuilt();
        support_t::currentBlock() = this;
        this->init(support_t::descriptor(), BASE_BLOCK::getBlockDescriptor(), sizeof(DERIVED_BLOCK));
    }
    Block(const Block&) = default;
    Block& operator=(const Block&) = default;

    static BlockDescriptor& getBlockDescriptor() { return support_t::descriptor(); }
    BlockDescriptor& descriptorOfType() override { return support_t::descriptor(); }
    const BlockDescriptor& descriptorOfType() const override { return support_t::descriptor(); }

    // Takes from other only what this block lacks.
    bool fillFrom(const DERIVED_BLOCK& other)
    {
        return this->mergeBlock(support_t::descriptor(), static_cast<const BaseBlock&>(other), false);
    }
    // Takes every provided parameter of other.
    bool overwriteFrom(const DERIVED_BLOCK& other)
    {
        return this->mergeBlock(support_t::descriptor(), static_cast<const BaseBlock&>(other), true);
    }

    VX_INITPARAM_SINGLE_KIND_(Optional, nullptr, 0, 1);
    VX_INITPARAM_SINGLE_KIND_(Mandatory, &validate, 1, 1);

    template <typename T, typename RANGE = AnyCount, typename NAME_VALUE_LOOKUP = TypeValues<T>>
    class Repeated : public TypedParam<T, NAME_VALUE_LOOKUP, true, void>
    {
        using super_t = TypedParam<T, NAME_VALUE_LOOKUP, true, void>;

    public:
        explicit Repeated(const char* name = "")
            : super_t(support_t::descriptor(), support_t::currentBlock(), name, &super_t::validateCount,
                      RANGE::minCount, RANGE::maxCount)
        {
        }
        Repeated(const Repeated&) = default;
        Repeated& operator=(const Repeated&) = default;
    };

    // A name that is accepted and dropped.
    class Discarded : public Param
    {
    public:
        explicit Discarded(const char* name) : Param(support_t::currentBlock())
        {
            registerParam(support_t::descriptor(), support_t::currentBlock(), this, name, nullptr, &deserializeParam,
                          nullptr, nullptr, nullptr, 0, 2147483647);
        }
        Discarded(const Discarded&) = default;
        Discarded& operator=(const Discarded&) = default;

        static bool deserializeParam(Param&, Parser&, NameStackRange& range, bool)
        {
            return range.first == range.second;
        }
    };
};

// A block whose parameters (alternatives) exclude each other.
template <typename DERIVED_BLOCK, typename BASE_BLOCK = BaseBlock>
class ChoiceBlock : public BASE_BLOCK
{
protected:
    using support_t = BlockTypeSupport<DERIVED_BLOCK>;

public:
    static constexpr bool sIsChoiceBlock = true;
    using block_t = DERIVED_BLOCK;
    using base_block_t = BASE_BLOCK;

    ChoiceBlock() : mCurrentChoice(0)
    {
        support_t::ensureDescriptorBuilt();
        support_t::currentBlock() = this;
        this->init(support_t::descriptor(), BASE_BLOCK::getBlockDescriptor(), sizeof(DERIVED_BLOCK));
    }
    ChoiceBlock(const ChoiceBlock&) = default;
    ChoiceBlock& operator=(const ChoiceBlock&) = default;

    static BlockDescriptor& getBlockDescriptor() { return support_t::descriptor(); }
    BlockDescriptor& descriptorOfType() override { return support_t::descriptor(); }
    const BlockDescriptor& descriptorOfType() const override { return support_t::descriptor(); }

    bool fillFrom(const DERIVED_BLOCK& other)
    {
        return this->mergeBlock(support_t::descriptor(), static_cast<const BaseBlock&>(other), false);
    }
    bool overwriteFrom(const DERIVED_BLOCK& other)
    {
        return this->mergeBlock(support_t::descriptor(), static_cast<const BaseBlock&>(other), true);
    }

    // Handle of the chosen alternative; 0 when none.
    size_t getCurrentChoice() const { return mCurrentChoice; }
    void setCurrentChoice(size_t handle) { mCurrentChoice = handle; }

    void paramChanged(const Param& changedParam, bool userProvided) override
    {
        const size_t handle = this->paramHandle(&changedParam);
        if (handle != mCurrentChoice)
        {
            if (Param* previous = this->getParamFromHandle(mCurrentChoice))
            {
                previous->setProvided(false);
                this->paramChanged(*previous, false);
            }
            mCurrentChoice = handle;
        }
        if (userProvided)
        {
            this->mValidated = false;
            this->mProvided = true;
        }
    }

    template <typename T, typename NAME_VALUE_LOOKUP = TypeValues<T>>
    class Alternative : public TypedParam<T, NAME_VALUE_LOOKUP, false>
    {
        using super_t = TypedParam<T, NAME_VALUE_LOOKUP, false>;

    public:
        explicit Alternative(const char* name = "")
            : super_t(support_t::descriptor(), support_t::currentBlock(), name, nullptr, 0, 1)
        {
            chooseFirst();
        }
        Alternative(const char* name, const T& value)
            : super_t(support_t::descriptor(), support_t::currentBlock(), name, value, nullptr, 0, 1)
        {
            chooseFirst();
        }
        Alternative(const Alternative&) = default;
        Alternative& operator=(const Alternative&) = default;

        DERIVED_BLOCK& operator=(const T& value)
        {
            this->set(value);
            return static_cast<DERIVED_BLOCK&>(this->enclosingBlock());
        }
        DERIVED_BLOCK& operator()(const T& value)
        {
            this->set(value);
            return static_cast<DERIVED_BLOCK&>(this->enclosingBlock());
        }
        using super_t::operator();

        bool isChosen() const
        {
            const ChoiceBlock& block = static_cast<const ChoiceBlock&>(this->enclosingBlock());
            return block.mCurrentChoice == block.paramHandle(this);
        }

    private:
        void chooseFirst()
        {
            if (support_t::descriptor().mState == BlockDescriptor::Initializing)
            {
                ChoiceBlock& block = static_cast<ChoiceBlock&>(this->enclosingBlock());
                if (block.mCurrentChoice == 0)
                {
                    block.mCurrentChoice = block.paramHandle(this);
                }
            }
        }
    };

private:
    size_t mCurrentChoice;
};

#undef VX_INITPARAM_SINGLE_KIND_

// ---------------------------------------------------------------------------------------------------------------
// Custom values: a value type also described by a block of sub-parameters (a colour by its components or a name,
// a rectangle by its sides). The value type's ParamValue specialisation derives from CustomParamValue and
// declares the sub-parameters, updateValueFromBlock and updateBlockFromValue(bool markProvided).

template <typename T>
class CustomParamValue : public Block<ParamValue<T>>
{
    using derived_t = ParamValue<T>;
    using block_base_t = Block<ParamValue<T>>;

public:
    static constexpr bool sIsCustomValue = true;
    using value_t = T;

    enum EValueAge
    {
        ValueStale = 0,
        ValueIsSource = 1,
        BlockIsSource = 2
    };

    explicit CustomParamValue(const T& value = T()) : mValue(value), mValueAge(ValueIsSource) {}

    // Brings the value up to date with the sub-parameters first.
    const T& getValue() const
    {
        if (mValueAge == ValueStale && this->validateBlock(true))
        {
            mValueAge = BlockIsSource;
            const_cast<derived_t&>(static_cast<const derived_t&>(*this)).updateValueFromBlock();
        }
        return mValue;
    }
    void setValue(const T& value)
    {
        mValue = value;
        derived().updateBlockFromValue(false);
        mValueAge = ValueIsSource;
    }
    EValueAge getValueAge() const { return mValueAge; }

    void paramChanged(const Param& changedParam, bool userProvided) override
    {
        if (userProvided)
        {
            this->mValidated = false;
            this->mProvided = true;
            mValueAge = ValueStale;
        }
    }

    // A parser that reads the value type whole sets the value; otherwise the sub-parameters are read.
    bool deserializeBlock(Parser& parser, NameStackRange& range, bool newName)
    {
        if (range.first == range.second)
        {
            T value = mValue;
            if (parser.readValue(value))
            {
                mValue = value;
                derived().updateBlockFromValue(false);
                mValueAge = ValueIsSource;
                return true;
            }
        }
        return block_base_t::deserializeBlock(parser, range, newName);
    }

    bool serializeBlock(Parser& parser, NameStack& stack, PredicateRule rule, const BaseBlock* diffBlock) const
    {
        if (diffBlock)
        {
            const CustomParamValue& diff = static_cast<const derived_t&>(*diffBlock);
            if (valuesEqual(diff.getValue(), getValue()))
            {
                return false;
            }
        }
        const T& value = getValue();
        if (parser.writeValue(value, stack))
        {
            return true;
        }
        if (mValueAge != ValueIsSource)
        {
            return block_base_t::serializeBlock(parser, stack, rule, nullptr);
        }
        // The sub-parameters only mirror the value: write a copy of them marked as given.
        derived_t copy(static_cast<const derived_t&>(*this));
        copy.updateBlockFromValue(true);
        return copy.block_base_t::serializeBlock(parser, stack, rule, nullptr);
    }

    // Merge of two custom values held by parameters; true when dst changed.
    static bool mergeCustom(CustomParamValue& dst, const CustomParamValue& src, bool dstProvided, bool srcProvided,
                            bool overwrite)
    {
        if (srcProvided && (overwrite || !dstProvided) && src.mValueAge == ValueIsSource)
        {
            dst.mValue = src.mValue;
            dst.derived().updateBlockFromValue(false);
            dst.mValueAge = ValueIsSource;
            return true;
        }
        if (dst.mValueAge == ValueIsSource)
        {
            dst.derived().updateBlockFromValue(dstProvided);
        }
        return dst.mergeBlock(block_base_t::getBlockDescriptor(), src, overwrite);
    }

protected:
    derived_t& derived() { return static_cast<derived_t&>(*this); }

    // Written by updateValueFromBlock, also from const access.
    mutable T mValue;

private:
    mutable EValueAge mValueAge;
};

// The common plain instantiations are compiled once, in vxinitparam.cpp.
extern template class TypedParam<bool>;
extern template class TypedParam<int32_t>;
extern template class TypedParam<uint32_t>;
extern template class TypedParam<float>;
extern template class TypedParam<double>;
extern template class TypedParam<std::string>;
} // namespace VXInitParam
