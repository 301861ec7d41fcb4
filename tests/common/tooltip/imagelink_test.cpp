// Images, resource strings and hyperlinks: pictures from files, the program's resources, handles
// and a resource library; animations; hover reports, the hand cursor, and which clicks open.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "htmldrawer.h"
#include "tempfolder.h"
#include "tipcanvas.h"
#include "tipfixture.h"
#include "tooltiptestres.h"

namespace {

// Renders short pieces of tooltip markup through the fixture's drawer and checks the measured
// size, the exact pixel colours and the recorded link areas. Most pictures are written by the
// tests themselves into a temporary folder, so the expected sizes and pixel counts follow from
// known shapes. In the link tests a render has to come first: it fills the areas that Inside turns
// into mouse points, and those points feed OnSetCursor and OnLButtonDown. Hover changes come back
// through a message-only window, and clicked targets reach a launcher that only records them, so
// no browser starts. A tip that draws something measures one pixel more than its content each way,
// hence the + 1 in the expectations.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGreen = RGB(0, 200, 0);
const COLORREF kMagenta = RGB(255, 0, 255);

// An icon file of one 32 x 32 picture in 24 bits: a blue square inset by 8, the rest transparent.
void WriteIcon(const std::wstring& path)
{
    // The bytes are collected in a string and written in one go; both helpers emit the low byte
    // first, as the icon format requires.
    std::string data;
    auto put16 = [&](int v) { data += static_cast<char>(v & 0xFF), data += static_cast<char>((v >> 8) & 0xFF); };
    auto put32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // A row of 32 pixels at 3 bytes is 96 bytes and a mask row of 32 bits is 4, both already
    // multiples of four, so no row padding is needed. The image is 40 + 3072 + 128 = 3240 bytes.
    const unsigned xorBytes = 32 * 96, andBytes = 32 * 4, size = 40 + xorBytes + andBytes;
    // The 6-byte directory header: reserved, type 1 for an icon, one picture.
    put16(0), put16(1), put16(1);
    data += static_cast<char>(32), data += static_cast<char>(32), data += '\0', data += '\0';
    // The picture data starts at offset 22, straight after the 6-byte header and the single
    // 16-byte entry.
    put16(1), put16(24), put32(size), put32(22);
    // The height is given as 64 because an icon's bitmap header counts the colour rows and the
    // mask rows together, though the picture has only 32.
    put32(40), put32(32), put32(64), put16(1), put16(24), put32(0), put32(xorBytes + andBytes), put32(0), put32(0),
        put32(0), put32(0);
    // Rows run bottom-up, as in any bitmap with a positive height.
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; ++x) {
            const bool in = x >= 8 && x < 24 && y >= 8 && y < 24;
            // Bytes go blue, green, red, so 255, 0, 0 is blue. Pixels outside the square are black
            // here, which together with a set mask bit leaves the background untouched.
            data += static_cast<char>(in ? 255 : 0), data += '\0', data += '\0';
        }
    for (int y = 31; y >= 0; --y)
        for (int b = 0; b < 4; ++b) {
            // One mask byte covers eight pixels, the leftmost in the top bit, and a set bit means
            // transparent. A row through the square comes out as FF 00 00 FF, a row above or below
            // it as four FF bytes.
            unsigned char bits = 0;
            for (int k = 0; k < 8; ++k) {
                const int x = b * 8 + k;
                const bool in = x >= 8 && x < 24 && y >= 8 && y < 24;
                if (!in)
                    bits |= static_cast<unsigned char>(0x80 >> k);
            }
            data += static_cast<char>(bits);
        }
    TempFolder::WriteFile(path, data);
}

// A 10 x 6 picture file: left half green, right half magenta.
void WriteBitmap(const std::wstring& path)
{
    // The canvas starts out magenta and only the left five columns are painted over, since
    // FillRect leaves out the right and bottom edges. That gives 30 pixels of each colour, the
    // base for the counts in the tests.
    TipCanvas picture(10, 6, kMagenta);
    RECT left = {0, 0, 5, 6};
    HBRUSH green = CreateSolidBrush(kGreen);
    FillRect(picture.dc(), &left, green);
    DeleteObject(green);
    picture.Save(path);
}

