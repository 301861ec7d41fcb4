#pragma once
#include <windows.h>
#include <vector>
#include "devices/dlgdevselecttree.h"

class CConfigPlugin;

// The device selection's way to a batch configuration, over a device's configuration panel plug-in:
// the panel's save and page test, and the batch window run modally over `owner`. Main thread.
class CConfigPluginBatchOps : public CBatchConfigOps {
public:
    CConfigPluginBatchOps(CConfigPlugin* plugin, CWnd* owner) : m_pPlugin(plugin), m_pOwner(owner) {}

    int SaveLocalCfgFile(LPCWSTR path, int flag) override;
    int ActivePage() override;
    // The batch window for a copy of the devices (its own list to add to and take from).
    void RunBatchConfig(const std::vector<int>& devices, LPCWSTR paramFile, LPCWSTR deviceText) override;

private:
    CConfigPlugin* m_pPlugin;
    CWnd* m_pOwner;
};
