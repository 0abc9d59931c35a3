// Chain validation against the store's CA file with OpenSSL, and the host-name check.
#include "app/vxsechandler_basic.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace
{
template <class T, void (*Free)(T*)>
struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;

void freeStack(STACK_OF(X509)* stack)
{
    sk_X509_pop_free(stack, X509_free);
}
using StackPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeStack>>;

X509Ptr parse(const std::string& der)
{
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
    return X509Ptr(d2i_X509(nullptr, &cursor, long(der.size())));
}

bool isTrustError(int error)
{
    switch (error)
    {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
        return true;
    default:
        return false;
    }
}
} // namespace

void VXBasicCertificateStore::validate(int validationPolicy, VXPointer<VXCertificateChain> chain, const VXSD& params)
{
    if (!chain || chain->certificates().empty())
    {
        throw VXCertException(VXSD::emptyMap(), "No certificate chain to validate");
    }
    const VXSD leafData = VXCertificateChain::describe(chain->certificates().front());
    X509Ptr leaf = parse(chain->certificates().front());
    if (!leaf)
    {
        throw VXCertException(leafData, "Unreadable server certificate");
    }
    StackPtr untrusted(sk_X509_new_null());
    for (size_t i = 1; i < chain->certificates().size(); ++i)
    {
        if (X509Ptr cert = parse(chain->certificates()[i]))
        {
            sk_X509_push(untrusted.get(), cert.release());
        }
    }
    StorePtr store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), mCAFile.c_str()) != 1)
    {
        throw VXCertException(leafData, "Cannot read the certificate authorities of " + mCAFile);
    }
    StoreCtxPtr context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1)
    {
        throw VXCertException(leafData, "Cannot set up certificate verification");
    }
    if (!(validationPolicy & VAL_TIME))
    {
        X509_STORE_CTX_set_flags(context.get(), X509_V_FLAG_NO_CHECK_TIME);
    }
    if (X509_verify_cert(context.get()) != 1)
    {
        const int error = X509_STORE_CTX_get_error(context.get());
        const std::string message = X509_verify_cert_error_string(error);
        if (isTrustError(error))
        {
            throw VXCertValidationTrustException(leafData, message);
        }
        throw VXCertException(leafData, message);
    }
    if (validationPolicy & VAL_HOSTNAME)
    {
        const std::string host = params["hostname"].asString();
        const bool matches =
            !host.empty() && (X509_check_ip_asc(leaf.get(), host.c_str(), 0) == 1 ||
                              X509_check_host(leaf.get(), host.c_str(), host.size(),
                                              X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1);
        if (!matches)
        {
            throw VXCertException(leafData, "Certificate name does not match host " + host);
        }
    }
}
