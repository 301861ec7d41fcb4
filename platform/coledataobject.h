#pragma once
#include <ole2.h>

// Reads from an IDataObject (the data a drop or the clipboard offers).
class COleDataObject {
public:
    COleDataObject() : m_lpDataObject(nullptr), m_bAutoRelease(FALSE) {}
    virtual ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // With autoRelease the object takes over one reference of the interface.
    void Attach(IDataObject* pDataObject, BOOL autoRelease = TRUE);
    IDataObject* Detach();
    void Release();
    IDataObject* GetIDataObject() const { return m_lpDataObject; }

    BOOL IsDataAvailable(CLIPFORMAT format) const;
    BOOL GetData(CLIPFORMAT format, STGMEDIUM* pMedium) const;
    // A global memory block the caller frees with GlobalFree; null when the format is missing.
    HGLOBAL GetGlobalData(CLIPFORMAT format) const;

private:
    IDataObject* m_lpDataObject;
    BOOL m_bAutoRelease;
};
