#pragma once
// A stand-in for xvidcore's xvid_global, so that the conversion's xvidcore branch can be built
// against xvidcore's own header and run where the library cannot be built. It answers as the
// library does: structures of version 1.x only, and as the conversion's input only YV12 in one
// buffer (Y, then V, then U; rows read `width` apart, the chroma rows `width` / 2 apart), written
// out in whole 2 x 2 blocks. Its conversion is an identity table (blue = U, green = Y, red = V), so
// every output byte names the sample it came from; it knows no output but 24-bit BGR.
#include <xvid.h>

struct XvidDouble {
    int initResult = 0;     // what XVID_GBL_INIT answers
    int convertResult = 0;  // non-zero: XVID_GBL_CONVERT answers this and converts nothing
    int inits = 0;
    xvid_gbl_init_t lastInit = {};
    int converts = 0;  // conversion requests, whatever the answer
    xvid_gbl_convert_t lastConvert = {};
};

// The one stand-in of the process; tests reset it as they need.
XvidDouble& TheXvidDouble();
