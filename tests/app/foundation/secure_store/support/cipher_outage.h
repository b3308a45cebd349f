#pragma once

#include <openssl/evp.h>

namespace vesk::testing {

// While alive, OpenSSL finds no implementation of any algorithm, so every cipher fails to set
// up, as with a broken or missing provider. The random source keeps working once it has been
// used.
class CipherOutage {
 public:
  CipherOutage() { EVP_set_default_properties(nullptr, "provider=vesk-absent"); }
  ~CipherOutage() { EVP_set_default_properties(nullptr, ""); }
  CipherOutage(const CipherOutage&) = delete;
  CipherOutage& operator=(const CipherOutage&) = delete;
};

}  // namespace vesk::testing
