#pragma once

#include <string>
#include <vector>

#include "workspace/tree/TreeUi.h"

namespace dokarscan::workspace {

struct TreePorts;

// The pages a tree selection shows in the thumbnail strip, in strip order.
struct DocPageList {
    // A case of more than kMaxCasePages pages shows no thumbnail at all.
    static constexpr int kMaxCasePages = 30;
    bool tooMany = false;
    std::vector<std::string> files;  // full paths
};

// Lists the pages of a case ("ShowAll"), a document or a form of the selected
// case as the strip shows them: documents outside the side's scope left out,
// and under the warehouse filter the server's pages of documents outside the
// warehouse left out; a whole case's unclassified pages last and unfiltered.
// Names that are not plain file names are never shown.
DocPageList ListDocPages(const TreePorts& ports, const TreeClickView::Pages& pages);

}  // namespace dokarscan::workspace
