#pragma once
// The panel library loaded by a test host, as the client loads it, with a device that answers inline:
// its blocks are written here by hand from the device's tables and it keeps a transcript of what the
// panel sent. Pages are read back through their controls. Shared by the panel's test files.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <commdlg.h>
#include <string.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "tempfolder.h"
#include "tunedeck.h"
#include "waitfor.h"
#include "windowtext.h"
#include "userwindows.h"

// Tree labels and slots of the pages.
const wchar_t kNormalPage[] = L"Normal Settings";
const wchar_t kNetworkPage[] = L"Network Settings";
const wchar_t k3gPage[] = L"Mobile Network";
const wchar_t kAudioPage[] = L"Audio Encoding";
const wchar_t kRecordPage[] = L"Record Schedule";
const wchar_t kPowerPage[] = L"Power Saving";
const wchar_t kSerialPage[] = L"Serial Ports";
const wchar_t kEncodingPage[] = L"Video Encoding";
const wchar_t kAlarmPage[] = L"Alarm Input";
const int kWifiSlot = 3;
const int kPortBindSlot = 5;

typedef std::vector<uint8_t> Bytes;

// --- The inline device -------------------------------------------------------------------------

struct Sent {
    int mode;
    uint32_t command;
    Bytes payload;
};

class CInlineDevice {
public:
    CInlineDevice() { Reset(); }

    void Reset();
    Bytes& Block(uint32_t get) { return m_blocks[get]; }
    // The device then does not answer that read.
    void Forget(uint32_t get) { m_blocks.erase(get); }
    const std::vector<Sent>& Transcript() const { return m_sent; }
    std::vector<Sent> Sets() const
    {
        std::vector<Sent> sets;
        for (const Sent& s : m_sent) {
            if (s.mode == -1)
                sets.push_back(s);
        }
        return sets;
    }
    void ClearTranscript() { m_sent.clear(); }
    // What the file callback was handed: direction and path; and its answer (1 the host took the file).
    std::vector<std::pair<int, std::string>> m_files;
    int m_fileAnswer = 1;
    static int __stdcall File(int direction, const char* path, void* user)
    {
        auto* self = static_cast<CInlineDevice*>(user);
        self->m_files.push_back({direction, path});
        return self->m_fileAnswer;
    }

    // Search lists: what a search of 0x2D00 or 0x2E00 finds, paged as the device pages them (six records
    // or seven pictures a reply, from the entry the criteria ask for). A fault may change a reply's total,
    // count and entries; after m_searchLimit searches the device stops answering them, so a panel that
    // kept asking ends. Each search request notes where the panel's stack stood.
    struct SearchReply {
        uint32_t first, total, count;
        std::vector<Bytes> entries;
    };
    int m_searchLimit = 120;
    std::vector<Bytes>& SearchList(uint32_t command) { return m_searchLists[command]; }
    std::function<void(SearchReply&)> m_searchFault;
    std::vector<uintptr_t> m_searchStack;
    int Searches(uint32_t command) const
    {
        int n = 0;
        for (const Sent& s : m_sent)
            n += s.command == command;
        return n;
    }

    static int __stdcall Exchange(int mode, TransparentData* in, TransparentData* out, void* user)
    {
        return static_cast<CInlineDevice*>(user)->Answer(mode, in, out);
    }

private:
    static void Put(Bytes& block, size_t at, const char* text) { memcpy(&block[at], text, strlen(text) + 1); }
    // Bytes that hold first + their offset, so that a byte sent back from elsewhere shows.
    static Bytes Counting(size_t size, uint8_t first)
    {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(first + i);
        return bytes;
    }

    // Wi-Fi address and link blocks (bytes the page does not use hold 0x40 + offset), a scan of three
    // access points, and port bindings numbered by their place.
    void ResetWifiAndPorts();

    int Answer(int mode, TransparentData* in, TransparentData* out);

    Bytes SearchPage(uint32_t command, const uint8_t* criteria);

