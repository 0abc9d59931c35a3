// Tests of the metric collectors' registry, their records, the metrics file reader and the comparison report.
#include "vxmetricperformancetester.h"

#include "vxfasttimer.h"
#include "vxlogcapture.h"
#include "vxsdserialize_xml.h"
#include "vxtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using ::testing::HasSubstr;

namespace
{
// A collector with one integer and one real figure per record.
class FetchTester : public VXMetricPerformanceTesterBasic
{
public:
    explicit FetchTester(const std::string& name) : VXMetricPerformanceTesterBasic(name)
    {
        addMetric("Count");
        addMetric("Seconds");
    }
    void outputTestRecord(VXSD* sd) override
    {
        VXSD& record = (*sd)[getCurrentLabelName()];
        record["Name"] = mName;
        record["Count"] = mFetches;
        record["Seconds"] = mSeconds;
    }
    int32_t mFetches = 0;
    double mSeconds = 0.0;
};

class SessionTester : public VXMetricPerformanceTesterWithSession
{
public:
    struct Session : VXTestSession
    {
        int32_t mRecords = 0;
    };
    explicit SessionTester(const std::string& name) : VXMetricPerformanceTesterWithSession(name) {}
    void outputTestRecord(VXSD*) override {}
    std::unique_ptr<VXTestSession> loadTestSession(VXSD* log) override
    {
        auto session = std::make_unique<Session>();
        while (log->has(getCurrentLabelName()))
        {
            ++session->mRecords;
            ++mCount;
        }
        if (session->mRecords == 0)
        {
            return nullptr;
        }
        return session;
    }
    void compareTestSessions(std::ostream* os) override
    {
        *os << "sessions " << static_cast<Session*>(mBaseSession.get())->mRecords << " "
            << static_cast<Session*>(mCurrentSession.get())->mRecords << "\n";
    }
};

class VXMetricPerformanceTesterTest : public ::testing::Test
{
protected:
    void SetUp() override { VXMetricPerformanceTesterBasic::cleanupClass(); }
    void TearDown() override
    {
        VXMetricPerformanceTesterBasic::cleanupClass();
        VXMetricPerformanceTesterBasic::setRecordQueue(nullptr);
        VXMetricPerformanceTesterBasic::setMetricLog(false, "");
    }

    // Documents written back to back, as the metrics log writer appends them.
    static std::string metricsFile(const std::vector<VXSD>& documents)
    {
        std::ostringstream out;
        for (const VXSD& document : documents)
        {
            VXSDXMLFormatter().format(document, out, 0);
        }
        return out.str();
    }

    static VXSD record(const std::string& label, const std::string& name, const VXSD& count, const VXSD& seconds)
    {
        VXSD document = VXSD::emptyMap();
        VXSD& entry = document[label];
        if (!name.empty())
        {
            entry["Name"] = name;
        }
        if (count.type() != VXSD::TypeUndefined)
        {
            entry["Count"] = count;
        }
        if (seconds.type() != VXSD::TypeUndefined)
        {
            entry["Seconds"] = seconds;
        }
        return document;
    }

    std::string analyze(const std::vector<VXSD>& baseline, const std::vector<VXSD>& target)
    {
        const std::string basePath = (mDir.path() / "base.xml").string();
        const std::string targetPath = (mDir.path() / "target.xml").string();
        const std::string reportPath = (mDir.path() / "report.csv").string();
        vxtest::writeFile(basePath, metricsFile(baseline));
        vxtest::writeFile(targetPath, metricsFile(target));
        EXPECT_TRUE(VXMetricPerformanceTesterBasic::doAnalysisMetrics(basePath, targetPath, reportPath));
        return vxtest::readFile(reportPath);
    }

    vxtest::TempDir mDir;
};

const char* const kHeader = "Label, Metric, Base(B), Target(T), Diff(T-B), Percentage(100*T/B)\n";
} // namespace

