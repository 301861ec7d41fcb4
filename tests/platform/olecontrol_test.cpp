// The ActiveX container: a fake control checks what our client site, in-place site and frame give it,
// the automation calls, resizing and the teardown order.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "colecontrolhost.h"
#include "fakeolecontrol.h"

namespace {

// {6B0D3C52-8E51-4C1F-9A77-1E3A4D6B2C10}: no registered class has it.
const CLSID kFakeClsid = {0x6b0d3c52, 0x8e51, 0x4c1f, {0x9a, 0x77, 0x1e, 0x3a, 0x4d, 0x6b, 0x2c, 0x10}};
// Differs from kFakeClsid in the last byte alone (0x11 against 0x10) and is not registered by
// these tests, so creating it has to fail.
const CLSID kUnknownClsid = {0x6b0d3c52, 0x8e51, 0x4c1f, {0x9a, 0x77, 0x1e, 0x3a, 0x4d, 0x6b, 0x2c, 0x11}};

// Gives each test an OLE apartment and a visible top-level parent window. The hosts are locals of
// the test bodies, so they are gone before TearDown destroys the parent and then closes OLE.
class OleControlHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SUCCEEDED also lets S_FALSE through, which OleInitialize returns when the thread is
        // already initialised; that result needs its OleUninitialize as well.
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"container test", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    void TearDown() override
    {
        m_parent.DestroyWindow();
        ::OleUninitialize();
    }
    CWnd m_parent;
};

// Client rectangles start at 0,0, so comparing one with an expected rectangle checks the size and
// says nothing about the window's position.
RECT ClientRect(HWND hwnd)
{
    RECT rect = {};
    ::GetClientRect(hwnd, &rect);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(OleControlHostTest, ActivatesInPlaceFillingItsWindowAndLetsGoInOrder)
{
    // Declared outside the host's scope: the class object keeps its reference to the control, so
    // events and reference count can still be read after the host has let go.
    CFakeOleControlClass fakes(kFakeClsid);
    ASSERT_TRUE(fakes.IsRegistered());
    {
        COleControlHost host;
        // Left 10, top 20, right 210, bottom 120 in the parent make a host of 200 by 100. The
        // control must see {0, 0, 200, 100}, since its rectangles are relative to the host's
        // client area.
        RECT place = {10, 20, 210, 120};
        ASSERT_EQ(S_OK, host.CreateControl(kFakeClsid, WS_VISIBLE, place, &m_parent, 77));
        ASSERT_TRUE(host.HasControl());
        CFakeOleControl* control = fakes.Last();
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(m_parent.m_hWnd, ::GetParent(host.m_hWnd));
        EXPECT_EQ(77, ::GetDlgCtrlID(host.m_hWnd));

        // The extra parentheses keep the commas of the braced list from being taken as separators
        // of macro arguments.
        EXPECT_EQ((std::vector<std::string>{"SetClientSite", "InitNew", "DoVerb", "SetObjectRects"}), control->events)
            << "the site before initialisation, activation last";
        EXPECT_EQ(S_OK, control->canActivate);
        EXPECT_EQ(host.m_hWnd, control->siteWindow) << "the in-place site's window is the host";
        EXPECT_EQ(host.m_hWnd, control->doVerbParent);
        // The host is a child window, so the search for the frame has to go up to m_parent, a
        // popup without a parent of its own.
        EXPECT_EQ(m_parent.m_hWnd, control->frameWindow) << "the frame's window is the top-level one";
        EXPECT_EQ(m_parent.m_hWnd, control->frameInfo.hwndFrame);
        EXPECT_FALSE(control->frameInfo.fMDIApp);
        EXPECT_EQ(0u, control->frameInfo.cAccelEntries);
        EXPECT_FALSE(control->gotDocWindow);
        RECT whole = {0, 0, 200, 100};
        EXPECT_TRUE(SameRect(whole, control->posRect));
        EXPECT_TRUE(SameRect(whole, control->clipRect));
        ASSERT_NE(nullptr, control->window);
        EXPECT_EQ(host.m_hWnd, ::GetParent(control->window));

        // One object behind every face of the site; no toolbars or border space on offer.
        IOleInPlaceSite* site = control->InPlaceSite();
        IUnknown* fromClient = nullptr;
        IUnknown* fromInPlace = nullptr;
        // COM identity: asking for IUnknown must give the same pointer whichever interface is
        // asked. Both queries add a reference, hence the two releases below, without which the
        // site's count would stay too high.
        ASSERT_EQ(S_OK, control->Site()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromClient)));
        ASSERT_EQ(S_OK, site->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromInPlace)));
        EXPECT_EQ(fromClient, fromInPlace);
        fromClient->Release();
        fromInPlace->Release();
        IOleInPlaceFrame* frame = control->Frame();
        ASSERT_NE(nullptr, frame);
        RECT border = {};
        BORDERWIDTHS widths = {1, 1, 1, 1};
        EXPECT_EQ(INPLACE_E_NOTOOLSPACE, frame->GetBorder(&border));
        EXPECT_EQ(INPLACE_E_NOTOOLSPACE, frame->RequestBorderSpace(&widths));
        EXPECT_EQ(S_OK, frame->SetBorderSpace(nullptr));
        EXPECT_EQ(S_FALSE, frame->TranslateAccelerator(nullptr, 0));
        // Starts as a non-null dummy, so the later check proves that GetContainer clears the
        // output pointer even though it fails.
        IOleContainer* container = reinterpret_cast<IOleContainer*>(1);
        EXPECT_EQ(E_NOINTERFACE, control->Site()->GetContainer(&container));
        EXPECT_EQ(nullptr, container);

        // The control follows the host's size, also when it asks for another place itself.
        ::MoveWindow(host.m_hWnd, 0, 0, 300, 150, TRUE);
        EXPECT_TRUE(SameRect((RECT{0, 0, 300, 150}), control->lastObjectRect));
        EXPECT_TRUE(SameRect((RECT{0, 0, 300, 150}), ClientRect(control->window)));
        // The request for 45 by 45 is answered with S_OK, yet the control is given the host's full
        // area again.
        RECT asked = {5, 5, 50, 50};
        EXPECT_EQ(S_OK, site->OnPosRectChange(&asked));
        EXPECT_TRUE(SameRect((RECT{0, 0, 300, 150}), control->lastObjectRect));

        // Drops the activation and resize records, so that the next comparison sees the teardown
        // sequence alone.
        control->events.clear();
        host.DestroyWindow();
        // The control leaves its in-place state while it still has a site, is closed without
        // saving, and loses the site last.
        EXPECT_EQ((std::vector<std::string>{"InPlaceDeactivate", "Close", "SetClientSite(null)"}), control->events);
        EXPECT_EQ(static_cast<DWORD>(OLECLOSE_NOSAVE), control->closeOption);
        EXPECT_FALSE(host.HasControl());
        EXPECT_EQ(1, control->RefCount()) << "only the test's class object still holds the control";
    }
}

