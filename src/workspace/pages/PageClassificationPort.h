#pragma once

#include <exception>
#include <string>
#include <vector>

#include "workspace/tree/DocTree.h"
#include "workspace/tree/TreeSelection.h"
#include "workspace/tree/TreeUi.h"

namespace dokarscan::control {
class CaseStore;
class CustomDocs;
class DocOperations;
class FormLookup;
class ServerTable;
class WarehouseScope;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// What the classification of marked pages works with, and nothing more: the
// form table and the side's scope, the case store, the selection, the tree's
// rebuilding and reselection, the window's pages and dialogs and the operator.
// The tree's workspace implements it.
class PageClassificationPort {
public:
    // Every form of the server, with its description.
    virtual const control::ServerTable& formTable() const = 0;
    // Which forms belong to the side being scanned.
    virtual const control::WarehouseScope& scope() const = 0;
    // The unclassified folder of the side being scanned.
    virtual std::string attachDir() const = 0;

    // The case store and the rules over it.
    virtual control::CaseStore& store() = 0;
    virtual const control::FormLookup& lookup() const = 0;
    virtual control::CustomDocs& customDocs() = 0;
    virtual control::DocOperations& ops() = 0;

    // The selected node and what the selection handler read from it.
    virtual const DocTreeNode* selectedNode() const = 0;
    virtual const TreeSelection& selection() const = 0;
    virtual const DocTreeNode* node(NodeId id) const = 0;
    // The selection's page list, as read from the folder pages are filed into.
    virtual void setContextList(std::vector<std::string> pages) = 0;

    // The case node's documents and forms again from the store, with the
    // selection kept on what it stood for (or on the case when that is gone).
    virtual void rebuildCaseKeepingSelection(NodeId caseNode, const std::string& caseNo) = 0;
    // Removes the case's check results and shows the case as not checked.
    virtual void clearCheckResults(const std::string& caseNo, NodeId caseNode) = 0;
    // Selects, without showing it, the unclassified document of the selected
    // case (level 2) or its first form (level 3).
    virtual void selectAttachNode(int level) = 0;
    // Shows the selected node again (the selection handler).
    virtual void showSelection() = 0;
    // Expands the case node with all its descendants.
    virtual void expandCase(NodeId caseNode) = 0;

    // The window: the page of the viewer clicked last, the marked thumbnails'
    // pages, the busy panel, the document-choice dialog (without the custom
    // document) and an input query (false on Cancel).
    virtual std::string currentPageFile() const = 0;
    virtual std::vector<std::string> markedPageFiles() const = 0;
    virtual void showBusy(bool on, const std::string& text) = 0;
    virtual DocChoice chooseForm(const std::vector<std::string>& rows) = 0;
    virtual bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;

    // The operator.
    virtual void tell(const std::string& text) = 0;
    virtual void log(const std::string& text) = 0;
    // An error of an operation: logged and shown.
    virtual void reportError(const std::string& what, const std::exception& e) = 0;

protected:
    ~PageClassificationPort() = default;
};

}  // namespace dokarscan::workspace
