// Definitions of the interned protocol names.
#include "message_prehash.h"

#include "vxmessagestringtable.h"

float const gPrehashVersionNumber = 2.000f;

char const* const _PREHASH_ObjectData = VXMessageStringTable::getInstance()->getString("ObjectData");
char const* const _PREHASH_PSBlock = VXMessageStringTable::getInstance()->getString("PSBlock");
char const* const _PREHASH_PathBegin = VXMessageStringTable::getInstance()->getString("PathBegin");
char const* const _PREHASH_PathCurve = VXMessageStringTable::getInstance()->getString("PathCurve");
char const* const _PREHASH_PathEnd = VXMessageStringTable::getInstance()->getString("PathEnd");
char const* const _PREHASH_PathRadiusOffset = VXMessageStringTable::getInstance()->getString("PathRadiusOffset");
char const* const _PREHASH_PathRevolutions = VXMessageStringTable::getInstance()->getString("PathRevolutions");
char const* const _PREHASH_PathScaleX = VXMessageStringTable::getInstance()->getString("PathScaleX");
char const* const _PREHASH_PathScaleY = VXMessageStringTable::getInstance()->getString("PathScaleY");
char const* const _PREHASH_PathShearX = VXMessageStringTable::getInstance()->getString("PathShearX");
char const* const _PREHASH_PathShearY = VXMessageStringTable::getInstance()->getString("PathShearY");
char const* const _PREHASH_PathSkew = VXMessageStringTable::getInstance()->getString("PathSkew");
char const* const _PREHASH_PathTaperX = VXMessageStringTable::getInstance()->getString("PathTaperX");
char const* const _PREHASH_PathTaperY = VXMessageStringTable::getInstance()->getString("PathTaperY");
char const* const _PREHASH_PathTwist = VXMessageStringTable::getInstance()->getString("PathTwist");
char const* const _PREHASH_PathTwistBegin = VXMessageStringTable::getInstance()->getString("PathTwistBegin");
char const* const _PREHASH_ProfileBegin = VXMessageStringTable::getInstance()->getString("ProfileBegin");
char const* const _PREHASH_ProfileCurve = VXMessageStringTable::getInstance()->getString("ProfileCurve");
char const* const _PREHASH_ProfileEnd = VXMessageStringTable::getInstance()->getString("ProfileEnd");
char const* const _PREHASH_ProfileHollow = VXMessageStringTable::getInstance()->getString("ProfileHollow");
char const* const _PREHASH_TextureAnim = VXMessageStringTable::getInstance()->getString("TextureAnim");
char const* const _PREHASH_TextureEntry = VXMessageStringTable::getInstance()->getString("TextureEntry");
