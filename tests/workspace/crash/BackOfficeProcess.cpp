/*
 * Runs the loopback back office in a forked child so that the test process keeps a single thread.
 * The parent configures server_. start forks a child whose serve starts that copy and writes its
 * port back through the report pipe, and stop kills and reaps the child. What arrived lives only
 * in the child's memory, so received asks for it over HTTP, one case at a time through the
 * /received/ route, until a 404.
 */
#include "BackOfficeProcess.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "ChildProcess.h"
#include "ServiceRegistry.h"
#include "services/UploadServices.h"

namespace dokarscan::workspace::test::crash {
namespace {
using dokarscan::test::crash::Child;
using dokarscan::test::crash::forkChild;
using dokarscan::test::crash::readReport;
const char* const kReceivedPath = "/received/";
}  // namespace

BackOfficeProcess::BackOfficeProcess() {
    fakeserver::ServiceRegistry::installAll(server_, {});
    // Every send is taken as new, so a case sent before a crash can be sent again.
    server_.handle("GET", "/service/dokarc/DOKARC05/isnew",
                   [](auto&) { return fakeserver::Reply::text("0\r\n0\r\n"); });
    // Answers /received/N with the N-th archive and its case number in a header, or with 404 once
    // N is past the end, e.g. N = 2 when two cases were received.
    server_.handle("GET", kReceivedPath, [this](const fakeserver::RecordedRequest& r) {
        const auto all = fakeserver::UploadBackOffice::of(server_).received();
        const std::size_t n = std::stoul(r.path.substr(std::string(kReceivedPath).size()));
        if (n >= all.size()) return fakeserver::Reply::empty(404);
        fakeserver::Reply reply;
        reply.body = all[n].archive;
        reply.contentType = "application/zip";
        reply.headers = {{"X-Case-No", all[n].caseNo}};
        return reply;
    });
}

BackOfficeProcess::~BackOfficeProcess() { stop(); }

void BackOfficeProcess::start() {
    if (running()) return;
    Child child = forkChild([this](int reportFd) { serve(reportFd); });
    int port = 0;
    const bool reported = readReport(child, port);
    // Kept before the check, so that stop can kill and reap a child that never reported.
    pid_ = child.pid;
    if (!reported || port <= 0) {
        stop();
        throw std::runtime_error("back office: the serving process did not start");
    }
    port_ = port;
}

void BackOfficeProcess::serve(int reportFd) {
    int port = -1;
    try {
        server_.start();
        port = server_.port();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "back office: %s\n", e.what());
    }
    (void)!write(reportFd, &port, sizeof port);
    close(reportFd);
    if (port <= 0) _exit(1);
    for (;;) pause();
}

void BackOfficeProcess::stop() {
    if (!running()) return;
    // Waiting reaps the killed child; resetting pid_ and port_ makes running false.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    port_ = 0;
}

std::string BackOfficeProcess::baseUrl() const {
    return "http://" + server_.options().host + ":" + std::to_string(port_);
}

std::vector<BackOfficeProcess::Received> BackOfficeProcess::received(std::size_t from) const {
    std::vector<Received> out;
    if (!running()) return out;
    httplib::Client client(server_.options().host, port_);
    for (;;) {
        // Asks for index from, then from + 1, and so on, until the 404 ends the list.
        const auto res = client.Get(kReceivedPath + std::to_string(from + out.size()));
        if (!res) throw std::runtime_error("back office: no answer");
        if (res->status == 404) return out;
        out.push_back({res->get_header_value("X-Case-No"), res->body});
    }
}

}  // namespace dokarscan::workspace::test::crash
