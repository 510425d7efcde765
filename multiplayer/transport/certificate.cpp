// The relay's self-signed certificate, made with GnuTLS.
#include <gnutls/abstract.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "multiplayer/transport/quic.hpp"

namespace multiplayer::transport {

namespace {

// Keeps GnuTLS's own text for `rv` as the cause beneath `what`.
base::Error tls_error(std::string_view what, int rv) {
  return base::Error(std::string(what), base::Error(gnutls_strerror(rv)));
}

// Owns a buffer that a GnuTLS export call allocates, so it must be released with gnutls_free.
// bytes() copies, so its result outlives the Datum.
struct Datum {
  gnutls_datum_t d{nullptr, 0};
  ~Datum() { gnutls_free(d.data); }
  Bytes bytes() const { return Bytes(d.data, d.data + d.size); }
};

}  // namespace

// Each call makes a new key and serial, so a client must be given the certificate from the same
// call as the key the relay serves with.
base::Result<RelayIdentity> relay_certificate() { return self_signed_certificate(kServerName); }

base::Result<RelayIdentity> self_signed_certificate(std::string_view dns_name) {
  gnutls_x509_privkey_t key = nullptr;
  gnutls_x509_crt_t crt = nullptr;
  gnutls_privkey_t signer = nullptr;
  // Holds references, not copies, so it sees handles that are filled in later; those still null on
  // an early return are skipped. The signer goes before the key it refers to.
  struct Cleanup {
    gnutls_x509_privkey_t& key;
    gnutls_x509_crt_t& crt;
    gnutls_privkey_t& signer;
    ~Cleanup() {
      if (signer) gnutls_privkey_deinit(signer);
      if (crt) gnutls_x509_crt_deinit(crt);
      if (key) gnutls_x509_privkey_deinit(key);
    }
  } cleanup{key, crt, signer};

  int rv = gnutls_x509_privkey_init(&key);
  if (rv < 0) return base::fail(tls_error("couldn't make a key", rv));
  rv = gnutls_x509_privkey_generate2(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0,
                                     nullptr, 0);
  if (rv < 0) return base::fail(tls_error("couldn't make a key", rv));
  rv = gnutls_x509_crt_init(&crt);
  if (rv < 0) return base::fail(tls_error("couldn't make a certificate", rv));

  const std::time_t now = std::time(nullptr);
  std::uint8_t serial[16];
  gnutls_rnd(GNUTLS_RND_NONCE, serial, sizeof serial);
  serial[0] &= 0x7F;  // a positive serial number
  // A string_view need not end in a null, which strlen below relies on.
  const std::string name(dns_name);
  const char* cn = name.c_str();
  // The chain stops at the first failure with its code in `rv`. Subject and issuer get the same
  // name, as a self-signed certificate needs. Validity starts 60 seconds back, so a peer whose
  // clock runs slightly behind still accepts it, and ends after 3650 days.
  if ((rv = gnutls_x509_crt_set_version(crt, 3)) < 0 || (rv = gnutls_x509_crt_set_serial(crt, serial, sizeof serial)) < 0 ||
      (rv = gnutls_x509_crt_set_activation_time(crt, now - 60)) < 0 ||
      (rv = gnutls_x509_crt_set_expiration_time(crt, now + 10LL * 365 * 24 * 3600)) < 0 ||
      (rv = gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, cn, std::strlen(cn))) < 0 ||
      (rv = gnutls_x509_crt_set_issuer_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, cn, std::strlen(cn))) < 0 ||
      (rv = gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, name.data(),
                                                 static_cast<unsigned>(name.size()), GNUTLS_FSAN_SET)) < 0 ||
      (rv = gnutls_x509_crt_set_key(crt, key)) < 0 ||
      (rv = gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE)) < 0 ||
      (rv = gnutls_x509_crt_set_ca_status(crt, 0)) < 0) {
    return base::fail(tls_error("couldn't make a certificate", rv));
  }
  // Signing comes last because the signature covers the fields set above. `crt` is passed as both
  // subject and issuer, so its own key signs it.
  if ((rv = gnutls_privkey_init(&signer)) < 0 || (rv = gnutls_privkey_import_x509(signer, key, 0)) < 0 ||
      (rv = gnutls_x509_crt_privkey_sign(crt, crt, signer, GNUTLS_DIG_SHA256, 0)) < 0) {
    return base::fail(tls_error("couldn't sign the certificate", rv));
  }
  Datum cert_der, key_der;
  if ((rv = gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_DER, &cert_der.d)) < 0)
    return base::fail(tls_error("couldn't export the certificate", rv));
  // No password and the plain flag: the PKCS#8 key comes out unencrypted, the form server_endpoint
  // loads.
  if ((rv = gnutls_x509_privkey_export2_pkcs8(key, GNUTLS_X509_FMT_DER, nullptr, GNUTLS_PKCS_PLAIN, &key_der.d)) < 0)
    return base::fail(tls_error("couldn't export the key", rv));
  return RelayIdentity{cert_der.bytes(), key_der.bytes()};
}

}  // namespace multiplayer::transport
