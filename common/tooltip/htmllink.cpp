// The tip's hyperlinks: areas, hover, clicks, opening targets.
#include <cwchar>
#include <cwctype>
#include <vector>
#include <shellapi.h>
#include "htmllink.h"

namespace {
// Finds the recorded link area under the pointer, reports hover changes, and turns clicks into an
// opened target or a window message. The drawing refills the areas with Clear and Add; OnSetCursor
// and OnLButtonDown search them through HitTest. An href click goes through GotoURL, which filters
// the target and hands it to the launcher or to OpenWithShell; a msg click is sent to the owner's
// window. These calls are synchronous and may rebuild the areas, so a pointer from HitTest must
// not be used after them.
const std::wstring::size_type npos = std::wstring::npos;
// The fallback command line's room, terminator included.
const size_t kCommandRoom = 520;

bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix)
{
    return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

// Only web and mail targets are opened: anything else the shell would run or open as a file.
bool IsAllowedTarget(LPCWSTR target)
{
    if (!target || !*target)
        return false;
    // A quote would end the quoted argument that BuildBrowserCommand writes, and the rest would be
    // read as further arguments.
    for (const wchar_t* p = target; *p; ++p)
        if (*p < 0x20 || *p == L'"')
            return false;
    return StartsWithNoCase(target, L"http://") || StartsWithNoCase(target, L"https://") ||
           StartsWithNoCase(target, L"mailto:");
}

// A registry default value of any length, or empty.
std::wstring ReadDefaultValue(HKEY root, const std::wstring& subKey)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring result;
    DWORD type = 0, bytes = 0;
    if (::RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
        // One element more than the data needs, and the second query is not told of it, so the
        // text ends in a zero even if the registry stored none: 6 bytes give 4 elements and a size
        // of 6.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, 0);
        DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        if (::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS)
            result.assign(buffer.data());
    }
    ::RegCloseKey(key);
    return result;
}
}  // namespace

CHtmlLinks::CHtmlLinks() { SetHyperlinkCursor(nullptr); }

CHtmlLinks::~CHtmlLinks()
{
    if (m_hLinkCursor)
        ::DestroyCursor(m_hLinkCursor);
}

void CHtmlLinks::SetCallbackRepaint(HWND hWnd, UINT nMessage, LPARAM lParam)
{
    m_hRepaintWnd = hWnd;
    m_nRepaintMsg = hWnd ? nMessage : 0;
    m_lRepaintParam = hWnd ? lParam : 0;
}

void CHtmlLinks::SetCallbackHyperlink(HWND hWnd, UINT nMessage, LPARAM lParam)
{
    m_hLinkWnd = hWnd;
    m_nLinkMsg = hWnd ? nMessage : 0;
    m_lLinkParam = hWnd ? lParam : 0;
}

void CHtmlLinks::SetUrlLauncher(UrlLauncher launcher) { m_launcher = std::move(launcher); }

void CHtmlLinks::SetHyperlinkCursor(HCURSOR hCursor)
{
    if (m_hLinkCursor)
        ::DestroyCursor(m_hLinkCursor);
    // A copy, so that destroying it never touches the system's shared cursor.
    m_hLinkCursor = hCursor ? hCursor : static_cast<HCURSOR>(::CopyIcon(::LoadCursorW(nullptr, IDC_HAND)));
}

void CHtmlLinks::Clear() { m_links.clear(); }

void CHtmlLinks::Add(HtmlLinkArea area) { m_links.push_back(std::move(area)); }

const HtmlLinkArea* CHtmlLinks::HitTest(POINT pt) const
{
    // All four edges count as inside, and where areas overlap the one added first wins.
    for (const auto& area : m_links)
        if (pt.x >= area.rect.left && pt.x <= area.rect.right && pt.y >= area.rect.top && pt.y <= area.rect.bottom)
            return &area;
    return nullptr;
}

