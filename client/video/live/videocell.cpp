/*
 * Feeds a live stream into a play handle and draws an overlay on the decoded pictures. StartLive
 * opens the handle first and then joins the session, so the first frames find a decoder ready; the
 * player hands pictures back through DisplayCallback to OnDraw. CloseLive also takes the handle
 * first and the session second, and frames that arrive in between are dropped. Status text goes to
 * the window's caption line until the first picture, and onto the picture after that.
 */
#include "video/live/videocell.h"
#include "devices/devstore.h"
#include "video/live/drawinghold.h"
#include "core/langtext.h"
#include "video/live/livesessionregistry.h"
#include "streamhub.h"
#include "video/core/videocommands.h"
#include "video/core/videoservices.h"

namespace {
constexpr int kKeyFrame = 0x63643000;
constexpr int kRestart = -7;
constexpr int kRightSound = 622;

CDecoderBase* Decoder() { return reinterpret_cast<CDecoderBase*>(STREAMHUB_GetDecHandle(0)); }
}

CVideoCell::CVideoCell()
    : m_pOwner(nullptr), m_nSound(0), m_hPlay(nullptr), m_nFrameDrawn(0), m_nWidth(0), m_nHeight(0), m_nSelect(0),
      m_nSelectStyle(0), m_rcSelect{0, 0, 0, 0}, m_bCaptionShown(false), m_nModeValue(-1), m_nLiveDevId(0),
      m_nLiveChannel(0), m_nStreamType(1), m_nWaitKeyFrame(0), m_bAttached(false), m_nAttachedDevId(0),
      m_nAttachedChannel(0), m_nAttachedStream(0)
{
}

CVideoCell::~CVideoCell() {}

bool CVideoCell::IsOpen()
{
    CAutoLock guard(&m_cellLock);
    return m_hPlay != nullptr;
}

int CVideoCell::StartLive(int deviceId, int channel, int streamType)
{
    // An open cell keeps its present stream, whatever device and channel are asked for; to change
    // them, call CloseLive first.
    if (IsOpen())
        return 1;
    m_nLiveDevId = deviceId;
    m_nLiveChannel = channel;
    // Cleared before SetStatusText, which then sends the connecting text to the caption line, as
    // there is no picture yet to draw it on.
    m_nFrameDrawn = 0;
    OpenDecoder(streamType, deviceId);
    SetStatusText(LangText(kTextConnecting));
    if (!m_bAttached) {
        m_bAttached = true;
        m_nAttachedDevId = deviceId;
        m_nAttachedChannel = channel;
        m_nAttachedStream = streamType;
        CLiveSessionRegistry::GetInstance().AddViewer(deviceId, channel, streamType, this);
    }
    ApplyStreamMode();
    ApplyDelayTime();
    // The flag outlives the handle: a cell with its sound on must turn it on again for the new
    // handle, for example at each step of a tour.
    if (m_nSound) {
        CAutoLock guard(&m_cellLock);
        if (m_hPlay)
            FRAMECODEC_PlaySound(m_hPlay);
    }
    return 1;
}

void CVideoCell::OpenDecoder(int streamType, int deviceId)
{
    {
        CAutoLock guard(&m_cellLock);
        if (m_hPlay)
            return;
        DecoderHandle* handle = nullptr;
        FRAMECODEC_OpenPlayHandle(Decoder(), &handle);
        m_hPlay = handle;
        FRAMECODEC_OpenStream(handle, nullptr, 0, streamType == 1 ? kSubStreamBuffer : kMainStreamBuffer);
        FRAMECODEC_SetPlayWnd(handle, m_pOwner ? m_pOwner->GetPictureWnd() : nullptr);
        FRAMECODEC_SetDisplayCallBack(handle, this, DisplayCallback);
        m_nStreamType = streamType;
    }
    SetStreamAttr(deviceId);
    // Set before StartLive joins the session, so the new decoder is not given a frame that builds
    // on earlier ones it never got.
    m_nWaitKeyFrame = 1;
}

