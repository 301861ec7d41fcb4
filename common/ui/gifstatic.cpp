/*
 * Shows a picture in a static control and animates a GIF that has several frames. Load walks the
 * GIF blocks, cuts each frame into a small GIF of its own and lets OleLoadPicture decode it; a
 * single image or another format is decoded whole. Play draws a still into a memory bitmap at
 * once, or starts a thread that draws frame after frame there, and OnPaint copies that bitmap to
 * the window. The critical section guards the bitmap between the thread and the window, while the
 * exit flag and event end the thread. Load must succeed before Play, and UnLoad waits for the
 * thread before releasing what it uses.
 */
#include "gifstatic.h"
#include "cpaintdc.h"
#include "logwriter.h"

namespace {

// The 6 byte signature and the 7 byte screen descriptor; the global colour table, if there is one,
// starts here.
const DWORD kScreenDescriptorEnd = 13;
const DWORD kStopWaitMs = 5000;
// The memory picture is the logical screen at 4 bytes a pixel: 65535 a side would ask for 16 GB,
// and the decoder of a still allocates as much again. Loading pictures are small.
const int kMaxScreenSide = 4096;

// Holds the lock for a scope, so early returns release it too.
class CPictureLock {
public:
    explicit CPictureLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~CPictureLock() { LeaveCriticalSection(m_cs); }
private:
    CRITICAL_SECTION* m_cs;
};

// Low byte first: 0x2C 0x01 gives 300. The caller makes sure that both bytes exist.
WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

// The exit event is manual reset: once set it stays set, so a thread that is still drawing finds
// it when it reaches its wait.
CGifStatic::CGifStatic()
    : m_nWidth(0), m_nHeight(0), m_crBackground(0xFFFFFF), m_nCurrentFrame(0), m_nDataSize(0), m_nReadOffset(0),
      m_nGlobalTableSize(0), m_bIsGif(FALSE), m_bPlaying(0), m_bExitThread(0), m_bPrepared(FALSE), m_hMemDC(nullptr),
      m_hMemBitmap(nullptr), m_hOldBitmap(nullptr), m_hSavedDC(nullptr), m_hSavedBitmap(nullptr), m_hSavedOld(nullptr),
      m_hThread(nullptr), m_hExitEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_pPicture(nullptr),
      m_pData(nullptr), m_bBackgroundFromGif(false)
{
    InitializeCriticalSection(&m_pictureLock);
}

// UnLoad goes first because the thread uses both the event and the lock until it ends.
CGifStatic::~CGifStatic()
{
    UnLoad();
    if (m_hExitEvent)
        CloseHandle(m_hExitEvent);
    DeleteCriticalSection(&m_pictureLock);
}

// GIF delays count hundredths of a second, so 5 gives 50 ms. Anything from 0 to 4 is slowed to 100
// ms, and -1, a frame without a delay, waits until the exit event.
DWORD CGifStatic::FrameWaitMs(int delay)
{
    if (delay == -1)
        return INFINITE;
    if (delay < 5)
        return 100;
    return static_cast<DWORD>(delay) * 10;
}

BOOL CGifStatic::LoadFile(LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD size = GetFileSize(file, nullptr);
    BOOL result = FALSE;
    // An empty file still gets one byte, as a movable block of size 0 has no memory to lock.
    HGLOBAL block = (size != INVALID_FILE_SIZE) ? GlobalAlloc(GMEM_MOVEABLE, size ? size : 1) : nullptr;
    if (block) {
        void* p = GlobalLock(block);
        DWORD got = 0;
        BOOL read = p && ReadFile(file, p, size, &got, nullptr) && got == size;
        if (p)
            GlobalUnlock(block);
        if (read)
            result = Load(block, size);
        // The block can go whatever the outcome: Load has cleared m_pData by the time it returns,
        // and frames live in blocks of their own.
        GlobalFree(block);
    }
    CloseHandle(file);
    return result;
}

// With freeOnRelease the block passes to this method for good: the stream frees it on its last
// release, or the failure branch does. The caller owns the returned reference.
IPicture* CGifStatic::PictureFromStream(HGLOBAL hGlobal, DWORD size, BOOL freeOnRelease)
{
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(hGlobal, freeOnRelease, &stream))) {
        if (freeOnRelease)
            GlobalFree(hGlobal);
        return nullptr;
    }
    IPicture* picture = nullptr;
    if (FAILED(
            OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture))))
        picture = nullptr;
    stream->Release();
    return picture;
}

