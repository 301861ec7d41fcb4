// Images and resource strings of the HTML drawer: bmp, icon, ilst, string and table backgrounds.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include "cwinapp.h"
#include "htmldrawer.h"
#include "htmltext.h"

namespace {
// Turns the picture and string tags of a tip into output at the pen. Each tag method reads its
// attributes, loads a source, takes a box on the current line and moves pen.x on by that box, in
// the measuring pass as well as in the drawing pass; only the drawing pass paints and records
// hyperlink areas. Both passes must therefore meet the same tags in the same order, which also
// pairs each animated strip with its record in m_animations. Between drawings, OnAnimationTimer
// moves the frame numbers in those records on.
const std::wstring::size_type npos = std::wstring::npos;

// GetObjectType returns 0 for a value that is no GDI object, so a number taken from a tip's handle
// attribute can be tested before it is drawn.
bool IsLiveBitmap(HBITMAP h) { return h && ::GetObjectType(h) == OBJ_BITMAP; }

// GetIconInfo fails for a value that is no icon. When it succeeds it hands over new copies of the
// icon's bitmaps, which must be deleted here or each test would leak them; hbmColor is null for a
// black and white icon.
bool IsLiveIcon(HICON h)
{
    ICONINFO info = {};
    if (!h || !::GetIconInfo(h, &info))
        return false;
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    return true;
}

// A library opened only to read its resources: its code is never mapped to run, so a picture
// named by a tip cannot start anything.
class CResourceLibrary {
public:
    explicit CResourceLibrary(const std::wstring& path)
    {
        if (!path.empty())
            m_hModule = ::LoadLibraryExW(path.c_str(), nullptr,
                                         LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
    }
    ~CResourceLibrary()
    {
        if (m_hModule)
            ::FreeLibrary(m_hModule);
    }
    // The destructor frees the module, so a copy would free it a second time.
    CResourceLibrary(const CResourceLibrary&) = delete;
    CResourceLibrary& operator=(const CResourceLibrary&) = delete;
    HMODULE Get() const { return m_hModule; }

private:
    HMODULE m_hModule = nullptr;
};

// Falls back to the module of the running executable when no resource handle is set.
HINSTANCE ProgramResources()
{
    HINSTANCE h = AfxGetResourceHandle();
    return h ? h : ::GetModuleHandleW(nullptr);
}
}  // namespace

// Letters combine in any order, so "gs" gives grey plus a shadow, and unknown letters are ignored.
DWORD CHtmlDrawer::GetStyleFlags(const std::wstring& letters) const
{
    DWORD flags = 0;
    for (wchar_t c : letters) {
        switch (c) {
        case L'g':
            flags |= CDrawManager::ImageGrey;
            break;
        case L'd':
            flags |= CDrawManager::ImageDarker;
            break;
        case L'l':
            flags |= CDrawManager::ImageLighter;
            break;
        case L's':
            // With both offsets 0 the letter sets no flag, so IsShadowed stays false and no shadow
            // is laid out or drawn.
            if (m_shadow.dx != 0 || m_shadow.dy != 0)
                flags |= m_shadow.bGradient ? CDrawManager::ImageSoftShadow : CDrawManager::ImageHardShadow;
            break;
        default:
            break;
        }
    }
    return flags;
}

// An attribute that is absent leaves its field as the caller set it, so defaults must be in attr
// before the call. When a name is repeated, the later value replaces the earlier one.
void CHtmlDrawer::GetImageAttributes(const std::wstring& attributes, HtmlImageAttr& attr)
{
    std::wstring name, value;
    for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(attributes, p, name, value)) != npos;) {
        const wchar_t* v = value.c_str();
        const bool percent = !value.empty() && value.back() == L'%';
        if (name == L"index") {
            attr.nIndex = m_sheet.GetLength(v, attr.nIndex, FALSE);
        } else if (name == L"idres") {
            attr.nIdRes = m_sheet.GetLength(v, attr.nIdRes, FALSE);
        } else if (name == L"iddll") {
            attr.nIdDll = m_sheet.GetLength(v, attr.nIdDll, FALSE);
        } else if (name == L"handle") {
            // A leading sign is skipped, so "-16" reads as 16. Base 0 accepts decimal, 0x
            // hexadecimal and 0 octal digits; text without digits gives 0, which the loaders treat
            // as no handle.
            const wchar_t* digits = (v[0] == L'+' || v[0] == L'-') ? v + 1 : v;
            attr.nHandle = static_cast<UINT_PTR>(wcstoull(digits, nullptr, 0));
        } else if (name == L"cx") {
            attr.cx = ClampLength(m_sheet.GetLength(v, attr.cx, FALSE));
        } else if (name == L"cy") {
            attr.cy = ClampLength(m_sheet.GetLength(v, attr.cy, FALSE));
        } else if (name == L"width") {
            // The percent flag follows the latest width given, and the base it applies to is
            // chosen later by each tag method.
            attr.nWidth = ClampLength(m_sheet.GetLength(v, percent ? 100 : attr.nWidth, FALSE));
            attr.bPercentWidth = percent ? 1 : 0;
        } else if (name == L"height") {
            attr.nHeight = ClampLength(m_sheet.GetLength(v, percent ? 100 : attr.nHeight, FALSE));
            attr.bPercentHeight = percent ? 1 : 0;
        } else if (name == L"speed") {
            attr.nSpeed = m_sheet.GetLength(v, attr.nSpeed, FALSE);
        } else if (name == L"style") {
            // Sets the hover style too, so a picture looks the same when hovered unless a hotstyle
            // attribute follows this one.
            attr.dwStyle = attr.dwHotStyle = GetStyleFlags(value);
        } else if (name == L"hotstyle") {
            attr.dwHotStyle = GetStyleFlags(value);
        } else if (name == L"mask") {
            attr.crMask = m_sheet.GetColor(v, attr.crMask);
            attr.bUseMask = 1;
        } else if (name == L"file") {
            if (!value.empty())
                attr.strFile = value;
        } else if (name == L"srcdll") {
            if (!value.empty())
                attr.strSrcDll = value;
        }
        if (p >= attributes.size())
            break;
    }
}

