// Setting files of the form check: the XML reader with the paths the check walks.
#include <exception>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "support/TXMLTool.h"
#include "support/TXMLToolNodeList.h"

using dokarscan::support::TXMLTool;

namespace {

// Visits what SelectNodes gives for `path`: attributes have their text read, other nodes are
// walked one level deeper. A null list, an empty list or a depth above 4 ends the branch, so
// depths 0 to 4 are walked.
void walk(TXMLTool& doc, const std::string& path, int depth) {
    const auto list = doc.SelectNodes(path);
    if (!list || depth > 4 || !list->First()) return;
    // `seen` caps each level at 64 entries, so a very wide document cannot keep the walk going.
    int seen = 0;
    do {
        const auto child = list->CurrentPath();
        if (list->CurrentIsAttribute())
            (void)doc.GetNode(child).Text();
        else
            walk(doc, child, depth + 1);
    } while (++seen < 64 && list->Next());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only std::exception is caught, so a bad document may throw one. Any other exception type
    // still ends the run.
    try {
        TXMLTool doc;
        doc.LoadFromXML(std::string(fuzz::asText(data, size)));
        walk(doc, "/", 0);
        // Fixed paths with an index, `//` and attribute steps. Each is read only after NodeExists
        // confirms it.
        for (const char* path : {"/form/item[0]/@pixel", "/form//item[1]", "/form/anchor/@x"})
            if (doc.NodeExists(path)) (void)doc.GetNode(path).Text();
    } catch (const std::exception&) {
    }
    return 0;
}
