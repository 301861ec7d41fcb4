#pragma once
#include <ole2.h>

// Decides how a drag goes on: the default drops when no mouse button is held any more and
// cancels on Esc.
class COleDropSource {
public:
    COleDropSource();
    virtual ~COleDropSource() {}
    COleDropSource(const COleDropSource&) = delete;
    COleDropSource& operator=(const COleDropSource&) = delete;

    virtual SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState);
    virtual SCODE GiveFeedback(DWORD dropEffect);
    IDropSource* GetInterface() { return &m_xDropSource; }

private:
    // The COM face; its lifetime is the owner's.
    struct XDropSource : IDropSource {
        COleDropSource* m_pOwner = nullptr;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keyState) override;
        HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;
    } m_xDropSource;
};