// Where the repaint reports arrive: a message-only window that keeps each wParam.
class ReportWindow {
public:
    ReportWindow()
    {
        // Every test that uses this window registers the class again. A repeated registration
        // fails harmlessly, because the class from the first one is still there for
        // CreateWindowExW, so the result is not checked.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &ReportWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VxTipReports";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, L"VxTipReports", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        // The object's address is stored only after creation, so messages sent during
        // CreateWindowExW find no object; Proc therefore tests the pointer. The object must stay
        // at this address while the window lives.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ReportWindow() { DestroyWindow(m_hWnd); }
    HWND hwnd() const { return m_hWnd; }
    std::vector<INT_PTR> reports;
    // Filled in step with reports: the entry at the same index belongs to the same message.
    std::vector<LPARAM> params;

private:
    HWND m_hWnd;
    static LRESULT CALLBACK Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // The number must match the one given to SetCallbackRepaint. The tests run no message loop
        // before reading the vectors, so a report counts only if it is sent straight to this
        // procedure rather than left in the queue.
        if (msg == 1125) {
            auto* self = reinterpret_cast<ReportWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
            if (self) {
                self->reports.push_back(static_cast<INT_PTR>(wParam));
                self->params.push_back(lParam);
            }
            return 0;
        }
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
};

class Images : public TipTest {
protected:
    TempFolder folder;
    // Counts exact matches only, so a pixel blended by smoothing or a shadow belongs to no colour.
    static int CountColour(const TipCanvas& c, COLORREF colour)
    {
        int n = 0;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x)
                n += c.Pixel(x, y) == colour ? 1 : 0;
        return n;
    }
};

// Each row gives the attributes, the expected picture box without the extra pixel, and the
// expected green and magenta counts. A count of -1 skips the colour check for rows where scaling
// is combined with a shadow. Doubling to 20 x 12 must give exactly 4 x 30 = 120 pixels of each
// colour, and a mask must remove all 30 magenta ones.
TEST_F(Images, BitmapFileDrawnScaledMaskedAndShadowed)
{
    const std::wstring file = folder.File(L"tip.bmp");
    WriteBitmap(file);
    const struct {
        std::wstring attributes;
        int width, height;
        int green, magenta;
    } cases[] = {
        {L"", 10, 6, 30, 30},
        {L"width=50%", 5, 6, 12, 12},  // a stretched half keeps two or three columns of each
        {L"width=20 height=12", 20, 12, 120, 120},
        {L"mask", 10, 6, 30, 0},
        {L"mask=#ff00ff", 10, 6, 30, 0},
        // The shadow widens the box; the line's height is the picture's own.
        {L"style=s", 14, 6, 30, 30},
        {L"width=50% style=s", 9, 6, -1, -1},
        {L"width=40 height=30 style=s", 44, 30, -1, -1},
    };
    for (const auto& c : cases) {
        TipRender tip;
        RenderTip(drawer, L"<bmp file=\"" + file + L"\" " + c.attributes + L">", tip);
        // The shadow adds 4 to the width alone: 10 + 4 = 14 at full size, 5 + 4 = 9 at half width,
        // 40 + 4 = 44 when stretched.
        EXPECT_EQ(c.width + 1, tip.size.cx) << c.attributes.c_str();
        EXPECT_EQ(c.height + 1, tip.size.cy) << c.attributes.c_str();
        if (c.green >= 0) {
            // At half width a column is 6 pixels high, so 12 give or take 6 accepts one to three
            // columns of a colour. The other rows have to match exactly.
            EXPECT_NEAR(c.green, CountColour(*tip.canvas, kGreen), c.attributes == L"width=50%" ? 6 : 0);
            EXPECT_NEAR(c.magenta, CountColour(*tip.canvas, kMagenta), c.attributes == L"width=50%" ? 6 : 0);
        }
        // Picks out the stretched shadow row. The picture fills columns 0 to 39, so columns 40 and
        // 42 are in the shadow strip to its right, and near the top, at row 1, that strip must
        // still be white.
        if (c.width == 44) {
            // The soft shadow lies below and right of the picture, darker than the white beneath but
            // not black; it fades out toward its edges.
            const int inner = GetRValue(tip.canvas->Pixel(40, 20)), outer = GetRValue(tip.canvas->Pixel(42, 20));
            EXPECT_LT(inner, outer);
            EXPECT_LT(outer, 255);
            EXPECT_GT(inner, 60);
            EXPECT_EQ(kWhite, tip.canvas->Pixel(42, 1));
        }
        // HasFailure looks at the whole test so far, so after one failing row the canvas of each
        // later row is saved as well.
        if (HasFailure())
            tip.canvas->SaveFailure("bmp_file");
    }
    // Text after a picture starts after its box.
    SIZE size = Measure(L"<bmp file=\"" + file + L"\" width=50% style=s>x");
    // Half the picture's width, the shadow's 4, the letter, and the one extra pixel.
    EXPECT_EQ(5 + 4 + W(L"x") + 1, size.cx);
}

