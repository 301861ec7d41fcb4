#pragma once
#include "cheaderctrl.h"
#include "cimagelist.h"

// The report list's header with a check box in its first item: image 1 some rows unchecked, 2 all rows
// checked, 3 an empty list.
class CCheckHeadCtrl : public CHeaderCtrl {
public:
    enum { kImageSome = 1, kImageAll = 2, kImageEmpty = 3 };

    CCheckHeadCtrl();
    // Our own three pictures (a plain, a ticked and a greyed box) behind a blank image 0.
    BOOL CreateCheckImages();
    void SetCheckImage(int image);
    int GetCheckImage() const;
    // A click on the first item of a list of rows rows: flips between 1 and 2 (3 on an empty list) and
    // gives the image now shown, which the list's rows then follow; 0 for any other item.
    int OnItemClick(int item, int rows);

private:
    CImageList m_images;
};
