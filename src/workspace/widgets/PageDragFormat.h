#pragma once

namespace dokarscan::workspace {

// MIME format of a drag started by a page viewer or a thumbnail; the tree
// takes drops only from these. The data is the dragged page file's path.
inline constexpr const char* kPageViewerDragFormat = "application/x-dokarscan-page-viewer";

}  // namespace dokarscan::workspace