// Takes each source in turn: program resources, sources that fail to load, and handles passed as
// decimal text. A failed source must measure exactly 0 x 0, without even the usual extra pixel.
TEST_F(Images, ResourcesStringsHandlesAndMissingSources)
{
    TipRender res;
    RenderTip(drawer, L"<bmp idres=" + std::to_wstring(IDB_TIP_GREEN) + L">", res);
    EXPECT_EQ(9, res.size.cx);
    EXPECT_EQ(24, CountColour(*res.canvas, kGreen));

    SIZE text = Measure(L"<string idres=" + std::to_wstring(IDS_TIP_STRING) + L">");
    EXPECT_EQ(W(L"Resource text") + 1, text.cx);

    // Sources that give nothing draw nothing and take no room.
    for (const wchar_t* html :
         {L"<string idres=4243>", L"<string>", L"<bmp>", L"<bmp idres=999>", L"<bmp file=nosuch.bmp>",
          L"<icon file=nosuch.ico>", L"<bmp handle=12345>", L"<bmp handle=0x7fffffff>", L"<icon handle=12345>",
          L"<ilst handle=-1>", L"<bmp iddll=7>", L"<bmp iddll=7 srcdll=nosuch.dll>"}) {
        SIZE none = Measure(html);
        EXPECT_EQ(0, none.cx) << html;
        EXPECT_EQ(0, none.cy) << html;
    }

    // A live bitmap handle is drawn and left alive; an icon handle is not a bitmap, and back.
    HBITMAP bitmap = TipCanvas::MakeBitmap(3, 2, std::vector<DWORD>(6, 0x0000C800));
    const std::wstring handle = std::to_wstring(reinterpret_cast<UINT_PTR>(bitmap));
    TipRender byHandle;
    RenderTip(drawer, L"<bmp handle=" + handle + L">", byHandle);
    EXPECT_EQ(4, byHandle.size.cx);
    EXPECT_EQ(6, CountColour(*byHandle.canvas, kGreen));
    // Asks the system whether the handle still names a bitmap after drawing. The test stays its
    // owner and deletes it at the end.
    EXPECT_EQ(OBJ_BITMAP, static_cast<int>(GetObjectType(bitmap)));
    EXPECT_EQ(0, Measure(L"<icon handle=" + handle + L">").cx);
    // A stock system icon is shared, so it is not destroyed here.
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    const std::wstring iconHandle = std::to_wstring(reinterpret_cast<UINT_PTR>(icon));
    EXPECT_EQ(0, Measure(L"<bmp handle=" + iconHandle + L">").cx);
    EXPECT_GT(Measure(L"<icon handle=" + iconHandle + L">").cx, 0);
    DeleteObject(bitmap);
}

