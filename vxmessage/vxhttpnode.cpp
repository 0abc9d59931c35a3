// A tree of named request handlers addressed by slash-separated paths, answering structured-data requests;
// node classes register themselves by path and the message system builds its tree from them.
#include "vxhttpnode.h"

#include "vxerror.h"
#include "vxexception.h"
#include "vxsdserialize.h"

#include <vector>

namespace
{
class NotImplemented : public VXException
{
public:
    NotImplemented() : VXException("VXHTTPNode::NotImplemented") {}
};

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = path.find('/', start);
        const size_t stop = end == std::string::npos ? path.size() : end;
        if (stop > start)
        {
            segments.push_back(path.substr(start, stop - start));
        }
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    return segments;
}

typedef std::map<std::string, VXHTTPRegistrar::NodeFactory*> FactoryMap;

FactoryMap& factories()
{
    static FactoryMap map;
    return map;
}
} // namespace

struct VXHTTPNode::Impl
{
    std::map<std::string, std::unique_ptr<VXHTTPNode>> mNamedChildren;
    std::unique_ptr<VXHTTPNode> mWildcardChild;
    std::string mWildcardName;
    std::string mWildcardKey;
    VXHTTPNode* mParent = nullptr;
};

VXHTTPNode::VXHTTPNode() : mImpl(std::make_unique<Impl>()) {}

VXHTTPNode::~VXHTTPNode() = default;

VXHTTPNode* VXHTTPNode::getParent() const
{
    return mImpl->mParent;
}

VXSD VXHTTPNode::simpleGet() const
{
    VX_THROW(NotImplemented());
}

VXSD VXHTTPNode::simplePut(const VXSD&) const
{
    VX_THROW(NotImplemented());
}

VXSD VXHTTPNode::simplePost(const VXSD&) const
{
    VX_THROW(NotImplemented());
}

VXSD VXHTTPNode::simpleDel(const VXSD&) const
{
    VX_THROW(NotImplemented());
}

void VXHTTPNode::get(ResponsePtr response, const VXSD&) const
{
    try
    {
        response->result(simpleGet());
    }
    catch (const NotImplemented&)
    {
        response->methodNotAllowed();
    }
}

void VXHTTPNode::put(ResponsePtr response, const VXSD&, const VXSD& input) const
{
    try
    {
        response->result(simplePut(input));
    }
    catch (const NotImplemented&)
    {
        response->methodNotAllowed();
    }
}

void VXHTTPNode::post(ResponsePtr response, const VXSD&, const VXSD& input) const
{
    try
    {
        response->result(simplePost(input));
    }
    catch (const NotImplemented&)
    {
        response->methodNotAllowed();
    }
}

void VXHTTPNode::del(ResponsePtr response, const VXSD& context) const
{
    try
    {
        response->result(simpleDel(context));
    }
    catch (const NotImplemented&)
    {
        response->methodNotAllowed();
    }
}

void VXHTTPNode::options(ResponsePtr response, const VXSD& context) const
{
    VX_DEBUGS("VXHTTPNode") << "context: " << context << VX_ENDL;
    const std::string host = context["request"]["headers"]["host"].asString();
    if (host.empty())
    {
        response->status(400, "Bad Request -- need Host header");
        return;
    }
    response->addHeader("X-Documentation-URL",
                        "http://" + host + "/web/server/api" + context["request"]["path"].asString());
    response->status(200, "OK");
}

VXHTTPNode* VXHTTPNode::getChild(const std::string& name, VXSD& context) const
{
    const auto found = mImpl->mNamedChildren.find(name);
    if (found != mImpl->mNamedChildren.end())
    {
        return found->second.get();
    }
    if (mImpl->mWildcardChild && mImpl->mWildcardChild->validate(name, context))
    {
        context["request"]["wildcard"][mImpl->mWildcardKey] = name;
        return mImpl->mWildcardChild.get();
    }
    return nullptr;
}

bool VXHTTPNode::handles(const VXSD& remainder, VXSD&) const
{
    return remainder.size() == 0;
}

bool VXHTTPNode::validate(const std::string&, VXSD&) const
{
    return false;
}

void VXHTTPNode::describe(Description& description) const
{
    description.shortInfo("unknown service (missing describe() method)");
}

