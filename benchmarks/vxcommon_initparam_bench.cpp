// Cost of building, filling, merging and writing a widget-sized parameter block.
#include "vxsdparam.h"

#include <benchmark/benchmark.h>

using namespace VXInitParam;

namespace
{
struct BenchCell : Block<BenchCell>
{
    Optional<int32_t> width{"width"};
    Optional<std::string> label{"label"};
    Optional<bool> visible{"visible", true};
};

// About as many parameters as a widget's block.
struct BenchWidget : Block<BenchWidget>
{
    Mandatory<std::string> name{"name"};
    Optional<std::string> label{"label"};
    Optional<std::string> tool_tip{"tool_tip"};
    Optional<int32_t> left{"left"};
    Optional<int32_t> top{"top"};
    Optional<int32_t> width{"width"};
    Optional<int32_t> height{"height"};
    Optional<bool> enabled{"enabled", true};
    Optional<bool> visible{"visible", true};
    Optional<bool> tab_stop{"tab_stop", true};
    Optional<float> opacity{"opacity", 1.f};
    Optional<double> value{"value"};
    Optional<uint32_t> flags{"flags"};
    Optional<VXUUID> image_id{"image_id"};
    Optional<VXSD> user_data{"user_data"};
    Optional<BenchCell> header{"header"};
    Repeated<BenchCell> columns{"columns"};
    Discarded font_style{"font_style"};

    BenchWidget() { addSynonym(columns, "column"); }
};

VXSD sampleInput()
{
    VXSD input = VXSD::emptyMap();
    input["name"] = "bench_list";
    input["label"] = "A list";
    input["left"] = 10;
    input["top"] = 20;
    input["width"] = 300;
    input["height"] = 200;
    input["enabled"] = false;
    input["opacity"] = 0.5;
    input["header"]["label"] = "Header";
    for (int i = 0; i < 8; ++i)
    {
        VXSD column = VXSD::emptyMap();
        column["width"] = 40 + i;
        column["label"] = "column " + std::to_string(i);
        input["columns"].append(column);
    }
    return input;
}

void BM_ConstructBlock(benchmark::State& state)
{
    for (auto _ : state)
    {
        BenchWidget widget;
        benchmark::DoNotOptimize(&widget);
    }
}
BENCHMARK(BM_ConstructBlock);

void BM_ReadFromSD(benchmark::State& state)
{
    const VXSD input = sampleInput();
    VXParamSDParser parser;
    for (auto _ : state)
    {
        BenchWidget widget;
        parser.readSD(input, widget, true);
        benchmark::DoNotOptimize(&widget);
    }
}
BENCHMARK(BM_ReadFromSD);

void BM_FillFromDefaultsAndValidate(benchmark::State& state)
{
    BenchWidget defaults;
    VXParamSDParser parser;
    parser.readSD(sampleInput(), defaults, true);
    for (auto _ : state)
    {
        BenchWidget widget;
        widget.name = "mine";
        widget.fillFrom(defaults);
        benchmark::DoNotOptimize(widget.validateBlock(false));
    }
}
BENCHMARK(BM_FillFromDefaultsAndValidate);

void BM_WriteToSD(benchmark::State& state)
{
    BenchWidget widget;
    VXParamSDParser parser;
    parser.readSD(sampleInput(), widget, true);
    for (auto _ : state)
    {
        VXSD out;
        parser.writeSD(out, widget);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_WriteToSD);
} // namespace
