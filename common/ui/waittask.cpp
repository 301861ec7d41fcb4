/*
 * A do-nothing base job: Start and Stop report 0 and the title is empty unless a derived class
 * overrides them.
 */
#include "waittask.h"

CWaitTask::CWaitTask()
    : m_pFile(nullptr), m_nDeviceId(0), m_nChannel(0), m_hStream(nullptr), m_hNotifyWnd(nullptr), m_nNotifyMsg(0)
{
    m_szPicturePath[0] = 0;
}

CWaitTask::~CWaitTask() {}

int CWaitTask::Start() { return 0; }
int CWaitTask::Stop() { return 0; }
CString CWaitTask::GetTitle() { return CString(); }