TEST_F(Images, IconFileAtTheSystemSizeAndStretched)
{
    const std::wstring file = folder.File(L"tip.ico");
    WriteIcon(file);
    // The size comes from the system rather than from the file's 32 x 32, so the expectations hold
    // at other icon sizes too.
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    TipRender tip;
    RenderTip(drawer, L"<icon file=\"" + file + L"\">", tip);
    EXPECT_EQ(cx + 1, tip.size.cx);
    EXPECT_EQ(cy + 1, tip.size.cy);
    RECT ink = tip.canvas->InkBox(kWhite);
    // The square runs from 8 to 24 of 32, a quarter to three quarters. With 48-pixel icons the ink
    // would span 12 to 36, the right edge being exclusive.
    EXPECT_EQ(cx / 4, ink.left);
    EXPECT_EQ(3 * cx / 4, ink.right);
    EXPECT_EQ(RGB(0, 0, 255), tip.canvas->Pixel(cx / 2, cy / 2));
    if (HasFailure())
        tip.canvas->SaveFailure("icon_file");

    TipRender big;
    RenderTip(drawer, L"<icon file=\"" + file + L"\" width=64 height=64>", big);
    EXPECT_EQ(65, big.size.cx);
    // Stretched to 64 the square covers 16 to 48, so (32, 32) is inside it and (4, 4) lies in the
    // transparent margin.
    EXPECT_EQ(RGB(0, 0, 255), big.canvas->Pixel(32, 32));
    EXPECT_EQ(kWhite, big.canvas->Pixel(4, 4));
}

// The strip is 16 wide and cx=4, which makes four frames, and index=1 makes the second one the
// first to show. The timer call only advances the state and says whether the frame changed; the
// picture changes when the prepared output is drawn again.
TEST_F(Images, StripAnimatesAtItsSpeedAndRestartsEachShow)
{
    // Four frames of 4 x 4 in a row.
    const COLORREF frames[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    TipCanvas strip(16, 4, kWhite);
    for (int k = 0; k < 4; ++k) {
        RECT r = {4 * k, 0, 4 * k + 4, 4};
        HBRUSH b = CreateSolidBrush(frames[k]);
        FillRect(strip.dc(), &r, b);
        DeleteObject(b);
    }
    const std::wstring file = folder.File(L"strip.bmp");
    strip.Save(file);
    const std::wstring html = L"<ilst file=\"" + file + L"\" cx=4 speed=5 index=1>";
    TipRender tip;
    RenderTip(drawer, html, tip);
    EXPECT_EQ(5, tip.size.cx);
    ASSERT_EQ(1u, drawer.GetAnimations().size());
    EXPECT_EQ(4, drawer.GetAnimations()[0].nFrames);
    EXPECT_EQ(frames[1], tip.canvas->Pixel(1, 1));
    // Five ticks of 100 ms per frame: each frame shows for half a second, in order, wrapping.
    std::vector<int> seen;
    // Twenty ticks at five per frame give four changes, at ticks 5, 10, 15 and 20. Starting from
    // frame 1 the order is 2, 3, 0 and back to 1.
    for (int tick = 1; tick <= 20; ++tick) {
        const BOOL changed = drawer.OnAnimationTimer();
        EXPECT_EQ(tick % 5 == 0, changed != FALSE) << tick;
        if (changed) {
            RECT rect = {0, 0, tip.size.cx, tip.size.cy};
            drawer.DrawPreparedOutput(tip.canvas->dc(), &rect);
            for (int k = 0; k < 4; ++k)
                if (tip.canvas->Pixel(1, 1) == frames[k])
                    seen.push_back(k);
        }
    }
    EXPECT_EQ((std::vector<int>{2, 3, 0, 1}), seen);
    // Two more ticks leave a frame interval partly used up, so a tick count of 0 after the next
    // Measure shows that it was reset.
    drawer.OnAnimationTimer();
    drawer.OnAnimationTimer();
    // A new show starts again from the index attribute.
    Measure(html);
    EXPECT_EQ(1, drawer.GetAnimations()[0].nFrame);
    EXPECT_EQ(0, drawer.GetAnimations()[0].nTicks);

    // An index past the frames draws nothing and takes no room; no speed, no animation.
    EXPECT_EQ(0, Measure(L"<ilst file=\"" + file + L"\" cx=4 index=4>").cx);
    // Index 3 is the last of the four frames and still measures 4 + 1. Without a speed it is a
    // still picture, so no animation is listed and the timer reports no change.
    EXPECT_EQ(5, Measure(L"<ilst file=\"" + file + L"\" cx=4 index=3>").cx);
    EXPECT_TRUE(drawer.GetAnimations().empty());
    EXPECT_FALSE(drawer.OnAnimationTimer());
}

// Shows that a picture can be taken from a library without its start-up code running. That code
// leaves a marker file in the temporary folder, so the file's absence after rendering is the
// evidence. The library must lie beside the test program.
TEST_F(Images, LibraryPicturesAreReadWithoutRunningTheLibrary)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring marker = std::wstring(temp) + L"vexra-tipmarker.txt";
    // A marker left by an earlier run would make the check below fail.
    DeleteFileW(marker.c_str());
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dll(exe);
    dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"vx_tipmarker.dll";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dll.c_str()));

    TipRender tip;
    RenderTip(drawer, L"<bmp srcdll=\"" + dll + L"\" iddll=7>", tip);
    EXPECT_EQ(9, tip.size.cx);
    EXPECT_EQ(24, CountColour(*tip.canvas, kGreen));
    // This must be checked before the LoadLibraryW call further down, which creates the marker on
    // purpose.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(marker.c_str()));
    EXPECT_EQ(nullptr, GetModuleHandleW(L"vx_tipmarker.dll"));

    // The library does run when it is loaded as code: the marker shows the check can see it.
    HMODULE loaded = LoadLibraryW(dll.c_str());
    ASSERT_NE(nullptr, loaded);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(marker.c_str()));
    FreeLibrary(loaded);
    DeleteFileW(marker.c_str());
}

