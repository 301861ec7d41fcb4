/*
 * Plays one device channel in a video cell and keeps the device, channel and stream flag after the
 * channel closes, so that Reopen can start it again. Opening goes through StartLive, which checks
 * the device store before handing over to the base class. Where SetRememberPlace has set a path,
 * SaveLast writes the three values on Open and ClearRemembered, and LoadLast reads them back, so
 * the path has to be set before loading.
 */
#include "video/live/livecell.h"
#include <cstdio>
#include "devices/devstore.h"
#include "core/langtext.h"
#include "video/live/livesessionregistry.h"
#include "video/live/realtimesessionregistry.h"
#include "textconv.h"
#include "timeutil.h"
#include "video/core/videocommands.h"
#include "video/core/videoservices.h"

namespace {
// The wait cursor while a channel opens; the previous one comes back after.
class CWaitCursorScope {
public:
    CWaitCursorScope() : m_hOld(SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)))) {}
    ~CWaitCursorScope() { SetCursor(m_hOld); }

private:
    HCURSOR m_hOld;
};

// Gives back only yes or no, so no device pointer is used outside the store's lock.
bool DeviceKnown(int deviceId)
{
    CDevStore& store = CDevStore::GetInstance();
    CAutoLock guard(store.GetLock());
    return store.FindById(deviceId) != nullptr;
}

std::string AnsiPath(const wchar_t* path)
{
    if (!path)
        return std::string();
    char buffer[MAX_PATH * 2] = {};
    WideToAnsi(path, buffer, sizeof(buffer));
    buffer[sizeof(buffer) - 1] = 0;
    return buffer;
}
}

CLiveCell::CLiveCell()
    : m_nDevId(0), m_nChannel(0), m_nMainStream(0), m_nOpen(0), m_nOwnWaitKeyFrame(0), m_dwOpenTick(0)
{
}

CLiveCell::~CLiveCell() {}

void CLiveCell::SetRememberPlace(int paneKind, int paneNumber, int windowIndex)
{
    // Cleared before any test: with an empty path LoadLast and SaveLast do nothing, which is how
    // other pane kinds and a missing user folder turn remembering off.
    m_strLastPath.clear();
    if (paneKind != 0)
        return;
    std::wstring folder = CVideoServices::Get().GetUserFolder().GetString();
    if (folder.empty())
        return;
    if (folder.back() != L'\\')
        folder += L'\\';
    wchar_t name[40];
    // Window numbers in the name count from 1: pane 2 with window index 0 gives "real_2_1".
    _snwprintf(name, 40, L"real_%d_%d", paneNumber, windowIndex + 1);
    name[39] = 0;
    m_strLastPath = folder + name;
}

int CLiveCell::Open(int deviceId, int channel, int mainStream)
{
    if (m_nOpen && m_nDevId == deviceId && m_nChannel == channel)
        return 1;
    // The old channel has to go first, because StartLive answers 1 without starting anything while
    // the cell is open.
    CloseChannel();
    {
        CWaitCursorScope wait;
        // The flag and the stream number run opposite ways: flag 1 (main) becomes stream 0, flag 0
        // becomes stream 1.
        m_nOpen = StartLive(deviceId, channel, mainStream ? 0 : 1);
    }
    // Stored even when the start failed, so that Reopen can try the same channel later.
    m_nDevId = deviceId;
    m_nChannel = channel;
    m_nMainStream = mainStream;
    SaveLast();
    StampOpenTick();
    return m_nOpen;
}

int CLiveCell::Reopen()
{
    {
        CWaitCursorScope wait;
        m_nOpen = StartLive(m_nDevId, m_nChannel, StreamType());
    }
    StampOpenTick();
    return m_nOpen;
}

int CLiveCell::StartLive(int deviceId, int channel, int streamType)
{
    int ownId;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device)
            return 0;
        // The id is copied out so that the store's lock is let go before the stream starts.
        ownId = device->GetId();
    }
    if (IsOpen())
        return 1;
    return CVideoCell::StartLive(ownId, channel, streamType);
}

