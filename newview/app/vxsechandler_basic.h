// Certificate store over a CA file: OpenSSL's chain verification and the host-name check.
#pragma once

#include "app/vxsecapi.h"

#include <string>

class VXBasicCertificateStore : public VXCertificateStore
{
public:
    explicit VXBasicCertificateStore(const std::string& caFile) : mCAFile(caFile) {}
    void validate(int validationPolicy, VXPointer<VXCertificateChain> chain, const VXSD& params) override;

private:
    std::string mCAFile;
};
