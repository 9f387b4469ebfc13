#include "workspace/check/FormSettingCheck.h"

#include <map>
#include <memory>

#include "control/properties/ControlState.h"
#include "control/server/FormIdentifiers.h"
#include "control/server/ServerParameters.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseParts.h"
#include "control/store/ListFile.h"
#include "control/store/ServerFileNames.h"
#include "control/store/StoreFiles.h"
#include "support/FormatMsg.h"
#include "support/Measure.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/TXMLTool.h"
#include "workspace/check/CaseCheck.h"
#include "workspace/check/CaseCheckError.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/CheckRules.h"
#include "workspace/check/RegionCounts.h"
#include "workspace/check/UploadAnchors.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using support::FormatMsg;
using support::GetMsg;
using support::TXMLTool;

namespace {

enum Rule { kRequired = 4, kNeedsDoc = 5, kExcludesDoc = 6, kRelated = 7, kScanMemo = 8, kExclusive = 11 };

constexpr const char* kSettingsRoot = "/form/";

// A description as messages use it: without its last six characters.
std::string shortDesc(const std::string& text) {
    size_t end = text.size();
    for (int n = 0; n < 6; ++n) {
        if (end == 0) return {};
        do --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    }
    return text.substr(0, end);
}

// The child elements under `path` (attributes passed over), as paths.
std::vector<std::string> childElements(TXMLTool& doc, const std::string& path) {
    std::vector<std::string> out;
    const auto list = doc.SelectNodes(path);
    for (const std::string& name : list->Strings())
        if (!name.empty() && name[0] != '@') out.push_back(list->BasePath() + name);
    return out;
}

std::string attr(TXMLTool& doc, const std::string& path, const char* name) {
    const std::string p = path + "/@" + name;
    return doc.NodeExists(p) ? doc.GetNode(p).Text() : std::string();
}

// Bounds of what a setting may sensibly say: a threshold is a count of the
// region's black pixels (a 600-dpi A3 page has some 70 million), a region's
// edge lies within a few metres of the anchor point.
constexpr int kMaxPixelThreshold = 100'000'000;
constexpr long double kMaxRegionCm = 1000;
// A setting file of a form holds tens of items; thousands still read at once.
constexpr std::uintmax_t kMaxSettingFileBytes = 4 * 1024 * 1024;

// A setting file once parsed, with the name its messages give it.
struct SettingFile {
    std::string name;  // the file's name, empty for none
    TXMLTool doc;
    // A setting as messages name it: the file, then the path within it.
    std::string where(const std::string& path) const { return name + ":" + path; }
};

// A threshold below zero marks every region; only its size is bounded.
int pixelOf(SettingFile& s, const std::string& path) {
    const std::string text = attr(s.doc, path, "pixel");
    int n = 0;
    if (!control::ParseWholeNumber(text, n))
        throw CaseCheckError(FormatMsg(GetMsg("檢核設定%s的pixel不是整數(%s),無法檢核"), {s.where(path), text}));
    if (n < -kMaxPixelThreshold || n > kMaxPixelThreshold)
        throw CaseCheckError(FormatMsg(GetMsg("檢核設定%s的pixel超出範圍(%s),無法檢核"), {s.where(path), text}));
    return n;
}

// The "colxy" region of `path`: four numbers of centimetres within range.
std::string regionOf(SettingFile& s, const std::string& path) {
    std::string text = attr(s.doc, path, "colxy");
    std::array<long double, 4> cm{};
    try {
        cm = support::CmRectNumbers(text);
    } catch (const std::exception&) {
        throw CaseCheckError(FormatMsg(GetMsg("檢核設定%s的colxy不是四個數字(%s),無法檢核"), {s.where(path), text}));
    }
    for (const long double v : cm)
        if (v < -kMaxRegionCm || v > kMaxRegionCm)
            throw CaseCheckError(FormatMsg(GetMsg("檢核設定%s的colxy超出範圍(%s),無法檢核"), {s.where(path), text}));
    return text;
}

// A setting file that does not parse is an error of the check, never an empty
// file that passes every rule. Each file is parsed once per run.
SettingFile& parsedOnce(std::map<fs::path, std::unique_ptr<SettingFile>>& files, const fs::path& file) {
    auto& held = files[file];
    if (held) return *held;
    // Every item costs a measurement on the page; a file far beyond what a
    // form needs is refused before it is read.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > kMaxSettingFileBytes)
        throw CaseCheckError(
            FormatMsg(GetMsg("檢核設定%s過大(%s位元組,上限%s),無法檢核"),
                      {file.filename().string(), std::to_string(size), std::to_string(kMaxSettingFileBytes)}));
    auto settings = std::make_unique<SettingFile>();
    settings->name = file.filename().string();
    settings->doc.SetRaiseErrors(true);
    try {
        settings->doc.LoadFromFile(file.string());
    } catch (const std::exception& e) {
        throw CaseCheckError(FormatMsg(GetMsg("檢核設定%s無法讀取:%s"), {settings->name, e.what()}));
    }
    settings->doc.SetRaiseErrors(false);
    held = std::move(settings);
    return *held;
}

// The rule a block of items tests; 0 for the values, which are taken in every scan mode.
int ruleOfBlock(std::string_view settype) {
    const std::pair<std::string_view, int> blocks[] = {{"settype1", kRequired},    {"settype3", kRelated},
                                                       {"settype8", kExclusive},   {"settype4", kNeedsDoc},
                                                       {"settype5", kExcludesDoc}, {"settype6", kScanMemo}};
    for (const auto& [name, rule] : blocks)
        if (name == settype) return rule;
    return 0;
}

std::string lastName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

void appendSite(std::string& sites, const std::string& region) {
    if (!sites.empty()) sites += "@";
    sites += region;
}

}  // namespace

