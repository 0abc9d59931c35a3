// The result map of a 1 MB structured-data XML reply against the XML parser alone on the same text.
#include "bufferarray.h"
#include "vxhttpcorohandler.h"
#include "vxhttpresponse.h"

#include "vxevents.h"
#include "vxmemorystream.h"
#include "vxsdserialize.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

namespace
{
const std::string& xmlBody()
{
    static const std::string text = []
    {
        VXSD root = VXSD::emptyMap();
        VXSD items = VXSD::emptyArray();
        for (int i = 0; items.size() < 100000; ++i)
        {
            VXSD item = VXSD::emptyMap();
            item["id"] = i;
            item["name"] = "item number " + std::to_string(i);
            item["weight"] = i * 0.5;
            item["flag"] = (i % 2) == 0;
            items.append(item);
            std::ostringstream probe;
            if (i % 1000 == 999)
            {
                root["items"] = items;
                VXSDSerialize::toXML(root, probe);
                if (probe.str().size() >= 1024 * 1024)
                {
                    break;
                }
            }
        }
        root["items"] = items;
        std::ostringstream out;
        VXSDSerialize::toXML(root, out);
        return out.str();
    }();
    return text;
}

void BM_XmlParserAlone(benchmark::State& state)
{
    const std::string& text = xmlBody();
    for (auto _ : state)
    {
        VXMemoryStream stream(text.data(), int32_t(text.size()));
        VXSD value;
        VXSDSerialize::fromXML(value, stream, int64_t(text.size()));
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ResultMapOfReply(benchmark::State& state)
{
    const std::string& text = xmlBody();
    auto* body = new VXCore::BufferArray();
    body->append(text.data(), text.size());
    auto pump = std::make_shared<VXEventStream>("resultBench", true);
    VXSD posted;
    pump->listen("catch",
                 [&](const VXSD& event)
                 {
                     posted = event;
                     return false;
                 });
    auto handler = std::make_shared<VXCoreHttpUtil::HttpCoroVXSDHandler>(pump);
    for (auto _ : state)
    {
        auto* response = new VXCore::HttpResponse();
        response->setStatus(VXCore::HttpStatus(200));
        response->setBody(body);
        // No "General" queue in this program: the handler decodes on this thread, as for a small body.
        handler->onCompleted(nullptr, response);
        response->release();
        benchmark::DoNotOptimize(posted);
    }
    body->release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
} // namespace

BENCHMARK(BM_XmlParserAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultMapOfReply)->Unit(benchmark::kMillisecond);
