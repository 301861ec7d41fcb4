#pragma once

// An opaque place in a walk over a collection (MFC's POSITION): null ends the walk. The layer's
// walks keep an index + 1 in it.
struct VxPositionTag;
typedef VxPositionTag* POSITION;