struct FormSettingCheck::Run_ {
    Run_(CaseCheck& c, std::string n, fs::path upload, RegionMeter& meter)
        : check(c), caseNo(std::move(n)), u(std::move(upload)), counts(meter) {}
    Run_(const Run_&) = delete;
    Run_& operator=(const Run_&) = delete;

    CaseCheck& check;
    std::string caseNo;
    fs::path u;
    std::vector<std::string> context;  // the upload folder's Context.dat, this run's own
    TXMLTool values;                   // the value document
    std::string lastGetValue;          // the latest "getvalue" read in this run
    bool passed = true;
    RegionCounts counts;  // every region of the run, measured page by page
    // The page being checked; its regions are measured from the mark of
    // `originKind` ("" for its corner).
    std::string page, formCode, kind, originKind;
    fs::path pagePath;
    // The setting files of this run, each parsed once; `settings` is the page's
    // form's, `related` the related form's of the entry in hand.
    std::map<fs::path, std::unique_ptr<SettingFile>> files;
    std::map<std::string, fs::path> settingFiles;  // by form code
    SettingFile none;
    SettingFile* settings = &none;
    SettingFile* related = &none;

    bool runs(int rule) const { return check.rules().runs(rule, check.state().props.mode.text()); }
    void fail(int rule, CheckRecord r) {
        r.FileName = pagePath.string();
        r.Anchor = kind;
        check.recordFailure(rule, std::move(r));
        if (check.rules().rule(rule).Blocking) passed = false;
    }
    const std::string& message(int rule) const { return check.rules().rule(rule).Message; }
};

// One related entry of a "settype3" or "settype8" item: the related form's
// page and its group's options, measured from that page's own top-left mark.
struct FormSettingCheck::Related {
    std::string relatedDesc, name, kind;
    std::string page;   // the upload page of the form; empty when the case has none
    fs::path pagePath;  // U + page (U alone without page)
    bool pageExists = false;
    bool unconfigured = false;
    std::vector<std::string> options;  // paths in the related settings document

    // The suffix of a failure's message.
    std::string suffix() const {
        if (!pageExists) return std::string("(").append(GetMsg("未附")).append(name).append(")");
        if (unconfigured) return std::string("(").append(GetMsg("未定位")).append(")");
        return {};
    }

    // A failure of the item at `region` that also names this page and its `sites`.
    CheckRecord failure(const std::string& message, const std::string& desc, const std::string& region,
                        std::string sites) const {
        CheckRecord r;
        r.Reason = FormatMsg(message, {desc, relatedDesc}) + suffix();
        r.Site = region;
        r.RelaFileName = pagePath.string();
        r.RelaSite = std::move(sites);
        r.RelaAnchor = kind;
        return r;
    }
};

FormSettingCheck::FormSettingCheck(const control::ControlState& state, const control::CaseParts& parts,
                                   UploadAnchors& anchors, std::size_t pageBudget)
    : state_(state), parts_(parts), anchors_(anchors), meter_(kLineRemovalParam, pageBudget) {}

FormSettingCheck::~FormSettingCheck() = default;

