#pragma once

namespace dokarscan::test::crash {

// The test binary defines the C library's file-changing calls itself (open for
// writing, creat, fopen for writing, rename*, link*, unlink*, remove, mkdir*,
// rmdir); each one that runs while counting is armed counts itself and, at the
// armed number, kills the process before it happens, as kill -9 would. The
// libraries and the C++ library reach these definitions too, because the test
// binary exports its symbols.

// Starts counting from 0; the call numbered `crashAt` (from 0) kills the
// process; -1 only counts.
void arm(int crashAt);
// Starts counting from 0 as a disk that is full from the call numbered
// `fullFrom` on: from there every call that needs room (a file opened for
// writing, a folder or a link made) fails with ENOSPC; renames and removals
// still go through.
void armFull(int fullFrom);
// Stops counting and returns how many calls were counted.
int disarm();

}  // namespace dokarscan::test::crash
