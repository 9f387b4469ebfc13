// print_bench: printing one large black-and-white page (20000 x 20000 pixels,
// G4) into a PDF file through the page printer, with the process's peak memory
// (resident set, MB) beside the time. The page's own pixels take 50 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPrinter>
#include <filesystem>
#include <string>

#include "imaging/TTiffGraphic.h"
#include "workspace/widgets/PagePrinter.h"

namespace fs = std::filesystem;
using namespace dokarscan;

namespace {

// ru_maxrss is the process's highest resident size in kilobytes on Linux, so dividing by 1024
// gives MB; the value only rises.
double peakMegabytes() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_maxrss) / 1024.0;
}

// Draws a black line on every 50th row, 400 lines in all, on a 20000x20000 1-bit page at 600 dpi.
// It saves the page, prints it once to a PDF, then removes the folder.
void BM_PrintLargeBlackAndWhitePage(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("print_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path page = dir / "page.tif";
    {
        imaging::TTiffGraphic t;
        t.Assign(imaging::Page(20000, 20000, imaging::PixelFormat::Bw1, 600, 600));
        for (int y = 0; y < t.height(); y += 50)
            for (int x = 0; x < t.width(); ++x) t.setBlack(x, y, true);
        t.SaveToFile(page);
    }
    // Taken after the page is built and saved, so peak_MB minus this value shows how far printing
    // raised the high-water mark.
    const double before = peakMegabytes();
    workspace::PagePrinter printer;
    // Makes the printer write a PDF file into the scratch folder, and returns true.
    printer.ChoosePrinter = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString((dir / "out.pdf").string()));
        return true;
    };
    for (auto _ : state) benchmark::DoNotOptimize(printer.PrintImages({page.string()}, "bench").printed);
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = peakMegabytes();
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_PrintLargeBlackAndWhitePage)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Set before the application is made, so Qt starts on its offscreen platform without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