void CHtmlLinks::SendRepaint(int nLink)
{
    // Widening through INT_PTR keeps the sign, so -2 arrives as -2 in 64-bit builds too.
    if (m_hRepaintWnd)
        ::SendMessageW(m_hRepaintWnd, m_nRepaintMsg, static_cast<WPARAM>(static_cast<INT_PTR>(nLink)), m_lRepaintParam);
}

BOOL CHtmlLinks::OnSetCursor(POINT pt)
{
    const HtmlLinkArea* area = HitTest(pt);
    if (area) {
        if (area->nLink != m_nHoverLink) {
            // Stored before the message goes out, so a nested OnSetCursor on the same link finds
            // no change and sends nothing.
            m_nHoverLink = area->nLink;
            // The message may repaint and so rebuild the areas: keep what is needed first.
            const bool hasTarget = !area->strTarget.empty();
            SendRepaint(m_nHoverLink);
            if (hasTarget && m_hLinkCursor) {
                ::SetCursor(m_hLinkCursor);
                return TRUE;
            }
            return FALSE;
        }
        if (!area->strTarget.empty() && m_hLinkCursor) {
            ::SetCursor(m_hLinkCursor);
            return TRUE;
        }
        return FALSE;
    }
    if (m_nHoverLink != -2) {
        m_nHoverLink = -2;
        SendRepaint(-2);
    }
    return FALSE;
}

void CHtmlLinks::OnLButtonDown(POINT pt)
{
    const HtmlLinkArea* area = HitTest(pt);
    if (!area || area->strTarget.empty())
        return;
    // Copied because opening or sending can run code that rebuilds m_links and frees the area's
    // string.
    const std::wstring target = area->strTarget;
    if (area->nKind == 1)
        GotoURL(target.c_str(), SW_SHOW);
    else if (area->nKind == 2 && m_hLinkWnd)
        ::SendMessageW(m_hLinkWnd, m_nLinkMsg, reinterpret_cast<WPARAM>(target.c_str()), m_lLinkParam);
}

// Puts the system's hand back first, whatever the target, so a custom cursor lasts until the next
// call. The filter runs before the launcher, which therefore sees allowed targets only.
INT_PTR CHtmlLinks::GotoURL(LPCWSTR target, int nShowCmd)
{
    SetHyperlinkCursor(nullptr);
    if (!IsAllowedTarget(target))
        return 0;
    if (m_launcher)
        return m_launcher(target, nShowCmd);
    return OpenWithShell(target, nShowCmd);
}

INT_PTR CHtmlLinks::OpenWithShell(LPCWSTR target, int nShowCmd)
{
    INT_PTR result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, nShowCmd));
    // ShellExecute reports success with values above 32. When the fallback below fails, this first
    // result is returned, so the caller still sees the shell's error code.
    if (result > 32)
        return result;
    const std::wstring type = ReadDefaultValue(HKEY_CLASSES_ROOT, L".htm");
    if (type.empty())
        return result;
    std::wstring command = ReadDefaultValue(HKEY_CLASSES_ROOT, type + L"\\shell\\open\\command");
    if (command.empty())
        return result;
    std::wstring line;
    // A line that does not fit is not started: a cut line would run something else.
    if (!BuildBrowserCommand(command, target, line))
        return result;
    // CreateProcessW may write into its command line, so it gets a modifiable, terminated copy.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(nShowCmd);
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return result;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return 33;
}

bool CHtmlLinks::BuildBrowserCommand(const std::wstring& command, LPCWSTR target, std::wstring& line)
{
    line = command;
    // The quoted form is sought first so that its opening quote is cut too; everything behind the
    // placeholder is dropped. For a target T, b.exe "%1" -x becomes b.exe "T". Without a
    // placeholder the target goes to the end.
    size_t cut = line.find(L"\"%1\"");
    if (cut == npos)
        cut = line.find(L"%1");
    if (cut != npos)
        line.erase(cut);
    line += L" \"";
    line += target ? target : L"";
    line += L"\"";
    // 519 characters plus the terminator just fit; 520 are refused.
    if (line.size() + 1 > kCommandRoom) {
        line.clear();
        return false;
    }
    return true;
}
