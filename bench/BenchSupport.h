#pragma once

// Pieces the page benches share: a scratch folder for generated page files,
// and the peak memory of a piece of work measured in child processes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace dokarscan::bench {

// Generated page files live here for the run.
struct Scratch {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("page_document_bench_" + std::to_string(::getpid()));
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

inline const std::filesystem::path& scratch() {
    static const Scratch s;
    return s.dir;
}

// Peak resident memory one run of `work` adds, measured in child processes
// against one that runs `baseline` (by default nothing), as counter `name`.
inline void printPeak(benchmark::State& state, const std::function<void()>& work,
                      const std::function<void()>& baseline = {}, const std::string& name = "peak_MiB") {
    auto childPeakKiB = [&](bool run) -> long {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 0;
            try {
                if (run)
                    work();
                else if (baseline)
                    baseline();
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
        return usage.ru_maxrss;
    };
    const long base = childPeakKiB(false), used = childPeakKiB(true);
    state.counters[name] = base < 0 || used < 0 ? -1.0 : static_cast<double>(used - base) / 1024.0;
}

}  // namespace dokarscan::bench
