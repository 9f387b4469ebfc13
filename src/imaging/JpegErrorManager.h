#pragma once

#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace dokarscan::imaging {

// libjpeg reports errors through error_exit, which must not return: we jump
// back to the caller with the message instead of letting it print and exit.
// Only plain C objects may live in the frames between setjmp and the jump.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The data ran out (libjpeg then supplies an end marker and only warns).
    bool dataEnded = false;
};

// Jumps back with the message already in place.
[[noreturn]] inline void jpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// The error_exit of a JpegErrorManager: keeps libjpeg's message, then jumps.
[[noreturn]] inline void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    jpegFail(cinfo);
}

}  // namespace dokarscan::imaging
