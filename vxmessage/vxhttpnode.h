// A tree of named request handlers addressed by slash-separated paths, answering structured-data requests;
// node classes register themselves by path and the message system builds its tree from them.
#pragma once

#include "vxpointer.h"
#include "vxrefcount.h"
#include "vxsd.h"

#include <map>
#include <memory>
#include <string>

class VXHTTPNode
{
public:
    class Response : public VXRefCount
    {
    public:
        virtual ~Response() = default;
        virtual void result(const VXSD& value) = 0;
        virtual void resultWithStatus(int32_t code, const VXSD& value, const VXSD& headers = VXSD()) = 0;
        virtual void statusWithHeaders(int32_t code, const std::string& message, const VXSD& headers) = 0;
        virtual void status(int32_t code, const std::string& message) = 0;
        virtual void statusUnknownError(int32_t code);
        virtual void notFound();
        virtual void notFound(const std::string& message);
        virtual void methodNotAllowed();
        virtual void addHeader(const std::string& name, const std::string& value);

        const VXSD& headers() const { return mHeaders; }

    protected:
        VXSD mHeaders;
    };
    typedef VXPointer<Response> ResponsePtr;

    // What a node says about itself.
    class Description
    {
    public:
        Description() : mInfo(VXSD::emptyMap()) {}
        void shortInfo(const std::string& text) { mInfo["description"] = text; }
        void longInfo(const std::string& text) { mInfo["details"] = text; }
        void postAPI() { mInfo["api"].append(VXSD("POST")); }
        void input(const std::string& text) { mInfo["input"] = text; }
        void source(const char* file, int32_t line)
        {
            mInfo["__file__"] = file;
            mInfo["__line__"] = line;
        }
        const VXSD& getInfo() const { return mInfo; }

    private:
        VXSD mInfo;
    };

    VXHTTPNode();
    virtual ~VXHTTPNode();
    VXHTTPNode(const VXHTTPNode&) = delete;
    VXHTTPNode& operator=(const VXHTTPNode&) = delete;

    // The simple forms answer with a value; a node that does not serve one throws, and the full forms answer
    // 405 for it.
    virtual VXSD simpleGet() const;
    virtual VXSD simplePut(const VXSD& input) const;
    virtual VXSD simplePost(const VXSD& input) const;
    virtual VXSD simpleDel(const VXSD& context) const;

    virtual void get(ResponsePtr response, const VXSD& context) const;
    virtual void put(ResponsePtr response, const VXSD& context, const VXSD& input) const;
    virtual void post(ResponsePtr response, const VXSD& context, const VXSD& input) const;
    virtual void del(ResponsePtr response, const VXSD& context) const;
    virtual void options(ResponsePtr response, const VXSD& context) const;

    // The child for one path segment: a named child, else the wildcard child when it accepts the name (which
    // is then recorded in the context).
    virtual VXHTTPNode* getChild(const std::string& name, VXSD& context) const;
    // Whether this node serves what is left of the path.
    virtual bool handles(const VXSD& remainder, VXSD& context) const;
    // Whether the wildcard child accepts a name.
    virtual bool validate(const std::string& name, VXSD& context) const;
    // Adopts the node at the path below this one.
    virtual void addNode(const std::string& path, std::unique_ptr<VXHTTPNode> node);
    virtual void describe(Description& description) const;

    // The node that serves the path, or null; fills the context's "request" entry on the way.
    const VXHTTPNode* traverse(const std::string& path, VXSD& context) const;

    VXHTTPNode* getParent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// Records only the status of an answer.
class VXSimpleResponse : public VXHTTPNode::Response
{
public:
    static VXPointer<VXSimpleResponse> create();

    void result(const VXSD& value) override;
    void resultWithStatus(int32_t code, const VXSD& value, const VXSD& headers = VXSD()) override;
    void statusWithHeaders(int32_t code, const std::string& message, const VXSD& headers) override;
    void status(int32_t code, const std::string& message) override;

    int32_t mCode = 0;
    std::string mMessage;
};

// Node factories by path, filled by registration objects before the program's main code runs.
class VXHTTPRegistrar
{
public:
    class NodeFactory
    {
    public:
        virtual ~NodeFactory() = default;
        virtual std::unique_ptr<VXHTTPNode> build() const = 0;
    };

    // A second registration under the same path replaces the first.
    static void registerFactory(const std::string& path, NodeFactory& factory);
    // Adds a node from every factory under the root, in byte order of the paths.
    static void buildAllServices(VXHTTPNode& root);
};

template <class NodeType>
class VXHTTPRegistration
{
public:
    explicit VXHTTPRegistration(const std::string& path) { VXHTTPRegistrar::registerFactory(path, mFactory); }

    class ThisNodeFactory : public VXHTTPRegistrar::NodeFactory
    {
    public:
        std::unique_ptr<VXHTTPNode> build() const override { return std::make_unique<NodeType>(); }
    };

private:
    ThisNodeFactory mFactory;
};

// A node that hands posts to a service object of its own, for every name of a wildcard segment.
template <class Service>
class VXHTTPNodeAdapter : public VXHTTPNode
{
public:
    void post(ResponsePtr response, const VXSD& context, const VXSD& input) const override
    {
        mService.post(response, context, input);
    }
    bool validate(const std::string&, VXSD&) const override { return true; }

private:
    Service mService;
};
