#pragma once
#include <gtest/gtest.h>
#include <string>
#include "htmldrawer.h"
#include "tipcanvas.h"
#include "tiptext.h"

// A drawer, a DC to measure on and the body font with its metrics, for the layout's tests.
class TipTest : public testing::Test {
protected:
    CHtmlDrawer drawer;
    TipCanvas dc{4, 4, RGB(255, 255, 255)};
    HFONT body = nullptr;
    TEXTMETRICW tm = {};
    void SetUp() override
    {
        body = MakeTipFont(BodyHeight(dc.dc()));
        tm = Metrics(dc.dc(), body);
    }
    void TearDown() override { DeleteObject(body); }
    SIZE Measure(const std::wstring& html)
    {
        SIZE size = {-1, -1};
        drawer.PrepareOutput(dc.dc(), html.c_str(), &size);
        return size;
    }
    int Width(HFONT font, const std::wstring& text) { return Extent(dc.dc(), font, text).cx; }
    // Width in the body font.
    int W(const std::wstring& text) { return Width(body, text); }
};