// Tries the program's resource, then the file, then the resource library, then the given handle; a
// source that fails passes on to the next. On return bOwned tells the caller whether it must
// delete the bitmap.
HBITMAP CHtmlDrawer::LoadBitmapFrom(const HtmlImageAttr& attr, BOOL& bOwned) const
{
    bOwned = TRUE;
    HANDLE image = nullptr;
    if (attr.nIdRes)
        image = ::LoadImageW(ProgramResources(), MAKEINTRESOURCEW(attr.nIdRes), IMAGE_BITMAP, 0, 0, 0);
    if (!image && !attr.strFile.empty())
        image = ::LoadImageW(nullptr, attr.strFile.c_str(), IMAGE_BITMAP, 0, 0,
                             LR_CREATEDIBSECTION | LR_DEFAULTSIZE | LR_LOADFROMFILE);
    if (!image && attr.nIdDll && !attr.strSrcDll.empty()) {
        // The library is closed at the end of this block. The bitmap outlives it because
        // LoadImage, called without LR_SHARED, makes a separate copy.
        CResourceLibrary library(attr.strSrcDll);
        if (library.Get())
            image = ::LoadImageW(library.Get(), MAKEINTRESOURCEW(attr.nIdDll), IMAGE_BITMAP, 0, 0,
                                 LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    }
    if (image)
        return static_cast<HBITMAP>(image);
    // A handle given by number belongs to whoever made it, so the caller must not delete it.
    bOwned = FALSE;
    // A number that is not a live bitmap draws nothing.
    HBITMAP given = reinterpret_cast<HBITMAP>(attr.nHandle);
    return IsLiveBitmap(given) ? given : nullptr;
}

// Same order of sources and same ownership rule as LoadBitmapFrom. The size applies only to icons
// loaded here; a given handle comes back at its own size, whatever cx and cy ask.
HICON CHtmlDrawer::LoadIconFrom(const HtmlImageAttr& attr, int cx, int cy, BOOL& bOwned) const
{
    bOwned = TRUE;
    HANDLE image = nullptr;
    if (attr.nIdRes)
        image = ::LoadImageW(ProgramResources(), MAKEINTRESOURCEW(attr.nIdRes), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR);
    if (!image && !attr.strFile.empty())
        image = ::LoadImageW(nullptr, attr.strFile.c_str(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE);
    if (!image && attr.nIdDll && !attr.strSrcDll.empty()) {
        CResourceLibrary library(attr.strSrcDll);
        if (library.Get())
            image = ::LoadImageW(library.Get(), MAKEINTRESOURCEW(attr.nIdDll), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR);
    }
    if (image)
        return static_cast<HICON>(image);
    bOwned = FALSE;
    HICON given = reinterpret_cast<HICON>(attr.nHandle);
    return IsLiveIcon(given) ? given : nullptr;
}

// Looks at the normal and hover styles together, so the box has the same size whichever is active.
// Testing only the active one would shift the rest of the line when the mouse enters a link.
BOOL CHtmlDrawer::IsShadowed(const HtmlImageAttr& attr)
{
    return ((attr.dwStyle | attr.dwHotStyle) & CDrawManager::ImageShadowMask) != 0;
}

int CHtmlDrawer::PlaceImage(BOOL bShadowed, int w, int h, BOOL bLineByBox, const LinePen& pen, SIZE& box)
{
    // A picture 32 wide with a shadow offset of 4 takes a box 36 wide.
    box.cx = w + (bShadowed ? m_shadow.dx : 0);
    box.cy = h + (bShadowed ? m_shadow.dy : 0);
    // Called in both passes, since the line's height depends on it as well as the returned top.
    const int y = VertPosImage(pen.y, bLineByBox ? box.cy : h);
    if (!m_bMeasuring && w != 0 && h != 0 && m_style.nLinkKind)
        AddLinkArea(pen.x, y, pen.x + box.cx, y + box.cy);
    return y;
}

// The link kind is tested first, so a picture outside a link keeps its normal style whatever the
// two link indices hold.
DWORD CHtmlDrawer::GetActiveImageStyle(const HtmlImageAttr& attr) const
{
    if (m_style.nLinkKind != 0 && m_nLink == m_links.GetHoveredLink())
        return attr.dwHotStyle;
    return attr.dwStyle;
}

void CHtmlDrawer::DrawBmpTag(const std::wstring& attributes, LinePen& pen)
{
    HtmlImageAttr attr;
    GetImageAttributes(attributes, attr);
    BOOL owned = FALSE;
    HBITMAP bitmap = LoadBitmapFrom(attr, owned);
    if (!bitmap)
        return;
    const SIZE natural = CDrawManager::GetBitmapSize(bitmap);
    // As a percentage, nWidth scales the bitmap's own size: 50 on a bitmap 200 wide gives
    // MulDiv(200, 50, 100) = 100. Otherwise it is the width itself.
    const int w = ClampLength(attr.bPercentWidth ? MulDiv(natural.cx, attr.nWidth, 100) : attr.nWidth);
    const int h = ClampLength(attr.bPercentHeight ? MulDiv(natural.cy, attr.nHeight, 100) : attr.nHeight);
    SIZE box = {0, 0};
    const BOOL shadowed = IsShadowed(attr);
    // FALSE makes the line's height count the picture alone, without its shadow.
    const int y = PlaceImage(shadowed, w, h, FALSE, pen, box);
    if (!m_bMeasuring && w != 0 && h != 0) {
        m_drawManager.DrawBitmap(m_hDC, pen.x, y, w, h, bitmap, attr.bUseMask, attr.crMask, GetActiveImageStyle(attr),
                                 shadowed, m_shadow.dx, m_shadow.dy, m_shadow.nDepthX, m_shadow.nDepthY, m_shadow.clr);
    }
    // Done in both passes, even for a picture of zero size, so what follows lands where it was
    // measured.
    pen.x = AddBounded(pen.x, box.cx);
    if (owned)
        ::DeleteObject(bitmap);
}

void CHtmlDrawer::DrawIconTag(const std::wstring& attributes, LinePen& pen)
{
    HtmlImageAttr attr;
    GetImageAttributes(attributes, attr);
    // Percentages refer to the system icon size, because the size must be known before the icon is
    // loaded: 150 of 32 asks for 48.
    const int reqW = ClampLength(attr.bPercentWidth ? MulDiv(::GetSystemMetrics(SM_CXICON), attr.nWidth, 100)
                                                    : attr.nWidth);
    const int reqH = ClampLength(attr.bPercentHeight ? MulDiv(::GetSystemMetrics(SM_CYICON), attr.nHeight, 100)
                                                     : attr.nHeight);
    BOOL owned = FALSE;
    HICON icon = LoadIconFrom(attr, reqW, reqH, owned);
    if (!icon)
        return;
    // The icon may differ from the requested size, as a given handle does, so layout and drawing
    // use its real size.
    const SIZE actual = CDrawManager::GetIconSize(icon);
    const int w = ClampLength(actual.cx);
    const int h = ClampLength(actual.cy);
    SIZE box = {0, 0};
    const BOOL shadowed = IsShadowed(attr);
    const int y = PlaceImage(shadowed, w, h, FALSE, pen, box);
    if (!m_bMeasuring && w != 0 && h != 0) {
        m_drawManager.DrawIcon(m_hDC, pen.x, y, w, h, icon, GetActiveImageStyle(attr), shadowed, m_shadow.dx,
                               m_shadow.dy, m_shadow.nDepthX, m_shadow.nDepthY, m_shadow.clr);
    }
    pen.x = AddBounded(pen.x, box.cx);
    if (owned)
        ::DestroyIcon(icon);
}

void CHtmlDrawer::DrawImageListTag(const std::wstring& attributes, LinePen& pen)
{
    HtmlImageAttr attr;
    // Set before the attributes are read, so a strip without an index shows its first frame.
    attr.nIndex = 0;
    GetImageAttributes(attributes, attr);
    BOOL owned = FALSE;
    HBITMAP strip = LoadBitmapFrom(attr, owned);
    if (!strip)
        return;
    const SIZE size = CDrawManager::GetBitmapSize(strip);
    int cx = attr.cx, cy = attr.cy;
    // A missing cell side copies the other; with neither given, both take the strip's shorter
    // side. A strip of 128 by 16 gets cells of 16 by 16, and cy = 24 alone gives 24 by 24.
    if (cx == 0) {
        cx = cy != 0 ? cy : std::min(size.cx, size.cy);
        if (cy == 0)
            cy = cx;
    } else if (cy == 0) {
        cy = cx;
    }
    const int w = ClampLength(attr.bPercentWidth ? MulDiv(cx, attr.nWidth, 100) : attr.nWidth);
    const int h = ClampLength(attr.bPercentHeight ? MulDiv(cy, attr.nHeight, 100) : attr.nHeight);
    const BOOL shadowed = IsShadowed(attr);
    // Only whole cells count: 128 by 16 with cells of 16 gives 8 columns, 1 row and 8 frames, and
    // a strip 130 wide still gives 8. The test for 0 prevents a division by zero.
    const int cols = cx > 0 ? size.cx / cx : 0;
    const int rows = cy > 0 ? size.cy / cy : 0;
    // Widened before multiplying so that the product cannot overflow an int.
    const long long frames = static_cast<long long>(cols) * rows;
    int index = attr.nIndex;
    // A nonzero speed makes the strip animated. Measuring adds a record that starts at the tag's
    // index; drawing steps through the records in the same order and takes the current frame. This
    // comes before the frame check below, so a strip that shows nothing still uses up its record
    // and later strips keep theirs.
    if (attr.nSpeed != 0) {
        if (m_bMeasuring) {
            HtmlAnimation anim;
            anim.nFrame = index;
            anim.nFrames = static_cast<int>(std::min(frames, 0x7FFFFFFFLL));
            anim.nSpeed = attr.nSpeed;
            m_animations.push_back(anim);
        } else {
            ++m_nAnimation;
            if (m_nAnimation >= 0 && m_nAnimation < static_cast<int>(m_animations.size()))
                index = m_animations[m_nAnimation].nFrame;
        }
    }
    // A frame outside the strip takes no space and leaves the pen where it is.
    if (index >= 0 && index < frames && frames > 0) {
        SIZE box = {0, 0};
        // TRUE makes the line's height include the shadow, unlike bmp and icon tags.
        const int y = PlaceImage(shadowed, w, h, TRUE, pen, box);
        if (!m_bMeasuring) {
            m_drawManager.DrawImageStrip(m_hDC, pen.x, y, w, h, strip, index, cx, cy, attr.bUseMask, attr.crMask,
                                         GetActiveImageStyle(attr), shadowed, m_shadow.dx, m_shadow.dy,
                                         m_shadow.nDepthX, m_shadow.nDepthY, m_shadow.clr);
        }
        pen.x = AddBounded(pen.x, box.cx);
    }
    if (owned)
        ::DeleteObject(strip);
}

void CHtmlDrawer::DrawStringTag(const std::wstring& attributes, LinePen& pen)
{
    int id = 0;
    std::wstring name, value;
    for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(attributes, p, name, value)) != npos;) {
        if (name == L"idres" || name == L"iddll")
            id = m_sheet.GetLength(value.c_str(), id, FALSE);
        if (p >= attributes.size())
            break;
    }
    if (id == 0)
        return;
    const wchar_t* resource = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and
    // returns its length. That text need not end in a null, so the copy below is made by length.
    const int length = ::LoadStringW(ProgramResources(), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&resource), 0);
    if (length <= 0 || !resource)
        return;
    const std::wstring text(resource, static_cast<size_t>(length));
    SIZE sz = {0, 0};
    ::GetTextExtentPoint32W(m_hDC, text.c_str(), static_cast<int>(text.size()), &sz);
    if (m_bMeasuring)
        m_workLine.nAlign = m_style.nHorzAlign;
    // Needed while measuring too, so that the line makes room for the text height.
    const int y = VertPosText(pen.y, sz.cy);
    if (!m_bMeasuring) {
        if (m_style.nLinkKind)
            AddLinkArea(pen.x, y, pen.x + sz.cx, y + sz.cy);
        ::TextOutW(m_hDC, pen.x, y, text.c_str(), static_cast<int>(text.size()));
    }
    pen.x = AddBounded(pen.x, sz.cx);
}