void CVideoCell::CloseLive()
{
    {
        CAutoLock guard(&m_cellLock);
        if (m_hPlay) {
            // Taken off before the close, so the player has no cell to call back while the handle
            // goes away.
            FRAMECODEC_SetDisplayCallBack(m_hPlay, nullptr, nullptr);
            FRAMECODEC_ClosePlayHandle(m_hPlay);
            // From here a late OnStreamData finds null and drops its frame, though the session
            // still lists this cell.
            m_hPlay = nullptr;
        }
    }
    if (m_bAttached) {
        // Cleared first, so a second CloseLive does not leave the session twice.
        m_bAttached = false;
        CLiveSessionRegistry::GetInstance().RemoveViewer(m_nAttachedDevId, m_nAttachedChannel, m_nAttachedStream, this);
    }
}

void CVideoCell::OnStreamStatus(int code)
{
    // Codes -9 and -2 are posted, so the channel thread does not wait for the window. Codes from 0
    // up or below -11 clear the status text. The rest change nothing: after -5 the connecting text
    // stays.
    if (code == -9 || code == -2) {
        HWND wnd = m_pOwner ? m_pOwner->GetNotifyWnd() : nullptr;
        if (wnd)
            PostMessageW(wnd, WM_VIDEO_CELL_STATUS, reinterpret_cast<WPARAM>(this), code);
    } else if (code >= 0 || code < -11) {
        SetStatusText(CString());
    }
}

void CVideoCell::OnStreamData(const char* data, int length, int frameType, uint32_t stampA, uint32_t stampB)
{
    CAutoLock guard(&m_cellLock);
    if (!m_hPlay)
        return;
    if (m_nWaitKeyFrame) {
        if (frameType != kKeyFrame)
            return;
        m_nWaitKeyFrame = 0;
    }
    int mapped = 0;
    FRAMECODEC_GetFrmType(Decoder(), frameType, &mapped);
    // On kRestart the stream is reset and decoding resumes at the next key frame; the frame in
    // hand is not fed again.
    if (FRAMECODEC_InputFrameData(m_hPlay, reinterpret_cast<const uint8_t*>(data), length, mapped, stampA, stampB) ==
        kRestart) {
        FRAMECODEC_ResetStream(m_hPlay);
        m_nWaitKeyFrame = 1;
    }
}

void __stdcall CVideoCell::DisplayCallback(HDC dc, int width, int height, int frameNumber, uint32_t stampLow,
                                           uint32_t stampHigh, int frameType, void* user)
{
    if (user)
        static_cast<CVideoCell*>(user)->OnDraw(dc, width, height, frameNumber, stampLow, stampHigh, frameType);
}

void CVideoCell::OnDraw(HDC dc, int width, int height, int, uint32_t, uint32_t, int)
{
    // The picture goes on screen when this returns: not while a grid moves the windows.
    CDrawingHold::WaitWhileHeld();
    m_nFrameDrawn = 1;
    BITMAP bitmap = {};
    // The bitmap in the dc gives the size in device pixels. If it cannot be read the size stays 0,
    // and DrawOverPicture is skipped below.
    if (!GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bitmap), &bitmap))
        bitmap = BITMAP{};
    {
        RECT client = {};
        HWND wnd = m_pOwner ? m_pOwner->GetPictureWnd() : nullptr;
        // GetClientRect sets left and top to 0, so right and bottom are the width and height.
        if (wnd && GetClientRect(wnd, &client) && bitmap.bmWidth == client.right && bitmap.bmHeight == client.bottom)
            ++m_nDrawnCount;
    }
    // Kept for SetSelectRect, which scales window pixels to this size.
    m_nWidth = width;
    m_nHeight = height;
    {
        CAutoLock guard(&m_drawLock);
        if (m_nSelect) {
            int oldMode = SetBkMode(dc, TRANSPARENT);
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            if (m_nSelectStyle == 0) {
                // The null brush leaves the picture visible inside the outline.
                HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
                Rectangle(dc, m_rcSelect.left, m_rcSelect.top, m_rcSelect.right, m_rcSelect.bottom);
                SelectObject(dc, oldBrush);
            } else {
                DrawFocusRect(dc, &m_rcSelect);
            }
            // The old pen goes back first, because a pen must not be deleted while a dc still has
            // it selected.
            SelectObject(dc, oldPen);
            DeleteObject(pen);
            SetBkMode(dc, oldMode);
        }
    }
    {
        CAutoLock guard(&m_textLock);
        if (!m_strStatus.IsEmpty()) {
            int oldMode = SetBkMode(dc, TRANSPARENT);
            COLORREF oldColour = SetTextColor(dc, RGB(0, 255, 0));
            SIZE size = {0, 0};
            GetTextExtentPoint32W(dc, m_strStatus.GetString(), m_strStatus.GetLength(), &size);
            // Centred in picture coordinates: a text 104 wide on a picture 704 wide starts at 300.
            TextOutW(dc, (width - size.cx) / 2, (height - size.cy) / 2, m_strStatus.GetString(),
                     m_strStatus.GetLength());
            SetTextColor(dc, oldColour);
            SetBkMode(dc, oldMode);
        }
    }
    if (m_pOwner && bitmap.bmWidth > 0 && bitmap.bmHeight > 0) {
        // In device pixels: the dc maps picture coordinates while the picture is scaled.
        const int saved = SaveDC(dc);
        SetMapMode(dc, MM_TEXT);
        m_pOwner->DrawOverPicture(dc, bitmap.bmWidth, bitmap.bmHeight);
        RestoreDC(dc, saved);
    }
}