// Adds the two recorders to the picture fixture: hover reports arrive in window, and targets that
// would be opened arrive in opened.
class Links : public Images {
protected:
    ReportWindow window;
    std::vector<std::wstring> opened;
    void SetUp() override
    {
        // This override replaces the inherited set-up, so that has to be called explicitly.
        TipTest::SetUp();
        // 77 is an arbitrary value that should come back as the lParam of each report.
        drawer.GetLinks().SetCallbackRepaint(window.hwnd(), 1125, 77);
        drawer.GetLinks().SetUrlLauncher([this](LPCWSTR target, int) {
            opened.push_back(target);
            // A recognisable result, so that a test can tell that GotoURL passes on what the
            // launcher returned.
            return static_cast<INT_PTR>(42);
        });
    }
    // The middle of the first area of a link.
    POINT Inside(int link)
    {
        for (const auto& a : drawer.GetLinks().GetLinkAreas())
            if (a.nLink == link)
                return POINT{(a.rect.left + a.rect.right) / 2, (a.rect.top + a.rect.bottom) / 2};
        // No such link: a point outside the tip, so the hover or click hits nothing and the
        // caller's expectation fails instead of the test crashing.
        return POINT{-100, -100};
    }
};

// OnSetCursor returns true over a link, but reports only when the hovered link changes. Five
// calls, on link 0 twice, on link 1 and twice outside, therefore give three reports: 0, 1 and -2.
// The value -2 stands for no link and is also the state before any hover.
TEST_F(Links, HoverReportsOncePerChangeAndMinusTwoOnLeaving)
{
    TipRender tip;
    RenderTip(drawer, L"<a href=\"http://first.example\">first</a> then <a msg=m>second</a>", tip);
    ASSERT_EQ(2u, drawer.GetLinks().GetLinkAreas().size());
    EXPECT_EQ(1, drawer.GetLinks().GetLinkAreas()[0].nKind);
    EXPECT_EQ(L"http://first.example", drawer.GetLinks().GetLinkAreas()[0].strTarget);
    EXPECT_EQ(2, drawer.GetLinks().GetLinkAreas()[1].nKind);
    EXPECT_EQ(-2, drawer.GetLinks().GetHoveredLink());

    EXPECT_TRUE(drawer.GetLinks().OnSetCursor(Inside(0)));
    EXPECT_TRUE(drawer.GetLinks().OnSetCursor(Inside(0)));
    EXPECT_TRUE(drawer.GetLinks().OnSetCursor(Inside(1)));
    EXPECT_FALSE(drawer.GetLinks().OnSetCursor(POINT{tip.size.cx + 50, 1}));
    EXPECT_FALSE(drawer.GetLinks().OnSetCursor(POINT{tip.size.cx + 60, 1}));
    EXPECT_EQ((std::vector<INT_PTR>{0, 1, -2}), window.reports);
    EXPECT_EQ((std::vector<LPARAM>{77, 77, 77}), window.params);

    // Hovered, the link is drawn again with the hover rule (underlined): its pixels change.
    drawer.GetLinks().OnSetCursor(Inside(0));
    TipCanvas hovered(tip.canvas->Width(), tip.canvas->Height(), kWhite);
    RECT rect = {0, 0, tip.size.cx, tip.size.cy};
    drawer.DrawPreparedOutput(hovered.dc(), &rect);
    const RECT area = drawer.GetLinks().GetLinkAreas()[0].rect;
    int changed = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            changed += hovered.Pixel(x, y) != tip.canvas->Pixel(x, y) ? 1 : 0;
    // An underline alone changes about one pixel for each column of the link; the 4 allows for a
    // few columns that stay the same.
    EXPECT_GT(changed, area.right - area.left - 4);
    RECT second = drawer.GetLinks().GetLinkAreas()[1].rect;
    for (int y = second.top; y < second.bottom; ++y)
        for (int x = second.left; x < second.right; ++x)
            ASSERT_EQ(hovered.Pixel(x, y), tip.canvas->Pixel(x, y));

    // A null window stops the reports.
    drawer.GetLinks().SetCallbackRepaint(nullptr, 1125, 5);
    // Counted after the hover on link 0, which still reported. The two moves that follow both
    // change the hovered link, so only the null window can keep the count unchanged.
    const size_t before = window.reports.size();
    drawer.GetLinks().OnSetCursor(Inside(1));
    drawer.GetLinks().OnSetCursor(POINT{-50, -50});
    EXPECT_EQ(before, window.reports.size());
}