// ---- block walk -------------------------------------------------------------------------------

size_t CGifStatic::SubBlocksLength(size_t pos) const
{
    size_t length = 0;
    for (;;) {
        if (pos + length >= m_nDataSize)
            return 0;  // runs past the data
        BYTE n = m_pData[pos + length];
        length += n + 1u;
        if (n == 0)
            return length;
    }
}

bool CGifStatic::IsExtension(size_t pos, BYTE label) const
{
    return pos + 1 < m_nDataSize && m_pData[pos] == 0x21 && m_pData[pos + 1] == label;
}

// 0 for the trailer, an unknown byte, or a block whose end lies beyond the data.
size_t CGifStatic::BlockLength(size_t pos) const
{
    if (pos >= m_nDataSize)
        return 0;
    size_t length = 0;
    if (m_pData[pos] == 0x21) {
        if (pos + 1 >= m_nDataSize)
            return 0;
        size_t head;
        // The head is the fixed part before the sub-blocks. For 0xFF it is introducer, label, size
        // byte and 11 bytes of data, 14 in all.
        switch (m_pData[pos + 1]) {
        case 0xFF:
            head = 14;
            break;
        case 0xFE:
            head = 2;
            break;
        case 0xF9:
            head = 8;
            break;
        case 0x01:
            head = 15;
            break;
        default:
            return 0;
        }
        length = head;
        // The graphic control extension has its terminator within its 8 bytes, so no sub-blocks
        // follow.
        if (head != 8) {
            size_t run = SubBlocksLength(pos + head);
            if (!run)
                return 0;
            length += run;
        }
    } else if (m_pData[pos] == 0x2C) {
        if (pos + 10 > m_nDataSize)
            return 0;
        BYTE packed = m_pData[pos + 9];
        // The low three bits give the table size: 7 means 256 colours at 3 bytes, 768 in all.
        size_t table = (packed & 0x80) ? 3u * (1u << ((packed & 7) + 1)) : 0;
        // The LZW minimum code size byte sits between the table and the sub-blocks.
        size_t run = SubBlocksLength(pos + 11 + table);
        if (!run)
            return 0;
        length = 11 + table + run;
    } else {
        return 0;
    }
    return pos + length <= m_nDataSize ? length : 0;
}

void CGifStatic::SkipAppAndComment()
{
    // A damaged block stays unread, and the caller's own BlockLength then returns 0 and ends the
    // walk.
    while (IsExtension(m_nReadOffset, 0xFF) || IsExtension(m_nReadOffset, 0xFE)) {
        size_t length = BlockLength(m_nReadOffset);
        if (!length)
            return;
        m_nReadOffset += static_cast<DWORD>(length);
    }
}

