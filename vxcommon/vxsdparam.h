// Parameter blocks read from and written to structured data, and structured-data parameters.
#pragma once

#include "vxinitparam.h"
#include "vxsd.h"

#include <functional>
#include <string>

namespace VXInitParam
{
// A structured-data parameter's storage: a block without parameters of its own holding one value. Read and written
// through any parser: whole when the parser handles structured data, otherwise leaf by leaf as text.
template <>
class ParamValue<VXSD, NOT_BLOCK> : public BaseBlock
{
public:
    using value_t = VXSD;

    ParamValue() = default;
    explicit ParamValue(const VXSD& value) : mValue(value) {}

    const VXSD& getValue() const { return mValue; }
    VXSD& getValue() { return mValue; }
    void setValue(const VXSD& value) { mValue = value; }

    static BlockDescriptor& getBlockDescriptor() { return BaseBlock::getBlockDescriptor(); }

    bool deserializeBlock(Parser& parser, NameStackRange& range, bool newName);
    bool serializeBlock(Parser& parser, NameStack& stack, PredicateRule rule, const BaseBlock* diffBlock) const;

private:
    VXSD mValue;
};
} // namespace VXInitParam

// Reads a parameter block from a structured-data value (map keys name parameters, array levels are unnamed
// levels) and writes a block into one.
class VXParamSDParser : public VXInitParam::Parser
{
public:
    using LeafCallback = std::function<void(const VXSD& leaf, VXInitParam::NameStack& stack)>;

    VXParamSDParser();
    ~VXParamSDParser() override;

    // Unreadable entries are skipped, with a warning unless silent.
    void readSD(const VXSD& value, VXInitParam::BaseBlock& block, bool silent = false);
    // Adds the block's parameters to value; entries already there stay unless overwritten.
    void writeSD(VXSD& value, const VXInitParam::BaseBlock& block,
                 VXInitParam::PredicateRule rule = VXInitParam::defaultPredicateRule(),
                 const VXInitParam::BaseBlock* diffBlock = nullptr);

    // Calls back for every leaf with its path; an undefined leaf is handed over as undefinedMarker().
    static void walkValues(const LeafCallback& callback, const VXSD& value, VXInitParam::NameStack& stack);
    // The node the range addresses under root, created as needed; marks the entries walked as not new.
    static VXSD& writeNodeForPath(VXSD& root, VXInitParam::NameStackRange& range);
    // The undefined value a block receives for an undefined leaf: reading a flag succeeds only on it.
    static const VXSD& undefinedMarker();

    std::string getCurrentElementName() override;
    std::string getCurrentFileName() override { return std::string(); }

    const VXSD* currentReadValue() const { return mCurReadValue; }
    VXSD* writeRoot() const { return mWriteRoot; }

private:
    void registerTypes();

    VXInitParam::NameStack mNameStack;
    const VXSD* mCurReadValue;
    VXSD* mWriteRoot;
};

// Makes a block type constructible from structured data; entries that cannot be placed are dropped quietly.
template <typename T>
class VXSDParamAdapter : public T
{
public:
    VXSDParamAdapter() = default;
    VXSDParamAdapter(const VXSD& value)
    {
        VXParamSDParser parser;
        parser.readSD(value, *this, true);
    }
};
