#include "shell/brandingdownload.h"
#include <memory>
#include "video/pictures/httppictureloader.h"
#include "uiimage.h"

namespace {
bool ReplaceWithTemp(LPCWSTR file)
{
    CString temp = GetBrandingTempPath(file);
    if (MoveFileExW(temp, file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return true;
    DeleteFileW(temp);
    return false;
}
}

CString GetBrandingTempPath(LPCWSTR file) { return CString(file ? file : L"") + L".tmp"; }

int StartBrandingDownload(CHttpPictureLoader& loader, LPCWSTR url, LPCWSTR file)
{
    CString temp = GetBrandingTempPath(file);
    DeleteFileW(temp);
    return loader.Start(url, temp);
}

bool FinishBrandingFile(LPCWSTR file, int endCode)
{
    if (endCode != CHttpPictureLoader::kComplete) {
        DeleteFileW(GetBrandingTempPath(file));
        return false;
    }
    return ReplaceWithTemp(file);
}

bool FinishLogoPicture(LPCWSTR file, int endCode, CUiImage* pLogo)
{
    CString temp = GetBrandingTempPath(file);
    bool usable = false;
    if (endCode == CHttpPictureLoader::kComplete) {
        // Decoded once on its own, so a picture GDI+ cannot read never displaces a good logo.
        std::unique_ptr<CUiImage> probe(CUiImage::Create(1));
        usable = probe && probe->LoadFile(temp) && probe->IsValid();
    }
    if (!usable) {
        DeleteFileW(temp);
        return false;
    }
    // The logo image holds its file open while it has the picture: let go of it for the move.
    if (pLogo)
        pLogo->LoadFile(nullptr);
    bool replaced = ReplaceWithTemp(file);
    if (pLogo)
        pLogo->LoadFile(file);
    return replaced;
}
