// The library's exports: thin layers over the disk table; none lets an exception out.
#include "vaultkeep.h"
#include <cwctype>
#include "cidiskctrl.h"
#include "civaultkeepapp.h"
#include "diskconfig.h"
#include "dlgdiskmanage.h"
#include "dlgdiskpanel.h"
#include "exportguard.h"
#include "langtable.h"
#include "moduleactivation.h"
#include "vaultkeepres.h"

int VAULTKEEP_API VAULTKEEP_Initialize(const wchar_t* appFolder, const wchar_t* settingsPath, int mapNetDisks)
try {
    CIVaultkeepApp::Get().Initialize(appFolder, settingsPath, mapNetDisks);
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_UnInitialize(void)
try {
    CIVaultkeepApp::Get().UnInitialize();
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_SetLanguage(const wchar_t* fileName)
try {
    CIVaultkeepApp::Get().SetLanguage(fileName);
    // An open management dialog changes its texts at once. Panels made by VAULTKEEP_ShowDiskManage
    // are not registered with Running and are not reached here.
    if (CDlgDiskManage* running = CDlgDiskManage::Running())
        running->SetTexts();
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_SetAppTitle(const wchar_t* title)
try {
    CIVaultkeepApp::Get().SetAppTitle(title);
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_DiskManage(int, HWND* dialog)
try {
    // Declared before the dialog, so it is destroyed after it and covers the whole modal run.
    CModuleActivation activation;
    CDlgDiskManage manage(dialog);
    // DoModal returns when the dialog closes, and -1 means it could not be shown. Saving and
    // cancelling both give VAULTKEEP_OK.
    return manage.DoModal() == -1 ? VAULTKEEP_FAILED : VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_FAILED)

int VAULTKEEP_API VAULTKEEP_ShowDiskManage(HWND parent, HWND* panelHandle)
try {
    if (!parent || !::IsWindow(parent))
        return VAULTKEEP_FAILED;
    CModuleActivation activation;
    CDlgDiskPanel* panel = new CDlgDiskPanel();
    // Auto-delete is still off at this point, so a panel whose window could not be made is freed
    // here.
    if (!panel->Create(IDD_DISK_PANEL, CWnd::FromHandle(parent))) {
        delete panel;
        return VAULTKEEP_FAILED;
    }
    // From here the panel frees itself when its window goes, and nobody else may delete it.
    // Switched on before Create, it could lead to a second delete on the failure path.
    panel->SetAutoDelete(true);
    ::SetDlgItemTextW(panel->m_hWnd, IDC_PANEL_GROUP, CLangTable::GetInstance()->GetString(IDS_DISK_MANAGE).c_str());
    // The panel is fitted to the parent's client area once; a later change of the parent's size is
    // not followed here.
    RECT client = {};
    ::GetClientRect(parent, &client);
    ::MoveWindow(panel->m_hWnd, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    panel->ShowWindow(SW_SHOW);
    // VAULTKEEP_SaveDiskConfig takes this handle to find the panel again.
    if (panelHandle)
        *panelHandle = panel->m_hWnd;
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_FAILED)

int VAULTKEEP_API VAULTKEEP_SaveDiskConfig(HWND panelHandle)
try {
    CDlgDiskPanel* panel = CDlgDiskPanel::FromLiveHandle(panelHandle);
    // An unknown handle gives VAULTKEEP_FAILED without calling Save, the same code as for input
    // that Save refused.
    return panel && panel->Save() ? VAULTKEEP_OK : VAULTKEEP_FAILED;
}
VX_EXPORT_CATCH(VAULTKEEP_FAILED)

int VAULTKEEP_API VAULTKEEP_GetValidDisk(int, wchar_t preferred, wchar_t* letter)
try {
    wchar_t chosen = 0;
    // The caller's letter is written only on success. A null pointer is accepted and merely asks
    // whether there is a valid disk.
    if (!CIDiskCtrl::Instance()->GetFirstValidDisk(preferred, chosen))
        return VAULTKEEP_FAILED;
    if (letter)
        *letter = chosen;
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_FAILED)

int VAULTKEEP_API VAULTKEEP_AlterDiskCount(wchar_t letter, int add)
try {
    CIDiskCtrl::Instance()->AlterDiskCount(letter, add);
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_SetDiskUseCount(int* counts, int count, unsigned short first)
try {
    // The first drive letter arrives as a 16-bit number, the size of wchar_t on Windows: 67 is C.
    CIDiskCtrl::Instance()->SetDiskUseCount(counts, count, static_cast<wchar_t>(first));
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_IsDiskFull(wchar_t letter)
try {
    // The table's answer is returned as it is, not as a VAULTKEEP status code.
    return CIDiskCtrl::Instance()->IsDiskFull(letter);
}
VX_EXPORT_CATCH(0)

int VAULTKEEP_API VAULTKEEP_IsDiskWrite(wchar_t letter)
try {
    return CIDiskCtrl::Instance()->IsDiskWrite(letter);
}
VX_EXPORT_CATCH(1)

int VAULTKEEP_API VAULTKEEP_GetAllDiskInfo(DISKINFO* records, int* count)
try {
    CIDiskCtrl::Instance()->GetAllDiskInfo(records, count);
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_GetAllTheDiskInfo(DISKINFO* records)
try {
    CIDiskCtrl::Instance()->GetAllTheDiskInfo(records);
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_SetDelPath(const wchar_t* folder)
try {
    return CIDiskCtrl::Instance()->SetDelPath(folder) ? VAULTKEEP_OK : VAULTKEEP_FAILED;
}
VX_EXPORT_CATCH(VAULTKEEP_FAILED)

int VAULTKEEP_API VAULTKEEP_GetDiskNoSpaceOperateType(int* value)
try {
    // Any non-zero setting is reported as 1.
    if (value)
        *value = CIDiskCtrl::Instance()->GetAutoDelete() ? 1 : 0;
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_SetDiskNoSpaceOperateType(int value)
try {
    // A non-zero value is only stored here and comes into force when ReadSettings next loads it.
    CDiskConfig::WriteInt(L"AUTODEL", value);
    // Turning deletion off must not leave it running until the next start.
    if (value == 0)
        CIDiskCtrl::Instance()->SetAutoDelete(0);
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_GetReservedSpace(int* value)
try {
    // Reports the reserve in force in the table, which can differ from one just stored by
    // VAULTKEEP_SetReservedSpace.
    if (value)
        *value = static_cast<int>(CIDiskCtrl::Instance()->GetReserve());
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_OK)

int VAULTKEEP_API VAULTKEEP_SetReservedSpace(int value)
try {
    CIDiskCtrl* ctrl = CIDiskCtrl::Instance();
    // The range check sees the signed value before the cast, which would turn -1 into 4294967295.
    // Unlike the panel's Save, a reserve that deletion cannot make room for is refused without
    // asking.
    if (!ctrl->IsReserveInRange(value) || !ctrl->CanFreeForReserve(static_cast<uint32_t>(value)))
        return VAULTKEEP_FAILED;
    // Only the file changes; the table keeps its present reserve until the settings are read again
    // at the next initialization.
    CDiskConfig::WriteInt(L"LEFTSIZE", value);
    return VAULTKEEP_OK;
}
VX_EXPORT_CATCH(VAULTKEEP_FAILED)
