#pragma once
#include <cstddef>

// Lets the system take back the whole pages of [begin, begin + length) that hold only zeros. They read
// as zeros afterwards, as before, and are made resident again when written. Memory that a library
// zeroes when it makes a structure and may never write again otherwise stays resident for nothing.
// The range must be the caller's alone while this runs: no other thread may write to it. Returns the
// bytes given back.
size_t ReleaseZeroPages(void* begin, size_t length);
