/*
 * Connects the form's scan buttons, menu item and check boxes to the scan commands, and answers
 * those commands' requests on the form: messages, log lines, the case tree and the page viewers.
 * Before each scan command, syncSettings copies the form's current state into the settings of the
 * store, filing, pipeline and commands, and it sets the scanner's event loop, message handler and
 * source chooser again. The result of an acquired page comes back as a list of actions, and
 * applyPageResult plays them on the widgets. WithDuplexProbe wraps the start-up services so that
 * the duplex probe also sets the form's duplex box.
 */
#include "control/form/FormScan.h"

#include <QAction>
#include <QCoreApplication>
#include <QInputDialog>
#include <QScrollArea>
#include <QTreeWidget>

#include "control/form/TLN_DOKARScanX.h"
#include "platform/twain/SourceManager.h"
#include "platform/twain/TScanner.h"
#include "platform/twain/qt/QtHostEventLoop.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/TLogFile.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::control {

namespace twain = platform::twain;
using support::GetMsg;

namespace {

// The scanner's loop and message boxes go through the Qt event loop and the
// form's prompts; the source choice is a list dialog.
void prepareScanner(TLN_DOKARScanX& form) {
    // A new event loop is set only while no acquisition runs, so a scan in progress keeps the loop
    // it started with.
    twain::TScanner& s = twain::GetScanner();
    if (!s.IsAcquiring()) s.SetEventLoop(std::make_shared<twain::QtHostEventLoop>());
    // The handler and the chooser capture the form by reference and are installed again on each
    // syncSettings call.
    s.SetMessageHandler([&form](const std::string& m) { form.prompts().showMessage(m); });
    twain::SetSourceChooser([&form](const std::vector<std::string>& names, std::string& chosen) {
        QStringList items;
        for (const auto& n : names) items << QString::fromStdString(n);
        bool ok = false;
        // The first source is preselected and the list cannot be edited; a cancelled dialog
        // returns false and leaves `chosen` untouched.
        const QString item = QInputDialog::getItem(&form, "Select Source", "Sources:", items, 0, false, &ok);
        if (!ok) return false;
        chosen = item.toStdString();
        return true;
    });
}

// Forwards every step to the inner services but the duplex probe.
class DuplexProbeServices : public StartupServices {
public:
    DuplexProbeServices(std::unique_ptr<StartupServices> inner, std::function<void(bool)> setBox)
        : inner_(std::move(inner)), setBox_(std::move(setBox)) {}
    bool downloadLanguageFile(ControlState& s) override { return inner_->downloadLanguageFile(s); }
    bool getServerTime(ControlState& s) override { return inner_->getServerTime(s); }
    bool getServerSampleList(ControlState& s) override { return inner_->getServerSampleList(s); }
    bool loadTable(ControlState& s, int mode) override { return inner_->loadTable(s, mode); }
    void applyServerData(ControlState& s) override { inner_->applyServerData(s); }
    // setBox_ is called with false first and then with the probe's answer, so a probe that throws
    // leaves the box at false.
    void detectDuplexSupport(ControlState&) override {
        setBox_(false);
        setBox_(workspace::ScanCommands::DetectDuplexSupport(twain::GetScanner()));
    }
    void initCaseFiles(ControlState& s) override { inner_->initCaseFiles(s); }
    bool downloadCase(ControlState& s, const std::filesystem::path& d) override { return inner_->downloadCase(s, d); }
    void prepareDownloadedCase(ControlState& s, const std::filesystem::path& d) override {
        inner_->prepareDownloadedCase(s, d);
    }
    bool downloadOmrSettings(ControlState& s) override { return inner_->downloadOmrSettings(s); }
    bool downloadKeyinSettings(ControlState& s) override { return inner_->downloadKeyinSettings(s); }
    void readScannerSettings(ControlState& s) override { inner_->readScannerSettings(s); }
    bool scanDuplex(const ControlState& s) const override { return inner_->scanDuplex(s); }
    void trimCheckLog(const std::filesystem::path& f) override { inner_->trimCheckLog(f); }

private:
    std::unique_ptr<StartupServices> inner_;
    std::function<void(bool)> setBox_;
};

}  // namespace

