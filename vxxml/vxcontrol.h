// Named typed settings (VXControlVariable), their groups (VXControlGroup) and the typed access to them.
#pragma once

#include "v3color.h"
#include "v3dmath.h"
#include "v3math.h"
#include "v4color.h"
#include "vxerror.h"
#include "vxinstancetracker.h"
#include "vxpointer.h"
#include "vxquaternion.h"
#include "vxrect.h"
#include "vxrefcount.h"
#include "vxsd.h"

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

enum eSettingType
{
    TYPE_U32 = 0,
    TYPE_S32,
    TYPE_F32,
    TYPE_BOOLEAN,
    TYPE_STRING,
    TYPE_VEC3,
    TYPE_VEC3D,
    TYPE_QUAT,
    TYPE_RECT,
    TYPE_COL4,
    TYPE_COL3,
    TYPE_VXSD,
    TYPE_COUNT
};

enum eSanityCheck
{
    SANITY_TYPE_NONE = 0,
    SANITY_TYPE_EQUALS,
    SANITY_TYPE_NOT_EQUALS,
    SANITY_TYPE_LESS_THAN,
    SANITY_TYPE_GREATER_THAN,
    SANITY_TYPE_LESS_THAN_EQUALS,
    SANITY_TYPE_GREATER_THAN_EQUALS,
    SANITY_TYPE_BETWEEN,
    SANITY_TYPE_NOT_BETWEEN,
    SANITY_TYPE_COUNT
};

class VXControlVariable;
typedef VXPointer<VXControlVariable> VXControlVariablePtr;

class VXControlVariable : public VXRefCount
{
    VX_LOG_CLASS(VXControlVariable);

public:
    enum ePersist : int32_t
    {
        PERSIST_NO = 0,
        PERSIST_NONDEFAULT = 1,
        PERSIST_FORCED = 2
    };

    // Every slot is called; the value is accepted only when none says no.
    struct AllTrueCombiner
    {
        typedef bool result_type;
        template <class It>
        bool operator()(It first, It last) const
        {
            bool accepted = true;
            for (; first != last; ++first)
            {
                accepted = *first && accepted;
            }
            return accepted;
        }
    };

    typedef boost::signals2::signal<void(VXControlVariable* control, const VXSD& newValue, const VXSD& previous)>
        commit_signal_t;
    typedef boost::signals2::signal<bool(VXControlVariable* control, const VXSD& proposed), AllTrueCombiner>
        validate_signal_t;
    typedef boost::signals2::signal<void(VXControlVariable* control, const VXSD& sane)> sanity_signal_t;

    VXControlVariable(const std::string& name, eSettingType type, const VXSD& initial, const std::string& comment,
                      eSanityCheck sanityType = SANITY_TYPE_NONE, const VXSD& sanityValues = VXSD(),
                      const std::string& sanityComment = std::string(), ePersist persist = PERSIST_NONDEFAULT,
                      bool backup = true, bool hideFromSettingsEditor = false);
    ~VXControlVariable() override;

    const std::string& getName() const { return mName; }
    const std::string& getComment() const { return mComment; }
    eSettingType type() const { return mType; }
    bool isType(eSettingType type) const { return mType == type; }

    const VXSD& getValue() const { return mValues.back(); }
    const VXSD& getDefault() const { return mValues.front(); }
    const VXSD& getSaveValue() const { return mValues.size() > 1 ? mValues[1] : mValues[0]; }
    bool isDefault() const { return mValues.size() == 1; }
    // The value stack: default, then the saved value and a temporary override when present.
    const std::vector<VXSD>& getValues() const { return mValues; }

    ePersist getPersist() const { return mPersist; }
    bool isPersisted() const { return mPersist != PERSIST_NO; }
    bool isBackupable() const { return mBackup; }
    bool isHiddenFromSettingsEditor() const { return mHideFromSettingsEditor; }
    eSanityCheck getSanityType() const { return mSanityType; }
    const std::vector<VXSD>& getSanityValues() const { return mSanityValues; }
    const std::string& getSanityComment() const { return mSanityComment; }

    void setComment(const std::string& comment);
    void setPersist(ePersist persist) { mPersist = persist; }
    void setHiddenFromSettingsEditor(bool hide) { mHideFromSettingsEditor = hide; }
    void setBackupable(bool backup) { mBackup = backup; }

