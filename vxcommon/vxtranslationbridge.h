// A way for libraries below the user interface to have texts translated: the application installs one
// that looks keys up in its localised string table.
#pragma once

#include <memory>
#include <string>

class VXTranslationBridge
{
public:
    typedef std::shared_ptr<VXTranslationBridge> ptr_t;

    virtual ~VXTranslationBridge() = default;
    // The translation of the key; empty when there is none.
    virtual std::string getString(const std::string& key) = 0;
};
