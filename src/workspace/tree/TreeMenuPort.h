#pragma once

#include <exception>
#include <filesystem>
#include <string>

#include "control/properties/ControlProperties.h"
#include "workspace/tree/DocTree.h"
#include "workspace/tree/TreeSelection.h"
#include "workspace/tree/TreeUi.h"

namespace dokarscan::control {
class CaseStore;
class CustomDocs;
class DocOperations;
class FormLookup;
class UseCaseMarks;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// What the tree's context menu works with, and nothing more: the settings it
// reads, the case store, the selection, the tree's rebuilding, the window
// around the tree and the operator. The tree's workspace implements it.
class TreeMenuPort {
public:
    // Settings.
    virtual const control::ControlProperties& props() const = 0;
    // The folder that holds every case.
    virtual const std::filesystem::path& caseRoot() const = 0;
    // The unclassified folder of the side being scanned.
    virtual std::string attachDir() const = 0;

    // The case store and the rules over it.
    virtual control::CaseStore& store() = 0;
    virtual control::UseCaseMarks& useCase() = 0;
    virtual const control::FormLookup& lookup() const = 0;
    virtual control::CustomDocs& customDocs() = 0;
    virtual control::DocOperations& ops() = 0;

    // The selected node (none before the first selection) and what the
    // selection handler read from it.
    virtual const DocTreeNode* selectedNode() const = 0;
    virtual const TreeSelection& selection() const = 0;
    virtual const DocTreeNode* node(NodeId id) const = 0;

    // The whole tree again from the case list.
    virtual void rebuildAllCases() = 0;
    // The case node's documents and forms again from the store.
    virtual void rebuildCase(NodeId caseNode, const std::string& caseNo) = 0;
    virtual void updateCaseCaption(NodeId caseNode) = 0;
    // The root's caption with the current counts.
    virtual void updateRootCaption() = 0;
    // The case node and the selection follow a case given another number.
    virtual void followRenumberedCase(NodeId caseNode, const std::string& caseNo) = 0;
    // Removes the case's check results and shows the case as not checked.
    virtual void clearCheckResults(const std::string& caseNo, NodeId caseNode) = 0;
    // Selects the node and shows it, as a click on it would.
    virtual void selectAndShow(NodeId id) = 0;

    // The window around the tree.
    virtual void clearViewers() = 0;
    // Lets pending window messages run.
    virtual void processEvents() = 0;
    virtual void singleViewerFitWidth() = 0;
    virtual void showBusy(bool on, const std::string& text) = 0;
    // The document-choice dialog over the forms the selected pages may be
    // classified into, with a new custom document offered.
    virtual DocChoice chooseClassification() = 0;

    // The operator: a question (true on Yes), a message, a text asked for.
    virtual bool confirm(const std::string& question) = 0;
    virtual void tell(const std::string& text) = 0;
    virtual std::string askText(const std::string& caption, const std::string& prompt,
                                const std::string& defaultText) = 0;
    virtual void log(const std::string& text) = 0;
    // An error of an operation: logged and shown.
    virtual void reportError(const std::string& what, const std::exception& e) = 0;

protected:
    ~TreeMenuPort() = default;
};

}  // namespace dokarscan::workspace
