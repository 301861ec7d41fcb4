/*
 * Plays one H.264 stream: fed frames are queued, decoded in turns on a pool worker, handed to
 * callbacks and drawn in a window. InputFrame fills the queue; RunSlice takes the frames the pacer
 * finds due and passes them to HandleFrame, which decodes, keeps the last picture and calls
 * Present. Requests from other threads change state or set flags under m_lock, and a turn copies
 * what it needs, so the user's callbacks run outside that lock. m_pictureLock guards the last
 * picture, which captures share with the turns. The decoder, the drawing surface and the window DC
 * are worked on in turns.
 */
#include "playhandle.h"
#include <cstring>
extern "C" {
#include <libavutil/frame.h>
}
#include "annexb.h"
#include "callbackslot.h"
#include "logwriter.h"
#include "paths.h"
#include "picturefile.h"
#include "timeutil.h"

namespace {
constexpr int kDefaultBufferBytes = 2 * 1024 * 1024;
// In milliseconds and equal to the pacer's own starting values, so the two agree before the first
// SetDelay.
constexpr int kDefaultLeastDelay = 0;
constexpr int kDefaultMostDelay = 1000;
// Frames a turn takes before the worker's other handles get theirs.
constexpr int kFramesPerTurn = 4;

bool IsPicture(int type) { return type == REELFORGE_FRAME_KEY || type == REELFORGE_FRAME_PICTURE; }
bool IsSound(int type) { return type == REELFORGE_FRAME_AUDIO || type == REELFORGE_FRAME_AUDIO_DATA; }
}

// m_bWaitKey starts true because a stream joined midway cannot be decoded before a key frame, and
// m_bIdle starts true so that the first frame fed wakes the worker.
CPlayHandle::CPlayHandle()
    : m_nId(0), m_bStopping(false), m_bStreamOpen(false),
      m_nBufferBytes(kDefaultBufferBytes), m_nQueuedBytes(0), m_bBroken(false), m_bResetPending(false),
      m_bFlashPending(false), m_bPaused(false), m_bKeyOnly(false), m_bIdle(true), m_nMode(REELFORGE_MODE_REALTIME),
      m_nLeastDelay(kDefaultLeastDelay), m_nMostDelay(kDefaultMostDelay), m_hWnd(nullptr), m_bHaveRect(false),
      m_rcTarget(), m_pDisplayUser(nullptr), m_pfnDisplay(nullptr), m_pDecodeUser(nullptr), m_pfnDecode(nullptr),
      m_pDecodeExUser(nullptr), m_pfnDecodeEx(nullptr), m_pUserDataUser(nullptr), m_pfnUserData(nullptr),
      m_nSourceThreshold(0), m_pfnSource(nullptr), m_pSourceUser(nullptr), m_bWaitKey(true),
      m_nQueuedSound(0), m_nFrameNumber(0), m_hMemDC(nullptr), m_hDib(nullptr), m_hOldBitmap(nullptr),
      m_pDibBits(nullptr), m_nDibWidth(0), m_nDibHeight(0), m_hDrawWnd(nullptr), m_hWndDC(nullptr), m_qwLastStamp(0)
{
}

// Both calls clear the handles they free, so they do nothing more if EndOnWorker has already run.
CPlayHandle::~CPlayHandle()
{
    ReleaseWindowDC();
    FreeSurface();
}

// The decoder is opened before the handle joins the pool, so no turn can meet it unopened.
bool CPlayHandle::Start()
{
    if (!m_decoder.Open())
        return false;
    return CPlayPool::Instance().Add(this);
}

// Ends the handle from outside or from one of its own callbacks. In the second case the turn is
// still on the stack below, so the object must not go yet: self is parked in m_self, and
// ReleaseSelf, given to Finish, drops it.
void CPlayHandle::Stop(std::shared_ptr<CPlayHandle> self)
{
    // Set before Finish, so that a turn in progress leaves at its next check instead of working
    // through the queue.
    m_bStopping.store(true, std::memory_order_release);
    if (CPlayPool::InOwnTurn(this)) {
        // Written here and read by the worker once the turn is over.
        m_self = std::move(self);
        CPlayPool::Instance().Finish(this, &CPlayHandle::ReleaseSelf, this);
        return;
    }
    CPlayPool::Instance().Finish(this);
}