// Moves m_nReadOffset as it counts, so Load has to set it back before cutting. What counts as a
// frame here must match CutFrame.
int CGifStatic::CountGraphicBlocks()
{
    int count = 0;
    for (;;) {
        SkipAppAndComment();
        size_t length = BlockLength(m_nReadOffset);
        if (!length)
            break;
        if (IsExtension(m_nReadOffset, 0x01)) {
            m_nReadOffset += static_cast<DWORD>(length);
            ++count;
            continue;
        }
        if (IsExtension(m_nReadOffset, 0xF9)) {
            m_nReadOffset += static_cast<DWORD>(length);
            // Other extensions may stand between the control block and its image; they belong to
            // the same frame.
            while (m_nReadOffset < m_nDataSize && m_pData[m_nReadOffset] == 0x21) {
                length = BlockLength(m_nReadOffset);
                if (!length)
                    return count;
                m_nReadOffset += static_cast<DWORD>(length);
            }
            length = BlockLength(m_nReadOffset);
            if (!length || m_pData[m_nReadOffset] != 0x2C)
                break;
        }
        if (m_pData[m_nReadOffset] != 0x2C)
            break;
        // An image without a graphic control extension is a frame too (plain GIF87a pictures).
        m_nReadOffset += static_cast<DWORD>(length);
        ++count;
    }
    return count;
}

// Takes the next frame from m_nReadOffset. FALSE ends the walk; TRUE with a null handle means
// memory ran out for this frame, and since the offset has already moved on, the caller can
// continue with the next.
bool CGifStatic::CutFrame(HGLOBAL* phFrame, DWORD* pLength, Frame* pFrame)
{
    SkipAppAndComment();
    size_t start = m_nReadOffset;
    pFrame->pPicture = nullptr;
    pFrame->nDelay = -1;
    pFrame->nDisposal = 0;
    pFrame->x = pFrame->y = pFrame->nWidth = pFrame->nHeight = 0;
    size_t length = BlockLength(m_nReadOffset);
    if (!length)
        return false;
    if (IsExtension(m_nReadOffset, 0x01)) {
        m_nReadOffset += static_cast<DWORD>(length);
    } else {
        if (IsExtension(m_nReadOffset, 0xF9)) {
            const BYTE* gce = m_pData + m_nReadOffset;
            pFrame->nDelay = ReadWord(gce + 4);
            // Disposal sits in bits 2 to 4: a packed byte of 0x09 gives 2.
            pFrame->nDisposal = (gce[3] >> 2) & 7;
            m_nReadOffset += static_cast<DWORD>(length);
            while (m_nReadOffset < m_nDataSize && m_pData[m_nReadOffset] == 0x21) {
                length = BlockLength(m_nReadOffset);
                if (!length)
                    return false;
                m_nReadOffset += static_cast<DWORD>(length);
            }
            length = BlockLength(m_nReadOffset);
            if (!length)
                return false;
        }
        if (m_pData[m_nReadOffset] != 0x2C)
            return false;
        const BYTE* image = m_pData + m_nReadOffset;
        pFrame->x = ReadWord(image + 1);
        pFrame->y = ReadWord(image + 3);
        pFrame->nWidth = ReadWord(image + 5);
        pFrame->nHeight = ReadWord(image + 7);
        m_nReadOffset += static_cast<DWORD>(length);
    }
    DWORD blocks = m_nReadOffset - static_cast<DWORD>(start);
    DWORD head = kScreenDescriptorEnd + m_nGlobalTableSize;
    // The copy is a complete GIF: original header and global table, this frame's blocks, and the
    // trailer byte. With a 768 byte table and 1000 bytes of blocks that is 781 + 1000 + 1 = 1782.
    DWORD total = head + blocks + 1;
    HGLOBAL frame = GlobalAlloc(GMEM_FIXED, total);
    if (!frame) {
        *phFrame = nullptr;
        *pLength = 0;
        return true;
    }
    // A fixed block's handle is its address, so no lock is needed.
    BYTE* out = static_cast<BYTE*>(frame);
    memcpy(out, m_pData, head);
    memcpy(out + head, m_pData + start, blocks);
    out[total - 1] = 0x3B;
    *phFrame = frame;
    *pLength = total;
    return true;
}

// ---- loading ----------------------------------------------------------------------------------

