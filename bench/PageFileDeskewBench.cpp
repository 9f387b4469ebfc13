// The thumbnail menu's deskew of a page file of many pages (slanted and level
// small pages in turn): the time per page should stay the same from 100 to
// 2,000 pages. The floor beside it deskews the same pages held in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "imaging/DeskewTransform.h"
#include "imaging/TTiffGraphic.h"
#include "imaging/TiffPageWriter.h"
#include "workspace/pages/PageFileDeskew.h"

namespace fs = std::filesystem;
using namespace dokarscan;

namespace {

// Rows of word-like dashes at 100 dpi, rising by `degrees` to the right.
imaging::Page textPage(double degrees) {
    imaging::Page page(600, 400, imaging::PixelFormat::Bw1, 100, 100);
    const double rise = std::tan(degrees * M_PI / 180.0);
    for (int line = 40; line < 360; line += 24)
        for (int x = 40; x < 560; ++x) {
            if ((x / 12) % 5 == 4) continue;  // the gaps between words
            const int y = line - static_cast<int>(std::lround((x - 40) * rise));
            for (int t = 0; t < 6; ++t) page.setBlack(x, y + t, true);
        }
    return page;
}

imaging::Page pageOf(int k) { return textPage(k % 2 ? 2.0 : 0.0); }

void writeFile(const fs::path& file, int pages) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    imaging::TiffPageWriter writer(out);
    const imaging::Page slanted = pageOf(1), level = pageOf(0);
    for (int k = 0; k < pages; ++k) {
        imaging::TTiffGraphic t;
        t.Assign(k % 2 ? slanted : level);
        writer.add(t);
    }
    writer.close();
}

void BM_DeskewPageFile(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const fs::path file = fs::temp_directory_path() / ("deskew_bench_" + std::to_string(getpid()) + ".tif");
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(file, pages);
        state.ResumeTiming();
        benchmark::DoNotOptimize(workspace::DeskewPageFile(file));
    }
    fs::remove(file);
    state.SetItemsProcessed(state.iterations() * pages);
}

void BM_Floor_DeskewPagesInMemory(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const imaging::Page slanted = pageOf(1), level = pageOf(0);
    for (auto _ : state) {
        for (int k = 0; k < pages; ++k) {
            imaging::Page p = k % 2 ? slanted : level;
            imaging::DeskewImage(p);
            benchmark::DoNotOptimize(p.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * pages);
}

}  // namespace

BENCHMARK(BM_DeskewPageFile)->Arg(100)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_DeskewPagesInMemory)->Arg(100)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
