// Turning a plain file into a gzip file and back, never leaving a half-written destination.
#pragma once

#include <string>

// Both write "<dst>.t" first and rename it over the destination only when every byte went through,
// so on any failure the destination keeps its previous contents. The source may be the destination.

// True when dst now holds the gzip-compressed contents of src.
bool gzip_file(const std::string& srcfile, const std::string& dstfile);
// True when dst now holds the uncompressed contents of the gzip file src (data that is not gzip
// is copied unchanged); a damaged or truncated compressed stream gives false.
bool gunzip_file(const std::string& srcfile, const std::string& dstfile);
