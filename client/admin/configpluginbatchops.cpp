/*
 * Forwards the panel's save and page query to the plug-in, answering 0 without one, and runs the
 * batch window modally.
 */
#include "admin/configpluginbatchops.h"
#include "admin/dlgbatchconfig.h"
#include "pluginhost/pluginwrappers.h"

int CConfigPluginBatchOps::SaveLocalCfgFile(LPCWSTR path, int flag)
{
    return m_pPlugin ? m_pPlugin->SaveLocalCfgFile(path, flag) : 0;
}

int CConfigPluginBatchOps::ActivePage() { return m_pPlugin ? m_pPlugin->ActivePage() : 0; }

void CConfigPluginBatchOps::RunBatchConfig(const std::vector<int>& devices, LPCWSTR paramFile, LPCWSTR deviceText)
{
    // Lives on this stack frame, which DoModal holds until the window closes.
    std::vector<int> list = devices;
    CDlgBatchConfig dialog(this, &list, m_pOwner);
    dialog.PrepareParamFile(paramFile, deviceText);
    dialog.DoModal();
}
