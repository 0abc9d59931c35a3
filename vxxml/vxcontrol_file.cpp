// Settings files of a group: the structured-data form (read and written) and the older "version" form (read).
#include "vxcontrol.h"

#include "vxfile.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"
#include "vxxmltree.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace
{
const int32_t kLegacyVersion = 101;
const char* const kUnreadableSuffix = ".unreadable";

VXSD parseVector3(const std::string& text)
{
    float v[3] = {0.f, 0.f, 0.f};
    if (std::sscanf(text.c_str(), "%f %f %f", &v[0], &v[1], &v[2]) != 3)
    {
        v[0] = v[1] = v[2] = 0.f;
    }
    return VXVector3(v[0], v[1], v[2]).getValue();
}

VXSD parseVector3d(const std::string& text)
{
    double v[3] = {0.0, 0.0, 0.0};
    if (std::sscanf(text.c_str(), "%lf %lf %lf", &v[0], &v[1], &v[2]) != 3)
    {
        v[0] = v[1] = v[2] = 0.0;
    }
    return VXVector3d(v[0], v[1], v[2]).getValue();
}

// Four reals separated by commas, or by white space; all four or nothing.
bool parseFour(const std::string& text, float (&v)[4])
{
    float r[4];
    int n = std::sscanf(text.c_str(), "%f, %f, %f, %f", &r[0], &r[1], &r[2], &r[3]);
    if (n == 1)
    {
        n = std::sscanf(text.c_str(), "%f %f %f %f", &r[0], &r[1], &r[2], &r[3]);
    }
    if (n != 4)
    {
        return false;
    }
    for (int i = 0; i < 4; ++i)
    {
        v[i] = r[i];
    }
    return true;
}

// Four reals separated by white space, normalised; the identity when they do not all read.
VXSD parseQuat(const std::string& text)
{
    float q[4] = {0.f, 0.f, 0.f, 1.f};
    if (std::sscanf(text.c_str(), "%f %f %f %f", &q[0], &q[1], &q[2], &q[3]) != 4)
    {
        return VXQuaternion().getValue();
    }
    const double length = std::sqrt(static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                                    static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3]);
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return VXQuaternion().getValue();
    }
    return VXQuaternion(static_cast<float>(q[0] / length), static_cast<float>(q[1] / length),
                        static_cast<float>(q[2] / length), static_cast<float>(q[3] / length))
        .getValue();
}

// Left, bottom, width and height as the older form writes them.
VXSD parseLegacyRect(const std::string& text)
{
    std::istringstream in(text);
    int32_t parts[4] = {0, 0, 0, 0};
    for (int32_t& part : parts)
    {
        if (!(in >> part))
        {
            part = 0;
            in.clear();
            std::string skipped;
            in >> skipped;
        }
    }
    const int64_t top = static_cast<int64_t>(parts[1]) + parts[3];
    const int64_t right = static_cast<int64_t>(parts[0]) + parts[2];
    return VXRect(parts[0], static_cast<int32_t>(top), static_cast<int32_t>(right), parts[1]).getValue();
}
} // namespace

uint32_t VXControlGroup::loadFromFile(const std::string& filename, bool setDefaultValues, bool saveValues,
                                      bool strictComments)
{
    std::error_code ec;
    if (!VXFile::isRegularFile(filename))
    {
        VX_WARNS("Settings") << "Cannot find file " << filename << " to load." << VX_ENDL;
        return 0;
    }
    const std::string bytes = VXFile::readAll(filename, ec);
    if (ec)
    {
        VX_WARNS("Settings") << "Cannot find file " << filename << " to load." << VX_ENDL;
        return 0;
    }

    VXSD settings;
    {
        std::istringstream in(bytes);
        VXPointer<VXSDXMLParser> parser(new VXSDXMLParser(false));
        if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        {
            // An empty file holds no settings; it is not damaged, so it may be replaced freely.
            mUnreadableFiles.erase(filename);
            VX_DEBUGS("Settings") << "Loaded 0 settings from " << filename << VX_ENDL;
            return 0;
        }
        // The structured-data reader skips elements it does not know, so a file of the older form reads
        // as "no value" rather than failing: anything but a map is not a settings file of this form.
        if (parser->parse(in, settings, VXSDParser::BYTES_UNLIMITED) == VXSDParser::PARSE_FAILED ||
            settings.type() != VXSD::TypeMap)
        {
            VX_WARNS("Settings") << "Unable to parse VXSD control file " << filename << ". Trying Legacy Method."
                                 << VX_ENDL;
            return loadFromFileLegacy(filename, true, TYPE_STRING);
        }
    }
    mUnreadableFiles.erase(filename);
    return loadParsed(settings, filename, setDefaultValues, saveValues, strictComments);
}

