/*
 * Keeps one replaceable object for each of four roles (settings, windows, notices, actions) and
 * falls back to a built-in default object while a role has none. Each role's Get reads its pointer
 * at the moment of the call, so an Install shows on the next Get; the combined host's Get instead
 * returns a forwarder that asks the roles again on every call. Opening a channel and posting a
 * system event are built on top and reach the grid, the settings and the event panel through the
 * roles. The four pointers are shared state without a lock.
 */
#include "devices/devtreehost.h"
#include "core/dragdata.h"
#include "events/eventrecordpool.h"
#include "langtable.h"
#include "devices/pollgroup.h"
#include "devices/pollgroupstore.h"

namespace {
// Null means that the role's default object answers. The pointers are borrowed: nothing here
// deletes them, so an owner clears its role before its object dies.
const CDevTreeSettings* g_pSettings = nullptr;
const CDevTreeWindows* g_pWindows = nullptr;
const CDevTreeNotices* g_pNotices = nullptr;
const CDevTreeActions* g_pActions = nullptr;
const int kOpenedAlready = 16047;

// The language text with its first "%d" replaced by the number; the text comes from a file, so it
// is never used as a format.
CString WithWindowNumber(const CString& text, int number)
{
    // A 32-bit int needs at most 12 characters with its terminator (-2147483648), so 16 hold it.
    // The last one is set to zero because _snwprintf writes no terminator when the text fills the
    // buffer.
    wchar_t digits[16];
    _snwprintf(digits, 16, L"%d", number);
    digits[15] = 0;
    int at = text.Find(L"%d");
    if (at < 0)
        return text;
    // The 2 skips the placeholder: for "Shown in %d now" and 3, `at` is 9, Left gives "Shown in ",
    // Mid(11) gives " now", and the result is "Shown in 3 now". A second "%d" would stay as text.
    return text.Left(at) + digits + text.Mid(at + 2);
}
}

// Stops at the first target that applies, and returns nothing, so the caller cannot tell an opened
// channel from a refused one. Both callbacks run inside this call. `tell` must be callable when a
// window already shows the stream, and `prompt` when no window is free and the cover tip is on,
// since calling an empty std::function throws.
void OpenChannelInGrid(int deviceId, int channel, int mainStream, const std::function<void(const CString&)>& tell,
                       const std::function<INT_PTR()>& prompt)
{
    CVideoGridOps* grid = CDevTreeWindows::Get().GetVideoGrid();
    if (!grid)
        return;
    int window = grid->FindChannelWindow(deviceId, channel, mainStream);
    if (window > 0) {
        tell(WithWindowNumber(CString(CLangTable::GetInstance()->GetString(kOpenedAlready)), window));
        return;
    }
    if (grid->OpenInFreeWindow(deviceId, channel, mainStream))
        return;
    const CDevTreeSettings& settings = CDevTreeSettings::Get();
    // The tip setting is read first and hides the cover setting. With the defaults (tip 1, cover
    // 0) the prompt decides; tip 0 with cover 1 replaces the active window without asking; tip 0
    // with cover 0 leaves the grid as it is.
    if (settings.GetPreviewCoverTip()) {
        if (prompt() == IDOK)
            grid->OpenInActiveWindow(deviceId, channel, mainStream);
    } else if (settings.GetPreviewCover()) {
        grid->OpenInActiveWindow(deviceId, channel, mainStream);
    }
}

// A panel that does not override this drops the event but still gives the record back to the pool.
// An override takes over that duty.
void CEventPanelOps::AddSystemEvent(EventRecord* record) { CEventRecordPool::GetInstance().Release(record); }

EventRecord* MakeSystemEvent(int kind, const CString& text, bool highlight)
{
    EventRecord* record = CEventRecordPool::GetInstance().Take();
    if (!record)
        return nullptr;
    ::GetLocalTime(&record->stTime);
    // Together with the time these are the only fields set here; any other field holds what the
    // pool handed out.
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
    // Exactly one branch runs and either one gives the record away, so it must not be read or
    // released after this.
    if (CEventPanelOps* panel = CDevTreeWindows::Get().GetEventPanel())
        panel->AddSystemEvent(record);
    else
        CEventRecordPool::GetInstance().Release(record);
}

