/*
 * Puts a control panel into a popup window of its own, with the caller's settings and actions, an
 * event sink and a left pane installed around it, and takes this down again at the end. Page is
 * null until Make has succeeded and again after Destroy, which may be called more than once.
 */
#include "voicetesthelpers.h"
#include "events/eventrecordpool.h"
#include "videotesthelpers.h"
#include "video/control/voicesessions.h"

namespace VoiceTest {
void EventSink::AddSystemEvent(EventRecord* record)
{
    events.push_back(std::to_wstring(record->nKind) + L"|" + std::to_wstring(record->nHighlight) + L"|" +
                     record->strText.GetString());
    CEventRecordPool::GetInstance().Release(record);
}

PanelHarness::PanelHarness(const CVideoSettings& settings, const CVideoActions& actions)
{
    CVideoSettings::Install(&settings);
    CVideoActions::Install(&actions);
    CDevTreeHost::Install(&m_events);
    CLeftPaneHost::Install(&m_host);
    m_hHost = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 500, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    m_hostWnd.Attach(m_hHost);
}

PanelHarness::~PanelHarness()
{
    Destroy();
    GetListenSession().Stop();
    // Detached first, so that the CWnd member no longer holds the handle when the window is
    // destroyed.
    m_hostWnd.Detach();
    DestroyWindow(m_hHost);
    CLeftPaneHost::Install(nullptr);
    CDevTreeHost::Install(nullptr);
    // The caller's settings and actions may die after the harness, so the static services replace
    // them.
    CVideoServices::Install(&VideoTest::GetServices());
    VideoTest::Pump();
}

bool PanelHarness::Make()
{
    m_pPanel = new CControlPanel(&m_hostWnd);
    if (!m_pPanel->Create(CControlPanel::IDD, &m_hostWnd)) {
        delete m_pPanel;
        m_pPanel = nullptr;
        return false;
    }
    m_pPanel->MoveWindow(0, 0, 240, 300, TRUE);
    m_pPanel->ShowWindow(SW_SHOW);
    m_pPanel->ApplySettings();
    VideoTest::Pump();
    return Page() != nullptr;
}

void PanelHarness::Destroy()
{
    if (!m_pPanel)
        return;
    // The window goes while the C++ object is still whole, so its overridden handlers can run.
    m_pPanel->DestroyWindow();
    delete m_pPanel;
    m_pPanel = nullptr;
}

// Depth first: an item's whole subtree is searched before its next sibling.
HTREEITEM FindItem(CTreeCtrl& tree, HTREEITEM first, const CString& text)
{
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
        if (tree.GetItemText(item) == text)
            return item;
        if (HTREEITEM below = FindItem(tree, tree.GetChildItem(item), text))
            return below;
    }
    return nullptr;
}
}