TEST_F(VXMetricPerformanceTesterTest, RowsGiveDifferenceAndPercentage)
{
    struct Case
    {
        const char* name;
        std::string row;
        const char* expected;
    };
    const Case cases[] = {
        {"integer", VXMetricPerformanceTesterBasic::integerRow("Count", 200, 150), " ,Count, 200, 150, -50, 75.0000\n"},
        {"integer zero base", VXMetricPerformanceTesterBasic::integerRow("Count", 0, 7), " ,Count, 0, 7, 7, 0.0000\n"},
        {"integer far apart", VXMetricPerformanceTesterBasic::integerRow("Count", -2147483647, 2147483647),
         " ,Count, -2147483647, 2147483647, 4294967294, -100.0000\n"},
        {"real", VXMetricPerformanceTesterBasic::realRow("Seconds", 2.0f, 3.0f),
         " ,Seconds, 2.0000, 3.0000, 1.0000, 150.0000\n"},
        {"real tiny base", VXMetricPerformanceTesterBasic::realRow("Seconds", 0.00002f, 1.0f),
         " ,Seconds, 0.0000, 1.0000, 1.0000, 0.0000\n"},
        {"real base just above the threshold", VXMetricPerformanceTesterBasic::realRow("Seconds", 0.001f, 0.002f),
         " ,Seconds, 0.0010, 0.0020, 0.0010, 200.0000\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.row, c.expected) << c.name;
    }
}

TEST_F(VXMetricPerformanceTesterTest, RegistryFindsCollectorsByNameAndForgetsDeletedOnes)
{
    auto* fetch = new FetchTester("fetch");
    EXPECT_TRUE(fetch->isValid());
    EXPECT_EQ(VXMetricPerformanceTesterBasic::getTester("fetch"), fetch);
    EXPECT_EQ(VXMetricPerformanceTesterBasic::getTester("other"), nullptr);
    // Deleted directly: no dangling entry is left.
    delete fetch;
    EXPECT_EQ(VXMetricPerformanceTesterBasic::getTester("fetch"), nullptr);
    new FetchTester("fetch");
    new FetchTester("alpha");
    VXMetricPerformanceTesterBasic::cleanupClass();
    EXPECT_EQ(VXMetricPerformanceTesterBasic::getTester("fetch"), nullptr);
    EXPECT_EQ(VXMetricPerformanceTesterBasic::getTester("alpha"), nullptr);
}

TEST_F(VXMetricPerformanceTesterTest, MetricLogIsRequestedByNameOrForEveryCollector)
{
    EXPECT_FALSE(VXMetricPerformanceTesterBasic::isMetricLogRequested("fetch"));
    VXMetricPerformanceTesterBasic::setMetricLog(true, "fetch");
    EXPECT_TRUE(VXMetricPerformanceTesterBasic::isMetricLogRequested("fetch"));
    EXPECT_FALSE(VXMetricPerformanceTesterBasic::isMetricLogRequested("image"));
    VXMetricPerformanceTesterBasic::setMetricLog(true, "metric");
    EXPECT_TRUE(VXMetricPerformanceTesterBasic::isMetricLogRequested("image"));
    VXMetricPerformanceTesterBasic::setMetricLog(false, "metric");
    EXPECT_FALSE(VXMetricPerformanceTesterBasic::isMetricLogRequested("image"));
}

TEST_F(VXMetricPerformanceTesterTest, RecordsAreNumberedAndQueuedToTheLog)
{
    std::vector<VXSD> queued;
    VXMetricPerformanceTesterBasic::setRecordQueue([&](const VXSD& sd) { queued.push_back(sd); });
    auto* fetch = new FetchTester("fetch");
    fetch->mFetches = 3;
    fetch->outputTestResults();
    fetch->mFetches = 5;
    fetch->outputTestResults();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]["fetch-1"]["Count"].asInteger(), 3);
    EXPECT_EQ(queued[1]["fetch-2"]["Count"].asInteger(), 5);
    EXPECT_EQ(fetch->getCurrentCount(), 2u);

    VXMetricPerformanceTesterBasic::setRecordQueue(nullptr);
    vxtest::LogCapture log;
    fetch->outputTestResults();
    EXPECT_TRUE(log.contains("No metrics log is open: record fetch-3 is not written"));
}