void CPlayHandle::ReleaseSelf(void* self)
{
    // Closed from its own callback: the handle goes now, after the last use of it.
    std::shared_ptr<CPlayHandle> last = std::move(static_cast<CPlayHandle*>(self)->m_self);
}

// Opens the stream or starts it afresh with an empty queue. The decoder may be busy in a turn, so
// it is not touched here: m_bResetPending leaves its reset to HandlePending. A size of zero or
// less selects the default.
int CPlayHandle::OpenStream(int bufferBytes)
{
    CAutoLock guard(&m_lock);
    m_nBufferBytes = bufferBytes > 0 ? bufferBytes : kDefaultBufferBytes;
    m_bStreamOpen = true;
    m_queue.clear();
    m_nQueuedBytes = 0;
    m_nQueuedSound = 0;
    m_bBroken = false;
    m_bResetPending = true;
    CPlayPool::Instance().Wake(this);
    return 0;
}

// The decoder and the last picture stay as they are, so a capture still works after closing;
// InputFrame refuses queueable frames until the next OpenStream.
int CPlayHandle::CloseStream()
{
    CAutoLock guard(&m_lock);
    m_bStreamOpen = false;
    m_queue.clear();
    m_nQueuedBytes = 0;
    m_nQueuedSound = 0;
    return 0;
}

// Copies the unit into the queue, so the caller may reuse its buffer at once. Types that are not
// queued return 0 even when no stream is open. A broken stream stays broken: further queueable
// frames get REELFORGE_ERR_RESTART until OpenStream or ResetStream.
int CPlayHandle::InputFrame(const uint8_t* data, int length, int frameType, uint64_t stamp)
{
    if (!data || length <= 0)
        return REELFORGE_ERR_FAILED;
    const bool picture = IsPicture(frameType);
    if (!picture && frameType != REELFORGE_FRAME_INFO && !(IsSound(frameType) && QueuesSound()))
        return 0;  // headers and live audio: nothing to show
    // Checked before the lock: a broken unit needs no queue.
    const bool wellFormed = !picture || IsWellFormedAccessUnit(data, length);
    CAutoLock guard(&m_lock);
    if (!m_bStreamOpen)
        return REELFORGE_ERR_FAILED;
    if (m_bBroken)
        return REELFORGE_ERR_RESTART;
    // Written as a subtraction so that the sum cannot overflow. With the default 2097152 bytes and
    // a unit of 500000, it is refused once more than 1597152 are queued; a unit larger than the
    // whole buffer is refused even when the queue is empty.
    if (!wellFormed || m_nQueuedBytes > m_nBufferBytes - length) {
        m_bBroken = true;
        CLogWriter::GetInstance()->Write(2, "play handle %d: stream broken (%s); the feeder must start again",
                                         m_nId.load(), wellFormed ? "queue full" : "malformed frame");
        return REELFORGE_ERR_RESTART;
    }
    // The length stays that of the unit without padding; the arrival tick lets the pacer tell how
    // long a frame has waited.
    Frame frame{std::vector<uint8_t>(), length, frameType, stamp, GetTickNow()};
    // Reserved with the padding included, so the resize below does not move the data a second
    // time.
    frame.data.reserve(static_cast<size_t>(length) + CH264Decoder::kInputPadding);
    frame.data.assign(data, data + length);
    frame.data.resize(static_cast<size_t>(length) + CH264Decoder::kInputPadding, 0);
    m_queue.push_back(std::move(frame));
    m_nQueuedBytes += length;
    if (IsSound(frameType))
        ++m_nQueuedSound;
    // Only a handle that waits needs its worker told.
    if (m_bIdle) {
        // Cleared here, so the frames that follow do not wake the worker again before TakeDueFrame
        // has set it.
        m_bIdle = false;
        CPlayPool::Instance().Wake(this);
    }
    return 0;
}

