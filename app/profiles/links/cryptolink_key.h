#pragma once

namespace vesk::profiles {

// Builds the key of encrypted subscription links once per process; never fails.
void loadCryptolinkKey();

}  // namespace vesk::profiles
