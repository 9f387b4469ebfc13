// message_lookup_bench: one message looked up through the language file, as
// every caption, busy text and message does, with files of the demo's size
// (about 4.5 KB), 1 MB and the 4 MiB the download admits.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/LocalSettings.h"
#include "support/MessageLookup.h"

namespace {

namespace fs = std::filesystem;
using namespace dokarscan::support;

// A language file of about `bytes` bytes (UTF-8 with its mark), the looked-up
// key in the middle.
fs::path languageFile(std::size_t bytes) {
    const fs::path file = fs::temp_directory_path() / ("message_lookup_bench_" + std::to_string(bytes) + ".Lng");
    std::string text = "\xEF\xBB\xBF[zh_tw]\r\n";
    int n = 0;
    const auto line = [&] {
        ++n;
        return "Message.訊息" + std::to_string(n) + "=譯文" + std::to_string(n) + "\r\n";
    };
    while (text.size() < bytes / 2) text += line();
    text += "Message.掃瞄中,請稍候=Scanning\r\n";
    while (text.size() < bytes) text += line();
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

void lookUp(benchmark::State& state, std::size_t bytes) {
    LocalSettings s = LocalSettings::current();
    s.codepage = "CP950";
    LocalSettings::setCurrent(s);
    const fs::path file = languageFile(bytes);
    MsgFile = file.string();
    MsgSection = "zh_tw";
    GetMsg("掃瞄中,請稍候");  // the file's one read
    for (auto _ : state) benchmark::DoNotOptimize(GetMsg("掃瞄中,請稍候"));
    if (GetMsg("掃瞄中,請稍候") != "Scanning") state.SkipWithError("the message was not found");
    MsgFile.clear();
    fs::remove(file);
}

void BM_MessageDemoFile(benchmark::State& s) { lookUp(s, 4500); }
void BM_Message1MB(benchmark::State& s) { lookUp(s, 1u << 20); }
void BM_Message4MiB(benchmark::State& s) { lookUp(s, kMaxLanguageFileBytes); }

}  // namespace

BENCHMARK(BM_MessageDemoFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Message1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Message4MiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
