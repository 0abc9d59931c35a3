// Helpers shared by the source files of the XML node tree; not for other users.
#pragma once

namespace vxxmlnode
{
// The white space that separates values inside a node's text.
inline bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}
} // namespace vxxmlnode