// The feeder's way out of REELFORGE_ERR_RESTART: it drops the queue and the broken mark but keeps
// the buffer size and whether the stream is open.
int CPlayHandle::ResetStream()
{
    CAutoLock guard(&m_lock);
    m_queue.clear();
    m_nQueuedBytes = 0;
    m_nQueuedSound = 0;
    m_bBroken = false;
    m_bResetPending = true;
    CPlayPool::Instance().Wake(this);
    return 0;
}

bool CPlayHandle::QueuesSound()
{
    CAutoLock guard(&m_lock);
    return m_bStreamOpen && m_nMode == REELFORGE_MODE_FILE;
}

// Sound is left out but info frames count: ten entries with three of sound give 7.
int CPlayHandle::GetQueuedFrames()
{
    CAutoLock guard(&m_lock);
    return static_cast<int>(m_queue.size()) - m_nQueuedSound;
}

int CPlayHandle::GetQueuedBytes()
{
    CAutoLock guard(&m_lock);
    return m_nQueuedBytes;
}

// A null rectangle means the whole client area, read afresh at each drawing. Nothing is redrawn
// here; the change shows with the next picture or Flash.
int CPlayHandle::SetWindow(HWND window, const RECT* rect)
{
    CAutoLock guard(&m_lock);
    m_hWnd = window;
    m_bHaveRect = rect != nullptr;
    if (rect)
        m_rcTarget = *rect;
    return 0;
}

// Setting the pacer's mode also restarts its clock, so the next picture sets the pace; frames
// already queued stay.
int CPlayHandle::SetMode(int mode)
{
    if (mode != REELFORGE_MODE_FILE && mode != REELFORGE_MODE_REALTIME && mode != REELFORGE_MODE_FLUENT)
        return REELFORGE_ERR_FAILED;
    CAutoLock guard(&m_lock);
    m_nMode = mode;
    m_pacer.SetMode(mode == REELFORGE_MODE_FILE ? CPacer::kRecording
                                                : mode == REELFORGE_MODE_FLUENT ? CPacer::kFluent : CPacer::kRealTime);
    return 0;
}

// Kept here as well as in the pacer because HandleFrame uses the most delay to decide which late
// pictures to leave undrawn.
int CPlayHandle::SetDelay(int leastMs, int mostMs)
{
    if (leastMs < 0 || mostMs < leastMs)
        return REELFORGE_ERR_FAILED;
    CAutoLock guard(&m_lock);
    m_nLeastDelay = leastMs;
    m_nMostDelay = mostMs;
    m_pacer.SetDelay(leastMs, mostMs);
    return 0;
}

// The clock restarts both ways, so the time spent paused does not count as lateness. While paused
// no frame is taken, and a feeder that goes on can fill the buffer and break the stream.
int CPlayHandle::SetPause(bool on)
{
    CAutoLock guard(&m_lock);
    m_bPaused = on;
    m_pacer.Restart();
    CPlayPool::Instance().Wake(this);
    return 0;
}

int CPlayHandle::SetKeyFramesOnly(bool on)
{
    CAutoLock guard(&m_lock);
    m_bKeyOnly = on;
    return 0;
}

// Counts from the next decoded picture on: the last one keeps the colours stored with it, also for
// Flash and captures.
int CPlayHandle::SetColor(const ColorParams& color)
{
    CAutoLock guard(&m_lock);
    m_color = color;
    return 0;
}

ColorParams CPlayHandle::GetColor()
{
    CAutoLock guard(&m_lock);
    return m_color;
}

int CPlayHandle::SetDisplayCallback(void* user, REELFORGE_DISPLAYCB callback)
{
    SetCallbackSlot(&m_lock, m_pDisplayUser, m_pfnDisplay, user, callback);
    return 0;
}

int CPlayHandle::SetDecodeCallback(void* user, REELFORGE_DECODECB callback)
{
    SetCallbackSlot(&m_lock, m_pDecodeUser, m_pfnDecode, user, callback);
    return 0;
}

int CPlayHandle::SetDecodeCallbackEx(void* user, REELFORGE_DECODECBEX callback)
{
    SetCallbackSlot(&m_lock, m_pDecodeExUser, m_pfnDecodeEx, user, callback);
    return 0;
}

