#pragma once
// Shared operations on the VCL tree lists.
class TVirtualStringTree;

// Stores FixedColumn; fixed, the first visible column gets coFixed, unfixed, every column
// loses it. Nothing without a tree.
void SetFixedColumn(bool Fixed, TVirtualStringTree* Tv);
