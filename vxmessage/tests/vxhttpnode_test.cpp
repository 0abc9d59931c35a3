// The local node tree: registration, path traversal with wildcards and remainders, and the default answers.
#include "vxhttpnode.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A node that serves posts and records the last one.
class PostNode : public VXHTTPNode
{
public:
    void post(ResponsePtr response, const VXSD&, const VXSD& input) const override
    {
        sLastInput = input;
        response->result(VXSD());
    }
    static VXSD sLastInput;
};
VXSD PostNode::sLastInput;

class BridgeNode : public PostNode
{
public:
    bool validate(const std::string&, VXSD&) const override { return true; }
};

class NamedNode : public PostNode
{
};

// Under a branch of their own: the library registers the message system's real nodes under "/message".
VXHTTPRegistration<BridgeNode> gBridge("/nodetest/<message-name>");
VXHTTPRegistration<NamedNode> gNamed("/nodetest/DisplayNameUpdate");

VXHTTPNode& builtRoot()
{
    static VXHTTPNode root;
    static const bool built = []
    {
        VXHTTPRegistrar::buildAllServices(root);
        return true;
    }();
    (void)built;
    return root;
}
} // namespace

TEST(VXHTTPNodeTest, PathsFindNamedNodesBeforeTheWildcard)
{
    VXHTTPNode& root = builtRoot();
    VXSD context = VXSD::emptyMap();
    const VXHTTPNode* named = root.traverse("/nodetest/DisplayNameUpdate", context);
    EXPECT_NE(dynamic_cast<const NamedNode*>(named), nullptr);
    EXPECT_FALSE(context["request"].has("wildcard"));

    VXSD wild = VXSD::emptyMap();
    const VXHTTPNode* bridge = root.traverse("nodetest//ChatFromSimulator/", wild);
    EXPECT_NE(dynamic_cast<const BridgeNode*>(bridge), nullptr);
    EXPECT_EQ(wild["request"]["wildcard"]["message-name"].asString(), "ChatFromSimulator");
    EXPECT_EQ(bridge->getParent(), named->getParent());
}

TEST(VXHTTPNodeTest, LeftoverSegmentsAreRefused)
{
    VXHTTPNode& root = builtRoot();
    struct Case
    {
        const char* path;
        bool found;
        std::vector<std::string> remainder;
    };
    const Case cases[] = {
        {"/nodetest/DisplayNameUpdate/extra", false, {"extra"}},
        {"/nothing", false, {"nothing"}},
        {"/nothing/more", false, {"nothing", "more"}},
        {"", true, {}},
        {"/", true, {}},
    };
    for (const Case& c : cases)
    {
        VXSD context = VXSD::emptyMap();
        const VXHTTPNode* node = root.traverse(c.path, context);
        EXPECT_EQ(node != nullptr, c.found) << c.path;
        const VXSD& remainder = context["request"]["remainder"];
        ASSERT_EQ(remainder.size(), c.remainder.size()) << c.path;
        for (size_t i = 0; i < c.remainder.size(); ++i)
        {
            EXPECT_EQ(remainder[i].asString(), c.remainder[i]) << c.path;
        }
    }
    VXSD empty = VXSD::emptyMap();
    EXPECT_EQ(root.traverse("", empty), &root);
}

TEST(VXHTTPNodeTest, AddingAServedPathKeepsTheFirstNode)
{
    VXHTTPNode root;
    root.addNode("/a/b", std::make_unique<NamedNode>());
    vxtest::LogCapture log;
    root.addNode("a/b", std::make_unique<BridgeNode>());
    EXPECT_TRUE(log.contains("VXHTTPNode::addNode: already a node that handles a/b"));
    VXSD context = VXSD::emptyMap();
    EXPECT_NE(dynamic_cast<const NamedNode*>(root.traverse("/a/b", context)), nullptr);
    // The plain node made on the way serves nothing.
    auto response = VXSimpleResponse::create();
    root.traverse("/a", context)->post(response, context, VXSD());
    EXPECT_EQ(response->mCode, 405);
}

TEST(VXHTTPNodeTest, DefaultAnswers)
{
    NamedNode node;
    auto response = VXSimpleResponse::create();
    node.get(response, VXSD());
    EXPECT_EQ(response->mCode, 405);
    EXPECT_EQ(response->mMessage, "Method Not Allowed");
    node.post(response, VXSD(), VXSD("body"));
    EXPECT_EQ(response->mCode, 200);
    EXPECT_EQ(response->mMessage, "OK");
    EXPECT_EQ(PostNode::sLastInput.asString(), "body");

    VXSD context = VXSD::emptyMap();
    auto bad = VXSimpleResponse::create();
    node.options(bad, context);
    EXPECT_EQ(bad->mCode, 400);
    EXPECT_EQ(bad->mMessage, "Bad Request -- need Host header");
    context["request"]["headers"]["host"] = "example.test:8080";
    context["request"]["path"] = "/message/X";
    auto good = VXSimpleResponse::create();
    node.options(good, context);
    EXPECT_EQ(good->mCode, 200);
    EXPECT_EQ(good->headers()["X-Documentation-URL"].asString(), "http://example.test:8080/web/server/api/message/X");

    VXHTTPNode::Description description;
    VXHTTPNode().describe(description);
    EXPECT_EQ(description.getInfo()["description"].asString(), "unknown service (missing describe() method)");
}