CDevTreeSettings::~CDevTreeSettings() = default;
bool CDevTreeSettings::HasRight(int) const { return false; }
// Calls the virtual HasRight, so a role object that overrides only HasRight gets the matching
// answer here too. This version shows the operator no message.
bool CDevTreeSettings::CheckRight(int rightId) const { return HasRight(rightId); }
bool CDevTreeSettings::HasFeature(int) const { return false; }
bool CDevTreeSettings::GetDisplayFlag(int) const { return false; }
bool CDevTreeSettings::HasServerSwitch(int) const { return false; }
int CDevTreeSettings::GetDragMainStream() const { return 0; }
void CDevTreeSettings::SetDragMainStream(int) const {}
int CDevTreeSettings::GetPreviewCoverTip() const { return 1; }
int CDevTreeSettings::GetPreviewCover() const { return 0; }
void CDevTreeSettings::SetPreviewCover(int, int) const {}
UINT CDevTreeSettings::GetDevChnDragFormat() const { return CDragFormats::GetInstance().GetDevChnDragFormat(); }
UINT CDevTreeSettings::GetDevNodeDragFormat() const { return CDragFormats::GetInstance().GetDevNodeDragFormat(); }

// The reference is to the object installed at this moment. Kept across an Install it still names
// the old object, which may be gone by then, so ask again for each use. The default object is
// built on first use and lives until the program ends.
const CDevTreeSettings& CDevTreeSettings::Get()
{
    static const CDevTreeSettings defaults;
    return g_pSettings ? *g_pSettings : defaults;
}

void CDevTreeSettings::Install(const CDevTreeSettings* pSettings) { g_pSettings = pSettings; }

CDevTreeWindows::~CDevTreeWindows() = default;
// Null makes OpenChannelInGrid return before it searches, tells or prompts.
CVideoGridOps* CDevTreeWindows::GetVideoGrid() const { return nullptr; }
CEventPanelOps* CDevTreeWindows::GetEventPanel() const { return nullptr; }
HWND CDevTreeWindows::GetEventPanelWnd() const { return nullptr; }
void CDevTreeWindows::SetTrackVehicle(int) const {}
void CDevTreeWindows::SetRecordSearchVehicle(int, int) const {}
void CDevTreeWindows::SetStatusPageDevice(int) const {}
CString CDevTreeWindows::GetDeviceValueText(CDevBase*) const { return CString(); }
bool CDevTreeWindows::IsMapLoaded() const { return true; }

void CDevTreeWindows::ListPollGroupNames(std::vector<CString>& names) const
{
    CPollGroupStore& store = CPollGroupStore::GetInstance();
    // Null groups are skipped, so a position in `names` is not a store index: with three groups
    // and the middle one null, the third group's name is appended second. Names already in the
    // vector stay.
    for (int i = 0; i < store.GetGroupCount(); ++i)
        if (CPollGroup* group = store.GetGroup(i))
            names.push_back(group->GetName());
}

void CDevTreeWindows::RefillPollGroupTree() const {}

const CDevTreeWindows& CDevTreeWindows::Get()
{
    static const CDevTreeWindows defaults;
    return g_pWindows ? *g_pWindows : defaults;
}

void CDevTreeWindows::Install(const CDevTreeWindows* pWindows) { g_pWindows = pWindows; }

CDevTreeNotices::~CDevTreeNotices() = default;
void CDevTreeNotices::RunAlarmAction(CDevBase*, int) const {}
void CDevTreeNotices::RefreshReportDevices() const {}
void CDevTreeNotices::ShowPopupNotice(const CString&, const CString&) const {}
void CDevTreeNotices::SetAlarmChannelDevices(const char*, int) const {}

const CDevTreeNotices& CDevTreeNotices::Get()
{
    static const CDevTreeNotices defaults;
    return g_pNotices ? *g_pNotices : defaults;
}

void CDevTreeNotices::Install(const CDevTreeNotices* pNotices) { g_pNotices = pNotices; }

