// The whole case check of an "FSCAN" case on setting files of every shape the
// server could send, sized in bytes up to the 4 MiB cap: many items, many
// failing items on a blank page, page-sized regions, related entries of
// settype3 and settype8 (the related form's file as large as the main one),
// an entity in every item, one element with very many attributes, value items
// (settype7) with a value each. Beside them big pages: 600-dpi pages of four
// forms whose settype8 entries cross between them, two pages just under 2^27
// pixels, and one page of 20000x20000 with page-sized regions; then
// a case of many pages of a retired form without any setting file, and the
// writing and reading back of a case's records. Each runs over doubling
// sizes, so that a row beside the next shows the growth.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/properties/ControlState.h"
#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
#include "control/store/CaseParts.h"
#include "control/store/ListFile.h"
#include "imaging/Page.h"
#include "imaging/TTiffGraphic.h"
#include "support/LocalSettings.h"
#include "workspace/check/BlackPixelTable.h"
#include "workspace/check/CaseCheck.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/CheckRules.h"
#include "workspace/check/FormSettingCheck.h"
#include "workspace/check/UploadAnchors.h"

namespace {

namespace fs = std::filesystem;
using namespace dokarscan;
using Lines = std::vector<std::string>;

constexpr const char* kForm = "F0000001011112A";     // the checked form
constexpr const char* kRelated = "R0000002011112A";  // the related form
constexpr const char* kRetired = "O0000003011112A";  // a form of a stopped document
// Two more related forms, for checks across four big pages.
constexpr const char* kRelated2 = "S0000004011112A";
constexpr const char* kRelated3 = "T0000005011112A";
// The mark every passing region finds: 150 black pixels at 1 cm from the corner.
constexpr const char* kMarked = "1,1,1.5,1.5";
constexpr const char* kBlank = "3,3,3.5,3.5";
constexpr const char* kWholePage = "0,0,30,30";

std::string formRow(const std::string& form) {
    return "W1!@!" + form + "!@!" + form.substr(0, 8) + "!@!1112A!@!F!@!Form " + form + "!@!!@!0!@!!@!!@!!@!Y!@!1";
}
std::string docRow(const std::string& doc, const std::string& stop) {
    return "W1!@!" + doc + "!@!Doc " + doc + "!@!1!@!1112A!@!!@!20200101!@!" + stop + "!@!N!@!N";
}

// A blank page with, when `marked`, 150 black pixels 1 cm from the corner.
void writePage(const fs::path& file, bool marked, int width = 1700, int height = 2300, int dpi = 200) {
    imaging::Page p(width, height, imaging::PixelFormat::Bw1, dpi, dpi);
    const int at = dpi * 85 / 200;
    if (marked)
        for (int i = 0; i < 150; ++i) p.setBlack(at + i % 10, at + i / 10, true);
    imaging::TTiffGraphic tiff;
    tiff.Assign(p);
    tiff.SaveToFile(file);
}

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The process's peak resident memory is set back to what it holds now.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The peak resident memory since the last reset, in MiB.
double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// A store under the temp folder with the server tables of the three forms and
// the rules 4, 7, 9 and 11, blocking.
struct CheckStore {
    fs::path dir, root;
    control::ControlState state;
    std::unique_ptr<control::CaseParts> parts;
    workspace::CheckRules rules;
    std::vector<std::string> reSized;
    support::LocalSettings saved = support::LocalSettings::current();

