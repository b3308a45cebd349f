# Settings of the build. A development build points at the stand-ins on loopback; a release build
# must be given the operator's values and refuses to configure without them.
option(VESK_RELEASE "Build for release against the operator's services" OFF)

set(VESK_APP_NAME "VeskVPN" CACHE STRING "Application name of the version block")
set(VESK_COMPANY "Vesk VPN" CACHE STRING "Company name of the version block")
set(VESK_BUILD_NUMBER "10603" CACHE STRING "Build number")
set(VESK_VERSION "${PROJECT_VERSION}")
set(VESK_RELEASE_KEY "" CACHE STRING "Release market key (empty: general)")

# Addresses the texts show. A development build points them at the stand-ins.
set(VESK_SUPPORT_EMAIL "support@vesk.test" CACHE STRING "Support e-mail address the texts show")
set(VESK_WEB_SITE "https://vesk.test" CACHE STRING "Web site address the texts show")
set(VESK_CHANNEL_LINK "https://vesk.test/channel" CACHE STRING "Channel link the texts show")

# A release build refuses to configure while any operator setting still names the stand-ins.
if(VESK_RELEASE)
  foreach(setting VESK_SUPPORT_EMAIL VESK_WEB_SITE VESK_CHANNEL_LINK)
    if(${setting} MATCHES "vesk\\.test")
      message(FATAL_ERROR "A release build needs the operator's ${setting}")
    endif()
  endforeach()
endif()
