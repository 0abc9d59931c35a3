// Tests of the XML-RPC value text of structured data, also read back by an independent XML-RPC reader.
#include "vxsd.h"

#include "vxsdutil.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(VXSDXmlRpcTest, FormOfEveryKind)
{
    struct Case
    {
        VXSD value;
        const char* text;
    };
    const Case cases[] = {
        {VXSD(), "<value><nil/></value>"},
        {VXSD(true), "<value><boolean>1</boolean></value>"},
        {VXSD(false), "<value><boolean>0</boolean></value>"},
        {VXSD(-5), "<value><int>-5</int></value>"},
        {VXSD(1.5), "<value><double>1.500000</double></value>"},
        {VXSD(1e20), "<value><double>100000000000000000000.000000</double></value>"},
        {VXSD("a<b&c>\"'"), "<value><string>a&lt;b&amp;c&gt;\"'</string></value>"},
        {VXSD(VXUUID("6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a")),
         "<value><string>6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a</string></value>"},
        {VXSD(VXDate(0.0)), "<value><dateTime.iso8601>1970-01-01T00:00:00</dateTime.iso8601></value>"},
        {VXSD(VXDate(1.9)), "<value><dateTime.iso8601>1970-01-01T00:00:01</dateTime.iso8601></value>"},
        {VXSD(VXDate(1706704496.0)), "<value><dateTime.iso8601>2024-01-31T12:34:56</dateTime.iso8601></value>"},
        {VXSD(VXURI("http://h/?a=1&b=<")), "<value><string>http://h/?a=1&amp;b=&lt;</string></value>"},
        {VXSD(VXSD::Binary{'a', 'b', 'c'}), "<value><base64>YWJj</base64></value>"},
        {VXSD(VXSD::Binary{'a', 'b'}), "<value><base64>YWI=</base64></value>"},
        {VXSD(VXSD::Binary{'a'}), "<value><base64>YQ==</base64></value>"},
        {VXSD(VXSD::Binary()), "<value><base64></base64></value>"},
        {vxsd::map("b", 1, "a", "x"), "<value><struct><member><name>a</name><value><string>x</string></value></member>"
                                      "<member><name>b</name><value><int>1</int></value></member></struct></value>"},
        {vxsd::array(1, VXSD()),
         "<value><array><data><value><int>1</int></value><value><nil/></value></data></array></value>"},
        {VXSD::emptyArray(), "<value><array><data></data></array></value>"},
        {VXSD::emptyMap(), "<value><struct></struct></value>"},
        {vxsd::map("<k>", VXSD()), "<value><struct><member><name>&lt;k&gt;</name><value><nil/></value></member>"
                                   "</struct></value>"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.value.asXmlRpc(), c.text);
    }
    // The date 1.9 seconds drops its fraction: the same text as 1.0.
    EXPECT_EQ(VXSD(VXDate(1.9)).asXmlRpc(), VXSD(VXDate(1.0)).asXmlRpc());
}

TEST(VXSDXmlRpcTest, IndependentReaderGetsTheSameValues)
{
    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    const VXSD value = vxsd::map("int", -7, "real", 2.25, "text", "a<b&c \"q\" caf\xc3\xa9", "yes", true, "none",
                                 VXSD(), "list", vxsd::array(1, "two", vxsd::map("k", false)), "bytes",
                                 VXSD(VXSD::Binary{0, 1, 2, 250, 255}), "when", VXSD(VXDate(1706704496.5)), "id",
                                 VXSD(VXUUID("6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a")), "<odd key>", 1);
    vxtest::TempDir dir;
    const auto path = dir.path() / "value.xml";
    vxtest::writeFile(path, "<params><param>" + value.asXmlRpc() + "</param></params>");

    // The reader prints each member as name=repr of what it decoded. Dates stay text: it parses only the
    // basic ISO form, while ours carries dashes.
    const std::string script =
        "import sys, xmlrpc.client as x\n"
        "(v,), _ = x.loads(open(sys.argv[1], 'rb').read())\n"
        "plain = lambda o: o.data if isinstance(o, x.Binary) else o.value if isinstance(o, x.DateTime) else o\n"
        "for k in sorted(v): print(k + '=' + repr(plain(v[k])))\n";
    vxtest::writeFile(dir.path() / "read.py", script);
    int status = -1;
    const std::string out =
        vxtest::runCommand("python3 '" + (dir.path() / "read.py").string() + "' '" + path.string() + "'", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string expected = "<odd key>=1\n"
                                 "bytes=b'\\x00\\x01\\x02\\xfa\\xff'\n"
                                 "id='6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a'\n"
                                 "int=-7\n"
                                 "list=[1, 'two', {'k': False}]\n"
                                 "none=None\n"
                                 "real=2.25\n"
                                 "text='a<b&c \"q\" café'\n"
                                 "when='2024-01-31T12:34:56'\n"
                                 "yes=True\n";
    EXPECT_EQ(out, expected);
}

TEST(VXSDXmlRpcTest, SameTextAsIndependentWriterApartFromLineBreaks)
{
    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    // Kinds whose text the independent writer forms the same way (its reals and dates differ by design).
    const VXSD value =
        vxsd::map("a", vxsd::array(1, -2147483647 - 1, "x&<>y", true, VXSD()), "b",
                  VXSD(VXSD::Binary{'a', 'b', 'c', 'd'}), "c", VXSD::emptyMap(), "d", VXSD::emptyArray());
    const std::string script = "import xmlrpc.client as x\n"
                               "v = {'a': [1, -2147483648, 'x&<>y', True, None], 'b': x.Binary(b'abcd'), 'c': {}, "
                               "'d': []}\n"
                               "print(x.dumps((v,), allow_none=True).replace('\\n', ''), end='')\n";
    vxtest::TempDir dir;
    vxtest::writeFile(dir.path() / "write.py", script);
    int status = -1;
    const std::string out = vxtest::runCommand("python3 '" + (dir.path() / "write.py").string() + "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "<params><param>" + value.asXmlRpc() + "</param></params>");
}
