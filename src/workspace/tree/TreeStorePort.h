#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {
class CaseCounts;
class CaseStore;
class CustomDocs;
class DocOperations;
class FormLookup;
class UseCaseMarks;
class WarehouseScope;
struct ControlProperties;
struct ServerTables;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// The settings and the case store as the tree's helpers and the page
// commands use them. The tree's workspace implements it.
class TreeStorePort {
public:
    virtual const control::ControlProperties& props() const = 0;
    // The server's tables (the form table and its derived lists).
    virtual const control::ServerTables& tables() const = 0;
    // The folder that holds every case.
    virtual const std::filesystem::path& caseRoot() const = 0;
    // The unclassified folder of the side being scanned.
    virtual std::string attachDir() const = 0;

    // The case store and the rules over it.
    virtual control::CaseStore& store() = 0;
    virtual const control::CaseCounts& counts() const = 0;
    virtual control::UseCaseMarks& useCase() = 0;
    virtual const control::FormLookup& lookup() const = 0;
    virtual control::CustomDocs& customDocs() = 0;
    virtual control::DocOperations& ops() = 0;
    // Which documents and forms belong to the side being scanned.
    virtual const control::WarehouseScope& scope() const = 0;

protected:
    ~TreeStorePort() = default;
};

}  // namespace dokarscan::workspace