    commit_signal_t* getCommitSignal() { return &mCommitSignal; }
    validate_signal_t* getValidateSignal() { return &mValidateSignal; }
    sanity_signal_t* getSanitySignal() { return &mSanitySignal; }

    // saved: the value becomes the saved value (dropping any override); otherwise it becomes a
    // temporary override that is never written to a file.
    void setValue(const VXSD& value, bool saved = true);
    void setDefaultValue(const VXSD& value);
    void resetToDefault(bool fireSignal = false);
    // Only for "VXSD" settings: the text in notation form.
    bool setValueFromNotation(const std::string& text, bool saved = true);

    bool isSane() const;
    bool compareValues(const VXSD& a, const VXSD& b) const;
    VXSD getComparableValue(const VXSD& value) const;

private:
    std::string mName;
    std::string mComment;
    eSettingType mType;
    eSanityCheck mSanityType;
    std::string mSanityComment;
    ePersist mPersist;
    bool mBackup;
    bool mHideFromSettingsEditor;
    std::vector<VXSD> mValues;
    std::vector<VXSD> mSanityValues;
    commit_signal_t mCommitSignal;
    validate_signal_t mValidateSignal;
    sanity_signal_t mSanitySignal;
};

// Value type to setting type, and the structured form of each value type. convert_from_vxsd checks the
// setting's type and logs a warning and gives a fallback value when it does not match.
template <class T>
eSettingType controlTypeOf();
template <class T>
VXSD convert_to_vxsd(const T& value);
template <class T>
T convert_from_vxsd(const VXSD& sd, eSettingType type, const std::string& controlName);

