#pragma once

#include <string>

#include "preferences/preferences_providers.h"

namespace vesk::core {

// The four preferences the current VPN options read; the settings screens write them.
const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>& blockAdsPreference();
const foundation::NotifierProvider<foundation::PreferenceNotifier<int>>& mtuPreference();
// One of connectionTestUrls(); a blank or malformed value is refused and reads as the default.
const foundation::NotifierProvider<foundation::PreferenceNotifier<std::string>>&
connectionTestUrlPreference();
const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>&
independentDnsCachePreference();
// "disable_memory_limit": the core's memory limit is off unless the user turns it on; read at
// every connect and sent with the start request.
const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>&
disableMemoryLimitPreference();

// Whether `url` may serve as the connectivity-test URL.
bool isValidConnectionTestUrl(const std::string& url);

}  // namespace vesk::core
