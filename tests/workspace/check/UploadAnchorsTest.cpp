// The anchor fitting of the upload copies on synthetic 200-dpi pages.
#include <cmath>

#include "CheckFixture.h"
#include "control/store/FileDigest.h"
#include "imaging/GraphicFormats.h"
#include "imaging/TTiffGraphic.h"
#include "testsupport/LocalTime.h"
#include "workspace/check/CaseCheck.h"
#include "workspace/check/CaseCheckError.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/TransferCaseChecks.h"
#include "workspace/check/UploadAnchors.h"

namespace dokarscan::workspace::test {
namespace {

using imaging::MarkPoint;
using ::testing::ElementsAre;

// Form identifier that useForm keys the single formInf row on and that prepare builds the page
// name from; GetFormAnchorKind is asked about it too.
constexpr const char* kDotForm = "A0000001011112A";

class UploadAnchorsTest : public CheckFixture {
protected:
    // A fixed local instant, so the time stamp that the fitting appends to ReSize.dat can be
    // matched exactly in the first test.
    UploadAnchorsTest() : clock(dokarscan::test::localInstant(2024, 1, 2, 3, 4, 5)) {}

    // A 4 x 5 inch page at 200 dpi with 0.3 cm dots half an inch in from three
    // corners: 600 x 800 pixels apart, that is 7.62 x 10.16 cm.
    static void writeDotPage(const fs::path& file) {
        imaging::Page page(800, 1000, imaging::PixelFormat::Bw1, 200, 200);
        // Radius in pixels of a 0.3 cm dot at 200 dpi: 0.3 / 2.54 * 200 / 2 = 11.81, so the square
        // of ±13 pixels around each centre holds the whole disc.
        const double r = 0.3 / 2.54 * 200 / 2;
        for (MarkPoint c : {MarkPoint{100, 100}, MarkPoint{700, 100}, MarkPoint{100, 900}})
            for (int y = c.y - 13; y <= c.y + 13; ++y)
                for (int x = c.x - 13; x <= c.x + 13; ++x)
                    if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r) page.setBlack(x, y, true);
        imaging::TTiffGraphic tiff;
        tiff.Assign(page);
        tiff.SetCompression(imaging::TTiffCompression::tcNone);  // past the digest's first 1024 bytes
        tiff.SaveToFile(file);
    }

    // Replaces the form table with a header and one row for kDotForm. In these tests only an
    // anchor of "1" with both sizes given leads to a fitting; "0", "3", an empty anchor, or "2"
    // without a width leave the page alone.
    void useForm(const std::string& anchor, const std::string& height, const std::string& width) {
        state.tables.formInf = control::ServerTable(
            Lines{dokarscan::test::kFormInfHeader, formRow(kDotForm, "Dot form", "", anchor, "", height, width)});
    }

    // One page of the dot form in the upload folder of C1.
    std::string prepare() {
        const std::string p = page(1, kDotForm);
        writeUpload("C1", {p});
        // Order matters: writeUpload leaves tagged bytes under the name, and this overwrites them
        // with a real image.
        writeDotPage(uploadDir("C1") / p);
        return p;
    }