fs::path FormSettingCheck::settingFileOf(const std::string& formCode) const {
    const std::string& workNo = state_.props.workNo;
    if (state_.omrSiteDir.empty() || !support::isPlainComponent(workNo) || !support::isPlainComponent(formCode))
        return {};
    const fs::path folder = state_.omrSiteDir / workNo;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    return control::findServerFile(folder, formCode + ".xml");
}

// Looked up once per form and run: the folder may hold the files of many forms.
const fs::path& FormSettingCheck::settingFileOf(Run_& run, const std::string& formCode) const {
    const auto known = run.settingFiles.find(formCode);
    if (known != run.settingFiles.end()) return known->second;
    return run.settingFiles.emplace(formCode, formCode.empty() ? fs::path() : settingFileOf(formCode)).first->second;
}

fs::path FormSettingCheck::scanMemoFile(const fs::path& caseFolder) { return caseFolder / "ScanMemo.dat"; }

bool FormSettingCheck::marked(Run_& run, const fs::path& page, const std::string& region, int threshold,
                              const std::string& originKind) {
    run.check.progress(page.filename().string());
    return run.counts.count(page, originKind, region) > threshold + kPixelTolerance;
}

bool FormSettingCheck::Run(CaseCheck& check, const std::string& caseNo) {
    Run_ run{check, caseNo, check.uploadDirOf(caseNo), meter_};
    // The pages were fitted just before; within the run none is rewritten.
    meter_.Clear();
    run.context = control::readListFile(run.u / control::kContextFile);
    check.BuildOmrFileList(caseNo);
    check.log(support::LogText::lines("必填 " + caseNo + " OMRFileList.Text=", check.OMRFileList()));

    const std::vector<std::string> pages = check.OMRFileList();
    if (CheckRules::IsCaseExemptFromFormCheck(state_.props.workNo, caseNo)) return run.passed;
    // Every page is read once, in turn, for all the regions the items may
    // measure on it; the items then take their counts in their own order.
    for (const std::string& page : pages) plan(run, page);
    run.counts.measure([&](const fs::path& page) { check.progress(page.filename().string()); });
    for (const std::string& page : pages) checkPage(run, page);
    return run.passed;
}

void FormSettingCheck::plan(Run_& run, const std::string& page) {
    const fs::path pagePath = run.u / page;
    const UploadAnchors::PageSearch search = anchors_.searchOf(run.caseNo, page);
    if (search.reads) run.counts.wantOrigin(pagePath, search.kind);
    const fs::path file = settingFileOf(run, control::formCodeOfFile(page));
    if (file.empty()) return;
    SettingFile* settings = nullptr;
    try {
        settings = &parsedOnce(run.files, file);
    } catch (const CaseCheckError&) {
        return;  // the check reports it when it comes to the page
    }
    TXMLTool& doc = settings->doc;
    // The items of a block that runs in this scan mode.
    const auto items = [&](const char* settype) {
        const int rule = ruleOfBlock(settype);
        if (rule != 0 && !run.runs(rule)) return std::vector<std::string>();
        return childElements(doc, kSettingsRoot + std::string(settype));
    };
    const auto wantOptions = [&](const std::string& item) {
        for (const std::string& option : childElements(doc, item))
            run.counts.wantRegion(pagePath, search.kind, attr(doc, option, "colxy"));
    };
    for (const char* settype : {"settype1", "settype7"})
        for (const std::string& item : items(settype)) wantOptions(item);
    for (const char* settype : {"settype3", "settype8", "settype4", "settype5", "settype6"})
        for (const std::string& item : items(settype))
            run.counts.wantRegion(pagePath, search.kind, attr(doc, item, "colxy"));
    for (const char* settype : {"settype3", "settype8"})
        for (const std::string& item : items(settype))
            for (const std::string& entry : childElements(doc, item)) {
                const std::string form = attr(doc, entry, "relaformid");
                const std::string relatedPage = control::findFileOfForm(form, run.context);
                if (relatedPage.empty() || !control::isFile(run.u / relatedPage)) continue;
                const std::string kind = anchors_.GetFormAnchorKind(form);
                run.counts.wantOrigin(run.u / relatedPage, kind);
                const fs::path relatedFile = settingFileOf(run, form);
                const std::string group = attr(doc, entry, "rela_col_name");
                if (relatedFile.empty() || group.empty()) continue;
                try {
                    TXMLTool& related = parsedOnce(run.files, relatedFile).doc;
                    for (const std::string& option :
                         childElements(related, kSettingsRoot + std::string("settype2/") + group))
                        run.counts.wantRegion(run.u / relatedPage, kind, attr(related, option, "colxy"));
                } catch (const CaseCheckError&) {
                }
            }
}