int CPlayHandle::SetUserDataCallback(void* user, REELFORGE_USRDATACB callback)
{
    SetCallbackSlot(&m_lock, m_pUserDataUser, m_pfnUserData, user, callback);
    return 0;
}

// The threshold is in queued bytes, and zero or less turns the callback off. TakeDueFrame makes
// the call when the queue falls below it.
int CPlayHandle::SetSourceBufCallback(int threshold, REELFORGE_SOURCEBUFCB callback, void* user)
{
    CAutoLock guard(&m_lock);
    m_nSourceThreshold = threshold;
    m_pfnSource = callback;
    m_pSourceUser = user;
    return 0;
}

// Only marks the request, since the surface and the window DC are used in turns. Several calls
// before the next turn give one redraw.
int CPlayHandle::Flash()
{
    CAutoLock guard(&m_lock);
    m_bFlashPending = true;
    CPlayPool::Instance().Wake(this);
    return 0;
}

// The lock is held while the file is written, so a turn with a new picture to store waits that
// long. REELFORGE_ERR_FAILED means no picture could be had, REELFORGE_ERR_FILE that it could not
// be saved.
int CPlayHandle::CaptureBmp(const char* path)
{
    CAutoLock guard(&m_pictureLock);
    BgrPicture picture;
    if (!LastAsBgr(picture))
        return REELFORGE_ERR_FAILED;
    return SaveBgrAsBmp(picture, TextToWide(path)) ? 0 : REELFORGE_ERR_FILE;
}

int CPlayHandle::CaptureJpeg(const char* path)
{
    CAutoLock guard(&m_pictureLock);
    BgrPicture picture;
    if (!LastAsBgr(picture))
        return REELFORGE_ERR_FAILED;
    return SaveBgrAsJpeg(picture, TextToWide(path)) ? 0 : REELFORGE_ERR_FILE;
}

// Under m_pictureLock. A capture is rare: it gets a scaler of its own rather than sharing the turns'.
bool CPlayHandle::LastAsBgr(BgrPicture& picture)
{
    if (m_last.IsEmpty())
        return false;
    CBgrConverter converter;
    picture.nWidth = m_last.GetWidth();
    picture.nHeight = m_last.GetHeight();
    picture.nStride = BgrStride(picture.nWidth);
    picture.bits.resize(static_cast<size_t>(picture.nStride) * picture.nHeight);
    // The stored colours have a hue of zero because the picture's chroma is already turned; the
    // current setting would turn it twice.
    return converter.Convert(m_last.Get(), m_lastColor, picture.bits.data(), picture.nStride);
}

// The stamp of the last picture decoded, even if it was not drawn; 0 before the first.
uint64_t CPlayHandle::GetPlayStamp()
{
    CAutoLock guard(&m_pictureLock);
    return m_last.IsEmpty() ? 0 : m_qwLastStamp;
}

// Moves the head of the queue into frame and returns true when it is due. Otherwise wait tells
// when to look again: INFINITE for not before a wake, 0 for at once, else the milliseconds until
// the head is due.
bool CPlayHandle::TakeDueFrame(Frame& frame, DWORD& wait)
{
    wait = INFINITE;
    int sourceRemaining = -1;
    REELFORGE_SOURCEBUFCB source = nullptr;
    void* sourceUser = nullptr;
    {
        CAutoLock guard(&m_lock);
        // A reset asked for after the last HandlePending: the frames queued behind it belong to the
        // new stream, so the decoder must be reset before it sees any of them.
        if (m_bResetPending) {
            wait = 0;
            return false;
        }
        // Set under the same lock as the look at the queue, so a frame fed just after it sees the
        // flag and wakes the worker. It also stands while the head is merely early, since a newer
        // frame can make the head due sooner in real time.
        m_bIdle = true;
        if (m_bPaused || m_queue.empty())
            return false;
        Frame& next = m_queue.front();
        // Info frames are not paced: one is handed on as soon as it reaches the head.
        if (next.type != REELFORGE_FRAME_INFO) {
            const CPacer::Head head{next.stamp, next.arrival, IsSound(next.type), m_queue.size() == 1,
                                    m_queue.back().stamp};
            const uint32_t early = m_pacer.Due(head, GetTickNow());
            if (early > 0) {
                wait = early;
                return false;
            }
        }
        m_bIdle = false;
        frame = std::move(next);
        m_queue.pop_front();
        if (IsSound(frame.type))
            --m_nQueuedSound;
        // The source callback fires on the crossing only: with a threshold of 1000, going from
        // 1200 to 900 calls it, and from 900 to 600 does not.
        const int before = m_nQueuedBytes;
        m_nQueuedBytes -= frame.length;
        if (m_pfnSource && m_nSourceThreshold > 0 && before >= m_nSourceThreshold &&
            m_nQueuedBytes < m_nSourceThreshold) {
            source = m_pfnSource;
            sourceUser = m_pSourceUser;
            sourceRemaining = m_nQueuedBytes;
        }
    }
    // Called after m_lock is released, as the callback may well feed more frames.
    if (source && !Stopping())
        source(m_nId.load(), sourceRemaining, sourceUser, 0);
    return true;
}

