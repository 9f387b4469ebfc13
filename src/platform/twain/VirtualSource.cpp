#include "platform/twain/VirtualSource.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "imaging/GraphicFormats.h"
#include "support/StringHelpers.h"

namespace dokarscan::platform::twain {

namespace fs = std::filesystem;

VirtualSource::VirtualSource(const TW_IDENTITY& identity, fs::path folder)
    : DataSource(identity), folder_(std::move(folder)) {}

std::vector<std::pair<fs::path, int>> VirtualSource::listPages(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string ext = support::AsciiUpper(e.path().extension().string());
        if (ext == ".TIF" || ext == ".TIFF" || ext == ".PNG" || ext == ".BMP") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::pair<fs::path, int>> pages;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const int count = std::max(1, imaging::PageCountOfStream(in, f));
        for (int p = 1; p <= count; ++p) pages.emplace_back(f, p);
    }
    return pages;
}

bool VirtualSource::open() {
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) {
        setCondition(TWCC_NODS);
        return false;
    }
    faults_ = FaultScript::load(folder_);
    if (faults_.openRefused) {
        setCondition(TWCC_BUMMER);
        return false;
    }
    return true;
}

bool VirtualSource::startBatch(TW_UINT16& notice) {
    pages_ = listPages(folder_);
    next_ = 0;
    infoRefusalsLeft_ = faults_.imageInfoRefusals;
    // A source closed before its first page, or with nothing to play, asks to be closed.
    notice = (faults_.closeAfter == 0 || pages_.empty()) ? MSG_CLOSEDSREQ : MSG_XFERREADY;
    return true;
}

bool VirtualSource::refusesImageInfo() {
    if (infoRefusalsLeft_ <= 0) return false;
    --infoRefusalsLeft_;
    return true;
}

std::optional<imaging::Page> VirtualSource::nextPage() {
    if (next_ >= pages_.size()) return std::nullopt;
    const auto& [file, page] = pages_[next_++];
    // A slow scanner keeps the caller waiting as a real one does.
    if (faults_.paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults_.paceMs));
    try {
        auto g = imaging::LoadGraphicFile(file, page);
        return imaging::Page(static_cast<const imaging::Page&>(*g));
    } catch (const std::exception&) {
        setCondition(TWCC_OPERATIONERROR);
        return std::nullopt;
    }
}

DataSource::Outcome VirtualSource::transferOutcome(int index) {
    if (index == faults_.cancelAt) return Outcome::Cancel;
    if (index == faults_.failAt) return Outcome::Failure;
    return Outcome::Done;
}

bool VirtualSource::morePages(int transferred, TW_UINT16& notice) {
    if (faults_.closeAfter > 0 && transferred >= faults_.closeAfter) {
        notice = MSG_CLOSEDSREQ;
        return false;
    }
    return next_ < pages_.size();
}

}  // namespace dokarscan::platform::twain