TEST_F(OleControlHostTest, AutomationGoesByDispatchIdWithTheArgumentsInOrder)
{
    // Locals are destroyed in reverse order, so the host goes before the class object that made
    // its control.
    CFakeOleControlClass fakes(kFakeClsid);
    COleControlHost host;
    RECT place = {0, 0, 100, 100};
    EXPECT_EQ(E_NOINTERFACE, host.PutPropertyBool(5, true)) << "no control yet";
    ASSERT_EQ(S_OK, host.CreateControl(kFakeClsid, WS_VISIBLE, place, &m_parent, 1));
    CFakeOleControl* control = fakes.Last();

    EXPECT_EQ(S_OK, host.PutPropertyBool(555, false));
    EXPECT_EQ(S_OK, host.PutPropertyBool(551, true));
    EXPECT_EQ(S_OK, host.PutPropertyLong(7, -12345));
    EXPECT_EQ(S_OK, host.PutPropertyText(8, L"\x4e2d\x6587 text"));
    // The arguments are passed in the method's own order. DISPPARAMS stores them last to first, so
    // a missing reversal would show up as swapped values in the record.
    VARIANT args[3];
    for (VARIANT& arg : args)
        ::VariantInit(&arg);
    // The string belongs to this test and is released by the VariantClear after the call. args[2]
    // stays as VariantInit left it and must arrive as VT_EMPTY.
    args[0].vt = VT_BSTR;
    args[0].bstrVal = ::SysAllocString(L"http://127.0.0.1/notes.html");
    args[1].vt = VT_I4;
    args[1].lVal = 3;
    VARIANT result;
    EXPECT_EQ(S_OK, host.InvokeMethod(104, args, 3, &result));
    ::VariantClear(&args[0]);

    // Four property puts and one method call. The assertion is fatal because the lines below index
    // into the list.
    ASSERT_EQ(5u, control->calls.size());
    for (int i = 0; i < 4; ++i) {
        const CFakeOleControl::Call& put = control->calls[i];
        EXPECT_EQ(DISPATCH_PROPERTYPUT, put.flags) << i;
        // IDispatch requires the new value of a property put to be a named argument with
        // DISPID_PROPERTYPUT; the method call further down must have no named ones.
        EXPECT_EQ((std::vector<DISPID>{DISPID_PROPERTYPUT}), put.named) << i;
        ASSERT_EQ(1u, put.args.size()) << i;
    }
    EXPECT_EQ(555, control->calls[0].id);
    EXPECT_EQ(VT_BOOL, control->calls[0].args[0].vt);
    EXPECT_EQ(VARIANT_FALSE, control->calls[0].args[0].number);
    // VARIANT_TRUE is -1, so a C++ true passed on unconverted as 1 would fail here.
    EXPECT_EQ(VARIANT_TRUE, control->calls[1].args[0].number);
    EXPECT_EQ(VT_I4, control->calls[2].args[0].vt);
    EXPECT_EQ(-12345, control->calls[2].args[0].number);
    EXPECT_EQ(VT_BSTR, control->calls[3].args[0].vt);
    EXPECT_EQ(L"\x4e2d\x6587 text", control->calls[3].args[0].text);

    const CFakeOleControl::Call& method = control->calls[4];
    EXPECT_EQ(104, method.id);
    EXPECT_EQ(DISPATCH_METHOD, method.flags);
    EXPECT_TRUE(method.named.empty());
    ASSERT_EQ(3u, method.args.size());
    EXPECT_EQ(L"http://127.0.0.1/notes.html", method.args[0].text);
    EXPECT_EQ(3, method.args[1].number);
    EXPECT_EQ(VT_EMPTY, method.args[2].vt);
}

