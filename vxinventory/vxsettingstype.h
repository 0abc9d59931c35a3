// The kinds of environment settings (sky, water, day cycle) with their labels, new-item names and icons.
#pragma once

#include "vxdictionary.h"
#include "vxsingleton.h"
#include "vxtranslationbridge.h"

#include <cstdint>
#include <string>

class VXSettingsType : public VXParamSingleton<VXSettingsType>
{
    VX_SINGLETON(VXSettingsType);

public:
    enum type_e : int32_t
    {
        TYPE_SKY = 0,
        TYPE_WATER = 1,
        TYPE_DAY = 2,
        TYPE_NONE = -1,
        TYPE_INVALID = 255
    };

    // Inventory icon numbers of the settings items.
    enum EIconName : int32_t
    {
        ICONNAME_SETTINGS = 35,
        ICONNAME_SETTINGS_SKY = 36,
        ICONNAME_SETTINGS_WATER = 37,
        ICONNAME_SETTINGS_DAY = 38
    };

    static std::string getDefaultName(type_e type);
    static EIconName getDefaultIcon(type_e type);
    // Settings items carry their kind in the low byte of their flags.
    static type_e fromInventoryFlags(uint32_t flags);

    const VXTranslationBridge::ptr_t& getTranslator() const { return mTranslator; }

private:
    explicit VXSettingsType(VXTranslationBridge::ptr_t translator);

    VXTranslationBridge::ptr_t mTranslator;
};

struct SettingsEntry : public VXDictionaryEntry
{
    SettingsEntry(const std::string& name, const std::string& default_new_name, VXSettingsType::EIconName icon);

    std::string mLabel;
    std::string mDefaultNewName;
    VXSettingsType::EIconName mIconName;
};

class VXSettingsDictionary : public VXSingleton<VXSettingsDictionary>,
                             public VXDictionary<VXSettingsType::type_e, SettingsEntry>
{
    VX_SINGLETON(VXSettingsDictionary);

public:
    // The entry of the kind, or that of TYPE_INVALID for a number that is no kind.
    const SettingsEntry& entryFor(VXSettingsType::type_e type) const;

private:
    VXSettingsDictionary() = default;
    void initSingleton() override;
};
