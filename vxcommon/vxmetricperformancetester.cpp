// Named collectors of performance figures: records written to the metrics log, and the comparison of two runs.
#include "vxmetricperformancetester.h"

#include "vxerror.h"
#include "vxfasttimer.h"
#include "vxfile.h"
#include "vxsdserialize_xml.h"
#include "vxstring.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

namespace
{
// Bounds one record document of a metrics file; a record is a few dozen numbers.
constexpr int64_t MAX_DOCUMENT_BYTES = 16 * 1024 * 1024;

struct Registry
{
    std::mutex mMutex;
    // Ordered by name, byte-wise: the report lists collectors in this order.
    std::map<std::string, VXMetricPerformanceTesterBasic*> mTesters;
    // Replaces the block timers' log queue when set.
    std::function<void(const VXSD&)> mQueue;
};

Registry& testerRegistry()
{
    // Never destroyed: collectors may be looked up from other threads while the program exits.
    static Registry* sRegistry = new Registry;
    return *sRegistry;
}

std::vector<VXMetricPerformanceTesterBasic*> snapshot()
{
    Registry& reg = testerRegistry();
    std::lock_guard<std::mutex> lock(reg.mMutex);
    std::vector<VXMetricPerformanceTesterBasic*> testers;
    for (const auto& entry : reg.mTesters)
    {
        testers.push_back(entry.second);
    }
    return testers;
}
} // namespace

VXMetricPerformanceTesterBasic::VXMetricPerformanceTesterBasic(std::string name)
    : mName(std::move(name)), mCount(0), mValid(false)
{
    if (mName.empty())
    {
        VX_ERRS() << "VXMetricPerformanceTesterBasic construction invalid : Empty name passed to constructor"
                  << VX_ENDL;
        return;
    }
    mValid = addTester(this);
}

VXMetricPerformanceTesterBasic::~VXMetricPerformanceTesterBasic()
{
    // A collector deleted other than by cleanupClass must not leave a dangling entry behind.
    Registry& reg = testerRegistry();
    std::lock_guard<std::mutex> lock(reg.mMutex);
    auto it = reg.mTesters.find(mName);
    if (it != reg.mTesters.end() && it->second == this)
    {
        reg.mTesters.erase(it);
    }
}

bool VXMetricPerformanceTesterBasic::addTester(VXMetricPerformanceTesterBasic* tester)
{
    if (!tester)
    {
        VX_ERRS() << "ASSERT (tester != NULL)" << VX_ENDL;
        return false;
    }
    Registry& reg = testerRegistry();
    {
        std::lock_guard<std::mutex> lock(reg.mMutex);
        if (reg.mTesters.find(tester->getTesterName()) == reg.mTesters.end())
        {
            reg.mTesters.emplace(tester->getTesterName(), tester);
            return true;
        }
    }
    VX_ERRS() << "Tester name is already used by some other tester : " << tester->getTesterName() << VX_ENDL;
    return false;
}

VXMetricPerformanceTesterBasic* VXMetricPerformanceTesterBasic::getTester(const std::string& name)
{
    Registry& reg = testerRegistry();
    std::lock_guard<std::mutex> lock(reg.mMutex);
    auto it = reg.mTesters.find(name);
    return it == reg.mTesters.end() ? nullptr : it->second;
}

bool VXMetricPerformanceTesterBasic::isMetricLogRequested(const std::string& name)
{
    if (!VXTrace::BlockTimer::isMetricLogEnabled())
    {
        return false;
    }
    const std::string logName = VXTrace::BlockTimer::getLogName();
    return logName == name || logName == "metric";
}

void VXMetricPerformanceTesterBasic::setMetricLog(bool on, const std::string& logName)
{
    VXTrace::BlockTimer::setMetricLogEnabled(on);
    VXTrace::BlockTimer::setLogName(logName);
}

void VXMetricPerformanceTesterBasic::setRecordQueue(std::function<void(const VXSD&)> queue)
{
    Registry& reg = testerRegistry();
    std::lock_guard<std::mutex> lock(reg.mMutex);
    reg.mQueue = std::move(queue);
}

