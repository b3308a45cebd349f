#include "profiles/links/cryptolink_key.h"

namespace vesk::profiles {

void loadCryptolinkKey() {
  // The key comes with the encrypted links; until then there is nothing to prepare.
}

}  // namespace vesk::profiles