void CVideoCell::PlaySound(int)
{
    CAutoLock guard(&m_cellLock);
    m_nSound = m_nSound ? 0 : 1;
    FRAMECODEC_PlaySound(m_hPlay);
}

void CVideoCell::StopSound()
{
    CAutoLock guard(&m_cellLock);
    // The cleared flag also keeps the next StartLive from turning the sound on.
    m_nSound = 0;
    FRAMECODEC_StopSound(m_hPlay);
}

void CVideoCell::SetVolume(int volume)
{
    CAutoLock guard(&m_cellLock);
    FRAMECODEC_SetVolume(m_hPlay, volume);
}

void CVideoCell::SetColorParams(int brightness, int contrast, int saturation, int hue, int reserved)
{
    CAutoLock guard(&m_cellLock);
    if (m_hPlay)
        FRAMECODEC_SetColorParams(m_hPlay, brightness, contrast, saturation, hue, reserved);
}

void CVideoCell::GetColorParams(int* brightness, int* contrast, int* saturation, int* hue)
{
    // With no handle open the outputs are left untouched, so the caller must give them values
    // beforehand.
    CAutoLock guard(&m_cellLock);
    if (m_hPlay)
        FRAMECODEC_GetColorParams(m_hPlay, brightness, contrast, saturation, hue);
}

void CVideoCell::SetStreamAttr(int deviceId)
{
    int32_t block[7] = {0x40000001, 0, 0, 0, 0, 0, 0};
    {
        // The setting is copied out under the store's lock, and the cell lock is taken only after
        // that one is released, so the two are not nested here. For an unknown device no
        // attributes are set.
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device)
            return;
        // Taken as a signed byte: 0xFF is passed on as -1, not 255.
        block[2] = static_cast<int8_t>(device->GetDeviceInfo()->cSettings[1]);
    }
    CAutoLock guard(&m_cellLock);
    if (m_hPlay)
        FRAMECODEC_SetStreamAttr(m_hPlay, block, sizeof(block));
}

void CVideoCell::ApplyStreamMode()
{
    int mode = CVideoServices::Get().GetViewMode() ? 3 : 2;
    CAutoLock guard(&m_cellLock);
    if (m_hPlay)
        FRAMECODEC_SetStreamMode(m_hPlay, mode);
}

void CVideoCell::SetStreamMode(int flag)
{
    CAutoLock guard(&m_cellLock);
    FRAMECODEC_SetStreamMode(m_hPlay, flag ? 3 : 2);
}

void CVideoCell::SetModeValue(int value)
{
    m_nModeValue = value;
    ApplyStreamMode();
}

void CVideoCell::ApplyDelayTime()
{
    const CVideoServices& services = CVideoServices::Get();
    // Seconds to milliseconds: limits of 1 and 3 become 1000 and 3000.
    int least = services.GetDelayMinSec() * 1000, most = services.GetDelayMaxSec() * 1000;
    CAutoLock guard(&m_cellLock);
    if (m_hPlay)
        FRAMECODEC_SetDelayTime(m_hPlay, least, most);
}

