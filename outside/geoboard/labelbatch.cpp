/*
 * Turns each text and its anchor point into a box, drops those that would collide, and paints the
 * rest in one pass. Boxes are measured in a memory DC with the same font that Draw later selects
 * into the target, so they fit the painted text. Earlier calls win: a box keeps off only texts
 * added after it.
 */
#include "labelbatch.h"

CLabelBatch::CLabelBatch(int pixelHeight)
{
    // A negative height asks for the character height; a positive one would mean the taller cell
    // height.
    m_font = CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
    m_measure = CreateCompatibleDC(nullptr);
    m_oldFont = m_measure && m_font ? SelectObject(m_measure, m_font) : nullptr;
}

CLabelBatch::~CLabelBatch()
{
    if (m_measure) {
        // The font has to leave the DC before it can be deleted.
        if (m_oldFont)
            SelectObject(m_measure, m_oldFont);
        DeleteDC(m_measure);
    }
    if (m_font)
        DeleteObject(m_font);
}

SIZE CLabelBatch::Measure(const std::wstring& text) const
{
    SIZE size = {0, 0};
    if (m_measure && !text.empty())
        GetTextExtentPoint32W(m_measure, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

bool CLabelBatch::Add(const std::wstring& text, int x, int y, uint32_t colour, Align align, bool avoidOverlap)
{
    if (text.empty())
        return false;
    SIZE size = Measure(text);
    // Centred at x = 100, a text 41 wide starts at 80, and its box with a pixel spare on each side
    // runs from 79 to 122.
    int left = align == kCentre ? x - size.cx / 2 : align == kRight ? x - size.cx : x;
    RECT box = {left - 1, y, left + size.cx + 1, y + size.cy};
    if (avoidOverlap) {
        RECT overlap;
        for (const RECT& taken : m_taken) {
            // Boxes that merely touch do not intersect. A refused text leaves m_taken as it was.
            if (IntersectRect(&overlap, &taken, &box))
                return false;
        }
        m_taken.push_back(box);
    }
    m_labels.push_back(CLabel{text, box, colour});
    return true;
}

void CLabelBatch::Draw(HDC dc) const
{
    if (m_labels.empty())
        return;
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    HBRUSH halo = CreateSolidBrush(RGB(250, 250, 250));
    for (const CLabel& label : m_labels) {
        FillRect(dc, &label.box, halo);
        // The colour has red in its high byte, while RGB() puts red in the lowest, so the channels
        // are passed one by one.
        SetTextColor(dc, RGB((label.colour >> 16) & 0xFF, (label.colour >> 8) & 0xFF, label.colour & 0xFF));
        TextOutW(dc, label.box.left + 1, label.box.top, label.text.c_str(), static_cast<int>(label.text.size()));
    }
    DeleteObject(halo);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}
