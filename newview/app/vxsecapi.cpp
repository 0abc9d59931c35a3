// Secure API handler: chains from the TLS layer's verification context, and the registry of stores.
#include "app/vxsecapi.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>

VXPointer<VXSecAPIHandler> gSecAPIHandler;

namespace
{
std::string derOf(X509* cert)
{
    unsigned char* buffer = nullptr;
    const int length = i2d_X509(cert, &buffer);
    std::string der;
    if (length > 0)
    {
        der.assign(reinterpret_cast<const char*>(buffer), size_t(length));
    }
    OPENSSL_free(buffer);
    return der;
}

std::string nameText(X509_NAME* name)
{
    char buffer[512];
    X509_NAME_oneline(name, buffer, sizeof(buffer));
    return buffer;
}
} // namespace

VXSD VXCertificateChain::describe(const std::string& der)
{
    VXSD data = VXSD::emptyMap();
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &cursor, long(der.size()));
    if (!cert)
    {
        return data;
    }
    data["subject_name"] = nameText(X509_get_subject_name(cert));
    data["issuer_name"] = nameText(X509_get_issuer_name(cert));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(cert, EVP_sha1(), digest, &length))
    {
        std::string hex;
        for (unsigned int i = 0; i < length; ++i)
        {
            char pair[4];
            std::snprintf(pair, sizeof(pair), i ? ":%02x" : "%02x", digest[i]);
            hex += pair;
        }
        data["sha1_digest"] = hex;
    }
    X509_free(cert);
    return data;
}

VXPointer<VXCertificateChain> VXSecAPIHandler::chainFromTLSContext(void* tlsContext)
{
    std::vector<std::string> der;
    auto* context = static_cast<X509_STORE_CTX*>(tlsContext);
    X509* leaf = context ? X509_STORE_CTX_get0_cert(context) : nullptr;
    if (leaf)
    {
        der.push_back(derOf(leaf));
        if (STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(context))
        {
            for (int i = 0; i < sk_X509_num(untrusted); ++i)
            {
                X509* cert = sk_X509_value(untrusted, i);
                if (X509_cmp(cert, leaf) != 0)
                {
                    der.push_back(derOf(cert));
                }
            }
        }
    }
    return new VXCertificateChain(std::move(der));
}

VXPointer<VXCertificateStore> VXSecAPIHandler::findCertificateStore(const std::string& storeId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mStores.find(storeId);
    return it == mStores.end() ? VXPointer<VXCertificateStore>() : it->second;
}

void VXSecAPIHandler::addCertificateStore(const std::string& storeId, VXPointer<VXCertificateStore> store)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStores[storeId] = store;
}
