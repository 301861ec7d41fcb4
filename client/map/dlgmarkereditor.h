#pragma once
#include <windows.h>
#include <memory>
#include "colorbutton.h"
#include "cstring.h"
#include "map/mapmarkerrecords.h"
#include "skindialog.h"

struct _tagMCAnswer;

// Names and describes a new area drawn on the map (mode 1) or a route saved from a played track
// (mode 2), and adds it on the server (template 306). The answer ends the dialog with OK; the
// caller then reads the record or the route with the id the server gave it. Main thread, apart from
// the answers' callbacks, which only post.
class CDlgMarkerEditor : public CSkinDialog {
public:
    enum { IDD = 306 };
    enum { kModeMarker = 1, kModeRoute = 2 };
    static constexpr UINT kMarkerAnswerMessage = WM_USER + 4096;  // 5120: wParam the answer
    static constexpr UINT kRouteFailedMessage = WM_USER + 4097;   // 5121
    static constexpr UINT kRouteDoneMessage = WM_USER + 4098;     // 5122
    static constexpr UINT kRouteIdMessage = WM_USER + 4099;       // 5123: wParam the new id

    explicit CDlgMarkerEditor(CWnd* pParent = nullptr);
    ~CDlgMarkerEditor() override;

    // Before the dialog runs: the mode, then the shape kind, the position lists and the colour.
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    void Init(int shapeKind, const CString& longitudes, const CString& latitudes, const CString& colour);
    MapMarkerRecord GetRecord() const { return m_record; }
    const MapRouteRecord& GetRoute() const { return *m_route; }
    bool IsSending() const { return m_hMarkerCommand || m_hRouteCommand; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnMarkerAnswer(_tagMCAnswer* answer);

    static void CALLBACK OnRouteCallback(int kind, intptr_t value, void* user);

protected:
    virtual void TellUser(const CString& text);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    CString ShapeTitle() const;
    void SetTitle(const CString& title);
    void EnableFields(BOOL enable);
    void ReleaseCommands();
    void Refused(const CString& text);

    int m_nMode;
    MapMarkerRecord m_record;
    // 215 KiB: on the heap, not on the caller's stack.
    std::unique_ptr<MapRouteRecord> m_route;
    int m_nExtinguishers;
    COLORREF m_crPicked;
    void* m_hMarkerCommand;
    void* m_hRouteCommand;
    // Cancel came while the server had the object: the editor closes with the answer, keeping what the
    // server stored.
    bool m_bCloseWhenAnswered = false;
    CColorButton m_btnColour;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
};

// Runs the editor modally for an area drawn with the map's tool 2 or 3 (mode 1) or for a played
// track's points (mode 2); true after OK with the record or route the server took.
bool RunMarkerEditorDialog(CWnd* parent, int kind, const CString& longitudes, const CString& latitudes,
                           const CString& colour, MapMarkerRecord& marker);
bool RunRouteEditorDialog(CWnd* parent, const CString& longitudes, const CString& latitudes, MapRouteRecord& route);