// With the metric log on and no other queue, records go to the block timers' log, whose writer makes a metrics
// file that the comparison reads back.
TEST_F(VXMetricPerformanceTesterTest, RecordsGoThroughTheBlockTimersLogIntoTheMetricsFile)
{
    std::ostringstream drained;
    VXTrace::BlockTimer::writeQueuedLog(drained);
    VXMetricPerformanceTesterBasic::setMetricLog(true, "fetch");
    EXPECT_TRUE(VXTrace::BlockTimer::isMetricLogEnabled());
    EXPECT_EQ(VXTrace::BlockTimer::getLogName(), "fetch");
    auto* fetch = new FetchTester("fetch");
    fetch->mFetches = 7;
    fetch->outputTestResults();
    std::ostringstream file;
    VXTrace::BlockTimer::writeQueuedLog(file);
    std::istringstream in(file.str());
    const VXSD records = VXMetricPerformanceTesterBasic::analyzeMetricsFile(in);
    EXPECT_EQ(records["fetch-1"]["Count"].asInteger(), 7) << file.str();

    VXMetricPerformanceTesterBasic::setMetricLog(false, "");
    EXPECT_FALSE(VXTrace::BlockTimer::isMetricLogEnabled());
}

TEST_F(VXMetricPerformanceTesterTest, MetricsFileKeepsOnlyRecordsOfLiveCollectors)
{
    new FetchTester("fetch");
    std::istringstream file(metricsFile({
        record("fetch-1", "fetch", 1, 0.5), record("nameless-1", "", 2, 0.5), record("gone-1", "gone", 3, 0.5),
        record("fetch-2", "fetch", 4, VXSD()),
        record("fetch-1", "fetch", 9, 1.5), // a later document replaces the earlier values
    }));
    const VXSD result = VXMetricPerformanceTesterBasic::analyzeMetricsFile(file);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result["fetch-1"]["Count"].asInteger(), 9);
    EXPECT_DOUBLE_EQ(result["fetch-1"]["Seconds"].asReal(), 1.5);
    EXPECT_EQ(result["fetch-1"]["Name"].asString(), "fetch");
    EXPECT_EQ(result["fetch-2"]["Seconds"].type(), VXSD::TypeUndefined);
    EXPECT_FALSE(result.has("nameless-1"));
    EXPECT_FALSE(result.has("gone-1"));
}

TEST_F(VXMetricPerformanceTesterTest, DamagedDocumentEndsReadingButKeepsEarlierRecords)
{
    new FetchTester("fetch");
    vxtest::LogCapture log;
    std::istringstream file(metricsFile({record("fetch-1", "fetch", 1, 0.5)}) + "<vxsd><map><key>fetch-2</key>\n" +
                            metricsFile({record("fetch-3", "fetch", 1, 0.5)}));
    const VXSD result = VXMetricPerformanceTesterBasic::analyzeMetricsFile(file);
    EXPECT_TRUE(result.has("fetch-1"));
    EXPECT_FALSE(result.has("fetch-3"));
    EXPECT_TRUE(log.contains("document 2 cannot be read"));
}

