// Event-driven XML reading on expat: one overridable operation per parser event.
#pragma once

#include <cstdint>
#include <string>

struct XML_ParserStruct;

// Wraps one expat parser; a subclass overrides only the events it needs (the rest do nothing).
// An object reads one document: expat's state is not reset between calls.
class VXXmlParser
{
public:
    VXXmlParser();
    virtual ~VXXmlParser();
    VXXmlParser(const VXXmlParser&) = delete;
    VXXmlParser& operator=(const VXXmlParser&) = delete;

    // Attributes come as name, value pairs ending with a null name.
    virtual void startElement(const char* name, const char** attributes);
    virtual void endElement(const char* name);
    virtual void characterData(const char* text, int length);
    virtual void processingInstruction(const char* target, const char* data);
    virtual void comment(const char* data);
    virtual void startCdataSection();
    virtual void endCdataSection();
    virtual void defaultData(const char* text, int length);
    virtual void unparsedEntityDecl(const char* entityName, const char* base, const char* systemId,
                                    const char* publicId, const char* notationName);

    // One expat parse call: 1 on success, 0 on error.
    int parse(const char* buffer, int length, bool isFinal);
    // Reads the whole file into expat's buffer and parses it as the final piece; failures are logged.
    bool parseFile(const std::string& path);

    int32_t getCurrentLineNumber() const;
    // Expat's message for its current error, else the last failure found outside expat.
    const char* getErrorString() const;

    // Files at least this large are refused rather than read (the read size is a signed 32-bit count).
    static constexpr int64_t kMaxFileSize = 0x7fffffff;

protected:
    // Lets a handler stop the parse (e.g. on input nested beyond what the subclass will build); the
    // reason becomes the error string.
    void abortParse(const std::string& reason);

private:
    XML_ParserStruct* mParser;
    std::string mAuxErrorString;
    bool mAborted = false;
};