CDevTreeActions::~CDevTreeActions() = default;
// Leaves `position` as it was, so the caller's next entry goes where this one would have gone.
void CDevTreeActions::AddMenuEntries(DevMenuPart, HMENU, int&, CDevBase*, int, int) const {}
void CDevTreeActions::OpenWindow(DevWindow, int, int, int) const {}
// False reads as cancelled and `password` stays untouched; the interval and login dialogs below
// treat their arguments the same way.
bool CDevTreeActions::RunPasswordConfirm(int, int, int, CString&) const { return false; }
bool CDevTreeActions::RunGpsIntervalDlg(int&) const { return false; }
void CDevTreeActions::RunMotionDetect(int, int, const CString&) const {}
void CDevTreeActions::RunStatistics(int, const std::map<int, DevInfoRecord>&) const {}
bool CDevTreeActions::ShowMultiSms(int, CDevBase*) const { return false; }
void CDevTreeActions::SetMultiSmsTarget(CDevBase*, const CString&, const CString&) const {}
bool CDevTreeActions::RunDeviceLogin(CDevBase*, CString&, CString&, bool&) const { return false; }
void CDevTreeActions::RunSmsDevice(CDevBase*, const CString&, const CString&, int) const {}
bool CDevTreeActions::GetSharedLogin(CString&, CString&) const { return false; }
void CDevTreeActions::ShareLogin(const CString&, const CString&) const {}

const CDevTreeActions& CDevTreeActions::Get()
{
    static const CDevTreeActions defaults;
    return g_pActions ? *g_pActions : defaults;
}

void CDevTreeActions::Install(const CDevTreeActions* pActions) { g_pActions = pActions; }

namespace {
// The union's answers taken from each role's installed object, so that a caller of CDevTreeHost::Get
// reaches a role installed on its own as well.
class CRoleHost final : public CDevTreeHost {
public:
    // Every virtual method of the four roles needs a forwarder in this class. The roles' methods
    // have bodies, so one left out would still compile and would quietly give the default answer
    // even with a role installed.
    bool HasRight(int rightId) const override { return CDevTreeSettings::Get().HasRight(rightId); }
    bool CheckRight(int rightId) const override { return CDevTreeSettings::Get().CheckRight(rightId); }
    bool HasFeature(int bit) const override { return CDevTreeSettings::Get().HasFeature(bit); }
    bool GetDisplayFlag(int index) const override { return CDevTreeSettings::Get().GetDisplayFlag(index); }
    bool HasServerSwitch(int bit) const override { return CDevTreeSettings::Get().HasServerSwitch(bit); }
    int GetDragMainStream() const override { return CDevTreeSettings::Get().GetDragMainStream(); }
    void SetDragMainStream(int value) const override { CDevTreeSettings::Get().SetDragMainStream(value); }
    int GetPreviewCoverTip() const override { return CDevTreeSettings::Get().GetPreviewCoverTip(); }
    int GetPreviewCover() const override { return CDevTreeSettings::Get().GetPreviewCover(); }
    void SetPreviewCover(int tip, int cover) const override { CDevTreeSettings::Get().SetPreviewCover(tip, cover); }
    UINT GetDevChnDragFormat() const override { return CDevTreeSettings::Get().GetDevChnDragFormat(); }
    UINT GetDevNodeDragFormat() const override { return CDevTreeSettings::Get().GetDevNodeDragFormat(); }

    CVideoGridOps* GetVideoGrid() const override { return CDevTreeWindows::Get().GetVideoGrid(); }
    CEventPanelOps* GetEventPanel() const override { return CDevTreeWindows::Get().GetEventPanel(); }
    HWND GetEventPanelWnd() const override { return CDevTreeWindows::Get().GetEventPanelWnd(); }
    void SetTrackVehicle(int deviceId) const override { CDevTreeWindows::Get().SetTrackVehicle(deviceId); }
    void SetRecordSearchVehicle(int deviceId, int channel) const override
    {
        CDevTreeWindows::Get().SetRecordSearchVehicle(deviceId, channel);
    }
    void SetStatusPageDevice(int deviceId) const override { CDevTreeWindows::Get().SetStatusPageDevice(deviceId); }
    CString GetDeviceValueText(CDevBase* device) const override
    {
        return CDevTreeWindows::Get().GetDeviceValueText(device);
    }
    bool IsMapLoaded() const override { return CDevTreeWindows::Get().IsMapLoaded(); }
    void ListPollGroupNames(std::vector<CString>& names) const override
    {
        CDevTreeWindows::Get().ListPollGroupNames(names);
    }
    void RefillPollGroupTree() const override { CDevTreeWindows::Get().RefillPollGroupTree(); }