// The wrapper owns `inner`; only the duplex probe changes, and every other overridden step goes to
// `inner` unchanged.
std::unique_ptr<StartupServices> WithDuplexProbe(std::unique_ptr<StartupServices> inner,
                                                 std::function<void(bool enabled)> setBox) {
    return std::make_unique<DuplexProbeServices>(std::move(inner), std::move(setBox));
}

// Each member is built from the ones before it (store, lookup, custom documents, operations,
// scope, filing, pipeline, commands), and members are initialized in declaration order, so that
// order has to match this chain.
FormScan::FormScan(TLN_DOKARScanX& form)
    : form_(form),
      store_(caseStoreSettingsOf(form.state())),
      lookup_(formLookupSourcesOf(form.state()), store_),
      customDocs_(store_),
      ops_(store_, lookup_, customDocs_),
      scope_(form.state().tables, store_, lookup_),
      filing_(state_, store_, lookup_, ops_, scope_, {}),
      pipeline_(state_, filing_, lookup_, {}),
      commands_(*this, twain::GetScanner(), state_, filing_, pipeline_) {
    auto& u = form.ui();
    QObject::connect(u.NewScanBtn, &QPushButton::clicked, &form, [this] { NewScanBtnClick(); });
    QObject::connect(u.AddScanBtn, &QPushButton::clicked, &form, [this] { AddScanBtnClick(); });
    QObject::connect(u.SelectScanBtn, &QPushButton::clicked, &form, [this] { SelectScanBtnClick(); });
    QObject::connect(u.PM103, &QAction::triggered, &form, [this] { PM103Click(); });
    QObject::connect(u.CB1, &QCheckBox::clicked, &form, [this](bool on) { CB1Click(on); });
    QObject::connect(u.ScanDuplexCB, &QCheckBox::clicked, &form, [this](bool on) { ScanDuplexCBClick(on); });
    // The show-UI setting starts from the check box as loaded, and later changes reach it through
    // CB1Click.
    commands_.settings().showUI = u.CB1->isChecked();
}

FormScan::~FormScan() = default;

void FormScan::syncSettings() {
    ControlState& s = form_.state();
    store_.settings() = caseStoreSettingsOf(s);
    auto& f = filing_.settings();
    // Lengths and DPI of zero or less and an empty extension fall back to 16, 15, 300 and ".tif".
    // For example, caseNoLen 0 gives 16, while formIdLen 12 stays 12.
    f.caseNoLen = s.props.caseNoLen > 0 ? s.props.caseNoLen : 16;
    f.formIdLen = s.props.formIdLen > 0 ? s.props.formIdLen : 15;
    f.imageExt = s.props.imageExt.empty() ? ".tif" : s.props.imageExt;
    f.mode = s.props.mode;
    f.modeName = s.props.modeName;
    f.attachDir = store_.settings().attachDir;
    f.noSaveFormIds = s.params.noSaveFormIdList;
    auto& p = pipeline_.settings();
    p.blankDelete = s.scanner.blankDelete;
    p.blankSize = s.scanner.blankSize;
    p.scanReverse = s.scanner.scanReverse;
    p.scanDeskew = s.scanner.scanDeskew;
    p.scanBoardClear = s.scanner.scanBoardClear;
    p.scanShowMode = s.scanner.scanShowMode;
    p.fileCompression = s.params.fileCompression;
    // The pipeline takes the filing value after the fallback, so the two form-identifier lengths
    // always agree.
    p.formIdLen = f.formIdLen;
    auto& a = commands_.settings();
    a.scanDpi = s.props.scanDpi > 0 ? s.props.scanDpi : 300;
    a.pixelType = s.props.pixelType;
    a.duplex = s.params.scanDuplex;
    a.imgSetUse = s.scanner.scanImgSetUse;
    a.bright = s.scanner.scanBright;
    a.contrast = s.scanner.scanContrast;
    a.mode = s.props.mode;
    prepareScanner(form_);
}