void FormSettingCheck::checkPage(Run_& run, const std::string& page) {
    run.check.progress(page);
    run.page = page;
    run.pagePath = run.u / page;
    run.formCode = control::formCodeOfFile(page);
    run.kind = anchors_.GetFormAnchorKind(run.formCode);
    const std::string formName = parts_.lookup.getFormName(run.caseNo, run.formCode);
    // The transfer fitted every page just before the check; fitting again
    // would resample the page and record a second change of a pixel or two.
    // The page's marks are those the fitting left.
    const UploadAnchors::PageSearch search = anchors_.searchOf(run.caseNo, page);
    if (search.reads) run.counts.read(run.pagePath);
    run.originKind = search.kind;
    if (!search.kind.empty()) run.counts.origin(run.pagePath, search.kind);
    run.check.log("OMRFile=" + page + ",OMRFormCode=" + run.formCode + ",OMRFormName=" + formName);

    const fs::path file = settingFileOf(run, run.formCode);
    if (file.empty()) return;
    run.settings = &parsedOnce(run.files, file);
    run.related = &run.none;
    try {
        const auto hasItems = [&](const char* settype) {
            return !childElements(run.settings->doc, kSettingsRoot + std::string(settype)).empty();
        };
        if (run.runs(kRequired) && hasItems("settype1")) requiredItems(run);
        if (run.runs(kRelated) && hasItems("settype3")) relatedItems(run);
        if (run.runs(kExclusive) && hasItems("settype8")) exclusiveItems(run);
        if (run.runs(kNeedsDoc) && hasItems("settype4")) documentItems(run, false);
        if (run.runs(kExcludesDoc) && hasItems("settype5")) documentItems(run, true);
        if (run.runs(kScanMemo) && hasItems("settype6")) memoItems(run);
        if (hasItems("settype7")) valueItems(run);
    } catch (...) {
        saveValues(run);
        throw;
    }
    saveValues(run);
}

void FormSettingCheck::saveValues(Run_& run) {
    if (!run.lastGetValue.empty())
        run.values.SaveToFile((parts_.store.caseFolder(run.caseNo) / "GetValue.xml").string());
}

void FormSettingCheck::requiredItems(Run_& run) {
    for (const std::string& item : childElements(run.settings->doc, kSettingsRoot + std::string("settype1"))) {
        const std::string desc = shortDesc(attr(run.settings->doc, item, "coldesc"));
        std::string sites;
        bool found = false;
        for (const std::string& option : childElements(run.settings->doc, item)) {
            const int threshold = pixelOf(*run.settings, option);
            const std::string region = regionOf(*run.settings, option);
            appendSite(sites, region);
            if (marked(run, run.pagePath, region, threshold, run.originKind)) {
                found = true;
                break;
            }
        }
        if (found) continue;
        CheckRecord r;
        r.Reason = FormatMsg(run.message(kRequired), {desc});
        r.Site = sites;
        run.fail(kRequired, std::move(r));
    }
}

FormSettingCheck::Related FormSettingCheck::related(Run_& run, const std::string& entry) {
    Related rel;
    const std::string form = attr(run.settings->doc, entry, "relaformid");
    const std::string group = attr(run.settings->doc, entry, "rela_col_name");
    rel.relatedDesc = shortDesc(attr(run.settings->doc, entry, "relacoldesc"));
    rel.page = control::findFileOfForm(form, run.context);
    rel.name = parts_.lookup.getFormName(run.caseNo, form);
    // The related page's marks are of its own form's kind.
    rel.kind = anchors_.GetFormAnchorKind(form);
    const fs::path file = settingFileOf(run, form);
    run.related = file.empty() ? &run.none : &parsedOnce(run.files, file);
    rel.pagePath = rel.page.empty() ? run.u / "" : run.u / rel.page;
    rel.pageExists = !rel.page.empty() && control::isFile(rel.pagePath);
    if (rel.pageExists) run.counts.origin(rel.pagePath, rel.kind);
    if (!group.empty()) rel.options = childElements(run.related->doc, kSettingsRoot + std::string("settype2/") + group);
    rel.unconfigured = rel.options.empty();
    return rel;
}