    support::FixedClock clock;
};

TEST_F(UploadAnchorsTest, APageOfAnAnchoredFormIsFittedAndTheFittingRecorded) {
    useForm("1", "10.5", "8");
    const std::string p = prepare();
    // A stale error record, which a successful check must remove.
    dokarscan::test::writeFileBytes(uploadDir("C1") / "AnchorError.dat", "old");
    UploadAnchors anchors(state, *parts, reSized, clock);
    // The window is told of each page before its fitting.
    Lines told;
    // Appends " late" when ReSize.dat already exists, which would mean the callback ran after the
    // fitting had been recorded.
    anchors.OnProgress = [&](const std::string& caseNo, const std::string& page) {
        told.push_back(caseNo + " " + page + (fs::exists(uploadDir("C1") / "ReSize.dat") ? " late" : ""));
    };

    anchors.CheckUploadAnchors("C1");

    EXPECT_THAT(told, ElementsAre("C1 " + p));
    const auto fitted = imaging::LoadGraphicFile(uploadDir("C1") / p);
    // The fitting rescales the page, so both pixel sizes change while the resolution stays 200
    // dpi.
    EXPECT_NE(fitted->width(), 800);
    EXPECT_NE(fitted->height(), 1000);
    EXPECT_EQ(fitted->dpiX(), 200);
    const Lines resize = dokarscan::test::listLines(uploadDir("C1") / "ReSize.dat");
    ASSERT_EQ(resize.size(), 1u);
    // Fields in order: page name, original height and width, new height and width, then a
    // backspace and the clock's time stamp.
    EXPECT_EQ(resize[0], p + ",原長1000,原寬800,長變動" + std::to_string(fitted->height()) + ",寬變動" +
                             std::to_string(fitted->width()) + "\b20240102 03:04:05");
    EXPECT_FALSE(fs::exists(uploadDir("C1") / "AnchorError.dat"));
    // The points are those of the fitted page.
    EXPECT_GT(anchors.FAnchorTopRight().x, 700);
    EXPECT_GT(anchors.FAnchorBottomLeft().y, 900);
    // The page's digest is not in state.existImgList, so nothing is added to reSized.
    EXPECT_TRUE(reSized.empty());
}

TEST_F(UploadAnchorsTest, PagesOfFormsWithoutAnchorsOrSizeAreLeftAloneFromTheCorner) {
    const struct {
        const char *anchor, *height, *width;
    } cases[] = {{"0", "10.5", "8"}, {"3", "10.5", "8"}, {"", "10.5", "8"}, {"2", "10.5", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("anchor '") + c.anchor + "' width '" + c.width + "'");
        useForm(c.anchor, c.height, c.width);
        const std::string p = prepare();
        const std::string before = dokarscan::test::readFileBytes(uploadDir("C1") / p);
        UploadAnchors anchors(state, *parts, reSized, clock);
        anchors.CheckPageAnchor("C1", p);
        EXPECT_EQ(dokarscan::test::readFileBytes(uploadDir("C1") / p), before);
        EXPECT_FALSE(fs::exists(uploadDir("C1") / "ReSize.dat"));
        EXPECT_EQ(anchors.FAnchorTopLeft(), MarkPoint{});
        EXPECT_EQ(anchors.FAnchorTopRight(), MarkPoint{});
        EXPECT_EQ(anchors.FAnchorBottomLeft(), MarkPoint{});
    }
    // After the loop the row holds anchor "2", which reads as FRAME although its missing width
    // stopped the fitting; a form without a row reads as NONE.
    EXPECT_EQ(UploadAnchors(state, *parts, reSized).GetFormAnchorKind(kDotForm), "FRAME");
    EXPECT_EQ(UploadAnchors(state, *parts, reSized).GetFormAnchorKind("NOFORM"), "NONE");
}

TEST_F(UploadAnchorsTest, APageTheServerHoldsIsFittedOnlyOutsideCategoryN) {
    useForm("1", "10.5", "8");
    const std::string p = prepare();
    // Listing the page's digest marks it as a page the server already holds.
    state.existImgList = {control::GetFileMD5(uploadDir("C1") / p)};
    const std::string before = dokarscan::test::readFileBytes(uploadDir("C1") / p);

    state.props.whCategory = "N";
    UploadAnchors(state, *parts, reSized, clock).CheckPageAnchor("C1", p);
    EXPECT_EQ(dokarscan::test::readFileBytes(uploadDir("C1") / p), before);
    EXPECT_TRUE(reSized.empty());

    state.props.whCategory = "Y";
    UploadAnchors(state, *parts, reSized, clock).CheckPageAnchor("C1", p);
    EXPECT_THAT(reSized, ElementsAre(control::GetFileMD5(uploadDir("C1") / p)));
    // The fitted file gets a new digest, and that new digest is what reSized records.
    EXPECT_NE(reSized[0], state.existImgList[0]);
}

TEST_F(UploadAnchorsTest, AnUnreadablePageStopsTheCaseWithARecordAndAMissingOneIsLeftToTheUpload) {
    useForm("1", "10.5", "8");
    writeUpload("C1", {page(1, kDotForm), page(2, kDotForm)});  // tagged bytes, no image
    // Page 1 is now missing and must pass without error; page 2 holds tagged bytes rather than an
    // image and throws.
    fs::remove(uploadDir("C1") / page(1, kDotForm));
    UploadAnchors anchors(state, *parts, reSized, clock);
    EXPECT_NO_THROW(anchors.CheckPageAnchor("C1", page(1, kDotForm)));
    EXPECT_THROW(anchors.CheckPageAnchor("C1", page(2, kDotForm)), CaseCheckError);

    CaseCheck check(state, *parts, rules, reSized, {});
    TransferCaseChecks transfer(parts->store, anchors, check, {});
    // The earlier record must give way: after the failed transfer, only the new reason is read
    // back.
    CheckResultFiles::AddCheckResult(caseDir("C1"), CheckRecord{}, true);  // an earlier check's record
    dokarscan::test::writeFileBytes(uploadDir("C1") / "OMRCheckOk.dat", "Y\r\n");
    EXPECT_FALSE(transfer.CheckUploadAnchors("C1"));
    const Lines got = reasons("C1");
    ASSERT_EQ(got.size(), 1u);
    // rfind at position 0 is a prefix test: the reason starts with the label and the page name,
    // followed by further text.
    EXPECT_EQ(got[0].rfind("影像檔" + page(2, kDotForm) + "無法讀取:", 0), 0u) << got[0];
    EXPECT_EQ(CheckResultFiles::stateOf(caseDir("C1")), CheckResultFiles::State::Failed);
}

}  // namespace
}  // namespace dokarscan::workspace::test
