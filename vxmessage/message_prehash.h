// Interned protocol names, fixed before the program's main function runs so call sites never hash them.
#pragma once

extern float const gPrehashVersionNumber;

extern char const* const _PREHASH_ObjectData;
extern char const* const _PREHASH_PSBlock;
extern char const* const _PREHASH_PathBegin;
extern char const* const _PREHASH_PathCurve;
extern char const* const _PREHASH_PathEnd;
extern char const* const _PREHASH_PathRadiusOffset;
extern char const* const _PREHASH_PathRevolutions;
extern char const* const _PREHASH_PathScaleX;
extern char const* const _PREHASH_PathScaleY;
extern char const* const _PREHASH_PathShearX;
extern char const* const _PREHASH_PathShearY;
extern char const* const _PREHASH_PathSkew;
extern char const* const _PREHASH_PathTaperX;
extern char const* const _PREHASH_PathTaperY;
extern char const* const _PREHASH_PathTwist;
extern char const* const _PREHASH_PathTwistBegin;
extern char const* const _PREHASH_ProfileBegin;
extern char const* const _PREHASH_ProfileCurve;
extern char const* const _PREHASH_ProfileEnd;
extern char const* const _PREHASH_ProfileHollow;
extern char const* const _PREHASH_TextureAnim;
extern char const* const _PREHASH_TextureEntry;