void CHtmlDrawer::DrawTableBackgroundImage(const RECT& rect)
{
    const std::wstring& source = m_style.strBkImage;
    // Five characters or fewer cannot hold a usable source; "file:" alone is already five.
    if (source.size() <= 5)
        return;
    // Splits at the first colon only, so a drive letter's colon stays in the path: "file:C:\a.bmp"
    // gives the key "file" and the value "C:\a.bmp".
    const size_t colon = source.find(L':');
    if (colon == npos)
        return;
    std::wstring key = source.substr(0, colon);
    std::wstring value = source.substr(colon + 1);
    auto trim = [](std::wstring& s) {
        while (!s.empty() && iswspace(s.front()))
            s.erase(0, 1);
        while (!s.empty() && iswspace(s.back()))
            s.pop_back();
    };
    trim(key);
    trim(value);
    for (auto& c : key)
        c = static_cast<wchar_t>(towlower(c));
    HBITMAP bitmap = nullptr;
    if (key == L"idres") {
        const int id = m_sheet.GetLength(value.c_str(), 0, FALSE);
        if (id)
            bitmap = static_cast<HBITMAP>(
                ::LoadImageW(ProgramResources(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
    } else if (key == L"file" && !value.empty()) {
        bitmap = static_cast<HBITMAP>(::LoadImageW(nullptr, value.c_str(), IMAGE_BITMAP, 0, 0,
                                                   LR_CREATEDIBSECTION | LR_DEFAULTSIZE | LR_LOADFROMFILE));
    }
    if (!bitmap)
        return;
    const SIZE size = CDrawManager::GetBitmapSize(bitmap);
    HDC tileDc = ::CreateCompatibleDC(m_hDC);
    if (tileDc) {
        // The bitmap must be selected out again before it is deleted, because GDI does not delete
        // a bitmap that is still selected into a device context.
        HGDIOBJ old = ::SelectObject(tileDc, bitmap);
        m_drawManager.TileBitmap(m_hDC, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, tileDc, 0,
                                 0, size.cx, size.cy);
        ::SelectObject(tileDc, old);
        ::DeleteDC(tileDc);
    }
    ::DeleteObject(bitmap);
}

// A frame lasts nSpeed ticks: with nSpeed 3 and nTicks at 0, the third call moves it on. After the
// last frame it returns to 0, so with 4 frames 3 is followed by 0.
BOOL CHtmlDrawer::OnAnimationTimer()
{
    BOOL changed = FALSE;
    for (auto& anim : m_animations) {
        // A strip without a whole cell has no frame to move to, so it must not report a change.
        if (anim.nFrames <= 0)
            continue;
        if (++anim.nTicks >= anim.nSpeed) {
            anim.nTicks = 0;
            anim.nFrame = anim.nFrame + 1 >= anim.nFrames ? 0 : anim.nFrame + 1;
            changed = TRUE;
        }
    }
    return changed;
}
