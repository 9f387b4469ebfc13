/*
 * Drives the single TScanner object against a virtual TWAIN source that plays a folder of test
 * pages. Each test checks what reaches the acquisition callback and which DSM calls were traced.
 * Each test fills the folder through the fixture's addPages and, where needed, a faults.txt
 * script, then calls OpenSource, Acquire (through scan) and CloseSource in that order.
 * Parameterised suites cover how scripted faults, the source's own dialog and a stop request end a
 * batch. Several tests compare GlobalBlocksInUse before and after a batch to check that no global
 * memory block is left behind by the scan.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TwainTestSupport.h"
#include "imaging/PackedDib.h"
#include "platform/twain/FaultScript.h"
#include "platform/twain/GlobalMemory.h"
#include "testsupport/ScriptedSourceUi.h"

namespace dokarscan::platform::twain::test {
namespace {

// One page as the callback received it: the resolutions passed alongside the handle, and the page
// decoded from the handle's bytes.
struct Delivered {
    int xDpi, yDpi;
    imaging::Page page;
};

// Runs one Acquire with no parent window and collects each delivered page in delivery order,
// reading the handle's bytes as a packed DIB inside the callback itself.
std::vector<Delivered> scan(TScanner& s) {
    std::vector<Delivered> out;
    s.Acquire(nullptr, [&](TW_HANDLE h, int x, int y, void*) {
        out.push_back({x, y, imaging::ReadPackedDib(static_cast<const std::uint8_t*>(GlobalLock(h)), GlobalSize(h))});
    });
    return out;
}

// Resolutions and bars come from addPages, so each page can be told apart by its own numbers.
TEST_F(VirtualScannerTest, BatchOfFivePagesReachesTheCallbackWithEachPagesResolution) {
    addPages(5);
    TScanner& s = GetScanner();
    // Taken after the manager is set up and before the source opens, so the later comparison
    // counts only what opening, scanning and closing left behind.
    const std::size_t blocks = GlobalBlocksInUse();
    ASSERT_TRUE(s.IsAvailable());
    ASSERT_EQ(s.SourceNames(), std::vector<std::string>{"Virtual Scanner"});
    EXPECT_EQ(s.CurrentSource(), 0);
    s.OpenSource();
    ASSERT_TRUE(s.IsSourceOpen());
    auto pagesSeen = scan(s);
    ASSERT_EQ(pagesSeen.size(), 5u);
    // Page n has 100 + 10 n dpi and a bar n rows high, so row n - 1 is black and row n white; for
    // page 3 that is 130 dpi, row 2 black and row 3 white.
    for (int n = 1; n <= 5; ++n) {
        const auto& d = pagesSeen[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(d.xDpi, 100 + 10 * n);
        EXPECT_EQ(d.yDpi, 100 + 10 * n);
        EXPECT_EQ(d.page.format(), imaging::PixelFormat::Bw1);
        EXPECT_TRUE(d.page.isBlack(10, n - 1));
        EXPECT_FALSE(d.page.isBlack(10, n));
    }
    // One MSG_ENDXFER per page and no MSG_RESET: the batch ended by running out of pages, not by
    // being cut short.
    EXPECT_EQ(countCalls(DAT_PENDINGXFERS, MSG_ENDXFER), 5);
    EXPECT_EQ(countCalls(DAT_PENDINGXFERS, MSG_RESET), 0);
    s.CloseSource();
    EXPECT_FALSE(s.IsSourceOpen());
    EXPECT_EQ(GlobalBlocksInUse(), blocks) << "bitmaps and containers are all freed";
    // The same object scans again.
    s.OpenSource();
    EXPECT_EQ(scan(s).size(), 5u);
}

// GetScanner hands out the one permitted instance; constructing a second TScanner throws, and the
// existing instance is still reachable afterwards.
TEST_F(VirtualScannerTest, OneScannerObjectPerProcess) {
    GetScanner();
    try {
        TScanner second;
        FAIL() << "a second scanner object was made";
    } catch (const EScannerError& e) {
        EXPECT_STREQ(e.what(), "Only one scanner object is permitted");
    }
    EXPECT_NO_THROW(GetScanner());
}

// CloseSource on a source that was never opened is tolerated, while Acquire and GetCapValue need
// an open source and throw otherwise.
TEST_F(VirtualScannerTest, OrderErrorsAndMissingManager) {
    TScanner& s = GetScanner();
    EXPECT_NO_THROW(s.CloseSource());
    try {
        s.Acquire(nullptr, {});
        FAIL();
    } catch (const EScannerError& e) {
        EXPECT_STREQ(e.what(), "TWAIN source must be open; OpenSource not called");
    }
    EXPECT_THROW(s.GetCapValue(CAP_DUPLEX), EScannerError);
    // None of these settings leads to an available source manager; useSetting unloads the manager
    // each time, so every round reads its own setting.
    for (const char* setting : {"", "virtual:", "twain:somewhere"}) {
        useSetting(setting);
        EXPECT_FALSE(s.IsAvailable()) << setting;
        EXPECT_THROW(s.OpenSource(), EScannerError) << setting;
    }
}

// All six image types 0 to 5 are tried on one single-page folder; the type takes effect at
// OpenSource, and each page keeps its width of 300 whatever the pixel format.
TEST_F(VirtualScannerTest, ImageTypesArriveInTheirPixelFormat) {
    addPages(1);
    TScanner& s = GetScanner();
    const std::pair<int, imaging::PixelFormat> kTypes[] = {
        {0, imaging::PixelFormat::Bw1},      {1, imaging::PixelFormat::Grey4},    {2, imaging::PixelFormat::Grey8},
        {3, imaging::PixelFormat::Palette4}, {4, imaging::PixelFormat::Palette8}, {5, imaging::PixelFormat::Rgb24}};
    for (auto [type, format] : kTypes) {
        s.SetImageType(static_cast<std::uint8_t>(type));
        s.OpenSource();
        auto got = scan(s);
        s.CloseSource();
        ASSERT_EQ(got.size(), 1u) << type;
        EXPECT_EQ(got[0].page.format(), format) << type;
        EXPECT_EQ(got[0].page.width(), 300);
    }
}

// Type 7 is stored as given by SetImageType and only rejected once OpenSource applies it; the
// source that had been opened is then closed again with one MSG_CLOSEDS.
TEST_F(VirtualScannerTest, InvalidImageTypeFailsTheOpeningAndLeavesTheSourceClosed) {
    addPages(1);
    TScanner& s = GetScanner();
    s.SetImageType(7);
    EXPECT_EQ(s.ImageType(), 7);
    try {
        s.OpenSource();
        FAIL();
    } catch (const ETwainError& e) {
        EXPECT_STREQ(e.what(), "Invalid image type");
    }
    EXPECT_FALSE(s.IsSourceOpen());
    EXPECT_EQ(countCalls(DAT_IDENTITY, MSG_CLOSEDS), 1);
}

// With the dialog shown, resolution and pixel type are set once each; without it they are set once
// more before enabling, so 2 MSG_SET calls each.
TEST_F(VirtualScannerTest, WithoutTheSourceDialogTheCapabilitiesAreSetAgainBeforeEnabling) {
    addPages(1);
    TScanner& s = GetScanner();
    for (bool showUI : {true, false}) {
        // Cleared per round so each count covers one open, scan and close cycle.
        calls.clear();
        s.SetShowUI(showUI);
        s.OpenSource();
        scan(s);
        s.CloseSource();
        EXPECT_EQ(countCalls(DAT_CAPABILITY, MSG_SET, ICAP_XRESOLUTION), showUI ? 1 : 2);
        EXPECT_EQ(countCalls(DAT_CAPABILITY, MSG_SET, ICAP_PIXELTYPE), showUI ? 1 : 2);
    }
}

// How each fault of the script ends the batch.
struct FaultCase {
    const char* script;
    // Pages delivered out of the five in the folder.
    std::size_t pages;
    // MSG_RESET calls expected for the batch.
    int resets;
};

class FaultScriptTest : public VirtualScannerTest, public ::testing::WithParamInterface<FaultCase> {};

// Blocks are counted after OpenSource here, so the check covers only the batch; MSG_DISABLEDS is
// expected exactly once however the batch ends.
TEST_P(FaultScriptTest, BatchEndsAsTheSourceDecides) {
    addPages(5);
    writeFaults(GetParam().script);
    TScanner& s = GetScanner();
    s.OpenSource();
    const std::size_t blocks = GlobalBlocksInUse();
    EXPECT_EQ(scan(s).size(), GetParam().pages);
    EXPECT_EQ(countCalls(DAT_PENDINGXFERS, MSG_RESET), GetParam().resets);
    EXPECT_EQ(countCalls(DAT_USERINTERFACE, MSG_DISABLEDS), 1);
    EXPECT_EQ(GlobalBlocksInUse(), blocks);
    s.CloseSource();
}

// Refused capabilities still give all five pages. Cancel at 3 delivers two pages and resets the
// rest, while cancel at 5 delivers four with no reset. Fail at 2 delivers one page with a reset,
// and close after n delivers n pages without a reset.
INSTANTIATE_TEST_SUITE_P(Faults, FaultScriptTest,
                         ::testing::Values(FaultCase{"", 5, 0}, FaultCase{"refuse ICAP_XRESOLUTION\n", 5, 0},
                                           FaultCase{"refuse ICAP_PIXELTYPE # kept black and white\n", 5, 0},
                                           FaultCase{"imageinfo refused 4\n", 5, 0},
                                           FaultCase{"imageinfo refused 5\n", 0, 1}, FaultCase{"cancel at 3\n", 2, 1},
                                           FaultCase{"cancel at 5\n", 4, 0}, FaultCase{"fail at 2\n", 1, 1},
                                           FaultCase{"close after 0\n", 0, 0}, FaultCase{"close after 2\n", 2, 0}));

// A refusal scripted for the open surfaces as ETwainError and leaves the source closed.
TEST_F(VirtualScannerTest, OpenRefusedIsReported) {
    addPages(1);
    writeFaults("open refused\n");
    TScanner& s = GetScanner();
    try {
        s.OpenSource();
        FAIL();
    } catch (const ETwainError& e) {
        EXPECT_STREQ(e.what(), "Unable to open TWAIN source");
    }
    EXPECT_FALSE(s.IsSourceOpen());
}

// GetDuplex returns the kind set by the script and also stores it in Duplex; when CAP_DUPLEX is
// refused it gives 0, and that case alone sends the single handler message.
TEST_F(VirtualScannerTest, DuplexProbeReadsTheSourcesKind) {
    addPages(1);
    TScanner& s = GetScanner();
    std::vector<std::string> messages;
    s.SetMessageHandler([&](const std::string& m) { messages.push_back(m); });
    for (auto [script, kind] : std::vector<std::pair<std::string, int>>{
             {"duplex 0\n", 0}, {"duplex 1\n", 1}, {"duplex 2\n", 2}, {"duplex 2\nrefuse CAP_DUPLEX\n", 0}}) {
        writeFaults(script);
        s.OpenSource();
        EXPECT_EQ(s.GetDuplex(), kind) << script;
        EXPECT_EQ(s.Duplex, kind);
        s.CloseSource();
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to get DuplexCap dimension."});
}

// The callback's exception leaves Acquire at the second page; the remaining transfers are reset
// once and the acquiring state is left, so a later scan still gets all four pages.
TEST_F(VirtualScannerTest, CallbackFailureEndsTheBatchAndReachesTheCaller) {
    addPages(4);
    TScanner& s = GetScanner();
    s.OpenSource();
    int seen = 0;
    EXPECT_THROW(s.Acquire(nullptr,
                           [&](TW_HANDLE, int, int, void*) {
                               if (++seen == 2) throw std::runtime_error("disk full");
                           }),
                 std::runtime_error);
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(s.IsAcquiring());
    EXPECT_EQ(countCalls(DAT_PENDINGXFERS, MSG_RESET), 1);
    // The source is usable again.
    EXPECT_EQ(scan(s).size(), 4u);
}

// A nested Acquire from inside the callback is refused with EScannerError, while the outer batch
// carries on to both pages.
TEST_F(VirtualScannerTest, SecondAcquisitionWhileOneRunsIsRefused) {
    addPages(2);
    TScanner& s = GetScanner();
    s.OpenSource();
    std::string refusal;
    int seen = 0;
    s.Acquire(nullptr, [&](TW_HANDLE, int, int, void*) {
        ++seen;
        try {
            s.Acquire(nullptr, {});
        } catch (const EScannerError& e) {
            refusal = e.what();
        }
    });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(refusal, "A scan is already running");
}

// Unknown verbs, negative or out-of-range numbers and non-numeric pace values throw; comments and
// blank lines are skipped, and each known line fills its own field.
TEST_F(VirtualScannerTest, FaultScriptRefusesWhatItDoesNotKnow) {
    EXPECT_THROW(FaultScript::parse("explode at 3\n"), std::runtime_error);
    EXPECT_THROW(FaultScript::parse("cancel at -1\n"), std::runtime_error);
    EXPECT_THROW(FaultScript::parse("duplex 3\n"), std::runtime_error);
    EXPECT_THROW(FaultScript::parse("pace slow\n"), std::runtime_error);
    FaultScript f = FaultScript::parse("# comment\n\nduplex 2\nclose after 4\nrefuse ICAP_CONTRAST\npace 1000\n");
    EXPECT_EQ(f.paceMs, 1000);
    EXPECT_EQ(f.duplex, 2);
    EXPECT_EQ(f.closeAfter, 4);
    EXPECT_EQ(f.refusedCaps.count(ICAP_CONTRAST), 1u);
}

// The source's own dialog: its folder and pages, what the operator sets there,
// and Cancel (or closing it) before any page.
struct DialogCase {
    const char* what;
    bool showUI;
    // Whether the scripted dialog is confirmed rather than cancelled.
    bool accept;
    int pages;  // the page count set in the dialog; 0 leaves it
    // Pages expected from the first batch.
    std::size_t delivered;
};

class SourceDialogTest : public VirtualScannerTest, public ::testing::WithParamInterface<DialogCase> {};

// The dialog is shown only when showUI is set, and it then offers the pages folder and the full
// page count of 5.
TEST_P(SourceDialogTest, DialogDecidesTheBatch) {
    const DialogCase& c = GetParam();
    addPages(5);
    auto ui = std::make_shared<dokarscan::test::ScriptedSourceUi>();
    ui->accept = c.accept;
    // The edit is installed only when a page count is asked, so the other cases leave the dialog's
    // options as offered.
    if (c.pages) {
        ui->edit = [&](SourceOptions& o) {
            for (auto& opt : o)
                if (opt.name == "pages") opt.value = c.pages;
        };
    }
    TScanner& s = GetScanner();
    s.SetSourceUi(ui);
    s.SetShowUI(c.showUI);
    s.OpenSource();
    EXPECT_EQ(scan(s).size(), c.delivered) << c.what;
    EXPECT_FALSE(s.IsAcquiring());
    // The dialog is expected as the second UI event; fewer than two events means it was not shown.
    const bool shown = ui->events.size() > 1 && ui->events[1] == "dialog Virtual Scanner";
    EXPECT_EQ(shown, c.showUI) << c.what;
    if (c.showUI) {
        const SourceOption* folder = ui->shownOption("folder");
        const SourceOption* pagesOption = ui->shownOption("pages");
        ASSERT_NE(folder, nullptr);
        ASSERT_NE(pagesOption, nullptr);
        EXPECT_EQ(folder->text, pages.string());
        EXPECT_EQ(pagesOption->value, 5);
    }
    // A cancelled dialog must end the batch before any native transfer is asked for.
    if (!c.accept && c.showUI) {
        EXPECT_EQ(countCalls(DAT_IMAGENATIVEXFER, MSG_GET), 0) << "no transfer after a cancelled dialog";
    }
    // The next batch starts from the whole folder again.
    ui->accept = true;
    ui->edit = nullptr;
    EXPECT_EQ(scan(s).size(), 5u) << c.what;
    s.CloseSource();
}

// With showUI false the false accept flag has no effect and all five pages arrive; a cancel
// discards any edit made before it.
INSTANTIATE_TEST_SUITE_P(Dialog, SourceDialogTest,
                         ::testing::Values(DialogCase{"no dialog asked", false, false, 0, 5},
                                           DialogCase{"scan as offered", true, true, 0, 5},
                                           DialogCase{"two pages asked", true, true, 2, 2},
                                           DialogCase{"cancelled", true, false, 0, 0},
                                           DialogCase{"cancelled after an edit", true, false, 2, 0}));

// The edit points the first option, the folder, at a folder holding one copied page, so the batch
// plays one page instead of the two added.
TEST_F(VirtualScannerTest, DialogFolderChangesWhatIsPlayed) {
    addPages(2);
    const fs::path other = tmp.path() / "other";
    fs::create_directories(other);
    fs::copy_file(pages / "page01.tif", other / "a.tif");
    auto ui = std::make_shared<dokarscan::test::ScriptedSourceUi>();
    ui->edit = [&](SourceOptions& o) { o[0].text = other.string(); };
    TScanner& s = GetScanner();
    s.SetSourceUi(ui);
    s.OpenSource();
    EXPECT_EQ(scan(s).size(), 1u);
    s.CloseSource();
}

// The progress indicator counts the pages delivered; a stop ends the batch
// after them, also while a slow source is scanning the next page. Without the
// indicator the stop comes from outside it (the window closed) once the
// caller has `stopAfter` pages.
struct StopCase {
    const char* faults;
    bool indicators;
    // Pages after which the stop comes; -1 means no stop.
    int stopAfter;
    int pollsBeforeStop;
    std::size_t delivered;
};

class BatchStopTest : public VirtualScannerTest, public ::testing::WithParamInterface<StopCase> {};

// With indicators, the scripted UI stops itself after stopAfter pages. Without them,
// stopAfterPages is cleared after opening, and the callback raises stopNow at that page instead.
TEST_P(BatchStopTest, StopEndsTheBatchAfterThePagesDelivered) {
    const StopCase& c = GetParam();
    addPages(5);
    writeFaults(c.faults);
    auto ui = std::make_shared<dokarscan::test::ScriptedSourceUi>();
    ui->stopAfterPages = c.stopAfter;
    ui->pollsBeforeStop = c.pollsBeforeStop;
    TScanner& s = GetScanner();
    s.SetSourceUi(ui);
    s.SetShowUI(false);
    s.Indicators = c.indicators;
    s.OpenSource();
    // Cleared only after OpenSource, so the value set above is still in place while the source
    // opens.
    if (!c.indicators) ui->stopAfterPages = -1;
    const std::size_t blocks = GlobalBlocksInUse();
    std::size_t got = 0;
    s.Acquire(nullptr, [&](TW_HANDLE, int, int, void*) {
        if (static_cast<int>(++got) == c.stopAfter && !c.indicators) ui->stopNow = true;
    });
    EXPECT_EQ(got, c.delivered) << c.faults;
    EXPECT_EQ(GlobalBlocksInUse(), blocks);
    EXPECT_FALSE(s.IsAcquiring());
    std::vector<std::string> progress;
    // Batch and stop events are dropped so only the progress sequence is compared: progress, one
    // "delivered n" per page, then end; without indicators none at all.
    for (const auto& e : ui->events)
        if (e != "batch" && e != "stop") progress.push_back(e);
    std::vector<std::string> expected;
    if (c.indicators) {
        expected.push_back("progress");
        for (std::size_t n = 1; n <= c.delivered; ++n) expected.push_back("delivered " + std::to_string(n));
        expected.push_back("end");
    }
    EXPECT_EQ(progress, expected) << c.faults;
    s.CloseSource();
}

// stopAfter -1 lets all five pages through, and stopAfter 0 stops before the first; with pace 40
// the stop still leaves exactly stopAfter pages delivered.
INSTANTIATE_TEST_SUITE_P(Stop, BatchStopTest,
                         ::testing::Values(StopCase{"", true, -1, 0, 5}, StopCase{"", true, 2, 0, 2},
                                           StopCase{"", false, 2, 0, 2}, StopCase{"", true, 0, 0, 0},
                                           StopCase{"pace 40\n", true, 3, 2, 3},
                                           StopCase{"pace 40\n", false, 1, 2, 1}));

}  // namespace
}  // namespace dokarscan::platform::twain::test
