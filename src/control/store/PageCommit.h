#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {

class CaseStore;

// A new page is written under its pending name (PendingPageNames) in its
// document folder and only then committed: its line goes into the folder's
// "Context.dat" and the file takes its final name right after. A crash between
// the two leaves a listed page whose file still has the pending name; the
// start-up's mending (UnlistedPages) gives it its name. A pending file that no
// list names is a page that was never filed: the mending moves it aside.
class PageCommit {
public:
    explicit PageCommit(CaseStore& store);

    // Makes `name` free in a document folder of the case for a page about to
    // take it: refuses (throws) when something that is no file holds it; a
    // file there, which no list names, goes aside (UnlistedPages). Returns
    // where it went (empty: nothing was there).
    static std::filesystem::path freeName(const CaseStore& store, const std::filesystem::path& folder,
                                          const std::string& caseNo, const std::string& name);

    // Lists the page written to its pending path in the document's
    // "Context.dat" (empty docDir: the unclassified folder) and gives it its
    // final name. A file that already holds the name is listed nowhere (names
    // come from the list): it is moved aside first, so it never takes the
    // place of the new page. Returns where such a file went (empty: none).
    std::filesystem::path commit(const std::string& caseNo, const std::string& docDir, const std::string& name);

    // The same for pages of one folder listed together: `listed` is the
    // folder's whole new page list, written in one step, then every name of
    // `added` takes its final name.
    void commitAll(const std::filesystem::path& folder, const std::vector<std::string>& listed,
                   const std::vector<std::string>& added);

private:
    CaseStore& store_;
};

}  // namespace dokarscan::control
