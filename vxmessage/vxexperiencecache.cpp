#include "vxexperiencecache.h"

#include "vxdir.h"
#include "vxerror.h"
#include "vxsdprettysections.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"
#include "vxunicode.h"

#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

const std::string VXExperienceCache::PUBLIC_ID = "public_id";
const std::string VXExperienceCache::PRIVATE_ID = "private_id";
const std::string VXExperienceCache::NAME = "name";
const std::string VXExperienceCache::AGENT_ID = "agent_id";
const std::string VXExperienceCache::GROUP_ID = "group_id";
const std::string VXExperienceCache::DESCRIPTION = "description";
const std::string VXExperienceCache::MATURITY = "maturity";
const std::string VXExperienceCache::METADATA = "kwurl";
const std::string VXExperienceCache::PROPERTIES = "properties";
const std::string VXExperienceCache::EXPIRES = "expiration";
const std::string VXExperienceCache::QUOTA = "quota";
const std::string VXExperienceCache::MISSING = "DoesNotExist";
const std::string VXExperienceCache::ERROR_KEY = "error";
const std::string VXExperienceCache::KEY_TYPE = "key_type";
const std::string VXExperienceCache::UUID_KEY = "uuid";

bool VXExperienceCache::sShutdown = false;
std::string VXExperienceCache::sGridId;
bool VXExperienceCache::sOtherGrid = false;

namespace
{
double now()
{
    return VXFrameTimer::getTotalSeconds();
}

const VXSD& undefinedRecord()
{
    static const VXSD undefined;
    return undefined;
}
} // namespace

void VXExperienceCache::setGrid(const std::string& gridId, bool otherGrid)
{
    sGridId = gridId;
    sOtherGrid = otherGrid;
}

VXExperienceCache::VXExperienceCache()
{
    mEraseExpiredTimer.resetWithExpiry(0.0f);
    mEraseExpiredTimer.setExpirySec(0.0f);
}

VXExperienceCache::~VXExperienceCache()
{
    sShutdown = true;
}

void VXExperienceCache::initSingleton()
{
    const std::string name = "experience_cache." + vx_utf8_tolower(sGridId) + ".xml";
    mCacheFileName = gDirService ? gDirService->getExpandedFilename(VX_PATH_CACHE, name) : name;
    VX_INFOS("ExperienceCache") << "Loading " << mCacheFileName << VX_ENDL;
    std::ifstream in(mCacheFileName, std::ios::binary);
    if (in.is_open())
    {
        importFile(in);
    }
}

const VXSD& VXExperienceCache::get(const VXUUID& id)
{
    if (id.isNull())
    {
        return undefinedRecord();
    }
    auto it = mCache.find(id);
    if (it != mCache.end())
    {
        return it->second;
    }
    fetch(id, false);
    return undefinedRecord();
}

void VXExperienceCache::get(const VXUUID& id, const ExperienceGetFn& callback)
{
    if (id.isNull())
    {
        return;
    }
    auto it = mCache.find(id);
    if (it != mCache.end())
    {
        callback_signal_t signal;
        signal.connect(callback);
        const VXSD record = it->second;
        signal(record);
        return;
    }
    fetch(id, false);
    std::shared_ptr<callback_signal_t>& signal = mSignalMap[id];
    if (!signal)
    {
        signal = std::make_shared<callback_signal_t>();
    }
    signal->connect(callback);
}

bool VXExperienceCache::fetch(const VXUUID& id, bool refresh)
{
    if (id.isNull())
    {
        return false;
    }
    auto pending = mPendingQueue.find(id);
    if (pending != mPendingQueue.end() && pending->second > now() - PENDING_TIMEOUT_SECS)
    {
        return false;
    }
    if (!refresh && mCache.count(id))
    {
        return false;
    }
    VX_DEBUGS("ExperienceCache") << " queue request for " << PUBLIC_ID << " " << id << VX_ENDL;
    mRequestQueue.insert(id);
    return true;
}

void VXExperienceCache::insert(const VXSD& record)
{
    if (!record.has(PUBLIC_ID))
    {
        VX_WARNS("ExperienceCache") << ": Ignoring cache insert of experience which is missing " << PUBLIC_ID
                                    << VX_ENDL;
        return;
    }
    processExperience(record[PUBLIC_ID].asUUID(), record);
}

