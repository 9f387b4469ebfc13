// The symbol decoders over arbitrary run lengths, as a scan line through a
// damaged or hostile page may give them.
#include <algorithm>
#include <cstring>

#include "FuzzInput.h"
#include "imaging/BarcodeRuns.h"
#include "imaging/Code128Decoder.h"
#include "imaging/Code39Decoder.h"

using namespace dokarscan::imaging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static RunArray bars, spaces;
    static WideFlags wide;
    bars.fill(0);
    spaces.fill(0);
    // One byte per run, alternating bar and space; r is the last bar begun.
    const std::size_t runs = std::min<std::size_t>(size - 1, 2 * (kMaxRuns - 1));
    for (std::size_t i = 0; i < runs; ++i) (i % 2 ? spaces : bars)[i / 2] = data[1 + i];
    const int r = static_cast<int>(runs / 2);
    (void)ReadCode128(bars, spaces, r);
    (void)DecodeCode128Edges(bars, spaces, r);
    wide = WideFlags{};
    MarkWideElements39(bars, spaces, r, wide);
    (void)DecodeCode39(wide, r, data[0] & 1);
    if (MarkThreeWidest39(bars, spaces, r, wide)) (void)DecodeCode39(wide, r, data[0] & 2);
    ReverseRuns(bars, r);
    ReverseRuns(spaces, r);
    (void)ReadCode128(bars, spaces, r);
    return 0;
}