    std::map<uint32_t, Bytes> m_blocks;
    std::vector<Sent> m_sent;
    std::map<uint32_t, std::vector<Bytes>> m_searchLists;
};


// --- Helpers -------------------------------------------------------------------------------------------

std::wstring ProgramFolder();
std::string Narrow(const std::wstring& text);
std::wstring TextOf(HWND window);
void ExpectRect(const RECT& r, int x, int y, int w, int h, const char* what);
// An IP address control's address.
DWORD Address(HWND control);
// The selected entry of a drop-down list, its text, and an entry's text.
LRESULT Selected(HWND page, int id);
LRESULT Selection(HWND page, int id);
std::wstring ComboText(HWND page, int id);
std::wstring Entry(HWND page, int id, int index);
// Chooses an entry of a page's drop-down list as the user does.
void Pick(HWND page, int id, int index);
// Picks a channel in the record or encoding page's list as the user does.
void PickChannel(HWND page, int index);
// Flips a check box as a click does.
void ClickCheck(HWND page, int id);
std::wstring ItemTextOf(HWND page, int id);
Bytes Slice(const Bytes& block, size_t at, size_t count);
// The panel's confirmation box ("提示") with OK and Cancel; its message texts joined.
bool IsConfirmation(HWND window);
std::wstring MessageOf(HWND box);
// The system's file dialog with the recent folders below its own controls.
bool IsFileDialog(HWND window);
// Types the name into the file dialog and confirms it.
std::function<void(HWND)> ChooseFile(const std::wstring& name);
// Presses a button of a message box, keeping its message when asked.
std::function<void(HWND)> Answer(int button, std::wstring* message = nullptr);


class TunedeckPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = LoadLibraryW(L"tunedeck_5.dll");
        ASSERT_NE(m_module, nullptr);
        m_display = Bind<HWND(__stdcall*)(HWND, const char*)>("MDVR_DisplayConfig");
        m_setLang = Bind<int(__stdcall*)(const char*)>("MDVR_SetLangPath");
        m_setConfig = Bind<int(__stdcall*)(ConfigExchangeCallback, ConfigFileCallback, void*)>(
            "MDVR_SetConfigFunction");
        m_preTranslate = Bind<int(__stdcall*)(MSG*)>("MDVR_DllPreTranslateMessage");
        ASSERT_TRUE(m_display && m_setLang && m_setConfig && m_preTranslate);

        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TunedeckTestHost";
        RegisterClassW(&wc);
        RECT frame = {0, 0, TUNEDECK_DISPLAY_WIDTH, TUNEDECK_DISPLAY_HEIGHT};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        m_host = CreateWindowW(L"TunedeckTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10,
                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance,
                               nullptr);
        ASSERT_NE(m_host, nullptr);
        ShowWindow(m_host, SW_SHOW);
    }
    void TearDown() override
    {
        if (m_host)
            DestroyWindow(m_host);
        if (m_module)
            FreeLibrary(m_module);
    }
    template <typename Fn>
    Fn Bind(const char* name)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

    // Language file, callbacks, panel: the host's order.
    HWND Open(bool withDevice = true, const std::string& langPath = InstalledLanguage())
    {
        if (!langPath.empty())
            m_setLang(langPath.c_str());
        if (withDevice)
            m_setConfig(CInlineDevice::Exchange, CInlineDevice::File, &m_device);
        m_panel = m_display(m_host, "");
        return m_panel;
    }
    static std::string InstalledLanguage() { return Narrow(ProgramFolder() + L"MDVRConfig\\5\\english"); }

    HWND Tree() const { return GetDlgItem(m_panel, 2000); }
    std::vector<HTREEITEM> PageItems() const
    {
        std::vector<HTREEITEM> items;
        HTREEITEM root = TreeView_GetRoot(Tree());
        for (HTREEITEM item = TreeView_GetChild(Tree(), root); item; item = TreeView_GetNextSibling(Tree(), item))
            items.push_back(item);
        return items;
    }
    std::wstring ItemText(HTREEITEM item) const
    {
        wchar_t text[256] = {};
        TVITEMW tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = 256;
        SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    // Shows the page of a slot of the page table, wherever its item stands in the tree.
    void SelectSlot(int slot)
    {
        for (HTREEITEM item : PageItems()) {
            TVITEMW tv = {};
            tv.mask = TVIF_PARAM;
            tv.hItem = item;
            SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
            // Each item's record starts with its page's slot.
            if (tv.lParam && *reinterpret_cast<const int*>(tv.lParam) == slot) {
                TreeView_SelectItem(Tree(), item);
                return;
            }
        }
        FAIL() << "no tree item for slot " << slot;
    }
    // Shows the page of this tree label, as a click on it would: pages come and go in the tree, so
    // none is found by its position.
    void SelectPage(const std::wstring& label)
    {
        for (HTREEITEM item : PageItems()) {
            if (ItemText(item) == label) {
                TreeView_SelectItem(Tree(), item);
                return;
            }
        }
        FAIL() << "no page labelled " << std::string(label.begin(), label.end());
    }
    // The panel opened and shown on one page by `show`; expects exactly these reads from the showing, in order,
    // and gives the page that holds `controlId`, or null (with a failure) when either is not so.
    HWND OpenShowing(const std::function<void()>& show, std::initializer_list<uint32_t> reads, int controlId)
    {
        if (!Open()) {
            ADD_FAILURE() << "no panel";
            return nullptr;
        }
        m_device.ClearTranscript();
        show();
        const std::vector<Sent>& sent = m_device.Transcript();
        if (sent.size() != reads.size()) {
            ADD_FAILURE() << sent.size() << " reads instead of " << reads.size();
            return nullptr;
        }
        size_t at = 0;
        for (uint32_t command : reads) {
            EXPECT_EQ(sent[at].command, command) << "read " << at;
            ++at;
        }
        HWND page = PageWith(controlId);
        EXPECT_NE(page, nullptr) << "no page with control " << controlId;
        return page;
    }
    HWND OpenOnPage(const std::wstring& label, std::initializer_list<uint32_t> reads, int controlId)
    {
        return OpenShowing([&] { SelectPage(label); }, reads, controlId);
    }
    HWND OpenOnSlot(int slot, std::initializer_list<uint32_t> reads, int controlId)
    {
        return OpenShowing([&] { SelectSlot(slot); }, reads, controlId);
    }
    // The page window that holds a control; the shown page first, as pages share control ids.
    HWND PageWith(int controlId) const
    {
        HWND any = nullptr;
        for (HWND child = GetWindow(m_panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!GetDlgItem(child, controlId))
                continue;
            if (IsWindowVisible(child))
                return child;
            if (!any)
                any = child;
        }
        return any;
    }
    HWND Control(int id) const
    {
        HWND page = PageWith(id);
        return page ? GetDlgItem(page, id) : nullptr;
    }
    void Click(HWND parent, int id)
    {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
    }
    void PressSet() { Click(m_panel, 2001); }
    void PressRefresh() { Click(m_panel, 1004); }
    // A cell of a list: the information page's unless another is named.
    std::wstring ListCell(int row, int column, HWND list = nullptr) const
    {
        wchar_t text[256] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(list ? list : Control(1003), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return text;
    }
    RECT ChildRect(HWND child) const
    {
        RECT r = {};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, m_panel, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HMODULE m_module = nullptr;
    HWND m_host = nullptr;
    HWND m_panel = nullptr;
    CInlineDevice m_device;
    HWND(__stdcall* m_display)(HWND, const char*) = nullptr;
    int(__stdcall* m_setLang)(const char*) = nullptr;
    int(__stdcall* m_setConfig)(ConfigExchangeCallback, ConfigFileCallback, void*) = nullptr;
    int(__stdcall* m_preTranslate)(MSG*) = nullptr;
};

// Answers the panel's message boxes (caption "提示") of one thread with OK, keeping their texts.
class CPromptCloser {
public:
    explicit CPromptCloser(DWORD thread) : m_thread(thread), m_stop(false), m_worker([this] { Run(); }) {}
    ~CPromptCloser()
    {
        m_stop = true;
        m_worker.join();
    }
    std::vector<std::wstring> Texts()
    {
        std::vector<std::wstring> texts;
        std::lock_guard<std::mutex> hold(m_lock);
        std::swap(texts, m_texts);
        return texts;
    }

private:
    void Run()
    {
        while (!m_stop) {
            EnumThreadWindows(m_thread, Close, reinterpret_cast<LPARAM>(this));
            Sleep(10);
        }
    }
    // Read without messages: the test thread may be busy or waiting for this one.
    static std::wstring QuietText(HWND window)
    {
        wchar_t text[512] = {};
        InternalGetWindowText(window, text, 512);
        return text;
    }
    static BOOL CALLBACK Close(HWND window, LPARAM self)
    {
        if (UserCanActOn(window) && QuietText(window) == L"Note") {
            CPromptCloser* closer = static_cast<CPromptCloser*>(reinterpret_cast<void*>(self));
            {
                std::lock_guard<std::mutex> hold(closer->m_lock);
                closer->m_texts.push_back(QuietText(GetDlgItem(window, 0xFFFF)));
            }
            PostMessageW(window, WM_COMMAND, IDOK, 0);
            // Not seen again once closed: wait until it is gone.
            while (IsWindow(window) && IsWindowVisible(window))
                Sleep(5);
        }
        return TRUE;
    }
    DWORD m_thread;
    std::atomic<bool> m_stop;
    std::mutex m_lock;
    std::vector<std::wstring> m_texts;
    std::thread m_worker;
};

// A window shown modally on the panel's thread, driven from a second thread through its messages: the
// first window of the thread that match accepts is handed to act.
class CModalDriver {
public:
    CModalDriver(std::function<bool(HWND)> match, std::function<void(HWND)> act) : m_uiThread(GetCurrentThreadId())
    {
        m_thread = std::thread([this, match, act] {
            HWND window = nullptr;
            m_found = WaitFor([&] { return (window = Find(match)) != nullptr; });
            if (m_found)
                act(window);
        });
    }
    // True when the window was found and handed on.
    bool Finish()
    {
        m_thread.join();
        return m_found;
    }

private:
    HWND Find(const std::function<bool(HWND)>& match) const
    {
        struct Search {
            const std::function<bool(HWND)>* match;
            HWND found;
        } search = {&match, nullptr};
        EnumThreadWindows(
            m_uiThread,
            [](HWND window, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                if (UserCanActOn(window) && (*s->match)(window)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    DWORD m_uiThread;
    bool m_found = false;
    std::thread m_thread;
};

// The week editor: found, changed by act, confirmed with OK.
class CEditorDriver : public CModalDriver {
public:
    CEditorDriver(std::function<void(HWND)> act)
        : CModalDriver([](HWND window) { return GetDlgItem(window, 1194) && GetDlgItem(window, 1204); },
                       [act](HWND editor) {
        act(editor);
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, IDOK)));
          })
    {
    }
    static void SetTime(HWND editor, int id, int hour, int minute, int second)
    {
        SYSTEMTIME time = {};
        GetLocalTime(&time);
        time.wHour = WORD(hour);
        time.wMinute = WORD(minute);
        time.wSecond = WORD(second);
        time.wMilliseconds = 0;
        SendDlgItemMessageW(editor, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }
};


// The client area of a bar as it paints itself, and the x of a time on it.
class CBarCapture {
public:
    explicit CBarCapture(HWND bar)
    {
        GetClientRect(bar, &m_client);
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, m_client.right, m_client.bottom);
        ReleaseDC(nullptr, screen);
        m_old = SelectObject(m_dc, m_bitmap);
        SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT);
    }
    ~CBarCapture()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    int X(int hour) const { return int(double(m_client.right) * hour * 3600 / 86400); }
    // The segment colour in the bar's lowest filled row.
    bool FilledAt(int x) const { return GetPixel(m_dc, x, m_client.bottom - 2) == 0x578B2E; }

private:
    RECT m_client = {};
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};
