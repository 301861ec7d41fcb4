#include "devices/devtreehost.h"
#include "core/dragdata.h"
#include "events/eventrecordpool.h"
#include "langtable.h"
#include "devices/pollgroup.h"
#include "devices/pollgroupstore.h"

namespace {
const CDevTreeHost* g_pHost = nullptr;
const int kOpenedAlready = 16047;

// The language text with its first "%d" replaced by the number; the text comes from a file, so it
// is never used as a format.
CString WithWindowNumber(const CString& text, int number)
{
    wchar_t digits[16];
    _snwprintf(digits, 16, L"%d", number);
    digits[15] = 0;
    int at = text.Find(L"%d");
    if (at < 0)
        return text;
    return text.Left(at) + digits + text.Mid(at + 2);
}
}

void OpenChannelInGrid(int deviceId, int channel, int mainStream, const std::function<void(const CString&)>& tell,
                       const std::function<INT_PTR()>& prompt)
{
    const CDevTreeHost& host = CDevTreeHost::Get();
    CVideoGridOps* grid = host.GetVideoGrid();
    if (!grid)
        return;
    int window = grid->FindChannelWindow(deviceId, channel, mainStream);
    if (window > 0) {
        tell(WithWindowNumber(CString(CLangTable::GetInstance()->GetString(kOpenedAlready)), window));
        return;
    }
    if (grid->OpenInFreeWindow(deviceId, channel, mainStream))
        return;
    if (host.GetPreviewCoverTip()) {
        if (prompt() == IDOK)
            grid->OpenInActiveWindow(deviceId, channel, mainStream);
    } else if (host.GetPreviewCover()) {
        grid->OpenInActiveWindow(deviceId, channel, mainStream);
    }
}

CDevTreeHost::~CDevTreeHost() = default;

bool CDevTreeHost::HasRight(int) const { return false; }
bool CDevTreeHost::CheckRight(int rightId) const { return HasRight(rightId); }
bool CDevTreeHost::HasFeature(int) const { return false; }
bool CDevTreeHost::GetDisplayFlag(int) const { return false; }
int CDevTreeHost::GetDragMainStream() const { return 0; }
int CDevTreeHost::GetPreviewCoverTip() const { return 1; }
int CDevTreeHost::GetPreviewCover() const { return 0; }
void CDevTreeHost::SetPreviewCover(int, int) const {}

UINT CDevTreeHost::GetDevChnDragFormat() const { return CDragFormats::GetInstance().GetDevChnDragFormat(); }
UINT CDevTreeHost::GetDevNodeDragFormat() const { return CDragFormats::GetInstance().GetDevNodeDragFormat(); }

CVideoGridOps* CDevTreeHost::GetVideoGrid() const { return nullptr; }
CEventPanelOps* CDevTreeHost::GetEventPanel() const { return nullptr; }
void CDevTreeHost::SetTrackVehicle(int) const {}
void CDevTreeHost::SetRecordSearchVehicle(int, int) const {}
void CDevTreeHost::SetStatusPageDevice(int) const {}
CString CDevTreeHost::GetDeviceValueText(CDevBase*) const { return CString(); }

const CDevTreeHost& CDevTreeHost::Get()
{
    static const CDevTreeHost defaults;
    return g_pHost ? *g_pHost : defaults;
}

void CDevTreeHost::Install(const CDevTreeHost* pHost) { g_pHost = pHost; }

void CEventPanelOps::AddSystemEvent(EventRecord* record) { CEventRecordPool::GetInstance().Release(record); }

EventRecord* MakeSystemEvent(int kind, const CString& text, bool highlight)
{
    EventRecord* record = CEventRecordPool::GetInstance().Take();
    if (!record)
        return nullptr;
    ::GetLocalTime(&record->stTime);
    record->nKind = kind;
    record->strText = text;
    record->nHighlight = highlight ? 1 : 0;
    return record;
}

void AddSystemEventToPanel(int kind, const CString& text, bool highlight)
{
    EventRecord* record = MakeSystemEvent(kind, text, highlight);
    if (!record)
        return;
    if (CEventPanelOps* panel = CDevTreeHost::Get().GetEventPanel())
        panel->AddSystemEvent(record);
    else
        CEventRecordPool::GetInstance().Release(record);
}

bool CDevTreeHost::IsMapLoaded() const { return true; }
void CDevTreeHost::RunAlarmAction(CDevBase*, int) const {}
void CDevTreeHost::RefreshReportDevices() const {}
void CDevTreeHost::ShowPopupNotice(const CString&, const CString&) const {}
void CDevTreeHost::SetAlarmChannelDevices(const char*, int) const {}
HWND CDevTreeHost::GetEventPanelWnd() const { return nullptr; }

void CDevTreeHost::ListPollGroupNames(std::vector<CString>& names) const
{
    CPollGroupStore& store = CPollGroupStore::GetInstance();
    for (int i = 0; i < store.GetGroupCount(); ++i)
        if (CPollGroup* group = store.GetGroup(i))
            names.push_back(group->GetName());
}

void CDevTreeHost::RefillPollGroupTree() const {}
void CDevTreeHost::AddMenuEntries(DevMenuPart, HMENU, int&, CDevBase*, int, int) const {}
bool CDevTreeHost::HasServerSwitch(int) const { return false; }
void CDevTreeHost::SetDragMainStream(int) const {}
void CDevTreeHost::OpenWindow(DevWindow, int, int, int) const {}
bool CDevTreeHost::RunPasswordConfirm(int, int, int, CString&) const { return false; }
bool CDevTreeHost::RunGpsIntervalDlg(int&) const { return false; }
void CDevTreeHost::RunMotionDetect(int, int, const CString&) const {}
void CDevTreeHost::RunStatistics(int, const std::map<int, DevInfoRecord>&) const {}
bool CDevTreeHost::ShowMultiSms(int, CDevBase*) const { return false; }
void CDevTreeHost::SetMultiSmsTarget(CDevBase*, const CString&, const CString&) const {}
bool CDevTreeHost::RunDeviceLogin(CDevBase*, CString&, CString&, bool&) const { return false; }
void CDevTreeHost::RunSmsDevice(CDevBase*, const CString&, const CString&, int) const {}
bool CDevTreeHost::GetSharedLogin(CString&, CString&) const { return false; }
void CDevTreeHost::ShareLogin(const CString&, const CString&) const {}
