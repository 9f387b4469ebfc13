#pragma once

#include <filesystem>
#include <memory>

namespace dokarscan::support {

// An exclusive hold on a data folder, so two controls never change one store
// at once. It is a lock on a file in the folder (flock), which the kernel
// drops when the process ends, a crash included.
class DataRootLock {
public:
    static constexpr const char* kLockFile = ".dokarscan.lock";

    // The hold on the folder (created when missing); null when another
    // process holds it. Throws std::runtime_error naming the lock file when
    // it cannot be opened or locked for another reason.
    static std::unique_ptr<DataRootLock> acquire(const std::filesystem::path& dataRoot);

    ~DataRootLock();
    DataRootLock(const DataRootLock&) = delete;
    DataRootLock& operator=(const DataRootLock&) = delete;

private:
    explicit DataRootLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace dokarscan::support