BOOL CGifStatic::Load(HGLOBAL hGlobal, DWORD size)
{
    // Drops the old picture even if the new one fails. After a failure m_bPrepared stays FALSE,
    // which turns Play, SetBkColor and CopyPicture into no-ops.
    UnLoad();
    const BYTE* data = hGlobal ? static_cast<const BYTE*>(GlobalLock(hGlobal)) : nullptr;
    if (!data)
        return FALSE;
    m_pData = data;
    m_nDataSize = size;

    // The three letters GIF; the version after them is not checked.
    if (size < 3 || data[0] != 0x47 || data[1] != 0x49 || data[2] != 0x46) {
        m_pData = nullptr;
        GlobalUnlock(hGlobal);
        m_pPicture = PictureFromStream(hGlobal, size, FALSE);
        if (!m_pPicture)
            return FALSE;
        OLE_XSIZE_HIMETRIC cx = 0;
        OLE_YSIZE_HIMETRIC cy = 0;
        m_pPicture->get_Width(&cx);
        m_pPicture->get_Height(&cy);
        HDC dc = ::GetDC(m_hWnd);
        // OLE sizes are in hundredths of a millimetre, 2540 to the inch: a width of 2540 at 96 dpi
        // becomes 96 pixels.
        m_nWidth = MulDiv(cx, GetDeviceCaps(dc, LOGPIXELSX), 2540);
        m_nHeight = MulDiv(cy, GetDeviceCaps(dc, LOGPIXELSY), 2540);
        ::ReleaseDC(m_hWnd, dc);
        return PrepareDC(m_nWidth, m_nHeight);
    }

    m_bIsGif = TRUE;
    if (size < kScreenDescriptorEnd) {
        m_pData = nullptr;
        GlobalUnlock(hGlobal);
        return FALSE;
    }
    if (data[10] & 0x80) {
        m_nGlobalTableSize = 3u * (1u << ((data[10] & 7) + 1));
        DWORD entry = kScreenDescriptorEnd + 3u * data[11];
        if (kScreenDescriptorEnd + m_nGlobalTableSize > size) {
            m_pData = nullptr;
            GlobalUnlock(hGlobal);
            return FALSE;
        }
        // The background index may point past the table. With 4 colours the table ends at 25:
        // index 3 ends exactly there, index 4 would end at 28 and is ignored.
        if (entry + 3 <= kScreenDescriptorEnd + m_nGlobalTableSize) {
            m_crBackground = RGB(data[entry], data[entry + 1], data[entry + 2]);
            m_bBackgroundFromGif = true;
        }
    }
    m_nWidth = ReadWord(data + 6);
    m_nHeight = ReadWord(data + 8);
    if (m_nWidth > kMaxScreenSide || m_nHeight > kMaxScreenSide) {
        CLogWriter::GetInstance()->Write(1, TEXT("CGifStatic: a screen of %d x %d is refused"), m_nWidth, m_nHeight);
        m_nWidth = m_nHeight = 0;
        m_pData = nullptr;
        GlobalUnlock(hGlobal);
        return FALSE;
    }
    m_nReadOffset = kScreenDescriptorEnd + m_nGlobalTableSize;
    DWORD firstBlock = m_nReadOffset;

    int blocks = CountGraphicBlocks();
    if (blocks == 0) {
        m_pData = nullptr;
        GlobalUnlock(hGlobal);
        return FALSE;
    }
    // One image needs no cutting: m_frames stays empty and Play treats the picture as a still.
    if (blocks == 1) {
        m_pData = nullptr;
        GlobalUnlock(hGlobal);
        m_pPicture = PictureFromStream(hGlobal, size, FALSE);
        if (!m_pPicture)
            return FALSE;
        return PrepareDC(m_nWidth, m_nHeight);
    }

    m_nReadOffset = firstBlock;
    HGLOBAL frameData = nullptr;
    DWORD frameLength = 0;
    Frame frame;
    while (CutFrame(&frameData, &frameLength, &frame)) {
        if (!frameData)
            continue;
        // The stream now owns frameData. A frame that cannot be decoded is left out, so m_frames
        // may hold fewer entries than were counted.
        frame.pPicture = PictureFromStream(frameData, frameLength, TRUE);
        if (frame.pPicture)
            m_frames.push_back(frame);
    }
    m_pData = nullptr;
    GlobalUnlock(hGlobal);
    if (m_frames.empty())
        return FALSE;
    return PrepareDC(m_nWidth, m_nHeight);
}

