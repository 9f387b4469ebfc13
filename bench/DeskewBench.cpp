// deskew_bench FILE|FOLDER... [--benchmark_...]
// deskew_bench --set [EVERY] [--benchmark_...]
//
// Deskews every TIFF (.tif, .tiff), PNG (.png) and binary PBM (.pbm) page given (folders are searched
// recursively) and prints one line per file: FILE, the angle FindSkewAngle finds (degrees,
// positive when the text rises to the right) and the milliseconds of finding and applying
// it (the median of five runs, processor time of the thread; reading the file not included). Pages that are not
// black-and-white are thresholded first, as the scan pipeline would. A file name holding
// <ANGLE>deg (as bench/make_skewed_pages.py writes them) gives the true angle; the summary
// line then also reports the mean and largest angle error. With --benchmark_... options the
// pages are also run as Google Benchmark cases ("deskew/<file name>").
//
// --set draws the slanted page set of tests/imaging/SkewedPageSet (dense text, sparse forms,
// tables, photo boxes, divider sheets, checkerboards; 0.1 to 5 degrees both ways; 200 and
// 300 dpi; noise and scanner borders) instead of reading files; EVERY > 1 keeps every n-th
// page. Per kind of page (the file name up to its first "_") the summary gives the mean and
// largest angle error, the pages left unturned although slanted, the pages turned the wrong
// way (against their slant) and the milliseconds per 300-dpi page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/DeskewTransform.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/Page.h"
#include "imaging/SkewedPageSet.h"
#include "imaging/TTiffGraphic.h"

namespace fs = std::filesystem;
using namespace dokarscan::imaging;

