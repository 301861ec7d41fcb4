/*
 * Guards one image with a lock, so that loading, drawing and letting go cannot overlap; after
 * Detach, Draw paints nothing until Load has made a new image.
 */
#include "video/pictures/pictureholder.h"
#include "uiimage.h"

CPictureHolder::CPictureHolder() : m_pImage(CUiImage::Create(1)) {}

CPictureHolder::~CPictureHolder() { Detach(); }

void CPictureHolder::Load(LPCWSTR path)
{
    CAutoLock guard(&m_lock);
    if (!m_pImage)
        m_pImage = CUiImage::Create(1);
    if (m_pImage)
        m_pImage->LoadFile(path);
}

void CPictureHolder::Draw(HDC dc, const RECT& rect)
{
    CAutoLock guard(&m_lock);
    if (m_pImage && m_pImage->IsValid())
        m_pImage->DrawRect(dc, rect);
}

void CPictureHolder::Detach()
{
    CAutoLock guard(&m_lock);
    delete m_pImage;
    m_pImage = nullptr;
}