void FormScan::NewScanBtnClick() {
    // Each scan entry point syncs first, so a property or option changed since the last scan takes
    // effect; CB1Click and ScanDuplexCBClick do not sync.
    syncSettings();
    commands_.NewScanBtnClick();
}

void FormScan::AddScanBtnClick() {
    syncSettings();
    commands_.AddScanBtnClick();
}

void FormScan::PM103Click() {
    syncSettings();
    commands_.PM103Click();
}

void FormScan::SelectScanBtnClick() {
    syncSettings();
    commands_.SelectScanBtnClick();
}

void FormScan::CB1Click(bool checked) { commands_.CB1Click(checked); }

// Only the state changes here; the commands' duplex setting picks it up at the next syncSettings.
void FormScan::ScanDuplexCBClick(bool checked) { form_.state().params.scanDuplex = checked; }

void FormScan::StartTwainScan() {
    syncSettings();
    commands_.StartTwainScan();
}

void FormScan::showMessage(const std::string& text) { form_.prompts().showMessage(text); }

void FormScan::log(const std::string& text) {
    // With no log file set, nothing is written. Each line gets a new TLogFile pointed at the file
    // and carries the form's log prefix.
    if (form_.state().logFile.empty()) return;
    try {
        support::TLogFile file;
        file.SetLogFile(form_.state().logFile.string());
        file.WriteLog(form_.GetLogPrefix() + text);
    } catch (const std::exception&) {
        // A log line that cannot be written must not stop a scan.
    }
}

void FormScan::setWorkPanelsEnabled(bool on) {
    form_.ui().Panel1->setEnabled(on);
    form_.ui().Panel2->setEnabled(on);
}

bool FormScan::infoLoaded() const { return form_.state().infoLoaded; }

QTreeWidgetItem* FormScan::root() const { return form_.ui().TreeView1->topLevelItem(0); }

// Stand-in for the tree selection: the selected node's case is the top-level
// child above it.
QTreeWidgetItem* FormScan::caseItem() const {
    // Walks up until the parent is the root. For example, an item two levels below case node C
    // gives C, while the root itself or no selection gives null.
    QTreeWidgetItem* item = form_.ui().TreeView1->currentItem();
    while (item && item->parent() && item->parent() != root()) item = item->parent();
    return item && item->parent() == root() ? item : nullptr;
}

bool FormScan::rootHasChild() const { return root() && root()->childCount() > 0; }

void FormScan::selectFirstCase() {
    if (!rootHasChild()) return;
    form_.ui().TreeView1->setCurrentItem(root()->child(0));
    form_.state().curCaseNo = currentCaseNo();
}

void FormScan::selectRoot() {
    if (!root()) return;
    form_.ui().TreeView1->setCurrentItem(root());
    root()->setExpanded(true);
    form_.state().curCaseNo.clear();
}

bool FormScan::rootSelected() const { return root() && form_.ui().TreeView1->currentItem() == root(); }

bool FormScan::anyNodeSelected() const { return form_.ui().TreeView1->currentItem() != nullptr; }

bool FormScan::caseSelected() const { return caseItem() != nullptr; }

// True only when the case node itself is current, not an item below it.
bool FormScan::caseNodeIsSelected() const { return caseItem() && caseItem() == form_.ui().TreeView1->currentItem(); }

std::string FormScan::currentCaseNo() const {
    QTreeWidgetItem* c = caseItem();
    // The case number is the node text before the first '-', so "A123-x" gives "A123"; a text with
    // no '-' is used whole.
    return c ? c->text(0).section('-', 0, 0).toStdString() : std::string();
}

