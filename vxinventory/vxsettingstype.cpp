// The kinds of environment settings (sky, water, day cycle) with their labels, new-item names and icons.
#include "vxsettingstype.h"

namespace
{
std::string translated(const std::string& text)
{
    const VXTranslationBridge::ptr_t& bridge = VXSettingsType::getInstance()->getTranslator();
    if (bridge)
    {
        std::string translation = bridge->getString(text);
        if (!translation.empty())
        {
            return translation;
        }
    }
    return text;
}
} // namespace

VXSettingsType::VXSettingsType(VXTranslationBridge::ptr_t translator) : mTranslator(std::move(translator)) {}

std::string VXSettingsType::getDefaultName(type_e type)
{
    return VXSettingsDictionary::getInstance()->entryFor(type).mDefaultNewName;
}

VXSettingsType::EIconName VXSettingsType::getDefaultIcon(type_e type)
{
    return VXSettingsDictionary::getInstance()->entryFor(type).mIconName;
}

VXSettingsType::type_e VXSettingsType::fromInventoryFlags(uint32_t flags)
{
    return static_cast<type_e>(flags & 0xFF);
}

SettingsEntry::SettingsEntry(const std::string& name, const std::string& default_new_name,
                             VXSettingsType::EIconName icon)
    : VXDictionaryEntry(name), mLabel(translated(name)), mDefaultNewName(translated(default_new_name)),
      mIconName(icon)
{
}

void VXSettingsDictionary::initSingleton()
{
    addEntry(VXSettingsType::TYPE_SKY,
             std::make_unique<SettingsEntry>("sky", "New Sky", VXSettingsType::ICONNAME_SETTINGS_SKY));
    addEntry(VXSettingsType::TYPE_WATER,
             std::make_unique<SettingsEntry>("water", "New Water", VXSettingsType::ICONNAME_SETTINGS_WATER));
    addEntry(VXSettingsType::TYPE_DAY,
             std::make_unique<SettingsEntry>("day", "New Day", VXSettingsType::ICONNAME_SETTINGS_DAY));
    addEntry(VXSettingsType::TYPE_NONE,
             std::make_unique<SettingsEntry>("none", "New Settings", VXSettingsType::ICONNAME_SETTINGS));
    addEntry(VXSettingsType::TYPE_INVALID,
             std::make_unique<SettingsEntry>("invalid", "New Settings", VXSettingsType::ICONNAME_SETTINGS));
}

const SettingsEntry& VXSettingsDictionary::entryFor(VXSettingsType::type_e type) const
{
    const SettingsEntry* entry = lookup(type);
    return entry ? *entry : *lookup(VXSettingsType::TYPE_INVALID);
}
