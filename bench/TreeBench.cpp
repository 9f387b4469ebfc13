// tree_bench: time to rebuild the document tree of a store (every list file
// read, every case counted) and to rebuild one case whose pages must be
// regrouped by form (every page renamed twice). Beside the refresh its floor: a
// walk of the same store that reads every list file once. The refresh reports
// its CPU time per case ("cpu_per_case", flat when nothing grows faster than
// the store), the heap the tree holds afterwards per case and the process's
// peak memory; beside it the same refresh shown in the window's tree widget.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/properties/ControlState.h"
#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
#include "control/store/ListFile.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/DocTreeWidgetFiller.h"

namespace {

namespace fs = std::filesystem;
using namespace dokarscan;

class QuietUi : public workspace::TreeUi {
public:
    void resetForRefresh() override {}
    void clearViewers() override {}
    void setCaseHelpVisible(bool) override {}
    void applyClick(const workspace::TreeClickView&) override {}
    void showBusy(bool, const std::string&) override {}
    std::string currentPageFile() const override { return {}; }
    std::vector<std::string> markedPageFiles() const override { return {}; }
    workspace::DocChoice chooseDoc(const std::vector<std::string>&, bool) override { return {}; }
    bool inputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    void log(const support::LogText&) override {}
};

// A store of `cases` cases, each with four documents of two forms and
// `pages` pages per document, in a fresh folder under the temp folder.
struct Store {
    fs::path dir;
    control::ControlState state;
    platform::ui::ScriptedPromptService prompts;
    QuietUi ui;
    std::unique_ptr<workspace::TreeWorkspace> ws;

    Store(int cases, int pages) {
        std::string tmpl = (fs::temp_directory_path() / "tree_bench_XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        support::LocalSettings ls = support::LocalSettings::current();
        ls.dataRoot = dir;
        ls.codepage = "CP950";
        support::LocalSettings::setCurrent(ls);
        state.caseRoot = dir / "root";
        state.props.mode = "NSCAN";
        state.props.modeName = "NSCAN";
        std::vector<std::string> formRows{"T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC"};
        std::vector<std::string> docRows{"WORK_NO,DOC_NO,DOC_U_DESC,IS_DOC_DIV,IS_IN_WH"};
        for (int d = 0; d < 4; ++d) {
            const std::string doc = "D000000" + std::to_string(d);
            docRows.push_back("W!@!" + doc + "!@!Doc " + std::to_string(d) + "!@!N!@!N");
            for (int f = 1; f <= 2; ++f)
                formRows.push_back("W!@!" + form(d, f) + "!@!" + doc + "!@!1112A!@!F!@!Form " + std::to_string(f));
        }
        state.tables.formInf = control::ServerTable(formRows);
        state.tables.docInf = control::ServerTable(docRows);
        control::BuildFormDocLists(state.tables);
        std::vector<std::string> caseList;
        for (int c = 0; c < cases; ++c) {
            const std::string caseNo = "C" + std::to_string(c);
            caseList.push_back(caseNo);
            std::vector<std::string> docs, copies;
            for (int d = 0; d < 4; ++d) {
                const std::string doc = "D000000" + std::to_string(d);
                docs.push_back(doc);
                copies.push_back("1");
                fs::create_directories(state.caseRoot / caseNo / doc);
                control::writeListFile(state.caseRoot / caseNo / doc / "Context.dat", grouped(d, pages));
                // The tree reads no page: empty files keep stores of thousands of cases cheap.
                for (const auto& p : grouped(d, pages)) std::ofstream(state.caseRoot / caseNo / doc / p);
            }
            control::writeListFile(state.caseRoot / caseNo / "CaseDocNo.dat", docs);
            control::writeListFile(state.caseRoot / caseNo / "CaseDocNo_Copies.dat", copies);
        }
        control::writeListFile(state.caseRoot / "CaseList.dat", caseList);
        ws = std::make_unique<workspace::TreeWorkspace>(state, prompts, ui);
    }
    ~Store() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string form(int d, int f) { return "D000000" + std::to_string(d) + "0" + std::to_string(f) + "1112A"; }
    // Page names grouped by form (what a build leaves).
    static std::vector<std::string> grouped(int d, int pages) {
        std::vector<std::string> names;
        for (int i = 0; i < pages; ++i)
            names.push_back(control::makePageFileName(i + 1, form(d, i < pages / 2 ? 1 : 2), ".tif"));
        return names;
    }
};

double peakMegabytes() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_maxrss) / 1024.0;
}

