// Event-driven XML reading on expat: one overridable operation per parser event.
#include "vxxmlparser.h"

#include "vxerror.h"
#include "vxfile.h"
#include "vxstring.h"

#include <expat.h>

#include <cstdio>

namespace
{
VXXmlParser* self(void* userData)
{
    return static_cast<VXXmlParser*>(userData);
}

void XMLCALL onStartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    self(userData)->startElement(name, attributes);
}

void XMLCALL onEndElement(void* userData, const XML_Char* name)
{
    self(userData)->endElement(name);
}

void XMLCALL onCharacterData(void* userData, const XML_Char* text, int length)
{
    self(userData)->characterData(text, length);
}

void XMLCALL onProcessingInstruction(void* userData, const XML_Char* target, const XML_Char* data)
{
    self(userData)->processingInstruction(target, data);
}

void XMLCALL onComment(void* userData, const XML_Char* data)
{
    self(userData)->comment(data);
}

void XMLCALL onStartCdata(void* userData)
{
    self(userData)->startCdataSection();
}

void XMLCALL onEndCdata(void* userData)
{
    self(userData)->endCdataSection();
}

void XMLCALL onDefault(void* userData, const XML_Char* text, int length)
{
    self(userData)->defaultData(text, length);
}

void XMLCALL onUnparsedEntityDecl(void* userData, const XML_Char* entityName, const XML_Char* base,
                                  const XML_Char* systemId, const XML_Char* publicId, const XML_Char* notationName)
{
    self(userData)->unparsedEntityDecl(entityName, base, systemId, publicId, notationName);
}
} // namespace

VXXmlParser::VXXmlParser() : mParser(XML_ParserCreate(nullptr)), mAuxErrorString("no error")
{
    if (!mParser)
    {
        VX_ERRS("XML") << "Unable to create an XML parser" << VX_ENDL;
    }
    XML_SetUserData(mParser, this);
    XML_SetElementHandler(mParser, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(mParser, onCharacterData);
    XML_SetProcessingInstructionHandler(mParser, onProcessingInstruction);
    XML_SetCommentHandler(mParser, onComment);
    XML_SetCdataSectionHandler(mParser, onStartCdata, onEndCdata);
    // The expanding form, so that internal entity references still reach characterData expanded.
    XML_SetDefaultHandlerExpand(mParser, onDefault);
    XML_SetUnparsedEntityDeclHandler(mParser, onUnparsedEntityDecl);
}

VXXmlParser::~VXXmlParser()
{
    XML_ParserFree(mParser);
}

void VXXmlParser::startElement(const char*, const char**) {}
void VXXmlParser::endElement(const char*) {}
void VXXmlParser::characterData(const char*, int) {}
void VXXmlParser::processingInstruction(const char*, const char*) {}
void VXXmlParser::comment(const char*) {}
void VXXmlParser::startCdataSection() {}
void VXXmlParser::endCdataSection() {}
void VXXmlParser::defaultData(const char*, int) {}
void VXXmlParser::unparsedEntityDecl(const char*, const char*, const char*, const char*, const char*) {}

int VXXmlParser::parse(const char* buffer, int length, bool isFinal)
{
    return XML_Parse(mParser, buffer, length, isFinal) == XML_STATUS_OK ? 1 : 0;
}

bool VXXmlParser::parseFile(const std::string& path)
{
    bool success = false;
    // A folder opens as a stream on this system but is no file to read.
    FILE* file = VXFile::isDirectory(path) ? nullptr : VXFile::fopen(path, "rb");
    if (!file)
    {
        mAuxErrorString = vx_format("Couldn't open file %s", path.c_str());
    }
    else
    {
        int64_t size = -1;
        if (fseeko(file, 0, SEEK_END) == 0)
        {
            size = ftello(file);
            fseeko(file, 0, SEEK_SET);
        }
        if (size >= kMaxFileSize)
        {
            mAuxErrorString =
                vx_format("File too large to parse (%lld bytes): %s", static_cast<long long>(size), path.c_str());
        }
        else if (size <= 0)
        {
            mAuxErrorString = vx_format("Error while reading file  %s", path.c_str());
        }
        else
        {
            const int bufferSize = static_cast<int>(size);
            void* buffer = XML_GetBuffer(mParser, bufferSize);
            if (!buffer)
            {
                mAuxErrorString = vx_format("Unable to allocate XML buffer while reading file %s", path.c_str());
            }
            else
            {
                const size_t count = fread(buffer, 1, static_cast<size_t>(bufferSize), file);
                if (count == 0)
                {
                    mAuxErrorString = vx_format("Error while reading file  %s", path.c_str());
                }
                else if (XML_ParseBuffer(mParser, static_cast<int>(count), true) != XML_STATUS_OK)
                {
                    // A handler's own reason for stopping says more than the generic text.
                    mAuxErrorString = mAborted ? mAuxErrorString + " in file " + path
                                               : vx_format("Error while parsing file  %s", path.c_str());
                }
                else
                {
                    success = true;
                }
            }
        }
        VXFile::fclose(file);
    }

    if (!success)
    {
        VX_WARNS("XML") << mAuxErrorString << " (line " << getCurrentLineNumber() << ": " << getErrorString() << ")"
                        << VX_ENDL;
    }
    return success;
}

int32_t VXXmlParser::getCurrentLineNumber() const
{
    return static_cast<int32_t>(XML_GetCurrentLineNumber(mParser));
}

const char* VXXmlParser::getErrorString() const
{
    const XML_Error code = XML_GetErrorCode(mParser);
    if (code != XML_ERROR_NONE && !(code == XML_ERROR_ABORTED && mAborted))
    {
        return XML_ErrorString(code);
    }
    return mAuxErrorString.c_str();
}

void VXXmlParser::abortParse(const std::string& reason)
{
    if (!mAborted)
    {
        mAborted = true;
        mAuxErrorString = reason;
        XML_StopParser(mParser, XML_FALSE);
    }
}
