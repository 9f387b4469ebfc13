#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "workspace/tree/DocTree.h"
#include "workspace/tree/TreeSelection.h"

namespace dokarscan::control {
class CaseCounts;
class CaseStore;
class CustomDocs;
class FormLookup;
class UseCaseMarks;
class WarehouseScope;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// What the builder of the document tree works with, and nothing more: the
// case store and the lookups it reads, the form table, the tree it fills, the
// selection a whole rebuild resets, the few window calls and the log. The
// tree's workspace implements it.
class DocTreeBuilderPort {
public:
    // The folder that holds every case.
    virtual const std::filesystem::path& caseRoot() const = 0;
    // The unclassified folder of the side being scanned.
    virtual std::string attachDir() const = 0;
    // The form table's form ids and the document number of each, side by side.
    virtual const std::vector<std::string>& formIdList() const = 0;
    virtual const std::vector<std::string>& formDocNoList() const = 0;

    // The case store and the rules over it.
    virtual control::CaseStore& store() = 0;
    virtual const control::CaseCounts& counts() const = 0;
    virtual const control::UseCaseMarks& useCase() const = 0;
    virtual const control::FormLookup& lookup() const = 0;
    virtual const control::CustomDocs& customDocs() const = 0;
    // Which documents belong to the side being scanned.
    virtual const control::WarehouseScope& scope() const = 0;

    // The tree the builder fills, and the selection a whole rebuild resets.
    virtual DocTree& tree() = 0;
    virtual TreeSelection& selection() = 0;

    // The window: the views reset before a whole rebuild, the check-help
    // button, and the tree shown again after a change.
    virtual void resetForRefresh() = 0;
    virtual void setCaseHelpVisible(bool visible) = 0;
    virtual void treeChanged() = 0;
    virtual void log(const std::string& text) = 0;

protected:
    ~DocTreeBuilderPort() = default;
};

}  // namespace dokarscan::workspace
