#pragma once
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
#include <vector>
#include "cstatic.h"

// A static control showing a picture file. Single pictures of any kind the system picture loader
// reads are shown still; an animated GIF is cut into one-frame GIFs that a thread of the control
// plays with the delays and disposal methods of the file. The animation thread draws into the
// memory picture and WM_PAINT copies it out; both hold the picture lock while they touch it.
class CGifStatic : public CStatic {
public:
    struct Frame {
        IPicture* pPicture;
        int nWidth, nHeight;
        int x, y;
        int nDelay;      // 1/100 s; -1 without a graphic control extension
        UINT nDisposal;  // 0 without one
    };

    CGifStatic();
    ~CGifStatic() override;

    // 0 when the file cannot be opened or read, or its data is refused.
    BOOL LoadFile(LPCWSTR path);
    // 1 when a picture is ready. The block stays the caller's.
    BOOL Load(HGLOBAL hGlobal, DWORD size);
    // 0 after starting the animation thread (or when nothing is prepared), 1 after drawing a still.
    BOOL Play();
    void Stop();
    void UnLoad();
    void SetBkColor(COLORREF color);

    BOOL IsPlaying() const { return m_bPlaying != 0; }
    BOOL IsPrepared() const { return m_bPrepared; }
    BOOL IsGif() const { return m_bIsGif; }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    const Frame& GetFrame(int index) const { return m_frames[index]; }
    COLORREF GetBkColor() const { return m_crBackground; }
    SIZE GetPictureSize() const { return SIZE{m_nWidth, m_nHeight}; }
    // Copies the memory picture under the picture lock (tests read pixels from it).
    BOOL CopyPicture(HDC hdcTarget, int x, int y);
    // How long the thread shows a frame of this delay; INFINITE for -1.
    static DWORD FrameWaitMs(int delay);

    void OnPaint() override;
    void OnDestroy() override;

private:
    // Block walk over m_pData; every length is checked against m_nDataSize.
    size_t SubBlocksLength(size_t pos) const;
    size_t BlockLength(size_t pos) const;
    bool IsExtension(size_t pos, BYTE label) const;
    void SkipAppAndComment();
    int CountGraphicBlocks();
    // False when no further frame; else the frame's bytes and its record (picture not set).
    bool CutFrame(HGLOBAL* phFrame, DWORD* pLength, Frame* pFrame);
    BOOL PrepareDC(int width, int height);
    void FreeDCs();
    void ApplyDisposal(const Frame& frame);
    void FillBackground(int x, int y, int width, int height);
    void Animate();
    static DWORD WINAPI ThreadProc(LPVOID param);
    static IPicture* PictureFromStream(HGLOBAL hGlobal, DWORD size, BOOL freeOnRelease);

    int m_nWidth;
    int m_nHeight;
    COLORREF m_crBackground;
    int m_nCurrentFrame;
    DWORD m_nDataSize;
    DWORD m_nReadOffset;
    DWORD m_nGlobalTableSize;
    BOOL m_bIsGif;
    volatile LONG m_bPlaying;
    volatile LONG m_bExitThread;
    BOOL m_bPrepared;
    HDC m_hMemDC;
    HBITMAP m_hMemBitmap;
    HGDIOBJ m_hOldBitmap;
    HDC m_hSavedDC;
    HBITMAP m_hSavedBitmap;
    HGDIOBJ m_hSavedOld;
    HANDLE m_hThread;
    HANDLE m_hExitEvent;
    IPicture* m_pPicture;
    std::vector<Frame> m_frames;

    const BYTE* m_pData;
    bool m_bBackgroundFromGif;
    CRITICAL_SECTION m_pictureLock;
};