TEST_F(VXMetricPerformanceTesterTest, ReportComparesLabelsFoundInBothFilesUntilNeitherHasOne)
{
    new FetchTester("fetch");
    new FetchTester("alpha");
    const std::string report = analyze({record("fetch-1", "fetch", 200, 2.0), record("fetch-2", "fetch", 0, 1.0),
                                        record("fetch-4", "fetch", 1, 1.0), record("alpha-1", "alpha", 10, 1.0),
                                        record("alpha-2", "alpha", 1, 1.0)},
                                       {record("fetch-1", "fetch", 150, 3.0), record("fetch-2", "fetch", 5, 1.0),
                                        record("fetch-4", "fetch", 1, 1.0), record("alpha-1", "alpha", 20, 1.0)});
    EXPECT_EQ(report, std::string(kHeader) + "alpha-1\n"
                                             " ,Count, 10, 20, 10, 200.0000\n"
                                             " ,Seconds, 1.0000, 1.0000, 0.0000, 100.0000\n"
                                             "fetch-1\n"
                                             " ,Count, 200, 150, -50, 75.0000\n"
                                             " ,Seconds, 2.0000, 3.0000, 1.0000, 150.0000\n"
                                             "fetch-2\n"
                                             " ,Count, 0, 5, 5, 0.0000\n"
                                             " ,Seconds, 1.0000, 1.0000, 0.0000, 100.0000\n");
}

TEST_F(VXMetricPerformanceTesterTest, MissingMetricsAreReportedNotFatal)
{
    new FetchTester("fetch");
    vxtest::LogCapture log;
    // Baseline without a figure: it reads as 0. Target without one: that row is left out with a warning.
    const std::string report =
        analyze({record("fetch-1", "fetch", VXSD(), 2.0)}, {record("fetch-1", "fetch", 7, VXSD())});
    EXPECT_EQ(report, std::string(kHeader) + "fetch-1\n ,Count, 0, 7, 7, 0.0000\n");
    EXPECT_TRUE(log.contains("unsupported metric Seconds VXSD type: 0 in fetch-1"));
}

TEST_F(VXMetricPerformanceTesterTest, SessionCollectorsCompareWholeSessions)
{
    new SessionTester("session");
    vxtest::LogCapture log;
    const std::string report = analyze({record("session-1", "session", 1, 1.0), record("session-2", "session", 1, 1.0)},
                                       {record("session-1", "session", 1, 1.0)});
    EXPECT_EQ(report, std::string(kHeader) + "sessions 2 1\n");
    // A side without records makes no session: warned, no lines.
    EXPECT_EQ(analyze({record("session-1", "session", 1, 1.0)}, {}), kHeader);
    EXPECT_TRUE(log.contains("Error loading test sessions."));
}

TEST_F(VXMetricPerformanceTesterTest, NoReportWithoutCollectorsOrInputFiles)
{
    const std::string reportPath = (mDir.path() / "report.csv").string();
    EXPECT_TRUE(VXMetricPerformanceTesterBasic::doAnalysisMetrics("/nonexistent/a", "/nonexistent/b", reportPath));
    EXPECT_FALSE(std::filesystem::exists(reportPath));

    new FetchTester("fetch");
    vxtest::LogCapture log;
    EXPECT_FALSE(VXMetricPerformanceTesterBasic::doAnalysisMetrics("/nonexistent/a", "/nonexistent/b", reportPath));
    EXPECT_FALSE(std::filesystem::exists(reportPath));
    EXPECT_TRUE(log.contains("'-analyzeperformance' error : baseline or current target file inexistent"));
}

TEST_F(VXMetricPerformanceTesterTest, CollectorsRegisterAndLookUpFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 50; ++i)
                {
                    const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                    new FetchTester(name);
                    EXPECT_NE(VXMetricPerformanceTesterBasic::getTester(name), nullptr);
                    VXMetricPerformanceTesterBasic::isMetricLogRequested(name);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_NE(VXMetricPerformanceTesterBasic::getTester("t3-49"), nullptr);
}

using VXMetricPerformanceTesterDeathTest = VXMetricPerformanceTesterTest;

TEST_F(VXMetricPerformanceTesterDeathTest, EmptyOrDuplicateNamesAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FetchTester(""), "Empty name passed to constructor");
    new FetchTester("fetch");
    EXPECT_DEATH(FetchTester("fetch"), "Tester name is already used by some other tester : fetch");
}
