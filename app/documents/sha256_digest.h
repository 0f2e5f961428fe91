#pragma once

#include "app/app_core_export.h"

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <optional>

struct evp_md_ctx_st;

namespace veloran {

// SHA-256 fed in chunks through OpenSSL's EVP interface, which uses the processor's SHA
// instructions where it has them (several times QCryptographicHash's speed).
class VELORAN_APP_CORE_EXPORT Sha256Digest
{
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    void addData(const void* data, std::size_t size);
    void addData(QByteArrayView bytes) { addData(bytes.data(), std::size_t(bytes.size())); }
    // 64 lower-case hex digits. The digest is finished by the first call; data added later is
    // ignored.
    QString hexResult();

private:
    evp_md_ctx_st* m_context;
    std::optional<QString> m_result;
};

} // namespace veloran