// Carries out what other threads asked for, in the turn, where the decoder and the surface may be
// used. The flags are read and cleared under one lock, so a request that comes during the work is
// kept for the next pass.
void CPlayHandle::HandlePending()
{
    bool reset, flash;
    {
        CAutoLock guard(&m_lock);
        reset = m_bResetPending;
        flash = m_bFlashPending;
        m_bResetPending = false;
        m_bFlashPending = false;
        if (reset)
            m_pacer.Restart();
    }
    if (reset) {
        m_decoder.Reset();
        // The reference pictures are gone, so units that build on them are skipped until a key
        // frame.
        m_bWaitKey = true;
    }
    if (flash && !m_last.IsEmpty())
        Present(m_last.Get(), m_lastColor, 0);
}

// One turn on the worker; the result is how long the handle can wait for its next one. Pending
// requests are handled before each frame, so a reset reaches the decoder ahead of the new stream's
// frames. A full turn returns 0 to be called again soon.
DWORD CPlayHandle::RunSlice()
{
    // What is due now, then a wait until the next frame is due or more arrives.
    DWORD wait = INFINITE;
    Frame frame;
    for (int taken = 0; !Stopping(); ++taken) {
        if (taken == kFramesPerTurn)
            return 0;
        HandlePending();
        // Asked again after taking the frame because the source callback may have closed the
        // handle; the frame is then dropped.
        if (Stopping() || !TakeDueFrame(frame, wait) || Stopping())
            break;
        HandleFrame(frame);
    }
    return Stopping() ? INFINITE : wait;
}

void CPlayHandle::EndOnWorker()
{
    // The window DC goes back on the thread that took it.
    ReleaseWindowDC();
    FreeSurface();
}