TEST_F(OleControlHostTest, AControlThatCannotBeMadeOrActivatedLeavesTheWindowAlone)
{
    COleControlHost host;
    RECT place = {0, 0, 120, 80};
    // Creating the control fails, but the host window has been made by then with the size of
    // place, 120 by 80.
    EXPECT_TRUE(FAILED(host.CreateControl(kUnknownClsid, WS_VISIBLE, place, &m_parent, 3)));
    EXPECT_FALSE(host.HasControl());
    ASSERT_TRUE(::IsWindow(host.m_hWnd)) << "the window stays for the dialog's layout";
    EXPECT_TRUE(SameRect((RECT{0, 0, 120, 80}), ClientRect(host.m_hWnd)));

    CFakeOleControlClass fakes(kFakeClsid);
    // Set before the control is made: the fake is created and initialised normally and then
    // refuses activation, so the failure comes at the last step.
    fakes.SetDoVerbResult(E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, host.CreateControl(kFakeClsid, WS_VISIBLE, place, &m_parent, 3));
    EXPECT_FALSE(host.HasControl());
    CFakeOleControl* refused = fakes.Last();
    // No InPlaceDeactivate here, unlike the normal teardown, because activation did not succeed.
    // Close and the removal of the site are still needed to break the references between the two
    // sides.
    EXPECT_EQ((std::vector<std::string>{"SetClientSite", "InitNew", "DoVerb", "Close", "SetClientSite(null)"}),
              refused->events);
    EXPECT_EQ(1, refused->RefCount()) << "a refused control is released";

    fakes.SetDoVerbResult(S_OK);
    // Remembered to show that CreateControl on a host that already has a window reuses it instead
    // of making a second one.
    HWND window = host.m_hWnd;
    EXPECT_EQ(S_OK, host.CreateControl(kFakeClsid, WS_VISIBLE, place, &m_parent, 3));
    EXPECT_TRUE(host.HasControl());
    EXPECT_EQ(window, host.m_hWnd) << "the same window takes the next control";
}