BOOL CGifStatic::PrepareDC(int width, int height)
{
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HDC dc = ::GetDC(m_hWnd);
    CPictureLock lock(&m_pictureLock);
    m_hMemDC = CreateCompatibleDC(dc);
    // Made from the window's DC, because a new memory DC holds a monochrome bitmap and would yield
    // another one. Sizes of 0 are raised to 1.
    m_hMemBitmap = m_hMemDC ? CreateCompatibleBitmap(dc, width > 0 ? width : 1, height > 0 ? height : 1) : nullptr;
    ::ReleaseDC(m_hWnd, dc);
    if (!m_hMemDC || !m_hMemBitmap) {
        if (m_hMemBitmap)
            DeleteObject(m_hMemBitmap);
        if (m_hMemDC)
            DeleteDC(m_hMemDC);
        m_hMemDC = nullptr;
        m_hMemBitmap = nullptr;
        return FALSE;
    }
    // The original bitmap is kept so that FreeDCs can select it back.
    m_hOldBitmap = SelectObject(m_hMemDC, m_hMemBitmap);
    // A GIF's own background entry is kept for its disposals; every other picture takes the face.
    if (!m_bBackgroundFromGif)
        m_crBackground = GetSysColor(COLOR_BTNFACE);
    RECT all = {0, 0, width, height};
    FillRect(m_hMemDC, &all, GetSysColorBrush(COLOR_BTNFACE));
    m_bPrepared = TRUE;
    return TRUE;
}

// Wipes the whole memory picture and asks for no repaint. Call it after Load, since loading sets
// the colour again.
void CGifStatic::SetBkColor(COLORREF color)
{
    if (!m_bPrepared)
        return;
    CPictureLock lock(&m_pictureLock);
    m_crBackground = color;
    FillBackground(0, 0, m_nWidth, m_nHeight);
}

// The caller holds m_pictureLock.
void CGifStatic::FillBackground(int x, int y, int width, int height)
{
    HBRUSH brush = CreateSolidBrush(m_crBackground);
    RECT r = {x, y, x + width, y + height};
    FillRect(m_hMemDC, &r, brush);
    DeleteObject(brush);
}

void CGifStatic::FreeDCs()
{
    CPictureLock lock(&m_pictureLock);
    if (m_hSavedDC) {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(m_hSavedDC, m_hSavedOld);
        DeleteObject(m_hSavedBitmap);
        DeleteDC(m_hSavedDC);
    }
    m_hSavedDC = nullptr;
    m_hSavedBitmap = nullptr;
    m_hSavedOld = nullptr;
    if (m_hMemDC) {
        SelectObject(m_hMemDC, m_hOldBitmap);
        DeleteObject(m_hMemBitmap);
        DeleteDC(m_hMemDC);
    }
    m_hMemDC = nullptr;
    m_hMemBitmap = nullptr;
    m_hOldBitmap = nullptr;
}

