/*
 * Cycles one video cell through a list of device and channel pairs. Loading stores the pairs and
 * the group name, then starts a thread whose loop closes the old stream, picks the next pair,
 * opens it and waits out the dwell time. The list lock guards the pairs, and also the next index
 * and the removal flag while the thread runs, so the list can be edited during a tour. Stopping
 * joins the thread before it closes the stream, and clears the name, so another tour needs a fresh
 * load.
 */
#include "video/live/tourcell.h"
#include "core/langtext.h"
#include "devices/pollgroupstore.h"
#include "textconv.h"
#include "timeutil.h"
#include "video/core/videocommands.h"
#include "video/core/videoservices.h"

namespace {
constexpr DWORD kEmptyListWaitMs = 200;
constexpr DWORD kDwellStepMs = 1000;
constexpr size_t kGroupChars = 31;
}

CTourCell::CTourCell()
    : m_nCurDevId(0), m_nCurChannel(0), m_nRunning(0), m_nNextIndex(0), m_nPairRemoved(0), m_nEmptyTitle(0)
{
}

// The base destructor does not close the stream, and the thread works on this object, so both must
// end here, while the members still exist.
CTourCell::~CTourCell() { Stop(); }

int CTourCell::LoadGroup(const wchar_t* groupName)
{
    std::vector<Pair> pairs;
    // A name the store does not know gives an empty list; the tour still starts and shows the
    // group's title until pairs are added.
    if (CPollGroup* group = CPollGroupStore::GetInstance().FindByName(groupName ? groupName : L""))
        for (const PollEntry& entry : group->GetEntries())
            pairs.push_back({entry.first, entry.second});
    return LoadPairs(groupName, pairs);
}

int CTourCell::LoadPairs(const wchar_t* groupName, const std::vector<Pair>& pairs)
{
    {
        CAutoLock guard(&m_listLock);
        m_pairs = pairs;
    }
    m_strGroup = std::wstring(groupName ? groupName : L"").substr(0, kGroupChars);
    Start();
    return 1;
}

int CTourCell::Start()
{
    if (m_nRunning || m_strGroup.empty())
        return 0;
    m_nRunning = 1;
    m_nNextIndex = 0;
    m_nPairRemoved = 0;
    m_thread.Start(TourThread, this);
    return 1;
}

int CTourCell::Stop()
{
    if (!m_nRunning)
        return 0;
    m_thread.Stop(INFINITE);
    CloseLive();
    m_nRunning = 0;
    m_strGroup.clear();
    return 1;
}

int CTourCell::Close()
{
    Stop();
    return 1;
}

void CTourCell::AddPair(const Pair& pair, const wchar_t* groupName)
{
    if (!IsGroup(groupName))
        return;
    CAutoLock guard(&m_listLock);
    m_pairs.push_back(pair);
}

void CTourCell::RemovePair(int index, const wchar_t* groupName)
{
    if (!IsGroup(groupName))
        return;
    CAutoLock guard(&m_listLock);
    if (index < 0 || index >= static_cast<int>(m_pairs.size()))
        return;
    m_pairs.erase(m_pairs.begin() + index);
    // With A, B, C and B on screen, the next index is 2. Removing B makes it 1, where C now
    // stands; removing A also makes it 1, again C. Removing C leaves it at 2, which RunTour wraps
    // to 0.
    if (m_nNextIndex == index + 1) {
        // The pair on screen went: the tour moves on at its next step.
        m_nNextIndex = index;
        m_nPairRemoved = 1;
    } else if (index < m_nNextIndex) {
        // Keeps the pair after the one on screen next, instead of skipping it.
        --m_nNextIndex;
    }
}

bool CTourCell::IsGroup(const wchar_t* name) const
{
    // Names are compared on their first 31 characters, as stored, so a longer name still matches.
    // After Stop nothing matches, and AddPair and RemovePair do nothing.
    return name && !m_strGroup.empty() && m_strGroup == std::wstring(name).substr(0, kGroupChars);
}

