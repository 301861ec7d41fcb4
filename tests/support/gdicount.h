#pragma once

// The number of live GDI objects of this process (stock objects included), or -1 when it cannot be
// read. Wine answers GetGuiResources with 0, so the count is taken from the process's GDI handle
// table, each entry checked with GetObjectType.
int CountGdiObjects();