void CGifStatic::UnLoad()
{
    Stop();
    if (m_hThread) {
        // Stop gave up on a thread that still draws: what it draws with stays until it ends.
        DWORD start = GetTickCount();
        WaitForSingleObject(m_hThread, INFINITE);
        CLogWriter::GetInstance()->Write(1, TEXT("CGifStatic: animation thread ended %lu ms after the stop wait"),
                                         GetTickCount() - start);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
        // Stop left the event set for the late thread; a new one would otherwise run through its
        // waits without pausing.
        ResetEvent(m_hExitEvent);
    }
    if (m_pPicture)
        m_pPicture->Release();
    m_pPicture = nullptr;
    for (Frame& frame : m_frames)
        if (frame.pPicture)
            frame.pPicture->Release();
    m_frames.clear();
    FreeDCs();
    m_nWidth = m_nHeight = 0;
    m_crBackground = 0xFFFFFF;
    m_nCurrentFrame = 0;
    m_nDataSize = m_nReadOffset = m_nGlobalTableSize = 0;
    m_bIsGif = FALSE;
    m_bPlaying = 0;
    m_bExitThread = 0;
    m_bPrepared = FALSE;
    m_pData = nullptr;
    m_bBackgroundFromGif = false;
}

// ---- playing ----------------------------------------------------------------------------------

BOOL CGifStatic::Play()
{
    if (!m_bPrepared)
        return FALSE;
    if (m_bIsGif && m_frames.size() > 1) {
        if (m_hThread)
            return FALSE;  // already playing
        DWORD id = 0;
        // Started suspended so that m_bPlaying is 1 before the thread runs; set later, it could
        // overwrite the 0 the thread writes at its end.
        m_hThread = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &id);
        if (!m_hThread)
            return FALSE;
        InterlockedExchange(&m_bPlaying, 1);
        ResumeThread(m_hThread);
        return FALSE;
    }
    if (!m_pPicture)
        return FALSE;
    HRESULT hr;
    {
        CPictureLock lock(&m_pictureLock);
        OLE_XSIZE_HIMETRIC cx = 0;
        OLE_YSIZE_HIMETRIC cy = 0;
        m_pPicture->get_Width(&cx);
        m_pPicture->get_Height(&cy);
        // OLE pictures have their origin at the bottom left, hence the start at cy and the
        // negative height.
        hr = m_pPicture->Render(m_hMemDC, 0, 0, m_nWidth, m_nHeight, 0, cy, cx, -cy, nullptr);
    }
    if (FAILED(hr))
        return FALSE;
    if (m_hWnd)
        Invalidate(FALSE);
    return TRUE;
}

DWORD WINAPI CGifStatic::ThreadProc(LPVOID param)
{
    CGifStatic* self = static_cast<CGifStatic*>(param);
    InterlockedExchange(&self->m_bPlaying, 1);
    self->Animate();
    InterlockedExchange(&self->m_bPlaying, 0);
    return 0;
}

// Clears up after a frame before the next one is drawn: 2 fills its rectangle with the background,
// 3 puts back the pixels Animate saved, and other values leave the picture as it is.
void CGifStatic::ApplyDisposal(const Frame& frame)
{
    CPictureLock lock(&m_pictureLock);
    if (frame.nDisposal == 2) {
        FillBackground(frame.x, frame.y, frame.nWidth, frame.nHeight);
    } else if (frame.nDisposal == 3 && m_hSavedDC) {
        BitBlt(m_hMemDC, frame.x, frame.y, frame.nWidth, frame.nHeight, m_hSavedDC, 0, 0, SRCCOPY);
        SelectObject(m_hSavedDC, m_hSavedOld);
        DeleteObject(m_hSavedBitmap);
        DeleteDC(m_hSavedDC);
        m_hSavedDC = nullptr;
        m_hSavedBitmap = nullptr;
        m_hSavedOld = nullptr;
    }
}

