/*
 * Keeps one record for the whole process; a null server or user becomes empty text.
 */
#include "core/loginsession.h"

CLoginSession& CLoginSession::GetInstance()
{
    static CLoginSession session;
    return session;
}

void CLoginSession::SetLoggedIn(LPCWSTR server, LPCWSTR user)
{
    m_strServer = server ? server : L"";
    m_strUser = user ? user : L"";
}