// Drawing records link areas, so each repaint has to replace the earlier set. If it appended
// instead, five repaints of two links would leave 12 areas.
TEST_F(Links, RepaintsKeepOneSetOfAreas)
{
    TipRender tip;
    RenderTip(drawer, L"<a href=http://a.example>a</a> <a href=http://b.example>b</a>", tip);
    RECT rect = {0, 0, tip.size.cx, tip.size.cy};
    for (int i = 0; i < 5; ++i)
        drawer.DrawPreparedOutput(tip.canvas->dc(), &rect);
    EXPECT_EQ(2u, drawer.GetLinks().GetLinkAreas().size());
    // A hover report that repaints from inside the report leaves the areas whole.
    drawer.GetLinks().SetCallbackRepaint(window.hwnd(), 1125, 0);
    EXPECT_TRUE(drawer.GetLinks().OnSetCursor(Inside(1)));
    EXPECT_EQ(2u, drawer.GetLinks().GetLinkAreas().size());
}

// The expected lines show how the command is built: the text is cut at the placeholder, quoted or
// not, and a space and the quoted target are added. The space before the placeholder stays, hence
// two spaces in the first two rows, and anything after it, such as -new, is dropped.
TEST_F(Links, BrowserCommandLines)
{
    const std::wstring longTarget = L"http://example.com/" + std::wstring(600, L'a');
    const struct {
        std::wstring command;
        std::wstring target;
        bool fits;
        std::wstring line;
    } cases[] = {
        {L"\"C:\\web\\browser.exe\" \"%1\"", L"http://a.example", true,
         L"\"C:\\web\\browser.exe\"  \"http://a.example\""},
        {L"browser.exe %1 -new", L"https://b", true, L"browser.exe  \"https://b\""},
        {L"browser.exe", L"mailto:x@y", true, L"browser.exe \"mailto:x@y\""},
        {L"browser.exe \"%1\"", longTarget, false, L""},
        {std::wstring(510, L'b'), L"http://c", false, L""},
        {std::wstring(500, L'b'), L"http://c", true, std::wstring(500, L'b') + L" \"http://c\""},
    };
    for (const auto& c : cases) {
        // Old text in the output shows that a refused command leaves it empty rather than
        // unchanged.
        std::wstring line = L"previous";
        EXPECT_EQ(c.fits, CHtmlLinks::BuildBrowserCommand(c.command, c.target.c_str(), line)) << c.command.size();
        EXPECT_EQ(c.line, line);
        EXPECT_LE(line.size(), 519u);
    }
}

