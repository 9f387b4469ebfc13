// pipeline_bench: the per-page road of a scanned page (barcode reading, turn,
// deskew, border clean-up, blank test, Group 4 or JPEG writing, filing into a
// case store) for an A4 page at 300 dpi in black and white, turned upside
// down, with a form barcode and a case-number barcode; and the same page as a
// 200-dpi grey page, as scanned and slanted by 2 degrees, with deskew and border
// clean-up on. Beside them the floor on
// the same page: the Group 4 decode and encode of the black-and-white page, the
// JPEG encode of the grey one; and the steps of the road one by one. BM_Batch500
// files 500 pages into one store and reports how much the resident memory grew
// between page 50 and page 500.
//
// Run: pipeline_bench [--benchmark_filter=...]; the page comes from
// tests/data/scanning/a4 (or the folder in DOKARSCAN_TEST_DATA).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "control/server/ServerTables.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocOperations.h"
#include "control/store/FormLookup.h"
#include "control/store/WarehouseScope.h"
#include "imaging/BarcodeReader.h"
#include "imaging/CleanupBorderTransform.h"
#include "imaging/DeskewTransform.h"
#include "imaging/ImageUtilities.h"
#include "imaging/TTiffGraphic.h"
#include "platform/twain/DataSource.h"
#include "support/LocalSettings.h"
#include "workspace/scan/PageFiling.h"
#include "workspace/scan/ScanPipeline.h"

namespace fs = std::filesystem;
using namespace dokarscan;