uint32_t VXControlGroup::loadParsed(const VXSD& settings, const std::string& filename, bool setDefaultValues,
                                    bool saveValues, bool strictComments)
{
    uint32_t count = 0;
    for (auto it = settings.beginMap(); it != settings.endMap(); ++it)
    {
        const std::string& name = it->first;
        const VXSD& entry = it->second;
        bool persist = entry.has("Persist") ? entry["Persist"].asInteger() != 0 : true;
        const bool backup = entry.has("Backup") ? entry["Backup"].asInteger() != 0 : true;
        const bool hidden = entry.has("HideFromEditor") ? entry["HideFromEditor"].asInteger() != 0 : false;

        VXControlVariablePtr existing = getControl(name);
        if (existing.notNull() && !setDefaultValues)
        {
            if (existing->isPersisted())
            {
                existing->setValue(entry["Value"], saveValues);
            }
            ++count;
            continue;
        }

        const eSettingType type = typeStringToEnum(entry["Type"].asString());
        if (type == TYPE_COUNT)
        {
            VX_WARNS("Settings") << "Skipping control " << name << " with invalid Type in " << filename << VX_ENDL;
            continue;
        }

        if (existing.isNull())
        {
            VXControlVariable::ePersist mode =
                persist ? VXControlVariable::PERSIST_NONDEFAULT : VXControlVariable::PERSIST_NO;
            if (!setDefaultValues)
            {
                // Kept and written back so that a setting of a newer or other build survives this one.
                mode = VXControlVariable::PERSIST_FORCED;
                if (mName == "Global")
                {
                    VX_INFOS("VXControlGroup")
                        << "preserving unrecognized " << mName << " settings variable " << name << VX_ENDL;
                }
            }
            std::string comment = entry["Comment"].asString();
            if (comment.empty() && mode != VXControlVariable::PERSIST_NO && !setDefaultValues)
            {
                if (!strictComments)
                {
                    mode = VXControlVariable::PERSIST_NO;
                    comment = "Comment not provided, setting won't persist";
                    VX_WARNS() << "Control " << name
                               << " is missing a comment value. Setting will be marked as PERSIST_NO" << VX_ENDL;
                }
                else
                {
                    // A user's file is outside data: an entry without a comment must not end the program.
                    VX_WARNS("Settings") << "Skipping control " << name << " without a comment in " << filename
                                         << VX_ENDL;
                    continue;
                }
            }
            const eSanityCheck sanity = sanityTypeStringToEnum(entry["SanityCheckType"].asString());
            declareControl(name, type, entry["Value"], comment, sanity, entry["SanityValue"],
                           entry["SanityComment"].asString(), mode, backup, hidden);
            ++count;
            continue;
        }

        if (existing->type() != type)
        {
            VX_ERRS() << "Mismatched type of control variable '" << name << "' found while loading '" << filename
                      << "'." << VX_ENDL;
            continue;
        }
        existing->setDefaultValue(entry["Value"]);
        existing->setPersist(persist ? VXControlVariable::PERSIST_NONDEFAULT : VXControlVariable::PERSIST_NO);
        existing->setHiddenFromSettingsEditor(hidden);
        existing->setComment(entry["Comment"].asString());
        existing->setBackupable(backup);
        ++count;
    }
    VX_DEBUGS("Settings") << "Loaded " << count << " settings from " << filename << VX_ENDL;
    return count;
}