class VXControlGroup : public VXInstanceTracker<VXControlGroup, std::string>
{
    VX_LOG_CLASS(VXControlGroup);
    using tracker_t = VXInstanceTracker<VXControlGroup, std::string>;

public:
    // Looked up by string view without building a key string.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>()(name); }
    };
    typedef std::unordered_map<std::string, VXControlVariablePtr, NameHash, std::equal_to<>> ctrl_name_table_t;

    struct ApplyFunctor
    {
        virtual ~ApplyFunctor() = default;
        virtual void apply(const std::string& name, VXControlVariable* control) = 0;
    };

    explicit VXControlGroup(const std::string& name);
    virtual ~VXControlGroup();
    VXControlGroup(const VXControlGroup&) = delete;
    VXControlGroup& operator=(const VXControlGroup&) = delete;

    // Registers the group under another name; fails (false, warning) when the name is taken, where the
    // tracker's own re-keying would end the program. getKey is the tracker's.
    bool setKey(const std::string& name);
    // The live group registered under the name, or null.
    static VXControlGroup* getInstance(const std::string& name);

    static const std::string& typeEnumToString(eSettingType type);
    static eSettingType typeStringToEnum(const std::string& name);
    static std::string sanityTypeEnumToString(eSanityCheck check);
    // TYPE of the sanity-check name; SANITY_TYPE_NONE when unknown.
    static eSanityCheck sanityTypeStringToEnum(const std::string& name);

    VXControlVariablePtr getControl(std::string_view name);
    bool controlExists(std::string_view name) const;

    VXControlVariable* declareControl(const std::string& name, eSettingType type, const VXSD& initial,
                                      const std::string& comment, eSanityCheck sanityType, const VXSD& sanityValues,
                                      const std::string& sanityComment, VXControlVariable::ePersist persist,
                                      bool backup = true, bool hideFromSettingsEditor = false);
    VXControlVariable* declareBOOL(const std::string& name, bool value, const std::string& comment,
                                   VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);
    VXControlVariable* declareU32(const std::string& name, uint32_t value, const std::string& comment,
                                  VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);
    VXControlVariable* declareS32(const std::string& name, int32_t value, const std::string& comment,
                                  VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);
    VXControlVariable* declareF32(const std::string& name, float value, const std::string& comment,
                                  VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);
    VXControlVariable* declareString(const std::string& name, const std::string& value, const std::string& comment,
                                     VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);
    VXControlVariable* declareRect(const std::string& name, const VXRect& value, const std::string& comment,
                                   VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);
    VXControlVariable* declareVector3(const std::string& name, const VXVector3& value, const std::string& comment,
                                      VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);
    VXControlVariable* declareVector3d(const std::string& name, const VXVector3d& value, const std::string& comment,
                                       VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);
    VXControlVariable* declareVXSD(const std::string& name, const VXSD& value, const std::string& comment,
                                   VXControlVariable::ePersist persist = VXControlVariable::PERSIST_NONDEFAULT);

    void applyToAll(ApplyFunctor* func);
    void resetToDefaults();
    VXSD asVXSD(bool diffsOnly);
    void cleanup();

    // Settings files: the structured-data form, with the older form as the fallback.
    uint32_t loadFromFile(const std::string& filename, bool setDefaultValues = false, bool saveValues = true,
                          bool strictComments = true);
    uint32_t loadFromFileLegacy(const std::string& filename, bool requireDeclaration = true,
                                eSettingType declareAs = TYPE_STRING);
    uint32_t saveToFile(const std::string& filename, bool nondefaultOnly);

    template <class T>
    T get(std::string_view name);
    template <class T>
    void set(std::string_view name, const T& value);

    bool getBOOL(std::string_view name) { return get<bool>(name); }
    int32_t getS32(std::string_view name) { return get<int32_t>(name); }
    uint32_t getU32(std::string_view name) { return get<uint32_t>(name); }
    float getF32(std::string_view name) { return get<float>(name); }
    std::string getString(std::string_view name) { return get<std::string>(name); }
    VXSD getVXSD(std::string_view name) { return get<VXSD>(name); }
    VXRect getRect(std::string_view name) { return get<VXRect>(name); }
    VXColor3 getColor3(std::string_view name) { return get<VXColor3>(name); }
    VXColor4 getColor4(std::string_view name) { return get<VXColor4>(name); }
    VXQuaternion getQuaternion(std::string_view name) { return get<VXQuaternion>(name); }
    VXVector3 getVector3(std::string_view name) { return get<VXVector3>(name); }
    VXVector3d getVector3d(std::string_view name) { return get<VXVector3d>(name); }

    void setBOOL(std::string_view name, bool value) { set<bool>(name, value); }
    void setS32(std::string_view name, int32_t value) { set<int32_t>(name, value); }
    void setU32(std::string_view name, uint32_t value) { set<uint32_t>(name, value); }
    void setF32(std::string_view name, float value) { set<float>(name, value); }
    void setString(std::string_view name, const std::string& value) { set<std::string>(name, value); }
    void setVXSD(std::string_view name, const VXSD& value) { set<VXSD>(name, value); }
    void setRect(std::string_view name, const VXRect& value) { set<VXRect>(name, value); }
    void setColor4(std::string_view name, const VXColor4& value) { set<VXColor4>(name, value); }
    void setQuaternion(std::string_view name, const VXQuaternion& value) { set<VXQuaternion>(name, value); }
    void setVector3(std::string_view name, const VXVector3& value) { set<VXVector3>(name, value); }
    void setVector3d(std::string_view name, const VXVector3d& value) { set<VXVector3d>(name, value); }

    size_t size() const { return mNameTable.size(); }

    // Where the access profile goes; the application points it at its logs folder. By default the file
    // name alone (the working folder).
    static void setProfileFolder(const std::string& folder);
    static const char* const sProfileFileName;
    // The profile's text: the header, then a row per name read at least twice a second, most read first.
    static std::string profileText(const VXSD& counts, uint32_t runtimeSeconds);

private:
    uint32_t loadParsed(const VXSD& settings, const std::string& filename, bool setDefaultValues, bool saveValues,
                        bool strictComments);
    void writeProfile();

    std::string mName;
    ctrl_name_table_t mNameTable;
    bool mSettingsProfile = false;
    // Files whose last load found no readable settings: saving over them keeps the old bytes aside.
    std::set<std::string> mUnreadableFiles;
};

// The main, per-account and crash groups ("Global", "PerAccount", "CrashSettings").
extern VXControlGroup gSavedSettings;
extern VXControlGroup gSavedPerAccountSettings;
extern VXControlGroup gCrashSettings;