    CheckStore() {
        std::string tmpl = (fs::temp_directory_path() / "check_bench_XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        support::LocalSettings ls = saved;
        ls.dataRoot = dir;
        ls.codepage = "CP950";
        support::LocalSettings::setCurrent(ls);
        root = dir / "Scantemp" / "W1" / "U1" / "FSCAN";
        fs::create_directories(root);
        state.caseRoot = root;
        state.props.mode = "FSCAN";
        state.props.modeName = "整批掃描";
        state.props.workNo = "W1";
        state.serverDate = "20240601";
        state.omrSiteDir = dir / "OMRSITE";
        fs::create_directories(state.omrSiteDir / "W1");
        state.tables.formInf = control::ServerTable(
            Lines{"T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.DIVISION,T1.ANCHOR,"
                  "T1.MAX_PAGE,T1.FORM_HEIGHT,T1.FORM_WIDTH,T1.IS_PRINT,T2.DOC_TYPE",
                  formRow(kForm), formRow(kRelated), formRow(kRetired), formRow(kRelated2), formRow(kRelated3)});
        state.tables.docInf = control::ServerTable(
            Lines{"WORK_NO,DOC_NO,DOC_U_DESC,DOC_TYPE,DOC_VERSION,FORM_PAGES,START_DATE,STOP_DATE,IS_DOC_DIV,IS_IN_WH",
                  docRow("F0000001", ""), docRow("R0000002", ""), docRow("O0000003", "20231231"),
                  docRow("S0000004", ""), docRow("T0000005", "")});
        control::BuildFormDocLists(state.tables);
        control::BuildInWarehouseDocList(state.tables);
        Lines ruleRows{"WORK_NO,CHECK_NO,CHECK_RULE_DESC,MESG_SHOW_TYPE,MESG_DISP_TYPE,CHECK_MESG,SCAN_MODE"};
        for (const auto& [n, message] : {std::pair{"004", "%s未勾選"}, std::pair{"007", "%s須勾選%s"},
                                         std::pair{"009", "%s無效"}, std::pair{"011", "%s與%s擇一"}})
            ruleRows.push_back(std::string("W1!@!") + n + "!@!desc!@!1!@!1!@!" + message + "!@!FSCAN");
        state.tables.checkRuleInf = control::ServerTable(ruleRows);
        rules.LoadCheckRuleMessages(state.tables.checkRuleInf);
        parts = std::make_unique<control::CaseParts>(state);
    }
    ~CheckStore() {
        support::LocalSettings::setCurrent(saved);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path upload() const { return root / "C1" / "Upload"; }

    // The case C1 with `pages` in its upload folder; the first page of each
    // form is a page of `width` x `height` at `dpi`, marked or blank, the
    // others links to it.
    void writeCase(const Lines& pages, bool marked, int width = 1700, int height = 2300, int dpi = 200) {
        fs::create_directories(upload());
        Lines docDirs;
        for (size_t i = 0; i < pages.size(); ++i) {
            docDirs.push_back(pages[i].substr(pages[i].find('_') + 1, 8));
            if (i > 0 && pages[i].substr(4) == pages[0].substr(4))
                fs::create_hard_link(upload() / pages[0], upload() / pages[i]);
            else
                writePage(upload() / pages[i], marked, width, height, dpi);
        }
        control::writeListFile(upload() / "Context.dat", pages, "CP950");
        control::writeListFile(upload() / "DocDir.dat", docDirs, "CP950");
        control::writeListFile(root / "CaseList.dat", {"C1"}, "CP950");
    }

    void settings(const std::string& form, const std::string& xml) const {
        writeText(state.omrSiteDir / "W1" / (form + ".xml"), xml);
    }

    // One whole check of C1; false when it failed or could not judge.
    bool check() {
        workspace::UploadAnchors anchors(state, *parts, reSized);
        workspace::CaseCheck cc(state, *parts, rules, reSized, nullptr);
        workspace::FormSettingCheck fsc(state, *parts, anchors);
        cc.CheckFormSettings = [&](workspace::CaseCheck& c, const std::string& n) { return fsc.Run(c, n); };
        try {
            return cc.CheckCaseBeforeUpload("C1");
        } catch (const std::exception&) {
            return false;
        }
    }
};

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// `unit` repeated inside `open`...`close` until the file holds about `bytes`.
std::string fill(const std::string& head, const std::string& unit, const std::string& tail, std::size_t bytes) {
    std::string xml = head;
    while (xml.size() + unit.size() + tail.size() < bytes) xml += unit;
    return xml + tail;
}

std::string optionXml(const char* region, const char* pixel = "100") {
    return std::string("<opt pixel=\"") + pixel + "\" colxy=\"" + region + "\"/>";
}

std::string requiredItems(std::size_t bytes, const char* region) {
    return fill(kHead + "<form><settype1>",
                std::string("<item coldesc=\"勾選項目說明123456\">") + optionXml(region) + "</item>",
                "</settype1></form>\n", bytes);
}

// A related form's file of about `bytes`: the group "grp" with one marked
// option first, then filler items that the check never reads.
std::string relatedFile(std::size_t bytes) {
    return fill(kHead + "<form><settype2><grp coldesc=\"撥款方式123456\">" + optionXml(kMarked) + "</grp></settype2>" +
                    "<settype9>",
                "<filler coldesc=\"未使用的項目123456\"/>", "</settype9></form>\n", bytes);
}

std::string relatedEntries(const char* settype, std::size_t bytes) {
    const std::string entry =
        std::string("<rel relaformid=\"") + kRelated + "\" rela_col_name=\"grp\" relacoldesc=\"相關欄位123456\"/>";
    return fill(
        kHead + "<form><" + settype + ">",
        std::string("<item coldesc=\"相關項目123456\" pixel=\"100\" colxy=\"") + kMarked + "\">" + entry + "</item>",
        std::string("</") + settype + "></form>\n", bytes);
}

// One check of a one-page case of kForm with the setting file `xml`; with
// `related` the case also holds a marked page of the related form.
void runCheck(benchmark::State& st, const std::string& xml, bool marked, const std::string& relatedXml = {}) {
    CheckStore store;
    Lines pages{"001_" + std::string(kForm) + ".tif"};
    if (!relatedXml.empty()) pages.push_back("002_" + std::string(kRelated) + ".tif");
    store.writeCase(pages, marked);
    store.settings(kForm, xml);
    if (!relatedXml.empty()) store.settings(kRelated, relatedXml);
    bool passed = false;
    resetPeakMemory();
    for (auto _ : st) passed = store.check();
    st.counters["peakMiB"] = peakMemoryMiB();
    st.counters["KiB"] = static_cast<double>(xml.size()) / 1024;
    st.counters["passed"] = passed ? 1 : 0;
    st.counters["records"] = static_cast<double>(workspace::CheckResultFiles::records(store.root / "C1").size());
    st.SetComplexityN(static_cast<benchmark::IterationCount>(xml.size()));
}

std::size_t kib(const benchmark::State& st) { return static_cast<std::size_t>(st.range(0)) * 1024; }

void BM_CheckManyItems(benchmark::State& st) { runCheck(st, requiredItems(kib(st), kMarked), true); }
void BM_CheckManyFailingItemsBlankPage(benchmark::State& st) { runCheck(st, requiredItems(kib(st), kBlank), false); }
void BM_CheckPageSizedRegions(benchmark::State& st) {
    runCheck(st,
             fill(kHead + "<form><settype1><item coldesc=\"整頁區域123456\">", optionXml(kWholePage, "100000000"),
                  "</item></settype1></form>\n", kib(st)),
             true);
}
void BM_CheckRelatedSettype3(benchmark::State& st) {
    runCheck(st, relatedEntries("settype3", kib(st)), true, relatedFile(kib(st)));
}
void BM_CheckRelatedSettype8(benchmark::State& st) {
    runCheck(st, relatedEntries("settype8", kib(st)), true, relatedFile(kib(st)));
}
void BM_CheckEntityInEveryItem(benchmark::State& st) {
    runCheck(st,
             fill(kHead + "<!DOCTYPE form [<!ENTITY d \"勾選項目說明文字\">]>\n<form><settype1>",
                  std::string("<item coldesc=\"&d;123456\">") + optionXml(kMarked) + "</item>", "</settype1></form>\n",
                  kib(st)),
             true);
}
void BM_CheckManyAttributes(benchmark::State& st) {
    std::string head = kHead + "<form><settype1><item coldesc=\"勾選項目說明123456\"";
    std::string xml = head;
    for (int i = 0; xml.size() < kib(st) - 128; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
    runCheck(st, xml + ">" + optionXml(kMarked) + "</item></settype1></form>\n", true);
}

// Value items, each with one marked option whose value is recorded.
void BM_CheckValueItems(benchmark::State& st) {
    std::string xml = kHead + "<form><settype7>";
    for (int i = 0; xml.size() < kib(st) - 128; ++i) {
        const std::string name = "v" + std::to_string(i);
        xml += "<" + name + "><opt pixel=\"100\" colxy=\"" + kMarked + "\" getvalue=\"已婚\"/></" + name + ">";
    }
    runCheck(st, xml + "</settype7></form>\n", true);
}

// A case of one page for each of `forms` (the first the checked form), all of
// `width` x `height` at `dpi`; the checked form has `items` settype8 items
// whose entries name each other form, every region marked. Regions with
// `regions` > 0: one settype1 item of that many page-sized options instead.
void runBigPages(benchmark::State& st, const std::vector<std::string>& forms, int width, int height, int dpi, int items,
                 int regions = 0) {
    CheckStore store;
    Lines pages;
    for (const std::string& f : forms)
        pages.push_back(control::zeroPad(static_cast<int>(pages.size()) + 1, 3) + "_" + f + ".tif");
    store.writeCase(pages, true, width, height, dpi);
    std::string xml = kHead + "<form>";
    if (regions > 0) {
        xml += "<settype1><item coldesc=\"整頁區域123456\">";
        for (int i = 0; i < regions; ++i) xml += optionXml("0,0,300,300", "100000000");
        xml += "</item></settype1>";
    } else {
        xml += "<settype8>";
        for (int i = 0; i < items; ++i) {
            xml += std::string("<item coldesc=\"相關項目123456\" pixel=\"100\" colxy=\"") + kMarked + "\">";
            for (std::size_t k = 1; k < forms.size(); ++k)
                xml += "<rel relaformid=\"" + forms[k] + "\" rela_col_name=\"grp\" relacoldesc=\"相關欄位123456\"/>";
            xml += "</item>";
        }
        xml += "</settype8>";
    }
    store.settings(forms[0], xml + "</form>\n");
    for (std::size_t k = 1; k < forms.size(); ++k)
        store.settings(forms[k], kHead + "<form><settype2><grp coldesc=\"撥款方式123456\">" + optionXml(kMarked) +
                                     "</grp></settype2></form>\n");
    bool passed = false;
    resetPeakMemory();
    for (auto _ : st) passed = store.check();
    st.counters["peakMiB"] = peakMemoryMiB();
    st.counters["passed"] = passed ? 1 : 0;
    st.counters["records"] = static_cast<double>(workspace::CheckResultFiles::records(store.root / "C1").size());
}

// Four 600-dpi A4 pages (range 0 of them used), ten settype8 items across them.
void BM_CheckA4PagesAt600Dpi(benchmark::State& st) {
    const std::vector<std::string> all{kForm, kRelated, kRelated2, kRelated3};
    runBigPages(st, {all.begin(), all.begin() + st.range(0)}, 4960, 7016, 600, 10);
}
// Two pages of 11585 x 11585 pixels, just under 2^27 each.
void BM_CheckTwoPagesUnder2To27(benchmark::State& st) { runBigPages(st, {kForm, kRelated}, 11585, 11585, 600, 10); }
// A 20000 x 20000 page (over 2^27 pixels) with range 0 page-sized regions.
void BM_CheckPageOver2To27(benchmark::State& st) {
    runBigPages(st, {kForm}, 20000, 20000, 200, 0, static_cast<int>(st.range(0)));
}

// The counting alone: range 0 regions of about the page's size, their edges
// off the grid of words and blocks, on a 20000 x 20000 page's table.
void BM_CountRegionsOnAPageOver2To27(benchmark::State& st) {
    imaging::Page page(20000, 20000, imaging::PixelFormat::Bw1);
    for (int y = 0; y < page.height(); y += 7)
        for (int x = y % 13; x < page.width(); x += 13) page.setBlack(x, y, true);
    const workspace::BlackPixelTable table(std::move(page));
    std::int64_t black = 0;
    for (auto _ : st)
        for (int i = 0; i < st.range(0); ++i)
            black += table.count(1 + i % 29, 3 + i % 17, 19990 - i % 23, 19995 - i % 11);
    benchmark::DoNotOptimize(black);
}

// A case of `pages` pages of a retired form and no setting file: rule 9
// fails once per page.
void BM_CheckRetiredFormPages(benchmark::State& st) {
    CheckStore store;
    Lines pages;
    for (int i = 1; i <= st.range(0); ++i) pages.push_back(control::zeroPad(i, 4) + "_" + kRetired + ".tif");
    store.writeCase(pages, false);
    for (auto _ : st) benchmark::DoNotOptimize(store.check());
    st.counters["records"] = static_cast<double>(workspace::CheckResultFiles::records(store.root / "C1").size());
    st.SetComplexityN(st.range(0));
}

// `n` records written as a check writes them (all at once, when it ends), then
// read back as the summary does.
void BM_CheckRecordsWriteAndRead(benchmark::State& st) {
    CheckStore store;
    fs::create_directories(store.upload());
    workspace::CheckRecord r;
    r.Reason = "婚姻狀況未勾選";
    r.FileName = (store.upload() / ("001_" + std::string(kForm) + ".tif")).string();
    r.Site = "1,2,2,3@4,2,5,3";
    r.Anchor = "NONE";
    const std::vector<workspace::CheckRecord> records(static_cast<std::size_t>(st.range(0)), r);
    std::size_t read = 0;
    for (auto _ : st) {
        workspace::CheckResultFiles::removeForNewCheck(store.root / "C1");
        workspace::CheckResultFiles::AddCheckResults(store.root / "C1", records, {});
        read = workspace::CheckResultFiles::records(store.root / "C1").size();
    }
    st.counters["read"] = static_cast<double>(read);
    st.SetComplexityN(st.range(0));
}

// Sizes in KiB, doubling up to the 4 MiB cap; the environment variable
// CHECK_BENCH_MAX_KIB stops the series earlier (a slow build would run for hours).
void sizes(benchmark::internal::Benchmark* b) {
    const char* cap = std::getenv("CHECK_BENCH_MAX_KIB");
    const long most = cap ? std::atol(cap) : 4096;
    for (long k = 32; k <= 4096 && k <= most; k *= 2) b->Arg(k);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
}

BENCHMARK(BM_CheckManyItems)->Apply(sizes);
BENCHMARK(BM_CheckManyFailingItemsBlankPage)->Apply(sizes);
BENCHMARK(BM_CheckPageSizedRegions)->Apply(sizes);
BENCHMARK(BM_CheckRelatedSettype3)->Apply(sizes);
BENCHMARK(BM_CheckRelatedSettype8)->Apply(sizes);
BENCHMARK(BM_CheckEntityInEveryItem)->Apply(sizes);
BENCHMARK(BM_CheckManyAttributes)->Apply(sizes);
BENCHMARK(BM_CheckValueItems)->Apply(sizes);
BENCHMARK(BM_CheckA4PagesAt600Dpi)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckTwoPagesUnder2To27)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckPageOver2To27)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CountRegionsOnAPageOver2To27)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckRetiredFormPages)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();
BENCHMARK(BM_CheckRecordsWriteAndRead)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity();

}  // namespace
