/*
 * Generates two P-256 keys and two X.509 v3 certificates in the constructor. The first certificate
 * is a self-signed authority; the second is a server certificate whose issuer is the authority's
 * subject and which the authority's key signs. The order matters, because the server's authority
 * key identifier extension is read from the finished authority. The object owns all four OpenSSL
 * handles and frees them on destruction, so the raw pointers it hands out are valid only while it
 * lives, and copying is deleted.
 */
#pragma once
// Certificates made in memory for the tests' TLS servers: an authority of the test's own and
// a server certificate for 127.0.0.1 signed by it. Nothing is read from or written to disk,
// and nothing is trusted until a test hands the authority to the HTTP client.
#include <QByteArray>
#include <QSslCertificate>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

class TestCertificates
{
public:
    explicit TestCertificates(const char *authorityName = "Quendral test authority")
        : m_authorityKey(EVP_EC_gen("P-256")), m_serverKey(EVP_EC_gen("P-256"))
    {
        // A failed key generation ends construction with an exception before any certificate is
        // built.
        if (!m_authorityKey || !m_serverKey)
            throw std::runtime_error("test key generation failed");
        m_authority = newCertificate(authorityName, m_authorityKey, 1);
        // The issuer name equals the subject name, which makes the authority self-signed.
        X509_set_issuer_name(m_authority, X509_get_subject_name(m_authority));
        addExtension(m_authority, m_authority, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(m_authority, m_authority, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The hash identifier is what the server's authority key identifier extension ("keyid")
        // refers to below.
        addExtension(m_authority, m_authority, NID_subject_key_identifier, "hash");
        sign(m_authority, m_authorityKey);

        m_server = newCertificate("127.0.0.1", m_serverKey, 2);
        X509_set_issuer_name(m_server, X509_get_subject_name(m_authority));
        addExtension(m_authority, m_server, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(m_authority, m_server, NID_key_usage, "critical,digitalSignature");
        addExtension(m_authority, m_server, NID_ext_key_usage, "serverAuth");
        addExtension(m_authority, m_server, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        // Needs the authority's subject key identifier, which is why the authority is completed
        // first.
        addExtension(m_authority, m_server, NID_authority_key_identifier, "keyid");
        sign(m_server, m_authorityKey);
    }
    ~TestCertificates()
    {
        X509_free(m_server);
        X509_free(m_authority);
        EVP_PKEY_free(m_serverKey);
        EVP_PKEY_free(m_authorityKey);
    }
    TestCertificates(const TestCertificates &) = delete;
    TestCertificates &operator=(const TestCertificates &) = delete;

    X509 *serverCertificate() const { return m_server; }
    EVP_PKEY *serverKey() const { return m_serverKey; }
    // The authority, for a client that is to trust the server.
    QSslCertificate authority() const
    {
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, m_authority);
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The memory BIO's data has no terminating null, so the size from BIO_get_mem_data bounds
        // the copy. The copy is taken before the BIO is freed.
        const QByteArray pem(data, int(size));
        BIO_free(bio);
        return QSslCertificate(pem, QSsl::Pem);
    }

private:
    static X509 *newCertificate(const char *commonName, EVP_PKEY *key, long serial)
    {
        X509 *cert = X509_new();
        // A version field of 2 means X.509 v3, which the extensions require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
        // Valid from an hour in the past to a week ahead, so the certificate is already in force
        // when a test starts.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
        return cert;
    }
    static void addExtension(X509 *issuer, X509 *subject, int nid, const char *value)
    {
        X509V3_CTX context;
        // Issuer and subject in the context let values such as "hash" and "keyid" find the keys
        // they derive from.
        X509V3_set_ctx(&context, issuer, subject, nullptr, nullptr, 0);
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension)
            throw std::runtime_error(std::string("test certificate extension: ") + value);
        X509_add_ext(subject, extension, -1);
        // X509_add_ext stores its own copy, so the extension made here is freed.
        X509_EXTENSION_free(extension);
    }
    static void sign(X509 *cert, EVP_PKEY *key)
    {
        if (X509_sign(cert, key, EVP_sha256()) <= 0)
            throw std::runtime_error("test certificate signing failed");
    }

    EVP_PKEY *m_authorityKey;
    EVP_PKEY *m_serverKey;
    X509 *m_authority = nullptr;
    X509 *m_server = nullptr;
};
