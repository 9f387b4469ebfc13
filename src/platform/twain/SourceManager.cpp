/*
 * Serves the source-manager entry point inside the process: DSM_Entry passes each call to
 * managerOp, which handles manager operations itself and hands calls with a destination to the
 * open DataSource stored under that identity's Id. The source list comes from the `scanner` local
 * setting and is built when the manager is opened, so MSG_OPENDSM must come before any identity
 * operation. All state sits in one Manager that lives for the whole process. LoadSourceManager
 * only checks the setting and hands out DSM_Entry.
 */
#include "platform/twain/SourceManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/twain/DataSource.h"
#include "platform/twain/VirtualSource.h"
#include "support/LocalSettings.h"
#ifdef DOKARSCAN_HAVE_SANE
#include "platform/twain/SaneSource.h"
#endif

namespace dokarscan::platform::twain {

namespace {

struct SourceEntry {
    TW_IDENTITY identity;
    enum class Kind { Virtual, Sane } kind = Kind::Virtual;
    std::string address;  // folder or device name
};

// `iterator` is the MSG_GETNEXT cursor; `openSources` owns each opened source under its identity's
// Id; `nextId` starts at 1, so Id 0 never names an open source; `condition` holds the code last
// set by fail().
struct Manager {
    bool open = false;
    std::vector<SourceEntry> sources;
    int defaultIndex = -1;
    std::size_t iterator = 0;
    std::map<TW_UINT32, std::unique_ptr<DataSource>> openSources;
    TW_UINT32 nextId = 1;
    TW_UINT16 condition = TWCC_SUCCESS;
    std::function<void(const DsmCall&)> trace;
    SourceChooser chooser;
    const void* chooserOwner = nullptr;
};

// Never destroyed: the process-wide scanner closes the manager while the
// program ends, after function-local objects made later are gone.
Manager& manager() {
    static Manager* m = new Manager;
    return *m;
}

TW_IDENTITY identityFor(const std::string& productName) {
    TW_IDENTITY id = ProtocolIdentity();
    std::strncpy(id.Manufacturer, "dokarscan", sizeof id.Manufacturer - 1);
    SetProductName(id, productName);
    return id;
}

// Splits at the first colon only: "sane:net:host" gives kind "sane" and address "net:host".
// Without a colon it returns false and leaves both outputs as they were.
bool splitSetting(const std::string& setting, std::string& kind, std::string& address) {
    const auto colon = setting.find(':');
    if (colon == std::string::npos) return false;
    kind = setting.substr(0, colon);
    address = setting.substr(colon + 1);
    return true;
}

// The sources of the setting, the default first.
bool buildSourceList(Manager& m) {
    m.sources.clear();
    m.defaultIndex = -1;
    std::string kind, address;
    if (!splitSetting(support::LocalSettings::current().scanner, kind, address)) return false;
    if (kind == "virtual") {
        if (address.empty()) return false;
        m.sources.push_back({identityFor("Virtual Scanner"), SourceEntry::Kind::Virtual, address});
        m.defaultIndex = 0;
        return true;
    }
#ifdef DOKARSCAN_HAVE_SANE
    // A configured device missing from the listing is put in front. Example: listing [a, b] with
    // address b gives sources a, b and default 1; address c gives c, a, b and default 0. With no
    // devices and no address the list stays empty and defaultIndex stays -1, yet the call
    // succeeds; MSG_GETDEFAULT then fails.
    if (kind == "sane") {
        std::vector<std::string> devices = SaneSource::listDevices();
        if (!address.empty() && std::find(devices.begin(), devices.end(), address) == devices.end())
            devices.insert(devices.begin(), address);
        for (const auto& d : devices) m.sources.push_back({identityFor(d), SourceEntry::Kind::Sane, d});
        if (!m.sources.empty()) {
            m.defaultIndex = 0;
            for (std::size_t i = 0; i < m.sources.size(); ++i)
                if (m.sources[i].address == address) m.defaultIndex = static_cast<int>(i);
        }
        return true;
    }
#endif
    return false;
}

TW_UINT16 fail(Manager& m, TW_UINT16 cc) {
    m.condition = cc;
    return TWRC_FAILURE;
}

// With two equal product names the first entry is found.
const SourceEntry* findByName(const Manager& m, const std::string& name) {
    for (const auto& s : m.sources)
        if (ProductName(s.identity) == name) return &s;
    return nullptr;
}

TW_UINT16 identityOp(Manager& m, TW_UINT16 msg, TW_IDENTITY* id) {
    switch (msg) {
        case MSG_GETFIRST:
            m.iterator = 0;
            [[fallthrough]];
        // Past the last source the answer is TWRC_ENDOFLIST, which TScanner::TwainCall counts as
        // false, ending its listing loop.
        case MSG_GETNEXT:
            if (m.iterator >= m.sources.size()) return TWRC_ENDOFLIST;
            *id = m.sources[m.iterator++].identity;
            return TWRC_SUCCESS;
        case MSG_GETDEFAULT:
            if (m.defaultIndex < 0) return fail(m, TWCC_NODS);
            *id = m.sources[static_cast<std::size_t>(m.defaultIndex)].identity;
            return TWRC_SUCCESS;
        // A false chooser return gives TWRC_CANCEL and a name not in the list gives TWCC_NODS; a
        // match becomes the new default, so a later MSG_GETDEFAULT returns it.
        case MSG_USERSELECT: {
            if (!m.chooser || m.sources.empty()) return fail(m, TWCC_NODS);
            std::vector<std::string> names;
            for (const auto& s : m.sources) names.push_back(ProductName(s.identity));
            std::string chosen;
            if (!m.chooser(names, chosen)) return TWRC_CANCEL;
            for (std::size_t i = 0; i < m.sources.size(); ++i)
                if (names[i] == chosen) {
                    m.defaultIndex = static_cast<int>(i);
                    *id = m.sources[i].identity;
                    return TWRC_SUCCESS;
                }
            return fail(m, TWCC_NODS);
        }
        // The caller's record needs only a product name. Each attempt takes the next Id, even a
        // failing one; a failing source is destroyed and its own condition code used, or
        // TWCC_BUMMER when it has none. On success the caller's record is overwritten with the
        // source's identity.
        case MSG_OPENDS: {
            const SourceEntry* e = findByName(m, ProductName(*id));
            if (!e) return fail(m, TWCC_NODS);
            std::unique_ptr<DataSource> ds;
            if (e->kind == SourceEntry::Kind::Virtual) ds = std::make_unique<VirtualSource>(e->identity, e->address);
#ifdef DOKARSCAN_HAVE_SANE
            else
                ds = std::make_unique<SaneSource>(e->identity, e->address);
#endif
            if (!ds) return fail(m, TWCC_NODS);
            ds->setId(m.nextId++);
            if (!ds->open()) return fail(m, ds->conditionCode() ? ds->conditionCode() : TWCC_BUMMER);
            *id = ds->identity();
            m.openSources[id->Id] = std::move(ds);
            return TWRC_SUCCESS;
        }
        // Looked up by Id, not by name; the source is closed before erase destroys it.
        case MSG_CLOSEDS: {
            auto it = m.openSources.find(id->Id);
            if (it == m.openSources.end()) return fail(m, TWCC_NODS);
            it->second->close();
            m.openSources.erase(it);
            return TWRC_SUCCESS;
        }
        default:
            return fail(m, TWCC_BADPROTOCOL);
    }
}

// With a destination the manager must be open and the Id must name an open source; DAT_STATUS for
// a source is answered from that source's condition code, and any other call goes to its entry().
TW_UINT16 managerOp(Manager& m, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    m.condition = TWCC_SUCCESS;
    if (dest) {
        auto it = m.openSources.find(dest->Id);
        if (!m.open || it == m.openSources.end()) return fail(m, TWCC_NODS);
        if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
            if (!data) return fail(m, TWCC_BADVALUE);
            static_cast<TW_STATUS*>(data)->ConditionCode = it->second->conditionCode();
            return TWRC_SUCCESS;
        }
        return it->second->entry(dg, dat, msg, data);
    }
    if (dg != DG_CONTROL) return fail(m, TWCC_BADPROTOCOL);
    if (dat == DAT_STATUS && msg == MSG_GET) {
        if (!data) return fail(m, TWCC_BADVALUE);
        static_cast<TW_STATUS*>(data)->ConditionCode = m.condition;
        return TWRC_SUCCESS;
    }
    // Opening an already open manager succeeds without rebuilding the list; the parent handle must
    // be non-null but is not kept.
    if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
        if (!data) return fail(m, TWCC_BADVALUE);
        if (m.open) return TWRC_SUCCESS;
        if (!buildSourceList(m)) return fail(m, TWCC_NODS);
        m.open = true;
        return TWRC_SUCCESS;
    }
    // Needs no prior open; it closes and drops every open source. The source list stays until the
    // next open rebuilds it.
    if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
        for (auto& [id, ds] : m.openSources) ds->close();
        m.openSources.clear();
        m.open = false;
#ifdef DOKARSCAN_HAVE_SANE
        SaneSource::shutdown();
#endif
        return TWRC_SUCCESS;
    }
    if (!m.open) return fail(m, TWCC_SEQERROR);
    if (dat == DAT_IDENTITY) {
        if (!data) return fail(m, TWCC_BADVALUE);
        return identityOp(m, msg, static_cast<TW_IDENTITY*>(data));
    }
    return fail(m, TWCC_BADPROTOCOL);
}

}  // namespace

TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data) {
    Manager& m = manager();
    // A null origin is refused before any dispatch. The trace sees failed calls too, with the
    // capability code taken from the record of DAT_CAPABILITY calls.
    TW_UINT16 rc = origin ? managerOp(m, dest, dg, dat, msg, data) : fail(m, TWCC_BADVALUE);
    if (m.trace) {
        DsmCall c{dg, dat, msg, 0, dest != nullptr, rc};
        if (dat == DAT_CAPABILITY && data) c.cap = static_cast<TW_CAPABILITY*>(data)->Cap;
        m.trace(c);
    }
    return rc;
}

DSMENTRYPROC LoadSourceManager(std::string& why) {
    std::string kind, address;
    const std::string& setting = support::LocalSettings::current().scanner;
    // Only the setting's shape and kind are checked; devices are looked up when the manager opens.
    // Example: "" gives the no-scanner reason, "virtual:" gives the quoted setting, "tw:x" gives
    // the missing-source reason, while "sane:" passes.
    if (!splitSetting(setting, kind, address) || (address.empty() && kind == "virtual")) {
        why = setting.empty() ? "no scanner is set in the local settings" : "scanner setting \"" + setting + "\"";
        return nullptr;
    }
#ifdef DOKARSCAN_HAVE_SANE
    const bool known = kind == "virtual" || kind == "sane";
#else
    const bool known = kind == "virtual";
#endif
    if (!known) {
        why = "this build has no \"" + kind + "\" scanner source";
        return nullptr;
    }
    return &DSM_Entry;
}

void SetDsmTrace(std::function<void(const DsmCall&)> trace) { manager().trace = std::move(trace); }

void SetSourceChooser(SourceChooser chooser, const void* owner) {
    manager().chooser = std::move(chooser);
    manager().chooserOwner = owner;
}

void ClearSourceChooser(const void* owner) {
    Manager& m = manager();
    if (m.chooserOwner != owner) return;
    m.chooser = {};
    m.chooserOwner = nullptr;
}

}  // namespace dokarscan::platform::twain
