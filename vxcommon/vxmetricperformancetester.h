// Named collectors of performance figures: records written to the metrics log, and the comparison of two runs.
#pragma once

#include "vxsd.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// A collector of one activity's figures. It registers under its name at construction; records are numbered
// from 1 and labelled "<name>-<number>". Collectors are deleted by cleanupClass (deleting one directly also
// takes it out of the registry).
class VXMetricPerformanceTesterBasic
{
public:
    explicit VXMetricPerformanceTesterBasic(std::string name);
    virtual ~VXMetricPerformanceTesterBasic();
    VXMetricPerformanceTesterBasic(const VXMetricPerformanceTesterBasic&) = delete;
    VXMetricPerformanceTesterBasic& operator=(const VXMetricPerformanceTesterBasic&) = delete;

    // Walks the labels 1, 2, ... of this collector in both maps (as analyzeMetricsFile returns them) and writes a
    // label line and one row per metric for each label found in both.
    virtual void analyzePerformance(std::ostream* os, VXSD* base, VXSD* current);
    virtual void compareTestResults(std::ostream* os, const std::string& metricString, float v1, float v2);
    virtual void compareTestResults(std::ostream* os, const std::string& metricString, int32_t v1, int32_t v2);
    // Writes the collector's figures into the map under getCurrentLabelName().
    virtual void outputTestRecord(VXSD* sd) = 0;

    // Makes the next record and hands it to the metrics log.
    void outputTestResults();
    void addMetric(std::string str);

    const std::string& getTesterName() const { return mName; }
    std::string getCurrentLabelName() const;
    uint32_t getCurrentCount() const { return mCount; }
    bool isValid() const { return mValid; }
    const std::vector<std::string>& getMetricNames() const { return mMetricNames; }

    // True when the metrics log is on and named after this collector, or named "metric" (every collector).
    static bool isMetricLogRequested(const std::string& name);
    static VXMetricPerformanceTesterBasic* getTester(const std::string& name);
    // Compares the baseline and target metrics files and writes the report; nothing when no collector lives.
    // Returns false when a file could not be read or the report not written (each logged).
    static bool doAnalysisMetrics(const std::string& baseline, const std::string& target, const std::string& output);
    static void cleanupClass();
    // The records of live collectors found in a metrics file (a sequence of XML structured-data documents).
    static VXSD analyzeMetricsFile(std::istream& is);
    static bool addTester(VXMetricPerformanceTesterBasic* tester);

    // Switches the block timers' metric log and names it (their performance log shares the name).
    static void setMetricLog(bool on, const std::string& logName);
    // Records go to the block timers' log queue, whose writer appends them to the metrics file, while the metric
    // log is on; a queue set here takes them instead. Records with neither are reported and dropped.
    static void setRecordQueue(std::function<void(const VXSD&)> queue);

    // Numbers of the report header and rows, as the report holds them.
    static std::string integerRow(const std::string& metric, int32_t base, int32_t target);
    static std::string realRow(const std::string& metric, float base, float target);

protected:
    std::string mName;
    uint32_t mCount;
    bool mValid;
    std::vector<std::string> mMetricNames;
};

// A collector that compares whole sessions (built from all its records) rather than record by record.
class VXMetricPerformanceTesterWithSession : public VXMetricPerformanceTesterBasic
{
public:
    class VXTestSession
    {
    public:
        virtual ~VXTestSession() = default;
    };

    explicit VXMetricPerformanceTesterWithSession(std::string name);
    ~VXMetricPerformanceTesterWithSession() override;

    void analyzePerformance(std::ostream* os, VXSD* base, VXSD* current) override;

protected:
    // A session from the records of one file; null when they cannot make one.
    virtual std::unique_ptr<VXTestSession> loadTestSession(VXSD* log) = 0;
    // Compares mBaseSession with mCurrentSession; both are set while it runs.
    virtual void compareTestSessions(std::ostream* os) = 0;

    std::unique_ptr<VXTestSession> mBaseSession;
    std::unique_ptr<VXTestSession> mCurrentSession;
};
