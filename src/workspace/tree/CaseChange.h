#pragma once

namespace dokarscan::workspace {

// What happened to a case, as its callers tell the tree's workspace; the
// workspace decides from it, in one order, what of the tree follows.
enum class CaseChange {
    // Pages were filed into documents the tree already shows: the case's
    // caption and the root's count them again (nothing when the case has no
    // node).
    PagesFiled,
    // A file's pages were imported: the case's check results go first, then
    // its nodes and caption are built again (every case when it has no node),
    // and the root's caption counts them.
    PagesImported,
    // Pages or documents were added or removed: the case's nodes are built
    // again with the selection kept on what it stood for, both captions count
    // again, the check results go and the selection is shown again.
    DocumentsChanged,
};

}  // namespace dokarscan::workspace