int CLiveCell::CloseChannel()
{
    if (!m_nOpen)
        return 0;
    // The device, channel and stream flag stay as they are; only ClearRemembered wipes the pair.
    CloseLive();
    m_nOpen = 0;
    m_nSound = 0;
    return 1;
}

int CLiveCell::Close()
{
    CloseChannel();
    return 1;
}

void CLiveCell::Forget(int deviceId, int channel)
{
    // A cell that still plays the pair (another window opened its other stream) keeps it: its title,
    // recording, PTZ, talk, sound and flow rate all go by this device.
    if (deviceId == m_nDevId && channel == m_nChannel && !m_nOpen)
        ClearRemembered();
}

void CLiveCell::ClearRemembered()
{
    m_nDevId = 0;
    m_nChannel = 0;
    // Writes the zero pair over the saved one, so that the cleared channel does not come back with
    // the next LoadLast.
    SaveLast();
    UpdateTitle();
}

void CLiveCell::UpdateTitle() { SetChannelTitle(m_nDevId, m_nChannel, nullptr); }

void CLiveCell::LoadLast()
{
    if (m_strLastPath.empty())
        return;
    FILE* file = _wfopen(m_strLastPath.c_str(), L"rb");
    if (!file)
        return;
    int32_t values[3] = {};
    size_t read = fread(values, 1, sizeof(values), file);
    fclose(file);
    // A short file or a device the store does not know leaves the present values alone, so this is
    // useful only once the devices are in the store.
    if (read == sizeof(values) && DeviceKnown(values[0])) {
        m_nDevId = values[0];
        m_nChannel = values[1];
        m_nMainStream = values[2];
    }
}

void CLiveCell::SaveLast()
{
    if (m_strLastPath.empty())
        return;
    FILE* file = _wfopen(m_strLastPath.c_str(), L"wb");
    if (!file)
        return;
    int32_t values[3] = {m_nDevId, m_nChannel, m_nMainStream};
    fwrite(values, 1, sizeof(values), file);
    fclose(file);
}

bool CLiveCell::HasDevice() { return DeviceKnown(m_nDevId); }

int CLiveCell::GetDeviceChannel(int* deviceId, int* channel)
{
    if (deviceId)
        *deviceId = m_nDevId;
    if (channel)
        *channel = m_nChannel;
    return 1;
}

int CLiveCell::GetFlowRate(int* rate)
{
    return CLiveSessionRegistry::GetInstance().GetFlowRate(m_nDevId, m_nChannel, StreamType(), rate);
}

uint32_t CLiveCell::StampOpenTick()
{
    m_dwOpenTick = GetTickNow();
    return m_dwOpenTick;
}

int CLiveCell::IsRecording()
{
    return CRealtimeSessionRegistry::GetInstance().Contains(m_nDevId, m_nChannel, m_nMainStream);
}

int CLiveCell::CaptureBMP(const wchar_t* path)
{
    std::string ansi = AnsiPath(path);
    CAutoLock guard(&m_cellLock);
    // The codec answers 0 for success, which becomes 1 here. A null path is passed on as null, not
    // as the empty text AnsiPath makes of it.
    return FRAMECODEC_CaptureBMP(m_hPlay, path ? ansi.c_str() : nullptr) == 0 ? 1 : 0;
}

int CLiveCell::CaptureJPEG(const wchar_t* path)
{
    std::string ansi = AnsiPath(path);
    CAutoLock guard(&m_cellLock);
    return FRAMECODEC_CaptureJPEG(m_hPlay, path ? ansi.c_str() : nullptr) == 0 ? 1 : 0;
}

void CLiveCell::AppendMenuItems(HMENU menu, int& position)
{
    // A closed cell adds nothing. Otherwise position moves past each item inserted, so the caller
    // can go on from there.
    if (!m_nOpen)
        return;
    InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_CLOSE, LangText(16008).GetString());
    AppendSoundMenuItem(menu, position);
    CVideoServices::Get().AddChannelMenuItems(menu, position, m_nDevId, m_nChannel, m_nMainStream);
    InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_DEV_CAPTURE, LangText(16045).GetString());
    InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}