void FormSettingCheck::relatedItems(Run_& run) {
    for (const std::string& item : childElements(run.settings->doc, kSettingsRoot + std::string("settype3"))) {
        const std::string desc = shortDesc(attr(run.settings->doc, item, "coldesc"));
        const std::string region = regionOf(*run.settings, item);
        const int threshold = pixelOf(*run.settings, item);
        if (!marked(run, run.pagePath, region, threshold, run.originKind)) continue;
        for (const std::string& entry : childElements(run.settings->doc, item)) {
            const Related rel = related(run, entry);
            std::string sites;
            bool found = false;
            for (const std::string& option : rel.options) {
                const int t = pixelOf(*run.related, option);
                const std::string r = regionOf(*run.related, option);
                appendSite(sites, r);
                if (rel.pageExists && marked(run, rel.pagePath, r, t, rel.kind)) {
                    found = true;
                    break;
                }
            }
            if (found) continue;
            run.fail(kRelated, rel.failure(run.message(kRelated), desc, region, std::move(sites)));
        }
    }
}

void FormSettingCheck::exclusiveItems(Run_& run) {
    for (const std::string& item : childElements(run.settings->doc, kSettingsRoot + std::string("settype8"))) {
        const std::string desc = shortDesc(attr(run.settings->doc, item, "coldesc"));
        const std::string region = regionOf(*run.settings, item);
        const int threshold = pixelOf(*run.settings, item);
        int marks = marked(run, run.pagePath, region, threshold, run.originKind) ? 1 : 0;
        for (const std::string& entry : childElements(run.settings->doc, item)) {
            const Related rel = related(run, entry);
            std::string sites;
            for (const std::string& option : rel.options) {
                const int t = pixelOf(*run.related, option);
                const std::string r = regionOf(*run.related, option);
                appendSite(sites, r);
                if (rel.pageExists && marked(run, rel.pagePath, r, t, rel.kind)) ++marks;
            }
            if (marks <= 1) continue;
            run.fail(kExclusive, rel.failure(run.message(kExclusive), desc, region, std::move(sites)));
        }
    }
}

void FormSettingCheck::documentItems(Run_& run, bool excluded) {
    const int rule = excluded ? kExcludesDoc : kNeedsDoc;
    for (const std::string& item :
         childElements(run.settings->doc, kSettingsRoot + std::string(excluded ? "settype5" : "settype4"))) {
        const std::string desc = shortDesc(attr(run.settings->doc, item, "coldesc"));
        const std::string region = regionOf(*run.settings, item);
        const int threshold = pixelOf(*run.settings, item);
        const std::vector<std::string> entries = childElements(run.settings->doc, item);
        if (entries.empty() || !marked(run, run.pagePath, region, threshold, run.originKind)) continue;
        for (const std::string& entry : entries) {
            if (lastName(entry) == "coldesc") continue;
            const std::string doc = attr(run.settings->doc, entry, "relaformid");
            const bool present = !parts_.lookup.findFileOfDoc(doc, run.context).empty();
            if (present != excluded) continue;
            CheckRecord r;
            r.Reason = FormatMsg(run.message(rule), {desc, attr(run.settings->doc, entry, "relaformname")});
            r.Site = region;
            run.fail(rule, std::move(r));
        }
    }
}

void FormSettingCheck::memoItems(Run_& run) {
    const bool hasMemo = control::isFile(scanMemoFile(parts_.store.caseFolder(run.caseNo)));
    for (const std::string& item : childElements(run.settings->doc, kSettingsRoot + std::string("settype6"))) {
        const std::string desc = shortDesc(attr(run.settings->doc, item, "coldesc"));
        const std::string region = regionOf(*run.settings, item);
        const int threshold = pixelOf(*run.settings, item);
        if (hasMemo || !marked(run, run.pagePath, region, threshold, run.originKind)) continue;
        CheckRecord r;
        r.Reason = FormatMsg(run.message(kScanMemo), {desc});
        r.Site = region;
        run.fail(kScanMemo, std::move(r));
    }
}

void FormSettingCheck::valueItems(Run_& run) {
    for (const std::string& item : childElements(run.settings->doc, kSettingsRoot + std::string("settype7"))) {
        const std::string path = "/content/" + lastName(item) + "/@savevalue";
        run.values.SetValue(path, "");
        for (const std::string& option : childElements(run.settings->doc, item)) {
            const int threshold = pixelOf(*run.settings, option);
            const std::string region = regionOf(*run.settings, option);
            run.lastGetValue = attr(run.settings->doc, option, "getvalue");
            if (marked(run, run.pagePath, region, threshold, run.originKind)) {
                run.values.SetValue(path, run.lastGetValue);
                break;
            }
        }
    }
}

}  // namespace dokarscan::workspace
