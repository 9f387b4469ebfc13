#pragma once

namespace dokarscan::form {

// The file import as the tree's menu asks it (FormImport implements it).
class ImportFilesPort {
public:
    // The menu's "add from file" item: files chosen and filed into the selection.
    virtual void PM104Click() = 0;

protected:
    ~ImportFilesPort() = default;
};

}  // namespace dokarscan::form
