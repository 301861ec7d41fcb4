#pragma once
#include <windows.h>
#include <cstdio>
#include "cstring.h"

// One recorded key frame (a binary stream read from its start, starting with the 00 00 00 01
// start code) decoded through the player plug-in and saved as a JPEG in the user's temporary
// folder; true and the JPEG's path on success. The caller closes the stream and moves the
// picture where it belongs. No intermediate bitmap is left behind, nor a JPEG that failed.
bool SaveIFrameAsPicture(FILE* file, CString& path);