uint32_t VXControlGroup::loadFromFileLegacy(const std::string& filename, bool requireDeclaration,
                                            eSettingType declareAs)
{
    VXXmlTree tree;
    std::unique_ptr<VXXmlTreeNode> root;
    {
        VXXmlTreeParser parser(&tree, true);
        const bool parsed = parser.parseFile(filename);
        root = parser.takeRoot();
        if (!parsed)
        {
            VX_WARNS("Settings") << "Unable to open control file " << filename << " (line "
                                 << parser.getCurrentLineNumber() << ": " << parser.getErrorString() << ")" << VX_ENDL;
            mUnreadableFiles.insert(filename);
            return 0;
        }
    }
    if (!root || !root->hasAttribute("version"))
    {
        VX_WARNS("Settings") << "No valid settings header found in control file " << filename << VX_ENDL;
        mUnreadableFiles.insert(filename);
        return 0;
    }
    int32_t version = 0;
    if (!root->getAttributeS32("version", version) || version != kLegacyVersion)
    {
        VX_INFOS("Settings") << filename << " does not appear to be a version " << kLegacyVersion << " controls file"
                             << VX_ENDL;
        mUnreadableFiles.insert(filename);
        return 0;
    }
    mUnreadableFiles.erase(filename);

    uint32_t count = 0;
    for (VXXmlTreeNode* child = root->getFirstChild(); child; child = root->getNextChild())
    {
        const std::string name = child->getName();
        if (!controlExists(name))
        {
            if (requireDeclaration)
            {
                VX_WARNS("Settings") << "VXControlGroup::loadFromFile() : Trying to set \"" << name
                                     << "\", setting doesn't exist." << VX_ENDL;
                continue;
            }
            if (declareAs == TYPE_COL4)
            {
                declareControl(name, TYPE_COL4, VXColor4::white.getValue(), std::string(), SANITY_TYPE_NONE, VXSD(),
                               std::string(), VXControlVariable::PERSIST_NO);
            }
            else
            {
                declareControl(name, TYPE_STRING, VXSD(std::string()), std::string(), SANITY_TYPE_NONE, VXSD(),
                               std::string(), VXControlVariable::PERSIST_NO);
            }
        }
        VXControlVariablePtr control = getControl(name);
        if (control.isNull())
        {
            continue;
        }
        std::string text;
        const bool hasText = child->getAttributeString("value", text);
        VXSD value;
        switch (control->type())
        {
        case TYPE_U32:
        {
            uint32_t v = 0;
            child->getAttributeU32("value", v);
            value = VXSD(static_cast<int32_t>(v));
            break;
        }
        case TYPE_S32:
        {
            int32_t v = 0;
            child->getAttributeS32("value", v);
            value = VXSD(v);
            break;
        }
        case TYPE_F32:
        {
            float v = 0.f;
            child->getAttributeF32("value", v);
            value = VXSD(static_cast<double>(v));
            break;
        }
        case TYPE_BOOLEAN:
        {
            bool v = false;
            child->getAttributeBOOL("value", v);
            value = VXSD(v);
            break;
        }
        case TYPE_STRING:
            value = VXSD(hasText ? text : std::string());
            break;
        case TYPE_VEC3:
        case TYPE_COL3:
            value = parseVector3(hasText ? text : std::string());
            break;
        case TYPE_VEC3D:
            value = parseVector3d(hasText ? text : std::string());
            break;
        case TYPE_QUAT:
            value = parseQuat(text);
            break;
        case TYPE_RECT:
            value = parseLegacyRect(hasText ? text : std::string());
            break;
        case TYPE_COL4:
        {
            float c[4] = {0.f, 0.f, 0.f, 1.f};
            parseFour(text, c);
            value = VXColor4(c[0], c[1], c[2], c[3]).getValue();
            break;
        }
        case TYPE_VXSD:
        default:
            continue;
        }
        control->setValue(value, true);
        ++count;
    }
    return count;
}

uint32_t VXControlGroup::saveToFile(const std::string& filename, bool nondefaultOnly)
{
    VXSD settings = VXSD::emptyMap();
    uint32_t count = 0;
    for (auto& [name, control] : mNameTable)
    {
        if (control.isNull())
        {
            VX_WARNS("Settings") << "Tried to save invalid control: " << name << VX_ENDL;
            continue;
        }
        if (control->getPersist() == VXControlVariable::PERSIST_NO)
        {
            continue;
        }
        if (nondefaultOnly && control->getPersist() != VXControlVariable::PERSIST_FORCED &&
            (control->isDefault() || control->compareValues(control->getSaveValue(), control->getDefault())))
        {
            continue;
        }
        const std::string& typeName = typeEnumToString(control->type());
        if (typeName.empty())
        {
            VX_WARNS("Settings") << "Skipping invalid control " << name << VX_ENDL;
            continue;
        }
        VXSD entry = VXSD::emptyMap();
        entry["Type"] = VXSD(typeName);
        entry["Comment"] = VXSD(control->getComment());
        entry["Value"] = control->getSaveValue();
        entry["Backup"] = VXSD(control->isBackupable());
        settings[name] = std::move(entry);
        ++count;
    }

    if (mUnreadableFiles.count(filename) && VXFile::pathExists(filename))
    {
        // The file could not be read at start-up, so the group holds nothing of it: replacing it would
        // lose the user's settings for good. Nothing to write leaves it alone; otherwise it is kept aside.
        if (count == 0)
        {
            VX_WARNS("Settings") << "Not replacing unreadable settings file " << filename
                                 << " with one holding no settings" << VX_ENDL;
            return 0;
        }
        const std::string aside = filename + kUnreadableSuffix;
        if (VXFile::rename(filename, aside) != 0)
        {
            VX_WARNS("Settings") << "Unable to keep unreadable settings file " << filename << " as " << aside
                                 << "; not replacing it" << VX_ENDL;
            return 0;
        }
        VX_WARNS("Settings") << "Kept unreadable settings file " << filename << " as " << aside << VX_ENDL;
    }

    std::ostringstream out;
    VXSDSerialize::toPrettyXML(settings, out);
    std::error_code ec;
    if (!VXFile::writeAll(filename, out.str(), ec))
    {
        VX_WARNS("Settings") << "Unable to open settings file: " << filename << " (" << ec.message() << ")" << VX_ENDL;
        return 0;
    }
    mUnreadableFiles.erase(filename);
    VX_INFOS("Settings") << "Saved to " << filename << VX_ENDL;
    return count;
}