// Sends sound to m_sound and info frames to their callback; a picture is decoded, offered to the
// decode callbacks, stored as the last picture and then presented. Stopping is asked before each
// callback, since the one before may have closed the handle.
void CPlayHandle::HandleFrame(Frame& frame)
{
    const int length = frame.length;
    if (IsSound(frame.type)) {
        if (!Stopping())
            m_sound.InputData(frame.data.data(), length);
        return;
    }
    if (frame.type == REELFORGE_FRAME_INFO) {
        REELFORGE_USRDATACB callback;
        void* user;
        {
            CAutoLock guard(&m_lock);
            callback = m_pfnUserData;
            user = m_pUserDataUser;
        }
        if (callback && !Stopping())
            callback(frame.data.data(), length, frame.type, user);
        return;
    }
    // The feeder's word or the unit itself: either makes it a place to start decoding.
    const bool key = frame.type == REELFORGE_FRAME_KEY || HasKeySlice(frame.data.data(), length);
    bool keyOnly, skipPresent = false;
    ColorParams color;
    {
        CAutoLock guard(&m_lock);
        keyOnly = m_bKeyOnly;
        color = m_color;
        // Live and late: decode to keep the references, but show only what is not stale.
        if (m_nMode == REELFORGE_MODE_REALTIME && !m_queue.empty() && !key) {
            // The comparison guards the unsigned subtraction: a newest stamp that lies before this
            // one would wrap to a huge delay. With a most delay of 1000, a picture 1500000
            // microseconds behind gives 1500 and is not shown.
            const uint64_t behindUs = m_queue.back().stamp > frame.stamp ? m_queue.back().stamp - frame.stamp : 0;
            skipPresent = behindUs / 1000 > static_cast<uint64_t>(m_nMostDelay);
        }
    }
    if (m_bWaitKey && !key)
        return;
    if (keyOnly && !key)
        return;
    m_bWaitKey = false;
    bool gotPicture = false;
    // The length leaves out the zero bytes that InputFrame put behind the unit and that
    // DecodePadded relies on.
    if (m_decoder.DecodePadded(frame.data.data(), length, gotPicture) < 0) {
        // The stream is broken: the feeder learns it from its next frame and starts again.
        CAutoLock guard(&m_lock);
        // Frames already queued are still taken, but pictures are skipped up to the next key
        // frame.
        m_bBroken = true;
        m_bWaitKey = true;
        return;
    }
    if (!gotPicture)
        return;
    // Counts decoded pictures, including those that are not drawn.
    ++m_nFrameNumber;
    REELFORGE_DECODECB decode;
    REELFORGE_DECODECBEX decodeEx;
    void *decodeUser, *decodeExUser;
    {
        CAutoLock guard(&m_lock);
        decode = m_pfnDecode;
        decodeUser = m_pDecodeUser;
        decodeEx = m_pfnDecodeEx;
        decodeExUser = m_pDecodeExUser;
    }
    if (decode || decodeEx) {
        std::vector<uint8_t>& yuv = m_yuv;
        // Comes before LastPicture, which turns the hue in place: the callbacks get the chroma as
        // it was decoded. m_yuv is a member, so its memory serves again for the next picture.
        if (m_decoder.ToPackedYuv(yuv)) {
            const int w = m_decoder.GetWidth(), h = m_decoder.GetHeight();
            if (decode && !Stopping())
                decode(yuv.data(), static_cast<int>(yuv.size()), w, h, static_cast<uint32_t>(frame.stamp),
                       static_cast<uint32_t>(frame.stamp >> 32), decodeUser);
            if (decodeEx && !Stopping())
                decodeEx(yuv.data(), static_cast<int>(yuv.size()), w, h, m_nFrameNumber, decodeExUser);
        }
    }
    const AVFrame* picture = m_decoder.LastPicture(color.nHue);
    if (!picture)
        return;
    // The hue is in the picture now; the scaler does the rest whenever it is converted again.
    color.nHue = 0;
    {
        // Picture, colours and stamp change together, so a capture never pairs one picture with
        // the colours of another.
        CAutoLock guard(&m_pictureLock);
        m_last.Assign(picture);
        m_lastColor = color;
        m_qwLastStamp = frame.stamp;
    }
    // A picture that is not shown is not converted either.
    if (!skipPresent)
        Present(picture, color, frame.type);
}

// Keeps the memory DC and its bitmap while the size stays the same and makes them anew when it
// changes. On failure everything is freed again and the next picture tries afresh.
bool CPlayHandle::EnsureSurface(int width, int height)
{
    if (m_hDib && m_nDibWidth == width && m_nDibHeight == height)
        return true;
    FreeSurface();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the picture rows run
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_hMemDC = CreateCompatibleDC(nullptr);
    m_hDib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pDibBits = static_cast<uint8_t*>(bits);
    if (!m_hMemDC || !m_hDib || !m_pDibBits) {
        FreeSurface();
        return false;
    }
    // The bitmap that was there is kept, because it has to go back in before the DIB can be
    // deleted.
    m_hOldBitmap = SelectObject(m_hMemDC, m_hDib);
    m_nDibWidth = width;
    m_nDibHeight = height;
    return true;
}

namespace {
// A memory DC with its DIB selected: the DIB put back out, both freed, the three handles cleared.
void FreeMemoryDib(HDC& dc, HBITMAP& dib, HGDIOBJ& old)
{
    if (dc && old)
        SelectObject(dc, old);
    if (dib)
        DeleteObject(dib);
    if (dc)
        DeleteDC(dc);
    dc = nullptr;
    dib = nullptr;
    old = nullptr;
}
}