// Bytes of heap in use.
double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// The refresh of a store of `cases` cases, with what the tree shows kept in
// the widget when `widget` is given; reports its cost per case.
void refreshEach(benchmark::State& st, QTreeWidget* widget) {
    const auto cases = static_cast<double>(st.range(0));
    Store store(static_cast<int>(st.range(0)), 8);
    workspace::DocTreeWidgetFiller filler;
    const double emptyTree = heapInUse();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : st) {
        store.ws->builder().RefreshCaseList();
        if (widget) filler.sync(widget, store.ws->tree);
    }
    getrusage(RUSAGE_SELF, &after);
    const double refreshes = cases * static_cast<double>(st.iterations());
    st.counters["cases"] = cases;
    st.counters["cpu_per_case"] =
        benchmark::Counter(cases, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Where the time goes besides the code's own: the kernel and page faults.
    st.counters["sys_us_per_case"] = (seconds(after.ru_stime) - seconds(before.ru_stime)) * 1e6 / refreshes;
    st.counters["faults_per_case"] = static_cast<double>(after.ru_minflt - before.ru_minflt) / refreshes;
    st.counters["heap_at_rest_per_case"] = (heapInUse() - emptyTree) / cases;
    st.counters["peak_MB"] = peakMegabytes();
    if (widget) widget->clear();
}

void BM_RefreshCaseList(benchmark::State& st) { refreshEach(st, nullptr); }
BENCHMARK(BM_RefreshCaseList)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RefreshCaseListShown(benchmark::State& st) {
    QTreeWidget widget;
    refreshEach(st, &widget);
}
BENCHMARK(BM_RefreshCaseListShown)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_Floor_WalkStoreReadingEveryList(benchmark::State& st) {
    Store store(static_cast<int>(st.range(0)), 8);
    for (auto _ : st) {
        std::size_t lines = 0;
        for (const auto& entry : fs::recursive_directory_iterator(store.state.caseRoot))
            if (entry.is_regular_file() && entry.path().extension() == ".dat")
                lines += control::readListFile(entry.path(), "CP950").size();
        benchmark::DoNotOptimize(lines);
    }
    st.counters["cases"] = static_cast<double>(st.range(0));
}
BENCHMARK(BM_Floor_WalkStoreReadingEveryList)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_BuildCaseWithRegrouping(benchmark::State& st) {
    const int pages = static_cast<int>(st.range(0));
    Store store(1, pages);
    store.ws->builder().RefreshCaseList();
    workspace::DocTreeNode* caseNode = store.ws->tree.root()->children.front().get();
    const fs::path doc = store.state.caseRoot / "C0" / "D0000000";
    for (auto _ : st) {
        st.PauseTiming();
        // Alternate forms so that the build must regroup every page.
        std::vector<std::string> names = control::readListFile(doc / "Context.dat");
        std::vector<std::string> mixed;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string to =
                control::makePageFileName(static_cast<long long>(i) + 1, Store::form(0, i % 2 ? 1 : 2), ".tif");
            fs::rename(doc / names[i], doc / ("#" + to));
            mixed.push_back(to);
        }
        for (const auto& m : mixed) fs::rename(doc / ("#" + m), doc / m);
        control::writeListFile(doc / "Context.dat", mixed);
        st.ResumeTiming();
        store.ws->builder().BuildDocTree(caseNode, "C0");
    }
}
BENCHMARK(BM_BuildCaseWithRegrouping)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
