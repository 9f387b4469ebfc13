// setting_file_bench: time to load a form-setting file of about 1 MB and read
// every item's options and their "pixel" and "colxy" by path, as the case
// check does; once with plain attributes, once with an entity in each one.
#include <benchmark/benchmark.h>

#include <string>

#include "support/TXMLTool.h"

namespace {

using dokarscan::support::TXMLTool;

// `items` required items of `options` options each (about 1 MB for 8,000 x 2).
std::string settingFile(int items, int options, bool entity) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (entity) xml += "<!DOCTYPE form [<!ENTITY d \"勾選項目說明文字\">]>\n";
    xml += "<form><settype1>";
    for (int i = 0; i < items; ++i) {
        xml += "<item coldesc=\"" + std::string(entity ? "&d;" : "勾選項目說明文字") + std::to_string(i) + "\">";
        for (int k = 0; k < options; ++k)
            xml += "<opt pixel=\"100\" colxy=\"1.25,2.50," + std::to_string(k) + ".75,3.00\" getvalue=\"v\"/>";
        xml += "</item>";
    }
    xml += "</settype1></form>\n";
    return xml;
}

std::string attr(TXMLTool& doc, const std::string& path, const char* name) {
    const std::string p = path + "/@" + name;
    return doc.NodeExists(p) ? doc.GetNode(p).Text() : std::string();
}

void readLikeTheCheck(benchmark::State& state, int items, int options, bool entity) {
    const std::string xml = settingFile(items, options, entity);
    for (auto _ : state) {
        TXMLTool doc;
        doc.SetRaiseErrors(true);
        doc.LoadFromXML(xml);
        std::size_t read = 0;
        const auto list = doc.SelectNodes("/form/settype1");
        for (const std::string& item : list->Strings()) {
            const std::string itemPath = list->BasePath() + item;
            read += attr(doc, itemPath, "coldesc").size();
            const auto opts = doc.SelectNodes(itemPath);
            for (const std::string& o : opts->Strings()) {
                if (o.empty() || o[0] == '@') continue;
                read += attr(doc, opts->BasePath() + o, "pixel").size();
                read += attr(doc, opts->BasePath() + o, "colxy").size();
            }
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["bytes"] = static_cast<double>(xml.size());
}

void BM_SettingFileManyItems(benchmark::State& s) { readLikeTheCheck(s, 8000, 2, false); }
void BM_SettingFileEntityInEveryItem(benchmark::State& s) { readLikeTheCheck(s, 8000, 2, true); }
void BM_SettingFileOneItemManyOptions(benchmark::State& s) { readLikeTheCheck(s, 1, 16000, false); }

BENCHMARK(BM_SettingFileManyItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingFileEntityInEveryItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingFileOneItemManyOptions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
