/*
 * Records, for each page, the origins and regions a check will ask for, then has measure read each
 * page once through the meter and cache its top-left marks and pixel counts by kind and region.
 * Later origin and count calls are answered from those caches, or by asking the meter directly
 * when nothing was gathered. Pages stay in a vector in first-wanted order, found by path through
 * index_. A page that fails to read during measure keeps its exception, which is rethrown when
 * that page is asked for.
 */
#include "workspace/check/RegionCounts.h"

#include "workspace/check/CaseCheckError.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;

RegionCounts::Page& RegionCounts::page(const fs::path& path) {
    // The new index is the vector's size before the push. The returned reference lasts only until
    // another page is added.
    const auto [it, fresh] = index_.try_emplace(path, pages_.size());
    if (fresh) pages_.push_back({path, {}, {}, {}, {}, nullptr, false});
    return pages_[it->second];
}

void RegionCounts::wantOrigin(const fs::path& path, const std::string& kind) {
    // An empty path (no page) is ignored.
    if (!path.empty()) page(path).kinds.push_back(kind);
}

void RegionCounts::wantRegion(const fs::path& path, const std::string& kind, const std::string& region) {
    if (!path.empty()) page(path).wanted.emplace_back(kind, region);
}

void RegionCounts::measure(const std::function<void(const fs::path&)>& progress) {
    for (Page& p : pages_) {
        // A second call of measure reads only pages wanted since the last one.
        if (p.measured) continue;
        p.measured = true;
        if (progress) progress(p.path);
        try {
            meter_.Read(p.path);
        } catch (const CaseCheckError&) {
            // The page's other work is skipped.
            p.failure = std::current_exception();
            continue;
        }
        for (const std::string& kind : p.kinds) origin(p.path, kind);
        for (const auto& [kind, region] : p.wanted) {
            const imaging::MarkPoint at = origin(p.path, kind);
            try {
                // try_emplace keeps the first count when a kind and region are wanted twice.
                p.counts[kind].try_emplace(region, meter_.CountRegionPixels(p.path, region, at));
            } catch (const CaseCheckError&) {
                // A region that is not four numbers: the check meets it where it reads it.
            }
        }
        // Frees the list once counted.
        p.wanted.clear();
        p.wanted.shrink_to_fit();
    }
}

void RegionCounts::read(const fs::path& path) {
    Page& p = page(path);
    if (p.failure) std::rethrow_exception(p.failure);
    // A page not yet measured is read now; its failure is thrown directly and not stored.
    if (!p.measured) meter_.Read(path);
}

imaging::MarkPoint RegionCounts::origin(const fs::path& path, const std::string& kind) {
    // The empty kind means the page's corner, so the page is not read.
    if (kind.empty()) return {};
    Page& p = page(path);
    if (p.failure) std::rethrow_exception(p.failure);
    if (const auto known = p.origins.find(kind); known != p.origins.end()) return known->second;
    const imaging::MarkPoint at = meter_.FindAnchors(path, kind).topLeft;
    p.origins.emplace(kind, at);
    return at;
}

std::int64_t RegionCounts::count(const fs::path& path, const std::string& kind, std::string_view region) {
    if (path.empty()) return 0;
    Page& p = page(path);
    if (p.failure) std::rethrow_exception(p.failure);
    if (const auto ofKind = p.counts.find(kind); ofKind != p.counts.end())
        if (const auto known = ofKind->second.find(region); known != ofKind->second.end()) return known->second;
    // This fallback count is not cached.
    return meter_.CountRegionPixels(path, region, origin(path, kind));
}

}  // namespace dokarscan::workspace
