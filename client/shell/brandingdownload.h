#pragma once
#include <windows.h>
#include "cstring.h"

class CHttpPictureLoader;
class CUiImage;

// The file steps of the top bar's branding refresh. A download never writes over the user's file:
// it goes to the file's name + ".tmp" (an old one is deleted first), and only a complete download
// replaces the file. The branding file (logo.ini, CBrandingConfig) and the logo picture (logo.png,
// CLogoFiles) are fetched one at a time with the top bar's loader; the top bar calls the finish
// step with the loader's end code when its end report arrives. Main thread.

// The temporary file of a download into `file`.
CString GetBrandingTempPath(LPCWSTR file);
// Starts the download of `url` into the temporary file of `file`; the loader's Start result.
int StartBrandingDownload(CHttpPictureLoader& loader, LPCWSTR url, LPCWSTR file);
// The branding file's end: with CHttpPictureLoader::kComplete the temporary file replaces `file`
// (true); otherwise it is deleted and `file` stays as it was (false).
bool FinishBrandingFile(LPCWSTR file, int endCode);
// The logo picture's end: a complete download that GDI+ can load replaces `file`, and `pLogo` is
// loaded from it again (true); a cut-short or undecodable one is deleted and `pLogo` keeps the old
// picture (false). `pLogo` may be null.
bool FinishLogoPicture(LPCWSTR file, int endCode, CUiImage* pLogo);
