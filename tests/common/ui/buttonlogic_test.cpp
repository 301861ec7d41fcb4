// The skinned button's choice of image and of image files, without a window.
#include <gtest/gtest.h>
#include "imagebutton.h"

namespace {

// The rows fix a precedence. A toggled button is hot only when it has the capture and is not
// selected, and pressed otherwise; after that selected beats capture, capture beats disabled, and
// normal is what remains.
TEST(ImageButtonState, TableDecidesInOrder)
{
    struct Case {
        bool toggled, selected, disabled, capture;
        int state;
    };
    const Case cases[] = {
        {true, false, false, true, CImageButton::kHot},       // toggled and hovered
        {true, true, false, true, CImageButton::kPressed},    // toggled, pressed while hovered
        {true, false, false, false, CImageButton::kPressed},  // toggled
        {true, false, true, false, CImageButton::kPressed},   // toggled wins over disabled
        {false, true, false, true, CImageButton::kPressed},
        {false, true, true, false, CImageButton::kPressed},
        {false, false, false, true, CImageButton::kHot},
        {false, false, true, true, CImageButton::kHot},  // capture before disabled
        {false, false, true, false, CImageButton::kDisabled},
        {false, false, false, false, CImageButton::kNormal},
    };
    // The flags print as digits in the order of the arguments, so a failure in the first row ends
    // in 1001.
    for (const Case& c : cases)
        EXPECT_EQ(c.state, CImageButton::GetDrawState(c.toggled, c.selected, c.disabled, c.capture))
            << c.toggled << c.selected << c.disabled << c.capture;
}

// The given paths count only when both normal and pressed are there. They come back unchanged,
// while the default names get the skin folder put in front.
TEST(ImageButtonPaths, FallBacksFollowTheGivenPaths)
{
    const LPCWSTR defaults[4] = {L"n.jpg", L"h.jpg", L"p.jpg", L"d.jpg"};
    const CString skin(L"C:\\skin\\");
    struct Case {
        const char* name;
        // Inputs stand in the argument order of PickImagePaths, pressed before hot, but results
        // have hot before pressed: in the first row b goes in second and comes out third.
        LPCWSTR normal, pressed, hot, disabled;
        LPCWSTR expected[4];  // normal, hot, pressed, disabled
    };
    const Case cases[] = {
        {"all four", L"a", L"b", L"c", L"d", {L"a", L"c", L"b", L"d"}},
        {"normal and pressed: hot is pressed, disabled is normal",
         L"a",
         L"b",
         nullptr,
         nullptr,
         {L"a", L"b", L"b", L"a"}},
        {"normal alone: the default set, the path ignored",
         L"a",
         nullptr,
         L"c",
         L"d",
         {L"C:\\skin\\n.jpg", L"C:\\skin\\h.jpg", L"C:\\skin\\p.jpg", L"C:\\skin\\d.jpg"}},
        {"nothing: the default set",
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         {L"C:\\skin\\n.jpg", L"C:\\skin\\h.jpg", L"C:\\skin\\p.jpg", L"C:\\skin\\d.jpg"}},
    };
    for (const Case& c : cases) {
        // Fresh strings for each row, so that a result left unset cannot pass with the value of
        // the row before.
        CString paths[4];
        CImageButton::PickImagePaths(c.normal, c.pressed, c.hot, c.disabled, defaults, skin, paths);
        for (int i = 0; i < 4; ++i)
            EXPECT_STREQ(c.expected[i], paths[i]) << c.name << " image " << i;
    }
}

}  // namespace