    void RunAlarmAction(CDevBase* device, int online) const override
    {
        CDevTreeNotices::Get().RunAlarmAction(device, online);
    }
    void RefreshReportDevices() const override { CDevTreeNotices::Get().RefreshReportDevices(); }
    void ShowPopupNotice(const CString& title, const CString& text) const override
    {
        CDevTreeNotices::Get().ShowPopupNotice(title, text);
    }
    void SetAlarmChannelDevices(const char* numbers, int count) const override
    {
        CDevTreeNotices::Get().SetAlarmChannelDevices(numbers, count);
    }

    // `position` goes on by reference, so what the installed role adds to it reaches the caller.
    // The default arguments stay with the role's declaration, and all six values are passed on
    // explicitly.
    void AddMenuEntries(DevMenuPart part, HMENU menu, int& position, CDevBase* device, int channel,
                        int value) const override
    {
        CDevTreeActions::Get().AddMenuEntries(part, menu, position, device, channel, value);
    }
    void OpenWindow(DevWindow window, int a, int b, int c) const override
    {
        CDevTreeActions::Get().OpenWindow(window, a, b, c);
    }
    bool RunPasswordConfirm(int kind, int parameter, int deviceId, CString& password) const override
    {
        return CDevTreeActions::Get().RunPasswordConfirm(kind, parameter, deviceId, password);
    }
    bool RunGpsIntervalDlg(int& interval) const override { return CDevTreeActions::Get().RunGpsIntervalDlg(interval); }
    void RunMotionDetect(int deviceId, int channel, const CString& snapshotPath) const override
    {
        CDevTreeActions::Get().RunMotionDetect(deviceId, channel, snapshotPath);
    }
    void RunStatistics(int command, const std::map<int, DevInfoRecord>& devices) const override
    {
        CDevTreeActions::Get().RunStatistics(command, devices);
    }
    bool ShowMultiSms(int variant, CDevBase* device) const override
    {
        return CDevTreeActions::Get().ShowMultiSms(variant, device);
    }
    void SetMultiSmsTarget(CDevBase* device, const CString& user, const CString& password) const override
    {
        CDevTreeActions::Get().SetMultiSmsTarget(device, user, password);
    }
    bool RunDeviceLogin(CDevBase* device, CString& user, CString& password, bool& applyToAll) const override
    {
        return CDevTreeActions::Get().RunDeviceLogin(device, user, password, applyToAll);
    }
    void RunSmsDevice(CDevBase* device, const CString& user, const CString& password, int variant) const override
    {
        CDevTreeActions::Get().RunSmsDevice(device, user, password, variant);
    }
    bool GetSharedLogin(CString& user, CString& password) const override
    {
        return CDevTreeActions::Get().GetSharedLogin(user, password);
    }
    void ShareLogin(const CString& user, const CString& password) const override
    {
        CDevTreeActions::Get().ShareLogin(user, password);
    }
};
}

CDevTreeHost::~CDevTreeHost() = default;

// Returns the forwarder, not the object given to Install, so a cast to the program's own host
// class would fail. Unlike a role's reference, this one may be kept, because it looks the role up
// on each call.
const CDevTreeHost& CDevTreeHost::Get()
{
    static const CRoleHost roles;
    return roles;
}

// Never pass the object from Get here: each role would then forward to itself without end.
// Converting to a virtual base reads the object, so a non-null host must already be constructed;
// null converts to null and clears all four roles.
void CDevTreeHost::Install(const CDevTreeHost* pHost)
{
    CDevTreeSettings::Install(pHost);
    CDevTreeWindows::Install(pHost);
    CDevTreeNotices::Install(pHost);
    CDevTreeActions::Install(pHost);
}
