// Lists the entries of one folder whose names match a shell-style glob mask.
#pragma once

#include <memory>
#include <string>

// Does not descend into sub-folders and does not sort: names come in the order the system lists them,
// folders and files alike. The mask is translated once into a regular expression; "*" as its first
// character never matches names that start with a dot.
class VXDirIterator
{
public:
    VXDirIterator(const std::string& dirname, const std::string& mask);
    ~VXDirIterator();
    VXDirIterator(const VXDirIterator&) = delete;
    VXDirIterator& operator=(const VXDirIterator&) = delete;

    // The next matching name; false (with name empty) once the listing is exhausted or when the iterator
    // could not be set up.
    bool next(std::string& fname);

    class Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

// The regular expression (perl syntax) a glob mask stands for; unbalanced braces are reported with a
// warning and translated as they stand.
std::string glob_to_regex(const std::string& glob);
