/*
 * Hosts a plug-in panel inside a main window page, from loading the library to closing it.
 * OnInitDialog loads the plug-in that the derived page chooses, opens its window under the dialog
 * and fits it; each later resize fits it again. OnDestroy takes the same steps back in reverse.
 * The plug-in pointer and its window handle are separate states: a loaded plug-in may have no
 * window, and the code that needs the window tests the handle. The report page also copies the
 * device store's records into its plug-in on request.
 */
#include "pluginhost/pluginhostdlg.h"
#include <vector>
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "core/langconfig.h"
#include "paths.h"
#include "pluginhost/pluginhostres.h"
#include "core/recordhelpers.h"
#include "core/useroptions.h"

CPluginHostDlg::CPluginHostDlg(UINT templateId, int frameId, CWnd* pParent)
    : CDialog(templateId, pParent), m_nFrameId(frameId), m_hPluginWnd(nullptr)
{
}

CPluginHostDlg::~CPluginHostDlg() = default;

BOOL CPluginHostDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (LoadPlugin())
        FitToHost();
    return TRUE;
}

bool CPluginHostDlg::LoadPlugin()
{
    // A plug-in that loaded earlier is kept, and the answer then depends on whether its window
    // opened.
    if (m_pPlugin)
        return m_hPluginWnd != nullptr;
    LPCWSTR file = nullptr;
    LPCWSTR dataFolder = nullptr;
    if (!ChooseLibrary(file, dataFolder))
        return false;
    const LPCWSTR folder = GetPluginFolder();
    wchar_t path[MAX_PATH] = {};
    _snwprintf(path, MAX_PATH - 1, L"%s%s", folder, file);
    if (!FileExists(path))
        return false;
    // Held locally until Load succeeds, so a failed load leaves m_pPlugin empty and a later call
    // starts over.
    std::unique_ptr<CPanelPlugin> plugin(MakePlugin());
    if (plugin->Load(path) != 0)
        return false;
    m_pPlugin = std::move(plugin);
    m_pPlugin->Initialize();
    wchar_t langPath[MAX_PATH * 2] = {};
    _snwprintf(langPath, MAX_PATH * 2 - 1, L"%s%s%s", folder, dataFolder,
               static_cast<LPCWSTR>(CLangConfig::GetInstance().GetLanguageName()));
    // The language path goes in before OpenHandle, so the plug-in already has it when it builds
    // its window.
    m_pPlugin->SetLangPath(langPath);
    // A plug-in without the OpenHandle export gives 1 here and is treated like one that failed.
    // The handle is cleared whatever the call left in it, because the other methods take a
    // non-null handle as an open window.
    if (m_pPlugin->OpenHandle(m_hWnd, &m_hPluginWnd) != 0)
        m_hPluginWnd = nullptr;
    return true;
}

void CPluginHostDlg::FitToHost()
{
    CWnd* frame = GetDlgItem(m_nFrameId);
    // Size messages can arrive before the plug-in is loaded or after it is gone; they end here.
    if (!frame || !m_hPluginWnd || !m_pPlugin)
        return;
    RECT client = {};
    GetClientRect(&client);
    // MoveWnd receives no rectangle, only the plug-in's handle, so the frame control must have its
    // new size before that call.
    frame->MoveWindow(client, TRUE);
    m_pPlugin->MoveWnd(m_hPluginWnd);
}

void CPluginHostDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    FitToHost();
}

void CPluginHostDlg::OnDestroy()
{
    CDialog::OnDestroy();
    if (!m_pPlugin)
        return;
    // The window is closed while the plug-in is still initialised, and the library goes last,
    // because both calls run code inside it.
    if (m_hPluginWnd)
        m_pPlugin->CloseHandle(m_hPluginWnd);
    m_hPluginWnd = nullptr;
    m_pPlugin->UnInitialize();
    m_pPlugin.reset();
}

CReportHostDlg::CReportHostDlg(CWnd* pParent) : CPluginHostDlg(IDD_REPORT_HOST, IDC_REPORT_HOST_FRAME, pParent) {}

bool CReportHostDlg::ChooseLibrary(LPCWSTR& file, LPCWSTR& dataFolder) const
{
    const CFeatureBits& bits = CFeatureBits::GetInstance();
    // The first matching bit wins: with both the standard and the station bit set, the standard
    // library is loaded. With none of the three set the page stays empty.
    if (bits.HasFeature(FeatureBit::kStandardEdition)) {
        file = L"tallybook.dll";
        dataFolder = L"plugin/Report/";
    } else if (bits.HasFeature(FeatureBit::kStationEdition)) {
        file = L"tallybook_station.dll";
        dataFolder = L"plugin/Report_station/";
    } else if (bits.HasFeature(FeatureBit::kSeashipEdition)) {
        file = L"tallybook_seaship.dll";
        dataFolder = L"plugin/Report_seaship/";
    } else {
        return false;
    }
    return true;
}

void CReportHostDlg::RefreshDevices()
{
    // A plug-in without a window has no list to fill.
    CReportPlugin* plugin = GetPlugin();
    if (!plugin || !GetHandle())
        return;
    // A plug-in told the session's encoding reads the texts as the store keeps them, a UTF-8 name whole;
    // one without that export reads the ANSI code page, which cannot spell every name.
    const bool utf8 = IsDeviceTextUtf8();
    // Conversion is needed only when a UTF-8 session meets a plug-in that did not accept the
    // setting. A missing export gives 1, so UTF-8 then converts; in an ANSI session the second
    // operand is false and the records go over unchanged.
    const bool toAnsi = plugin->SetCharSet(utf8 ? 1 : 0) != 0 && utf8;
    DevObjectMap devices;
    CDevStore& store = CDevStore::GetInstance();
    // The lock covers the collecting and the copying, since the map leads to the store's own
    // device objects. It is released before SetDevList, so the plug-in works on copies and does
    // not run under the store's lock.
    store.Lock();
    store.CollectDeviceObjects(devices, DEV_ONLINE_MASK_ONLINE | DEV_ONLINE_MASK_OFFLINE, DEV_MASK_ALL, 17);
    std::vector<DevInfoRecord> records;
    records.reserve(devices.size());
    for (const auto& entry : devices) {
        const DevInfoRecord* source = entry.second->GetDeviceInfo();
        if (!source)
            continue;
        // The copy is made first and then converted in place, which leaves the store's record in
        // its own encoding.
        records.push_back(*source);
        if (toAnsi)
            ConvertDeviceInfoToAnsi(&records.back(), source);
    }
    store.Unlock();
    plugin->SetDevList(GetHandle(), records.empty() ? nullptr : records.data(), static_cast<int>(records.size()));
}

// No BeginPaint is called here, so the update region must be cleared by hand; otherwise Windows
// would keep sending WM_PAINT.
void CReportHostDlg::OnPaint()
{
    // The plug-in's child window paints itself.
    ::ValidateRect(m_hWnd, nullptr);
}

CRfidHostDlg::CRfidHostDlg(CWnd* pParent) : CPluginHostDlg(IDD_RFID_HOST, IDC_RFID_HOST_FRAME, pParent) {}

bool CRfidHostDlg::ChooseLibrary(LPCWSTR& file, LPCWSTR& dataFolder) const
{
    file = L"cardtrace.dll";
    dataFolder = L"StudentMgr/";
    return true;
}