// A target opens only if it starts with http:, https: or mailto: in either letter case, so httpx
// is refused. A double quote is refused as well, since it would end the quoted argument that
// BuildBrowserCommand writes. Each target is tried twice, by a click on the rendered link and by a
// direct GotoURL call.
TEST_F(Links, OnlyWebAndMailTargetsOpen)
{
    const struct {
        const wchar_t* target;
        bool opens;
    } cases[] = {
        {L"http://example.com/a?b=c", true},
        {L"https://example.com", true},
        {L"HTTPS://EXAMPLE.COM", true},
        {L"mailto:ops@example.com", true},
        {L"cmd.exe", false},
        {L"C:\\windows\\system32\\notepad.exe", false},
        {L"javascript:alert(1)", false},
        {L"file:///c:/windows/win.ini", false},
        {L"\\\\server\\share\\run.bat", false},
        {L"http://x\" --evil", false},
        {L"httpx://example.com", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        TipRender tip;
        RenderTip(drawer, std::wstring(L"<a href='") + c.target + L"'>link</a>", tip);
        ASSERT_EQ(1u, drawer.GetLinks().GetLinkAreas().size()) << c.target;
        drawer.GetLinks().OnLButtonDown(Inside(0));
        EXPECT_EQ(c.opens ? 1u : 0u, opened.size()) << c.target;
        if (c.opens && !opened.empty())
            EXPECT_EQ(c.target, opened[0]);
        // Comes after the checks on opened because a successful call adds another entry. A refused
        // target returns 0 instead of the launcher's 42.
        EXPECT_EQ(c.opens ? 42 : 0, drawer.GetLinks().GotoURL(c.target, SW_SHOW)) << c.target;
    }
    // A msg link goes to its receiver, of which there is none: nothing opens.
    opened.clear();
    TipRender tip;
    // The msg text is a web address on purpose: the kind of link decides, not what its target
    // looks like. The second link has an href without a value, and the last click misses both.
    RenderTip(drawer, L"<a msg=\"http://example.com\">m</a> <a href>empty</a>", tip);
    drawer.GetLinks().OnLButtonDown(Inside(0));
    drawer.GetLinks().OnLButtonDown(Inside(1));
    drawer.GetLinks().OnLButtonDown(POINT{-5, -5});
    EXPECT_TRUE(opened.empty());
}

// One link with two pieces of content gives two areas, the picture's first, so Inside(0) points at
// the picture.
TEST_F(Links, PicturesAndStringsInsideLinksRecordAreas)
{
    const std::wstring file = folder.File(L"tip.bmp");
    WriteBitmap(file);
    TipRender tip;
    RenderTip(drawer,
              L"<a href=http://a.example><bmp file=\"" + file + L"\" style=s hotstyle=g><string idres=" +
                  std::to_wstring(IDS_TIP_STRING) + L"></a>",
              tip);
    ASSERT_EQ(2u, drawer.GetLinks().GetLinkAreas().size());
    // The area includes the shadow, 10 + 4, but not the extra pixel of the measured size.
    EXPECT_EQ(14, drawer.GetLinks().GetLinkAreas()[0].rect.right - drawer.GetLinks().GetLinkAreas()[0].rect.left);
    // Hovered, the picture takes its hot style (grey): no green is left.
    EXPECT_GT(CountColour(*tip.canvas, kGreen), 0);
    // Hovering only changes the state; the grey picture appears when the prepared output is drawn
    // again, here on a fresh canvas so that no green is left over from the first drawing.
    drawer.GetLinks().OnSetCursor(Inside(0));
    TipCanvas hovered(tip.canvas->Width(), tip.canvas->Height(), kWhite);
    RECT rect = {0, 0, tip.size.cx, tip.size.cy};
    drawer.DrawPreparedOutput(hovered.dc(), &rect);
    EXPECT_EQ(0, CountColour(hovered, kGreen));
}

}  // namespace