const VXHTTPNode* VXHTTPNode::traverse(const std::string& path, VXSD& context) const
{
    const std::vector<std::string> segments = splitPath(path);
    const VXHTTPNode* node = this;
    size_t consumed = 0;
    for (; consumed < segments.size(); ++consumed)
    {
        const VXHTTPNode* child = node->getChild(segments[consumed], context);
        if (!child)
        {
            VX_DEBUGS() << "VXHTTPNode::traverse: Couldn't find '" << segments[consumed] << "'" << VX_ENDL;
            break;
        }
        VX_DEBUGS() << "VXHTTPNode::traverse: Found '" << segments[consumed] << "'" << VX_ENDL;
        node = child;
    }
    VXSD& remainder = context["request"]["remainder"];
    for (size_t i = consumed; i < segments.size(); ++i)
    {
        remainder.append(VXSD(segments[i]));
    }
    return node->handles(remainder, context) ? node : nullptr;
}

void VXHTTPNode::addNode(const std::string& path, std::unique_ptr<VXHTTPNode> node)
{
    const std::vector<std::string> segments = splitPath(path);
    VXHTTPNode* current = this;
    size_t consumed = 0;
    for (; consumed < segments.size(); ++consumed)
    {
        const std::string& segment = segments[consumed];
        Impl& impl = *current->mImpl;
        VXHTTPNode* next = nullptr;
        if (const auto found = impl.mNamedChildren.find(segment); found != impl.mNamedChildren.end())
        {
            next = found->second.get();
        }
        else if ((segment[0] == '*' || segment == impl.mWildcardName) && impl.mWildcardChild)
        {
            next = impl.mWildcardChild.get();
        }
        if (!next)
        {
            break;
        }
        current = next;
    }
    if (consumed == segments.size())
    {
        VX_WARNS("VXHTTPNode") << "VXHTTPNode::addNode: already a node that handles " << path << VX_ENDL;
        return;
    }
    for (; consumed < segments.size(); ++consumed)
    {
        const std::string& segment = segments[consumed];
        std::unique_ptr<VXHTTPNode> next =
            consumed + 1 == segments.size() ? std::move(node) : std::make_unique<VXHTTPNode>();
        next->mImpl->mParent = current;
        VXHTTPNode* raw = next.get();
        Impl& impl = *current->mImpl;
        if (segment[0] == '<')
        {
            impl.mWildcardChild = std::move(next);
            impl.mWildcardName = segment;
            if (impl.mWildcardKey.empty())
            {
                impl.mWildcardKey = segment.size() >= 3 ? segment.substr(1, segment.size() - 2) : std::string();
            }
        }
        else if (segment[0] == '*')
        {
            impl.mWildcardChild = std::move(next);
            if (impl.mWildcardName.empty())
            {
                impl.mWildcardName = segment;
            }
        }
        else
        {
            impl.mNamedChildren[segment] = std::move(next);
        }
        current = raw;
    }
}

void VXHTTPNode::Response::statusUnknownError(int32_t code)
{
    status(code, "Unknown Error");
}

void VXHTTPNode::Response::notFound()
{
    status(404, "Not Found");
}

void VXHTTPNode::Response::notFound(const std::string& message)
{
    status(404, message);
}

void VXHTTPNode::Response::methodNotAllowed()
{
    status(405, "Method Not Allowed");
}

void VXHTTPNode::Response::addHeader(const std::string& name, const std::string& value)
{
    mHeaders[name] = value;
}

VXPointer<VXSimpleResponse> VXSimpleResponse::create()
{
    return VXPointer<VXSimpleResponse>(new VXSimpleResponse());
}

void VXSimpleResponse::result(const VXSD&)
{
    status(200, "OK");
}

void VXSimpleResponse::resultWithStatus(int32_t code, const VXSD&, const VXSD&)
{
    status(code, "(VXSD)");
}

void VXSimpleResponse::statusWithHeaders(int32_t code, const std::string& message, const VXSD&)
{
    status(code, message);
}

void VXSimpleResponse::status(int32_t code, const std::string& message)
{
    mCode = code;
    mMessage = message;
}

void VXHTTPRegistrar::registerFactory(const std::string& path, NodeFactory& factory)
{
    factories()[path] = &factory;
}

void VXHTTPRegistrar::buildAllServices(VXHTTPNode& root)
{
    for (const auto& [path, factory] : factories())
    {
        VX_DEBUGS("AppInit") << "VXHTTPRegistrar::buildAllServices adding node for path " << path << VX_ENDL;
        root.addNode(path, factory->build());
    }
}