bool CTourCell::IsGroupEmpty(const wchar_t* name) const
{
    CPollGroup* group = CPollGroupStore::GetInstance().FindByName(name ? name : L"");
    return !group || group->GetCount() == 0;
}

int CTourCell::GetPairCount()
{
    CAutoLock guard(&m_listLock);
    return static_cast<int>(m_pairs.size());
}

int CTourCell::GetDeviceChannel(int* deviceId, int* channel)
{
    if (deviceId)
        *deviceId = m_nCurDevId;
    if (channel)
        *channel = m_nCurChannel;
    return 1;
}

int CTourCell::CaptureBMP(const wchar_t* path)
{
    char ansi[MAX_PATH * 2] = {};
    if (path)
        WideToAnsi(path, ansi, sizeof(ansi));
    ansi[sizeof(ansi) - 1] = 0;
    CAutoLock guard(&m_cellLock);
    return FRAMECODEC_CaptureBMP(m_hPlay, path ? ansi : nullptr) == 0 ? 1 : 0;
}

void CTourCell::AppendMenuItems(HMENU menu, int& position)
{
    if (m_nRunning) {
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_TOGGLE, LangText(16010).GetString());
        AppendSoundMenuItem(menu, position);
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_DEV_CAPTURE, LangText(16013).GetString());
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    } else if (!m_strGroup.empty()) {
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_TOGGLE, LangText(16009).GetString());
    }
}

void CTourCell::AppendTourMenuItem(HMENU menu, int& position)
{
    if (m_nRunning)
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_TOGGLE, LangText(16010).GetString());
    else if (!m_strGroup.empty())
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_TOGGLE, LangText(16009).GetString());
}

uint32_t CTourCell::TourThread(void* self)
{
    static_cast<CTourCell*>(self)->RunTour();
    return 0;
}

void CTourCell::RunTour()
{
    HANDLE stop = m_thread.GetStopEvent();
    std::wstring group = m_strGroup;
    while (WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) {
        // StartLive returns early while a handle is open, so the old stream must go first.
        CloseLive();
        m_nLiveDevId = 0;
        m_nLiveChannel = 0;
        Pair pair;
        {
            CAutoLock guard(&m_listLock);
            if (m_pairs.empty()) {
                WaitForSingleObject(stop, kEmptyListWaitMs);
                if (!m_nEmptyTitle) {
                    SetTourTitle(group.c_str());
                    m_nEmptyTitle = 1;
                }
                continue;
            }
            if (m_nNextIndex < 0 || m_nNextIndex >= static_cast<int>(m_pairs.size()))
                m_nNextIndex = 0;
            // Cleared under the same lock as the choice of pair, so a later removal counts against
            // the new one.
            m_nPairRemoved = 0;
            pair = m_pairs[m_nNextIndex++];
        }
        m_nCurDevId = pair.nDevId;
        m_nCurChannel = pair.nChannel;
        // The live members name the pair the cell attaches under, so its close detaches from it.
        m_nLiveDevId = pair.nDevId;
        m_nLiveChannel = pair.nChannel;
        StartLive(pair.nDevId, pair.nChannel, 1);
        SetChannelTitle(pair.nDevId, pair.nChannel, group.c_str());
        m_nEmptyTitle = 0;
        uint32_t start = GetTickNow();
        // Read again for each pair, so a changed setting counts from the next one; 10 seconds
        // become 10000 ms.
        uint32_t dwellMs = static_cast<uint32_t>(CVideoServices::Get().GetPolling()) * 1000u;
        while (WaitForSingleObject(stop, kDwellStepMs) != WAIT_OBJECT_0) {
            CAutoLock guard(&m_listLock);
            // Tested before the size: when one of two pairs is removed while on screen, the tour
            // must still leave it.
            if (m_nPairRemoved)
                break;
            // A lone pair stays on without reconnecting. The start tick is kept, so if a second
            // pair arrives after the dwell time has run out, the next check moves on.
            if (m_pairs.size() == 1)
                continue;
            if (HasTickElapsed(start, dwellMs))
                break;
        }
    }
}
