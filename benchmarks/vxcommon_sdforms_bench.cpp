// Reading and writing structured data in its four written forms, against Boost.JSON and bare expat as references.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <expat.h>

#include "vxdate.h"
#include "vxmemorystream.h"
#include "vxsdjson.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"
#include "vxuri.h"
#include "vxuuid.h"

namespace
{
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Deterministic identifiers and numbers for the generated inventory.
struct Generator
{
    uint64_t state = 0x9e3779b97f4a7c15ull;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    VXUUID uuid()
    {
        VXUUID id;
        for (size_t i = 0; i < VXUUID::UUID_BYTES; i += 8)
        {
            const uint64_t v = next();
            std::memcpy(id.mData + i, &v, 8);
        }
        return id;
    }
};

// Inventory-like records: identifiers, names, dates, permission masks and sale data.
VXSD makeInventory(int count)
{
    static const char* const NAMES[] = {
        "Wooden chair", "Glass table", "Red hat", "Landmark: Harbour", "Notecard \xc3\xa9t\xc3\xa9",
        "Gesture wave", "Script door"};
    Generator gen;
    VXSD folder;
    folder["folder_id"] = gen.uuid();
    folder["name"] = "Objects";
    VXSD& items = folder["items"];
    items = VXSD::emptyArray(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        VXSD item;
        item["item_id"] = gen.uuid();
        item["parent_id"] = folder["folder_id"];
        item["asset_id"] = gen.uuid();
        item["name"] = std::string(NAMES[gen.next() % 7]) + " " + std::to_string(i);
        item["desc"] = "Created by the generator; no copy, no transfer.";
        item["created_at"] = VXDate(1136125793.0 + static_cast<double>(gen.next() % 500000000));
        item["type"] = static_cast<int32_t>(gen.next() % 24);
        item["inv_type"] = static_cast<int32_t>(gen.next() % 20);
        item["flags"] = static_cast<int32_t>(gen.next() & 0x7fffffff);
        VXSD& perms = item["permissions"];
        perms["base_mask"] = static_cast<int32_t>(gen.next() & 0x7fffffff);
        perms["owner_mask"] = static_cast<int32_t>(gen.next() & 0x7fffffff);
        perms["group_mask"] = 0;
        perms["everyone_mask"] = 0;
        perms["owner_id"] = gen.uuid();
        perms["is_owner_group"] = false;
        VXSD& sale = item["sale_info"];
        sale["sale_type"] = static_cast<int32_t>(gen.next() % 3);
        sale["sale_price"] = static_cast<double>(gen.next() % 10000) / 4.0;
        items.append(std::move(item));
    }
    return folder;
}

enum Form
{
    FORM_NOTATION,
    FORM_BINARY,
    FORM_XML,
    FORM_JSON
};

struct Document
{
    VXSD value;
    std::string text[4];
};

std::map<std::string, Document>& documents()
{
    static std::map<std::string, Document> docs = []
    {
        std::map<std::string, Document> out;
        const std::string dir = VX_SHARED_DATA_DIR "/json/";
        for (const char* name : {"twitter", "citm_catalog"})
        {
            Document doc;
            doc.text[FORM_JSON] = readFile(dir + name + ".json");
            if (VxsdFromJsonText(doc.text[FORM_JSON], doc.value) <= 0)
            {
                std::fprintf(stderr, "cannot read %s%s.json\n", dir.c_str(), name);
            }
            out[name] = std::move(doc);
        }
        Document inventory;
        inventory.value = makeInventory(5000);
        inventory.text[FORM_JSON] = VxsdToJsonText(inventory.value);
        out["inventory"] = std::move(inventory);
        for (auto& [name, doc] : out)
        {
            std::ostringstream notation, binary, xml;
            VXSDSerialize::toNotation(doc.value, notation);
            VXSDSerialize::toBinary(doc.value, binary);
            VXSDSerialize::toXML(doc.value, xml);
            doc.text[FORM_NOTATION] = notation.str();
            doc.text[FORM_BINARY] = binary.str();
            doc.text[FORM_XML] = xml.str();
        }
        return out;
    }();
    return docs;
}

void BM_Read(benchmark::State& state, const std::string& docName, Form form)
{
    const Document& doc = documents().at(docName);
    const std::string& text = doc.text[form];
    for (auto _ : state)
    {
        VXSD sd;
        int32_t count = 0;
        if (form == FORM_JSON)
        {
            count = VxsdFromJsonText(text, sd);
        }
        else
        {
            VXMemoryStreamBuf buf(text.data(), static_cast<int32_t>(text.size()));
            std::istream in(&buf);
            switch (form)
            {
            case FORM_NOTATION:
            {
                VXSDNotationParser parser;
                count = parser.parse(in, sd, static_cast<int64_t>(text.size()));
                break;
            }
            case FORM_BINARY:
            {
                VXSDBinaryParser parser;
                count = parser.parse(in, sd, static_cast<int64_t>(text.size()));
                break;
            }
            default:
            {
                VXSDXMLParser parser;
                count = parser.parse(in, sd, static_cast<int64_t>(text.size()));
                break;
            }
            }
        }
        if (count <= 0)
        {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(sd);
        // Reading is measured, not the release of the tree read.
        state.PauseTiming();
        sd.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Write(benchmark::State& state, const std::string& docName, Form form)
{
    const Document& doc = documents().at(docName);
    size_t bytes = 0;
    for (auto _ : state)
    {
        if (form == FORM_JSON)
        {
            std::string text = VxsdToJsonText(doc.value);
            bytes = text.size();
            benchmark::DoNotOptimize(text);
            continue;
        }
        std::ostringstream out;
        switch (form)
        {
        case FORM_NOTATION:
            VXSDSerialize::toNotation(doc.value, out);
            break;
        case FORM_BINARY:
            VXSDSerialize::toBinary(doc.value, out);
            break;
        default:
            VXSDSerialize::toXML(doc.value, out);
            break;
        }
        bytes = static_cast<size_t>(out.tellp());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Reference: Boost.JSON parsing the same JSON text into its own tree.
void BM_RefBoostJsonParse(benchmark::State& state, const std::string& docName)
{
    const std::string& text = documents().at(docName).text[FORM_JSON];
    for (auto _ : state)
    {
        boost::json::value v = boost::json::parse(text);
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        v = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// A handler that builds nothing: what parsing JSON costs before any tree is made.
struct EmptyJsonHandler
{
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    using ec = boost::json::error_code;
    using sv = boost::json::string_view;
    bool on_document_begin(ec&) { return true; }
    bool on_document_end(ec&) { return true; }
    bool on_object_begin(ec&) { return true; }
    bool on_object_end(std::size_t, ec&) { return true; }
    bool on_array_begin(ec&) { return true; }
    bool on_array_end(std::size_t, ec&) { return true; }
    bool on_key_part(sv, std::size_t, ec&) { return true; }
    bool on_key(sv, std::size_t, ec&) { return true; }
    bool on_string_part(sv, std::size_t, ec&) { return true; }
    bool on_string(sv, std::size_t, ec&) { return true; }
    bool on_number_part(sv, ec&) { return true; }
    bool on_int64(std::int64_t, sv, ec&) { return true; }
    bool on_uint64(std::uint64_t, sv, ec&) { return true; }
    bool on_double(double, sv, ec&) { return true; }
    bool on_bool(bool, ec&) { return true; }
    bool on_null(ec&) { return true; }
    bool on_comment_part(sv, ec&) { return true; }
    bool on_comment(sv, ec&) { return true; }
};

// Reference: Boost.JSON's parser alone, building nothing; the floor under any JSON reader that uses it.
void BM_RefBoostJsonScan(benchmark::State& state, const std::string& docName)
{
    const std::string& text = documents().at(docName).text[FORM_JSON];
    for (auto _ : state)
    {
        boost::json::basic_parser<EmptyJsonHandler> parser(boost::json::parse_options{});
        boost::json::error_code error;
        parser.write_some(false, text.data(), text.size(), error);
        if (error)
        {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void XMLCALL emptyStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL emptyEnd(void*, const XML_Char*) {}
void XMLCALL emptyText(void*, const XML_Char*, int) {}

// Reference: expat alone scanning the same XML text with empty handlers.
void BM_RefExpatScan(benchmark::State& state, const std::string& docName)
{
    const std::string& text = documents().at(docName).text[FORM_XML];
    for (auto _ : state)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, emptyStart, emptyEnd);
        XML_SetCharacterDataHandler(parser, emptyText);
        const XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
        XML_ParserFree(parser);
        if (status != XML_STATUS_OK)
        {
            state.SkipWithError("expat failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

const char* const FORM_NAMES[] = {"notation", "binary", "xml", "json"};
const char* const DOC_NAMES[] = {"twitter", "citm_catalog", "inventory"};

void registerAll()
{
    for (const char* doc : DOC_NAMES)
    {
        for (int form = FORM_NOTATION; form <= FORM_JSON; ++form)
        {
            benchmark::RegisterBenchmark((std::string("Read/") + FORM_NAMES[form] + "/" + doc).c_str(), BM_Read,
                                         std::string(doc), static_cast<Form>(form))
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((std::string("Ref/boost_json_parse/") + doc).c_str(), BM_RefBoostJsonParse,
                                     std::string(doc))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Ref/boost_json_scan/") + doc).c_str(), BM_RefBoostJsonScan,
                                     std::string(doc))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Ref/expat_scan/") + doc).c_str(), BM_RefExpatScan, std::string(doc))
            ->Unit(benchmark::kMillisecond);
        for (int form = FORM_NOTATION; form <= FORM_JSON; ++form)
        {
            benchmark::RegisterBenchmark((std::string("Write/") + FORM_NAMES[form] + "/" + doc).c_str(), BM_Write,
                                         std::string(doc), static_cast<Form>(form))
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Console output plus the ratios the targets are stated in, from the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
            {
                continue;
            }
            // With repetitions the median stands for the benchmark.
            if (run.run_type == Run::RT_Iteration && mTimes.find(run.run_name.str()) == mTimes.end())
            {
                mTimes[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            {
                mTimes[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        // CPU time: every benchmark here runs on one thread, and CPU time stays meaningful on a loaded machine.
        std::printf("\nRatios of CPU time (targets: json/boost <= 1.5, xml/expat <= 2.0, json/binary >= 3.0)\n");
        for (const char* doc : DOC_NAMES)
        {
            const std::string d = doc;
            std::printf("%-14s json read / boost parse = %5.2f   xml read / expat scan = %5.2f   "
                        "json read / binary read = %5.2f\n",
                        doc, ratio("Read/json/" + d, "Ref/boost_json_parse/" + d),
                        ratio("Read/xml/" + d, "Ref/expat_scan/" + d), ratio("Read/json/" + d, "Read/binary/" + d));
        }
    }

private:
    double ratio(const std::string& a, const std::string& b) const
    {
        const auto ia = mTimes.find(a);
        const auto ib = mTimes.find(b);
        if (ia == mTimes.end() || ib == mTimes.end() || ib->second <= 0.0)
        {
            return 0.0;
        }
        return ia->second / ib->second;
    }

    std::map<std::string, double> mTimes;
};
} // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
