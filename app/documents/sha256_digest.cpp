#include "app/documents/sha256_digest.h"

#include <QByteArray>
#include <new>
#include <openssl/evp.h>

namespace veloran {

Sha256Digest::Sha256Digest()
    : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha256Digest::~Sha256Digest()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256Digest::addData(const void* data, std::size_t size)
{
    if (!m_result)
        EVP_DigestUpdate(m_context, data, size);
}

QString Sha256Digest::hexResult()
{
    if (!m_result) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        m_result = QString::fromLatin1(
            QByteArray::fromRawData(reinterpret_cast<const char*>(digest), int(length)).toHex());
    }
    return *m_result;
}

} // namespace veloran