namespace {

fs::path dataFolder() {
    if (const char* d = std::getenv("DOKARSCAN_TEST_DATA")) return d;
    return fs::path(DOKARSCAN_SOURCE_TESTS_DATA);
}

const imaging::Page& bwPage() {
    static imaging::Page page = [] {
        imaging::TTiffGraphic g;
        g.LoadPageFromFile(dataFolder() / "scanning" / "a4" / "a4_bw300.tif");
        return imaging::Page(g);
    }();
    return page;
}

// The same sheet as a 200-dpi grey scan.
const imaging::Page& greyPage() {
    static imaging::Page page = [] {
        imaging::Page p = platform::twain::ConvertForTransfer(bwPage(), platform::twain::TWPT_GRAY, 8);
        imaging::ResizeImage(p, p.width() * 2 / 3, p.height() * 2 / 3);
        p.setDpi(200, 200);
        return p;
    }();
    return page;
}

// The grey page slanted by 2 degrees, as a sheet fed askew: deskew turns it back.
const imaging::Page& slantedGreyPage() {
    static imaging::Page page = [] {
        imaging::Page p = greyPage();
        imaging::RotateImage(p, 2.0);
        return p;
    }();
    return page;
}

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A case store in a temporary folder with the one form of the page.
struct Store {
    Store() {
        dir = fs::temp_directory_path() / ("pipeline_bench_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        root = dir / "Scantemp" / "W1" / "U1" / "NSCAN";
        fs::create_directories(root);
        support::LocalSettings s = support::LocalSettings::current();
        s.dataRoot = dir;
        support::LocalSettings::setCurrent(s);
        store.settings().caseRoot = root;
        store.settings().mode = "NSCAN";
        tables.docInf = control::ServerTable(std::vector<std::string>{
            "WORK_NO,DOC_NO,DOC_U_DESC,DOC_TYPE,DOC_VERSION,FORM_PAGES,START_DATE,STOP_DATE,IS_DOC_DIV,IS_IN_WH",
            "W1!@!C0000001!@!Income!@!1!@!0001A!@!1!@!!@!!@!N!@!N"});
        tables.formInf = control::ServerTable(std::vector<std::string>{
            "T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.DIVISION,T1.ANCHOR,"
            "T1.MAX_PAGE,T1.FORM_HEIGHT,T1.FORM_WIDTH,T1.IS_PRINT,T2.DOC_TYPE",
            "W1!@!C0000001010001A!@!C0000001!@!0001A!@!F!@!Form!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1"});
        control::BuildFormDocLists(tables);
        settings.mode = "NSCAN";
    }
    ~Store() { fs::remove_all(dir); }

    // One page through the whole road; false unless it was filed under its form.
    bool scan(const imaging::Page& page) {
        auto r = pipeline.ScannerPageAcquired(run, page, page.dpiX(), page.dpiY());
        return r.written.size() == 1 && r.written[0].parent_path().filename() == "C0000001";
    }

    fs::path dir, root;
    control::ServerTables tables;
    std::vector<std::string> guide, div, exist;
    std::string date = "20261212";
    control::CaseStore store;
    control::FormLookup lookup{control::FormLookupSources{tables, guide, div, exist, date}, store};
    control::CustomDocs custom{store};
    control::DocOperations ops{store, lookup, custom};
    control::WarehouseScope scope{tables, store, lookup};
    workspace::FilingSettings settings;
    // The pipeline takes its own copy when it is made: these must be set here.
    workspace::PipelineSettings ps{.scanDeskew = true, .scanBoardClear = true};
    workspace::ScanState state;
    workspace::PageFiling filing{state, store, lookup, ops, scope, settings};
    workspace::ScanPipeline pipeline{state, filing, lookup, ps};
    imaging::TTiffGraphic run;
};

void runPages(benchmark::State& st, const imaging::Page& page) {
    Store s;
    if (!s.pipeline.settings().scanDeskew || !s.pipeline.settings().scanBoardClear)
        st.SkipWithError("deskew and clean-up are off");
    for (auto _ : st)
        if (!s.scan(page)) st.SkipWithError("page not filed");
    st.counters["pages"] = static_cast<double>(st.iterations());
}

void BM_BlackWhite300(benchmark::State& st) { runPages(st, bwPage()); }
void BM_Grey200(benchmark::State& st) { runPages(st, greyPage()); }
void BM_Grey200_Slanted(benchmark::State& st) { runPages(st, slantedGreyPage()); }

std::string encoded(const imaging::Page& page, imaging::TTiffCompression compression) {
    imaging::TTiffGraphic g;
    g.Assign(page);
    g.SetCompression(compression);
    g.JpegQuality = 50;
    std::ostringstream out(std::ios::binary);
    g.SaveToStream(out);
    return std::move(out).str();
}

// The least any road must do with the page: the black-and-white page read from its
// Group 4 file and written as one again.
void BM_Floor_BlackWhite300_G4DecodeEncode(benchmark::State& st) {
    const std::string file = encoded(bwPage(), imaging::TTiffCompression::tcCcittG4);
    for (auto _ : st) {
        std::istringstream in(file, std::ios::binary);
        imaging::TTiffGraphic g;
        g.LoadPageFromStream(in, 1);
        benchmark::DoNotOptimize(encoded(g, imaging::TTiffCompression::tcCcittG4).size());
    }
}

// The grey page written as JPEG.
void BM_Floor_Grey200_JpegEncode(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(encoded(greyPage(), imaging::TTiffCompression::tcJpeg).size());
}

// The steps of the black-and-white road one at a time, on the page as the road
// meets them (the copy of the page each needs is timed with it).
imaging::Page turnedBwPage() {
    imaging::Page p = bwPage();
    imaging::RotateImage(p, 180);
    return p;
}

void BM_Step_BlackWhite300_Turn180(benchmark::State& st) {
    for (auto _ : st) {
        imaging::Page p = bwPage();
        imaging::RotateImage(p, 180);
        benchmark::DoNotOptimize(p.data());
    }
}

void BM_Step_BlackWhite300_Deskew(benchmark::State& st) {
    const imaging::Page page = turnedBwPage();
    for (auto _ : st) {
        imaging::Page p = page;
        imaging::DeskewImage(p);
        benchmark::DoNotOptimize(p.data());
    }
}

void BM_Step_BlackWhite300_CleanBorder(benchmark::State& st) {
    const imaging::Page page = turnedBwPage();
    for (auto _ : st) {
        imaging::Page p = page;
        imaging::CleanBorderImage(p);
        benchmark::DoNotOptimize(p.data());
    }
}

void BM_Step_BlackWhite300_ReadBarcodes(benchmark::State& st) {
    const imaging::Page page = turnedBwPage();
    for (auto _ : st) {
        imaging::TQtxBarcodeinf info;
        benchmark::DoNotOptimize(imaging::ReadPageBarcodes(page, info));
    }
}

void BM_Step_Grey200_ToBlackWhite(benchmark::State& st) {
    for (auto _ : st) {
        imaging::Page p = greyPage();
        imaging::ToBlackWhite(p);
        benchmark::DoNotOptimize(p.data());
    }
}

void BM_Batch500(benchmark::State& st) {
    for (auto _ : st) {
        Store s;
        long at50 = 0;
        for (int n = 1; n <= 500; ++n) {
            if (!s.scan(bwPage())) st.SkipWithError("page not filed");
            if (n == 50) at50 = residentKb();
        }
        st.counters["rss_growth_kb_50_to_500"] = static_cast<double>(residentKb() - at50);
    }
}

}  // namespace

BENCHMARK(BM_BlackWhite300)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Grey200)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Grey200_Slanted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor_BlackWhite300_G4DecodeEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_Grey200_JpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_BlackWhite300_Turn180)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_BlackWhite300_Deskew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_BlackWhite300_CleanBorder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_BlackWhite300_ReadBarcodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_Grey200_ToBlackWhite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Batch500)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