void CGifStatic::Animate()
{
    if (m_nCurrentFrame >= static_cast<int>(m_frames.size()))
        m_nCurrentFrame = 0;
    // Stop leaves the loop before the shown frame is disposed of. A restart does that first, then
    // draws the same frame again, as m_nCurrentFrame is kept.
    ApplyDisposal(m_frames[m_nCurrentFrame]);
    while (!m_bExitThread) {
        const Frame& frame = m_frames[m_nCurrentFrame];
        if (frame.pPicture) {
            HRESULT hr;
            {
                // The lock covers the drawing but not the wait below, so painting is not held up
                // for a frame's delay.
                CPictureLock lock(&m_pictureLock);
                // The area must be saved before the frame covers it.
                if (frame.nDisposal == 3 && !m_hSavedDC) {
                    m_hSavedDC = CreateCompatibleDC(m_hMemDC);
                    m_hSavedBitmap = CreateCompatibleBitmap(m_hMemDC, frame.nWidth, frame.nHeight);
                    if (m_hSavedDC && m_hSavedBitmap) {
                        m_hSavedOld = SelectObject(m_hSavedDC, m_hSavedBitmap);
                        BitBlt(m_hSavedDC, 0, 0, frame.nWidth, frame.nHeight, m_hMemDC, frame.x, frame.y, SRCCOPY);
                    } else {
                        if (m_hSavedBitmap)
                            DeleteObject(m_hSavedBitmap);
                        if (m_hSavedDC)
                            DeleteDC(m_hSavedDC);
                        m_hSavedDC = nullptr;
                        m_hSavedBitmap = nullptr;
                    }
                }
                OLE_XSIZE_HIMETRIC cx = 0;
                OLE_YSIZE_HIMETRIC cy = 0;
                frame.pPicture->get_Width(&cx);
                frame.pPicture->get_Height(&cy);
                hr = frame.pPicture->Render(m_hMemDC, frame.x, frame.y, frame.nWidth, frame.nHeight, 0, cy, cx, -cy,
                                            nullptr);
            }
            // This just marks the window for painting; OnPaint does the copying on the window's
            // own thread.
            if (SUCCEEDED(hr) && m_hWnd)
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        if (m_bExitThread)
            break;
        // The event cuts the delay short, even an infinite one.
        WaitForSingleObject(m_hExitEvent, FrameWaitMs(frame.nDelay));
        if (m_bExitThread)
            break;
        ApplyDisposal(frame);
        // After the last frame the whole screen is cleared, so the next round does not build on
        // leftovers.
        if (++m_nCurrentFrame >= static_cast<int>(m_frames.size())) {
            m_nCurrentFrame = 0;
            CPictureLock lock(&m_pictureLock);
            FillBackground(0, 0, m_nWidth, m_nHeight);
        }
    }
}

void CGifStatic::Stop()
{
    InterlockedExchange(&m_bPlaying, 0);
    // The flag is set before the event, so a thread woken by the event already sees it.
    InterlockedExchange(&m_bExitThread, 1);
    SetEvent(m_hExitEvent);
    // If the wait runs out, flag and event both stay set and the thread still ends at its next
    // check; until then Play refuses to start another.
    if (m_hThread && WaitForSingleObject(m_hThread, kStopWaitMs) == WAIT_OBJECT_0) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // A thread that did not end keeps its handle; UnLoad waits for it before freeing anything.
    if (!m_hThread) {
        ResetEvent(m_hExitEvent);
        InterlockedExchange(&m_bExitThread, 0);
    }
}

BOOL CGifStatic::CopyPicture(HDC hdcTarget, int x, int y)
{
    if (!m_bPrepared)
        return FALSE;
    // Waits for a frame being drawn, so a half-drawn picture is not copied.
    CPictureLock lock(&m_pictureLock);
    return BitBlt(hdcTarget, x, y, m_nWidth, m_nHeight, m_hMemDC, 0, 0, SRCCOPY);
}

void CGifStatic::OnPaint()
{
    // Created even with nothing to show: it validates the window, and without that WM_PAINT would
    // keep coming.
    CPaintDC dc(this);
    if (m_bPrepared)
        CopyPicture(dc.m_hDC, 0, 0);
}

void CGifStatic::OnDestroy()
{
    // Ends the thread while the window still exists. The decoded pictures stay until UnLoad.
    Stop();
    CStatic::OnDestroy();
}