namespace {

// Binary PBM (P4): 1 is black there, so the bits are inverted into the page's 1 = white.
Page loadPbm(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P4") throw std::runtime_error("not a binary PBM file");
    auto number = [&]() {
        int v = -1;
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
        in >> v;
        return v;
    };
    const int w = number(), h = number();
    if (!in || w <= 0 || h <= 0) throw std::runtime_error("bad PBM header");
    in.get();
    Page page(w, h, PixelFormat::Bw1, 300, 300);
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
    for (int y = 0; y < h; ++y) {
        in.read(reinterpret_cast<char*>(page.row(y)), static_cast<std::streamsize>(rowBytes));
        for (std::size_t i = 0; i < rowBytes; ++i) page.row(y)[i] = static_cast<std::uint8_t>(~page.row(y)[i]);
    }
    if (!in) throw std::runtime_error("PBM file is cut short");
    return page;
}

Page loadPage(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    Page page;
    if (ext == ".pbm") {
        page = loadPbm(file);
    } else if (ext == ".png") {
        auto graphic = LoadGraphicFile(file);
        page = static_cast<const Page&>(*graphic);
    } else {
        TTiffGraphic tiff;
        tiff.LoadPageFromFile(file, 1);
        page = static_cast<const Page&>(tiff);
    }
    if (page.format() != PixelFormat::Bw1) ToBlackWhite(page);
    return page;
}

bool isPageFile(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".tif" || ext == ".tiff" || ext == ".png" || ext == ".pbm";
}

std::optional<double> trueAngle(const fs::path& file) {
    static const std::regex pattern(R"(([+-]?[0-9]+(\.[0-9]+)?)deg)");
    std::smatch m;
    const std::string name = file.filename().string();
    if (!std::regex_search(name, m, pattern)) return std::nullopt;
    return std::stod(m[1].str());
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Processor time of this thread in milliseconds: on a shared machine the wall clock
// counts the time other work holds the core.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Find and apply, as DeskewImage does, on a fresh copy each time.
double timeDeskew(const Page& page) {
    Page work = page;
    const double t0 = threadMs();
    DeskewImage(work);
    const double t1 = threadMs();
    benchmark::DoNotOptimize(work.data());
    return t1 - t0;
}

// Finding the angle alone.
double timeFind(const Page& page) {
    const double t0 = threadMs();
    double angle = TDeskewTransform().FindSkewAngle(page);
    const double t1 = threadMs();
    benchmark::DoNotOptimize(angle);
    return t1 - t0;
}

struct Result {
    std::string kind;
    int dpi = 0;
    std::optional<double> truth;
    double found = 0;
    double ms = 0;
    double findMs = 0;
};

// Per kind of page: angle errors, pages left unturned though slanted, pages turned
// against their slant, and the time per page at 300 dpi (all pages when none is).
void printKinds(const std::vector<Result>& results) {
    std::vector<std::string> kinds;
    for (const Result& r : results)
        if (std::find(kinds.begin(), kinds.end(), r.kind) == kinds.end()) kinds.push_back(r.kind);
    std::printf("%-10s %5s %9s %8s %9s %9s %10s %10s %10s\n", "KIND", "pages", "mean err", "max err", "unturned",
                "wrong way", "ms/300dpi", "max ms", "find ms");
    for (const std::string& kind : kinds) {
        int pages = 0, known = 0, unturned = 0, wrong = 0;
        double sum = 0, worst = 0;
        std::vector<double> ms300, msAll, find300, findAll;
        for (const Result& r : results) {
            if (r.kind != kind) continue;
            ++pages;
            msAll.push_back(r.ms);
            findAll.push_back(r.findMs);
            if (r.dpi >= 300) ms300.push_back(r.ms), find300.push_back(r.findMs);
            if (!r.truth) continue;
            ++known;
            const double err = std::fabs(r.found - *r.truth);
            sum += err;
            worst = std::max(worst, err);
            if (*r.truth != 0 && r.found == 0) ++unturned;
            if (r.found * *r.truth < 0) ++wrong;
        }
        const auto& ms = ms300.empty() ? msAll : ms300;
        const auto& find = find300.empty() ? findAll : find300;
        double msSum = 0, findSum = 0;
        for (double m : ms) msSum += m;
        for (double m : find) findSum += m;
        std::printf("%-10s %5d %9.3f %8.2f %9d %9d %10.1f %10.1f %10.1f\n", kind.c_str(), pages,
                    known ? sum / known : 0.0, worst, unturned, wrong, ms.empty() ? 0.0 : msSum / ms.size(),
                    ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()),
                    find.empty() ? 0.0 : findSum / find.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> benchArgs{argv[0]};
    std::vector<fs::path> files;
    int setEvery = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark", 0) == 0) {
            benchArgs.push_back(argv[i]);
            continue;
        }
        if (arg == "--set") {
            setEvery = 1;
            if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0])))
                setEvery = std::atoi(argv[++i]);
            continue;
        }
        const fs::path p(arg);
        if (fs::is_directory(p)) {
            std::vector<fs::path> found;
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file() && isPageFile(e.path())) found.push_back(e.path());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(p);
        }
    }
    if (files.empty() && !setEvery) {
        std::fprintf(stderr, "usage: deskew_bench FILE|FOLDER...|--set [EVERY] [--benchmark_...]\n");
        return 2;
    }

    std::vector<double> times, errors;
    std::vector<std::pair<std::string, Page>> pages;
    std::vector<Result> results;
    int failed = 0;
    auto measure = [&](const std::string& label, const std::string& name, Page page) {
        const double angle = TDeskewTransform().FindSkewAngle(page);
        std::vector<double> runs;
        std::vector<double> finds;
        for (int r = 0; r < 5; ++r) runs.push_back(timeDeskew(page)), finds.push_back(timeFind(page));
        const double ms = median(runs);
        times.push_back(ms);
        std::printf("%s\t%.2f\t%.1f\n", label.c_str(), angle, ms);
        Result result{name.substr(0, name.find('_')), page.dpiY(), trueAngle(name), angle, ms, median(finds)};
        if (result.truth) errors.push_back(std::fabs(angle - *result.truth));
        results.push_back(result);
        pages.emplace_back(name, std::move(page));
    };
    for (const fs::path& file : files) {
        Page page;
        try {
            page = loadPage(file);
        } catch (const std::exception& e) {
            std::printf("%s\tERROR\t%s\n", file.string().c_str(), e.what());
            ++failed;
            continue;
        }
        measure(file.string(), file.filename().string(), std::move(page));
    }
    if (setEvery)
        for (const auto& spec : dokarscan::test::skewedPageSet(setEvery))
            measure(spec.name(), spec.name(), dokarscan::test::makeSkewedPage(spec));

    std::printf("SUMMARY\tfiles %zu\tfailed %d\tmedian %.1f ms\tmax %.1f ms", times.size(), failed, median(times),
                times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()));
    if (!errors.empty()) {
        double sum = 0;
        for (double e : errors) sum += e;
        std::printf("\tangle error mean %.3f max %.2f deg (%zu pages of known angle)", sum / errors.size(),
                    *std::max_element(errors.begin(), errors.end()), errors.size());
    }
    std::printf("\n");
    printKinds(results);

    if (benchArgs.size() > 1) {
        for (const auto& [name, page] : pages) {
            const Page* p = &page;
            benchmark::RegisterBenchmark(("deskew/" + name).c_str(), [p](benchmark::State& state) {
                for (auto _ : state) {
                    state.PauseTiming();
                    Page work = *p;
                    state.ResumeTiming();
                    DeskewImage(work);
                    benchmark::DoNotOptimize(work.data());
                }
            })->Unit(benchmark::kMillisecond);
        }
        int n = static_cast<int>(benchArgs.size());
        benchmark::Initialize(&n, benchArgs.data());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return failed ? 1 : 0;
}
