// Secure API handler: certificate chains taken from the TLS layer, certificate stores that validate them, and
// the exceptions validation throws.
#pragma once

#include "vxpointer.h"
#include "vxrefcount.h"
#include "vxsd.h"

#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Validation flags of VXCertificateStore::validate.
constexpr int VAL_STRICT = 1;
constexpr int VAL_TIME = 2;
constexpr int VAL_HOSTNAME = 4;
constexpr int VAL_TRUSTED = 8;
constexpr int VAL_CHAIN = 16;
constexpr int VAL_PURPOSE = 32;

// A certificate problem, with the data of the certificate at fault.
class VXCertException : public std::exception
{
public:
    VXCertException(const VXSD& certData, const std::string& message) : mCertData(certData), mMessage(message) {}
    const char* what() const noexcept override { return mMessage.c_str(); }
    const VXSD& getCertData() const { return mCertData; }

private:
    VXSD mCertData;
    std::string mMessage;
};

// The chain does not lead to a certificate the store trusts.
class VXCertValidationTrustException : public VXCertException
{
public:
    using VXCertException::VXCertException;
};

// Certificates of a server, leaf first, in their binary (DER) form.
class VXCertificateChain : public VXThreadSafeRefCount
{
public:
    explicit VXCertificateChain(std::vector<std::string> der) : mDer(std::move(der)) {}
    const std::vector<std::string>& certificates() const { return mDer; }
    // Subject, issuer and digest of a certificate of the chain, for messages and the user.
    static VXSD describe(const std::string& der);

private:
    std::vector<std::string> mDer;
};

class VXCertificateStore : public VXThreadSafeRefCount
{
public:
    // Returns when the chain is valid under the flags; throws VXCertValidationTrustException for an untrusted
    // chain and VXCertException for any other failure. Flag VAL_HOSTNAME checks params["hostname"].
    virtual void validate(int validationPolicy, VXPointer<VXCertificateChain> chain, const VXSD& params) = 0;
};

class VXSecAPIHandler : public VXThreadSafeRefCount
{
public:
    // The chain the TLS layer is verifying (an OpenSSL X509_STORE_CTX).
    VXPointer<VXCertificateChain> chainFromTLSContext(void* tlsContext);
    // The store of that id; the empty id is the default store. Null when none is registered.
    VXPointer<VXCertificateStore> findCertificateStore(const std::string& storeId);
    void addCertificateStore(const std::string& storeId, VXPointer<VXCertificateStore> store);

private:
    std::mutex mMutex;
    std::map<std::string, VXPointer<VXCertificateStore>> mStores;
};

// The process-wide handler; null until the application sets it up.
extern VXPointer<VXSecAPIHandler> gSecAPIHandler;