void CVideoCell::FlashWnd()
{
    CAutoLock guard(&m_cellLock);
    if (m_hPlay)
        FRAMECODEC_FlashWnd(m_hPlay);
}

void CVideoCell::SetStatusText(const CString& text)
{
    CAutoLock guard(&m_textLock);
    if (m_pOwner) {
        // Until a picture is drawn the caption line carries the text. Afterwards OnDraw paints it,
        // and a caption left over from connecting is emptied once.
        if (!m_nFrameDrawn) {
            m_pOwner->PostCaptionText(text);
            m_bCaptionShown = !text.IsEmpty();
        } else if (m_bCaptionShown) {
            m_pOwner->PostCaptionText(CString());
            m_bCaptionShown = false;
        }
    }
    // Stored in both cases, so a text set before the first picture is painted on it too.
    m_strStatus = text;
}

CString CVideoCell::GetStatusText()
{
    CAutoLock guard(&m_textLock);
    return m_strStatus;
}

void CVideoCell::SetChannelTitle(int deviceId, int channel, const wchar_t* groupName)
{
    CString title;
    // An id of -1, an unknown device or, without a group, a channel with no name leaves the title
    // empty. It is posted all the same, so the previous channel's title does not stay.
    if (deviceId != -1) {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        if (CDevBase* device = store.FindById(deviceId)) {
            CString name = device->GetName();
            CString channelName = device->GetChannelName(channel);
            if (groupName)
                title.Format(L" %s - %s - %s", groupName, name.GetString(), channelName.GetString());
            else if (!channelName.IsEmpty())
                title.Format(L"%s - %s", name.GetString(), channelName.GetString());
        }
    }
    if (m_pOwner)
        m_pOwner->PostTitle(title);
}

void CVideoCell::SetTourTitle(const wchar_t* groupName)
{
    CString title;
    title.Format(L" %s ", groupName ? groupName : L"");
    if (m_pOwner)
        m_pOwner->PostTitle(title);
}

void CVideoCell::SetSelectRect(const RECT& selection, const RECT& client)
{
    // OnDraw reads the rectangle under the same lock on the player's thread, so it cannot draw one
    // that is half updated.
    CAutoLock guard(&m_drawLock);
    int width = m_nWidth, height = m_nHeight;
    int clientWidth = client.right - client.left, clientHeight = client.bottom - client.top;
    // No picture yet, or a window with no area (minimised): the selection stays as it is.
    if (width <= 0 || height <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return;
    // A selection edge at 100 in a window 352 wide falls at 200 on a picture 704 wide. The product
    // is formed in 64 bits, so it cannot overflow an int before the division.
    m_rcSelect.left = static_cast<int>(static_cast<int64_t>(selection.left) * width / clientWidth);
    m_rcSelect.right = static_cast<int>(static_cast<int64_t>(selection.right) * width / clientWidth);
    m_rcSelect.top = static_cast<int>(static_cast<int64_t>(selection.top) * height / clientHeight);
    m_rcSelect.bottom = static_cast<int>(static_cast<int64_t>(selection.bottom) * height / clientHeight);
    m_nSelect = 1;
}

void CVideoCell::ClearSelectRect()
{
    CAutoLock guard(&m_drawLock);
    m_nSelect = 0;
}

void CVideoCell::SetSelectStyle(int style)
{
    CAutoLock guard(&m_drawLock);
    m_nSelectStyle = style;
}

void CVideoCell::AppendSoundMenuItem(HMENU menu, int& position)
{
    // Without the right nothing is inserted and position stays as it is, so the caller's next item
    // takes this place.
    if (!CVideoServices::Get().HasRight(kRightSound))
        return;
    // One item serves both states: its text and command offer the opposite of the present one.
    bool on = m_nSound != 0;
    CString text = LangText(on ? 16012 : 16011);
    InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, on ? ID_VIDEO_SOUND_OFF : ID_VIDEO_SOUND_ON,
                text.GetString());
    ++position;
}