void VXMetricPerformanceTesterBasic::cleanupClass()
{
    std::map<std::string, VXMetricPerformanceTesterBasic*> testers;
    {
        Registry& reg = testerRegistry();
        std::lock_guard<std::mutex> lock(reg.mMutex);
        testers.swap(reg.mTesters);
    }
    // Deleted outside the lock: a collector's destructor may still write a last record.
    for (auto& entry : testers)
    {
        delete entry.second;
    }
}

std::string VXMetricPerformanceTesterBasic::getCurrentLabelName() const
{
    return mName + "-" + std::to_string(mCount);
}

void VXMetricPerformanceTesterBasic::addMetric(std::string str)
{
    mMetricNames.push_back(std::move(str));
}

void VXMetricPerformanceTesterBasic::outputTestResults()
{
    VXSD sd;
    ++mCount;
    outputTestRecord(&sd);
    std::function<void(const VXSD&)> queue;
    {
        Registry& reg = testerRegistry();
        std::lock_guard<std::mutex> lock(reg.mMutex);
        queue = reg.mQueue;
    }
    if (!queue && VXTrace::BlockTimer::isMetricLogEnabled())
    {
        // The block timers' log writer appends it to the metrics file.
        VXTrace::BlockTimer::queueLogRecord(sd);
        return;
    }
    if (!queue)
    {
        VX_WARNS_ONCE("Metrics") << "No metrics log is open: record " << getCurrentLabelName() << " is not written"
                                 << VX_ENDL;
        return;
    }
    queue(sd);
}

std::string VXMetricPerformanceTesterBasic::integerRow(const std::string& metric, int32_t base, int32_t target)
{
    // The difference is taken in 64 bits so that far-apart figures do not overflow.
    const long long diff = static_cast<long long>(target) - base;
    const float percentage = base != 0 ? static_cast<float>(target) * 100.f / static_cast<float>(base) : 0.f;
    return vx_format(" ,%s, %d, %d, %lld, %.4f\n", metric.c_str(), base, target, diff, percentage);
}

std::string VXMetricPerformanceTesterBasic::realRow(const std::string& metric, float base, float target)
{
    const float percentage = std::fabs(base) > 0.0001f ? target * 100.f / base : 0.f;
    return vx_format(" ,%s, %.4f, %.4f, %.4f, %.4f\n", metric.c_str(), base, target, target - base, percentage);
}

void VXMetricPerformanceTesterBasic::compareTestResults(std::ostream* os, const std::string& metricString, int32_t v1,
                                                        int32_t v2)
{
    *os << integerRow(metricString, v1, v2);
}

void VXMetricPerformanceTesterBasic::compareTestResults(std::ostream* os, const std::string& metricString, float v1,
                                                        float v2)
{
    *os << realRow(metricString, v1, v2);
}

void VXMetricPerformanceTesterBasic::analyzePerformance(std::ostream* os, VXSD* base, VXSD* current)
{
    const VXSD& baseLog = *base;
    const VXSD& currentLog = *current;
    mCount = 1;
    std::string label = getCurrentLabelName();
    bool inBase = baseLog.has(label);
    bool inCurrent = currentLog.has(label);
    // A label in one file only is skipped; the walk ends at the first number that neither file has.
    while (inBase || inCurrent)
    {
        if (inBase && inCurrent)
        {
            *os << label << "\n";
            const VXSD& baseRecord = baseLog[label];
            const VXSD& currentRecord = currentLog[label];
            for (const std::string& metric : mMetricNames)
            {
                const VXSD& baseValue = baseRecord[metric];
                const VXSD& currentValue = currentRecord[metric];
                switch (currentValue.type())
                {
                case VXSD::TypeInteger:
                    compareTestResults(os, metric, baseValue.asInteger(), currentValue.asInteger());
                    break;
                case VXSD::TypeReal:
                    compareTestResults(os, metric, static_cast<float>(baseValue.asReal()),
                                       static_cast<float>(currentValue.asReal()));
                    break;
                default:
                    // The value comes from a file: a damaged or older record costs its row, not the program.
                    VX_WARNS("Metrics") << "unsupported metric " << metric
                                        << " VXSD type: " << static_cast<int>(currentValue.type()) << " in " << label
                                        << VX_ENDL;
                    break;
                }
            }
        }
        ++mCount;
        label = getCurrentLabelName();
        inBase = baseLog.has(label);
        inCurrent = currentLog.has(label);
    }
}