std::string FormScan::currentCaseDir() const {
    const std::string c = currentCaseNo();
    // Appending an empty component adds a trailing separator: a case root of /data/cases with case
    // A123 gives /data/cases/A123/.
    return c.empty() ? std::string() : (form_.state().caseRoot / c / "").string();
}

std::string FormScan::currentDocDir() const { return {}; }

int FormScan::loadedPageCount() const { return 0; }

// Stand-in for the page viewers: each viewer remembers the page it shows.
void FormScan::clearViewers() {
    // The viewers are the scroll areas named ISB1 to ISB8. Clearing empties each one's pageFile
    // property and tooltip, which marks it as free for showScannedPage.
    for (int n = 1; n <= 8; ++n)
        if (auto* v = form_.findChild<QScrollArea*>(QString("ISB%1").arg(n))) {
            v->setProperty("pageFile", QString());
            v->setToolTip(QString());
        }
}

void FormScan::showScannedPage(const workspace::ScanAction& show) {
    // Fills the first free viewer in order ISB1 to ISB8, and shows nothing when all eight are
    // taken. The anti-aliasing property is set only when the action asks for it.
    for (int n = 1; n <= 8; ++n) {
        auto* v = form_.findChild<QScrollArea*>(QString("ISB%1").arg(n));
        if (!v || !v->property("pageFile").toString().isEmpty()) continue;
        v->setProperty("pageFile", QString::fromStdString(show.file.string()));
        if (show.setAntiAliased) v->setProperty("antiAliased", show.antiAliased);
        v->setToolTip(QString::fromStdString(show.file.filename().string()));
        return;
    }
}

// Stand-in for the tree rebuild: the root and one node per listed case.
void FormScan::refreshCaseList() {
    QTreeWidget* tree = form_.ui().TreeView1;
    // Rebuilds from the store's case list. The root text is the message filled with the mode name,
    // the count of listed cases and "0", and one child follows per listed line, in list order.
    tree->clear();
    auto* r = new QTreeWidgetItem(tree);
    const auto cases = store_.readList(store_.caseListFile());
    r->setText(0, QString::fromStdString(support::FormatMsg(
                      GetMsg("%s-共%d筆共%d頁"), {form_.state().props.modeName, std::to_string(cases.size()), "0"})));
    for (const auto& c : cases) (new QTreeWidgetItem(r))->setText(0, QString::fromStdString(c));
    r->setExpanded(true);
}

void FormScan::afterAddScan(const std::string& caseNo, const std::string&) {
    refreshCaseList();
    // Selects the child whose whole text equals caseNo. When several match, the last one stays
    // current; when none does, nothing is selected here.
    for (int i = 0; root() && i < root()->childCount(); ++i)
        if (root()->child(i)->text(0).toStdString() == caseNo) form_.ui().TreeView1->setCurrentItem(root()->child(i));
}

void FormScan::applyPageResult(const workspace::PageAcquiredResult& result) {
    using Kind = workspace::ScanAction::Kind;
    for (const auto& a : result.actions) {
        // Actions are played in list order. AddCaseNode appends a node under the root and makes it
        // current, and it is skipped when the tree has no root.
        switch (a.kind) {
            case Kind::ClearViewers:
                clearViewers();
                break;
            case Kind::ResetAddCredit:
                form_.ResetAddCreditChoice();
                break;
            case Kind::AddCaseNode:
                if (root()) {
                    auto* node = new QTreeWidgetItem(root());
                    node->setText(0, QString::fromStdString(a.text));
                    form_.ui().TreeView1->setCurrentItem(node);
                }
                break;
            case Kind::ShowPage:
                showScannedPage(a);
                break;
            case Kind::Message:
                showMessage(a.text);
                break;
        }
    }
    // Handles pending events so the viewer and tree changes are drawn while the scan goes on.
    QCoreApplication::processEvents();
}

}  // namespace dokarscan::control
