#include "shell/sessionfolders.h"
#include "admin/devuserinfostore.h"
#include "core/apppaths.h"
#include "devices/pollgroupstore.h"
#include "paths.h"

namespace {
void EnsureFolder(LPCWSTR path)
{
    if (!FileExists(path))
        CreateDirectoryW(path, nullptr);
}
}  // namespace

void CSessionFolders::Prepare(LPCWSTR user, LPCWSTR server)
{
    // In the session's own folder: device ids and the files kept per device belong to one server.
    m_strUserFolder = CAppPaths::GetInstance().GetLoginFolder(user, server);
    EnsureFolder(m_strUserFolder);
    struct Folder {
        LPCWSTR name;
        CString* member;
    } folders[] = {
        {L"\\VideoPollGroup\\", &m_strPollGroupFolder},
        {L"\\Preview\\", &m_strPreviewFolder},
        {L"\\DevUserInfo\\", &m_strDevUserInfoFolder},
        {L"\\AlarmAction\\", &m_strAlarmActionFolder},
    };
    for (Folder& folder : folders) {
        *folder.member = m_strUserFolder + folder.name;
        EnsureFolder(*folder.member);
    }
    // The poll groups are the session's: read from and saved into its "VideoPollGroup" folder.
    CPollGroupStore::GetInstance().SetUserFolder(m_strUserFolder);
    // The devices' own logins of this session, for the SMS commands and windows; none of another
    // session's devices stay behind.
    CDevUserInfoStore::GetInstance().Clear();
    CDevUserInfoStore::GetInstance().Load(m_strDevUserInfoFolder);
}