VXSD VXMetricPerformanceTesterBasic::analyzeMetricsFile(std::istream& is)
{
    VXSD result;
    int document = 0;
    while (is.good() && is.peek() != std::char_traits<char>::eof())
    {
        ++document;
        VXSDXMLParser parser(true);
        VXSD doc;
        if (parser.parse(is, doc, MAX_DOCUMENT_BYTES) <= 0)
        {
            VX_WARNS("Metrics") << "Metrics file: document " << document
                                << " cannot be read; the records before it are kept" << VX_ENDL;
            break;
        }
        if (doc.type() != VXSD::TypeMap)
        {
            continue;
        }
        for (auto it = doc.beginMap(); it != doc.endMap(); ++it)
        {
            const VXSD& record = it->second;
            if (record.type() != VXSD::TypeMap || !record.has("Name"))
            {
                continue;
            }
            VXMetricPerformanceTesterBasic* tester = getTester(record["Name"].asString());
            if (!tester)
            {
                continue;
            }
            VXSD& entry = result[it->first];
            entry["Name"] = record["Name"];
            for (const std::string& metric : tester->getMetricNames())
            {
                entry[metric] = record.has(metric) ? record[metric] : VXSD();
            }
        }
    }
    return result;
}

bool VXMetricPerformanceTesterBasic::doAnalysisMetrics(const std::string& baseline, const std::string& target,
                                                       const std::string& output)
{
    const std::vector<VXMetricPerformanceTesterBasic*> testers = snapshot();
    if (testers.empty())
    {
        return true;
    }
    vxifstream baseFile(baseline);
    vxifstream targetFile(target);
    if (!baseFile.is_open() || !targetFile.is_open())
    {
        VX_WARNS() << "'-analyzeperformance' error : baseline or current target file inexistent" << VX_ENDL;
        return false;
    }
    VXSD base = analyzeMetricsFile(baseFile);
    baseFile.close();
    VXSD current = analyzeMetricsFile(targetFile);
    targetFile.close();

    std::ostringstream report;
    report << "Label, Metric, Base(B), Target(T), Diff(T-B), Percentage(100*T/B)\n";
    for (VXMetricPerformanceTesterBasic* tester : testers)
    {
        tester->analyzePerformance(&report, &base, &current);
    }
    std::error_code ec;
    if (!VXFile::writeAll(output, report.str(), ec))
    {
        VX_WARNS("Metrics") << "Cannot write the performance report " << output << ": " << ec.message() << VX_ENDL;
        return false;
    }
    return true;
}

VXMetricPerformanceTesterWithSession::VXMetricPerformanceTesterWithSession(std::string name)
    : VXMetricPerformanceTesterBasic(std::move(name))
{
}

VXMetricPerformanceTesterWithSession::~VXMetricPerformanceTesterWithSession() = default;

void VXMetricPerformanceTesterWithSession::analyzePerformance(std::ostream* os, VXSD* base, VXSD* current)
{
    mCount = 1;
    mBaseSession = loadTestSession(base);
    mCount = 1;
    mCurrentSession = loadTestSession(current);
    if (mBaseSession && mCurrentSession)
    {
        compareTestSessions(os);
    }
    else
    {
        // The sessions come from files: a collector that cannot read them leaves its lines out of the report.
        VX_WARNS("Metrics") << "Error loading test sessions."
                            << " (" << mName << ")" << VX_ENDL;
    }
    mBaseSession.reset();
    mCurrentSession.reset();
}
