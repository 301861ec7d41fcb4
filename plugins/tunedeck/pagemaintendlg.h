#pragma once
#include <string>
#include "configpage.h"
#include "devblocks.h"

// The device's automatic restart, its reset to factory settings and reboot (each after the user
// confirms), and the import and export of its whole configuration as a ".conf" file, which the host's
// file callback carries out.
class CPageMaintenDlg : public CConfigPage {
public:
    CPageMaintenDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;

    const DevMaintainBlock& GetMaintainBlock() const { return m_block; }

    // The hour list's entry of a restart time, and the time of an entry.
    static int HourOfTime(uint32_t seconds) { return static_cast<int>(seconds / 3600); }
    static uint32_t TimeOfHour(int hour) { return static_cast<uint32_t>(hour) * 3600; }
    // "HH:00".
    static std::string HourText(int hour);
    // The export file: the chosen path with ".conf" unless it ends so already, in any case.
    static std::string ExportPath(const std::string& chosen);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableRestart();
    bool Confirm(int langKey);
    void OnReset();
    void OnReboot();
    void OnImport();
    void OnExport();
    // Runs the file dialog; the chosen path (ANSI), empty when cancelled.
    std::string AskConfigFile(int titleId);
    // The host's result (1 done), 0 without a host.
    int HandToHost(int direction, const std::string& path);

    DevMaintainBlock m_block;
};