void CPlayHandle::FreeSurface()
{
    FreeMemoryDib(m_hMemDC, m_hDib, m_hOldBitmap);
    m_pDibBits = nullptr;
    m_nDibWidth = 0;
    m_nDibHeight = 0;
}

// Keeps the DC from picture to picture and changes it only with the window. If GetDC fails,
// m_hDrawWnd stays null, so the next picture tries again.
HDC CPlayHandle::WindowDC(HWND window)
{
    if (window != m_hDrawWnd) {
        ReleaseWindowDC();
        m_hWndDC = GetDC(window);
        if (m_hWndDC)
            m_hDrawWnd = window;
    }
    return m_hWndDC;
}

void CPlayHandle::ReleaseWindowDC()
{
    if (m_hWndDC)
        ReleaseDC(m_hDrawWnd, m_hWndDC);
    m_hWndDC = nullptr;
    m_hDrawWnd = nullptr;
}

// In a turn only.
void CPlayHandle::Present(const AVFrame* picture, const ColorParams& color, int frameType)
{
    // The settings are copied in one go, so the conversion and the display callback run without
    // the lock.
    HWND window;
    bool haveRect;
    RECT target;
    REELFORGE_DISPLAYCB display;
    void* user;
    {
        CAutoLock guard(&m_lock);
        window = m_hWnd;
        haveRect = m_bHaveRect;
        target = m_rcTarget;
        display = m_pfnDisplay;
        user = m_pDisplayUser;
    }
    if (Stopping() || !picture)
        return;
    // The window belongs to the caller and may have been destroyed since SetWindow.
    const bool shown = window && IsWindow(window);
    if (!shown)
        ReleaseWindowDC();
    else if (!IsWindowVisible(window))
        return;  // off screen (hidden, or its parent laid out with drawing held): neither converted nor
                 // drawn; the window's paint asks for the last picture again once it shows (Flash)
    else if (!haveRect)
        GetClientRect(window, &target);
    // An empty rectangle counts as having no window: the picture is still converted, at its own
    // size, for the display callback.
    const bool onWindow = shown && target.right > target.left && target.bottom > target.top;
    // The size it is seen at; without a window to show it in, the picture's own.
    const int pictureWidth = picture->width, pictureHeight = picture->height;
    const int width = onWindow ? target.right - target.left : pictureWidth;
    const int height = onWindow ? target.bottom - target.top : pictureHeight;
    if (!EnsureSurface(width, height))
        return;
    GdiFlush();  // GDI is done with the bitmap before its memory is written
    if (!m_converter.ConvertScaled(picture, color, m_pDibBits, BgraStride(width), width, height))
        return;
    if (display) {
        // The callback draws in picture coordinates, whatever size the picture is shown at.
        const bool scaled = width != pictureWidth || height != pictureHeight;
        if (scaled) {
            // The extents take effect only in this mapping mode. For a picture of 1920 by 1080
            // shown at 960 by 540, a point drawn at (1000, 500) lands on pixel (500, 250).
            SetMapMode(m_hMemDC, MM_ANISOTROPIC);
            SetWindowExtEx(m_hMemDC, pictureWidth, pictureHeight, nullptr);
            SetViewportExtEx(m_hMemDC, width, height, nullptr);
        }
        display(m_hMemDC, pictureWidth, pictureHeight, m_nFrameNumber, static_cast<uint32_t>(m_qwLastStamp),
                static_cast<uint32_t>(m_qwLastStamp >> 32), frameType, user);
        // Back to one unit per pixel; otherwise the copy below would read its source through the
        // scaled mapping.
        if (scaled)
            SetMapMode(m_hMemDC, MM_TEXT);
        GdiFlush();
    }
    if (!onWindow)
        return;
    HDC dc = WindowDC(window);
    // The surface already has the target's size, so this is a plain copy without stretching.
    if (dc)
        BitBlt(dc, target.left, target.top, width, height, m_hMemDC, 0, 0, SRCCOPY);
}
