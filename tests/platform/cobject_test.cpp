// IsKindOf follows the declared bases, whatever the static type of the pointer.
#include <gtest/gtest.h>
#include "cobject.h"

namespace {
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
class CCircle : public CShape {
    DECLARE_DYNAMIC(CCircle)
};
class CSquare : public CShape {
    DECLARE_DYNAMIC(CSquare)
};
// The second name in each line is the declared base that the walk follows. CCircle and CSquare
// both name CShape, which makes them siblings.
IMPLEMENT_DYNAMIC(CShape, CObject)
IMPLEMENT_DYNAMIC(CCircle, CShape)
IMPLEMENT_DYNAMIC(CSquare, CShape)
}

TEST(CObject, IsKindOfWalksTheBaseChain)
{
    CCircle circle;
    // The static type is only CObject, so the answers below must come from the object's own
    // runtime class.
    const CObject* p = &circle;
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CObject)));
    // A shared base is not enough: the chain from CCircle goes through CShape to CObject and does
    // not meet CSquare.
    EXPECT_FALSE(p->IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_FALSE(p->IsKindOf(nullptr));
    EXPECT_STREQ("CCircle", p->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(static_cast<int>(sizeof(CCircle)), p->GetRuntimeClass()->m_nObjectSize);
    CShape shape;
    // The walk goes only towards the bases, so a plain CShape is not a CCircle.
    EXPECT_FALSE(static_cast<const CObject&>(shape).IsKindOf(RUNTIME_CLASS(CCircle)));
    CSquare square;
    const CObject& object = square;
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_FALSE(object.IsKindOf(RUNTIME_CLASS(CCircle)));
}