void VXExperienceCache::processExperience(const VXUUID& id, const VXSD& record)
{
    std::ostringstream name;
    VXSDSerialize::toNotation(record[NAME], name);
    VX_INFOS("ExperienceCache") << "Processing experience \"" << name.str() << "\" with key " << id << VX_ENDL;
    VXSD& stored = mCache[id];
    stored = record;
    if (stored.has(EXPIRES))
    {
        stored[EXPIRES] = stored[EXPIRES].asReal() + now();
    }
    if (stored.has(PUBLIC_ID))
    {
        mPendingQueue.erase(stored[PUBLIC_ID].asUUID());
    }
    auto sig = mSignalMap.find(id);
    if (sig != mSignalMap.end())
    {
        std::shared_ptr<callback_signal_t> signal = sig->second;
        (*signal)(record);
        mSignalMap.erase(id);
    }
}

void VXExperienceCache::eraseExpired()
{
    const double t = now();
    for (auto it = mCache.begin(); it != mCache.end();)
    {
        const VXSD& record = it->second;
        if (!(record.has(EXPIRES) && record[EXPIRES].asReal() < t))
        {
            ++it;
            continue;
        }
        if (!record.has(PUBLIC_ID))
        {
            VX_WARNS("ExperienceCache") << "Removing experience with no id " << VX_ENDL;
            it = mCache.erase(it);
            continue;
        }
        const VXUUID publicId = record[PUBLIC_ID].asUUID();
        const VXUUID privateId = record.has(PRIVATE_ID) ? record[PRIVATE_ID].asUUID() : VXUUID::null;
        if (privateId.notNull() || !record.has(MISSING))
        {
            fetch(publicId, true);
            ++it;
        }
        else
        {
            VX_WARNS("ExperienceCache") << "Removing invalid experience " << publicId << VX_ENDL;
            it = mCache.erase(it);
        }
    }
}

void VXExperienceCache::importFile(std::istream& istr)
{
    VXSD data;
    VXSDXMLParser parser(false);
    if (parser.parseLines(istr, data) < 1)
    {
        return;
    }
    const VXSD& experiences = data["experiences"];
    if (experiences.type() == VXSD::TypeMap)
    {
        for (auto it = experiences.beginMap(); it != experiences.endMap(); ++it)
        {
            VXUUID id;
            id.set(it->first, false);
            mCache[id] = it->second;
        }
    }
    VX_DEBUGS("ExperienceCache") << "importFile() loaded " << mCache.size() << VX_ENDL;
}

void VXExperienceCache::exportFile(std::ostream& ostr) const
{
    // The record map is ordered by id, and the id texts sort the same way.
    std::vector<const VXSD*> records;
    VXSDPrettySection experiences;
    experiences.mName = "experiences";
    experiences.mKeepWhenEmpty = true;
    for (const auto& [id, record] : mCache)
    {
        if (!record.has(PUBLIC_ID) || record[PUBLIC_ID].asUUID().isNull() || record.has(MISSING))
        {
            continue;
        }
        if (record.has(PROPERTIES) && (record[PROPERTIES].asInteger() & PROPERTY_INVALID))
        {
            continue;
        }
        experiences.mKeys.push_back(id.asString());
        records.push_back(&record);
    }
    experiences.mValue = [&records](size_t i) { return *records[i]; };
    vxsd_write_pretty_sections(ostr, {experiences});
}

void VXExperienceCache::idle()
{
    if (mEraseExpiredTimer.checkExpirationAndReset(SWEEP_INTERVAL_SECS))
    {
        eraseExpired();
    }
    // The batched requests over the region capability take the queue from here.
}

void VXExperienceCache::cleanup()
{
    VX_INFOS("ExperienceCache") << "Saving " << mCacheFileName << VX_ENDL;
    // Written whole under a temporary name first, so that a crash while saving keeps the last good file.
    const std::string temp = mCacheFileName + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out.is_open())
        {
            exportFile(out);
            out.close();
            if (out.good())
            {
                std::rename(temp.c_str(), mCacheFileName.c_str());
            }
            else
            {
                std::remove(temp.c_str());
            }
        }
    }
    sShutdown = true;
}
