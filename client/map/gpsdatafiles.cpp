#include "gpsdatafiles.h"
#include <string>
#include "paths.h"
#include "safename.h"

CGpsDataFiles& CGpsDataFiles::GetInstance()
{
    static CGpsDataFiles files;
    return files;
}

void CGpsDataFiles::PrepareFolder(LPCWSTR dataFolder, LPCWSTR server, LPCWSTR user)
{
    std::wstring name = std::wstring(server ? server : L"") + L"-" + (user ? user : L"");
    CString chain = CString(dataFolder) + L"\\GPSData\\" + CString(MakeSafeFolderName(name));
    CreateFolderChain(chain);
    m_strFolder = chain + L"\\";
}
