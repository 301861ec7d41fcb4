#include "core/configswitches.h"
#include "core/configfile.h"

int CConfigSwitches::GetDevLogOpen() const { return m_file.ReadInt(L"DEV_LOG", L"OPEN_LOG", 0); }
int CConfigSwitches::GetView36() const { return m_file.ReadInt(L"VIEW_WND", L"VIEW36", 0); }
int CConfigSwitches::GetView64() const { return m_file.ReadInt(L"VIEW_WND", L"VIEW64", 0); }
int CConfigSwitches::GetFormatHdd() const { return m_file.ReadInt(L"FUNCTION", L"FORMATHDD", 0); }
// The device-call web service of our own deployment: the local host until set.
CString CConfigSwitches::GetAddrServiceIp() const { return m_file.ReadText(L"QOLT", L"IP", L"127.0.0.1"); }
int CConfigSwitches::GetAddrServicePort() const { return m_file.ReadInt(L"QOLT", L"PORT", 8000); }
